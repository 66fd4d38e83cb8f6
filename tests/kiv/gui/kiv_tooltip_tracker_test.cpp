/*
 * Feeds scripted events to a tooltip tracker whose timers, pointer, active window and popup are
 * all faked, so no real window or waiting is needed. A table of scenarios drives the state
 * machine: each step places the pointer, performs one action, and then has the state, the popup
 * text and the running timers compared. The fake hands out ascending timer ids, so the newest
 * timer can be found afterwards and its id passed back later as a tick. Separate tests cover the
 * restarted display time, the switched-off tracker and the mapping from message numbers to events.
 */
#include "kiv/gui/kiv_tooltip_tracker.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The system as the tracker sees it: thread timers, the control under the pointer, an active
// window and the popup.
class FakeSystem : public KivTooltipHost {
 public:
  uintptr_t StartTooltipTimer(int milliseconds) override {
    // Ids ascend from 100 and are not reused, so right after a start the newest timer is next_id -
    // 1. The tests rely on this to learn ids that the tracker does not reveal.
    running.insert(next_id);
    periods[next_id] = milliseconds;
    ++timers_started;
    return next_id++;
  }
  // The period stays in the map after a kill; only membership in running says whether a timer is
  // alive.
  void KillTooltipTimer(uintptr_t timer_id) override { running.erase(timer_id); }
  KivActiveRect* ControlAtPointer() override { return under; }
  bool HasActiveWindow() override { return active; }
  // A control missing from texts answers false and leaves the output string untouched. That is how
  // kC acts as a control without a tooltip.
  bool GetTooltipText(KivActiveRect* control, std::string* text) override {
    auto it = texts.find(control);
    if (it == texts.end()) return false;
    *text = it->second;
    return true;
  }
  void ShowTooltipPopup(const std::string& text) override { popup = text; }
  void HideTooltipPopup() override { popup.clear(); }

  uintptr_t next_id = 100;
  std::set<uintptr_t> running;
  std::map<uintptr_t, int> periods;
  int timers_started = 0;
  KivActiveRect* under = nullptr;
  bool active = true;
  std::map<KivActiveRect*, std::string> texts;
  std::string popup;  // empty while hidden
};

// Three controls: A and B have tooltips, C has none.
char storage[3];
// These pointers only serve as distinct identities and map keys. They point at single bytes, not
// at real controls, so nothing may dereference them.
KivActiveRect* const kA = reinterpret_cast<KivActiveRect*>(&storage[0]);
KivActiveRect* const kB = reinterpret_cast<KivActiveRect*>(&storage[1]);
KivActiveRect* const kC = reinterpret_cast<KivActiveRect*>(&storage[2]);

enum class Do { kIdle, kMove, kNcMove, kButton, kOther, kFireShow, kFireHide, kForeignTimer,
                kDeactivate, kEnable, kDisable };

