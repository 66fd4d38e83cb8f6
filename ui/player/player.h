#pragma once
// The control panel of one document, as the document UI sees it: a rect in the window's synth
// panel, below the document UI in the command chain. It holds the panel's parameter edits with
// one undo history per program, answers Undo and Redo (disabled while the document compares)
// and records the undoable changes its controls send up the chain.

#include <memory>

#include "kiv/services/kiv_queue_sink.h"
#include "ui/document/document_player.h"
#include "ui/player/player_drop.h"
#include "ui/player/player_parameter_edits.h"

class Player : public DocumentPlayer, public KivQueueMessageSink {
 public:
  Player();
  ~Player() override;

  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  // Takes a MorvCommand into the current program's history.
  bool HandleCustomCommand(KivCustomCommand* command) override;
  void OnQueueMessage(const t_message& message) override { (void)message; }
  // Drags of library items: one preset or one MIDI link map of the instrument is taken (copy),
  // anything else refused (1), and everything while the document compares. A drop loads it
  // through the window (VekLoadModulePresetCmd, VekLoadMidiLinksCmd up the command chain).
  int OnDragEnter(const KivPoint& point, KivDataObject* data) override;
  int OnDragOver(const KivPoint& point, KivDataObject* data) override;
  void OnDragLeave() override;
  int OnDrop(const KivPoint& point, KivDataObject* data) override;

  void ClearCurrentUndo() override;
  void ClearUndo(const VekProgramSet& programs) override;
  void StoreState(PrepatchedPlayerState& state) override;
  void RestoreState(PrepatchedPlayerState& state) override;

  PlayerParameterEdits* GetEdits() const { return edits_.get(); }
  Vek* GetVek() const { return vek_; }
  PrepatchedDocument* GetDocument() const { return document_; }

 protected:
  bool IsComparing() const;
  // Made by the subclass's Create once it knows the document.
  void MakeEdits(Vek* vek, VekParameterSetUI* parameter_set_ui, PrepatchedDocument* document);

  Vek* vek_ = nullptr;
  PrepatchedDocument* document_ = nullptr;
  VekParameterSet* parameter_set_ = nullptr;

 private:
  // What the drag's data holds, read once per drag (its data read and parsed only once).
  const PlayerDrop& ReadDrop(KivDataObject* data);
  int AnswerDrag(KivDataObject* data);

  std::unique_ptr<PlayerParameterEdits> edits_;
  PlayerDrop drop_;
  KivDataObject* drop_data_ = nullptr;
  unsigned long drop_number_ = 0;
  bool drop_read_ = false;
};
