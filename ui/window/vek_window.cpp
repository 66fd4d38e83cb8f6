/*
 * Builds the instrument window around the application object and keeps one document UI for each
 * document that could be given one. Initialize makes the toolbar, the panes and the UIs in that
 * order, then starts the timer; from then on the application's messages create, swap and retire
 * UIs, and Destroy takes everything down. Initialize and Destroy hold the application's order lock
 * throughout, and a closed document's UI is deleted through that lock's queue. The browser's width
 * travels between openings in the application's view state and in the registry, where a negative
 * width means a collapsed browser.
 */
#include "ui/window/vek_window.h"

#include <algorithm>

#include "kiv/controls/kiv_splitter.h"
#include "kiv/controls/kiv_toolbar.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/gui/kiv_application.h"
#include "kiv/gui/kiv_menu.h"
#include "library/vek_import.h"
#include "ui/browser/vek_browser.h"
#include "ui/dialogs/vek_item_info.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/document/synth_document_ui.h"
#include "ui/toolbar/prepatched_toolbar_layout.h"
#include "ui/window/vek_synth_panel.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_messages.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

// How many ticks the CPU readout waits between two changes.
constexpr int kCpuTicksBetweenChanges = 10;

// Asks the window to run the audio port dialog outside the timer's tick.
constexpr UINT kVekRunAudioSettings = WM_APP + 0x29;
// Posted by another thread that left news for the window: handling it is taking the order lock,
// which hears them.
constexpr UINT kVekNewsArrived = WM_APP + 0x2A;

// The one application object that is also the toolkit's (the standalone program's).
KivApplication* ApplicationOf(Vek* vek) { return dynamic_cast<KivApplication*>(vek); }

}  // namespace

VekWindow::VekWindow(Vek* vek)
    : KivWindow(ApplicationOf(vek)),
      vek_(vek),
      window_pane_(new KivActiveRectNotify()),
      browser_(new VekBrowser()),
      synth_panel_(new VekSynthPanel()),
      hider_pane_(new KivActiveRect()) {
  MakeFocusRoot();
  SetOrderLock(&vek->GetOrderLock());
}

VekWindow::~VekWindow() {
  // In a destructor this call no longer reaches an override in a derived class, so a derived
  // window has to clean up its own part beforehand.
  if (IsCreated()) Destroy();
}

KivSize VekWindow::DefaultEditorSize() {
  const KivSize panel = LyrantDocumentUi::GetPanelSize();
  return KivSize(panel.width + kVekBrowserWidth,
                 panel.height + LyrantDocumentUi::GetToolbarHeight());
}

void VekWindow::SetMenuBar(KivMenuBar* menu_bar) {
  // The window owns its menu bar: a different one, or null, frees the old one, while setting the
  // same one again keeps it.
  if (menu_bar_ && menu_bar_ != menu_bar) delete menu_bar_;
  menu_bar_ = menu_bar;
  SetMainMenuBar(menu_bar);
}

