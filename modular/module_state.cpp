/*
 * Writes a module tree as nested text blocks and applies such text to a tree that already exists.
 * Writing recurses from each public module through its write_state slot into its children. Reading
 * takes one block header at a time, finds the target by instance name and gives the body to its
 * read_state slot. Walkers and slots share the stream position: a read_state slot must stop just
 * past its block's closing brace, or the following blocks are misread. Clones read their master's
 * block again from a saved position. The _ex walks follow the same pattern with their own slots.
 */
#include "modular/module_state.h"

#include <climits>
#include <istream>
#include <ostream>
#include <string>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "modular/parameter_text.h"

namespace {

constexpr const char* kGrowth = "  ";

// The fallback word keeps the header's tokens in place, since the reader tells type and name apart
// by position alone.
const char* TypeOf(const t_module* module) {
  return module->type_name ? module->type_name : "module";
}

const char* NameOf(const t_module* module) {
  return module->instance_name ? module->instance_name : "unnamed";
}

void WriteLine(std::ostream& stream, const std::string& line) {
  stream << line << '\n';
  stream.flush();
}

// Reads an optionally signed decimal integer after white space, in the "C" rules whatever the
// stream's locale; saturates. False when no digit follows.
bool ReadInteger(std::istream& stream, int* value) {
  stream >> std::ws;
  bool negative = false;
  if (stream.peek() == '-' || stream.peek() == '+') negative = stream.get() == '-';
  long long magnitude = 0;
  bool any_digit = false;
  for (int c = stream.peek(); c >= '0' && c <= '9'; c = stream.peek()) {
    stream.get();
    any_digit = true;
    // Stops adding digits once the limit is passed, so the long long cannot overflow, while the
    // remaining digits are still consumed. "99999999999" ends as 2147483647 and the same with a
    // minus sign as -2147483647.
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (c - '0');
  }
  if (!any_digit) return false;
  if (magnitude > INT_MAX) magnitude = INT_MAX;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

struct BlockHeader {
  std::string type;
  std::string name;
};

// Reads "<type> <instance> [version <n>] {". The opening token is taken without looking at it.
// A header without a version keeps the version of the previous block. False at the end of the
// text or on a version that is no number.
bool ReadBlockHeader(std::istream& stream, BlockHeader* header, int* block_version) {
  std::string third;
  if (!(stream >> header->type >> header->name >> third)) return false;
  // In "osc a {" the third token is already the opening brace, so nothing more is read. In "osc a
  // version 3 {" the number and the brace still follow. Either way the stream ends up just inside
  // the block.
  if (third != "version") return true;
  if (!ReadInteger(stream, block_version)) return false;
  std::string opening;
  return static_cast<bool>(stream >> opening);
}

// Without search the start module is taken whatever the name. With search, the first pass requires
// two prefixed names to share the same UUID; only when it finds nothing does the second pass
// accept names that differ in the UUID but agree in the rest.
t_module* FindBlockModule(t_module* start, bool search, const std::string& name) {
  if (!search) return start;
  if (t_module* found = module_find_by_name(start, name.c_str())) return found;
  return module_find_by_name_ignoring_uuid(start, name.c_str());
}

// Runs `read` for the module and, from the same position of the text, for each of its clones.
template <class Read>
void ReadForModuleAndClones(t_module* module, std::istream& stream, Read read) {
  const std::streampos start = stream.tellg();
  read(module);
  // Without a known position the text cannot be read again, so only the module itself gets the
  // block.
  if (start == std::streampos(-1)) return;
  for (t_clone_node* node = module->clones; node; node = node->next) {
    // The reader before may have run into the end of the text, and seeking fails on a stream in a
    // failed state. Afterwards the stream stands where the last clone's reader stopped, so a clone
    // has to consume the block just as its master does.
    stream.clear();
    stream.seekg(start);
    read(node->clone);
  }
}

// Sends each parameter to the GUI queue, as display text where its flag asks for that. Modules
// that are not public stay silent through the notify functions.
void ReportParameters(t_module* module) {
  if (!module->parameters) return;
  for (t_parameter_node* node = module->parameters->first; node; node = node->next) {
    Parameter* parameter = node->parameter;
    if (node->flags & param_report_as_text) {
      module_notify_text(module, parameter->GetId(), parameter->GetDisplayText().c_str());
    } else {
      module_notify(module, parameter->GetId());
    }
  }
}

// Reads name and value pairs up to the block's "}".
void ReadParameterLines(t_module* module, std::istream& stream) {
  std::string name;
  std::string value;
  // Pairs that are not applied are still consumed, so unknown names do no harm and the loop always
  // moves on towards the closing brace.
  while (module_read_state_line(stream, &name, &value)) {
    t_parameter_node* node = module_find_parameter_by_name(module, name.c_str());
    if (!node || (node->flags & param_no_state_read)) continue;
    // In a flagged load only a locked module takes values. module_read_tree_state relies on this
    // when it uses the default reader just to consume a block.
    if (module->flagged_load && !module->locked) continue;
    node->parameter->SetFromText(value);
    // Called for each value applied, even when it equals the old one; a message, in contrast,
    // reports changes only.
    module->slots.parameter_changed(module, node->parameter->GetId(), parameter_set_from_text);
  }
}

void WriteBlock(t_module* module, std::ostream& stream, const std::string& indent) {
  // The deeper indent is more than layout: module_write_tree_state takes a non-empty indent as the
  // sign that it is below the top level and must write the siblings too.
  const std::string grown = indent + kGrowth;
  WriteLine(stream, indent + TypeOf(module) + ' ' + NameOf(module) + " version " +
                        std::to_string(module->version));
  WriteLine(stream, indent + "{");
  module->slots.write_state(module, stream, grown.c_str());
  if (module->first_child) module_write_tree_state(module->first_child, stream, grown.c_str());
  WriteLine(stream, indent + "}");
}

// Leaves the version out of the header, which ReadBlockHeader accepts: its third token is then the
// brace.
void WriteBlockEx(t_module* module, std::ostream& stream, const std::string& indent,
                  intptr_t extra) {
  const std::string grown = indent + kGrowth;
  WriteLine(stream, indent + TypeOf(module) + ' ' + NameOf(module));
  WriteLine(stream, indent + "{");
  module->slots.write_state_ex(module, stream, grown.c_str(), extra);
  if (module->first_child) {
    module_write_tree_state_ex(module->first_child, stream, grown.c_str(), extra);
  }
  WriteLine(stream, indent + "}");
}

}  // namespace

// --- Blocks and versions -------------------------------------------------------------------

bool state_text_at_block_end(std::istream& stream) {
  // False also at the end of the text. Callers notice that case when their next read fails.
  stream >> std::ws;
  if (stream.peek() != '}') return false;
  stream.get();
  return true;
}

void state_text_skip_block(std::istream& stream) {
  // Starts at 1 because the block's own opening brace must already be consumed. For the rest "a {
  // b } c }" the depth goes 1, 2, 1, 0 and the stream stops after the last brace. At the end of
  // the text it simply returns.
  int depth = 1;
  for (int c = stream.get(); c != std::char_traits<char>::eof(); c = stream.get()) {
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return;
    }
  }
}

