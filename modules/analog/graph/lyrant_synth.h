#pragma once
// The instrument: a Synth whose graph of 27 fixed modules (ids 600 to 626) and its voice copies
// is built in code, and whose block loop knows the graph. It runs the modules in the order the
// signal flows, skips voices that fell silent and the effects once their tails have died away,
// and keeps silent voices running for a while after a parameter change so they take it up.
//
//   clock -> keyboard -> per voice: portamento -> vibrato -> string -> filter (envelope, LFO)
//   voices -> mixer -> body (soundboard) -> distortion -> equalizer -> effects (chorus, delay,
//   reverb) -> volume -> stereo output, recorder, level meters
//
// Voices after the first are private clones of the first voice's modules, so one message to a
// first-voice module reaches every voice. The application core's document creates the synth,
// calls Init, attaches it as an observer of itself and addresses modules by their fixed ids.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "kiv/core/kiv_msg.h"
#include "modular/synth.h"
#include "modules/analog/keyboard/voice_activity.h"

// The fixed modules, in the order of their ids (600 + the value).
enum class LyrantModule : int {
  clock,
  keyboard,
  gate_mixer,
  filter_lfo,
  portamento,  // the first voice's
  vibrato,
  string,
  filter_env,
  filter,
  polymixer,
  polymixer2,
  soundboard,
  body,
  signal_led,
  distortion,
  distortion_right,
  eq,
  eq_right,
  chorus,
  delay,
  reverb,
  effects,
  volume,
  stereo_out,
  recorder,
  left_level,
  right_level,
};

constexpr int kLyrantFirstModuleId = 600;
constexpr int kLyrantModuleCount = 27;
constexpr int kLyrantMaxVoices = 32;

constexpr int lyrant_module_id(LyrantModule module) {
  return kLyrantFirstModuleId + static_cast<int>(module);
}

// The per-voice modules, in the order a voice runs them.
enum class LyrantVoiceModule : int { portamento, vibrato, string, filter_env, filter };
constexpr int kLyrantVoiceModuleCount = 5;

class LyrantSynth : public Synth, public virtual KivObserver {
 public:
  // Frames every voice keeps running after a parameter change.
  static constexpr int kParameterHold = 2048;
  // The on/off parameter that several module types have.
  static constexpr int kOnOffParameter = 0xFFFF;

  // The application core constructs it with 1; the argument selects nothing.
  explicit LyrantSynth(int kind = 1);
  ~LyrantSynth() override;

  // As Synth::Init; the voice count is clamped to 1..32 and the keyboard value is the pitch-bend
  // range in semitones. The queue is where the keyboard's and the recorder's dialogs hand their
  // results.
  bool Init(intptr_t caller_value_1, intptr_t caller_value_2, KivGuiQueueWriter* notifier,
            KivSynthQueue* queue, int sample_rate, MidiContext* context, CSyncInputPort* sync,
            int voice_count, int keyboard_value, uint32_t seed) override;
  void Release() override;
  int Process(MidiContext* context, float** outputs, int frame_count, float** inputs) override;
  // Synth::ReadModuleState; afterwards the soundboard's diffusion is back at position 38. A
  // whole preset (the root's text with reset) first puts every value back to what a new
  // instrument has, so whatever the text leaves out sounds the same whatever came before.
  int ReadModuleState(int module_id, std::istream& stream, bool reset) override;
  void SetParameterFloat(int module_id, int parameter_id, float position) override;
  void SetParameterInt(int module_id, int parameter_id, int position) override;
  // Any thread: every voice keeps running for at least that many frames from the next block on.
  void HoldVoices(int frame_count) override;
  // The document's preset was modified: hold the voices.
  void OnMessage(const KivMsg& message) override;

  // Reads a module body ("name value" lines ended by "}") into the module and its voice copies.
  // With keep_on_off a module's on/off parameter survives the text. 0 for an id of no module,
  // else 1. GUI thread, processing held off.
  int ApplyParameterText(int module_id, const char* text, bool keep_on_off);
  // The first voice's string has its damper or its finger-and-fret termination on.
  bool IsDamperOn() const;
  bool IsTerminationOn() const;

