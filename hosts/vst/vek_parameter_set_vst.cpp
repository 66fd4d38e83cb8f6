#include "hosts/vst/vek_parameter_set_vst.h"

#include <cmath>

#include "hosts/vst/layer/vst_abi.h"
#include "kiv/core/kiv_message.h"
#include "vek/vek.h"
#include "vek/vek_processing_guard.h"

namespace {

// The set whose report is travelling to the host on this thread: the host's echo of it comes
// back here, on the same thread, and is not taken as a change of the host's own.
thread_local const VekParameterSetVst* t_reporting = nullptr;

class ReportingScope {
 public:
  explicit ReportingScope(const VekParameterSetVst* set) : outer_(t_reporting) {
    t_reporting = set;
  }
  ~ReportingScope() { t_reporting = outer_; }

 private:
  const VekParameterSetVst* outer_;
};

// The synth takes a queued change at the start of a block: one that started before the change
// was queued may have drained already, so the one after it is the first sure to have it.
constexpr uint64_t kBlocksUntilTaken = 2;

// Positions within this of the next whole number count as that number (float steps of a host's
// 0..1 value rarely land on a whole position exactly).
const double kWholeSnap = static_cast<double>(0.9999f);

}  // namespace

VekParameterSetVst::VekParameterSetVst(VekVstAutomation* automation,
                                       const std::atomic<uint64_t>* blocks_rendered, Vek* vek)
    : automation_(automation), blocks_rendered_(blocks_rendered), vek_(vek) {}

void VekParameterSetVst::RegisterParameter(const VekParameterKey& key) {
  const VekParameterDescriptor& descriptor = FindDescriptor(key);
  if (!descriptor.published || !descriptor.automatable || host_indexes_.count(key)) return;
  host_parameters_.emplace_back();
  HostParameter& parameter = host_parameters_.back();
  parameter.key = key;
  parameter.descriptor = &descriptor;
  host_indexes_[key] = static_cast<int>(host_parameters_.size()) - 1;
  changes_.Add(key);
}

int VekParameterSetVst::GetHostIndex(const VekParameterKey& key) const {
  auto found = host_indexes_.find(key);
  return found == host_indexes_.end() ? -1 : found->second;
}

const VekParameterSetVst::HostParameter* VekParameterSetVst::Find(int index) const {
  if (index < 0 || index >= GetHostParameterCount()) return nullptr;
  return &host_parameters_[index];
}

uint64_t VekParameterSetVst::BlocksRendered() const {
  return blocks_rendered_ ? blocks_rendered_->load(std::memory_order_acquire) : 0;
}

float VekParameterSetVst::Normalize(const VekParameterDescriptor& descriptor, float position) {
  float value;
  if (descriptor.kind == kParameterSwitch) {
    value = position != descriptor.minimum ? 1.0f : 0.0f;
  } else if (descriptor.range == 0.0f) {
    value = 0.0f;
  } else if (descriptor.kind == kParameterList) {
    value = static_cast<float>(static_cast<double>(RoundValue(position - descriptor.minimum)) /
                               RoundValue(descriptor.range));
  } else {
    value = (position - descriptor.minimum) / descriptor.range;
  }
  // A position outside the descriptor's range still gives the host a value it can take.
  return std::isfinite(value) ? std::fmin(std::fmax(value, 0.0f), 1.0f) : 0.0f;
}

float VekParameterSetVst::Denormalize(const VekParameterDescriptor& descriptor, float value) {
  if (descriptor.kind == kParameterList) {
    return RoundValue(value * descriptor.range + descriptor.minimum);
  }
  if (descriptor.kind == kParameterSwitch) {
    return value != 0.0f ? descriptor.maximum : descriptor.minimum;
  }
  const float position = value * descriptor.range + descriptor.minimum;
  const float whole = std::trunc(position);
  // Snapped the same way on both sides of zero.
  if (static_cast<double>(position) - whole > kWholeSnap) return whole + 1.0f;
  if (static_cast<double>(whole) - position > kWholeSnap) return whole - 1.0f;
  return position;
}

float VekParameterSetVst::GetNormalized(int index) const {
  const HostParameter* parameter = Find(index);
  if (!parameter) return 0.0f;
  if (BlocksRendered() < parameter->pending_until.load(std::memory_order_acquire)) {
    return parameter->pending_value.load(std::memory_order_relaxed);
  }
  return parameter->known.load(std::memory_order_relaxed);
}

void VekParameterSetVst::TakeSynthValues() {
  const uint64_t blocks = BlocksRendered();
  for (HostParameter& parameter : host_parameters_) {
    // A change the host queued since the synth last took its queue is newer than the synth.
    if (blocks < parameter.pending_until.load(std::memory_order_acquire)) continue;
    parameter.known.store(Normalize(*parameter.descriptor, GetValue(parameter.key)),
                          std::memory_order_relaxed);
  }
}

void VekParameterSetVst::SetNormalized(int index, float value) {
  if (t_reporting == this) return;  // the host's echo of our own report
  HostParameter* parameter = const_cast<HostParameter*>(Find(index));
  if (!parameter || !parameter->descriptor->automatable || !std::isfinite(value)) return;
  const VekParameterDescriptor& descriptor = *parameter->descriptor;
  const float position = Denormalize(descriptor, value);
  if (!std::isfinite(position)) return;
  const int whole = static_cast<int>(position);
  const float normalized = Normalize(descriptor, static_cast<float>(whole));
  const bool changed = normalized != GetNormalized(index);
  const t_message message =
      message_make(message_int, parameter->key.parameter_id, parameter->key.module_id, whole);
  if (!GetSynthQueue().Push(message)) return;  // a full queue loses the change
  parameter->pending_value.store(normalized, std::memory_order_relaxed);
  parameter->known.store(normalized, std::memory_order_relaxed);
  parameter->pending_until.store(BlocksRendered() + kBlocksUntilTaken, std::memory_order_release);
  changes_.Note(parameter->key, whole);
  if (changed) values_changed_.store(true);
  if (!parameter->in_edit.load()) KivSplitGuiQueueWriter::Post(message);
}

