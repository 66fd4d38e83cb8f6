/*
 * Plays rendered audio through a looping DirectSound buffer and measures the devices it can play
 * on. RefreshDevices lists the devices and watches their cursors; Init copies one device's
 * measured values, from which CreateBuffers sizes the ring, and Start sets a timer whose ticks run
 * Fill. A tick asks schedule_ which block is due, renders into left_ and right_, and converts the
 * result into the locked block. The GUI and timer threads meet at busy_: Stop kills the timer and
 * waits for the flag to clear, so it must run before the buffers, ring or sample vectors of a
 * playing port are replaced.
 */
#include "hosts/standalone/ports/dsound/dsound_audio_output_port.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

#include "hosts/standalone/ports/dsound/dsound_latency_dialog.h"
#include "hosts/standalone/ports/port_window.h"

namespace {

// The process's device list, built by RefreshDevices on the GUI thread.
std::vector<DSoundDevice>& DeviceList() {
  static std::vector<DSoundDevice> devices;
  return devices;
}

// Returns TRUE even for an entry it skips, because FALSE would end the enumeration. The measured
// values stay 0 until Measure fills them in.
BOOL CALLBACK AppendDevice(GUID* guid, const char* description, const char*, void* context) {
  auto* devices = static_cast<std::vector<DSoundDevice>*>(context);
  // The entry without a GUID is the default device, listed again under its own GUID.
  if (!guid || devices->size() >= CDSoundAudioOutputPort::kMaxDevices) return TRUE;
  DSoundDevice device;
  device.name = std::string(description ? description : "").substr(0, 255);
  device.short_name = device.name.substr(0, 127);
  std::memcpy(device.guid, guid, sizeof(device.guid));
  devices->push_back(device);
  return TRUE;
}

// Takes the pointer by reference and nulls it, so releasing twice does nothing and a null test
// tells whether the object exists.
template <class T>
void ReleaseInterface(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Only the address is kept, so the entries behind it must outlive their use as the override.
const DSoundEntries* g_override = nullptr;

}  // namespace

void DSoundEntries::Override(const DSoundEntries* entries) { g_override = entries; }

DSoundEntries DSoundEntries::System() {
  if (g_override) return *g_override;
  DSoundEntries entries;
  // Loaded once and kept: the port's objects live as long as the process may use them.
  static HMODULE library = LoadLibraryA("dsound.dll");
  if (!library) return entries;
  // The entries are looked up by ordinal, not by name. One that is not found stays null, and its
  // user checks for that: CreateSound fails, and RefreshDevices ends with an empty list.
  entries.create = reinterpret_cast<Create>(
      reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(1))));
  entries.enumerate = reinterpret_cast<Enumerate>(
      reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(2))));
  return entries;
}

CDSoundAudioOutputPort::CDSoundAudioOutputPort() : CDSoundAudioOutputPort(DSoundEntries::System()) {}

CDSoundAudioOutputPort::CDSoundAudioOutputPort(const DSoundEntries& entries) : entries_(entries) {
  TIMECAPS caps{};
  // The period stays at 1 ms unless the system's shortest is longer; asking for less than that
  // minimum would make timeBeginPeriod fail, and Start with it.
  if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR && caps.wPeriodMin > 1) {
    timer_period_ = caps.wPeriodMin;
  }
}

CDSoundAudioOutputPort::~CDSoundAudioOutputPort() { Close(); }

const std::vector<DSoundDevice>& CDSoundAudioOutputPort::Devices() { return DeviceList(); }

void CDSoundAudioOutputPort::SetDevices(const std::vector<DSoundDevice>& devices) {
  DeviceList() = devices;
}

int CDSoundAudioOutputPort::GetDeviceCount() const { return static_cast<int>(Devices().size()); }

std::string CDSoundAudioOutputPort::GetDeviceName(int device) const {
  if (device < 0 || device >= GetDeviceCount()) return std::string();
  return Devices()[static_cast<size_t>(device)].name;
}

std::string CDSoundAudioOutputPort::GetDeviceShortName(int device) const {
  if (device < 0 || device >= GetDeviceCount()) return std::string();
  return Devices()[static_cast<size_t>(device)].short_name;
}

