#include "kiv/core/kiv_command_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using FocusPath = KivCommandHandler::FocusPath;
using Log = std::vector<std::string>;

// A handler that writes every call it gets into a shared log, takes the commands and keys it is
// told to take and passes everything else up the chain.
class Probe : public KivCommandHandler {
 public:
  Probe(std::string name, Log& log, KivCommandHandler* parent = nullptr)
      : KivCommandHandler(parent), name_(std::move(name)), log_(log) {}

  int taken_command = -1;
  KivKeyCode taken_key = kiv_key_none;
  bool takes_custom_commands = false;
  bool accepts = true;
  bool releases = true;

  bool QueryCommand(int id, std::string& label, bool& checkable, bool& checked) override {
    Note("QueryCommand");
    if (id != taken_command) return KivCommandHandler::QueryCommand(id, label, checkable, checked);
    label = name_ + " command\tCtrl+K";
    checkable = checked = true;
    return true;
  }
  bool DoCommand(int id) override {
    Note("DoCommand");
    return id == taken_command || KivCommandHandler::DoCommand(id);
  }
  bool OnKeyDown(KivKeyCode key, KivModifiers modifiers) override {
    Note("OnKeyDown");
    return key == taken_key || KivCommandHandler::OnKeyDown(key, modifiers);
  }
  bool OnKeyUp(KivKeyCode key, KivModifiers modifiers) override {
    Note("OnKeyUp");
    return key == taken_key || KivCommandHandler::OnKeyUp(key, modifiers);
  }
  bool HandleCustomCommand(KivCustomCommand* command) override {
    Note("HandleCustomCommand");
    if (!takes_custom_commands) return KivCommandHandler::HandleCustomCommand(command);
    taken.reset(command);
    return true;
  }
  bool AcceptFocus(KivCommandHandler* candidate) override {
    Note("AcceptFocus");
    return accepts && KivCommandHandler::AcceptFocus(candidate);
  }
  bool ReleaseFocus(KivCommandHandler* candidate) override {
    Note("ReleaseFocus");
    return releases && KivCommandHandler::ReleaseFocus(candidate);
  }
  void OnFocusGained() override { Note("OnFocusGained"); }
  void OnFocusLost() override { Note("OnFocusLost"); }
  void OnFocusPathEntered(KivCommandHandler* holder) override {
    Note("OnFocusPathEntered(" + static_cast<Probe*>(holder)->name_ + ")");
  }
  void OnFocusPathLeft() override { Note("OnFocusPathLeft"); }
  void OnFocusChanged() override { Note("OnFocusChanged"); }

  std::unique_ptr<KivCustomCommand> taken;

 private:
  void Note(const std::string& call) { log_.push_back(name_ + "." + call); }

  std::string name_;
  Log& log_;
};

// An undoable command that counts what happens to it.
struct Counts {
  int done = 0;
  int undone = 0;
  int deleted = 0;
};

class CountedCommand : public KivCommand {
 public:
  CountedCommand(std::string name, Counts& counts, bool done = false, bool throws = false)
      : KivCommand(std::move(name), done), counts_(counts), throws_(throws) {}
  ~CountedCommand() override { ++counts_.deleted; }

 protected:
  void OnDo() override {
    if (throws_) throw std::runtime_error("refused");
    ++counts_.done;
  }
  void OnUndo() override { ++counts_.undone; }

 private:
  Counts& counts_;
  bool throws_;
};

