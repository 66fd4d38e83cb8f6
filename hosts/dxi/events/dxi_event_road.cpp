#include "hosts/dxi/events/dxi_event_road.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kDefaultTempo = 120;

DxiQueuedEvent queued_event(const DxiHostEvent& event, int32_t source_key, int64_t sample_time,
                            DxiEventOrigin origin) {
  DxiQueuedEvent queued{};
  queued.event = event;
  queued.source_key = source_key;
  queued.sample_time = sample_time;
  queued.started = false;
  queued.origin = origin;
  queued.host_key = event.type == kDxiEventNote ? dxi_event_key(event) : 0;
  return queued;
}

bool is_held(const DxiQueuedEvent& queued) {
  return queued.IsNote() && dxi_event_duration(queued.event) == kDxiHeldNote;
}

// Ends the note the release's key-down started: the first note of the release's track still
// held from the same host key, whatever the track's settings did to either since; when its track
// holds none (live input moved to another track while the key was down), the first such note of
// any track. False when no note is held from that key.
bool release_held_note(std::vector<DxiQueuedEvent>& active, const DxiQueuedEvent& release) {
  DxiQueuedEvent* elsewhere = nullptr;
  for (DxiQueuedEvent& note : active) {
    if (!is_held(note) || note.host_key != release.host_key) continue;
    if (note.source_key == release.source_key) {
      dxi_set_event_duration(note.event, 0);
      return true;
    }
    if (!elsewhere) elsewhere = &note;
  }
  if (!elsewhere) return false;
  dxi_set_event_duration(elsewhere->event, 0);
  return true;
}

// A live MIDI message as a host event; false for messages that are no channel voice message.
bool live_event(const DxiInputItem& item, DxiHostEvent* event) {
  const uint8_t data1 = item.data1 & 0x7F;
  const uint8_t data2 = item.data2 & 0x7F;
  const uint8_t channel = item.status & 0x0F;
  switch (item.status & 0xF0) {
    case 0x80:
      *event = dxi_note_event(item.time, channel, data1, data2, 0);
      break;
    case 0x90:
      *event = dxi_note_event(item.time, channel, data1, data2, data2 == 0 ? 0 : kDxiHeldNote);
      break;
    case 0xB0:
      *event = dxi_controller_event(item.time, channel, data1, data2);
      break;
    case 0xC0:
      *event = dxi_program_event(item.time, channel, data1);
      dxi_set_event_byte(*event, 11, data2);
      break;
    case 0xE0:
      *event =
          dxi_pitch_event(item.time, channel, static_cast<int16_t>(data2 * 128 + data1 - 8192));
      break;
    case 0xA0:
    case 0xD0:
      // Key and channel pressure: queued as such, and left out by the support check.
      std::memset(event, 0, sizeof *event);
      event->time = item.time;
      event->channel = channel;
      event->type = (item.status & 0xF0) == 0xA0 ? kDxiEventKeyPressure : kDxiEventChannelPressure;
      dxi_set_event_byte(*event, 10, data1);
      dxi_set_event_byte(*event, 11, data2);
      break;
    default:
      return false;
  }
  // Live notes are released at the middle velocity; live programs name no bank.
  if (event->type == kDxiEventNote) dxi_set_event_byte(*event, 12, 64);
  if (event->type == kDxiEventProgram) dxi_set_event_bank(*event, 0xFFFF);
  return true;
}

}  // namespace

DxiEventRoad::DxiEventRoad(DxiHostClock& clock, DxiInstrumentEvents& instrument, size_t capacity)
    : clock_(clock), instrument_(instrument), capacity_(capacity) {
  pending_.reserve(capacity_);
  active_.reserve(capacity_);
  ResetTempoList(kDefaultTempo);
}

int64_t DxiEventRoad::TicksToSamples(int32_t ticks) {
  return dxi_ticks_to_samples(&clock_, ticks, instrument_.GetInputSampleRate());
}

int32_t DxiEventRoad::SamplesToTicks(int64_t samples) {
  return dxi_samples_to_ticks(&clock_, samples, instrument_.GetInputSampleRate());
}

void DxiEventRoad::ClearEvents() {
  pending_.clear();
  active_.clear();
}

void DxiEventRoad::ResetTempoList(int32_t tempo) {
  tempo_list_.assign(1, DxiTempoEntry{0, tempo});
  tempo_index_ = 0;
}

void DxiEventRoad::Start(int32_t time) {
  PurgeEvents(true);
  ClearEvents();
  start_offset_ = TicksToSamples(time);
  synth_position_ = 0;
  loop_offset_ = 0;
  tempo_list_.clear();
  const int32_t count = clock_.HasTempoMap() ? clock_.TempoCount() : 0;
  for (int32_t i = 0; i < std::min(count, kMaxTempoEntries); ++i) {
    int32_t ticks = 0;
    int32_t tempo = 0;
    if (clock_.TempoAt(i, &ticks, &tempo)) {
      tempo_list_.push_back(DxiTempoEntry{TicksToSamples(ticks), tempo});
    }
  }
  if (tempo_list_.empty()) {
    ResetTempoList(kDefaultTempo);
  } else {
    tempo_index_ = clock_.TempoIndexAt(time);
  }
  playing_ = true;
}

