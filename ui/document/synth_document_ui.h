#pragma once
// The window-side companion of one open document: it sits between the document's player and the
// window in the command chain, answers the document's commands, and owns the parameter-set UI
// the host made for the document. The window keeps one per open document.

#include "kiv/core/kiv_command_handler.h"

class SynthDocument;
class Vek;
class VekDb;
class VekParameterSetUI;
class VekWindow;

class SynthDocumentUi : public KivCommandHandler {
 public:
  ~SynthDocumentUi() override;

  // Keeps the five; false when this UI cannot work (the window then deletes it).
  virtual bool Init(Vek* vek, VekDb* database, VekWindow* window, SynthDocument* document,
                    VekParameterSetUI* parameter_set_ui);
  // Lets the parameter-set UI (and what depends on it) go.
  virtual void ReleaseParameterSetUi();
  virtual void Show(bool show) = 0;
  // Asked before the document's edits would be replaced; false keeps them.
  virtual bool ConfirmDiscardEdits(bool may_cancel) = 0;
  // Asked before MIDI links are opened from the library.
  virtual bool ConfirmDiscardMidiLinkEdits() = 0;
  // The player takes back, or leaves in the document, its undo histories and view.
  virtual bool RestorePlayer() = 0;
  virtual bool StorePlayer() = 0;
  virtual bool HasAlternateView() { return false; }
  virtual bool SwitchView() { return true; }

  Vek* GetVek() const { return vek_; }
  VekDb* GetDatabase() const { return database_; }
  VekWindow* GetWindow() const { return window_; }
  SynthDocument* GetDocument() const { return document_; }
  VekParameterSetUI* GetParameterSetUi() const { return parameter_set_ui_; }

 private:
  Vek* vek_ = nullptr;
  VekDb* database_ = nullptr;
  VekWindow* window_ = nullptr;
  SynthDocument* document_ = nullptr;
  VekParameterSetUI* parameter_set_ui_ = nullptr;
};
