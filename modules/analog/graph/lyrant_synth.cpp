/*
 * Builds and runs a polyphonic string instrument as a graph of modules on top of the Synth base
 * class. BuildGraph creates the modules, wires them, links the inner ones and keeps their state
 * text as the default. Process splits a block into sub-blocks: clock, keyboard, gate mixer and LFO
 * run first, then the voices, then mix, body and effects, then volumes, meters and recorder.
 * Activity records decide what runs: a voice stops after a stretch of silence, and the effects
 * stop once both output sides have died away. Parameter changes raise an atomic hold request,
 * which lets silent voices run in turn so the change reaches them.
 */
#include "modules/analog/graph/lyrant_synth.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <sstream>
#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/modular.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modular/wires.h"
#include "modules/analog/common/analog_module.h"
#include "modules/analog/filters/distortion.h"
#include "modules/analog/effects/effect_presets.h"
#include "modules/analog/filters/eq_3band.h"
#include "modules/analog/output/level.h"
#include "modules/analog/effects/lyrant_body.h"
#include "modules/analog/graph/plus.h"
#include "modules/analog/effects/pm_effect_wrapper.h"
#include "modules/analog/filters/pm_multimode_filter.h"
#include "modules/analog/keyboard/pm_polyvkey.h"
#include "modules/analog/effects/pm_sync_chorus.h"
#include "modules/analog/filters/pm_sync_lfo.h"
#include "modules/analog/string/pm_vadsr.h"
#include "modules/analog/string/pm_voltage_vibrato.h"
#include "modules/analog/string/portamento.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "modules/analog/output/recorder.h"
#include "modules/analog/effects/reverberator.h"
#include "modules/analog/effects/soundboard.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/string/string_machine.h"
#include "modules/analog/effects/sync_ping_pong_delay.h"
#include "modules/analog/keyboard/transport.h"
#include "modules/analog/output/volume.h"

namespace {

using M = LyrantModule;
using V = LyrantVoiceModule;

// A gate sample at or above this counts as a held key.
constexpr float kGateHigh = 0.1f;
constexpr int kSoundboardDiffusionAfterRead = 38;
constexpr int kSoundboardPresetLimit = 4;
constexpr int kDamperOnParameter = 44;
constexpr int kTerminationOnParameter = 63;
// Tail hold in samples when the sample rate is zero, negative or above the limit tested in
// ResetActivity.
constexpr int kDefaultHold = 4000;

// The texts the build reads into the filter, its envelope and the LFO (keeping their on/off).
const char kFilterBuildText[] =
    "     drive 0           \n     slave_mode 0      \n  }                    \n";
const char kFilterEnvBuildText[] =
    "     sustain_time 1000   \n     lin_exp 0           \n     legato 0            \n"
    "     free_run 0          \n     loop 0              \n  }                      \n";
const char kFilterLfoBuildText[] =
    "    wave_polarity_param  0   \n    pulse_width_param    64  \n    phase   0                \n"
    "    do_reset_on_gate     0   \n  }                          \n";

// The table holds the inputs first and the outputs after them, and outputs are numbered from 1:
// with 3 inputs, output 1 is entry 3. Neither the number nor the module pointer is checked.
float* OutputSamples(t_module* module, int number) {
  return module->io_table[module->input_count + number - 1].samples;
}

void Run(t_module* module, int frame_count) { module->slots.process(module, frame_count); }

}  // namespace

// Only reads the samples. A loud sample restarts the countdown and a quiet one takes one off it;
// the record ends at the first quiet sample that finds the countdown at 0. From a countdown of 2,
// two quiet samples bring it to 0 and the third deactivates the record.
void lyrant_follow_level(t_voice_activity* record, const float* samples, int frame_count) {
  for (int i = 0; i < frame_count; ++i) {
    if (std::fabs(samples[i]) >= record->threshold) {
      voice_activity_activate(record);  // restarts the countdown
    } else if (record->countdown > 0) {
      --record->countdown;
    } else if (record->active) {
      voice_activity_deactivate(record);
    }
  }
}