bool VekWindow::Initialize(VekDb* database, bool use_splitter) {
  // From here on this thread is where the window's observers hear what changes.
  KivOrderLock& order = vek_->GetOrderLock();
  // The lock is held until Initialize returns, on the failure paths too.
  KivOrderLock::Entry entry(&order);
  order.SetHome();
  // The handle is copied into the callback, so the native window must exist by now and the
  // callback does not use the window object.
  order.SetWake([handle = GetHandle()] { PostMessageA(handle, kVekNewsArrived, 0, 0); });
  SetHome(&order);
  browser_->SetHome(&order);
  database_ = database;
  SetPeriod(VekRegistry::GetRefreshPeriod());
  // The browser's Info command shows the item information dialog.
  VekBrowser::SetItemInfoDialog([](KivWindowHandle owner, VekDb* db, const KivDbRowPtr& row) {
    return VekItemInfo(owner, db, row).Run();
  });

  // The toolbar comes before the panes because CreateWindowPanel places them below its height.
  // When a step fails, what was made stays in the members for Destroy to free.
  toolbar_ = CreateToolbar();
  if (toolbar_) {
    toolbar_->SetHome(&order);
    if (!CreateAndBuildToolbar(toolbar_)) return false;
    KivSubject::Attach(toolbar_);  // the toolbar observes the window,
    vek_->GetDocumentSubject().Attach(toolbar_);  // and the application, which observes it
    toolbar_->KivSubject::Attach(vek_);
  }
  if (!CreateWindowPanel(use_splitter)) return false;
  // The toolbar stretches to the window's width like at every later size change.
  if (toolbar_) toolbar_->OnSize(0);
  RestoreScrollState();

  // A document that is both announced by a message and found in the list below still gets one UI,
  // since CreateDocumentPanel refuses a document already in the map.
  vek_->GetDocumentSubject().Attach(this);
  observing_vek_ = true;
  for (SynthDocument* document : vek_->GetDocuments()) {
    // Each UI starts hidden; the current document's is shown once all have been made.
    if (SynthDocumentUi* ui = CreateDocumentPanel(document)) ui->Show(false);
  }
  ShowDocumentUi(vek_->GetCurrentDocument(), true);
  KivActiveRect::StartTimer();
  return true;
}

bool VekWindow::CreateAndBuildToolbar(KivToolbar* toolbar) {
  return toolbar->Create(vek_, this, KivPoint(0, 0),
                         KivSize(GetSize().width, kToolbarHeight)) &&
         toolbar->Build();
}

// The window owns the importer and deletes it in Destroy, after the browser that was given it.
VekImport* VekWindow::CreateImporter() { return new VekImport(); }

bool VekWindow::CreateWindowPanel(bool use_splitter) {
  const char* const kFailure = kiv_text::kObjectInit;
  const int toolbar_height = toolbar_ ? toolbar_->GetSize().height : 0;
  const KivPoint pane_origin(0, toolbar_height);
  // A window lower than its toolbar gives a pane of height 0 instead of a negative one.
  const KivSize pane_size(GetSize().width, std::max(0, GetSize().height - toolbar_height));
  auto fail = [this, kFailure]() {
    kiv_error_text(GetHandle(), __FILE__, __LINE__, kFailure);
    return false;
  };
  if (!window_pane_->Create(this, &pane_origin, &pane_size, nullptr, nullptr, 0, "Window Panel",
                            KivBackground(KivBackground::kFace))) {
    return fail();
  }
  importer_ = CreateImporter();
  if (!importer_ || !importer_->Init(database_)) return fail();

  const KivPoint origin(0, 0);
  // All three panes start at the full pane size; the splitter, or the fixed layout without one,
  // then divides the width between them.
  if (!browser_->Create(window_pane_.get(), origin, pane_size, vek_, database_,
                        GetInstrumentRow(), importer_, "Browser panel") ||
      !synth_panel_->Create(window_pane_.get(), &origin, &pane_size, nullptr, nullptr, 0,
                            "Synth Panel", KivBackground(KivBackground::kFace)) ||
      !hider_pane_->Create(window_pane_.get(), &origin, &pane_size, nullptr, nullptr, -2,
                           "Hider Panel", KivBackground(KivBackground::kFace))) {
    return fail();
  }
  hider_pane_->Show(false);

  const int width = kVekBrowserWidth;
  if (!use_splitter) {
    browser_->Resize(KivSize(width, pane_size.height), false);
    for (KivActiveRect* pane : {static_cast<KivActiveRect*>(synth_panel_.get()),
                                hider_pane_.get()}) {
      pane->MoveTo(KivPoint(width, 0), false);
      pane->Resize(KivSize(std::max(0, pane_size.width - width), pane_size.height), false);
    }
  } else {
    splitter_ = new KivSplitter();
    if (!splitter_->Create(window_pane_.get(), false, browser_.get(), synth_panel_.get(),
                           std::max(width, 0), origin, pane_size, kVekSplitterFirstMinimum,
                           kVekSplitterSecondMinimum, kVekSplitterThickness, -1,
                           "KivSplitter")) {
      // The pointer is cleared as well, because OnSize, SaveScrollState and Destroy take a
      // non-null splitter_ for a working one.
      delete splitter_;
      splitter_ = nullptr;
      return fail();
    }
    // The hider pane gets the same rectangle as the synth panel, as it does in the layout without
    // a splitter.
    hider_pane_->MoveTo(synth_panel_->GetPosition(), false);
    hider_pane_->Resize(synth_panel_->GetSize(), false);
  }
  // OnSplitterStep later uses this first width as the least room the panel must keep.
  panel_size_ = synth_panel_->GetSize();
  return true;
}

