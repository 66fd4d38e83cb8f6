#pragma once
// One undoable change of one parameter from the panel. Doing and undoing are the same swap: the
// value the command holds as its other end is set again (through the parameter-set UI, so it
// reaches the synth the way every panel edit does) and shown by the control (a queue message to
// the panel, as if the synth had reported it). Created done: the edit already happened.

#include <string>

#include "kiv/core/kiv_command.h"

class KivQueueMessageSink;
class VekParameterSetUI;

class MorvCommand : public KivCommand {
 public:
  MorvCommand(VekParameterSetUI* target, KivQueueMessageSink* player, int module_id,
              int parameter_id, int previous_value, int new_value, std::string name,
              bool done = true);

  bool IsFor(int module_id, int parameter_id) const {
    return module_id == module_id_ && parameter_id == parameter_id_;
  }
  // A gesture goes on: the value a redo sets (while done, the current end).
  void SetNewValue(int value) { value_b_ = value; }
  int GetValueA() const { return value_a_; }
  // The panel and parameter-set UI it works through; both null while its history is parked in
  // the document (the window that made it is gone), the new ones when a panel takes it back.
  void Rebind(VekParameterSetUI* target, KivQueueMessageSink* player) {
    target_ = target;
    player_ = player;
  }
  int GetValueB() const { return value_b_; }

 protected:
  void OnUndo() override { Swap(); }
  void OnDo() override { Swap(); }

 private:
  void Swap();

  VekParameterSetUI* target_;
  KivQueueMessageSink* player_;
  int module_id_;
  int parameter_id_;
  int value_a_;
  int value_b_;
};
