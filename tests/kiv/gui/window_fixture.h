/*
 * WindowTest builds a KivWindow for the test and parents it to a RootHandler; tests place
 * ProbeRect objects inside, send input, and then read the public vectors the probes have filled.
 * How a probe reacts is set beforehand through plain fields such as drags, takes_keys and
 * drop_answer. Commands, keys and menu questions that a probe has no setting for go on to
 * KivActiveRect. The windows are destroyed in TearDown, while the root handler they refer to still
 * exists.
 */
#pragma once
// A real top-level window with probe rects that paint in plain colours and record what reaches
// them, for the toolkit's window tests under Wine.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kiv/gui/kiv_active_rect.h"
#include "kiv/gui/kiv_data_object.h"
#include "kiv/gui/kiv_graphic_context.h"
#include "kiv/gui/kiv_window.h"
#include "tests/support/desktop.h"

// A rect that fills itself with one colour (none: its background) and records its events.
class ProbeRect : public KivActiveRect {
 public:
  struct Event {
    std::string what;
    KivPoint point;
    KivModifiers modifiers;
  };

  explicit ProbeRect(COLORREF colour = CLR_INVALID) : colour_(colour) { SetNoFocus(false); }

  // The position and size are handed over as pointers to locals, which live only until this call
  // returns. The result is that of Create, so a test can assert on it.
  bool Make(KivActiveRect* parent, int x, int y, int width, int height, const char* name) {
    const KivPoint at(x, y);
    const KivSize size(width, height);
    return Create(parent, &at, &size, nullptr, nullptr, 0, name, KivBackground());
  }

  void Paint(const KivRectangle& area) override {
    // Recorded before the colour is looked at, so the area is on record even when the base class
    // paints or no graphic context can be had.
    painted.push_back(area);
    if (colour_ == CLR_INVALID) {
      KivActiveRect::Paint(area);
      return;
    }
    const KivColour colour = KivColour::FromColorRef(colour_);
    if (KivGraphicContext* context = CreateGraphicContext(&area)) {
      // The fill is moved by the scroll position: with area.top at 10 and a scroll position of y =
      // 30, it starts at 40.
      context->FillRect(area.left + GetScrollPosition().x, area.top + GetScrollPosition().y,
                        area.right + GetScrollPosition().x, area.bottom + GetScrollPosition().y,
                        &colour);
      ReleaseGraphicContext(context);
    }
  }

  // Records the press first and calls on_press last, so the callback already finds the event
  // stored and, with drags set, the mouse capture requested. The base class result is dropped: a
  // probe reports the press as handled in any case.
  bool OnLButtonDown(const KivPoint& point, KivModifiers modifiers) override {
    events.push_back({"down", point, modifiers});
    KivActiveRect::OnLButtonDown(point, modifiers);
    if (drags) {
      grab_ = point;
      CaptureMouse();
    }
    if (on_press) on_press();
    return true;
  }
  bool OnMouseMove(const KivPoint& point, KivModifiers modifiers) override {
    events.push_back({"move", point, modifiers});
    if (drags && GetCapturedRect() == this) {
      // grab_ keeps the point of the press for the whole drag. Pressed at (5, 5) and moved to (8,
      // 5), the probe shifts by (3, 0). This counts on points being measured from the probe's own
      // corner, so that after the shift the same pointer position reads (5, 5) again.
      MoveBy(KivPoint(point.x - grab_.x, point.y - grab_.y), false);
    }
    return true;
  }
  bool OnLButtonUp(const KivPoint& point, KivModifiers modifiers) override {
    events.push_back({"up", point, modifiers});
    // Releases only a capture this probe holds, so a button-up without a drag leaves another
    // rect's capture alone.
    if (GetCapturedRect() == this) ReleaseMouse();
    return true;
  }
  bool OnRButtonDown(const KivPoint& point, KivModifiers modifiers) override {
    events.push_back({"right", point, modifiers});
    return KivActiveRect::OnRButtonDown(point, modifiers);
  }
  bool OnCaptureReleased() override {
    events.push_back({"released", KivPoint(), 0});
    return true;
  }

  bool QueryCommand(int id, std::string& label, bool& checkable, bool& checked) override {
    // The output arguments are written only for an id listed in commands, and the return value is
    // that entry's enabled flag. Other ids are left to the base class.
    auto found = commands.find(id);
    if (found == commands.end()) return KivActiveRect::QueryCommand(id, label, checkable, checked);
    label = found->second.label;
    checkable = found->second.checkable;
    checked = found->second.checked;
    return found->second.enabled;
  }
  bool DoCommand(int id) override {
    // The enabled flag is not consulted here, so a disabled command that gets run all the same
    // shows up in done.
    if (!commands.count(id)) return KivActiveRect::DoCommand(id);
    done.push_back(id);
    return true;
  }
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override {
    keys.push_back({key, modifiers});
    // The key is already on record at this point, so keys also lists those the probe declines.
    return takes_keys || KivActiveRect::OnKeyDown(key, modifiers);
  }

  bool HasContextMenu(const KivPoint& point) override {
    // An empty context_menu means the probe has no menu of its own; GetContextMenu goes by the
    // same test, so the two agree.
    return !context_menu.empty() || KivActiveRect::HasContextMenu(point);
  }
  bool GetContextMenu(const KivPoint& point, std::vector<int>& ids) override {
    if (context_menu.empty()) return KivActiveRect::GetContextMenu(point, ids);
    ids = context_menu;
    return true;
  }

