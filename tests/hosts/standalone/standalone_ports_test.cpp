// The silent output, the MIDI sync port and the decoding of Windows MIDI input.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/ports/win_midi_message.h"

namespace {

// What the silent output's thread hands the render callback.
struct RenderLog {
  std::mutex lock;
  std::vector<int> frames;
  std::set<std::thread::id> threads;
  std::atomic<int> calls{0};

  static int Render(intptr_t first_argument, int frame_count, float** outputs, void* user) {
    auto* log = static_cast<RenderLog*>(user);
    std::lock_guard<std::mutex> hold(log->lock);
    log->frames.push_back(frame_count);
    log->threads.insert(std::this_thread::get_id());
    for (int i = 0; i < frame_count; ++i) outputs[0][i] = outputs[1][i] = 0.5f;
    log->calls.fetch_add(1);
    return 1;
  }
};

TEST(CDummyAudioOutputPort, OneThreadRendersBlocksOf1536FramesUntilClosed) {
  RenderLog log;
  CDummyAudioOutputPort port;
  EXPECT_EQ(port.Close(), 0) << "a port never opened closes at once";
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &RenderLog::Render, &log, nullptr));
  EXPECT_FALSE(port.Init(0, nullptr, nullptr, &RenderLog::Render, &log, nullptr))
      << "one thread per port";
  EXPECT_TRUE(port.IsThreadRunning());
  while (log.calls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  port.Close();
  EXPECT_FALSE(port.IsThreadRunning()) << "Close returns once the thread has ended";
  const int calls = log.calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(log.calls.load(), calls) << "no block after Close";
  std::lock_guard<std::mutex> hold(log.lock);
  EXPECT_EQ(log.threads.size(), 1u);
  EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u);
  for (int frames : log.frames) EXPECT_EQ(frames, CDummyAudioOutputPort::kFrames);
}

TEST(CDummyAudioOutputPort, NeverRendersFasterThanRealTime) {
  RenderLog log;
  CDummyAudioOutputPort port;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &RenderLog::Render, &log, nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  port.Close();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double block_seconds = CDummyAudioOutputPort::kFrames / 44100.0;
  // The first block goes at once; each further one waits its whole duration.
  EXPECT_LE(log.calls.load(), 1 + static_cast<int>(elapsed / block_seconds));
}

TEST(CDummyAudioOutputPort, OneSilentDeviceWithFixedProperties) {
  CDummyAudioOutputPort port;
  EXPECT_EQ(port.GetDeviceCount(), 1);
  EXPECT_EQ(port.GetDeviceShortName(0), "None");
  EXPECT_EQ(port.GetDeviceName(0), "No audio output");
  EXPECT_EQ(port.GetDriverName(0), "No driver");
  EXPECT_FALSE(port.ShowControlPanel(nullptr));
  CAudioPortProperties* properties = port.GetProperties();
  ASSERT_NE(properties, nullptr);
  properties->SetBufferSize(1536);
  properties->SetSampleRate(96000);
  EXPECT_EQ(properties->GetBufferSize(), 64);
  EXPECT_EQ(properties->GetMinBufferSize(), 64);
  EXPECT_EQ(properties->GetMaxBufferSize(), 64);
  EXPECT_EQ(properties->GetBufferSizeGranularity(), 0);
  EXPECT_EQ(properties->GetSampleRate(), 44100);
  EXPECT_EQ(properties->IsContinuousRate(), 0);
  EXPECT_EQ(properties->GetFormat(), kAudioFormatFloat32);
  EXPECT_EQ(properties->GetSupportedFormats(), kAudioFormatFloat32);
  EXPECT_FALSE(properties->HasBufferSizeRange());
  EXPECT_FALSE(properties->HasSampleRateRange());
  EXPECT_TRUE(port.ApplySampleRate(48000));
  EXPECT_TRUE(port.ApplyBufferSize(128));
  EXPECT_EQ(port.GetPendingRequestCount(), 0) << "answering nobody's request counts nothing";
}