// Null when the properties belong to another kind of port.
CAudioPortProperties* CDSoundAudioOutputPort::CastProperties(CAudioPortProperties* properties) {
  return dynamic_cast<CDSoundAudioPortProperties*>(properties);
}

int CDSoundAudioOutputPort::GetLatency() const {
  if (!IsOpen()) return -1;
  return ComputeLatency(properties_.GetBufferSize(), properties_.GetSampleRate());
}

int CDSoundAudioOutputPort::ComputeLatency(int frames, int sample_rate) const {
  const int bits = CDSoundAudioPortProperties::BitsOfFormat(properties_.GetFormat());
  // bits / 4 is the size of one stereo frame in bytes: 16 bits give 4, 24 bits give 6.
  return dsound_latency(write_distance_, write_advance_, bits / 4, frames, sample_rate);
}

bool CDSoundAudioOutputPort::Init(int device_id, AudioPortNotifyCallback notify,
                                  void* notify_user, AudioPortRenderCallback render,
                                  void* render_user, AudioPortManager* owner) {
  if (IsOpen()) return false;
  // The base is set up before the device number is checked, so the refusal below has to close it
  // again.
  CAudioPort::Init(device_id, notify, notify_user, render, render_user, owner);
  if (device_id < 0 || device_id >= GetDeviceCount()) {
    CAudioPort::Close();
    return false;
  }
  const DSoundDevice& device = Devices()[static_cast<size_t>(device_id)];
  std::memcpy(guid_, device.guid, sizeof(guid_));
  name_ = device.name;
  // The port works on its own copy of the measured values, so a later refresh of the list does not
  // alter the ring of an open port.
  write_distance_ = device.write_distance;
  write_advance_ = device.write_advance;
  properties_.SetMinBufferSize(32);
  // Each step needs the one before it. Close copes with a chain that broke anywhere, since its
  // steps skip what was never made.
  if (!CreateSound(guid_) || !CreateBuffers() || !Start()) {
    Close();
    return false;
  }
  return true;
}

int CDSoundAudioOutputPort::Close() {
  ReleaseAll();
  return CAudioPort::Close();
}

// The order matters: the timer must be finished before the buffers it uses go, and the buffers are
// released before the object that made them. Clearing sound_ is what makes IsOpen false.
void CDSoundAudioOutputPort::ReleaseAll() {
  Stop();
  ReleaseBuffers();
  ReleaseInterface(sound_);
}

bool CDSoundAudioOutputPort::CreateSound(const uint8_t* guid) {
  if (!entries_.create) return false;
  GUID device;
  std::memcpy(&device, guid, sizeof(device));
  IDirectSound* sound = nullptr;
  if (FAILED(entries_.create(&device, &sound, nullptr)) || !sound) return false;
  sound_ = sound;
  ReadCapabilities();
  // On failure sound_ stays set; the callers clean up, Init through Close and MeasureOnce through
  // ReleaseAll.
  return SUCCEEDED(sound_->SetCooperativeLevel(static_cast<HWND>(port_owner_window()), DSSCL_PRIORITY));
}

void CDSoundAudioOutputPort::ReadCapabilities() {
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  if (FAILED(sound_->GetCaps(&caps))) return;
  if (caps.dwFlags & DSCAPS_CONTINUOUSRATE) properties_.SetContinuousRate(1);
  properties_.SetMinSampleRate(static_cast<int>(caps.dwMinSecondarySampleRate));
  properties_.SetMaxSampleRate(static_cast<int>(caps.dwMaxSecondarySampleRate));
  properties_.SetSupportedFormats((caps.dwFlags & DSCAPS_PRIMARY16BIT) ? kAudioFormatInt16 : 0);
}