TEST(KivCommandHandler, CommandsAndKeysTravelUpToTheFirstHandlerThatTakesThem) {
  Log log;
  Probe root("R", log), panel("P", log, &root), knob("K", log, &panel);
  panel.taken_command = 50040;
  panel.taken_key = kiv_key_page_up;

  EXPECT_TRUE(knob.DoCommand(50040));
  EXPECT_EQ(log, (Log{"K.DoCommand", "P.DoCommand"}));

  log.clear();
  std::string label = "&Undo\tCtrl+Z";
  bool checkable = false, checked = false;
  EXPECT_TRUE(knob.QueryCommand(50040, label, checkable, checked));
  EXPECT_EQ(label, "P command\tCtrl+K");
  EXPECT_TRUE(checkable && checked);

  // Nobody takes it: the top answers disabled and leaves the label alone.
  log.clear();
  label = "&Redo";
  checkable = checked = false;
  EXPECT_FALSE(knob.QueryCommand(50045, label, checkable, checked));
  EXPECT_FALSE(knob.DoCommand(50045));
  EXPECT_EQ(label, "&Redo");
  EXPECT_FALSE(checkable || checked);
  EXPECT_EQ(log, (Log{"K.QueryCommand", "P.QueryCommand", "R.QueryCommand", "K.DoCommand",
                      "P.DoCommand", "R.DoCommand"}));

  EXPECT_TRUE(knob.OnKeyDown(kiv_key_page_up, kiv_modifier_ctrl));
  EXPECT_TRUE(knob.OnKeyUp(kiv_key_page_up, 0));
  EXPECT_FALSE(knob.OnKeyDown(kiv_key_char('A'), kiv_modifier_shift));
  EXPECT_FALSE(root.OnKeyUp(kiv_key_page_up, 0)) << "the chain goes up, never down";
}

TEST(KivCommandHandler, ExecuteCommandDoesAndDeletesOnlyWhatNobodyTakes) {
  Counts counts;  // outlives the panel, which keeps the command it takes
  Log log;
  Probe root("R", log), panel("P", log, &root), knob("K", log, &panel);

  // Untaken: done and deleted at once.
  EXPECT_FALSE(knob.ExecuteCommand(new CountedCommand("Cutoff", counts)));
  EXPECT_EQ(counts.done, 1);
  EXPECT_EQ(counts.deleted, 1);
  EXPECT_EQ(log, (Log{"K.HandleCustomCommand", "P.HandleCustomCommand",
                      "R.HandleCustomCommand"}));

  // An untaken command whose doing throws is still deleted.
  EXPECT_THROW(knob.ExecuteCommand(new CountedCommand("Refused", counts, false, true)),
               std::runtime_error);
  EXPECT_EQ(counts.deleted, 2);

  // A custom command that is not undoable stays with the caller.
  KivCustomCommand on_stack;
  EXPECT_FALSE(knob.ExecuteCommand(&on_stack));
  EXPECT_FALSE(knob.ExecuteCommand(nullptr));

  // Taken: the taker owns it; it is neither done nor deleted on the way.
  panel.takes_custom_commands = true;
  auto* taken = new CountedCommand("Resonance", counts);
  EXPECT_TRUE(knob.ExecuteCommand(taken));
  EXPECT_EQ(panel.taken.get(), taken);
  EXPECT_EQ(counts.done, 1);
  EXPECT_EQ(counts.deleted, 2);
}

class FocusTest : public ::testing::Test {
 protected:
  FocusTest() { root.MakeFocusRoot(); }

  Log log;
  Probe root{"R", log};
  Probe panel{"P", log, &root};
  Probe a{"A", log, &panel};
  Probe b{"B", log, &panel};
};

TEST_F(FocusTest, MovingBetweenSiblingsRunsTheCallbacksInOrder) {
  ASSERT_TRUE(a.RequestFocus());
  EXPECT_EQ(log, (Log{"A.AcceptFocus", "P.AcceptFocus", "R.AcceptFocus",
                      "R.OnFocusPathEntered(A)", "P.OnFocusPathEntered(A)",
                      "A.OnFocusPathEntered(A)", "A.OnFocusGained", "A.OnFocusChanged",
                      "P.OnFocusChanged", "R.OnFocusChanged"}));
  EXPECT_EQ(b.GetFocusHandler(), &a);

  log.clear();
  ASSERT_TRUE(b.RequestFocus());
  EXPECT_EQ(log, (Log{"A.ReleaseFocus", "P.ReleaseFocus", "R.ReleaseFocus", "B.AcceptFocus",
                      "P.AcceptFocus", "R.AcceptFocus", "A.OnFocusLost", "A.OnFocusPathLeft",
                      "B.OnFocusPathEntered(B)", "B.OnFocusGained", "B.OnFocusChanged",
                      "P.OnFocusChanged", "R.OnFocusChanged"}));
  EXPECT_EQ(a.GetFocusPathState(), FocusPath::kNone);
  EXPECT_EQ(b.GetFocusPathState(), FocusPath::kActive);
  EXPECT_EQ(panel.GetFocusPathState(), FocusPath::kActive);
  EXPECT_TRUE(b.HasFocus());

  // Asking again costs nothing.
  log.clear();
  EXPECT_TRUE(b.RequestFocus());
  EXPECT_TRUE(log.empty());
}

