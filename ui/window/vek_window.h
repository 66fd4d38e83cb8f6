#pragma once
// The instrument's editor window, shared by every host form: the toolbar along the top, below it
// the library browser and the synth panel that shows the current document's panel (with a
// splitter between them in the standalone form), one document UI per open document of the
// application, the 50 ms timer that keeps the GUI in step, the routing of menu and accelerator
// commands to the browser, the current document UI or the window itself, and the deferred
// commands that open or reveal library rows. Each host form derives its window from this class
// and supplies the factory operations; the window runs on the GUI thread only.
//
// Every callback into the window's code holds the application's order lock, and the window's
// thread is the lock's home (kiv_order_lock.h): the window, its toolbar, browser, document UIs
// and panels hear of a change another thread made (a host's state load, a MIDI program change)
// on this thread, in order, before they next do anything.

#include <map>
#include <memory>
#include <vector>

#include "kiv/core/kiv_msg.h"
#include "kiv/gui/kiv_window.h"
#include "library/kiv_db_row.h"
#include "vek/preferences_data.h"

class KivMenuBar;
class KivSplitter;
class KivToolbar;
class SynthDocument;
class SynthDocumentUi;
class Vek;
class VekBrowser;
class VekDb;
class VekImport;
class VekParameterSetUI;
class VekSynthPanel;

// The width of the library browser when the window opens without a remembered one.
constexpr int kVekBrowserWidth = 250;

// The splitter's rules between browser and panel.
constexpr int kVekSplitterFirstMinimum = 80;
constexpr int kVekSplitterSecondMinimum = 200;
constexpr int kVekSplitterThickness = 6;

class VekWindow : public KivWindow,
                  public KivObserver,
                  public KivSubject,
                  public PreferencesWindow {
 public:
  explicit VekWindow(Vek* vek);
  ~VekWindow() override;

  // Second phase, after the native window exists: toolbar, panes, the documents' UIs, timer.
  // False (after the toolkit's error box) when a part cannot be made; the host abandons the
  // window.
  bool Initialize(VekDb* database, bool use_splitter);
  void Destroy() override;
  // Closes every document of the application (processing suspended) after keeping the
  // placement; never refuses.
  bool VetoClose() override;
  bool OnSize(int kind) override;
  bool Notify(const KivNotification& notification) override;
  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override;
  bool HandleCustomCommand(KivCustomCommand* command) override;
  void OnMessage(const KivMsg& message) override;
  void OnTimer() override;
  // The browser reads the library again if another instance changed it meanwhile.
  void OnActivate() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // What applying the preferences changes here: the tooltips and the refresh timer's period.
  void EnableTooltips(bool enabled) override { KivWindow::EnableTooltips(enabled); }
  void SetRefreshPeriod(int milliseconds) override { SetPeriod(milliseconds); }
  bool IsPlugIn() const override;

  bool ShowBrowser();
  bool IsBrowserVisible() const;
  SynthDocumentUi* GetCurrentDocumentUi() const;
  SynthDocumentUi* GetDocumentUi(SynthDocument* document) const;
  int GetDocumentUiCount() const { return static_cast<int>(document_uis_.size()); }
  void OpenPresetRow(const KivDbRowPtr& row);
  void OpenMidiLinksRow(const KivDbRowPtr& row);
  void SwitchView();
  // Makes, enters and initialises the UI of a document; null (and nothing kept) on failure.
  SynthDocumentUi* CreateDocumentPanel(SynthDocument* document);
  // Writes the window's normal placement and the browser's width to the settings.
  void SaveWindowPlacement();

  Vek* GetVek() const { return vek_; }
  VekDb* GetDatabase() const { return database_; }
  KivToolbar* GetToolbar() const { return toolbar_; }
  VekBrowser* GetBrowser() const { return browser_.get(); }
  KivActiveRect* GetWindowPane() const { return window_pane_.get(); }
  VekSynthPanel* GetSynthPanel() const { return synth_panel_.get(); }
  KivActiveRect* GetHiderPane() const { return hider_pane_.get(); }
  KivSplitter* GetSplitter() const { return splitter_; }
  VekImport* GetImporter() const { return importer_; }
  const KivSize& GetPanelSize() const { return panel_size_; }
  // The menu bar the host attached (owned by the window from then on).
  void SetMenuBar(KivMenuBar* menu_bar);

  // The default editor size: panel plus browser wide, panel plus toolbar high.
  static KivSize DefaultEditorSize();

 protected:
  // The host form's factory operations.
  virtual KivDbRowPtr GetInstrumentRow() = 0;
  virtual SynthDocumentUi* CreateDocumentUi() = 0;
  virtual KivToolbar* CreateToolbar() = 0;
  virtual VekImport* CreateImporter();
  virtual VekParameterSetUI* CreateParameterSetUi(SynthDocument* document) = 0;
  // The toolbar's create and build operations (the toolbar class knows its own arguments).
  virtual bool CreateAndBuildToolbar(KivToolbar* toolbar);
  // The host's hook for a new current document.
  virtual void OnCurrentDocumentChanged(SynthDocument* document) { (void)document; }
  // The standalone form's keys and commands.
  virtual bool IsStandalone() const { return false; }

 private:
  bool CreateWindowPanel(bool use_splitter);
  void RestoreScrollState();
  void SaveScrollState();
  void ReleaseDocumentUi(SynthDocumentUi* ui, bool store_player);
  void ShowDocumentUi(SynthDocument* document, bool show);
  void OnSplitterReleased();
  void OnSplitterStep(const KivNotification& notification);
  void UpdateCpuReadout();
  bool OpenDbRow(class VekOpenDbRowCmd* command);
  bool QueryWindowCommand(int command_id, std::string& label, bool& checkable, bool& checked);
  bool DoWindowCommand(int command_id);
  bool IsMidiLinkLearnable() const;
  bool IsMidiLinkForgettable() const;
  void RestoreFactoryLibrary();
  void SaveAllPrograms();
  void RunAudioSettings();
  void RunAudioControlPanel();
  void AddMidiLink();

  // The UIs of documents that closed, deleted once no callback into the window's code is in
  // progress (one up the stack, which ran a modal loop meanwhile, may still use them).
  void RetireDocumentUi(SynthDocumentUi* ui);
  void DeleteRetiredUis();
  // Whether the application still holds the document (a message heard later may name one that
  // closed meanwhile).
  bool IsOpen(SynthDocument* document) const;

  Vek* vek_;
  std::map<SynthDocument*, SynthDocumentUi*> document_uis_;
  std::vector<SynthDocumentUi*> retired_uis_;
  // Lets a deletion that waits for the window's callbacks find out whether the window is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<KivActiveRectNotify> window_pane_;
  std::unique_ptr<VekBrowser> browser_;
  std::unique_ptr<VekSynthPanel> synth_panel_;
  std::unique_ptr<KivActiveRect> hider_pane_;
  KivToolbar* toolbar_ = nullptr;
  VekImport* importer_ = nullptr;
  KivSplitter* splitter_ = nullptr;
  KivMenuBar* menu_bar_ = nullptr;
  VekDb* database_ = nullptr;
  bool query_guard_ = false;
  bool command_guard_ = false;
  bool in_timer_ = false;
  bool observing_vek_ = false;
  KivSize panel_size_;
  float last_cpu_ = -1.0f;
  int cpu_countdown_ = 0;
};