// The browser's view between two openings: the tree's scroll position and, with a splitter, its
// width (the stored "VSplitter" the first time: a hidden browser stays hidden).
void VekWindow::RestoreScrollState() {
  VekBrowserViewState& state = vek_->GetBrowserViewState();
  if (!state.kept) {
    state.width = kVekBrowserWidth;
    if (splitter_) VekRegistry::GetVSplitter(state.width);
    state.kept = true;
  }
  // A collapsed browser's width is negative, so -240 becomes position 0 and the browser stays
  // closed.
  if (splitter_) splitter_->SetPosition(std::max(state.width, 0), false);
  browser_->SetTreeScroll(KivPoint(state.scroll_x, state.scroll_y));
  RequestFocus();
}

// Reads the splitter and the browser, so Destroy calls it before either is taken down.
void VekWindow::SaveScrollState() {
  VekBrowserViewState& state = vek_->GetBrowserViewState();
  const KivPoint scroll = browser_->GetTreeScroll();
  state.scroll_x = scroll.x;
  state.scroll_y = scroll.y;
  if (splitter_) {
    int stored = state.width;
    VekRegistry::GetVSplitter(stored);
    // With the browser collapsed the position says nothing about its former width, so the
    // registry's value is kept, sign included.
    state.width = splitter_->GetSplitPosition() > 0 ? splitter_->GetSplitPosition() : stored;
  }
  state.kept = true;
}

SynthDocumentUi* VekWindow::CreateDocumentPanel(SynthDocument* document) {
  // Null also comes back for a document that already has a UI; callers then have nothing to hide
  // or show.
  if (!document || document_uis_.count(document)) return nullptr;
  SynthDocumentUi* ui = CreateDocumentUi();
  if (!ui) return nullptr;
  VekParameterSetUI* parameter_set_ui = CreateParameterSetUi(document);
  if (!parameter_set_ui) {
    delete ui;
    return nullptr;
  }
  // The UI is in the map before Init runs, so a lookup made during Init finds it; a failed Init
  // takes it out again.
  document_uis_[document] = ui;
  if (toolbar_) document->Attach(toolbar_);
  if (!ui->Init(vek_, database_, this, document, parameter_set_ui)) {
    // A half-made UI is never shown or stored: it goes at once.
    document_uis_.erase(document);
    ui->ReleaseParameterSetUi();
    delete ui;
    return nullptr;
  }
  // Counterpart of StorePlayer, which ReleaseDocumentUi calls for documents still open when the
  // window goes.
  ui->RestorePlayer();
  return ui;
}

SynthDocumentUi* VekWindow::GetDocumentUi(SynthDocument* document) const {
  auto found = document_uis_.find(document);
  return found == document_uis_.end() ? nullptr : found->second;
}

SynthDocumentUi* VekWindow::GetCurrentDocumentUi() const {
  return GetDocumentUi(vek_->GetCurrentDocument());
}

void VekWindow::ShowDocumentUi(SynthDocument* document, bool show) {
  // A null or unknown document is ignored, so callers can pass the previous or current document
  // unchecked.
  if (SynthDocumentUi* ui = GetDocumentUi(document)) ui->Show(show);
}

// Deletes the UI but leaves the containers alone: the caller must already have removed it or clear
// the container right after. The parameter set UI is released first, while its document UI still
// exists.
void VekWindow::ReleaseDocumentUi(SynthDocumentUi* ui, bool store_player) {
  if (store_player) ui->StorePlayer();
  ui->ReleaseParameterSetUi();
  delete ui;
}