TEST(DummyOutputPace, EachBlockWaitsItsDurationAndAStallIsNotCaughtUpInABurst) {
  using Clock = DummyOutputPace::Clock;
  DummyOutputPace pace(1536, 44100);
  const Clock::duration block = pace.GetBlockDuration();
  EXPECT_NEAR(std::chrono::duration<double>(block).count(), 1536 / 44100.0, 1e-6);
  const Clock::time_point start{};
  pace.Begin(start);
  EXPECT_EQ(pace.Wait(start), Clock::duration::zero());
  pace.BlockDone(start + std::chrono::milliseconds(2));
  EXPECT_EQ(pace.Wait(start + std::chrono::milliseconds(2)), block - std::chrono::milliseconds(2));
  // A block late by a little is followed by the next on the old schedule.
  const Clock::time_point late = start + block + std::chrono::milliseconds(5);
  EXPECT_EQ(pace.Wait(late), Clock::duration::zero());
  pace.BlockDone(late);
  EXPECT_EQ(pace.Wait(late), block - std::chrono::milliseconds(5));
  // After a stall of a second the count starts afresh: no run of blocks without a wait.
  const Clock::time_point stalled = late + std::chrono::seconds(1);
  pace.BlockDone(stalled);
  EXPECT_EQ(pace.Wait(stalled), block);
}

// --- MIDI sync ------------------------------------------------------------------------------

TEST(CMidiSyncInputPort, TransportMessagesSetItsFields) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, intptr_t>> notifications;
    int song_position;
    bool running;
  } cases[] = {
      {"a new port", {}, -1, false},
      {"song position 272 then 24 clocks", {{kMidiNotifySongPosition, 272}, {kMidiNotifyClock, 24}},
       1656, false},
      {"start then 48 clocks", {{kMidiNotifyStart, 0}, {kMidiNotifyClock, 48}}, 47, true},
      {"stop", {{kMidiNotifyStart, 0}, {kMidiNotifyStop, 0}}, -1, false},
      {"continue keeps the position", {{kMidiNotifySongPosition, 16}, {kMidiNotifyContinue, 0}},
       96, true},
      {"reset", {{kMidiNotifySongPosition, 16}, {kMidiNotifyContinue, 0}, {kMidiNotifyReset, 0}},
       -1, false},
      {"a position beyond the pointer's range stays an int",
       {{kMidiNotifySongPosition, INTPTR_MAX}}, 2147483646, false},
  };
  for (const Case& c : cases) {
    CMidiSyncInputPort port;
    for (const auto& [type, value] : c.notifications) EXPECT_TRUE(port.OnNotify(type, value));
    EXPECT_EQ(port.GetSongPosition(), c.song_position) << c.name;
    EXPECT_EQ(port.IsRunning(), c.running) << c.name;
  }
  CMidiSyncInputPort port;
  EXPECT_FALSE(port.OnNotify(kMidiNotifyProgramChange, 3));
  EXPECT_FALSE(port.OnNotify(8, 0));
  EXPECT_TRUE(port.IsAvailable());
  EXPECT_FALSE(port.IsSyncSource());
}

TEST(CMidiSyncInputPort, TempoFromClocksOverSamples) {
  EXPECT_FLOAT_EQ(MidiClockTempo::TempoOf(44100, 24, 22050), 120.0f);
  EXPECT_FLOAT_EQ(MidiClockTempo::TempoOf(48000, 24, 48000), 60.0f);
  EXPECT_EQ(MidiClockTempo::TempoOf(44100, 0, 22050), 0.0f);
  EXPECT_EQ(MidiClockTempo::TempoOf(44100, 24, 0), 0.0f);
}

