#pragma once
// Plays the host and the instrument side around the soft synth's event road: a scripted clock
// (a tempo map of tempo changes and, when switched on, a time converter of a fixed number of
// samples per tick), an instrument side with a rate of the test's choosing, and a MIDI sink that
// records what the road sends. RunBlock runs one block as the filter does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "hosts/dxi/events/dxi_event_road.h"
#include "hosts/dxi/events/dxi_midi_conversion.h"

class ScriptedHostClock : public DxiHostClock {
 public:
  bool tempo_map = true;
  int32_t ticks_per_beat = 960;
  // {tick of the change, tempo in hundredths of beats per minute}, in order.
  std::vector<std::pair<int32_t, int32_t>> tempos{{0, 12000}};
  bool converter = false;
  int64_t samples_per_tick = 10;
  int converter_calls = 0;

  bool HasTimeConverter() const override { return converter; }
  bool ConvertTime(int32_t from, int64_t value, int32_t to, int64_t* converted) override {
    ++converter_calls;
    if (from == kDxiTimeTicks && to == kDxiTimeSamples) {
      *converted = value * samples_per_tick;
    } else if (from == kDxiTimeSamples && to == kDxiTimeTicks) {
      *converted = value / samples_per_tick;
    } else {
      return false;
    }
    return true;
  }

  bool HasTempoMap() const override { return tempo_map; }
  int32_t TicksToMilliseconds(int32_t ticks) override {
    return static_cast<int32_t>(std::floor(SecondsAt(ticks) * 1000.0 + 1e-9));
  }
  int32_t MillisecondsToTicks(int32_t milliseconds) override {
    // The first tick at or after the milliseconds (tempo maps are short).
    int32_t low = 0;
    int32_t high = 1 << 30;
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (SecondsAt(middle) * 1000.0 >= milliseconds - 1e-9) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }
  int32_t TempoIndexAt(int32_t ticks) override {
    int32_t index = 0;
    for (size_t i = 0; i < tempos.size(); ++i) {
      if (tempos[i].first <= ticks) index = static_cast<int32_t>(i);
    }
    return index;
  }
  int32_t TempoCount() override { return static_cast<int32_t>(tempos.size()); }
  bool TempoAt(int32_t index, int32_t* ticks, int32_t* tempo) override {
    if (index < 0 || index >= TempoCount()) return false;
    *ticks = tempos[index].first;
    *tempo = tempos[index].second;
    return true;
  }

 private:
  double SecondsAt(int32_t ticks) const {
    double seconds = 0.0;
    for (size_t i = 0; i < tempos.size() && tempos[i].first < ticks; ++i) {
      const int32_t end = i + 1 < tempos.size() ? std::min(tempos[i + 1].first, ticks) : ticks;
      const double beats = static_cast<double>(end - tempos[i].first) / ticks_per_beat;
      seconds += beats * 60.0 * 100.0 / tempos[i].second;
    }
    return seconds;
  }
};

class TestInstrument : public DxiInstrumentEvents {
 public:
  int32_t sample_rate = 44100;
  DxiResult begin_answer = kDxiOk;  // kDxiOk: the usual start

  int32_t GetInputSampleRate() const override { return sample_rate; }
  DxiResult BeginNote(DxiQueuedEvent& event, DxiSynthTime& time) override {
    if (begin_answer != kDxiOk) return begin_answer;
    return DxiInstrumentEvents::BeginNote(event, time);
  }
};

class RecordingSink : public DxiMidiSink {
 public:
  std::vector<t_midi_event> events;
  void PostEvent(const t_midi_event& event) override { events.push_back(event); }
};

// One block as the filter runs it: take the block's events, convert them, move on, let go of
// what has played out. Answers the first failure.
inline DxiResult RunBlock(DxiEventRoad& road, int32_t frames, DxiMidiSink& sink) {
  DxiResult result = dxi_dispatch_events(road, frames);
  if (dxi_failed(result)) return result;
  result = dxi_convert_events(road.ActiveEvents(), road.SynthPosition(), frames, sink);
  road.AdvanceSynthPosition(frames);
  const DxiResult purged = road.PurgeEvents(false);
  return dxi_failed(result) ? result : purged;
}
