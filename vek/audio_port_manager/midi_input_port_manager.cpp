#include "vek/audio_port_manager/midi_input_port_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "kiv/services/kiv_registry.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/audio_port_manager/port_factory.h"

namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;

int clamp_channel(int channel) {
  return channel < kFirstChannel ? kFirstChannel : channel > kLastChannel ? kLastChannel : channel;
}

// A whole token of decimal digits as a list index; false for anything else.
bool parse_index(const std::string& token, int& index) {
  if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const long value = std::strtol(token.c_str(), nullptr, 10);
  if (errno != 0 || value > 0x7fffffff) return false;
  index = static_cast<int>(value);
  return true;
}

}  // namespace

CMidiInputPortManager::CMidiInputPortManager() : queue_(kQueueCapacity) {}

CMidiInputPortManager::~CMidiInputPortManager() {
  ports_.clear();
  midi_context_destroy(context_);
}

bool CMidiInputPortManager::Init(CPortFactory* factory, MidiPortNotifyCallback callback,
                                 void* user) {
  callback_ = callback;
  user_ = user;
  if (!context_) context_ = midi_context_create();
  if (!context_) return false;
  factory_ = factory;
  if (factory_) factory_->SetMidiInputManager(this);
  return true;
}

void CMidiInputPortManager::Shutdown() {
  CloseAllPorts();
  if (factory_) {
    factory_->CloseMidiSystem();
    factory_->SetMidiInputManager(nullptr);
    factory_ = nullptr;  // the owner deletes it next
  }
  midi_context_destroy(context_);
  context_ = nullptr;
}

bool CMidiInputPortManager::OpenPort(int port_id) {
  if (!factory_) return false;
  // A port opened twice would deliver every event twice.
  if (IsPortOpen(port_id)) return true;
  std::unique_ptr<CMidiInputPort> port(factory_->CreateMidiInputPort());
  if (!port || !port->Init(port_id, callback_, user_, this)) return false;
  ports_.push_back(std::move(port));
  port_list_valid_ = true;
  return true;
}

void CMidiInputPortManager::ClosePort(int port_id) {
  for (auto it = ports_.begin(); it != ports_.end(); ++it) {
    if ((*it)->GetPortId() == port_id) {
      (*it)->Close();
      ports_.erase(it);
      return;
    }
  }
}

void CMidiInputPortManager::CloseAllPorts() {
  for (auto& port : ports_) port->Close();
  ports_.clear();
}

bool CMidiInputPortManager::IsPortOpen(int port_id) const {
  for (const auto& port : ports_) {
    if (port->GetPortId() == port_id) return true;
  }
  return false;
}

CMidiInputPort* CMidiInputPortManager::GetPort(int index) const {
  if (index < 0 || index >= static_cast<int>(ports_.size())) return nullptr;
  return ports_[index].get();
}

int CMidiInputPortManager::GetPortCount() const {
  return factory_ ? factory_->GetMidiPortCount() : 0;
}

bool CMidiInputPortManager::GetPortId(int index, int& id) const {
  return factory_ && factory_->GetMidiPortId(index, id);
}

bool CMidiInputPortManager::GetPortName(int id, std::string& name) const {
  return factory_ && factory_->GetMidiPortName(id, name);
}

bool CMidiInputPortManager::RestorePorts() {
  if (!factory_) return false;
  std::string list;
  bool list_read = false;
  int system = 0;
  if (factory_->GetSavedMidiSystem(system) && factory_->SelectMidiSystem(system)) {
    restored_system_ = system;
    list_read = factory_->LoadMidiPortList(system, list);
  } else if (factory_->SelectMidiSystem(0)) {
    restored_system_ = 0;
    list_read = factory_->LoadMidiPortList(0, list);
  }

  bool restored;
  if (list_read) {
    restored = OpenListedPorts(list);
  } else {
    restored = false;
    const int count = factory_->GetMidiPortCount();
    for (int index = 0; index < count; ++index) {
      int id = 0;
      if (factory_->GetMidiPortId(index, id) && OpenPort(id)) restored = true;
    }
  }
  port_list_valid_ = restored;

  int channel = kFirstChannel;
  kiv_get_midi_channel(channel);
  SetMidiChannel(channel);
  return restored;
}