// Mutes the voice in place, sample by sample, once gate, filter output and string output have all
// been quiet for longer than the hold. With a hold of 2, the count goes 1, 2, 3 over three quiet
// samples: the first two pass unchanged and the third becomes 0. A loud sample later in the block
// sets the count back to 0 and is heard. The result is true when the record is inactive at the
// end.
bool lyrant_follow_voice(t_voice_activity* record, float* samples, const float* source,
                         const float* gate, int frame_count) {
  // The quiet count is the voice's own: the keyboard activates a record at the start of the
  // sub-block of a note, which must not decide when the voice before it ended.
  int quiet = record->quiet;
  const float threshold = record->threshold;
  for (int i = 0; i < frame_count; ++i) {
    if (gate[i] >= kGateHigh || std::fabs(samples[i]) >= threshold ||
        std::fabs(source[i]) >= threshold) {
      quiet = 0;
    } else if (quiet <= record->hold) {
      // The count stops at hold + 1, so a long silence cannot overflow it.
      ++quiet;
    }
    if (quiet > record->hold) samples[i] = 0;
  }
  // Stored so that a silence spanning several sub-blocks is counted as one.
  record->quiet = quiet;
  // Decided on the count after the last sample: a voice that was muted for a while but sounds
  // again by the end of the block stays active.
  if (quiet > record->hold) voice_activity_deactivate(record);
  return !record->active;
}

// --- Life ---------------------------------------------------------------------------------------

LyrantSynth::LyrantSynth(int) {
  // -1 marks a role that has no module yet.
  std::fill(std::begin(module_ids_), std::end(module_ids_), -1);
  // A rate of 0 leaves both tails inactive until Init supplies a real one.
  ResetActivity(0);
}

LyrantSynth::~LyrantSynth() { Release(); }

// Voice records linked to the voice table, both tails active for the release hold.
void LyrantSynth::ResetActivity(int sample_rate) {
  // The table starts with no active voices and covers the full array, whatever the voice count in
  // use. The records are reset and pointed at it right after.
  voice_table_ = t_voice_activity_table{voices_, 0, kLyrantMaxVoices};
  for (t_voice_activity& record : voices_) {
    lyrant_voice_activity_init(&record);
    record.shared = &voice_table_;
  }
  // Six seconds of samples: 48000 gives 288000. The upper limit keeps the product at 600000000 or
  // less, well inside a 32-bit int.
  const int release_hold = sample_rate > 0 && sample_rate <= 100000000 ? 6 * sample_rate
                                                                       : kDefaultHold;
  for (t_voice_activity& tail : tails_) {
    lyrant_voice_activity_init(&tail);
    tail.hold = release_hold;
    tail.countdown = release_hold;
    tail.active = sample_rate > 0;
  }
  // Starting as true means that a first sub-block without a running tail still clears the effect
  // and body outputs once.
  tails_were_running_ = true;
  std::fill(std::begin(hold_counters_), std::end(hold_counters_), 0);
  std::fill(std::begin(voice_ran_), std::end(voice_ran_), false);
  frame_clock_ = 0;
  round_robin_ = 0;
}

bool LyrantSynth::Init(intptr_t caller_value_1, intptr_t caller_value_2,
                       KivGuiQueueWriter* notifier, KivSynthQueue* queue, int sample_rate,
                       MidiContext* context, CSyncInputPort* sync, int voice_count,
                       int keyboard_value, uint32_t seed) {
  // Init may be called again on a built instrument: the previous graph goes first, then the
  // activity state is set for the new rate.
  Release();
  ResetActivity(sample_rate);
  // The clamp guarantees at least one voice, which the modulo in RunSubBlock relies on, and no
  // more than the voice arrays hold. The count and the queue are set before the base class
  // initialises, because the graph building functions read both.
  voice_count_ = std::clamp(voice_count, 1, kLyrantMaxVoices);
  queue_ = queue;
  HoldVoices(kParameterHold);
  if (Synth::Init(caller_value_1, caller_value_2, notifier, queue, sample_rate, context, sync,
                  voice_count_, keyboard_value, seed)) {
    return true;
  }
  // After a failed start the cached pointers must not refer to a partly built graph.
  ForgetModules();
  return false;
}

void LyrantSynth::Release() {
  // The base class releases first; the module pointers kept here are then just cleared, not
  // deleted, so lookups give null instead of a module of the old graph.
  Synth::Release();
  ForgetModules();
}

void LyrantSynth::ForgetModules() {
  // An empty text also keeps ReadModuleState from replaying the defaults of a graph that is gone.
  default_state_.clear();
  std::fill(std::begin(fixed_), std::end(fixed_), nullptr);
  std::fill(std::begin(module_ids_), std::end(module_ids_), -1);
  volume_1_ = nullptr;
  for (VoiceModules& voice : voice_modules_) voice = VoiceModules{};
}

// --- The graph ----------------------------------------------------------------------------------

