// The cost of one string voice per sample: the string with its exciter, damper and
// finger-and-fret termination, fed by portamento and vibrato, beside its envelope, for each
// exciter type; and, in the same program, STK's Bowed and Plucked instruments as the
// reference. A voice plays notes of about a second, struck again and again, at 44.1 kHz.
//
// BM_NewtonSweep reports the most Newton steps any sample needed over a sweep of velocity and
// of the exciter's, the damper's and the finger's stiffness (the solvers stop at 101).

#include <benchmark/benchmark.h>

#include <Bowed.h>
#include <Plucked.h>
#include <Stk.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "modules/analog/string/pm_vadsr.h"
#include "modules/analog/string/pm_voltage_vibrato.h"
#include "modules/analog/string/portamento.h"
#include "modules/analog/string/string_machine.h"
#include "tests/modules/analog/module_driver.h"
#include "tests/support/wired_rig.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
// A note lasts this many blocks, the last eighth of them released.
constexpr int kNoteBlocks = 172;

// The string panel's default settings of each exciter, with the damper and termination on.
const char* const kExciterSettings[] = {
    "exxcitator_type 0 bow_force 0.0611384 bow_velocity 0.0169179 bow_vc 0.0181904 "
    "fx_kbd 0.155206 fx_vel 2.16948 sx_kbd 0.1 sx_vel 0 vx_kbd 0.1 vx_vel 2.44581",
    "exxcitator_type 1 hammer_mass 0.000904332 hammer_stiffness 243123 hammer_damping 1.60223 "
    "hammer_velocity 1.49014 fx_kbd 0.680853 fx_kbd_inv -1 fx_vel 0.1 sx_kbd 0.1 "
    "sx_vel 5.22603 vx_kbd 0.1 vx_vel 3.23526",
    "exxcitator_type 2 hammer_mass 0.00179412 hammer_stiffness 1.07522e+008 hammer_damping "
    "38.254 hammer_velocity 0.375667 fx_kbd 0.680853 fx_kbd_inv -1 fx_vel 0 sx_kbd 0.1 "
    "sx_vel 0 vx_kbd 0.1 vx_vel 2.44581",
    "exxcitator_type 3 plectrum_velocity 0.207782 plectrum_protrusion 0.00181904 "
    "plectrum_damping 3.89539 plectrum_stiffness 1.0559e+006 fx_kbd 0.389116 fx_kbd_inv -1 "
    "fx_vel 2.54552 sx_kbd 0.1 sx_vel 0 vx_kbd 0 vx_vel 3.23526",
    "exxcitator_type 4",
};
const char* const kExciterNames[] = {"bow", "hammer 1", "hammer 2", "plectrum", "injection"};

void ReadState(t_module* module, const std::string& lines) {
  std::istringstream stream(lines + "\n}\n");
  module->slots.read_state(module, stream);
}

// One voice wired as the instrument wires it: the keyboard's gate, velocity and pitch into
// the portamento, the vibrato, the string and the envelope.
class Voice {
 public:
  // With `contacts` the damper and the finger-and-fret termination are on.
  Voice(const char* exciter_settings, bool contacts) {
    keyboard_ = rig_.Add<t_module>(module_create("0 3 Keyboard"));
    t_module* portamento = rig_.Add<t_module>(portamento_create("44100 1024 0.19637 Portamento"));
    t_module* vibrato = rig_.Add<t_module>(pm_voltage_vibrato_create("44100 1024 0 Vibrato"));
    string_ = rig_.Add<t_module>(string_machine_create("44100 1024 String_And_Excitators"));
    t_module* envelope =
        rig_.Add<t_module>(pm_vadsr_create("44100 1024 0.1 0.1 1 0.1 0 Filter_Env"));
    ReadState(portamento, "time 0.19637 on_off 1 prop_cst 1 legato 0");
    ReadState(vibrato, "delay 0.2 fade 0.2 rate 5.00984 amount 0.01 modwheel_depth 0.01");
    ReadState(string_, std::string(exciter_settings) +
                           (contacts ? " damper_on 1 termination_on 1" : ""));
    ReadState(envelope, "attack 0.1 decay 0.1 sustain 1 release 0.363693 lin_exp 1");
    constexpr int kGate = 1, kVelocity = 2, kPitch = 3;
    rig_.Connect(keyboard_, kPitch, portamento, portamento_pitch);
    rig_.Connect(keyboard_, kGate, portamento, portamento_gate);
    rig_.Connect(keyboard_, kGate, vibrato, vibrato_gate);
    rig_.Connect(portamento, portamento_output, vibrato, vibrato_pitch);
    rig_.Connect(keyboard_, kGate, string_, string_machine_gate);
    rig_.Connect(keyboard_, kVelocity, string_, string_machine_velocity);
    rig_.Connect(vibrato, vibrato_output, string_, string_machine_pitch);
    rig_.Connect(keyboard_, kPitch, string_, string_machine_key_pitch);
    rig_.Connect(keyboard_, kGate, envelope, vadsr_gate);
    rig_.Connect(keyboard_, kVelocity, envelope, vadsr_velocity);
    rig_.Collect(string_, string_machine_output, 1);
    rig_.Collect(envelope, vadsr_output, 1);
    rig_.Build();
    modules_ = {portamento, vibrato, string_, envelope};
  }