bool CMidiInputPortManager::OpenListedPorts(const std::string& list) {
  bool all_opened = true;
  std::istringstream tokens(list);
  std::string token;
  while (tokens >> token) {
    int id = 0;
    bool resolved;
    if (token[0] == '#') {
      resolved = factory_->FindMidiPortBySavedName(token.substr(1), id);
    } else {
      int index = 0;
      resolved = parse_index(token, index) && factory_->GetMidiPortId(index, id);
    }
    if (!resolved || !OpenPort(id)) all_opened = false;
  }
  return all_opened;
}

void CMidiInputPortManager::SavePorts() {
  if (!factory_) return;
  std::string list;
  for (const auto& port : ports_) {
    std::string name;
    if (factory_->GetMidiPortSavedName(port->GetPortId(), name)) list += "#" + name + " ";
  }
  factory_->SaveMidiSystem();
  if (port_list_valid_) factory_->SaveMidiPortList(restored_system_, list);
  kiv_registry_save();
}

void CMidiInputPortManager::SetMidiChannel(int channel) {
  if (context_) midi_context_select_channel(context_, clamp_channel(channel) - 1);
}

int CMidiInputPortManager::GetMidiChannel() const {
  return context_ ? midi_context_get_selected_channel(context_) + 1 : kFirstChannel;
}

void CMidiInputPortManager::SetOmni(bool omni) {
  if (context_) midi_context_set_omni(context_, omni ? 1 : 0);
}

bool CMidiInputPortManager::GetOmni() const {
  return context_ && midi_context_get_omni(context_) != 0;
}

int CMidiInputPortManager::ProcessEvents(int start, int length) {
  // A block without frames has no place for an event: they all wait for the next one.
  if (!context_ || length <= 0) return 0;
  ReaderTurn turn(reading_);
  if (!turn) return 0;
  const int end = start + length;
  int pending_clocks = 0;
  // What waited for a program change came before anything held or queued since.
  int added = DispatchDeferred(start, end, &pending_clocks);
  if (held_.IsEmpty()) {
    added += DispatchQueued(start, end, &pending_clocks);
    // The releases the full queue refused came after all it held; behind a program change they
    // stay kept while the store has no room.
    if (!deferred_.IsFull()) {
      overflow_releases_.TakeAll([&](const t_midi_event& release) {
        if (Pass(release, start, end, &pending_clocks)) ++added;
      });
    }
  } else {
    // What came since the state was held joins it: the state is released in its order, and
    // keeps what comes while a program change among it is awaited.
    HoldQueued();
    if (!WaitsForProgramChange()) added += ReleaseHeld(start, end, &pending_clocks);
  }
  deferred_.Advance(length);
  if (WaitsForProgramChange()) waited_ += length;
  FlushClocks(&pending_clocks);
  return added;
}

void CMidiInputPortManager::HoldEvents() {
  ReaderTurn turn(reading_);
  if (turn) HoldQueued();
}

int CMidiInputPortManager::DispatchQueued(int start, int end, int* pending_clocks) {
  int added = 0;
  t_midi_event event;
  // Ports may push while this runs: one block takes at most a queue's worth.
  for (int taken = 0; taken < kQueueCapacity && queue_.Peek(&event); ++taken) {
    if (event.offset != 0 && event.offset < start) {
      queue_.Pop(&event);  // stamped for a block that is over
      continue;
    }
    // Behind a change a full store leaves the rest queued.
    if (MustWait() && deferred_.IsFull()) break;
    if (Pass(event, start, end, pending_clocks)) ++added;
    queue_.Pop(&event);
  }
  return added;
}

bool CMidiInputPortManager::Pass(t_midi_event event, int start, int end, int* pending_clocks) {
  if (MustWait()) {
    // Kept in order behind the change, at its place. A release the full store refuses plays at
    // once rather than never.
    t_midi_event kept = event;
    kept.offset = event.offset == 0 ? 0 : event.offset - start;
    if (deferred_.Defer(kept)) return false;
  }
  if (event.offset >= end) event.offset = end - 1;
  return Dispatch(event, pending_clocks);
}

bool CMidiInputPortManager::MustWait() const {
  return !deferred_.IsEmpty() || WaitsForProgramChange();
}

