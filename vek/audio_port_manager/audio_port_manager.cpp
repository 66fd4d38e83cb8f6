/*
 * Keeps an output port open for the host and carries its requests to the application. Init and
 * OpenOutputPort both go through OpenPort, which creates a port from the factory, initialises it,
 * brings an open input port to the same buffer size and only then adopts it. A port's request
 * enters the queue through QueueNotification, leaves it in DeliverNotifications for the
 * application's callback, and is answered through the Apply methods. Init comes first, since it
 * stores the factory and callbacks the rest uses.
 */
#include "vek/audio_port_manager/audio_port_manager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kiv/services/audio_port_mgr_registry.h"
#include "kiv/core/kiv_diagnostics.h"
#include "vek/audio_port_manager/port_factory.h"

namespace {

constexpr char kSource[] = "audio_port_manager";

std::atomic<bool> g_fallback_flag{false};

}  // namespace

AudioPortManager::AudioPortManager() : notifications_(kNotificationCapacity) {}

AudioPortManager::~AudioPortManager() { CloseAll(); }

bool AudioPortManager::TakeFallbackFlag() { return g_fallback_flag.exchange(false); }

bool AudioPortManager::Init(CPortFactory* factory, AudioPortNotifyCallback notify,
                            void* notify_user, AudioPortRenderCallback render,
                            void* render_user) {
  factory_ = factory;
  notify_ = notify;
  notify_user_ = notify_user;
  render_ = render;
  render_user_ = render_user;
  const int count = factory_ ? factory_->GetAudioOutputPortCount() : 0;
  if (count <= 0) return true;

  // This is -1 when no name is saved or no port bears it; the fallback below then runs too, and
  // its loop skips no index.
  const int saved = FindSavedOutputPort();
  if (saved >= 0 && OpenOutputPort(saved, false)) return true;

  g_fallback_flag.store(true);
  for (int index = 0; index < count; ++index) {
    if (index == saved) continue;
    // Opened without saving, so the user's stored choice survives when another port has to stand
    // in.
    if (OpenOutputPort(index, false)) return true;
    kiv_warning(nullptr, kSource, __LINE__, "%s", kiv_text::kAudioPortOpening);
  }
  kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kNoAudioPort);
  return false;
}

int AudioPortManager::FindSavedOutputPort() {
  std::string saved;
  if (!AudioPortMgrRegistry::GetAudioDefault(saved)) return -1;
  const int count = factory_->GetAudioOutputPortCount();
  for (int index = 0; index < count; ++index) {
    // The probe is created just to be asked for its short name and is destroyed, never
    // initialised, before the next index. The first match wins.
    std::unique_ptr<CAudioPort> probe(factory_->CreateAudioOutputPort(index));
    if (!probe) continue;
    if (probe->GetDeviceShortName(factory_->GetAudioOutputPortDeviceId(index)) == saved) {
      return index;
    }
  }
  return -1;
}

bool AudioPortManager::InitPort(CAudioPort* port, int device_id) {
  // Notifications go to the queue with this manager as user pointer, while the render callback is
  // handed over directly and bypasses the queue.
  return port->Init(device_id, &AudioPortManager::QueueNotification, this, render_, render_user_,
                    this);
}

bool AudioPortManager::OpenOutputPort(int index, bool save) {
  CloseOutputPort();
  if (OpenPort(index, save)) return true;
  // A choice that cannot open gives back the output that played last (even when the caller
  // closed it first), so that a failed choice does not leave the program silent.
  const int previous = last_open_index_;
  // With port 2 open, a failed call for 5 opens 2 again and still returns false; a failed call for
  // 2 is not retried.
  if (previous >= 0 && previous != index && OpenPort(previous, false)) last_open_index_ = previous;
  return false;
}

// The new port stays in a local pointer until the checks have passed, so a failure leaves
// output_port_ and the output indices as they were.
bool AudioPortManager::OpenPort(int index, bool save) {
  if (!factory_) return false;
  std::unique_ptr<CAudioPort> port(factory_->CreateAudioOutputPort(index));
  if (!port || !InitPort(port.get(), factory_->GetAudioOutputPortDeviceId(index))) return false;
  CAudioPortProperties* properties = port->GetProperties();
  const int buffer_size = properties ? properties->GetBufferSize() : -1;
  // Missing properties count as -1 and are refused like a size of 0. The input is aligned first,
  // so an output it cannot match is never adopted.
  if (buffer_size <= 0 || !AlignInputPort(buffer_size)) {
    port->Close();  // a port that cannot serve is not left open
    return false;
  }
  output_port_ = std::move(port);
  output_index_ = index;
  last_open_index_ = index;
  // Stored only once the port is open, so a choice that failed never replaces the saved one.
  if (save) {
    std::string name;
    factory_->GetAudioOutputPortSavedName(index, name);
    AudioPortMgrRegistry::SetAudioDefault(name);
  }
  return true;
}