// Plays a running transport of clocks at a tempo in blocks, as the audio thread would: Advance
// first, then the block's clocks.
void PlayClocks(CMidiSyncInputPort& port, double tempo, int blocks, int frames, double* clock_debt) {
  const double clocks_per_frame = tempo * CMidiSyncInputPort::kClocksPerBeat / 60.0 / 44100.0;
  for (int block = 0; block < blocks; ++block) {
    port.Advance(frames, 44100.0f);
    *clock_debt += clocks_per_frame * frames;
    const int clocks = static_cast<int>(*clock_debt);
    *clock_debt -= clocks;
    if (clocks > 0) port.OnNotify(kMidiNotifyClock, clocks);
  }
}

TEST(CMidiSyncInputPort, FollowsTheClocksWhileRunning) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifySongPosition, 16);  // 96 clocks
  port.OnNotify(kMidiNotifyContinue, 0);
  port.Advance(512, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().position, 4.0) << "sixteen MIDI beats are four beats";
  EXPECT_EQ(port.GetCurrentPosition().running, 1);
  EXPECT_NEAR(port.GetNextPosition().position, 4.0 + 512 / 22050.0, 1e-6);

  double debt = 0;
  PlayClocks(port, 100.0, 400, 512, &debt);  // about 4.6 s: several estimates
  EXPECT_NEAR(port.GetCurrentPosition().tempo, 100.0f, 4.0f);
  // The position is where the clocks put it, in steps of 1/24 beat.
  const double position = port.GetCurrentPosition().position;
  EXPECT_DOUBLE_EQ(position * 24, std::round(position * 24));
  EXPECT_NEAR(position, 4.0 + 100.0 / 60.0 * 400 * 512 / 44100.0, 0.1);
}

TEST(CMidiSyncInputPort, AfterAStopThePositionMovesOnAtTheLastTempo) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifyStart, 0);
  double debt = 0;
  PlayClocks(port, 90.0, 300, 441, &debt);
  const float tempo = port.GetCurrentPosition().tempo;
  ASSERT_NEAR(tempo, 90.0f, 4.0f) << "a beat's clocks over whole blocks: within a clock";
  port.OnNotify(kMidiNotifyStop, 0);
  port.Advance(441, 44100.0f);
  EXPECT_EQ(port.GetCurrentPosition().running, 0);
  EXPECT_EQ(port.GetClocksCounted(), 0);
  const double stopped_at = port.GetCurrentPosition().position;
  for (int i = 0; i < 100; ++i) port.Advance(441, 44100.0f);
  EXPECT_NEAR(port.GetCurrentPosition().position - stopped_at, 100 * 441 * tempo / 60.0 / 44100,
              1e-3);
  EXPECT_FLOAT_EQ(port.GetCurrentPosition().tempo, tempo);
}

// A sequencer's clocks: stretches of clocks at a steady interval, each stretch's first clock one
// interval after the last clock before it (a pause is a stretch of no clocks).
struct ClockStretch {
  double seconds_per_clock;  // 0: no clocks
  double seconds;
};

// Plays the stretches in blocks of `frames` at 44.1 kHz (Advance, then the clocks that fell due
// within the block) and answers the tempo at the start of every block with the block's time.
std::vector<std::pair<double, float>> PlayStretches(CMidiSyncInputPort& port,
                                                   const std::vector<ClockStretch>& stretches,
                                                   int frames) {
  std::vector<double> clock_times;
  double start = 0.0;
  for (const ClockStretch& stretch : stretches) {
    if (stretch.seconds_per_clock > 0.0) {
      for (double t = start; t < start + stretch.seconds - 1e-9; t += stretch.seconds_per_clock) {
        clock_times.push_back(t);
      }
    }
    start += stretch.seconds;
  }
  std::vector<std::pair<double, float>> tempi;
  size_t next = 0;
  for (long block = 0; block * frames < start * 44100.0; ++block) {
    port.Advance(frames, 44100.0f);
    const double block_start = static_cast<double>(block) * frames / 44100.0;
    tempi.emplace_back(block_start, port.GetCurrentPosition().tempo);
    const double block_end = static_cast<double>(block + 1) * frames / 44100.0;
    int clocks = 0;
    while (next < clock_times.size() && clock_times[next] < block_end) ++clocks, ++next;
    if (clocks > 0) port.OnNotify(kMidiNotifyClock, clocks);
  }
  return tempi;
}

