/*
 * Plays one stereo pair of an ASIO driver's output channels. RefreshDevices fills a table shared
 * by all ports, and an index into it is the device id that Init takes. Init loads that entry's
 * driver, reads its data, creates the buffers and starts it; Close undoes this. The driver's
 * static callbacks find their port through current_port in the shared AsioDriverContext. What the
 * driver asks for on its own thread is only stored in atomics and passed on later by OnTimer,
 * since a restart inside a callback would wait for that same callback to end.
 */
#include "hosts/standalone/ports/asio/asio_audio_output_port.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "hosts/standalone/ports/asio/asio_driver_list.h"
#include "hosts/standalone/ports/asio/asio_host.h"
#include "hosts/standalone/ports/asio/asio_sample_convert.h"
#include "hosts/standalone/ports/port_window.h"
#include "kiv/core/kiv_diagnostics.h"

namespace {

constexpr char kSource[] = "asio_audio_output_port";
constexpr char kStaticDataSource[] = "hostsample";

// Drivers that only wrap other Windows audio and are not offered.
constexpr const char* kSkippedDrivers[] = {"ASIO Multimedia Driver", "ASIO DirectX Driver",
                                           "ASIO DirectX Full Duplex Driver"};

// The rates the synth is built for; a driver that reports another is faulty, and its report is
// not taken.
constexpr double kLowestRate = 8000.0;
constexpr double kHighestRate = 768000.0;

// The finite test comes first to turn away NaN and infinity; both limits themselves are accepted.
// Zero never passes, which leaves 0 free to mean "no rate requested" in requested_rate_.
bool IsPlayableRate(double rate) {
  return std::isfinite(rate) && rate >= kLowestRate && rate <= kHighestRate;
}

std::vector<AsioOutputEntry>& Table() {
  static std::vector<AsioOutputEntry> table;
  return table;
}

bool IsSkipped(const std::string& name) {
  for (const char* skipped : kSkippedDrivers) {
    if (name == skipped) return true;
  }
  return false;
}

// The channel's name, cut inside its field.
std::string ChannelName(const AsioChannelInfo& info) {
  return std::string(info.name, strnlen(info.name, sizeof(info.name)));
}

// Static storage keeps this table at its address after CreateOutputBuffers returns, while the
// driver is still running.
AsioCallbacks g_callbacks;

}  // namespace

AsioDriverContext& AsioDriverContext::Get() {
  static AsioDriverContext context;
  return context;
}

int CAsioAudioPortProperties::GetBufferSize() const {
  return AsioDriverContext::Get().preferred_buffer_size;
}
int CAsioAudioPortProperties::GetMaxBufferSize() const {
  return AsioDriverContext::Get().max_buffer_size;
}
int CAsioAudioPortProperties::GetMinBufferSize() const {
  return AsioDriverContext::Get().min_buffer_size;
}
int CAsioAudioPortProperties::GetBufferSizeGranularity() const {
  return AsioDriverContext::Get().granularity;
}
// The fraction is dropped: 44100.5 reads as 44100.
int CAsioAudioPortProperties::GetSampleRate() const {
  return static_cast<int>(AsioDriverContext::Get().sample_rate.load());
}
void CAsioAudioPortProperties::SetSampleRate(int hz) { AsioHost::SetSampleRate(hz); }

CAsioAudioOutputPort::~CAsioAudioOutputPort() { Close(); }

const std::vector<AsioOutputEntry>& CAsioAudioOutputPort::Entries() { return Table(); }

int CAsioAudioOutputPort::GetDeviceCount() const { return static_cast<int>(Table().size()); }

std::string CAsioAudioOutputPort::GetDriverName(int device) const {
  if (device < 0 || device >= GetDeviceCount()) return std::string();
  return Table()[static_cast<size_t>(device)].driver_name;
}

std::string CAsioAudioOutputPort::GetDeviceName(int device) const {
  if (device < 0 || device >= GetDeviceCount()) return std::string();
  return Table()[static_cast<size_t>(device)].display_name;
}

std::string CAsioAudioOutputPort::GetDeviceShortName(int device) const {
  return GetDeviceName(device);
}

// Gives null when the properties belong to another kind of port.
CAudioPortProperties* CAsioAudioOutputPort::CastProperties(CAudioPortProperties* properties) {
  return dynamic_cast<CAsioAudioPortProperties*>(properties);
}

