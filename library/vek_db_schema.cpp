/*
 * Holds the SQL that creates the library's tables and indexes, with the name lists that go with
 * it. Tables refer to one another by plain integer ids without foreign keys, so the database
 * itself neither checks nor cleans up such references. Table and column names here must match the
 * strings in the table classes.
 */
#include "library/vek_db_schema.h"

// UNIQUE (parent, nom_minuscule) makes an insert of a second sibling with the same folded name
// fail, which VekDbTreeTable::CreateItem relies on. SQLite backs it with an index that starts with
// parent, so looking up children needs no index of its own.
const char* const kVekDbShippedTablesScript =
    "CREATE TABLE Arbre (id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, item INTEGER, "
    "type INTEGER, ouvert TEXT, nom TEXT, nom_minuscule TEXT, UNIQUE (parent, nom_minuscule));"
    "CREATE TABLE Preset (id_preset INTEGER PRIMARY KEY AUTOINCREMENT, auteur TEXT, "
    "copyright TEXT, commentaire TEXT, source TEXT, date_creation TEXT, "
    "date_modification TEXT, id_patch INTEGER);"
    "CREATE TABLE Patch (id_patch INTEGER PRIMARY KEY AUTOINCREMENT, auteur TEXT, "
    "copyright TEXT, commentaire TEXT, source TEXT, date_creation TEXT, "
    "date_modification TEXT, subpatch TEXT, nombre_entrees INTEGER, nombre_sorties INTEGER, "
    "id_preset_defaut INTEGER, id_midi_link_defaut INTEGER);"
    "CREATE TABLE PatchLink (id_patchlink INTEGER PRIMARY KEY AUTOINCREMENT, id_patch INTEGER, "
    "id_subpatch INTEGER);"
    "CREATE TABLE Module (id_module INTEGER PRIMARY KEY AUTOINCREMENT, nom_interne TEXT, "
    "categorie TEXT);"
    "CREATE TABLE MidiLink (id_midilink INTEGER PRIMARY KEY AUTOINCREMENT, auteur TEXT, "
    "copyright TEXT, commentaire TEXT, source TEXT, date_creation TEXT, "
    "date_modification TEXT, id_patch INTEGER);";

// Plain CREATE statements fail when the table exists, so this must not run twice on one library;
// the failure also keeps a second default bank from being added.
const char* const kVekDbMidiBankScript =
    "CREATE TABLE BanqueMidi (id_banquemidi INTEGER PRIMARY KEY AUTOINCREMENT, auteur TEXT, "
    "copyright TEXT, commentaire TEXT, date_creation DATE, date_modification DATE, "
    "num_banque INTEGER NOT NULL);"
    "CREATE INDEX BanqueMidi_NumBanque ON BanqueMidi (num_banque);"
    "INSERT INTO BanqueMidi (auteur, copyright, commentaire, date_creation, date_modification, "
    "num_banque) VALUES ('Orvanel', 'Copyright (c) 2003 Orvanel. All rights reserved.', "
    "'The default bank.', '2003-05-07T02:00:00Z', '2003-05-07T02:00:00Z', 0);";

const char* const kVekDbMidiProgramScript =
    "CREATE TABLE ProgrammeMidi (id_programmemidi INTEGER PRIMARY KEY AUTOINCREMENT, "
    "id_banque INTEGER NOT NULL, id_preset INTEGER NOT NULL, num_programme INTEGER NOT NULL);"
    "CREATE INDEX ProgrammeMidi_IdBanque ON ProgrammeMidi (id_banque);"
    "CREATE INDEX ProgrammeMidi_IdPreset ON ProgrammeMidi (id_preset);";

const char* const kVekDbPerformanceScript =
    "CREATE TABLE Performance (id_performance INTEGER PRIMARY KEY AUTOINCREMENT, "
    "id_patch INTEGER, id_preset INTEGER, id_midilink INTEGER, fx_preset_name TEXT, "
    "fx_preset_source TEXT, fx_midi_name TEXT, fx_midi_source TEXT, polyphony INTEGER, "
    "pitch_wheel_range INTEGER);"
    "CREATE INDEX Performance_IdPatch ON Performance (id_patch);"
    "CREATE INDEX Performance_IdPreset ON Performance (id_preset);"
    "CREATE INDEX Performance_IdMidiLink ON Performance (id_midilink);";

// With id_type as the whole key, a type has at most one row, whatever its id_subtype.
const char* const kVekDbUserConfigScript =
    "CREATE TABLE UserConfig (id_type INTEGER PRIMARY KEY, id_subtype INTEGER NOT NULL, "
    "data TEXT);";

// Arbre_TypeItem serves GetByTypeAndItem, and by its first column also GetFirstOfType.
// Arbre_TypeNomMinuscule serves FindByTypeAndName.
const char* const kVekDbLookupIndexesScript =
    "CREATE INDEX IF NOT EXISTS Arbre_TypeItem ON Arbre (type, item);"
    "CREATE INDEX IF NOT EXISTS Arbre_TypeNomMinuscule ON Arbre (type, nom_minuscule);"
    "CREATE INDEX IF NOT EXISTS PatchLink_IdPatch ON PatchLink (id_patch);"
    "CREATE INDEX IF NOT EXISTS PatchLink_IdSubPatch ON PatchLink (id_subpatch);"
    "CREATE INDEX IF NOT EXISTS Module_NomInterne ON Module (nom_interne);";

// These names repeat those in the script above: an index added there needs its name here and a new
// array size in the header too.
const char* const kVekDbLookupIndexes[5] = {"Arbre_TypeItem", "Arbre_TypeNomMinuscule",
                                            "PatchLink_IdPatch", "PatchLink_IdSubPatch",
                                            "Module_NomInterne"};

const char* const kVekDbShippedTables[6] = {"Arbre", "Preset", "Patch",
                                            "PatchLink", "Module", "MidiLink"};