void VekWindow::RetireDocumentUi(SynthDocumentUi* ui) {
  // The UI disappears from view at once, but its deletion waits in the order lock's queue.
  ui->Show(false);
  retired_uis_.push_back(ui);
  // The document stays until after this runs: the application deletes it the same way, later.
  vek_->GetOrderLock().DeleteLater([this, alive = std::weak_ptr<bool>(alive_)] {
    // The weak pointer guards against a window that went before the queue ran. Each retired UI
    // queues a call, but the first one deletes the whole list and later ones find it empty.
    if (!alive.expired()) DeleteRetiredUis();
  });
}

void VekWindow::DeleteRetiredUis() {
  std::vector<SynthDocumentUi*> retired;
  // Swapping first means that a UI retired during these deletions goes into a fresh list and not
  // into the one being walked.
  retired.swap(retired_uis_);
  for (SynthDocumentUi* ui : retired) ReleaseDocumentUi(ui, false);
}

bool VekWindow::IsOpen(SynthDocument* document) const {
  const std::vector<SynthDocument*> open = vek_->GetDocuments();
  // Only the pointer value is compared, so this works for a document that has already been
  // deleted.
  return document && std::find(open.begin(), open.end(), document) != open.end();
}

void VekWindow::OnMessage(const KivMsg& message) {
  if (auto* created = dynamic_cast<const VekNewDocumentMsg*>(&message)) {
    // One that closed before this was heard gets no UI.
    if (!IsOpen(created->GetDocument())) return;
    if (SynthDocumentUi* ui = CreateDocumentPanel(created->GetDocument())) ui->Show(false);
  } else if (auto* changed = dynamic_cast<const VekCurrentDocChangedMsg*>(&message)) {
    // Hiding needs no IsOpen test, because the map lookup does not touch the document.
    ShowDocumentUi(changed->GetPrevious(), false);
    if (IsOpen(changed->GetCurrent())) OnCurrentDocumentChanged(changed->GetCurrent());
    ShowDocumentUi(changed->GetCurrent(), true);
  } else if (auto* closing = dynamic_cast<const VekForceCloseDocumentMsg*>(&message)) {
    auto found = document_uis_.find(closing->GetDocument());
    if (found == document_uis_.end()) return;
    SynthDocumentUi* ui = found->second;
    // Out of the map first, so that no lookup finds the retired UI and Destroy does not release it
    // a second time.
    document_uis_.erase(found);
    RetireDocumentUi(ui);
  }
}

bool VekWindow::OnSize(int kind) {
  const KivSize client = GetSize();
  if (toolbar_) {
    const int height = toolbar_->GetSize().height;
    // The toolbar keeps its height and the pane gets what is left below it.
    window_pane_->Resize(KivSize(client.width, std::max(0, client.height - height)), false);
    toolbar_->Resize(KivSize(client.width, height), false);
  } else {
    window_pane_->Resize(client, false);
  }
  if (splitter_) {
    splitter_->Layout(false);
  } else if (window_pane_->GetWindow()) {
    const KivSize pane = window_pane_->GetSize();
    // A hidden browser takes no room: a pane 1000 wide leaves 800 beside a visible browser of 200,
    // but 1000 beside a hidden one. The browser keeps its own width either way.
    const int browser_width = browser_->IsVisible() ? browser_->GetSize().width : 0;
    browser_->Resize(KivSize(browser_->GetSize().width, pane.height), false);
    for (KivActiveRect* rect : {static_cast<KivActiveRect*>(synth_panel_.get()),
                                hider_pane_.get()}) {
      rect->Resize(KivSize(std::max(0, pane.width - browser_width), pane.height), false);
    }
  }
  return KivWindow::OnSize(kind);
}

bool VekWindow::IsBrowserVisible() const {
  if (splitter_) return (splitter_->GetVisibility() & KivSplitter::kFirstShown) != 0;
  return browser_->IsVisible();
}

