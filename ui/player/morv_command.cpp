/*
 * Exchanges the two values a command holds and sends out the one that stood first, so running the
 * same step again brings back the other.
 */
#include "ui/player/morv_command.h"

#include <utility>

#include "kiv/services/kiv_queue_sink.h"
#include "vek/vek_parameter_set.h"

MorvCommand::MorvCommand(VekParameterSetUI* target, KivQueueMessageSink* player, int module_id,
                         int parameter_id, int previous_value, int new_value, std::string name,
                         bool done)
    : KivCommand(std::move(name), done),
      target_(target),
      player_(player),
      module_id_(module_id),
      parameter_id_(parameter_id),
      value_a_(previous_value),
      value_b_(new_value) {}

// With previous 10 and new 64, an undo sends 10 and leaves 64 in front, so the next redo sends 64.
void MorvCommand::Swap() {
  const int value = value_a_;
  value_a_ = value_b_;
  value_b_ = value;
  if (target_) target_->PerformEdit(VekParameterKey{module_id_, parameter_id_}, value);
  if (player_) {
    player_->OnQueueMessage(message_make(message_int, parameter_id_, module_id_, value));
  }
}
