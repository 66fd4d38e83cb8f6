#pragma once
// The document UI of a fixed instrument: it creates and owns the player, answers the document's
// commands (undo and redo through the player, saving the preset and the MIDI links, locate in
// browser, rename and switch program), and keeps the document's names and modified state in step
// with the library: a rename or delete of the preset or link map the document uses reaches it.

#include <exception>
#include <string>

#include "kiv/core/kiv_msg.h"
#include "library/vek_db_tree.h"
#include "ui/document/synth_document_ui.h"
#include "vek/prepatched_common/prepatched_document.h"

class DocumentPlayer;

class PrepatchedDocumentUi : public SynthDocumentUi, public KivObserver {
 public:
  ~PrepatchedDocumentUi() override;

  bool Init(Vek* vek, VekDb* database, VekWindow* window, SynthDocument* document,
            VekParameterSetUI* parameter_set_ui) override;
  void ReleaseParameterSetUi() override;
  void Show(bool show) override;
  // With "Load_Dirty" set and the preset modified, asks whether to save it first: Yes saves
  // (and goes on only when that worked), No discards, Cancel keeps the edits.
  bool ConfirmDiscardEdits(bool may_cancel) override;
  bool ConfirmDiscardMidiLinkEdits() override;
  bool RestorePlayer() override;
  bool StorePlayer() override;

  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  // The document's messages and the library's (a rebuilt synth goes to the player).
  void OnMessage(const KivMsg& message) override;

  DocumentPlayer* GetPlayer() const { return player_; }
  PrepatchedDocument* GetPrepatchedDocument() const { return prepatched_; }

  // Save writes over the document's own row; Save As asks a new name, beside the current row.
  // False when nothing was stored (cancelled, refused name, or failed after its message).
  bool SavePreset();
  bool SavePresetAs();
  bool SaveMidiLinks();
  bool SaveMidiLinksAs();

 protected:
  virtual DocumentPlayer* CreatePlayer() = 0;

 private:
  void DestroyPlayer();
  void DetachTables();
  // Asks a new item name through the text entry, proposing the current one; empty when
  // cancelled or refused (with a message) because it is empty or taken under the parent.
  std::string AskNewName(const char* title, const std::string& proposal, int parent_id);
  // What a user calls the two kinds of item a document saves, and the way to save a new one.
  struct SavedKind {
    const char* noun;
    const char* save_as;
    VekDbTree::EType node_kind;
  };
  static const SavedKind kPresetKind;
  static const SavedKind kMidiLinksKind;
  // Stores the text as a new item of the kind under the parent: its row and node, or a null row
  // once the user was told why not.
  KivDbRowPtr StoreNewItem(const SavedKind& kind, int parent, const std::string& name,
                           const std::string& text, KivDbRowPtr& node);
  // Tells the user why the save failed; over_own_row: the save wrote over the document's row.
  void ReportSaveFailure(const SavedKind& kind, const std::string& name, bool over_own_row,
                         const std::exception& failure);
  int ParentOf(const KivDbRowPtr& node) const;
  void EditPreferences();
  void RenameCurrentProgram();
  void SwitchToProgram();

  DocumentPlayer* player_ = nullptr;
  PrepatchedDocument* prepatched_ = nullptr;
  bool observing_tables_ = false;
  bool query_guard_ = false;
  bool command_guard_ = false;
};
