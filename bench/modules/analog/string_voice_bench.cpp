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
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "modules/analog/pm_vadsr.h"
#include "modules/analog/pm_voltage_vibrato.h"
#include "modules/analog/portamento.h"
#include "modules/analog/string_machine.h"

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

// Points a record's inputs and outputs at the given buffers (the record frees the table).
void Wire(t_module* module, std::vector<float*> buffers) {
  module->io_table = static_cast<t_module_io*>(std::calloc(buffers.size(), sizeof(t_module_io)));
  for (size_t k = 0; k < buffers.size(); ++k) module->io_table[k].samples = buffers[k];
}

// One voice as the instrument wires it.
class Voice {
 public:
  // With `contacts` the damper and the finger-and-fret termination are on.
  Voice(const char* exciter_settings, bool contacts)
      : portamento_(portamento_create("44100 1024 0.19637 Portamento")),
        vibrato_(pm_voltage_vibrato_create("44100 1024 0 Vibrato")),
        string_(string_machine_create("44100 1024 String_And_Excitators")),
        envelope_(pm_vadsr_create("44100 1024 0.1 0.1 1 0.1 0 Filter_Env")) {
    ReadState(portamento_, "time 0.19637 on_off 1 prop_cst 1 legato 0");
    ReadState(vibrato_, "delay 0.2 fade 0.2 rate 5.00984 amount 0.01 modwheel_depth 0.01");
    ReadState(string_, std::string(exciter_settings) +
                           (contacts ? " damper_on 1 termination_on 1" : ""));
    ReadState(envelope_, "attack 0.1 decay 0.1 sustain 1 release 0.363693 lin_exp 1");
    for (auto* buffer : {&gate_, &velocity_, &key_pitch_, &glided_, &pitch_, &sound_, &scratch_,
                         &level_}) {
      buffer->assign(kBlock, 0.0f);
    }
    Wire(portamento_, {scratch_.data(), key_pitch_.data(), gate_.data(), glided_.data()});
    Wire(vibrato_, {gate_.data(), glided_.data(), pitch_.data()});
    Wire(string_, {gate_.data(), velocity_.data(), pitch_.data(), key_pitch_.data(),
                   sound_.data(), scratch_.data(), scratch_.data()});
    Wire(envelope_, {gate_.data(), velocity_.data(), level_.data()});
  }
  ~Voice() {
    for (t_module* module : {portamento_, vibrato_, string_, envelope_}) {
      module_destroy_tree(module);
    }
  }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // The next block of a sequence of notes walking over three octaves.
  void Block() {
    const int in_note = block_ % kNoteBlocks;
    if (in_note == 0) note_ = 36 + (note_ - 36 + 7) % 37;
    std::fill(gate_.begin(), gate_.end(), in_note < kNoteBlocks * 7 / 8 ? 1.0f : 0.0f);
    std::fill(velocity_.begin(), velocity_.end(), 0.3f + 0.02f * static_cast<float>(note_ % 30));
    std::fill(key_pitch_.begin(), key_pitch_.end(), static_cast<float>(note_ - 60) / 12.0f);
    for (t_module* module : {portamento_, vibrato_, string_, envelope_}) {
      module->slots.process(module, kBlock);
    }
    ++block_;
  }

  const StringNewtonStats& newton() const {
    return static_cast<t_string_machine*>(string_)->string.contacts.newton;
  }
  const std::vector<float>& sound() const { return sound_; }

 private:
  t_module* portamento_;
  t_module* vibrato_;
  t_module* string_;
  t_module* envelope_;
  std::vector<float> gate_, velocity_, key_pitch_, glided_, pitch_, sound_, scratch_, level_;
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
    benchmark::DoNotOptimize(voice.sound().data());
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
              t_module* string = string_machine_create("44100 1024 String_And_Excitators");
              ReadState(string, std::string(settings) + " damper_on 1 termination_on 1");
              t_message message = message_make(message_int, stiffness_id, 0, position);
              string->slots.receive_message(string, &message);
              std::vector<float> gate(kBlock, 1.0f), vel(kBlock, velocity),
                  pitch(kBlock, static_cast<float>(note - 60) / 12.0f), out(kBlock);
              Wire(string, {gate.data(), vel.data(), pitch.data(), pitch.data(), out.data(),
                            out.data(), out.data()});
              for (int block = 0; block < 24; ++block) {
                if (block == 16) std::fill(gate.begin(), gate.end(), 0.0f);
                string->slots.process(string, kBlock);
              }
              const StringNewtonStats& newton =
                  static_cast<t_string_machine*>(string)->string.contacts.newton;
              contact = std::max(contact, newton.contact_worst);
              termination = std::max(termination, newton.termination_worst);
              module_destroy_tree(string);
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