// When the clocks come back after a pause, or after a stretch of clocks far apart, the tempo
// follows them within two beats and stays within a few percent of theirs.
TEST(CMidiSyncInputPort, TheTempoFollowsTheClocksWithinTwoBeatsOfTheirReturn) {
  const double at_125 = 60.0 / 125.0 / 24.0;  // seconds a clock
  const double at_120 = 60.0 / 120.0 / 24.0;
  const struct Case {
    const char* name;
    std::vector<ClockStretch> before;  // what comes before the clocks of the last stretch
    double seconds_per_clock;          // of the last stretch: 4 s of clocks
    int frames;
    float tolerance;  // percent
  } cases[] = {
      {"125 BPM, a pause of 0.7 s", {{at_125, 4.0}, {0.0, 0.7}}, at_125, 512, 3.0f},
      {"125 BPM, a pause of 2 s", {{at_125, 4.0}, {0.0, 2.0}}, at_125, 512, 3.0f},
      {"after a clock every 3 s", {{at_125, 4.0}, {3.0, 60.0}}, at_120, 512, 3.0f},
      {"60 BPM, then 180 BPM", {{60.0 / 60.0 / 24.0, 4.0}}, 60.0 / 180.0 / 24.0, 512, 3.0f},
      {"180 BPM, then 40 BPM", {{60.0 / 180.0 / 24.0, 4.0}}, 60.0 / 40.0 / 24.0, 512, 3.0f},
      {"125 BPM in blocks of 2048, a pause of 0.7 s", {{at_125, 4.0}, {0.0, 0.7}}, at_125, 2048,
       6.0f},
  };
  for (const Case& c : cases) {
    CMidiSyncInputPort port;
    port.OnNotify(kMidiNotifyStart, 0);
    std::vector<ClockStretch> stretches = c.before;
    double returned = 0.0;
    for (const ClockStretch& stretch : c.before) returned += stretch.seconds;
    stretches.push_back({c.seconds_per_clock, 4.0});
    const float wanted = static_cast<float>(60.0 / c.seconds_per_clock / 24.0);
    const double two_beats = 2 * 24 * c.seconds_per_clock;
    float worst = 0.0f;
    double settled = returned;  // from here on within the tolerance
    for (const auto& [time, tempo] : PlayStretches(port, stretches, c.frames)) {
      ASSERT_TRUE(std::isfinite(tempo) && tempo > 0.0f) << c.name << " at " << time;
      const float off = std::fabs(tempo - wanted) * 100.0f / wanted;
      if (time >= returned && off > c.tolerance) settled = time;
      if (time < returned + two_beats) continue;
      worst = std::max(worst, off);
    }
    EXPECT_LE(worst, c.tolerance) << c.name << ": off by up to " << worst
                                  << " percent two beats after the clocks returned";
    std::printf("%s: the tempo within %.0f%% %.3f s after the clocks returned\n", c.name,
                c.tolerance, settled - returned);
  }
}

// A pause does not change the tempo: it stays what the clocks before it gave while none comes.
TEST(CMidiSyncInputPort, APauseKeepsTheTempo) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifyStart, 0);
  const double at_125 = 60.0 / 125.0 / 24.0;
  float before = 0.0f;
  for (const auto& [time, tempo] : PlayStretches(port, {{at_125, 4.0}, {0.0, 2.0}}, 512)) {
    if (time <= 4.0) {
      before = tempo;
    } else {
      ASSERT_EQ(tempo, before) << "at " << time;
    }
  }
  EXPECT_NEAR(before, 125.0f, 125.0f * 0.03f);
}