  // The next block of a sequence of notes walking over three octaves.
  void Block() {
    const int in_note = block_ % kNoteBlocks;
    if (in_note == 0) note_ = 36 + (note_ - 36 + 7) % 37;
    Set(1, in_note < kNoteBlocks * 7 / 8 ? 1.0f : 0.0f);
    Set(2, 0.3f + 0.02f * static_cast<float>(note_ % 30));
    Set(3, static_cast<float>(note_ - 60) / 12.0f);
    for (t_module* module : modules_) module->slots.process(module, kBlock);
    ++block_;
  }

  const float* sound() const { return WiredRig::Output(string_, string_machine_output); }

 private:
  void Set(int output, float value) {
    float* samples = WiredRig::Output(keyboard_, output);
    std::fill(samples, samples + kBlock, value);
  }

  WiredRig rig_;
  t_module* keyboard_ = nullptr;
  t_module* string_ = nullptr;
  std::vector<t_module*> modules_;
  int block_ = 0;
  int note_ = 60;
};

void BM_StringVoice(benchmark::State& state) {
  KivFpuGuard guard;
  const int exciter = static_cast<int>(state.range(0));
  const bool contacts = state.range(1) != 0;
  state.SetLabel(std::string(kExciterNames[exciter]) +
                 (contacts ? ", damper and termination" : ", plain ends"));
  Voice voice(kExciterSettings[exciter], contacts);
  for (auto _ : state) {
    voice.Block();
    benchmark::DoNotOptimize(voice.sound());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Every exciter with the damper and termination; the bow also without them, as STK's Bowed
// has neither.
BENCHMARK(BM_StringVoice)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// STK's instruments, one sample per tick() as they are meant to be driven, over the same note
// pattern.
template <class Instrument>
void BM_Stk(benchmark::State& state) {
  KivFpuGuard guard;
  stk::Stk::setSampleRate(kRate);
  Instrument instrument(20.0);
  int block = 0;
  int note = 60;
  float sink = 0;
  for (auto _ : state) {
    const int in_note = block % kNoteBlocks;
    if (in_note == 0) {
      note = 36 + (note - 36 + 7) % 37;
      instrument.noteOn(440.0 * std::exp2((note - 69) / 12.0), 0.8);
    } else if (in_note == kNoteBlocks * 7 / 8) {
      instrument.noteOff(0.5);
    }
    for (int n = 0; n < kBlock; ++n) sink += static_cast<float>(instrument.tick());
    ++block;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Stk, stk::Bowed)->Name("BM_StkBowed")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Stk, stk::Plucked)->Name("BM_StkPlucked")->Unit(benchmark::kMicrosecond);

// The most Newton steps over velocity 0..1 and the whole range of the exciter's (id 14), the
// damper's (33), the finger's (69) and the fret's (80) stiffness, at four notes, with each
// exciter's default settings and the damper and termination on.
void BM_NewtonSweep(benchmark::State& state) {
  KivFpuGuard guard;
  int contact = 0;
  int termination = 0;
  for (auto _ : state) {
    for (const char* settings : kExciterSettings) {
      for (int stiffness_id : {14, 33, 69, 80}) {
        for (int position = 0; position <= 127; position += 9) {
          for (float velocity : {0.0f, 0.5f, 1.0f}) {
            for (int note : {36, 60, 84, 96}) {
              ModuleDriver driver(string_machine_create("44100 1024 String_And_Excitators"),
                                  kBlock);
              t_module* string = driver.module();
              ReadState(string, std::string(settings) + " damper_on 1 termination_on 1");
              driver.Send(stiffness_id, position);
              driver.Fill(string_machine_gate, 1);
              driver.Fill(string_machine_velocity, velocity);
              driver.Fill(string_machine_pitch, static_cast<float>(note - 60) / 12.0f);
              driver.Fill(string_machine_key_pitch, static_cast<float>(note - 60) / 12.0f);
              for (int block = 0; block < 24; ++block) {
                if (block == 16) driver.Fill(string_machine_gate, 0);
                driver.Process();
              }
              const StringNewtonStats& newton =
                  static_cast<t_string_machine*>(string)->string.contacts.newton;
              contact = std::max(contact, newton.contact_worst);
              termination = std::max(termination, newton.termination_worst);
            }
          }
        }
      }
    }
  }
  state.counters["worst_contact_steps"] = contact;
  state.counters["worst_termination_steps"] = termination;
}
BENCHMARK(BM_NewtonSweep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
