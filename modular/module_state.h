#pragma once
// Module state as text: the format of presets, instruments and saved states. One block per
// public module:
//
//   <indent><type> <instance> version <n>
//   <indent>{
//   <indent + 2 blanks> <parameter name> <value>      (the module's own lines)
//   <blocks of its children, indented by 2 more blanks>
//   <indent>}
//
// The reader takes whitespace-separated tokens, so it accepts any layout of the same tokens.
// Reading needs a seekable stream: every voice copy of a module reads its master's block again.

#include <cstdint>
#include <iosfwd>
#include <string>

struct t_module;

// --- A module's own lines (for write_state and read_state slots of a type's own) -------------

// Writes one line of the block: the indent, a blank and the name padded with blanks to `width`
// characters (the blank before the name counted; at least one blank always follows the name),
// the value, a line end; the stream is flushed. Numbers are written in the "C" rules whatever
// the stream's locale: floating values with at most six significant digits (as %g), integers
// in full. A width of 0 gives the default lines, " <name> <value>".
void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             double value, int width = 0);
void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             int value, int width = 0);
void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             const char* value, int width = 0);
void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             const std::string& value, int width = 0);

// Reads the block's next line as a name and a value text; false at the block's closing "}"
// (consumed) or at the end of the text. Read numbers from the value with parameter_parse_number
// (parameter_text.h), which refuses what is not finite.
bool module_read_state_line(std::istream& stream, std::string* name, std::string* value);

// --- Walks ------------------------------------------------------------------------------------

// Writes the module's block (its children inside); returns 0.
int module_write_state_text(t_module* module, std::ostream& stream);
// Writes the module and, below the top level (a non-empty indent), its following siblings.
void module_write_tree_state(t_module* module, std::ostream& stream, const char* indent);

// Applies the blocks of a text to the module: without search the first block goes to the
// module whatever it names. Returns 0.
int module_read_state_text(t_module* module, std::istream& stream);
// Reads blocks until the "}" of the enclosing block (left for the caller) or the end of the text.
// With search each block goes to the module found by its instance name from `module` on.
void module_read_tree_state(t_module* module, std::istream& stream, bool search);
// Lets the module and then each of its clones read the same block.
void module_read_state_with_clones(t_module* module, std::istream& stream, const char* block_type,
                                   int block_version);
// The loaded version becomes the block's when the type matches and the module's own version is
// at least the block's; otherwise the module's own.
void module_apply_state_version(const char* block_type, int block_version, t_module* module);

// Skips white space; true when a "}" comes next (consumed), otherwise nothing is consumed.
bool state_text_at_block_end(std::istream& stream);
// Consumes the rest of the current block up to its closing "}", nested blocks included.
void state_text_skip_block(std::istream& stream);

// The same walks through the write_state_ex and read_state_ex slots, with headers without
// versions and without the floating-point guard.
int module_write_state_text_ex(t_module* module, std::ostream& stream, intptr_t extra);
void module_write_tree_state_ex(t_module* module, std::ostream& stream, const char* indent,
                                intptr_t extra);
int module_read_state_text_ex(t_module* module, std::istream& stream, void* context);
void module_read_tree_state_ex(t_module* module, std::istream& stream, bool search,
                               void* context);
