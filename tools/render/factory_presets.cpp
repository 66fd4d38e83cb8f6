/*
 * Loads the instrument's presets from the library database into memory, with their names and state
 * texts. The reader finds the instrument's tree node, walks its descendants for preset nodes and
 * then settles the default name; Find and Names work on the resulting list.
 */
#include "tools/render/factory_presets.h"

#include <filesystem>
#include <list>
#include <system_error>

#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"

namespace {
constexpr int kInstrumentPatch = 1;
}  // namespace

// The match is exact, and the first of equal names wins. The pointer refers into presets, so it
// lasts only while that vector is unchanged.
const FactoryPreset* FactoryPresets::Find(const std::string& name) const {
  for (const FactoryPreset& preset : presets) {
    if (preset.name == name) return &preset;
  }
  return nullptr;
}

std::string FactoryPresets::Names() const {
  std::string names;
  for (const FactoryPreset& preset : presets) names += (names.empty() ? "" : ", ") + preset.name;
  return names;
}

bool read_factory_presets(const std::string& library_path, FactoryPresets* out,
                          std::string* error) {
  *out = FactoryPresets{};
  // Opening a library that is not there would make an empty one.
  std::error_code ignored;
  // With an error code passed, a failed check gives false instead of throwing outside the try
  // block below.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(library_path), ignored)) {
    *error = "cannot read the library " + library_path + ": no such file";
    return false;
  }
  try {
    VekDb db(library_path);
    KivDbRowPtr instrument = db.Tree().GetByTypeAndItem(VekDbTree::eInstrument, kInstrumentPatch);
    KivDbRowPtr patch = db.Patches().GetById(kInstrumentPatch);
    if (!instrument || !patch) {
      *error = library_path + " holds no instrument";
      return false;
    }
    std::list<KivDbRowPtr> below;
    db.Tree().GetDescendants(instrument->GetId(), below);
    for (const KivDbRowPtr& node : below) {
      const VekDbTree* tree_node = node.As<VekDbTree>();
      if (tree_node->GetType() != VekDbTree::ePreset) continue;
      KivDbRowPtr preset = db.Presets().GetById(tree_node->GetItem());
      // A preset node whose row cannot be found is passed over without failing the read.
      if (!preset) continue;
      FactoryPreset entry;
      entry.name = tree_node->GetName();
      preset.As<VekDbPreset>()->GetSource(entry.text);
      out->presets.push_back(std::move(entry));
    }
    if (KivDbRowPtr preset = patch.As<VekDbPatch>()->GetDefaultPreset()) {
      preset.As<VekDbPreset>()->GetName(out->default_name);
    }
  } catch (const std::exception& failure) {
    *error = "cannot read the library " + library_path + ": " + failure.what();
    return false;
  }
  if (out->presets.empty()) {
    *error = library_path + " holds no presets";
    return false;
  }
  // Without a named default, the first preset in tree order stands in.
  if (out->default_name.empty()) out->default_name = out->presets.front().name;
  return true;
}