bool LyrantSynth::BuildGraph() {
  // The steps depend on each other: wires need the modules, and the links and I/O tables come
  // after the wires. The first failure ends the build with false.
  t_module* root = CreateRootModule();
  if (!root || !CreateModules() || !Wire() || !Link()) return false;
  if (!module_build_io_tables(GetWireShop(), root) || !BuildModuleList()) return false;
  if (!ApplyBuildTexts()) return false;
  SetSampleRate(GetSampleRate());
  // Taken last, so the defaults include what the build texts set. ReadModuleState reads this text
  // back on a reset load.
  std::ostringstream state;
  module_write_state_text(root, state);
  default_state_ = state.str();
  return true;
}

// Makes the module a child of the root under its fixed id; the record keeps its role.
bool LyrantSynth::AddFixed(LyrantModule role, t_module* module, bool is_public) {
  const int id = lyrant_module_id(role);
  // The role is recorded only after the module has joined the graph, so a failed add leaves its
  // slot null and its id at -1.
  if (!AddGraphModule(module, id, is_public)) return false;
  fixed_[static_cast<int>(role)] = module;
  module_ids_[static_cast<int>(role)] = id;
  return true;
}

// Each creator gets one text that starts with the sample rate. At 48000 with 8 voices the gate
// mixer is made from "48000 1024 8 Gate_Mixer".
bool LyrantSynth::CreateModules() {
  const std::string rate = std::to_string(GetSampleRate());
  const std::string n = std::to_string(voice_count_);
  // The keyboard takes its pitch-bend range in octaves.
  const std::string k = format_general(GetKeyboardValue() * 0.083333336f, 9);
  // The joined text is a temporary that lives only until the creator returns.
  auto make = [&](t_module* (*create)(const char*), const std::string& text) {
    return create((rate + text).c_str());
  };
  // The chain stops at the first failure, and later modules are then not created. AddVoiceCopies
  // has to follow the portamento, vibrato, string, envelope and filter, because it takes those as
  // voice 0 and clones them.
  const bool fixed =
      AddFixed(M::clock, make(transport_create, " 1024 Clock"), true) &&
      AddFixed(M::keyboard,
               make(pm_polyvkey_create, " 1024 " + k + " 0 " + n + " Keyboard"), true) &&
      AddFixed(M::gate_mixer, make(plus_create, " 1024 " + n + " Gate_Mixer"), false) &&
      AddFixed(M::filter_lfo, make(pm_sync_lfo_create, " 1024 Filter_Lfo"), true) &&
      AddFixed(M::portamento, make(portamento_create, " 1024 0.1 Portamento"), true) &&
      AddFixed(M::vibrato, make(pm_voltage_vibrato_create, " 1024 0 Vibrato"), true) &&
      AddFixed(M::string, make(string_machine_create, " 1024 String_And_Excitators"), true) &&
      AddFixed(M::filter_env, make(pm_vadsr_create, " 1024 0.1 0.1 1 0.1 0 Filter_Env"), true) &&
      AddFixed(M::filter, make(pm_multimode_filter_create, " 1024 Filter"), true) &&
      AddVoiceCopies() &&
      AddFixed(M::polymixer, make(plus_create, " 1024 " + n + " Polymixer"), false) &&
      AddFixed(M::polymixer2, make(plus_create, " 1024 " + n + " Polymixer2"), false) &&
      AddFixed(M::soundboard, make(soundboard_create, " 1024 Soundboard"), true) &&
      AddFixed(M::body, make(lyrant_body_create, " 1024 Body"), true) &&
      AddFixed(M::signal_led, make(level_create, " 1024 Signal_Led"), true) &&
      AddFixed(M::distortion, make(distortion_create, " 1024 Distortion"), true) &&
      AddFixed(M::distortion_right, make(distortion_create, " 1024 Distortion_Right"), false) &&
      AddFixed(M::eq, make(eq_3band_create, " 1024 Eq"), true) &&
      AddFixed(M::eq_right, make(eq_3band_create, " 1024 Eq_Right"), false) &&
      AddFixed(M::chorus, make(pm_sync_chorus_create, " 1024 Chorus"), true) &&
      AddFixed(M::delay, make(sync_ping_pong_delay_create, " 1024 Delay"), true) &&
      AddFixed(M::reverb, make(reverberator_create, " 1024 Reverb"), true) &&
      AddFixed(M::effects, make(pm_effect_wrapper_create, " 1024 Effects"), true) &&
      AddFixed(M::volume, make(volume_create, " 1024 0.5 Volume"), true);
  if (!fixed) return false;
  // The right-hand volume has no role of its own, so it takes the next free id and is reached
  // through volume_1_. As a clone of the left one it also receives the texts that
  // ApplyParameterText applies.
  volume_1_ = make(volume_create, " 1024 0.5 Volume_1");
  if (!AddGraphModule(volume_1_, indirection_tables_next_module_id(GetIndirectionTables()),
                      false) ||
      !module_add_clone(Module(M::volume), volume_1_)) {
    return false;
  }
  // Distortion and equaliser exist once per side. The right ones are registered as clones of the
  // left, so a text applied to the left module is read by both.
  return AddFixed(M::stereo_out, make(stereo_audio_out_create, " 1024 Stereo_Out"), true) &&
         AddFixed(M::recorder, make(recorder_create, " 1024 Recorder"), true) &&
         AddFixed(M::left_level, make(level_create, " 1024 Left_Level"), true) &&
         AddFixed(M::right_level, make(level_create, " 1024 Right_Level"), true) &&
         module_add_clone(Module(M::distortion), Module(M::distortion_right)) &&
         module_add_clone(Module(M::eq), Module(M::eq_right));
}