void module_apply_state_version(const char* block_type, int block_version, t_module* module) {
  // With a module at version 3, a block of version 2 gives a loaded version of 2 and a block of
  // version 5 gives 3. A block of another type, or a module without a type name, gives 3 as well.
  const bool same_type =
      block_type && module->type_name && std::string(block_type) == module->type_name;
  module->loaded_version =
      same_type && module->version >= block_version ? block_version : module->version;
}

// --- Writing -------------------------------------------------------------------------------

void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             const std::string& value, int width) {
  std::string field = " ";
  field += name ? name : "";
  // Padded to the width, and the value always stands apart from the name: joined, the reader
  // would take both as one token and the line would be lost.
  const size_t wanted = width > 0 ? static_cast<size_t>(width) : 0;
  // With width 8 the field " gain" has 5 characters and gets 3 blanks; with width 3 it gets the
  // single blank.
  field.append(field.size() < wanted ? wanted - field.size() : 1, ' ');
  WriteLine(stream, (indent ? indent : "") + field + value);
}

void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             const char* value, int width) {
  // The conversion to std::string picks the overload that writes the line; a plain pointer would
  // call this function again without end.
  module_write_state_line(stream, indent, name, std::string(value ? value : ""), width);
}

void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             double value, int width) {
  module_write_state_line(stream, indent, name, format_general(value, 6), width);
}

void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                             int value, int width) {
  module_write_state_line(stream, indent, name, std::to_string(value), width);
}

// Name and value are one token each and line ends count as any other white space, so a value has
// to be written without blanks inside.
bool module_read_state_line(std::istream& stream, std::string* name, std::string* value) {
  if (state_text_at_block_end(stream)) return false;
  return static_cast<bool>(stream >> *name) && static_cast<bool>(stream >> *value);
}

int module_default_write_state(t_module* module, std::ostream& stream, const char* indent) {
  if (!module || !module->parameters) return 0;
  for (t_parameter_node* node = module->parameters->first; node; node = node->next) {
    const char* name = node->parameter->GetName();
    // A parameter without a name could not be found again on reading, so it gets no line.
    if (!name || !*name || (node->flags & param_no_state_write)) continue;
    module_write_state_line(stream, indent, name, node->parameter->GetValueText());
  }
  return 0;
}

int module_write_state_text(t_module* module, std::ostream& stream) {
  if (module) module_write_tree_state(module, stream, "");
  return 0;
}