// Clocks held while the engine did not run arrive all at once: they move the song position, and
// the tempo stays what the clocks around them give.
TEST(CMidiSyncInputPort, HeldClocksMoveThePositionButTellNoTempo) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifyStart, 0);
  const double at_125 = 60.0 / 125.0 / 24.0;
  PlayStretches(port, {{at_125, 2.0}}, 512);
  const float tempo = port.GetCurrentPosition().tempo;
  const int position = port.GetSongPosition();
  EXPECT_TRUE(port.OnNotify(kMidiNotifyClock, 240, kMidiClocksHeld));
  EXPECT_EQ(port.GetSongPosition(), position + 240);
  for (const auto& [time, now] : PlayStretches(port, {{at_125, 1.0}}, 512)) {
    EXPECT_NEAR(now, tempo, tempo * 0.03f) << "at " << time;
  }
}

TEST(CMidiSyncInputPort, AFloodOfClocksInOneBlockGivesAFiniteTempo) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifyStart, 0);
  port.Advance(512, 44100.0f);
  port.OnNotify(kMidiNotifyClock, INTPTR_MAX);
  port.Advance(512, 44100.0f);
  port.Advance(512, 44100.0f);
  EXPECT_TRUE(std::isfinite(port.GetCurrentPosition().tempo));
  EXPECT_GT(port.GetCurrentPosition().tempo, 0.0f);
  EXPECT_TRUE(std::isfinite(port.GetNextPosition().position));
}

TEST(CMidiSyncInputPort, AStartWithoutClocksKeepsTheTempo) {
  CMidiSyncInputPort port;
  port.OnNotify(kMidiNotifyStart, 0);
  for (int i = 0; i < 200; ++i) port.Advance(512, 44100.0f);  // over four beats, no clock
  EXPECT_FLOAT_EQ(port.GetCurrentPosition().tempo, 120.0f) << "no clocks, no new tempo";
  EXPECT_EQ(port.GetCurrentPosition().position, 0.0) << "no clock moved the song position";
  EXPECT_TRUE(std::isfinite(port.GetNextPosition().position));
}

// --- Windows MIDI input words ------------------------------------------------------------------

TEST(WinMidiMessage, OnlyShortDataPassesAndActiveSensingNever) {
  constexpr unsigned kOpen = 0x3C1, kClose = 0x3C2, kLongData = 0x3C4, kError = 0x3C5;
  const struct {
    unsigned message;
    uintptr_t word;
    bool passes;
    t_midi_event event;
  } cases[] = {
      {kWinMidiData, 0x00403C90, true, {0, 0x90, 0x3C, 0x40}},  // note on, middle C
      {kWinMidiData, 0x007F01B0, true, {0, 0xB0, 0x01, 0x7F}},  // modulation
      {kWinMidiData, 0x000005C0, true, {0, 0xC0, 0x05, 0x00}},  // program change 6
      {kWinMidiData, 0x000000F8, true, {0, 0xF8, 0, 0}},        // a clock, one byte
      {kWinMidiData, 0x000000FE, false, {}},                    // active sensing
      {kWinMidiData, 0xFF403C90, true, {0, 0x90, 0x3C, 0x40}},  // the fourth byte is nothing
      {kOpen, 0, false, {}},
      {kClose, 0, false, {}},
      {kLongData, 0x00403C90, false, {}},
      {kError, 0x00403C90, false, {}},
  };
  for (const auto& c : cases) {
    t_midi_event event{7, 1, 2, 3};
    ASSERT_EQ(win_midi_event_of(c.message, c.word, &event), c.passes) << std::hex << c.word;
    if (!c.passes) continue;
    EXPECT_EQ(event.offset, 0);
    EXPECT_EQ(event.status, c.event.status);
    EXPECT_EQ(event.data1, c.event.data1);
    EXPECT_EQ(event.data2, c.event.data2);
  }
}

}  // namespace