// Voice 0 has the fixed modules; each further voice v has private clones named with "_v".
bool LyrantSynth::AddVoiceCopies() {
  // This order must match the texts and creators below: the loops use one index for all three, so
  // a mismatch would clone a module onto one of another type.
  static constexpr LyrantModule kFirstVoice[kLyrantVoiceModuleCount] = {
      M::portamento, M::vibrato, M::string, M::filter_env, M::filter};
  for (int kind = 0; kind < kLyrantVoiceModuleCount; ++kind) {
    voice_modules_[0].modules[kind] = Module(kFirstVoice[kind]);
  }
  const std::string rate = std::to_string(GetSampleRate());
  // With a single voice this loop does nothing. At 48000, voice 1 gets "48000 1024 0.1
  // Portamento_1".
  for (int v = 1; v < voice_count_; ++v) {
    const std::string suffix = "_" + std::to_string(v);
    const std::string texts[kLyrantVoiceModuleCount] = {
        " 1024 0.1 Portamento" + suffix, " 1024 0 Vibrato" + suffix,
        " 1024 String_And_Excitators" + suffix, " 1024 0.1 0.1 1 0.1 0 Filter_Env" + suffix,
        " 1024 Filter" + suffix};
    t_module* (*const creators[kLyrantVoiceModuleCount])(const char*) = {
        portamento_create, pm_voltage_vibrato_create, string_machine_create, pm_vadsr_create,
        pm_multimode_filter_create};
    for (int kind = 0; kind < kLyrantVoiceModuleCount; ++kind) {
      t_module* copy = creators[kind]((rate + texts[kind]).c_str());
      const int id = indirection_tables_next_module_id(GetIndirectionTables());
      if (!AddGraphModule(copy, id, false) ||
          !module_add_clone(voice_modules_[0].modules[kind], copy)) {
        return false;
      }
      voice_modules_[v].modules[kind] = copy;
    }
  }
  return true;
}

