#include "hosts/rtas/c_template_no_ui_process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "hosts/rtas/kit/kit_report.h"
#include "hosts/rtas/rtas_configuration.h"

namespace {

// Rates beyond these are no host's rate: the effect gets the default instead.
constexpr double kMaxSampleRate = 1536000;

double UsableRate(double host_rate) {
  return std::isfinite(host_rate) && host_rate > 0 && host_rate <= kMaxSampleRate
             ? host_rate
             : CTemplateNoUIProcess::kDefaultSampleRate;
}

}  // namespace

class CTemplateNoUIProcess::RenderHold {
 public:
  explicit RenderHold(CTemplateNoUIProcess* process) : process_(process) {
    process_->holding_.fetch_add(1);
    while (process_->rendering_.load() != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~RenderHold() { process_->holding_.fetch_sub(1); }
  RenderHold(const RenderHold&) = delete;
  RenderHold& operator=(const RenderHold&) = delete;

 private:
  CTemplateNoUIProcess* process_;
};

CTemplateNoUIProcess::CTemplateNoUIProcess(const RtasEffectType& type, double host_sample_rate)
    : CEffectProcess(type, host_sample_rate) {
  if (!wrapper_.Load(rtas_configuration::kVstFileName)) {
    kit_report(kKitReportShown, "The plug-in failed to load.");
    return;
  }
  FxShared& shared = fx_shared();
  const int32_t buffer_size = shared.GetCurrentBufferSize();

  const int32_t outputs = wrapper_.GetOutputCount();
  for (int32_t channel = 0; channel < outputs; ++channel) {
    channel_buffers_.emplace_back(new float[kChannelFrames]());
  }
  channels_.assign(outputs, nullptr);
  silence_.assign(kChannelFrames, 0.0f);
  inputs_.assign(wrapper_.GetInputCount(), silence_.data());

  wrapper_.SetSampleRate(UsableRate(GetHostSampleRate()));
  ApplyBlockSize(buffer_size);
  wrapper_.MainsChanged(true);
  SetInitialized();

  // A size told between the reading above and the listening below is applied here.
  shared.AddListener(this);
  const int32_t current = shared.GetCurrentBufferSize();
  if (current != buffer_size) BufferSizeChanged(current);
}

CTemplateNoUIProcess::~CTemplateNoUIProcess() {
  // After this no change of the buffer size reaches the process.
  fx_shared().RemoveListener(this);
  if (IsInitialized()) {
    RenderHold hold(this);
    wrapper_.MainsChanged(false);
    wrapper_.Unload();
  }
}

void CTemplateNoUIProcess::ApplyBlockSize(int32_t buffer_size) {
  // A host that has told no buffer size yet gets blocks as long as the channel buffers, so the
  // instrument plays from the start instead of staying switched off.
  block_size_ = buffer_size > 0 ? buffer_size : kChannelFrames;
  wrapper_.SetBlockSize(block_size_);
  slice_frames_.store(std::min(block_size_, kChannelFrames));
}

void CTemplateNoUIProcess::BufferSizeChanged(int32_t frames) {
  std::lock_guard<std::mutex> lock(change_mutex_);
  if (frames <= 0 || frames == block_size_) return;
  RenderHold hold(this);
  wrapper_.MainsChanged(false);
  ApplyBlockSize(frames);
  wrapper_.MainsChanged(true);
}

void CTemplateNoUIProcess::Render(const float* const* inputs, float* const* outputs,
                                  int32_t frames) {
  if (frames <= 0) {
    ClearMidiEvents();
    return;
  }
  rendering_.fetch_add(1);
  if (!IsInitialized() || holding_.load() != 0) {
    rendering_.fetch_sub(1);
    Silence(outputs, frames);
    ClearMidiEvents();
    return;
  }
  const int32_t slice = slice_frames_.load();
  int next_event = 0;
  for (int32_t start = 0; start < frames; start += slice) {
    const int32_t length = std::min(slice, frames - start);
    RenderSlice(inputs, outputs, start, length, start + length == frames, &next_event);
  }
  rendering_.fetch_sub(1);
  // Channels of the layout that the effect has no output for.
  for (int32_t channel = static_cast<int32_t>(channels_.size()); channel < GetOutputCount();
       ++channel) {
    if (outputs && outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
  }
  ClearMidiEvents();
}

void CTemplateNoUIProcess::RenderSlice(const float* const* inputs, float* const* outputs,
                                       int32_t start, int32_t frames, bool last,
                                       int* next_event) {
  for (size_t channel = 0; channel < inputs_.size(); ++channel) {
    const bool from_host =
        static_cast<int32_t>(channel) < GetInputCount() && inputs && inputs[channel];
    inputs_[channel] = from_host ? const_cast<float*>(inputs[channel]) + start : silence_.data();
  }
  for (size_t channel = 0; channel < channels_.size(); ++channel) {
    const bool to_host =
        static_cast<int32_t>(channel) < GetOutputCount() && outputs && outputs[channel];
    channels_[channel] = to_host ? outputs[channel] + start : channel_buffers_[channel].get();
  }
  // The events of this slice: those before its end (early ones at its first frame), and in the
  // last slice every one left (late ones at its last frame).
  const KitMidiEvent* events = GetMidiEvents() + *next_event;
  int count = 0;
  while (*next_event + count < GetMidiEventCount() &&
         (last || events[count].offset < start + frames)) {
    ++count;
  }
  wrapper_.SendEvents(events, count, start, frames);
  *next_event += count;
  wrapper_.ProcessReplacing(inputs_.empty() ? nullptr : inputs_.data(), channels_.data(), frames);
}

void CTemplateNoUIProcess::Silence(float* const* outputs, int32_t frames) const {
  if (!outputs) return;
  for (int32_t channel = 0; channel < GetOutputCount(); ++channel) {
    if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
  }
}