bool CDSoundAudioOutputPort::CreateBuffers() {
  // The format is fixed in bits_ for the life of these buffers. Fill reads bits_, ring_ and the
  // vector size, not properties_, so a setting changed during play takes effect only when the
  // buffers are made again.
  bits_ = CDSoundAudioPortProperties::BitsOfFormat(properties_.GetFormat());
  const int frames = properties_.GetBufferSize();
  ring_ = dsound_ring(bits_, frames, write_distance_, write_advance_);
  left_.assign(static_cast<size_t>(frames), 0.0f);
  right_.assign(static_cast<size_t>(frames), 0.0f);

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = static_cast<DWORD>(properties_.GetSampleRate());
  format.wBitsPerSample = static_cast<WORD>(bits_);
  // Bytes per stereo frame: 24 bits give 24 / 8 * 2 = 6, which at 44100 Hz makes 264600 bytes per
  // second.
  format.nBlockAlign = static_cast<WORD>(bits_ / 8 * 2);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;

  DSBUFFERDESC primary{};
  primary.dwSize = sizeof(primary);
  primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
  bool made = SUCCEEDED(sound_->CreateSoundBuffer(&primary, &primary_, nullptr)) &&
              SUCCEEDED(primary_->SetFormat(&format));
  // The secondary buffer takes the format the blocks are rendered in; DirectSound mixes it into
  // whatever the primary buffer ended up with, so a device that keeps its own format still
  // plays at the right pitch and depth.
  DSBUFFERDESC secondary{};
  secondary.dwSize = sizeof(secondary);
  secondary.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
  secondary.dwBufferBytes = static_cast<DWORD>(ring_.total_bytes);
  secondary.lpwfxFormat = &format;
  made = made && SUCCEEDED(sound_->CreateSoundBuffer(&secondary, &secondary_, nullptr));
  // A primary buffer made before a later step failed is released too, so failure leaves both
  // pointers null.
  if (!made) ReleaseBuffers();
  return made;
}

void CDSoundAudioOutputPort::ReleaseBuffers() {
  ReleaseInterface(secondary_);
  ReleaseInterface(primary_);
}

// Without this the loop would play whatever the buffer held until Fill had reached each block. The
// entire-buffer flag makes Lock ignore the size of 0.
bool CDSoundAudioOutputPort::ClearSecondary() {
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0;
  DWORD bytes2 = 0;
  if (FAILED(secondary_->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER))) {
    return false;
  }
  if (part1) std::memset(part1, 0, bytes1);
  if (part2) std::memset(part2, 0, bytes2);
  return SUCCEEDED(secondary_->Unlock(part1, bytes1, part2, bytes2));
}

bool CDSoundAudioOutputPort::Start() {
  if (!secondary_) return false;
  secondary_->Stop();
  bool started = SUCCEEDED(secondary_->SetCurrentPosition(0)) && ClearSecondary();
  if (started) {
    // The schedule and counters are reset before the timer exists, because from its first tick on
    // they belong to Fill.
    schedule_.Start(ring_);
    blocks_.store(0);
    underruns_.store(0);
    priority_raised_.store(false);
    // Remembered so that Stop ends the period exactly when it was begun; the two calls must pair
    // up with the same value.
    period_begun_ = timeBeginPeriod(timer_period_) == TIMERR_NOERROR;
    started = period_begun_ && SUCCEEDED(secondary_->Play(0, 0, DSBPLAY_LOOPING));
  }
  if (started) {
    // With the synchronous kill flag, no tick begins after timeKillEvent has returned.
    timer_id_ = timeSetEvent(timer_period_, 0,
                             reinterpret_cast<LPTIMECALLBACK>(&CDSoundAudioOutputPort::FillTick),
                             reinterpret_cast<DWORD_PTR>(this),
                             TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    started = timer_id_ != 0;
  }
  // Stop undoes just the steps that succeeded, so a half-made start needs no handling of its own.
  if (!started) Stop();
  return started;
}

// May be called in any state, also when nothing was started. It must not be called from the render
// callback: Fill holds busy_ during that call, so the wait below would never end.
void CDSoundAudioOutputPort::Stop() {
  if (secondary_) secondary_->Stop();
  if (primary_) primary_->Stop();
  if (timer_id_ != 0) {
    timeKillEvent(timer_id_);
    timer_id_ = 0;
  }
  // A tick that was running when the timer went finishes before the buffers may go.
  while (busy_.load()) Sleep(1);
  if (period_begun_) timeEndPeriod(timer_period_);
  period_begun_ = false;
  // The next timer may tick on another thread, which then needs its own raise.
  priority_raised_.store(false);
}

void CDSoundAudioOutputPort::RaisePriorityOnce() {
  // The exchange returns the old value, so only the first tick after a start changes the priority.
  if (!priority_raised_.exchange(true)) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  }
}

