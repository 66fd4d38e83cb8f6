#pragma once
// What the panel does with a control's change of a parameter, apart from the control itself:
// the edit gestures told to the host, each change made undoable (one gesture one step, per
// program), the change sent to the synth through the parameter-set UI, the preset marked
// modified, and the text the value readout shows. GUI thread only: the synth is never read or
// written from here while it renders. What it needs of the synth's values it takes once, with
// processing held off, and follows from then on through the synth's reports.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/player/player_undo_stacks.h"
#include "vek/vek_parameter_set.h"

class KivQueueMessageSink;
class MorvCommand;
class Parameter;
class PrepatchedDocument;
class Synth;
class Vek;

class PlayerParameterEdits {
 public:
  // A parameter with this flag keeps the preset unmodified when it changes.
  static constexpr int kKeepsPresetClean = 0x20;

  // The panel is the sink that shows an undone or redone value.
  PlayerParameterEdits(Vek* vek, VekParameterSetUI* parameter_set_ui,
                       PrepatchedDocument* document, KivQueueMessageSink* panel);
  ~PlayerParameterEdits();
  PlayerParameterEdits(const PlayerParameterEdits&) = delete;
  PlayerParameterEdits& operator=(const PlayerParameterEdits&) = delete;

  // The synth the panel's keys belong to; with processing held off, takes the current value and
  // a copy of the parameter (for its display texts) of every key the synth has. Keys the synth
  // does not have are answered false by Has.
  void TakeSynth(Synth* synth, const std::vector<VekParameterKey>& keys);
  bool Has(const VekParameterKey& key) const { return known_.count(key) != 0; }

  void BeginEdit(const VekParameterKey& key);
  void EndEdit(const VekParameterKey& key);
  // The control took the focus: its parameter is the one MIDI learn and the menus work on.
  void SetCurrent(const VekParameterKey& key);

  // A control's undoable change from previous to current: the last command of the current
  // program's history takes the new end when it is for the same key and the change merges
  // (null then); otherwise a new command, created done, for the caller to record.
  MorvCommand* UndoableChange(const VekParameterKey& key, int previous, int current, bool merge);
  // Records a command in the current program's history (taking it).
  void Record(KivCommand* command) { undo_.Current().Do(command); }

  // A control's new value: the preset is marked modified when the value differs from the one the
  // synth has and the parameter may modify it; then the value goes to the synth (marked when
  // Ctrl was held). The parameter's own display text of the value goes to text: false when the
  // synth has no parameter object for the key (the readout shows the number then).
  bool ChangeValue(const VekParameterKey& key, int value, bool marked, std::string* text);
  // The synth reported a value (or an undo set one).
  void Follow(const VekParameterKey& key, int value);

  PlayerUndoStacks& Undo() { return undo_; }
  // The histories come back from the document, bound to this panel.
  void RestoreHistories(PrepatchedPlayerState& state) {
    undo_.RestoreFrom(state, parameter_set_ui_, panel_);
  }
  Synth* GetSynth() const { return synth_; }

 private:
  bool MayModifyPreset(const VekParameterKey& key) const;
  bool DisplayText(const VekParameterKey& key, int value, std::string* text);

  Vek* vek_;
  VekParameterSetUI* parameter_set_ui_;
  PrepatchedDocument* document_;
  KivQueueMessageSink* panel_;
  Synth* synth_ = nullptr;
  PlayerUndoStacks undo_;
  std::map<VekParameterKey, int> known_;
  std::map<VekParameterKey, std::unique_ptr<Parameter>> displays_;
};
