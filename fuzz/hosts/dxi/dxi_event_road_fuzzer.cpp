// The soft synth's event road under any sequence of host calls: sequenced events of any type,
// time and duration (late ones too), live MIDI of any status, track settings, loops, starts,
// stops, clocks with and without a converter or input rate, and blocks of any length. After
// every block both queues stay within their bounds, nothing due is left waiting (unless the
// block found no room for it on the active list), every message lies in its block and is a
// valid channel message, and no note sounds that the road does not hold. Once the host stops
// queueing, every note with a duration ends by itself; after the transport stops nothing is
// held.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "tests/hosts/dxi/dxi_road_harness.h"

namespace {

// Names the broken rule before stopping.
#define require(condition)                                                   \
  do {                                                                       \
    if (!(condition)) {                                                      \
      std::fprintf(stderr, "broken at line %d: %s\n", __LINE__, #condition); \
      std::abort();                                                          \
    }                                                                        \
  } while (false)

// What the engine would be sounding: note-ons less note-offs per channel and key. The filter
// silences the engine whenever the transport starts or stops.
class SoundingModel : public DxiMidiSink {
 public:
  void BeginBlock(int32_t block_frames) { frames = block_frames; }

  void PostEvent(const t_midi_event& event) override {
    require(event.offset >= 0 && event.offset < frames);
    require(event.status >= 0x80 && event.status < 0xF0);
    require(event.data1 < 0x80 && event.data2 < 0x80);
    if ((event.status & 0xF0) == 0x90) {
      int& count = sounding_[{event.status & 0x0F, event.data1}];
      count = event.data2 != 0 ? count + 1 : (count > 0 ? count - 1 : 0);
    }
  }

  int Sounding() const {
    int total = 0;
    for (const auto& [key, count] : sounding_) total += count;
    return total;
  }
  void AllNotesOff() { sounding_.clear(); }

 private:
  int32_t frames = 0;
  std::map<std::pair<int, int>, int> sounding_;
};

bool finite_note(const DxiQueuedEvent& event) {
  return event.IsNote() && dxi_event_duration(event.event) != kDxiHeldNote;
}

class Session {
 public:
  explicit Session(FuzzedDataProvider& input) : input_(input) {
    clock_.converter = input_.ConsumeBool();
    clock_.samples_per_tick = input_.ConsumeIntegralInRange<int64_t>(1, 8);
    clock_.tempos.clear();
    int32_t tick = 0;
    for (int i = input_.ConsumeIntegralInRange(1, 3); i > 0; --i) {
      clock_.tempos.emplace_back(tick, input_.ConsumeIntegralInRange(3000, 30000));
      tick += input_.ConsumeIntegralInRange(1, 20000);
    }
    const int32_t rates[] = {44100, 48000, 22050, 0};
    instrument_.sample_rate = rates[input_.ConsumeIntegralInRange(0, 3)];
  }

  void Run() {
    while (input_.remaining_bytes() > 0) Step();
    Drain();
    Stop();
  }

 private:
  int32_t Now() { return road_.SamplesToTicks(road_.SynthPosition() + road_.StartOffset()); }
  int32_t SomeTime() { return Now() + input_.ConsumeIntegralInRange(-4000, 30000); }

  uint32_t SomeDuration() {
    switch (input_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return 0;
      case 1:
        return kDxiHeldNote;
      default:
        return input_.ConsumeIntegralInRange<uint32_t>(1, 20000);
    }
  }

  void Step() {
    const int32_t track = input_.ConsumeIntegralInRange(0, 3);
    switch (input_.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1: {
        const DxiHostEvent note = dxi_note_event(SomeTime(), input_.ConsumeIntegral<uint8_t>(),
                                                 input_.ConsumeIntegral<uint8_t>(),
                                                 input_.ConsumeIntegral<uint8_t>(), SomeDuration());
        Queue(track, note);
        break;
      }
      case 2: {
        DxiHostEvent event = dxi_controller_event(SomeTime(), input_.ConsumeIntegral<uint8_t>(),
                                                  input_.ConsumeIntegral<uint8_t>(),
                                                  input_.ConsumeIntegral<uint8_t>());
        event.type = input_.ConsumeIntegralInRange<uint32_t>(1, 6);
        dxi_set_event_pitch(event, input_.ConsumeIntegral<int16_t>());
        Queue(track, event);
        break;
      }
      case 3: {
        const DxiInputItem item{SomeTime(), input_.ConsumeIntegral<uint8_t>(),
                                input_.ConsumeIntegral<uint8_t>(),
                                input_.ConsumeIntegral<uint8_t>()};
        const DxiResult result = road_.QueueInput(track, item);
        require(result == kDxiOk || result == kDxiOutOfMemory);
        break;
      }
      case 4:
        road_.OnNotify(DxiNotifyMessage{input_.ConsumeIntegralInRange(0, 7), track,
                                        input_.ConsumeIntegral<uint8_t>(),
                                        input_.ConsumeIntegral<uint8_t>()});
        break;
      case 5:
      case 6:
      case 7:
        Block(input_.ConsumeIntegralInRange(0, 4096));
        break;
      case 8:
        road_.Loop(SomeTime(), SomeTime());
        break;
      default:
        if (input_.ConsumeBool()) {
          Stop();
        } else {
          sounding_.AllNotesOff();
          road_.Start(SomeTime());
          require(road_.PendingEvents().empty() && road_.ActiveEvents().empty());
        }
        break;
    }
  }

  void Queue(int32_t track, const DxiHostEvent& event) {
    const DxiResult result = road_.QueueEvent(track, event);
    require(result == kDxiOk || result == kDxiOutOfMemory);
  }

  void Block(int32_t frames) {
    // The filter renders nothing for an empty block.
    if (frames <= 0) return;
    sounding_.BeginBlock(frames);
    // The block's steps as the filter runs them (RunBlock), with a look at the active list
    // once the block has taken its events.
    require(dxi_dispatch_events(road_, frames) == kDxiOk);
    const bool active_full = road_.ActiveEvents().size() >= road_.Capacity();
    require(dxi_convert_events(road_.ActiveEvents(), road_.SynthPosition(), frames, sounding_) ==
            kDxiOk);
    road_.AdvanceSynthPosition(frames);
    require(road_.PurgeEvents(false) == kDxiOk);
    require(road_.PendingEvents().size() <= road_.Capacity());
    require(road_.ActiveEvents().size() <= road_.Capacity());
    // Nothing due waits for a later block, unless the active list had no room for it (then it
    // plays at the start of a later block, once notes have played out).
    if (!active_full) {
      for (const DxiQueuedEvent& event : road_.PendingEvents()) {
        require(event.sample_time >= road_.SynthPosition());
      }
    }
    int held = 0;
    for (const DxiQueuedEvent& event : road_.ActiveEvents()) {
      if (!event.IsNote()) continue;
      require(event.started && event.progress.played < event.progress.length);
      ++held;
    }
    require(sounding_.Sounding() <= held);
  }

  // No more events: the notes with a duration play out; held notes never released stay.
  void Drain() {
    // Events the host placed far ahead (a wild loop) are not waited for. One that is nearer
    // comes due within the horizon's blocks, and a note it starts ends within 64 blocks (20000
    // ticks at the slowest tempo); so the budget lets every event the road holds play out, one
    // after the other.
    constexpr int64_t kHorizon = int64_t{1} << 22;
    constexpr int32_t kFrames = 32768;
    constexpr size_t kBlocksPerEvent = kHorizon / kFrames + 64;
    const size_t budget =
        kBlocksPerEvent * (road_.PendingEvents().size() + road_.ActiveEvents().size() + 1);
    for (size_t i = 0; i < budget; ++i) {
      bool playing_out = false;
      for (const DxiQueuedEvent& event : road_.ActiveEvents()) playing_out |= finite_note(event);
      bool coming = false;
      for (const DxiQueuedEvent& event : road_.PendingEvents()) {
        coming |= event.sample_time < road_.SynthPosition() + kHorizon;
      }
      if (!playing_out && !coming) return;
      // Held notes filling the active list keep what is due waiting: nothing changes any more.
      if (!playing_out && road_.ActiveEvents().size() >= road_.Capacity()) break;
      Block(kFrames);
    }
    if (road_.PendingEvents().empty()) {
      for (const DxiQueuedEvent& event : road_.ActiveEvents()) require(!finite_note(event));
    }
  }

  void Stop() {
    sounding_.AllNotesOff();
    road_.Stop();
    require(road_.PendingEvents().empty() && road_.ActiveEvents().empty());
    require(!road_.IsPlaying());
  }

  FuzzedDataProvider& input_;
  ScriptedHostClock clock_;
  TestInstrument instrument_;
  // Small lists, so that full ones are met often.
  DxiEventRoad road_{clock_, instrument_, 48};
  SoundingModel sounding_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Session session(input);
  session.Run();
  return 0;
}
