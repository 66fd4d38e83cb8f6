/*
 * Carries a control's change to the undo history, the document and the synth, and keeps a last
 * known value and a parameter copy per key. TakeSynth fills both maps and has to run again when
 * the synth or the set of keys changes. ChangeValue compares with the known value, stores the new
 * one and sends it, while Follow takes in values that come from the synth's side. Display texts
 * are made from the copies.
 */
#include "ui/player/player_parameter_edits.h"

#include <cstdint>

#include "modular/modular.h"
#include "modular/parameter.h"
#include "modular/synth.h"
#include "ui/player/morv_command.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek_processing_guard.h"

PlayerParameterEdits::PlayerParameterEdits(Vek* vek, VekParameterSetUI* parameter_set_ui,
                                           PrepatchedDocument* document,
                                           KivQueueMessageSink* panel)
    : vek_(vek),
      parameter_set_ui_(parameter_set_ui),
      document_(document),
      panel_(panel),
      undo_(vek) {}

PlayerParameterEdits::~PlayerParameterEdits() = default;

void PlayerParameterEdits::TakeSynth(Synth* synth, const std::vector<VekParameterKey>& keys) {
  synth_ = synth;
  known_.clear();
  displays_.clear();
  if (!synth_) return;
  // The guard lasts until the function returns, so it covers the cloning as well as the reading of
  // values.
  VekProcessingGuard guard(vek_, true);
  for (const VekParameterKey& key : keys) {
    if (!synth_->GetModule(key.module_id)) continue;
    known_[key] = static_cast<int>(synth_->GetParameter(key.module_id, key.parameter_id));
    if (Parameter* parameter = synth_->GetParameterObject(key.module_id, key.parameter_id)) {
      displays_[key].reset(parameter->Clone());
    }
  }
}

void PlayerParameterEdits::BeginEdit(const VekParameterKey& key) {
  if (parameter_set_ui_) parameter_set_ui_->BeginEdit(key);
}

void PlayerParameterEdits::EndEdit(const VekParameterKey& key) {
  if (parameter_set_ui_) parameter_set_ui_->EndEdit(key);
}

void PlayerParameterEdits::SetCurrent(const VekParameterKey& key) {
  if (document_) document_->SetCurrentParameter(key.module_id, key.parameter_id);
}

MorvCommand* PlayerParameterEdits::UndoableChange(const VekParameterKey& key, int previous,
                                                  int current, bool merge) {
  auto* last = dynamic_cast<MorvCommand*>(undo_.Current().GetLastCommand());
  // An undone command has its two values swapped, so SetNewValue would then overwrite the previous
  // value. While it is done, a gesture from 10 through 20 to 35 leaves one command holding 10 and
  // 35.
  if (merge && last && last->IsDone() && last->IsFor(key.module_id, key.parameter_id)) {
    last->SetNewValue(current);
    return nullptr;
  }
  std::string name;
  if (parameter_set_ui_ && parameter_set_ui_->GetParameterSet()) {
    char buffer[256] = {};
    try {
      parameter_set_ui_->GetParameterSet()->GetName(key, buffer, 255);
      name = buffer;
    } catch (const ParamNotFoundException&) {
      // A parameter the host does not see: the command goes without a name.
    }
  }
  return new MorvCommand(parameter_set_ui_, panel_, key.module_id, key.parameter_id, previous,
                         current, name, true);
}

bool PlayerParameterEdits::MayModifyPreset(const VekParameterKey& key) const {
  if (!synth_) return false;
  t_module* module = synth_->GetModule(key.module_id);
  // A locked module, or one the synth lacks, leaves the preset unmodified; a parameter without a
  // node may modify it.
  if (!module || module_is_locked(module)) return false;
  const t_parameter_node* node = module_find_parameter(module, key.parameter_id);
  return !node || (node->flags & kKeepsPresetClean) == 0;
}

bool PlayerParameterEdits::ChangeValue(const VekParameterKey& key, int value, bool marked,
                                       std::string* text) {
  // Has to be looked up before known_ is overwritten below; a key not seen before counts as
  // changed.
  const auto known = known_.find(key);
  const bool changed = known == known_.end() || known->second != value;
  if (changed && document_ && MayModifyPreset(key)) document_->SetPresetDirty(true);
  known_[key] = value;
  if (parameter_set_ui_) {
    VekParameterKey sent = key;
    if (marked) {
      // The mark travels as a bit of the module id in a copy of the key, so known_ and displays_
      // stay filed under the plain id.
      sent.module_id = static_cast<int>(static_cast<uint32_t>(key.module_id) |
                                        Synth::kMarkedEditBit);
    }
    parameter_set_ui_->PerformEdit(sent, value);
  }
  return DisplayText(key, value, text);
}

void PlayerParameterEdits::Follow(const VekParameterKey& key, int value) {
  auto known = known_.find(key);
  // Storing the value here means a control that later reports the same one does not count as a
  // change. Unknown keys are not added, so Has keeps its answer.
  if (known != known_.end()) known->second = value;
}

bool PlayerParameterEdits::DisplayText(const VekParameterKey& key, int value,
                                       std::string* text) {
  const auto display = displays_.find(key);
  if (display == displays_.end()) return false;
  // This moves the panel's own copy, not the synth's parameter.
  display->second->SetPosition(value);
  if (text) *text = display->second->GetDisplayText();
  return true;
}