void CMidiInputPortManager::HoldQueued() {
  t_midi_event event;
  for (int taken = 0; taken < kQueueCapacity && queue_.Pop(&event); ++taken) held_.Hold(event);
  overflow_releases_.TakeAll([this](const t_midi_event& release) { held_.Hold(release); });
}

int CMidiInputPortManager::ReleaseHeld(int start, int end, int* pending_clocks) {
  t_midi_event records[kHeldRecordsPerBlock];
  const int count = held_.Release(records, kHeldRecordsPerBlock);
  int added = 0;
  // A program change among them holds up the keys after it as any other.
  for (int i = 0; i < count; ++i) {
    if (Pass(records[i], start, end, pending_clocks)) ++added;
  }
  // Their timing is lost: they move the song position, and tell no tempo.
  const int clocks = held_.TakeClocks();
  if (clocks > 0 && callback_) {
    FlushClocks(pending_clocks);
    Notify(midi_port_notify(kMidiNotifyClock, clocks, kMidiClocksHeld));
  }
  return added;
}

int CMidiInputPortManager::DispatchDeferred(int start, int end, int* pending_clocks) {
  if (WaitsForProgramChange() && waited_ > kMaxProgramChangeWait) awaited_ = applied_.load();
  int added = 0;
  t_midi_event event;
  while (!WaitsForProgramChange() && deferred_.Peek(&event)) {
    deferred_.Drop();
    event.offset = std::min(start + event.offset, end - 1);
    if (Dispatch(event, pending_clocks)) ++added;
  }
  return added;
}

bool CMidiInputPortManager::WaitsForProgramChange() const {
  return static_cast<int32_t>(awaited_ - applied_.load(std::memory_order_acquire)) > 0;
}

void CMidiInputPortManager::ProgramChangesApplied(uint32_t sequence) {
  if (sequence == 0) return;  // not a change this manager numbered
  uint32_t applied = applied_.load();
  while (static_cast<int32_t>(sequence - applied) > 0 &&
         !applied_.compare_exchange_weak(applied, sequence)) {
  }
}

void CMidiInputPortManager::PostProgramChange(int channel, int program) {
  uint32_t sequence = posted_.load(std::memory_order_relaxed) + 1;
  if (sequence == 0) sequence = 1;  // 0 numbers nothing
  MidiPortNotify notify = midi_port_notify(kMidiNotifyProgramChange, channel, program);
  // Numbered before it is handed over: the host form may apply it before Notify returns.
  notify.sequence = sequence;
  if (!Notify(notify)) return;
  posted_.store(sequence, std::memory_order_release);
  // A change on a channel this instrument does not listen to changes nothing it plays.
  if (channel + 1 == GetMidiChannel() || GetOmni()) {
    awaited_ = sequence;
    waited_ = 0;
  }
}

bool CMidiInputPortManager::Dispatch(const t_midi_event& event, int* pending_clocks) {
  const uint8_t status = event.status;
  if (callback_) {
    if ((status & 0xF0) == 0xC0) {
      PostProgramChange(status & 0x0F, event.data1);
      return false;
    }
    if (status >= 0xF0) {
      int32_t type;
      intptr_t value = 0;
      switch (status) {
        case 0xF8:
          ++*pending_clocks;
          return false;
        case 0xF2:
          type = kMidiNotifySongPosition;
          value = event.data1 + 128 * event.data2;
          break;
        case 0xFA: type = kMidiNotifyStart; break;
        case 0xFC: type = kMidiNotifyStop; break;
        case 0xFB: type = kMidiNotifyContinue; break;
        case 0xFF: type = kMidiNotifyReset; break;
        default: return false;  // other system messages are not for the engine
      }
      FlushClocks(pending_clocks);
      Notify(midi_port_notify(type, value, 0));
      return false;
    }
  }
  midi_context_add_event(context_, event);
  return true;
}

bool CMidiInputPortManager::Notify(MidiPortNotify notify) { return callback_(&notify, user_); }

void CMidiInputPortManager::FlushClocks(int* pending_clocks) {
  if (*pending_clocks <= 0) return;
  Notify(midi_port_notify(kMidiNotifyClock, *pending_clocks, 0));
  *pending_clocks = 0;
}

void CMidiInputPortManager::ClearBlockEvents() {
  if (context_) midi_context_clear(context_);
}

void CMidiInputPortManager::AllNotesOff() {
  if (context_) midi_context_all_notes_off(context_);
}