bool VekWindow::ShowBrowser() {
  // An open browser is left as it is, so a width the user has set is not reset to the default.
  if (IsBrowserVisible()) return true;
  const int width = kVekBrowserWidth;
  if (splitter_) {
    splitter_->SetPosition(width, true);
  } else {
    browser_->Resize(KivSize(width, window_pane_->GetSize().height), false);
    synth_panel_->MoveTo(KivPoint(width, 0), false);
    hider_pane_->MoveTo(KivPoint(width, 0), false);
    browser_->Show(true);
    Invalidate(nullptr, false);
  }
  return true;
}

void VekWindow::SwitchView() {
  if (SynthDocumentUi* ui = GetCurrentDocumentUi()) ui->SwitchView();
}

bool VekWindow::Notify(const KivNotification& notification) {
  if (notification.code == kiv_notify_splitter_finished) {
    OnSplitterReleased();
    return true;
  }
  // Steps count only from this window's own splitter; any other notification is reported as
  // unhandled.
  if (notification.code == kiv_notify_splitter_step && splitter_ &&
      notification.sender == splitter_) {
    OnSplitterStep(notification);
    return true;
  }
  return false;
}

// The browser's width is remembered; a collapsed browser keeps the width it had, negative.
void VekWindow::OnSplitterReleased() {
  if (!splitter_) return;
  const int position = splitter_->GetSplitPosition();
  int stored = position;
  // Shut with 240 in the registry, the browser is stored as -240; shut again, it stays -240
  // because only a positive value is negated.
  if (position <= 0) {
    VekRegistry::GetVSplitter(stored);
    if (stored > 0) stored = -stored;
  }
  VekRegistry::SetVSplitter(stored);
  kiv_registry_save();
}

// A standalone window grows with the browser, and never gets narrower than browser, bar and the
// panel.
void VekWindow::OnSplitterStep(const KivNotification& notification) {
  if (!IsStandalone()) return;
  HWND handle = GetHandle();
  RECT frame;
  if (!handle || !GetWindowRect(handle, &frame)) return;
  // The step is signed and is added to both the frame's width and the pane's, as the pane follows
  // the frame.
  int width = frame.right - frame.left + static_cast<int>(notification.value);
  const int browser = IsBrowserVisible() ? browser_->GetSize().width : 0;
  const int needed = browser + kVekSplitterThickness + panel_size_.width;
  const int pane = window_pane_->GetSize().width + static_cast<int>(notification.value);
  // If the pane would come to 1014 and 1024 are needed, the frame grows by 10 more than the step.
  if (pane < needed) width += needed - pane;
  SetWindowPos(handle, nullptr, 0, 0, width, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void VekWindow::OnTimer() {
  // A tick that arrives while another is still being handled is dropped.
  if (in_timer_) return;
  in_timer_ = true;
  // The port dialog is modal: it runs from the window's own message, never inside this tick,
  // so the ticks (and the GUI side's queues) keep going while it is open.
  if (!vek_->IsPlugIn() && AudioPortManager::TakeFallbackFlag() && GetHandle()) {
    PostMessageA(GetHandle(), kVekRunAudioSettings, 0, 0);
  }
  UpdateCpuReadout();
  if (browser_) browser_->OnWindowTimer(IsBrowserVisible());
  in_timer_ = false;
}

void VekWindow::OnActivate() {
  KivWindow::OnActivate();
  if (browser_) browser_->CatchUpSoon();
}

void VekWindow::UpdateCpuReadout() {
  const float cpu = vek_->GetCpuUsage();
  // A change is reported only on a tick that finds the countdown at 0. That tick sets it to 10,
  // the next ten count it back down, and the eleventh may report again; a change in between waits
  // until then.
  if (cpu != last_cpu_ && cpu_countdown_ == 0) {
    last_cpu_ = cpu;
    KivSubject::Notify(VekCpuUsageChangedMsg(cpu));
  }
  if (--cpu_countdown_ < 0) cpu_countdown_ = kCpuTicksBetweenChanges;
}

LRESULT VekWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kVekRunAudioSettings) {
    RunAudioSettings();
    return 0;
  }
  if (message == kVekNewsArrived) return 0;
  return KivWindow::WindowProc(window, message, wparam, lparam);
}