TEST_F(FocusTest, RefusalsKeepTheFocusWhereItIs) {
  ASSERT_TRUE(a.RequestFocus());
  a.releases = false;
  log.clear();
  EXPECT_FALSE(b.RequestFocus());
  EXPECT_EQ(log, (Log{"A.ReleaseFocus"})) << "the candidate is not asked";
  EXPECT_TRUE(a.HasFocus());

  a.releases = true;
  panel.accepts = false;
  EXPECT_FALSE(b.RequestFocus());
  EXPECT_TRUE(a.HasFocus());
  EXPECT_EQ(b.GetFocusPathState(), FocusPath::kNone);
}

TEST_F(FocusTest, FocusMovesDownAndUpTheActivePath) {
  ASSERT_TRUE(panel.RequestFocus());
  log.clear();
  ASSERT_TRUE(a.RequestFocus());  // below the holder: nobody leaves the path
  EXPECT_EQ(panel.GetFocusPathState(), FocusPath::kActive);
  EXPECT_EQ(std::count(log.begin(), log.end(), "P.OnFocusPathLeft"), 0);

  ASSERT_TRUE(panel.RequestFocus());  // back up to an ancestor on the path
  EXPECT_TRUE(panel.HasFocus());
  EXPECT_EQ(a.GetFocusPathState(), FocusPath::kNone);
  EXPECT_EQ(panel.GetFocusPathState(), FocusPath::kActive);
}

// Two windows under one root: the focus leaves the first window's subtree for the second, and
// activating the first window gives it back to the handler that had it.
TEST_F(FocusTest, ActivateGivesTheFocusBackToTheHandlerThatHadIt) {
  Probe other_window("W", log, &root), other_knob("X", log, &other_window);
  ASSERT_TRUE(b.RequestFocus());
  ASSERT_TRUE(other_knob.RequestFocus());
  EXPECT_EQ(panel.GetFocusPathState(), FocusPath::kNone);
  EXPECT_EQ(b.GetFocusPathState(), FocusPath::kRemembered);
  EXPECT_EQ(panel.FindRememberedChild(), &b);

  // Focus moving within the other window does not touch what the first one remembers.
  ASSERT_TRUE(other_window.RequestFocus());
  EXPECT_EQ(b.GetFocusPathState(), FocusPath::kRemembered);

  log.clear();
  EXPECT_TRUE(panel.Activate());
  EXPECT_TRUE(b.HasFocus());
  EXPECT_EQ(b.GetFocusPathState(), FocusPath::kActive);
  EXPECT_EQ(other_window.GetFocusPathState(), FocusPath::kNone);
  EXPECT_NE(std::find(log.begin(), log.end(), "B.OnFocusGained"), log.end());

  // With nothing remembered, Activate asks for the focus itself.
  EXPECT_TRUE(other_window.Activate());
  EXPECT_TRUE(other_window.HasFocus());
}

TEST_F(FocusTest, AHolderThatIsDestroyedHandsTheFocusToItsParent) {
  auto knob = std::make_unique<Probe>("K", log, &a);
  ASSERT_TRUE(knob->RequestFocus());
  log.clear();
  knob.reset();
  // The knob's own overrides are gone by then: only the tree's handlers are told.
  EXPECT_EQ(log, (Log{"A.OnFocusGained", "A.OnFocusChanged", "P.OnFocusChanged",
                      "R.OnFocusChanged"}));
  EXPECT_TRUE(a.HasFocus());
  EXPECT_EQ(a.GetFocusPathState(), FocusPath::kActive);
  EXPECT_TRUE(a.GetChildren().empty());
}