// Connects outputs to inputs, both numbered from 1. The result is false at the first connection
// that does not return 1.
bool LyrantSynth::Wire() {
  struct Wire {
    t_module* from;
    int output;
    t_module* to;
    int input;
  };
  t_module* clock = Module(M::clock);
  t_module* keyboard = Module(M::keyboard);
  t_module* lfo = Module(M::filter_lfo);
  t_module* effects = Module(M::effects);
  t_module* body = Module(M::body);
  // The voices arrive as one mono mix that feeds both body inputs; left and right are separate
  // from the body's outputs on. Soundboard, chorus, delay and reverb each form a loop with the
  // module that runs them, which sends them a signal and takes their result back.
  std::vector<Wire> wires = {
      {clock, 1, keyboard, 1},
      {clock, 1, lfo, 1},
      {Module(M::gate_mixer), 1, lfo, 2},
      {Module(M::soundboard), 1, body, 3},
      {Module(M::soundboard), 2, body, 4},
      {body, 3, Module(M::soundboard), 1},
      {Module(M::polymixer), 1, body, 1},
      {Module(M::polymixer), 1, body, 2},
      {body, 1, Module(M::signal_led), 1},
      {body, 1, Module(M::distortion), 1},
      {body, 2, Module(M::distortion_right), 1},
      {Module(M::distortion), 1, Module(M::eq), 1},
      {Module(M::distortion_right), 1, Module(M::eq_right), 1},
      {clock, 1, Module(M::chorus), 1},
      {clock, 1, Module(M::delay), 1},
      {Module(M::eq), 1, effects, 1},
      {Module(M::eq_right), 1, effects, 2},
      {Module(M::chorus), 1, effects, 5},
      {Module(M::chorus), 2, effects, 6},
      {effects, 3, Module(M::chorus), 2},
      {effects, 4, Module(M::chorus), 3},
      {Module(M::delay), 1, effects, 7},
      {Module(M::delay), 2, effects, 8},
      {effects, 5, Module(M::delay), 2},
      {effects, 6, Module(M::delay), 3},
      {Module(M::reverb), 1, effects, 9},
      {Module(M::reverb), 2, effects, 10},
      {effects, 7, Module(M::reverb), 1},
      {effects, 8, Module(M::reverb), 2},
      {effects, 1, Module(M::volume), 1},
      {effects, 2, volume_1_, 1},
      {Module(M::volume), 1, Module(M::stereo_out), 1},
      {Module(M::volume), 1, Module(M::recorder), 1},
      {Module(M::volume), 1, Module(M::left_level), 1},
      {volume_1_, 1, Module(M::stereo_out), 2},
      {volume_1_, 1, Module(M::recorder), 2},
      {volume_1_, 1, Module(M::right_level), 1},
  };
  for (int v = 0; v < voice_count_; ++v) {
    const int gate = pm_polyvkey_gate_output(v);
    const int pitch = pm_polyvkey_pitch_output(v);
    const int velocity = pm_polyvkey_velocity_output(v);
    t_module* portamento = Voice(V::portamento, v);
    t_module* vibrato = Voice(V::vibrato, v);
    t_module* string = Voice(V::string, v);
    t_module* envelope = Voice(V::filter_env, v);
    t_module* filter = Voice(V::filter, v);
    // The gliding, vibrating pitch reaches the string at input 3, while string input 4 and filter
    // inputs 2 and 5 get the keyboard's pitch directly. The LFO is shared by the voices, the
    // envelope is private. Mixer inputs count from 1, so voice 2 goes to input 3.
    const Wire voice[] = {
        {keyboard, gate, Module(M::gate_mixer), v + 1},
        {keyboard, pitch, portamento, 2},
        {keyboard, gate, portamento, 3},
        {keyboard, gate, vibrato, 1},
        {portamento, 1, vibrato, 2},
        {keyboard, gate, string, 1},
        {keyboard, velocity, string, 2},
        {vibrato, 1, string, 3},
        {keyboard, pitch, string, 4},
        {keyboard, gate, envelope, 1},
        {keyboard, velocity, envelope, 2},
        {string, 1, filter, 1},
        {keyboard, pitch, filter, 2},
        {keyboard, pitch, filter, 5},
        {lfo, 1, filter, 3},
        {lfo, 1, filter, 6},
        {envelope, 1, filter, 4},
        {envelope, 1, filter, 7},
        {filter, 1, Module(M::polymixer), v + 1},
        {filter, 1, Module(M::polymixer2), v + 1},
    };
    wires.insert(wires.end(), std::begin(voice), std::end(voice));
  }
  for (const Wire& wire : wires) {
    if (module_connect(wire.from, wire.output, wire.to, wire.input) != 1) return false;
  }
  return true;
}

// The keyboard's voice table and dialog queue, the recorder's queue, and the inner modules of
// the body and the effects wrapper (which run them: the block loop leaves them out).
bool LyrantSynth::Link() {
  t_module* keyboard = Module(M::keyboard);
  const t_control_args table = control_args_object(&voice_table_);
  if (keyboard->slots.control(keyboard, control_voice_table, &table) != 1) return false;
  pm_polyvkey_set_synth_queue(keyboard, queue_);
  recorder_set_synth_queue(Module(M::recorder), queue_);

  t_module* body = Module(M::body);
  const t_control_link board[1] = {{Module(M::soundboard), nullptr, kSoundboardPresetLimit}};
  const t_control_args board_args = control_args_links(board, 1);
  if (body->slots.control(body, control_link_modules, &board_args) != 1) return false;

  t_module* effects = Module(M::effects);
  // Chorus, delay, reverb is also the order of their wires at the wrapper: inputs 5-6, 7-8 and
  // 9-10, outputs 3-4, 5-6 and 7-8.
  const t_control_link chain[3] = {{Module(M::chorus), chorus_presets, kChorusPresetCount},
                                   {Module(M::delay), delay_presets, kDelayPresetCount},
                                   {Module(M::reverb), reverb_presets, kReverbPresetCount}};
  const t_control_args chain_args = control_args_links(chain, 3);
  return effects->slots.control(effects, control_link_modules, &chain_args) == 1;
}