void module_write_tree_state(t_module* module, std::ostream& stream, const char* indent) {
  KivFpuGuard guard;
  // At the top level just the given module is written, even when it has siblings.
  const bool top_level = indent[0] == '\0';
  for (t_module* m = module; m; m = top_level ? nullptr : m->next_sibling) {
    // Children are written from within WriteBlock, so a module that is not public hides its whole
    // subtree.
    if (m->is_public) WriteBlock(m, stream, indent);
  }
}

// --- Reading -------------------------------------------------------------------------------

int module_default_read_state(t_module* module, std::istream& stream) {
  if (!module) return 0;
  if (module->first_child) {
    module_read_tree_state(module->first_child, stream, true);
    // The walk over the children leaves this module's closing brace unread; it is taken here, so
    // both branches end just past the block.
    state_text_at_block_end(stream);
  } else {
    // A leaf without parameters still consumes its block, so the blocks after it are read.
    ReadParameterLines(module, stream);
  }
  // Reports all parameters, including those the text did not mention.
  ReportParameters(module);
  return 0;
}

void module_read_state_with_clones(t_module* module, std::istream& stream, const char* block_type,
                                   int block_version) {
  ReadForModuleAndClones(module, stream, [&](t_module* reader) {
    // Set before the slot runs, so a type's reader can consult loaded_version to interpret older
    // text. It is worked out for each clone from the clone's own type and version.
    module_apply_state_version(block_type, block_version, reader);
    reader->slots.read_state(reader, stream);
  });
}

int module_read_state_text(t_module* module, std::istream& stream) {
  if (module) module_read_tree_state(module, stream, false);
  return 0;
}

void module_read_tree_state(t_module* module, std::istream& stream, bool search) {
  KivFpuGuard guard;
  // Lives outside the loop because a header without a version keeps the last one read; until one
  // has been read, 1 applies.
  int block_version = 1;
  BlockHeader header;
  for (;;) {
    if (state_text_at_block_end(stream)) {
      stream.unget();  // the enclosing block's "}" is the caller's
      return;
    }
    if (!ReadBlockHeader(stream, &header, &block_version)) return;
    t_module* target = FindBlockModule(module, search, header.name);
    // In a normal load a locked module keeps its values while its lock is enforced. In a flagged
    // load the lock works the other way round: locked modules are read, unlocked ones merely have
    // their block consumed, and lock_enforced plays no part.
    const bool protected_by_lock =
        !target || (!target->flagged_load && target->locked && target->lock_enforced);
    if (!target || !target->is_public || protected_by_lock) {
      // Skips the blocks nested inside as well, so the children of a skipped module are not
      // restored either.
      state_text_skip_block(stream);
    } else if (!target->flagged_load || target->locked) {
      module_read_state_with_clones(target, stream, header.type.c_str(), block_version);
    } else {
      // An unlocked module in a flagged load: the default reader consumes the block and
      // applies nothing, whatever the type's own reader is.
      ReadForModuleAndClones(target, stream, [&](t_module* reader) {
        module_apply_state_version(header.type.c_str(), block_version, reader);
        module_default_read_state(reader, stream);
      });
    }
  }
}

// --- The _ex walks -------------------------------------------------------------------------

int module_write_state_text_ex(t_module* module, std::ostream& stream, intptr_t extra) {
  if (module) module_write_tree_state_ex(module, stream, "", extra);
  return 0;
}

// Follows the same sibling rule as module_write_tree_state: an empty indent writes the given
// module alone.
void module_write_tree_state_ex(t_module* module, std::ostream& stream, const char* indent,
                                intptr_t extra) {
  const bool top_level = indent[0] == '\0';
  for (t_module* m = module; m; m = top_level ? nullptr : m->next_sibling) {
    if (m->is_public) WriteBlockEx(m, stream, indent, extra);
  }
}

int module_read_state_text_ex(t_module* module, std::istream& stream, void* context) {
  if (module) module_read_tree_state_ex(module, stream, false, context);
  return 0;
}

// Consults neither the public flag nor the locks: any module found by name gets its block.
void module_read_tree_state_ex(t_module* module, std::istream& stream, bool search,
                               void* context) {
  int block_version = 1;
  BlockHeader header;
  for (;;) {
    if (state_text_at_block_end(stream)) {
      stream.unget();
      return;
    }
    if (!ReadBlockHeader(stream, &header, &block_version)) return;
    t_module* target = FindBlockModule(module, search, header.name);
    if (target) {
      // A read_state_ex slot must leave the closing brace unread, unlike a read_state slot,
      // because the skip at the end of the loop looks for it. If the module has children, the slot
      // must also stop before their first block.
      ReadForModuleAndClones(target, stream, [&](t_module* reader) {
        reader->slots.read_state_ex(reader, stream, context);
      });
      if (target->first_child) {
        // Starts where the last reader stopped and puts this block's closing brace back for the
        // skip below.
        module_read_tree_state_ex(target->first_child, stream, true, context);
      }
    }
    // Whatever the readers left of the block, up to its "}".
    state_text_skip_block(stream);
  }
}