bool AudioPortManager::AlignInputPort(int buffer_size) {
  if (!input_port_) return true;
  CAudioPortProperties* properties = input_port_->GetProperties();
  if (properties && properties->GetBufferSize() == buffer_size) return true;
  // Copied first because CloseInputPort sets input_index_ to -1.
  const int index = input_index_;
  CloseInputPort();
  std::unique_ptr<CAudioPort> port(factory_->CreateAudioInputPort(index));
  if (!port) return false;
  // Comes before Init, so that the port can open with the output's size.
  port->PresetBufferSize(buffer_size);
  if (!InitPort(port.get(), factory_->GetAudioInputPortDeviceId(index))) return false;
  input_port_ = std::move(port);
  input_index_ = index;
  return true;
}

void AudioPortManager::CloseInputPort() {
  if (input_port_) input_port_->Close();
  input_port_.reset();
  input_index_ = -1;
}

void AudioPortManager::CloseOutputPort() {
  // Closing comes before the draining below, so that requests made up to the close are dropped
  // too.
  if (output_port_) output_port_->Close();
  output_port_.reset();
  output_index_ = -1;
  // Only output ports ask, and what the closed one asked is no other port's to answer.
  AudioPortNotify stale;
  for (int dropped = 0; dropped < kNotificationCapacity && notifications_.Pop(&stale); ++dropped) {
  }
}

void AudioPortManager::CloseAll() {
  // The indices stay: a host that opens the ports again finds the same devices.
  const int input = input_index_;
  // Both close methods set their index to -1, so the copies are put back afterwards; an index of 0
  // or more therefore does not prove that a port is open.
  const int output = output_index_;
  CloseInputPort();
  CloseOutputPort();
  input_index_ = input;
  output_index_ = output;
}

// A full queue answers -1, on which CAudioPort::Request takes back the pending count it has just
// added.
int AudioPortManager::QueueNotification(AudioPortNotify* notify, void* manager) {
  return static_cast<AudioPortManager*>(manager)->notifications_.Push(*notify) ? 0 : -1;
}

void AudioPortManager::DeliverNotifications() {
  // A port may ask again while it applies an answer: that waits for the next delivery.
  AudioPortNotify notify;
  for (int delivered = 0; delivered < kNotificationCapacity && notifications_.Pop(&notify);
       ++delivered) {
    if (notify_) notify.result = notify_(&notify, notify_user_);
  }
}

void AudioPortManager::RequestSampleRate(int hz) {
  if (output_port_) output_port_->RequestSampleRate(hz);
}

CAudioPortProperties* AudioPortManager::GetOutputProperties() const {
  return output_port_ ? output_port_->GetProperties() : nullptr;
}

bool AudioPortManager::HasControlPanel() const {
  return output_port_ && output_port_->HasControlPanel();
}

bool AudioPortManager::ShowControlPanel(void* parent_window) {
  return output_port_ && output_port_->ShowControlPanel(parent_window);
}

int AudioPortManager::GetOutputPortCount() const {
  return factory_ ? factory_->GetAudioOutputPortCount() : -1;
}

int AudioPortManager::GetOutputPortSystemId(int index) const {
  return factory_ ? factory_->GetAudioOutputPortSystemId(index) : 0;
}

void AudioPortManager::GetOutputPortName(int index, char* buffer, int length) const {
  if (!buffer || length <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(length));
  if (!factory_) return;
  const std::string name = factory_->GetAudioOutputPortName(index);
  // With length 8 a nine-letter name gives 7 bytes, and the last byte stays zero from the memset.
  std::memcpy(buffer, name.data(), std::min(name.size(), static_cast<size_t>(length - 1)));
}

void AudioPortManager::GetOutputPortSavedName(int index, std::string& name) const {
  name.clear();
  if (factory_) factory_->GetAudioOutputPortSavedName(index, name);
}

bool AudioPortManager::IsCurrentPortSaved() const {
  std::string saved;
  // The port itself is tested, not the index, which CloseAll keeps.
  if (!output_port_ || !AudioPortMgrRegistry::GetAudioDefault(saved)) return false;
  std::string name;
  GetOutputPortSavedName(output_index_, name);
  return saved == name;
}

bool AudioPortManager::ApplyBufferSize(int frames) {
  return !output_port_ || output_port_->ApplyBufferSize(frames);
}

bool AudioPortManager::ApplySampleRate(int hz) {
  return !output_port_ || output_port_->ApplySampleRate(hz);
}

bool AudioPortManager::ApplyFormat(int format) {
  return !output_port_ || output_port_->ApplyFormat(format);
}

bool AudioPortManager::ApplyRestart() { return !output_port_ || output_port_->ApplyRestart(); }
