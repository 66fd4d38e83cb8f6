#pragma once
// The SQL text of the library's tables: the six tables that come with the shipped library and the
// four that the upgrade adds to an older library. Every key that the engine assigns is
// AUTOINCREMENT, so a freed id is never handed to a new row.

// Creates Arbre, Preset, Patch, PatchLink, Module and MidiLink (used to build the shipped
// library). A node's name is unique among its siblings.
extern const char* const kVekDbShippedTablesScript;

// The upgrade's scripts, each run as one unit of work.
extern const char* const kVekDbMidiBankScript;     // with its index and the default bank row
extern const char* const kVekDbMidiProgramScript;  // with its two indexes
extern const char* const kVekDbPerformanceScript;  // with its three indexes
extern const char* const kVekDbUserConfigScript;
// The indexes of the lookups the library makes by kind and item, by kind and folded name, by
// patch link and by module name (each made only when missing, so a library of any age gets them).
extern const char* const kVekDbLookupIndexesScript;
// The names of the indexes the script makes.
extern const char* const kVekDbLookupIndexes[5];

// The names of the six shipped tables, in the order above.
extern const char* const kVekDbShippedTables[6];