struct Step {
  Do action;
  KivActiveRect* pointer_over;  // where the pointer is after the step
  char state;                   // 'i' idle, 'p' show pending, 's' shown
  const char* popup;            // the text on screen
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// The pointer is placed before the action runs, so a tracker that asks for the control under it
// during the event already sees the new one. The two timer ids come from the caller, which noted
// them in earlier steps; they are 0 until such a timer has been seen.
void Apply(KivTooltipTracker& tracker, FakeSystem& system, const Step& step,
           uintptr_t show_timer, uintptr_t hide_timer) {
  system.under = step.pointer_over;
  switch (step.action) {
    case Do::kIdle: tracker.OnIdle(); break;
    case Do::kMove: tracker.Track(KivTooltipEvent::kMouseMove, 0); break;
    case Do::kNcMove: tracker.Track(KivTooltipEvent::kNcMouseMove, 0); break;
    case Do::kButton: tracker.Track(KivTooltipEvent::kButton, 0); break;
    case Do::kOther: tracker.Track(KivTooltipEvent::kOther, 0); break;
    case Do::kFireShow: tracker.Track(KivTooltipEvent::kTimer, show_timer); break;
    case Do::kFireHide: tracker.Track(KivTooltipEvent::kTimer, hide_timer); break;
    // The fake's ids begin at 100, so 7 can never belong to the tracker and the tick must leave a
    // pending show alone.
    case Do::kForeignTimer: tracker.Track(KivTooltipEvent::kTimer, 7); break;
    // This only changes what the host will answer. The tracker is not called, which is why the
    // scenario still expects the tooltip on screen after this step and sees it go at the next
    // event.
    case Do::kDeactivate: system.active = false; break;
    case Do::kEnable: tracker.Enable(true); break;
    case Do::kDisable: tracker.Enable(false); break;
  }
}

TEST(KivTooltipTracker, StateMachine) {
  const Scenario scenarios[] = {
      {"rest, show, expire; the same control does not show again",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kFireHide, kA, 'i', ""},
        {Do::kIdle, kA, 'i', ""}, {Do::kMove, kB, 'i', ""}, {Do::kIdle, kB, 'p', ""}}},
      {"a button while pending cancels it",
       {{Do::kIdle, kA, 'p', ""}, {Do::kButton, kA, 'i', ""}}},
      {"a button while shown hides it",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kButton, kA, 'i', ""}}},
      {"moving within the control keeps the tooltip",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kMove, kA, 's', "A"},
        {Do::kNcMove, kA, 's', "A"}, {Do::kOther, kA, 's', "A"}}},
      {"moving to another control hides it; that one shows its own",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kMove, kB, 'i', ""},
        {Do::kIdle, kB, 'p', ""}, {Do::kFireShow, kB, 's', "B"}}},
      {"moving while pending restarts the wait at the next idle",
       {{Do::kIdle, kA, 'p', ""}, {Do::kMove, kA, 'i', ""}, {Do::kIdle, kA, 'p', ""},
        {Do::kForeignTimer, kA, 'p', ""}, {Do::kNcMove, kA, 'p', ""}}},
      {"a control without text shows nothing and is not asked again",
       {{Do::kIdle, kC, 'p', ""}, {Do::kFireShow, kC, 'i', ""}, {Do::kIdle, kC, 'i', ""}}},
      {"nothing under the pointer starts nothing",
       {{Do::kIdle, nullptr, 'i', ""}}},
      {"no active window: no show, and a shown tooltip goes",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kDeactivate, kA, 's', "A"},
        {Do::kOther, kA, 'i', ""}, {Do::kIdle, kB, 'i', ""}}},
      {"switched off: timers killed, tooltip hidden; switched on again it works",
       {{Do::kIdle, kA, 'p', ""}, {Do::kFireShow, kA, 's', "A"}, {Do::kDisable, kA, 'i', ""},
        {Do::kIdle, kA, 'i', ""}, {Do::kEnable, kA, 'i', ""}, {Do::kIdle, kA, 'p', ""}}},
  };
  for (const Scenario& scenario : scenarios) {
    FakeSystem system;
    system.texts = {{kA, "A"}, {kB, "B"}};
    KivTooltipTracker tracker(&system);
    tracker.SetTiming(400, 30000);
    tracker.Enable(true);
    int number = 0;
    uintptr_t show_timer = 0;
    uintptr_t hide_timer = 0;
    // The timer ids live outside this loop because a tick in one step needs the id recorded in an
    // earlier one.
    for (const Step& step : scenario.steps) {
      Apply(tracker, system, step, show_timer, hide_timer);
      ++number;
      const char state = tracker.IsShown() ? 's' : tracker.IsShowPending() ? 'p' : 'i';
      EXPECT_EQ(state, step.state) << scenario.name << ", step " << number;
      EXPECT_EQ(system.popup, step.popup) << scenario.name << ", step " << number;
      // Exactly the timer of the state runs, with its period.
      std::set<uintptr_t> expected;
      if (state == 'p') {
        // No other timer may have been started since the pending one, so the newest id is the show
        // timer. A step that stays pending, such as a foreign tick, records the same id again.
        show_timer = system.next_id - 1;
        expected.insert(show_timer);
        EXPECT_EQ(system.periods[show_timer], 400) << scenario.name << ", step " << number;
      }
      if (state == 's') {
        hide_timer = system.next_id - 1;
        expected.insert(hide_timer);
        EXPECT_EQ(system.periods[hide_timer], 30000) << scenario.name << ", step " << number;
      }
      // Comparing whole sets also catches a leaked timer: in the idle state the expected set is
      // empty, and after a show the old show timer must be gone.
      EXPECT_EQ(system.running, expected) << scenario.name << ", step " << number;
    }
  }
}