void VekParameterSetVst::GetName(int index, char* text) const {
  if (const HostParameter* parameter = Find(index)) {
    VekParameterSet::GetName(parameter->key, text, kVstMaxParamStrLen);
  }
}

void VekParameterSetVst::GetDisplay(int index, char* text) const {
  if (const HostParameter* parameter = Find(index)) {
    GetDisplayText(parameter->key, text, kVstMaxParamStrLen + 1);
  }
}

bool VekParameterSetVst::CanBeAutomated(int index) const {
  const HostParameter* parameter = Find(index);
  return parameter && parameter->descriptor->published && parameter->descriptor->automatable;
}

bool VekParameterSetVst::IsSwitch(int index) const {
  const HostParameter* parameter = Find(index);
  if (!parameter) return false;
  const VekParameterDescriptor& descriptor = *parameter->descriptor;
  return descriptor.kind == kParameterSwitch ||
         (descriptor.kind == kParameterList && descriptor.value_names.size() == 2);
}

void VekParameterSetVst::BeginEdit(const VekParameterKey& key) {
  const int index = GetHostIndex(key);
  if (index < 0) return;
  if (automation_) automation_->BeginHostEdit(index);
  host_parameters_[index].in_edit.store(true);
}

void VekParameterSetVst::PerformEdit(const VekParameterKey& key, int position) {
  const int index = GetHostIndex(key);
  if (index < 0) {
    // Not a host parameter: straight to the synth. A marked edit (Ctrl held) must reach the synth
    // with its mark, which only the immediate setter carries: it runs with processing suspended.
    if (vek_is_marked_edit(key) && vek_) {
      VekProcessingGuard guard(vek_, false);
      SetValue(key, position);
    } else if (!vek_is_marked_edit(key)) {
      GetSynthQueue().Push(message_make(message_int, key.parameter_id, key.module_id, position));
    }
    return;
  }
  HostParameter& parameter = host_parameters_[index];
  const bool gesture = parameter.in_edit.load();
  if (!automation_) return;
  if (!gesture) automation_->BeginHostEdit(index);
  // The host sets the value back through setParameter, which queues it for the synth.
  automation_->AutomateParameter(index,
                                 Normalize(*parameter.descriptor, static_cast<float>(position)));
  if (!gesture) automation_->EndHostEdit(index);
}

void VekParameterSetVst::EndEdit(const VekParameterKey& key) {
  const int index = GetHostIndex(key);
  if (index < 0) return;
  host_parameters_[index].in_edit.store(false);
  if (automation_) automation_->EndHostEdit(index);
}

void VekParameterSetVst::OnSynthBlock(uint64_t counted) {
  if (counted == read_back_count_) return;
  changes_.ForEachChangedIn(read_back_count_, counted, [this](const VekParameterKey& key, int) {
    HostParameter& parameter = host_parameters_[host_indexes_.find(key)->second];
    parameter.known.store(Normalize(*parameter.descriptor, GetValue(key)),
                          std::memory_order_relaxed);
  });
  read_back_count_ = counted;
}

void VekParameterSetVst::Post(const t_message& message) {
  if (message.kind == message_int || message.kind == message_float) {
    const int index = GetHostIndex(VekParameterKey{message.module_id, message.parameter_id});
    if (index >= 0) {
      HostParameter& parameter = host_parameters_[index];
      const float position = message.kind == message_int ? static_cast<float>(message.value)
                                                         : message_get_float(message);
      parameter.known.store(Normalize(*parameter.descriptor, position), std::memory_order_relaxed);
      // The synth's own value is newer than anything the host set before.
      parameter.pending_until.store(0, std::memory_order_release);
    }
  }
  KivSplitGuiQueueWriter::Post(message);
}

void VekParameterSetVst::PostControllerChange(t_module* source, int parameter_id, int value) {
  const t_message message = message_make(message_int, parameter_id, kiv_module_id(source), value);
  const int index = GetHostIndex(VekParameterKey{message.module_id, parameter_id});
  ReportingScope reporting(this);
  if (index >= 0) {
    HostParameter& parameter = host_parameters_[index];
    const float normalized = Normalize(*parameter.descriptor, static_cast<float>(value));
    if (normalized != parameter.known.load(std::memory_order_relaxed)) values_changed_.store(true);
    parameter.known.store(normalized, std::memory_order_relaxed);
    parameter.pending_until.store(0, std::memory_order_release);
    // Counted with the host's changes: the saved state carries it until a suspension has let
    // the document read the synth again.
    changes_.Note(parameter.key, value);
    if (automation_) automation_->AutomateParameter(index, normalized);
  }
  KivSplitGuiQueueWriter::Post(message);
}

VekParameterSetUIVst::VekParameterSetUIVst(VekParameterSetVst* parameter_set)
    : VekParameterSetUI(parameter_set), set_(parameter_set), reader_(parameter_set) {}

void VekParameterSetUIVst::BeginEdit(const VekParameterKey& key) { set_->BeginEdit(key); }

void VekParameterSetUIVst::PerformEdit(const VekParameterKey& key, int position) {
  set_->PerformEdit(key, position);
}

void VekParameterSetUIVst::EndEdit(const VekParameterKey& key) { set_->EndEdit(key); }

void VekParameterSetUIVst::DrainQueue() { DrainFrom(reader_); }
