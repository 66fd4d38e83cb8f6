#pragma once
// The toolkit's chain of responsibility and focus tree. Every window, active rectangle and
// document view is a command handler. Handlers form a tree (a parent, children in joining order,
// none owned). Menu commands, accelerators, keys and custom commands are offered to the handler
// that holds the focus and travel up the parent chain until one handler takes them.
//
// The same tree carries the focus. A handler made a focus root keeps the focus cell of the
// handlers below it: the one handler of that tree that holds the focus. The handlers from the top
// down to the holder form the active focus path. When the focus moves elsewhere, the handlers it
// left below the common ancestor stay marked as the remembered path, so that reactivating the
// subtree (a window regaining activation) gives the focus back to the handler that had it.
//
// Every handler finds its focus cell at the nearest focus root above it (itself included), so a
// handler joins the focus tree of wherever it is linked, whenever it was created. A handler that
// leaves a tree, or is destroyed, while it or one below it holds the focus first hands the focus
// to its parent. A destroyed handler's children are unlinked from it, not destroyed.
//
// Everything here runs on the GUI thread that owns the tree.

#include <cstdint>
#include <string>
#include <vector>

#include "kiv/core/kiv_command.h"
#include "kiv/core/kiv_key_code.h"

class KivCommandHandler {
 public:
  enum class FocusPath : int32_t {
    kNone = 0,        // not on a focus path
    kActive = 1,      // on the path from the top down to the focus holder
    kRemembered = 2,  // on the remembered path of a subtree that lost the focus
  };

  explicit KivCommandHandler(KivCommandHandler* parent = nullptr);
  virtual ~KivCommandHandler();
  KivCommandHandler(const KivCommandHandler&) = delete;
  KivCommandHandler& operator=(const KivCommandHandler&) = delete;

  // Gives the focus back to the end of the remembered path below this handler (this handler
  // itself when nothing is remembered); the answer of that handler's RequestFocus.
  virtual bool Activate();

  // The chain's operations: each default passes the call to the parent unchanged and answers
  // false at the top. A handler that takes a command answers for it.
  //
  // Whether a command is enabled; the handler may also replace the label (text after a tab is
  // the accelerator and stays) and say whether the item is checkable and checked.
  virtual bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked);
  // Runs a command; true when handled.
  virtual bool DoCommand(int command_id);
  virtual bool OnKeyDown(KivKeyCode key, KivModifiers modifiers);
  virtual bool OnKeyUp(KivKeyCode key, KivModifiers modifiers);

  // Whether the candidate may take the focus, and whether the focus may leave for the candidate;
  // the defaults ask the parent and answer true at the top.
  virtual bool AcceptFocus(KivCommandHandler* candidate);
  virtual bool ReleaseFocus(KivCommandHandler* candidate);

  // Focus notifications; the defaults do nothing.
  virtual void OnFocusGained() {}
  virtual void OnFocusLost() {}
  virtual void OnFocusPathEntered(KivCommandHandler* new_holder) { (void)new_holder; }
  virtual void OnFocusPathLeft() {}
  // Runs on the new holder and on each of its ancestors, in that order.
  virtual void OnFocusChanged() {}

  // Offered a custom command; true when taken. A handler that takes a command allocated for the
  // trip (every KivCommand sent through ExecuteCommand) owns it from then on.
  virtual bool HandleCustomCommand(KivCustomCommand* command);

  // Sends a command up the chain from this handler; true when a handler took it. A KivCommand
  // that nobody takes is done and deleted here (also when doing it throws); any other custom
  // command that nobody takes stays with the caller.
  bool ExecuteCommand(KivCustomCommand* command);

  // Links this handler at the end of the parent's children (none: unlinked). A handler on the
  // active path of another tree hands that focus to its old parent first. False, and nothing
  // changes, when the parent is this handler or one below it.
  bool SetParent(KivCommandHandler* parent);
  KivCommandHandler* GetParent() const { return parent_; }
  const std::vector<KivCommandHandler*>& GetChildren() const { return children_; }

  // Makes this handler the root of its own focus tree (the editor window does).
  void MakeFocusRoot() { is_root_ = true; }
  bool IsFocusRoot() const { return is_root_; }

  // The holder of this handler's focus tree; null when nobody holds it or outside any tree.
  KivCommandHandler* GetFocusHandler() const;
  bool HasFocus() const { return GetFocusHandler() == this; }
  FocusPath GetFocusPathState() const { return focus_path_; }

  // Asks for the focus: the holder must release it to this handler and this handler's chain
  // accept it; then the focus moves here. True when this handler held it already or it was
  // accepted; false outside any focus tree.
  bool RequestFocus();

  // The steps of a focus change, for the toolkit's windows. MoveFocus moves the focus here without
  // asking anyone; SetFocusHolder only records this handler as the holder and notifies;
  // EnterFocusPath marks the active path from the top down to this handler; LeaveFocusPath
  // unmarks it from this handler up to the child of stop (the top for none), leaving the handlers
  // below that child remembered.
  void MoveFocus();
  void SetFocusHolder();
  void EnterFocusPath(KivCommandHandler* new_holder);
  void LeaveFocusPath(KivCommandHandler* stop);
  // The first child, in joining order, on a remembered path; null when none is.
  KivCommandHandler* FindRememberedChild() const;

 private:
  KivCommandHandler** FocusCell() const;
  KivCommandHandler* NearestOnActivePath();
  bool IsSelfOrAncestorOf(const KivCommandHandler* handler) const;
  void HandFocusToParent();
  void RemoveChild(KivCommandHandler* child);

  KivCommandHandler* parent_ = nullptr;
  std::vector<KivCommandHandler*> children_;
  FocusPath focus_path_ = FocusPath::kNone;
  bool is_root_ = false;
  KivCommandHandler* own_focus_cell_ = nullptr;  // the holder of this root's tree
};