void CAsioAudioOutputPort::RefreshDevices() {
  // Listing loads every driver in turn: not while one is playing.
  if (context_.open_count > 0) return;
  std::vector<AsioOutputEntry>& table = Table();
  table.clear();
  for (const std::string& name : asio_driver_list().GetNames(kMaxDriverNames)) {
    if (IsSkipped(name)) continue;
    AsioDriverInfo info{};
    info.system_handle = port_owner_window();
    int32_t inputs = 0;
    int32_t outputs = 0;
    // The order matters: a driver must be loaded before it is initialized, and initialized before
    // it is asked for channels. A driver that fails at one of these steps adds no entries, and the
    // loop goes on to the next.
    if (AsioHost::LoadDriver(name) && AsioHost::Init(&info) == kAsioOk &&
        AsioHost::GetChannels(&inputs, &outputs) == kAsioOk) {
      // Only whole pairs: an odd last channel has no partner to carry the right side.
      for (int32_t channel = 0; channel + 1 < outputs && table.size() < kMaxEntries;
           channel += 2) {
        AsioChannelInfo channel_info{};
        channel_info.channel = channel;
        channel_info.is_input = 0;
        // A skipped pair leaves a gap in the pair numbers but not in the entry numbers. If channel
        // 2 of 6 cannot be read, the entries are number 0 with pair 0 and number 1 with pair 2.
        if (AsioHost::GetChannelInfo(&channel_info) != kAsioOk) continue;
        AsioOutputEntry entry;
        entry.number = static_cast<int>(table.size());
        entry.pair = channel / 2;
        entry.driver_name = name;
        entry.display_name = ("ASIO " + ChannelName(channel_info)).substr(0, 63);
        table.push_back(entry);
      }
      AsioHost::Exit();
    }
    AsioHost::UnloadDriver();
  }
  AsioHost::UnloadDriver();
}

// Returns false so that a failing step can warn and return in one statement.
bool CAsioAudioOutputPort::Fail(const char* warning) {
  kiv_warning(nullptr, kSource, __LINE__, "%s", warning);
  return false;
}

// Opens step by step; each failure undoes the steps before it, last one first. Those paths call
// CAudioPort::Close rather than Close, which skips the driver's part as long as open_ is false.
bool CAsioAudioOutputPort::Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
                                AudioPortRenderCallback render, void* render_user,
                                AudioPortManager* owner) {
  if (open_) return false;
  CAudioPort::Init(device_id, notify, notify_user, render, render_user, owner);
  opening_ = Opening{device_id, notify, notify_user, render, render_user, owner};
  // One port uses the driver at a time.
  if (device_id < 0 || device_id >= GetDeviceCount() || context_.open_count > 0) {
    CAudioPort::Close();
    return false;
  }
  const AsioOutputEntry& entry = Table()[static_cast<size_t>(device_id)];
  pair_ = entry.pair;

  if (!AsioHost::LoadDriver(entry.driver_name)) {
    CAudioPort::Close();
    return Fail("Load error.\n");
  }
  context_.info = AsioDriverInfo{};
  context_.info.asio_version = 2;
  context_.info.system_handle = port_owner_window();
  if (AsioHost::Init(&context_.info) != kAsioOk) {
    ReleaseDriver();
    CAudioPort::Close();
    return Fail("ASIO failed to initialize.\n");
  }
  if (!ReadStaticData()) {
    ReleaseDriver();
    CAudioPort::Close();
    return Fail("ASIO static data failed to initialize.\n");
  }
  // The timer runs before the driver starts, so a request made during the start is picked up at a
  // later tick.
  SetPeriod(kTimerPeriod);
  AddClient(this);
  ++context_.open_count;
  // Must be set before CreateOutputBuffers, which starts the driver: a callback may arrive before
  // that call returns and would find no port.
  context_.current_port.store(this);
  if (!CreateOutputBuffers()) {
    // No callback may be inside the port while its buffers are taken away. The count goes back
    // down too, or no ASIO port could open again.
    DetachCallbacks();
    ReleaseBuffers();
    --context_.open_count;
    KivTimerCallback::Stop();
    ReleaseDriver();
    CAudioPort::Close();
    return Fail("Creation of ASIO output buffers failed.\n");
  }
  open_ = true;
  return true;
}

// Unreadable channels or buffer sizes stop the opening, but a missing or unplayable rate does not:
// a driver that reports 0 is taken to run at 44100.
bool CAsioAudioOutputPort::ReadStaticData() {
  const char* name = context_.info.name;
  if (AsioHost::GetChannels(&context_.inputs, &context_.outputs) != kAsioOk) {
    kiv_warning(nullptr, kStaticDataSource, __LINE__,
                "%s : error getting channel information. Output will be disabled.", name);
    return false;
  }
  if (AsioHost::GetBufferSize(&context_.min_buffer_size, &context_.max_buffer_size,
                              &context_.preferred_buffer_size,
                              &context_.granularity) != kAsioOk) {
    kiv_warning(nullptr, kStaticDataSource, __LINE__,
                "%s : error getting buffer size. Output will be disabled.", name);
    return false;
  }
  double rate = 0.0;
  if (AsioHost::GetSampleRate(&rate) != kAsioOk || !IsPlayableRate(rate)) {
    kiv_warning(nullptr, kStaticDataSource, __LINE__,
                "%s : sample rate could not be determined. Audio output may not work.", name);
    rate = 44100.0;
  }
  context_.sample_rate.store(rate);
  // Asked once here: a driver that answers OK wants this call after each buffer is filled, and
  // RenderSwitch then makes it.
  context_.post_output = AsioHost::OutputReady() == kAsioOk;
  return true;
}