bool LyrantSynth::ApplyBuildTexts() {
  // The texts also go to the clones, so the filter and envelope of every voice start with the same
  // values.
  return ApplyParameterText(GetModuleId(M::filter), kFilterBuildText, true) &&
         ApplyParameterText(GetModuleId(M::filter_env), kFilterEnvBuildText, true) &&
         ApplyParameterText(GetModuleId(M::filter_lfo), kFilterLfoBuildText, true);
}

// Side 0 is left and every other value is right; null without a graph. The buffer is rewritten by
// each sub-block, so after a longer block it holds just the last part.
const float* LyrantSynth::GetVolumeOutput(int side) const {
  t_module* volume = side == 0 ? Module(M::volume) : volume_1_;
  return volume ? OutputSamples(volume, 1) : nullptr;
}

t_module* LyrantSynth::GetVoiceModule(LyrantVoiceModule kind, int voice) const {
  if (voice < 0 || voice >= voice_count_) return nullptr;
  return Voice(kind, voice);
}

// --- Parameters and state -----------------------------------------------------------------------

int LyrantSynth::ApplyParameterText(int module_id, const char* text, bool keep_on_off) {
  // Returns 0 for an unknown module or a null text and 1 otherwise; 1 does not tell whether the
  // text was understood. The switch has to be fetched before the text is read, since the text may
  // change it.
  t_module* module = module_find_by_id(module_id, GetRootModule());
  if (!module || !text) return 0;
  t_message on_off{};
  const bool keep =
      keep_on_off && module->slots.get_parameter(module, kOnOffParameter, &on_off) == 0;
  {
    std::istringstream stream(text);
    module->slots.read_state(module, stream);
  }
  if (keep) {
    // The text may have switched it: the module's own state, with the switch put back, is read
    // once more so every value derived from the switch agrees with it.
    t_message message = on_off;
    module->slots.receive_message(module, &message);
    std::ostringstream own;
    module->slots.write_state(module, own, "   ");
    // The closing brace is added by hand because the reader is given a body that ends with one, as
    // in the build texts.
    own << "}\n";
    std::istringstream back(own.str());
    module->slots.read_state(module, back);
  }
  // Each clone gets a fresh stream, as reading uses one up, and its own copy of the message, which
  // is passed by non-const pointer. With the switch kept, clones take the main module's setting,
  // not their own earlier one.
  for (t_clone_node* node = module->clones; node; node = node->next) {
    std::istringstream stream(text);
    node->clone->slots.read_state(node->clone, stream);
    if (keep) {
      t_message message = on_off;
      node->clone->slots.receive_message(node->clone, &message);
    }
  }
  return 1;
}

int LyrantSynth::ReadModuleState(int module_id, std::istream& stream, bool reset) {
  t_module* root = GetRootModule();
  // The defaults go in before the new text, so a value the text leaves out ends up as in a new
  // instrument. This applies to the root only; a reset load of a single module skips it.
  if (reset && root && module_id == root->id && !default_state_.empty()) {
    // The same locks hold for both texts: a locked section keeps its values, and a flagged load
    // puts only locked sections back to what a new instrument has.
    std::istringstream defaults(default_state_);
    module_read_state_text(root, defaults);
  }
  const int result = Synth::ReadModuleState(module_id, stream, reset);
  // Sent after every read, whichever module was read and whatever the result, so a diffusion value
  // from a loaded text does not last.
  if (t_module* board = Module(M::soundboard)) {
    t_message diffusion =
        message_make(message_int, soundboard_diffusion, board->id, kSoundboardDiffusionAfterRead);
    board->slots.receive_message(board, &diffusion);
  }
  return result;
}

void LyrantSynth::SetParameterFloat(int module_id, int parameter_id, float position) {
  // Silent voices normally do not run, so without a hold they would not work the new value into
  // their state before their next note.
  HoldVoices(kParameterHold);
  Synth::SetParameterFloat(module_id, parameter_id, position);
}