void __stdcall CDSoundAudioOutputPort::FillTick(unsigned, unsigned, uintptr_t user, uintptr_t,
                                                uintptr_t) {
  reinterpret_cast<CDSoundAudioOutputPort*>(user)->Fill();
}

void CDSoundAudioOutputPort::Fill() {
  bool idle = false;
  // A tick that arrives while an earlier one is still rendering leaves at once; the running tick
  // or a later one picks up the blocks that are due.
  if (!busy_.compare_exchange_strong(idle, true)) return;
  DWORD play = 0;
  DWORD write = 0;
  RaisePriorityOnce();
  if (SUCCEEDED(secondary_->GetCurrentPosition(&play, &write))) {
    // A cursor that jumped may have made more than one block due.
    for (int block = schedule_.Due(write), filled = 0; block >= 0 && filled < ring_.block_count;
         block = schedule_.Due(write), ++filled) {
      const int frames = static_cast<int>(left_.size());
      float* outputs[2] = {left_.data(), right_.data()};
      Render(0, frames, outputs);
      void* part1 = nullptr;
      void* part2 = nullptr;
      DWORD bytes1 = 0;
      DWORD bytes2 = 0;
      const HRESULT locked =
          secondary_->Lock(static_cast<DWORD>(block * ring_.block_bytes),
                           static_cast<DWORD>(ring_.block_bytes), &part1, &bytes1, &part2,
                           &bytes2, 0);
      if (SUCCEEDED(locked)) {
        // A block starts at a multiple of block_bytes and does not cross the ring's end, so the
        // first part holds all of it and the second is not written.
        dsound_convert_block(bits_, left_.data(), right_.data(), frames, part1);
        secondary_->Unlock(part1, bytes1, part2, bytes2);
        blocks_.fetch_add(1);
      } else if (locked == DSERR_BUFFERLOST) {
        // Another program took the device: get it back and play on from the next block.
        secondary_->Restore();
        secondary_->Play(0, 0, DSBPLAY_LOOPING);
      }
      // Counted as filled even when the lock failed; otherwise Due would offer the same block
      // again and the schedule would fall behind the cursor.
      schedule_.Filled();
    }
    // Copied to an atomic so that other threads can read the count without touching schedule_,
    // which the tick changes.
    underruns_.store(schedule_.GetUnderrunCount());
  }
  busy_.store(false);
}

bool CDSoundAudioOutputPort::ApplyBufferSize(int frames) {
  // The setting is stored even when the port is closed; the call then answers false, but the next
  // Init uses the new value. The rate and format calls work the same way.
  properties_.SetBufferSize(frames);
  AcknowledgeRequest();
  return ApplyRestart();
}

bool CDSoundAudioOutputPort::ApplySampleRate(int hz) {
  properties_.SetSampleRate(hz);
  AcknowledgeRequest();
  return ApplyRestart();
}

bool CDSoundAudioOutputPort::ApplyFormat(int format) {
  properties_.SetFormat(format);
  AcknowledgeRequest();
  return ApplyRestart();
}

bool CDSoundAudioOutputPort::ApplyRestart() {
  if (!IsOpen()) return false;
  // Stop comes first because a tick could still be using the buffers. The sound object is kept, so
  // the port still counts as open if the restart fails.
  Stop();
  ReleaseBuffers();
  return CreateBuffers() && Start();
}

bool CDSoundAudioOutputPort::ShowControlPanel(void* parent_window) {
  DSoundLatencyDialog::Run(parent_window, *this);
  return true;
}

void CDSoundAudioOutputPort::RefreshDevices() {
  // The list is built and measured aside, then replaces the old one in a single step. The caller
  // is blocked meanwhile: a device that plays takes at least 0.7 s per attempt.
  std::vector<DSoundDevice> devices;
  if (entries_.enumerate) entries_.enumerate(&AppendDevice, &devices);
  for (DSoundDevice& device : devices) Measure(device);
  DeviceList() = devices;
}