TEST(KivTooltipTracker, MovingWithinTheControlRestartsTheDisplayTime) {
  FakeSystem system;
  system.texts = {{kA, "A"}};
  system.under = kA;
  KivTooltipTracker tracker(&system);
  tracker.Enable(true);
  tracker.OnIdle();
  // The newest timer at this point is the show timer, so this tick brings up the tooltip. The
  // display timer started in response then becomes next_id - 1.
  tracker.Track(KivTooltipEvent::kTimer, system.next_id - 1);
  const uintptr_t first_hide = system.next_id - 1;
  tracker.Track(KivTooltipEvent::kMouseMove, 0);
  EXPECT_TRUE(tracker.IsShown());
  EXPECT_EQ(system.running.count(first_hide), 0u) << "the old display time is over";
  EXPECT_EQ(system.running.count(system.next_id - 1), 1u) << "a new one began";
  // Windows can still deliver a timer message that was queued before the timer was killed. The
  // tracker has to compare ids, or such a tick would hide the tooltip too early.
  tracker.Track(KivTooltipEvent::kTimer, first_hide);  // a stale tick of the killed timer
  EXPECT_TRUE(tracker.IsShown());
}

TEST(KivTooltipTracker, OffUntilSwitchedOnAndSwitchingToTheSameValueDoesNothing) {
  FakeSystem system;
  system.texts = {{kA, "A"}};
  system.under = kA;
  KivTooltipTracker tracker(&system);
  EXPECT_EQ(tracker.GetShowDelay(), 400);
  EXPECT_EQ(tracker.GetDisplayTime(), 4000);
  for (int i = 0; i < 3; ++i) {
    tracker.OnIdle();
    tracker.Track(KivTooltipEvent::kMouseMove, 0);
    // 100 is the first id the fake would give out, so this tick would match if the idle call
    // before it had wrongly started a timer.
    tracker.Track(KivTooltipEvent::kTimer, 100);
  }
  tracker.Enable(false);  // the registry says off
  tracker.OnIdle();
  EXPECT_EQ(system.timers_started, 0) << "with tooltips off no timer ever starts";
  // Hiding the popup clears this string, so its survival shows that the repeated switch-off did
  // not even call the host.
  system.popup = "untouched";
  tracker.Enable(false);
  EXPECT_EQ(system.popup, "untouched") << "no change, nothing done";
}

TEST(KivTooltipTracker, MessagesOfTheLoop) {
  const struct {
    unsigned message;
    bool has_window;
    KivTooltipEvent event;
  } cases[] = {
      {0x0113, false, KivTooltipEvent::kTimer},  {0x0113, true, KivTooltipEvent::kOther},
      {0x0200, true, KivTooltipEvent::kMouseMove}, {0x00A0, true, KivTooltipEvent::kNcMouseMove},
      {0x00A1, true, KivTooltipEvent::kButton},  {0x00A9, true, KivTooltipEvent::kButton},
      {0x0201, true, KivTooltipEvent::kButton},  {0x0209, true, KivTooltipEvent::kButton},
      {0x020A, true, KivTooltipEvent::kOther},   // the wheel is no button
      {0x00AA, true, KivTooltipEvent::kOther},   {0x0100, true, KivTooltipEvent::kOther},
  };
  // The table probes both ends of the two button ranges, 0x00A1 to 0x00A9 and 0x0201 to 0x0209,
  // and the first number after each. A timer message counts as a timer event only when it has no
  // window, because thread timers post theirs without one.
  for (const auto& c : cases) {
    EXPECT_EQ(kiv_tooltip_event_of(c.message, c.has_window), c.event) << std::hex << c.message;
  }
}

}  // namespace