  int GetVoiceCount() const { return voice_count_; }
  // The id of a fixed module; -1 until the graph is built.
  int GetModuleId(LyrantModule module) const { return module_ids_[static_cast<int>(module)]; }
  // A voice's module (null beyond the voice count or before the graph is built).
  t_module* GetVoiceModule(LyrantVoiceModule kind, int voice) const;
  const t_voice_activity& GetVoiceActivity(int voice) const { return voices_[voice]; }
  int GetActiveVoiceCount() const { return voice_table_.active_count; }
  // 0 left, 1 right.
  const t_voice_activity& GetTailActivity(int side) const { return tails_[side]; }
  int GetHoldCounter(int voice) const { return hold_counters_[voice]; }
  // The last sub-block of the final signal before the output's limiter: the volume outputs,
  // 0 left, 1 right (null before the graph is built).
  const float* GetVolumeOutput(int side) const;

 protected:
  bool BuildGraph() override;

 private:
  struct VoiceModules {
    t_module* modules[kLyrantVoiceModuleCount];
  };

  t_module* Module(LyrantModule module) const { return fixed_[static_cast<int>(module)]; }
  t_module* Voice(LyrantVoiceModule kind, int voice) const {
    return voice_modules_[voice].modules[static_cast<int>(kind)];
  }
  bool CreateModules();
  bool AddFixed(LyrantModule role, t_module* module, bool is_public);
  bool AddVoiceCopies();
  bool Wire();
  bool Link();
  bool ApplyBuildTexts();
  void ForgetModules();
  void ResetActivity(int sample_rate);

  void TakeHoldRequest();
  void RunSubBlock(int frame_count);
  void RunVoice(int voice, int frame_count);
  void AlignVoiceNoise(int voice);
  void ClearVoiceOutputs(int voice);
  void FollowVoiceLevel(int voice, int frame_count);
  void ResetVoice(int voice);
  void RunEffects(int frame_count);
  bool GetSwitch(int parameter_id) const;

  t_module* fixed_[kLyrantModuleCount] = {};
  int module_ids_[kLyrantModuleCount];
  t_module* volume_1_ = nullptr;
  VoiceModules voice_modules_[kLyrantMaxVoices] = {};

  t_voice_activity voices_[kLyrantMaxVoices];
  t_voice_activity_table voice_table_{voices_, 0, kLyrantMaxVoices};
  t_voice_activity tails_[2];
  bool tails_were_running_ = false;

  int hold_counters_[kLyrantMaxVoices] = {};
  int round_robin_ = 0;
  bool voice_ran_[kLyrantMaxVoices] = {};
  // Frames rendered since Init: the time of the sub-block's first frame.
  uint32_t frame_clock_ = 0;
  // Holds asked for since the last block (any thread); the audio thread takes them.
  std::atomic<int> hold_request_{0};

  int voice_count_ = 4;
  KivSynthQueue* queue_ = nullptr;
  // The state text of the instrument as built: every preset load starts from it.
  std::string default_state_;
};

// Follows one activity record over a run of samples (an effect tail): a sample whose magnitude
// reaches the threshold keeps the record active and restarts its countdown; below, the countdown
// runs out and the record turns inactive.
void lyrant_follow_level(t_voice_activity* record, const float* samples, int frame_count);

// The same for a voice over its output, sample by sample: a held key (gate above 0.1) counts as
// sound, and so does its source (the string) reaching the threshold; once both have stayed below
// it for more than `hold` samples, what the voice makes is set to 0 and the record turns
// inactive at the end of the run. The voice falls silent at the same sample whatever the host's
// block size. True when the record is inactive.
bool lyrant_follow_voice(t_voice_activity* record, float* samples, const float* source,
                         const float* gate, int frame_count);
