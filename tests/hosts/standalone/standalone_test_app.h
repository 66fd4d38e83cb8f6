#pragma once
// The standalone program's application for tests: the program's own classes with an identity
// of the test's (settings and user library apart from every other test), synths of a fixed seed,
// and a record of the program changes it applied.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/standalone/prepatched_standalone_registry.h"
#include "hosts/standalone/vek_standalone.h"
#include "kiv/core/kiv_message.h"
#include "kiv/services/kiv_queue_sink.h"

class StandaloneTestRegistry : public PrepatchedStandaloneRegistry {
 public:
  // A fresh identity; with the unique part of an earlier one, that one's settings and library.
  explicit StandaloneTestRegistry(const std::string& unique = NewUnique(),
                                  const std::string& installation = DefaultInstallation());
  ~StandaloneTestRegistry() override;

  static std::string NewUnique();
  // The build tree's folder of the shipped library (none in the concurrency tree).
  static std::string DefaultInstallation();

  // The settings and the user's folder stay for a later object of the identity.
  void KeepOnExit() { keep_ = true; }
  const std::string& GetUnique() const { return unique_; }
  std::string UserLibraryPath() const;

 private:
  std::string unique_;
  bool keep_ = false;
};

// A three-byte MIDI message due at the start of a block of the audio output.
struct ScriptedMidiMessage {
  long block;
  uint8_t bytes[3];
};

class KivSynthQueue;

class TestStandalone : public VekStandalone {
 public:
  static constexpr uint32_t kSeed = 7;

  // The window goes, then the sprites it drew, as in the program.
  ~TestStandalone() override;

  SynthDocument* CreateDocument() override;
  // A scripted stream plays on the audio thread as the MIDI input ports deliver it: each message
  // enters the MIDI input queue just before the block it is due in (the script's block 0 is the
  // first one after Play), so that an offline render of the same messages in the same blocks
  // compares sample for sample. Until Play, a held application renders silence without running
  // the synth.
  bool ProcessAudio(intptr_t first_argument, int frame_count, float** outputs) override;
  // The test machine's load is no reason to skip blocks.
  double MeasureBlockMicroseconds() const override { return 0.0; }
  void Hold() { held_.store(true); }
  // From the next block: the script, then `last` into the synth's queue before block `last_block`.
  void Play(std::vector<ScriptedMidiMessage> script, long last_block, KivSynthQueue* queue,
            const t_message& last);
  // Blocks played since Play.
  long GetScriptBlock() const { return script_block_.load(); }
  // The output of the first `frames` frames after the next Play, per channel (room made here);
  // complete once WaitForScriptBlock has seen them played.
  void Record(size_t frames);
  const std::vector<float>& Recorded(int channel) const { return recorded_[channel]; }
  // The loudest sample the output played since the last call.
  float TakePeak() { return peak_.exchange(0.0f); }
  // Until `block` blocks have played since Play; false when the output has not played them within
  // a minute (the test then says how far it got, rather than wait for ever).
  bool WaitForScriptBlock(long block) const;
  // The program's window (none in the native build).
  VekWindowStandalone* CreateMainWindow() override;
  void OnProgramChange(int channel, int program) override;

  using VekStandalone::StartApplication;

  uint32_t seed = kSeed;
  // Channel and program of each change applied, in order.
  std::vector<std::pair<int, int>> program_changes;

 private:
  std::atomic<bool> held_{false};
  std::vector<ScriptedMidiMessage> script_;
  long last_block_ = 0;
  KivSynthQueue* last_queue_ = nullptr;
  t_message last_{};
  std::atomic<long> script_block_{0};
  std::vector<float> recorded_[2];
  size_t recorded_frames_ = 0;  // the audio thread's
  std::atomic<float> peak_{0.0f};
};

// A panel that counts the synth's reports it receives (and frees their texts).
struct CountingPanel : KivQueueMessageSink {
  void OnQueueMessage(const t_message& message) override {
    t_message owned = message;
    message_free_text(&owned);
    ++received;
  }
  int received = 0;
};