bool CAsioAudioOutputPort::CreateOutputBuffers() {
  context_.outputs_considered = std::min<int>(context_.outputs, AsioDriverContext::kMaxOutputs);
  // Both channels must lie among the first 32: pair 15 needs channel 31 and passes, pair 16 needs
  // channel 33 and fails.
  if (2 * pair_ + 1 >= context_.outputs_considered) return false;
  // Entries with both halves present are in use, and the new pair goes behind them. ReleaseBuffers
  // zeroes the array, so an opening after it starts at entry 0.
  int in_use = 0;
  for (int i = 0; i < context_.buffer_count; ++i) {
    if (context_.buffers[i].buffers[0] && context_.buffers[i].buffers[1]) ++in_use;
  }
  if (in_use + 2 > AsioDriverContext::kMaxBuffers) return false;
  first_entry_ = in_use;
  context_.buffer_count = in_use;
  for (int k = 0; k < 2; ++k) {
    const int index = context_.buffer_count++;
    // The two halves stay null until CreateBuffers succeeds. Pair 3 takes channels 6 and 7.
    context_.buffers[index] = AsioBufferInfo{0, 2 * pair_ + k, {nullptr, nullptr}};
    AsioChannelInfo& channel = context_.channels[index];
    channel = AsioChannelInfo{};
    channel.channel = 2 * pair_ + k;
    channel.is_input = 0;
    // RenderSwitch picks the conversion by the sample type read here, so it has to be known before
    // the driver starts.
    if (AsioHost::GetChannelInfo(&channel) != kAsioOk) return false;
  }
  g_callbacks = AsioCallbacks{&OnBufferSwitch, &OnSampleRateDidChange, &OnAsioMessage,
                              &OnBufferSwitchTimeInfo};
  if (AsioHost::CreateBuffers(context_.buffers, context_.buffer_count,
                              context_.preferred_buffer_size, &g_callbacks) != kAsioOk) {
    return false;
  }
  AsioHost::GetLatencies(&context_.input_latency, &context_.output_latency);
  if (!context_.started) {
    // Starting comes last because buffer switches may begin at once and use the entries, types and
    // buffers set up above.
    if (AsioHost::Start() != kAsioOk) return false;
    context_.started = true;
  }
  return true;
}

void CAsioAudioOutputPort::DetachCallbacks() {
  // After this no callback is inside the port, and none that comes later reaches it.
  context_.current_port.store(nullptr);
  while (context_.callbacks_running.load() > 0) std::this_thread::yield();
}

// The driver is stopped and running callbacks are waited for before the buffers go, because
// RenderSwitch writes into them.
void CAsioAudioOutputPort::ReleaseBuffers() {
  if (context_.started) AsioHost::Stop();
  context_.started = false;
  DetachCallbacks();
  AsioHost::DisposeBuffers();
  std::memset(context_.buffers, 0, sizeof(context_.buffers));
  context_.buffer_count = 0;
}

void CAsioAudioOutputPort::ReleaseDriver() {
  AsioHost::Exit();
  AsioHost::UnloadDriver();
}

int CAsioAudioOutputPort::Close() {
  if (open_) {
    --context_.open_count;
    ReleaseBuffers();
    if (context_.open_count == 0) {
      KivTimerCallback::Stop();
      // A driver that will not exit is still let go: the port must not stay half open.
      if (AsioHost::Exit() != kAsioOk) Fail("ASIO failed to exit.\n");
    }
    AsioHost::UnloadDriver();
    open_ = false;
  }
  // Cleared after the driver is gone, so that an old request does not reach the next opening
  // through the timer.
  request_pending_.store(false);
  restart_requested_.store(false);
  requested_rate_.store(0);
  return CAudioPort::Close();
}

void CAsioAudioOutputPort::OnBufferSwitch(int32_t index, AsioBool) {
  AsioDriverContext& context = AsioDriverContext::Get();
  // Counting up before reading current_port is what makes DetachCallbacks work: a callback either
  // is seen in the count and waited for, or reads null. With the two swapped, it could hold the
  // port without being counted.
  context.callbacks_running.fetch_add(1);
  if (CAsioAudioOutputPort* port = context.current_port.load()) port->RenderSwitch(index);
  context.callbacks_running.fetch_sub(1);
}

AsioTime* CAsioAudioOutputPort::OnBufferSwitchTimeInfo(AsioTime*, int32_t index,
                                                       AsioBool direct_process) {
  OnBufferSwitch(index, direct_process);
  return nullptr;
}

