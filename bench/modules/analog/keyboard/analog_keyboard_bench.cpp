// The keyboard and the transport clock as the audio thread runs them: one 1024-frame block of
// the synth, under the floating-point guard, with 32 voices idle, all playing (a pitch bend
// moving, so every voice writes every sample), and with four unison copies; and the Scala
// reader on a 53-tone file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "modules/analog/keyboard/tuning_scala.h"
#include "tests/modules/analog/keyboard/instrument_test_synth.h"

namespace {

constexpr int kFrames = 1024;

struct KeyboardRig {
  explicit KeyboardRig(int voices) {
    context = midi_context_create();
    synth = std::make_unique<InstrumentTestSynth>();
    synth->keyboard_header = " 1024 0.083333336 0 " + std::to_string(voices) + " Keyboard";
    if (!synth->Start(context)) std::abort();
  }
  ~KeyboardRig() {
    synth.reset();
    midi_context_destroy(context);
  }
  void Note(int note) {
    midi_context_add_event(context, t_midi_event{0, 0x90, static_cast<uint8_t>(note), 100});
  }
  void Bend(int value) {
    midi_context_add_event(context, t_midi_event{0, 0xE0, static_cast<uint8_t>(value & 0x7F),
                                                 static_cast<uint8_t>(value >> 7)});
  }

  MidiContext* context;
  std::unique_ptr<InstrumentTestSynth> synth;
};

void BM_KeyboardIdle(benchmark::State& state) {
  KeyboardRig rig(32);
  for (auto _ : state) rig.synth->Block(rig.context, kFrames);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_KeyboardIdle);

void BM_KeyboardThirtyTwoVoicesBending(benchmark::State& state) {
  KeyboardRig rig(32);
  for (int n = 0; n < 32; ++n) rig.Note(40 + n);
  rig.synth->Block(rig.context, kFrames);
  int bend = 0;
  for (auto _ : state) {
    rig.Bend(bend = (bend + 997) % 16384);
    rig.synth->Block(rig.context, kFrames);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_KeyboardThirtyTwoVoicesBending);

void BM_KeyboardUnisonFourCopies(benchmark::State& state) {
  KeyboardRig rig(32);
  rig.synth->SetParameterInt(InstrumentTestSynth::kKeyboardId, 7, 2);  // unisson_mode 2
  rig.synth->Block(rig.context, kFrames);
  for (int n = 0; n < 8; ++n) rig.Note(48 + n);
  for (auto _ : state) rig.synth->Block(rig.context, kFrames);
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_KeyboardUnisonFourCopies);

void BM_ScalaLoad53Tones(benchmark::State& state) {
  std::ifstream file(std::string(LYRANT_SCALA_FIXTURES) + "et53.scl", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  auto scale = std::make_unique<CTuningScala>();
  for (auto _ : state) {
    std::istringstream stream(content);
    benchmark::DoNotOptimize(scale->Load(stream, "et53.scl"));
  }
}
BENCHMARK(BM_ScalaLoad53Tones);

}  // namespace