TEST_F(FocusTest, AHandlerDestroyedAboveTheHolderLeavesItsChildrenUnlinked) {
  auto group = std::make_unique<Probe>("G", log, &a);
  Probe knob("K", log, group.get());
  ASSERT_TRUE(knob.RequestFocus());
  log.clear();
  group.reset();
  EXPECT_EQ(log, (Log{"K.OnFocusLost", "K.OnFocusPathLeft", "A.OnFocusGained",
                      "A.OnFocusChanged", "P.OnFocusChanged", "R.OnFocusChanged"}));
  EXPECT_TRUE(a.HasFocus());
  EXPECT_EQ(knob.GetParent(), nullptr);
  // Outside any tree the knob cannot take a focus, and its own end touches nothing gone.
  EXPECT_EQ(knob.GetFocusHandler(), nullptr);
  EXPECT_FALSE(knob.RequestFocus());
  EXPECT_FALSE(knob.DoCommand(1));
}

// A window is the root of its own focus tree, and may pass its commands on to a handler outside
// it; destroying it first leaves its handlers unlinked and the outer tree's focus where it was.
TEST(KivCommandHandlerLifetime, ARootDestroyedBeforeItsHandlersLeavesThemSafe) {
  Log log;
  Probe application("A", log);
  application.MakeFocusRoot();
  ASSERT_TRUE(application.RequestFocus());
  auto window = std::make_unique<Probe>("W", log, &application);
  window->MakeFocusRoot();
  Probe knob("K", log, window.get());
  ASSERT_TRUE(knob.RequestFocus());
  EXPECT_TRUE(application.HasFocus());

  window.reset();
  EXPECT_EQ(knob.GetParent(), nullptr);
  EXPECT_EQ(knob.GetFocusHandler(), nullptr);
  EXPECT_FALSE(knob.DoCommand(1));
  EXPECT_TRUE(application.HasFocus());
  EXPECT_TRUE(application.GetChildren().empty());
}

TEST_F(FocusTest, AHolderMovedToAnotherTreeLeavesTheFocusBehind) {
  Log other_log;
  Probe other_root("O", other_log);
  other_root.MakeFocusRoot();
  ASSERT_TRUE(a.RequestFocus());

  ASSERT_TRUE(a.SetParent(&other_root));
  EXPECT_TRUE(panel.HasFocus());
  EXPECT_EQ(a.GetFocusPathState(), FocusPath::kNone);
  EXPECT_EQ(panel.GetChildren(), (std::vector<KivCommandHandler*>{&b}));
  EXPECT_EQ(other_root.GetFocusHandler(), nullptr);

  // In its new tree it takes that tree's focus and leaves the old one alone.
  ASSERT_TRUE(a.RequestFocus());
  EXPECT_EQ(other_root.GetFocusHandler(), &a);
  EXPECT_TRUE(panel.HasFocus());
}

TEST_F(FocusTest, TheTreeHasNoCycles) {
  Probe knob("K", log, &a);
  EXPECT_FALSE(panel.SetParent(&knob));
  EXPECT_FALSE(panel.SetParent(&panel));
  EXPECT_EQ(panel.GetParent(), &root);

  // Re-joining the same parent moves the handler to the end of the children.
  ASSERT_TRUE(a.SetParent(&panel));
  EXPECT_EQ(panel.GetChildren(), (std::vector<KivCommandHandler*>{&b, &a}));
}

// A handler linked before its top was made a focus root still belongs to that root's tree.
TEST(KivCommandHandlerLifetime, HandlersJoinTheTreeOfTheRootAboveThem) {
  Log log;
  Probe window("W", log), knob("K", log, &window);
  EXPECT_FALSE(knob.RequestFocus()) << "no focus tree yet";
  window.MakeFocusRoot();
  EXPECT_TRUE(knob.RequestFocus());
  EXPECT_EQ(window.GetFocusHandler(), &knob);
}

}  // namespace