// Fills one half of the double buffer on the driver's thread. While a request is pending nothing
// is rendered or written, but a driver that wants OutputReady still gets the call.
void CAsioAudioOutputPort::RenderSwitch(int32_t index) {
  if (index < 0 || index > 1) return;
  AsioTime time{};
  if (AsioHost::GetSamplePosition(&time.time_info.sample_position,
                                  &time.time_info.system_time) == kAsioOk) {
    time.time_info.flags = kAsioSystemTimeValid | kAsioSamplePositionValid;
  }
  if (GetPendingRequestCount() == 0) {
    const int frames = context_.preferred_buffer_size;
    // A buffer of 10000 frames is rendered as 4096, 4096 and 1808 frames at offsets 0, 4096 and
    // 8192. With a 3-byte sample type the second chunk is written 12288 bytes into the buffer.
    for (int offset = 0; offset < frames; offset += AsioDriverContext::kRenderFrames) {
      const int chunk = std::min(frames - offset, AsioDriverContext::kRenderFrames);
      Render(0, chunk, context_.render);
      // This port's two entries: the first takes the left channel, the second the right.
      for (int k = 0; k < 2; ++k) {
        const int entry = first_entry_ + k;
        const int32_t type = context_.channels[entry].type;
        auto* out = static_cast<uint8_t*>(context_.buffers[entry].buffers[index]);
        if (!out) continue;
        asio_convert(type, context_.render[k], chunk, out + offset * asio_sample_bytes(type));
      }
    }
  }
  if (context_.post_output) AsioHost::OutputReady();
}

void CAsioAudioOutputPort::OnSampleRateDidChange(AsioSampleRate rate) {
  AsioDriverContext& context = AsioDriverContext::Get();
  context.callbacks_running.fetch_add(1);
  CAsioAudioOutputPort* port = context.current_port.load();
  // A report of the rate already in use is ignored, so it causes no request.
  if (port && IsPlayableRate(rate) && rate != context.sample_rate.load()) {
    port->RequestSampleRate(static_cast<int>(rate));
  }
  context.callbacks_running.fetch_sub(1);
}

int32_t CAsioAudioOutputPort::OnAsioMessage(int32_t selector, int32_t value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      return value == kAsioEngineVersion || value == kAsioResetRequest ||
                     value == kAsioResyncRequest || value == kAsioLatenciesChanged ||
                     value == kAsioSupportsTimeInfo || value == kAsioSupportsTimeCode ||
                     value == kAsioMmcCommand
                 ? 1
                 : 0;
    case kAsioEngineVersion:
      return 2;
    case kAsioResetRequest: {
      AsioDriverContext& context = AsioDriverContext::Get();
      context.callbacks_running.fetch_add(1);
      // Only noted here: restarting closes the port, and DetachCallbacks would wait forever for a
      // count that this very callback holds above zero.
      if (CAsioAudioOutputPort* port = context.current_port.load()) port->RequestRestart();
      context.callbacks_running.fetch_sub(1);
      return 1;
    }
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo:
      return 1;
    default:
      return 0;
  }
}

void CAsioAudioOutputPort::RequestSampleRate(int hz) {
  // The value is stored before the flag, so a tick that sees the flag also sees the value. Of
  // several rates within one tick, the last one wins.
  requested_rate_.store(hz);
  request_pending_.store(true);
}

void CAsioAudioOutputPort::RequestRestart() {
  restart_requested_.store(true);
  request_pending_.store(true);
}

void CAsioAudioOutputPort::OnTimer() {
  // The flag is cleared before the details are read. A request arriving in between is either taken
  // now, leaving the next tick nothing to do, or keeps its flag for that tick.
  if (!request_pending_.exchange(false)) return;
  // The base class's version passes the request on; this class's own would only set the flags
  // again.
  if (restart_requested_.exchange(false)) CAudioPort::RequestRestart();
  if (const int rate = requested_rate_.exchange(0)) CAudioPort::RequestSampleRate(rate);
}

bool CAsioAudioOutputPort::ApplySampleRate(int hz) {
  // From here on OnSampleRateDidChange compares the driver's reports with this rate.
  context_.sample_rate.store(hz);
  return AcknowledgeRequest();
}

bool CAsioAudioOutputPort::ApplyRestart() {
  // A copy, because Init writes opening_ anew. If Init fails, the port stays closed.
  const Opening opening = opening_;
  Close();
  return Init(opening.device_id, opening.notify, opening.notify_user, opening.render,
              opening.render_user, opening.owner);
}

bool CAsioAudioOutputPort::ShowControlPanel(void*) {
  // Any answer other than "not present" counts as having a panel.
  return AsioHost::ControlPanel() != kAsioNotPresent;
}