void LyrantSynth::SetParameterInt(int module_id, int parameter_id, int position) {
  HoldVoices(kParameterHold);
  Synth::SetParameterInt(module_id, parameter_id, position);
}

// Raises the pending request to the larger value without a lock: with 4000 pending, a request for
// 1000 changes nothing. A failed exchange reloads current and the test is repeated. Relaxed order
// is enough because the number guards no other data.
void LyrantSynth::HoldVoices(int frame_count) {
  int current = hold_request_.load(std::memory_order_relaxed);
  while (current < frame_count &&
         !hold_request_.compare_exchange_weak(current, frame_count, std::memory_order_relaxed)) {
  }
}

void LyrantSynth::OnMessage(const KivMsg& message) {
  if (dynamic_cast<const PrepatchedPresetModifyMsg*>(&message)) HoldVoices(kParameterHold);
}

// Voice 0 answers for the instrument. A missing graph, an unknown parameter or a value without a
// position reads as off.
bool LyrantSynth::GetSwitch(int parameter_id) const {
  t_module* string = Voice(V::string, 0);
  t_message message{};
  float position = 0;
  return string && string->slots.get_parameter(string, parameter_id, &message) == 0 &&
         analog_message_position(message, &position) && position > 0;
}

bool LyrantSynth::IsDamperOn() const { return GetSwitch(kDamperOnParameter); }

bool LyrantSynth::IsTerminationOn() const { return GetSwitch(kTerminationOnParameter); }

// --- Blocks -------------------------------------------------------------------------------------

int LyrantSynth::Process(MidiContext* context, float** outputs, int frame_count, float** inputs) {
  // Whatever goes wrong inside a block is logged, never shown in a box.
  KivRealtimeThreadScope realtime;
  // Without a graph the outputs are left as they were passed in.
  if (!GetRootModule()) return 1;
  // Panel changes arrive through the queue, not the setters: they hold the voices here.
  if (DrainParameterQueue() > 0) HoldVoices(kParameterHold);
  // Comes after the queue is drained, so a hold raised just above already counts in this block.
  TakeHoldRequest();
  AttachPorts(context, outputs, inputs);
  // Full sub-blocks first, then the remainder. A block of zero frames runs no modules but still
  // processes the MIDI links.
  for (int remaining = frame_count; remaining > 0;) {
    const int frames = std::min(kSubBlockSize, remaining);
    RunSubBlock(frames);
    remaining -= frames;
  }
  ProcessMidiLinks(context);
  return 1;
}

void LyrantSynth::TakeHoldRequest() {
  // Reading and clearing in one step means a request arriving at the same moment is either taken
  // now or left for the next block, never lost.
  const int hold = hold_request_.exchange(0, std::memory_order_relaxed);
  if (hold <= 0) return;
  for (int& counter : hold_counters_) counter = std::max(counter, hold);
}

void LyrantSynth::RunSubBlock(int frame_count) {
  // These run before the voices, which read their outputs. The keyboard also activates voice
  // records, so a new note sounds within this same sub-block.
  for (M module : {M::clock, M::keyboard, M::gate_mixer, M::filter_lfo}) {
    Run(Module(module), frame_count);
  }
  for (int v = 0; v < voice_count_; ++v) {
    t_voice_activity& record = voices_[v];
    if (record.active) {
      RunVoice(v, frame_count);
      voice_ran_[v] = true;
      FollowVoiceLevel(v, frame_count);
      // Reached once per ending, as the next sub-block finds the record inactive. voice_ran_ stays
      // true here, which makes that next sub-block clear the outputs.
      if (!record.active) ResetVoice(v);
      hold_counters_[v] = std::max(hold_counters_[v] - frame_count, 0);
      continue;
    }
    // A silent voice runs in turn while it is held, so a parameter change reaches its state;
    // what it makes is not heard.
    if (v == round_robin_ && hold_counters_[v] > 0) {
      RunVoice(v, frame_count);
      hold_counters_[v] = std::max(hold_counters_[v] - frame_count, 0);
      voice_ran_[v] = true;
    }
    // The mixers read every voice's filter output, so a voice that has stopped or ran just for its
    // hold must be zeroed before RunEffects. Once is enough, since nothing writes the buffer until
    // the voice runs again.
    if (voice_ran_[v]) {
      voice_ran_[v] = false;
      ClearVoiceOutputs(v);
    }
  }
  round_robin_ = (round_robin_ + 1) % voice_count_;
  // Advanced after the voices, so all of them see the same start time in one sub-block.
  frame_clock_ += static_cast<uint32_t>(frame_count);

  // Wakes the tails before RunEffects tests them, so the first sub-block of a note already passes
  // through the effects.
  if (voice_table_.active_count > 0) {
    for (t_voice_activity& tail : tails_) {
      if (!tail.active) voice_activity_activate(&tail);
    }
  }
  RunEffects(frame_count);
  for (t_module* module : {Module(M::volume), volume_1_, Module(M::signal_led),
                           Module(M::left_level), Module(M::right_level), Module(M::stereo_out),
                           Module(M::recorder)}) {
    Run(module, frame_count);
  }
  // The tails count down only when no voice is active. Each side is followed by itself on the
  // wrapper's output, and the effects go on until both have ended.
  if (voice_table_.active_count == 0) {
    for (int side = 0; side < 2; ++side) {
      if (tails_[side].active) {
        lyrant_follow_level(&tails_[side], OutputSamples(Module(M::effects), side + 1),
                            frame_count);
      }
    }
  }
}