  int OnDragEnter(const KivPoint& point, KivDataObject* data) override {
    events.push_back({"drag-enter", point, 0});
    return drop_answer;
  }
  int OnDragOver(const KivPoint& point, KivDataObject* data) override {
    events.push_back({"drag-over", point, 0});
    return drop_answer;
  }
  void OnDragLeave() override { events.push_back({"drag-leave", KivPoint(), 0}); }
  int OnDrop(const KivPoint& point, KivDataObject* data) override {
    events.push_back({"drop", point, 0});
    // Cleared first, so that a drop without data leaves an empty text rather than the one from an
    // earlier drop.
    dropped_text.clear();
    if (data) data->GetTextAll(0, dropped_format, dropped_text);
    return drop_answer;
  }

  bool Notify(const KivNotification& notification) override {
    // With records_focus off, a focus notification skips both lists and on_notify, yet gets the
    // same answer as any other, so the sender sees no difference.
    if (!records_focus && notification.code == kiv_notify_focus_taken) return takes_notifications;
    notified.push_back(notification.code);
    records.push_back(notification);
    if (on_notify) on_notify(notification);
    return takes_notifications;
  }
  void OnTimer() override { ++ticks; }

  int Count(const std::string& what) const {
    int count = 0;
    for (const Event& event : events) count += event.what == what;
    return count;
  }
  // Searches from the newest event back and gives null when there is none. The pointer refers into
  // events, so it must not be used after another event has been recorded, since the vector may
  // have moved its storage.
  const Event* Last(const std::string& what) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->what == what) return &*it;
    }
    return nullptr;
  }

  struct Command {
    bool enabled;
    std::string label;
    bool checkable;
    bool checked;
  };
  std::map<int, Command> commands;
  std::vector<int> done;
  std::vector<std::pair<KivKeyCode, KivModifiers>> keys;
  bool takes_keys = false;
  std::vector<int> context_menu;
  // Returned alike by drag-enter, drag-over and drop.
  int drop_answer = kiv_drop_none;
  KivClipboardFormat dropped_format;
  std::string dropped_text;
  std::vector<uint32_t> notified;
  std::vector<KivNotification> records;
  std::function<void(const KivNotification&)> on_notify;
  bool records_focus = true;  // whether 0x1000 (a descendant took the focus) is recorded
  bool takes_notifications = false;
  bool drags = false;
  std::function<void()> on_press;
  std::vector<Event> events;
  std::vector<KivRectangle> painted;
  int ticks = 0;

 private:
  COLORREF colour_;
  KivPoint grab_;
};

// The handler above the windows: the application's place in the command chain.
class RootHandler : public KivCommandHandler {
 public:
  RootHandler() { MakeFocusRoot(); }
  // The id is recorded whether or not handles lets the command count as taken.
  bool DoCommand(int id) override {
    done.push_back(id);
    return handles;
  }
  bool OnKeyDown(KivKeyCode key, KivModifiers) override {
    keys.push_back(key);
    return true;
  }
  std::vector<int> done;
  std::vector<KivKeyCode> keys;
  bool handles = true;
};

// A shown, active top-level window of 320 x 240 client pixels under the root handler.
class WindowTest : public testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    window = MakeWindow("Test", 40, 40);
    // A fatal failure in SetUp keeps the test body from running, so tests may use window without
    // checking it. TearDown still runs and copes with an empty list.
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    for (auto& made : windows_) {
      if (made) made->Destroy();
    }
    // Frees the window objects after their native windows are destroyed; window points to one of
    // them and is invalid from here on.
    windows_.clear();
    desktop::Pump();
  }

  // The fixture keeps ownership and the caller gets a plain pointer, or null when Create fails, in
  // which case the new object is freed on return.
  KivWindow* MakeWindow(const char* name, int x, int y,
                        const KivScrollRange* vertical = nullptr) {
    auto made = std::make_unique<KivWindow>(nullptr);
    if (!made->Create(nullptr, name, KivSize(kWidth, kHeight), nullptr, vertical,
                      KivBackground(KivBackground::kWindow))) {
      return nullptr;
    }
    made->SetParent(&root);
    made->Show(true);
    made->Resize(KivSize(kWidth, kHeight), false);
    // SWP_NOSIZE makes the call ignore the two zero sizes, so just the position and the stacking
    // order change.
    SetWindowPos(made->GetHandle(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
    desktop::Activate(made->GetHandle());
    // Has a pending paint carried out at once; pumping then handles the queued messages, so that
    // At reads a painted window.
    UpdateWindow(made->GetHandle());
    desktop::Pump();
    // Growing the vector moves the owning pointers and not the windows, so pointers returned
    // earlier stay valid.
    windows_.push_back(std::move(made));
    return windows_.back().get();
  }

  HWND Handle() const { return window->GetHandle(); }
  COLORREF At(int x, int y) const { return desktop::Pixel(Handle(), x, y); }
  static COLORREF WindowColour() { return GetSysColor(COLOR_WINDOW); }

  // Declared before windows_: members are destroyed in reverse order, so windows still in the list
  // go before their parent handler.
  RootHandler root;
  KivWindow* window = nullptr;

 private:
  std::vector<std::unique_ptr<KivWindow>> windows_;
};