void DxiEventRoad::Loop(int32_t first, int32_t second) {
  loop_offset_ = dxi_sample_sum(
      loop_offset_, dxi_sample_difference(TicksToSamples(second), TicksToSamples(first)));
  if (clock_.HasTempoMap()) tempo_index_ = clock_.TempoIndexAt(first);
}

void DxiEventRoad::Stop() {
  PurgeEvents(true);
  ClearEvents();
  ResetTempoList(GetCurrentTempo());
  playing_ = false;
}

int32_t DxiEventRoad::GetCurrentTempo() const {
  // The index is the host's answer: an index past the list keeps to its nearest end.
  const int32_t last = static_cast<int32_t>(tempo_list_.size()) - 1;
  if (last < 0) return kDefaultTempo;
  return tempo_list_[std::clamp(tempo_index_, 0, last)].tempo;
}

DxiTrackState& DxiEventRoad::TrackState(int32_t source_key) { return track_states_[source_key]; }

DxiResult DxiEventRoad::Enqueue(DxiQueuedEvent queued) {
  // The track's state is made here, off the streaming thread, so that a block only finds it.
  TrackState(queued.source_key);
  const DxiResult supported = instrument_.IsSupportedEvent(queued.event);
  if (dxi_failed(supported)) return supported;
  if (supported != kDxiOk) return kDxiOk;
  if (pending_.size() >= capacity_) return kDxiOutOfMemory;
  pending_.push_back(queued);
  return kDxiOk;
}

DxiResult DxiEventRoad::QueueEvent(int32_t source_key, const DxiHostEvent& event) {
  const int64_t sample_time = dxi_sample_difference(
      dxi_sample_sum(TicksToSamples(event.time), loop_offset_), start_offset_);
  return Enqueue(queued_event(event, source_key, sample_time, kDxiOriginSequenced));
}

DxiResult DxiEventRoad::QueueInput(int32_t source_key, const DxiInputItem& item) {
  DxiHostEvent event;
  if (!live_event(item, &event)) return kDxiOk;
  return Enqueue(queued_event(event, source_key, synth_position_, kDxiOriginLive));
}

void DxiEventRoad::OnNotify(const DxiNotifyMessage& message) {
  dxi_track_state_notify(TrackState(message.source_key), message);
}

DxiResult dxi_dispatch_events(DxiEventRoad& road, int32_t frames) {
  const int64_t window_end = dxi_sample_sum(road.synth_position_, frames);
  static const DxiTrackState kNoSettings;
  DxiResult result = kDxiOk;

  // Taken events leave the pending list in place; the others move up, in order.
  size_t kept = 0;
  for (size_t i = 0; i < road.pending_.size(); ++i) {
    DxiQueuedEvent queued = road.pending_[i];
    const bool due = queued.sample_time < window_end;
    const bool room = road.active_.size() < road.capacity_;
    const bool release = queued.IsNote() && dxi_event_duration(queued.event) == 0;
    if (!due || dxi_failed(result) || (!room && !release)) {
      road.pending_[kept++] = queued;
      continue;
    }
    // A release sounds nothing and no track setting refuses or moves it: it only ends the note
    // its key-down started, which is played out on the last sample of this block.
    if (release) {
      release_held_note(road.active_, queued);
      continue;
    }
    const auto found = road.track_states_.find(queued.source_key);
    const DxiTrackState& state = found != road.track_states_.end() ? found->second : kNoSettings;
    if (!dxi_track_state_apply(state, queued)) continue;
    if (queued.IsNote()) {
      const DxiResult begun = road.instrument_.BeginNote(queued, road);
      if (dxi_failed(begun)) {
        result = begun;
        continue;
      }
      if (begun != kDxiOk) continue;
    }
    road.active_.push_back(queued);
  }
  road.pending_.resize(kept);
  return result;
}

void DxiEventRoad::AdvanceSynthPosition(int32_t frames) {
  synth_position_ = dxi_sample_sum(synth_position_, frames);
}

DxiResult DxiEventRoad::PurgeEvents(bool forced) {
  DxiResult result = kDxiOk;
  size_t kept = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    DxiQueuedEvent queued = active_[i];
    bool keep = true;
    if (dxi_failed(result)) {
      keep = true;
    } else if (queued.IsNote()) {
      const DxiResult ended = instrument_.EndNote(queued, forced);
      if (dxi_failed(ended)) {
        result = ended;
      } else {
        keep = ended != kDxiOk;
      }
    } else {
      keep = queued.sample_time >= synth_position_;
    }
    if (keep) active_[kept++] = queued;
  }
  active_.resize(kept);
  return result;
}

bool DxiEventRoad::GetTransportState(double* song_position, float* tempo, bool* playing) {
  if (!clock_.HasTempoMap()) return false;
  const int64_t song =
      dxi_sample_difference(dxi_sample_sum(synth_position_, start_offset_), loop_offset_);
  int32_t change_ticks = 0;
  int32_t hundredths = 0;
  if (!clock_.TempoAt(clock_.TempoIndexAt(SamplesToTicks(song)), &change_ticks, &hundredths)) {
    return false;
  }
  *song_position = static_cast<double>(song);
  *tempo = static_cast<float>(hundredths / 100.0);
  *playing = playing_;
  return true;
}
