// The module tree: children, clones, lookup by id, name and path, and the flags that loads
// switch on a module and its clones.

#include <cstdlib>
#include <cstring>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/engine_memory.h"
#include "modular/modular.h"

namespace {

// "_" and a UUID whose hyphens became underscores.
constexpr size_t kUuidPrefixLength = 37;

// The length is tested first, which keeps the indexes below within the name. A name of exactly 37
// characters has nothing after the prefix and does not count as prefixed. Only the underscores are
// checked, not the characters between them.
bool HasUuidPrefix(const char* name) {
  return std::strlen(name) > kUuidPrefixLength && name[0] == '_' && name[9] == '_' &&
         name[14] == '_' && name[19] == '_' && name[24] == '_';
}

// Two null names are equal; a null and a real name are not.
bool SameText(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Sets one flag field on a module and on each of its clones.
void SetOnModuleAndClones(t_module* module, int t_module::*flag, int value) {
  // Reaches the module and its direct clones; children keep their own flags.
  if (!module) return;
  module->*flag = value;
  for (t_clone_node* node = module->clones; node; node = node->next) node->clone->*flag = value;
}

template <class Match>
t_module* WalkByName(t_module* module, Match match) {
  // Goes along the siblings first and steps down to the first child only from the last module of a
  // chain, so a match among the siblings wins over a deeper one.
  for (t_module* m = module; m; m = m->next_sibling ? m->next_sibling : m->first_child) {
    if (match(m)) return m;
  }
  return nullptr;
}

}  // namespace

// Appends at the end, so children keep the order they were added in; saved text follows that order
// and module_add_clone pairs children by it. The module's own sibling link is cleared, so it must
// not still be part of another chain.
void module_add_child(t_module* container, t_module* module) {
  if (!container || !module) return;
  module->parent = container;
  module->next_sibling = nullptr;
  // Points at the link to fill rather than at a module, so an empty container needs no special
  // case.
  t_module** end = &container->first_child;
  while (*end) end = &(*end)->next_sibling;
  *end = module;
}

void module_set_public(t_module* module, int flag) {
  if (module) module->is_public = flag;
}

// Links the clone and then pairs the children of both by position, recursively; surplus children
// on either side stay unlinked. Returns 0 if any link failed, but the links already made remain.
// The master's list does not own the clone.
int module_add_clone(t_module* master, t_module* clone) {
  if (!master || !clone) return 0;
  auto* node = static_cast<t_clone_node*>(engine_malloc(sizeof(t_clone_node)));
  if (!node) {
    kiv_warning(nullptr, "modular", __LINE__, "can't alloacate memory for module %s\n",
                clone->instance_name ? clone->instance_name : "");
    return 0;
  }
  node->clone = clone;
  // Put at the front, so the clone added last is the first to receive messages and state.
  node->next = master->clones;
  master->clones = node;
  clone->master = master;
  int result = 1;
  t_module* master_child = master->first_child;
  t_module* clone_child = clone->first_child;
  for (; master_child && clone_child;
       master_child = master_child->next_sibling, clone_child = clone_child->next_sibling) {
    if (!module_add_clone(master_child, clone_child)) result = 0;
  }
  return result;
}

// Searches a module, then everything below it, then its next sibling, so the first match in that
// order wins when ids repeat.
t_module* module_find_by_id(int id, t_module* module) {
  for (t_module* m = module; m; m = m->next_sibling) {
    if (m->id == id) return m;
    if (t_module* found = module_find_by_id(id, m->first_child)) return found;
  }
  return nullptr;
}

t_module* module_find_by_name(t_module* module, const char* name) {
  return WalkByName(module, [name](t_module* m) { return module_names_equal(m->instance_name, name); });
}

t_module* module_find_by_name_ignoring_uuid(t_module* module, const char* name) {
  const char* wanted = module_name_skip_uuid(name);
  return WalkByName(module, [wanted](t_module* m) {
    return SameText(module_name_skip_uuid(m->instance_name), wanted);
  });
}

// Two prefixed names are equal when their UUIDs are, even if the rest differs, so a renamed module
// is still found. If only one has a prefix, the part after it is compared with the whole other
// name.
bool module_names_equal(const char* a, const char* b) {
  if (!a || !b) return a == b;
  const bool a_prefixed = HasUuidPrefix(a);
  const bool b_prefixed = HasUuidPrefix(b);
  if (a_prefixed && b_prefixed) return std::strncmp(a, b, kUuidPrefixLength) == 0;
  if (a_prefixed) return std::strcmp(a + kUuidPrefixLength, b) == 0;
  if (b_prefixed) return std::strcmp(a, b + kUuidPrefixLength) == 0;
  return std::strcmp(a, b) == 0;
}

const char* module_name_skip_uuid(const char* name) {
  if (name && HasUuidPrefix(name)) return name + kUuidPrefixLength;
  return name;
}

std::vector<std::string> module_get_path(const t_module* module) {
  std::vector<std::string> path;
  for (const t_module* m = module; m; m = m->parent) {
    // The outermost module ends up first. An unnamed module adds an empty entry, so each level
    // keeps its place in the path.
    path.insert(path.begin(), m->instance_name ? m->instance_name : "");
  }
  return path;
}

t_module* module_find_by_path(const std::vector<std::string>& names, t_module* start) {
  if (!start || names.empty()) return nullptr;
  size_t index = 0;
  t_module* matched = start;
  // The start module's own name may lead the path or be left out: from a module "synth", both
  // "synth", "osc" and "osc" alone lead to its child osc. A path of just the start's name returns
  // the start.
  if (module_names_equal(names[0].c_str(), start->instance_name)) index = 1;
  for (; index < names.size(); ++index) {
    t_module* child = matched->first_child;
    while (child && !module_names_equal(names[index].c_str(), child->instance_name)) {
      child = child->next_sibling;
    }
    // One unmatched name fails the whole lookup; a partial match is never returned.
    if (!child) return nullptr;
    matched = child;
  }
  return matched;
}

void module_set_locked(t_module* module, int flag) {
  SetOnModuleAndClones(module, &t_module::locked, flag);
}

int module_is_locked(const t_module* module) { return module ? module->locked : 0; }

void module_enforce_lock(t_module* module) {
  SetOnModuleAndClones(module, &t_module::lock_enforced, 1);
}

void module_ignore_lock(t_module* module) {
  SetOnModuleAndClones(module, &t_module::lock_enforced, 0);
}

// module_read_tree_state and ReadParameterLines act on this flag, so it must be set before the
// text is read and cleared afterwards with module_end_flagged_load.
void module_begin_flagged_load(t_module* module) {
  SetOnModuleAndClones(module, &t_module::flagged_load, 1);
}

void module_end_flagged_load(t_module* module) {
  SetOnModuleAndClones(module, &t_module::flagged_load, 0);
}

// Sets both versions, so they agree until a block is read. Unlike the lock setters it does not
// reach the clones, which need their own call.
void module_set_version(t_module* module, int version) {
  if (!module) return;
  module->version = version;
  module->loaded_version = version;
}

int module_get_version(const t_module* module) { return module ? module->version : 0; }

int module_get_loaded_version(const t_module* module) {
  return module ? module->loaded_version : 0;
}
