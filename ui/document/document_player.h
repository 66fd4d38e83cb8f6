#pragma once
// What a document UI needs of the control panel it creates for its document (the player): made
// in the window's synth panel with everything it works with, shown and hidden, asked for undo and
// redo through the command chain (it is a rect, so a command handler below the document UI),
// handed a rebuilt synth, and able to keep its undo histories and view in the document while it
// is destroyed.

#include "kiv/gui/kiv_active_rect.h"
#include "vek/vek_midi_bank.h"

class KivObserver;
class PrepatchedDocument;
struct PrepatchedPlayerState;
class Synth;
class Vek;
class VekParameterSet;
class VekParameterSetUI;

struct DocumentPlayerContext {
  Synth* synth = nullptr;
  Vek* vek = nullptr;
  KivActiveRect* parent = nullptr;               // the window's synth panel
  KivCommandHandler* command_parent = nullptr;   // the document UI
  VekParameterSet* parameter_set = nullptr;
  KivObserver* toolbar = nullptr;                // null without a toolbar
  PrepatchedDocument* document = nullptr;
  VekParameterSetUI* parameter_set_ui = nullptr;
};

class DocumentPlayer : public KivActiveRect {
 public:
  virtual bool Create(const DocumentPlayerContext& context) = 0;
  // The synth after the document rebuilt it.
  virtual void SetSynth(Synth* synth) = 0;
  // Every control enabled (edit) or disabled (compare).
  virtual void EnableControls(bool enable) = 0;
  // The current program's undo history is emptied.
  virtual void ClearCurrentUndo() = 0;
  // The undo histories of the programs are emptied (the programs were replaced).
  virtual void ClearUndo(const VekProgramSet& programs) = 0;
  // The undo histories and the view go into the state, or come back from it.
  virtual void StoreState(PrepatchedPlayerState& state) = 0;
  virtual void RestoreState(PrepatchedPlayerState& state) = 0;
  // Switches between the panel's views; false when it has only one.
  virtual bool SwitchPanels() { return false; }
};