bool VekWindow::VetoClose() {
  // Processing stays suspended while the documents close. Both ways out of the loop lead to
  // ResumeProcessing, which has to balance this call.
  vek_->SuspendProcessing();
  SaveWindowPlacement();
  // Each close removes a document; a close that does not stops the loop instead of spinning.
  size_t remaining = vek_->GetDocuments().size() + 1;
  // The counter allows one pass more than there are documents, so three documents give at most
  // four passes.
  while (!vek_->HasNoCurrentDocument() && remaining-- > 0) {
    const size_t before = vek_->GetDocuments().size();
    vek_->CloseCurrentDocument(true);
    if (vek_->GetDocuments().size() >= before) break;
  }
  vek_->ResumeProcessing(false);
  // Closing is not refused, even if a document is still open after the loop.
  return false;
}

void VekWindow::SaveWindowPlacement() {
  HWND handle = GetHandle();
  if (!handle) return;
  // The normal placement: what the window comes back to, also while minimised or maximised.
  WINDOWPLACEMENT placement = {};
  // GetWindowPlacement requires the length to be set before the call.
  placement.length = sizeof(placement);
  if (GetWindowPlacement(handle, &placement)) {
    const RECT& normal = placement.rcNormalPosition;
    VekRegistry::SetWindowPosition(normal.left, normal.top);
    VekRegistry::SetWindowSize(normal.right - normal.left, normal.bottom - normal.top);
  }
  // Position 0 is a collapsed browser and is not written, so the negative width stored when it was
  // shut survives.
  if (splitter_ && splitter_->GetSplitPosition() != 0) {
    VekRegistry::SetVSplitter(splitter_->GetSplitPosition());
  }
}

void VekWindow::Destroy() {
  KivOrderLock& order = vek_->GetOrderLock();
  KivOrderLock::Entry entry(&order);
  // The timer stops first, so that no tick reaches the parts taken down below.
  KivActiveRect::StopTimer();
  DeleteRetiredUis();
  // These documents are still open, so their player state is stored, unlike that of retired UIs.
  for (auto& ui : document_uis_) ReleaseDocumentUi(ui.second, true);
  document_uis_.clear();
  // Initialize can fail before it attaches the window, hence the flag.
  if (observing_vek_) {
    vek_->GetDocumentSubject().Detach(this);
    observing_vek_ = false;
  }
  // The splitter and the browser must still exist here, as their state is read.
  if (window_pane_->GetWindow()) SaveScrollState();
  if (splitter_) {
    // The splitter goes before the two panes it divides, and those go before the pane that
    // contains them.
    splitter_->Destroy();
    delete splitter_;
    splitter_ = nullptr;
  }
  synth_panel_->Destroy();
  hider_pane_->Destroy();
  browser_->Destroy();
  window_pane_->Destroy();
  if (toolbar_) {
    // Undoes the attachments made in Initialize before the toolbar is deleted, so that neither
    // subject is left with a pointer to it.
    vek_->GetDocumentSubject().Detach(toolbar_);
    toolbar_->KivSubject::Detach(vek_);
    KivSubject::Detach(toolbar_);
    toolbar_->Destroy();
    delete toolbar_;
    toolbar_ = nullptr;
  }
  delete importer_;
  importer_ = nullptr;
  // The native window lets go of the menu bar as it goes; only then is the menu bar freed.
  KivWindow::Destroy();
  // The base class's pointer is cleared before the menu bar it refers to is freed.
  SetMainMenuBar(nullptr);
  delete menu_bar_;
  menu_bar_ = nullptr;
  // No window hears the news any more; what other threads closed meanwhile goes now.
  if (order.IsHome()) order.ClearHome();
}