// A voice that did not run in the last sub-block resumes: its filter takes the modulation as it
// stands (the LFO moved on meanwhile) instead of muting the new note's attack for the jump.
void LyrantSynth::RunVoice(int voice, int frame_count) {
  if (!voice_ran_[voice]) pm_multimode_filter_resume(Voice(V::filter, voice));
  AlignVoiceNoise(voice);
  // The modules are stored in signal order, portamento first and filter last, so each reads what
  // the earlier ones made in this sub-block.
  for (t_module* module : voice_modules_[voice].modules) Run(module, frame_count);
}

// The voice's filter takes one noise value per sample: the entry of the sample's time. How long
// a voice ran before a note (a longer block runs it from the block's start) then never moves the
// note's samples in their last bits. (The string starts its own noise afresh with each note.)
void LyrantSynth::AlignVoiceNoise(int voice) {
  // At clock 0 the unsigned subtraction wraps round and the mask picks the last entry. The mask
  // requires a table size that is a power of two, which also keeps the sequence unbroken when the
  // clock itself wraps.
  Voice(V::filter, voice)->noise_index = (frame_clock_ - 1u) & (kDenormalNoiseSize - 1);
}

void LyrantSynth::ClearVoiceOutputs(int voice) {
  for (V kind : {V::string, V::filter}) {
    float* samples = OutputSamples(Voice(kind, voice), 1);
    // Clears the full buffer even after a short sub-block, so no old samples are left for a longer
    // one.
    std::fill(samples, samples + kSubBlockSize, 0.0f);
  }
}

// Only a released voice can fall silent: a held key counts as sound, and so does its string while
// it rings, so that a string counts as stopped (its next note starts from rest) from the sample
// its voice falls silent, whether the voice runs on to the end of a longer block or not.
void LyrantSynth::FollowVoiceLevel(int voice, int frame_count) {
  // The keyboard has already run in this sub-block, so the gate lines up with the voice's samples.
  const float* gate = OutputSamples(Module(M::keyboard), pm_polyvkey_gate_output(voice));
  lyrant_follow_voice(&voices_[voice], OutputSamples(Voice(V::filter, voice), 1),
                      OutputSamples(Voice(V::string, voice), 1), gate, frame_count);
}

void LyrantSynth::ResetVoice(int voice) {
  // Just the envelope is reset; the other modules of the voice keep their state.
  t_module* envelope = Voice(V::filter_env, voice);
  envelope->slots.reset(envelope);
}

// The mix, body and effects run while either tail sounds. Once both have died away, the outputs
// that the modules still running read (the volumes and the signal meter) are cleared, so they
// do not take the last sub-block again and again.
void LyrantSynth::RunEffects(int frame_count) {
  // One live side is enough to keep the whole chain running, because body and effects handle both
  // sides together.
  const bool running = tails_[0].active || tails_[1].active;
  if (running) {
    for (M module : {M::polymixer, M::polymixer2, M::body, M::distortion, M::distortion_right,
                     M::eq, M::eq_right, M::effects}) {
      Run(Module(module), frame_count);
    }
  } else if (tails_were_running_) {
    // Done only in the sub-block where running turns false. The volumes read the effects outputs
    // and the signal meter reads the body.
    for (M module : {M::effects, M::body}) {
      for (int side = 1; side <= 2; ++side) {
        float* samples = OutputSamples(Module(module), side);
        std::fill(samples, samples + kSubBlockSize, 0.0f);
      }
    }
  }
  tails_were_running_ = running;
}