void CDSoundAudioOutputPort::Measure(DSoundDevice& device) {
  // Measuring borrows this port's own sound object, buffers and ring, so an open port skips it and
  // the device keeps its zeros.
  if (IsOpen()) return;
  // A device that was just let go by another object may not move its cursors at once: a watch
  // that saw them stand still is taken again.
  for (int attempt = 0; attempt < kMeasureAttempts && device.write_distance == 0; ++attempt) {
    MeasureOnce(device);
  }
}

void CDSoundAudioOutputPort::MeasureOnce(DSoundDevice& device) {
  const int saved_frames = properties_.GetBufferSize();
  properties_.SetBufferSize(kMeasureFrames);
  // Zeroed so that the ring is not sized by values left from a device measured or opened earlier.
  write_distance_ = 0;
  write_advance_ = 0;
  if (CreateSound(device.guid) && CreateBuffers() && ClearSecondary() &&
      timeBeginPeriod(timer_period_) == TIMERR_NOERROR) {
    period_begun_ = true;
    watch_ = Watch();
    if (SUCCEEDED(secondary_->Play(0, 0, DSBPLAY_LOOPING))) {
      // The watch begins only after 200 ms of play, so the cursors' start-up does not enter the
      // maxima.
      Sleep(200);
      timer_id_ = timeSetEvent(
          timer_period_, 0, reinterpret_cast<LPTIMECALLBACK>(&CDSoundAudioOutputPort::MeasureTick),
          reinterpret_cast<DWORD_PTR>(this),
          TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
      if (timer_id_ != 0) {
        Sleep(500);
        // Stopping before the results are read means that no tick can still be changing watch_.
        Stop();
        device.write_advance = watch_.largest_advance;
        device.write_distance = watch_.largest_distance;
      }
    }
  }
  // Reached on success and failure alike, so the port ends up closed and gets its own buffer size
  // back.
  ReleaseAll();
  properties_.SetBufferSize(saved_frames);
}

void __stdcall CDSoundAudioOutputPort::MeasureTick(unsigned, unsigned, uintptr_t user, uintptr_t,
                                                   uintptr_t) {
  reinterpret_cast<CDSoundAudioOutputPort*>(user)->MeasureCursors();
}

void CDSoundAudioOutputPort::MeasureCursors() {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return;
  RaisePriorityOnce();
  DWORD play = 0;
  DWORD write = 0;
  if (SUCCEEDED(secondary_->GetCurrentPosition(&play, &write))) {
    const uint32_t now = GetTickCount();
    const int total = ring_.total_bytes;
    // The ring's blocks are touched as the filling would touch them.
    if ((static_cast<int>(write) / ring_.block_bytes + 1) % ring_.block_count == watch_.next_block) {
      void* part1 = nullptr;
      void* part2 = nullptr;
      DWORD bytes1 = 0;
      DWORD bytes2 = 0;
      if (SUCCEEDED(secondary_->Lock(static_cast<DWORD>(watch_.next_block * ring_.block_bytes),
                                     static_cast<DWORD>(ring_.block_bytes), &part1, &bytes1,
                                     &part2, &bytes2, 0))) {
        secondary_->Unlock(part1, bytes1, part2, bytes2);
      }
      watch_.next_block = (watch_.next_block + 1) % ring_.block_count;
    }
    // The first tick has no earlier position to compare with, so it only records one.
    if (watch_.started) {
      // Adding the total before the remainder handles the wrap: in a ring of 4000 bytes, a step
      // from 3900 to 100 gives (100 - 3900 + 4000) % 4000 = 200.
      const int advance = (static_cast<int>(write) - static_cast<int>(watch_.last_write) + total) % total;
      if (advance > watch_.largest_advance) watch_.largest_advance = advance;
      if (now - watch_.last_tick > watch_.largest_interval) {
        watch_.largest_interval = now - watch_.last_tick;
      }
    }
    // The same wrap applies between the cursors: play at 3800 and write at 200 are 400 bytes
    // apart.
    const int distance = (static_cast<int>(write) - static_cast<int>(play) + total) % total;
    if (distance > watch_.largest_distance) watch_.largest_distance = distance;
    watch_.started = true;
    watch_.last_write = write;
    watch_.last_tick = now;
  }
  busy_.store(false);
}
