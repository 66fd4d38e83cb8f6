#pragma once
// The soft synth's event road: the host's sequenced events and live input are queued with their
// sample times, the per-track rules are applied as each block takes its events, notes are
// started, matched with their releases and kept until they have played out, and the transport
// (start, loop, stop) places everything on the synth's time line.
//
// The synth position counts samples rendered since the last start: it is the start of the next
// block. Sequenced events land on it through the host's clock (start and loop offsets applied);
// live input lands on the next block.
//
// The road takes no lock: its owner serialises every call (the filter's render lock). Nothing on
// the block path (dispatch, purge, advance) allocates: both event lists have their room from the
// start, and a track's state is made when its first event or setting is queued.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "hosts/dxi/events/dxi_host_clock.h"
#include "hosts/dxi/events/dxi_host_event.h"
#include "hosts/dxi/events/dxi_instrument_events.h"
#include "hosts/dxi/events/dxi_result.h"
#include "hosts/dxi/events/dxi_synth_time.h"
#include "hosts/dxi/events/dxi_track_state.h"

// One change of the host's tempo: where it starts in samples and the tempo the host gave.
struct DxiTempoEntry {
  int64_t sample_position;
  int32_t tempo;
};

class DxiEventRoad : public DxiSynthTime {
 public:
  // How many events may wait for their block, and how many may be taken and not yet played
  // out. A host that queues beyond the first is told it is out of memory; a block that finds
  // the second full leaves the events it cannot take waiting for the next block.
  static constexpr size_t kDefaultCapacity = 8192;
  // Tempo changes read from the host's map at start.
  static constexpr int32_t kMaxTempoEntries = 4096;

  DxiEventRoad(DxiHostClock& clock, DxiInstrumentEvents& instrument,
               size_t capacity = kDefaultCapacity);
  DxiEventRoad(const DxiEventRoad&) = delete;
  DxiEventRoad& operator=(const DxiEventRoad&) = delete;

  int64_t TicksToSamples(int32_t ticks) override;
  int32_t SamplesToTicks(int64_t samples) override;

  // Transport. Start and stop drop every queued and unfinished event (the caller silences the
  // engine); track settings survive both.
  void Start(int32_t time);
  void Loop(int32_t first, int32_t second);
  void Stop();

  // A sequenced event of a track, at its tick time. Unsupported types are dropped (kDxiOk); an
  // error of the instrument's check is answered; a full queue answers kDxiOutOfMemory.
  DxiResult QueueEvent(int32_t source_key, const DxiHostEvent& event);
  // A live MIDI message of a track, for the next block. Messages that are no channel voice
  // message are skipped.
  DxiResult QueueInput(int32_t source_key, const DxiInputItem& item);
  void OnNotify(const DxiNotifyMessage& message);
  // The track's settings, made on first sight.
  DxiTrackState& TrackState(int32_t source_key);

  // Takes the block's events (see the definition); the synth position stays.
  friend DxiResult dxi_dispatch_events(DxiEventRoad& road, int32_t frames);
  // After a block: the synth position moves on by its frames.
  void AdvanceSynthPosition(int32_t frames);
  // Lets go of the notes that have played out (all of them when forced) and of the other
  // events behind the synth position. The first error of the instrument is answered.
  DxiResult PurgeEvents(bool forced);

  // The host's song position in samples, its tempo at that position in beats per minute and
  // whether the transport plays; false without a tempo map or a tempo there.
  bool GetTransportState(double* song_position, float* tempo, bool* playing);
  // The tempo the transport was last told of (the tempo list's entry in force).
  int32_t GetCurrentTempo() const;

  const std::vector<DxiQueuedEvent>& PendingEvents() const { return pending_; }
  std::vector<DxiQueuedEvent>& ActiveEvents() { return active_; }
  const std::vector<DxiTempoEntry>& TempoList() const { return tempo_list_; }
  int64_t SynthPosition() const { return synth_position_; }
  int64_t StartOffset() const { return start_offset_; }
  int64_t LoopOffset() const { return loop_offset_; }
  bool IsPlaying() const { return playing_; }
  DxiHostClock& Clock() { return clock_; }
  size_t Capacity() const { return capacity_; }

 private:
  DxiResult Enqueue(DxiQueuedEvent queued);
  void ClearEvents();
  void ResetTempoList(int32_t tempo);

  DxiHostClock& clock_;
  DxiInstrumentEvents& instrument_;
  const size_t capacity_;
  std::vector<DxiQueuedEvent> pending_;
  std::vector<DxiQueuedEvent> active_;
  std::map<int32_t, DxiTrackState> track_states_;
  int64_t synth_position_ = 0;
  int64_t start_offset_ = 0;
  int64_t loop_offset_ = 0;
  std::vector<DxiTempoEntry> tempo_list_;
  int32_t tempo_index_ = 0;
  bool playing_ = false;
};

// Takes the events of the block [synth position, synth position + frames) and those that came
// too late for an earlier block, in queue order, onto the active list:
// - a track's rules apply (a muted note is dropped, keys and velocities moved, channels forced);
// - a note with a duration is started by the instrument (its error ends the dispatch and is
//   answered; any other answer than kDxiOk drops the note);
// - a note of duration 0 is a release: no track setting mutes or moves it; it ends the note its
//   key-down started (the first note still held from the same host key on its track, else on
//   any track, in queue order, whatever its channel), never one whose key goes down after it,
//   and is not kept itself.
DxiResult dxi_dispatch_events(DxiEventRoad& road, int32_t frames);
