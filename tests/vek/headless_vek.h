#pragma once
// The application object of a headless host, for tests: the headless ports, program changes
// queued for the test to drain, documents the test hands in, a scripted CPU load, and a settings
// object with a product identity of its own (so parallel test programs never share settings or
// a library folder).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiv/services/audio_port_mgr_registry.h"
#include "kiv/services/kiv_gui_queue.h"
#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "tests/vek/headless_ports.h"
#include "vek/prepatched_registry.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_registry.h"

// The host form's settings object, with an identity unique to this test run.
class TestRegistry : public PrepatchedRegistry, public VekRegistry, public AudioPortMgrRegistry {
 public:
  // A fresh application name and product key; the installation folder is the build tree's
  // (where the shipped library was generated).
  TestRegistry();
  // The identity of a test in another process, whose user data stays (that test removes it).
  TestRegistry(const std::string& application_name, const std::string& product_key);
  ~TestRegistry() override;

  using PrepatchedRegistry::InitIdentity;
  bool InitIdentityAs(const std::string& application_name, const std::string& product_key) {
    return PrepatchedRegistry::InitIdentity(application_name, product_key);
  }
  // The user's library file of this identity (none yet: the folder is fresh).
  std::string UserLibraryPath() const;
  const std::string& ApplicationName() const { return application_name_; }
  const std::string& ProductKey() const { return product_key_; }

 private:
  void Adopt(const std::string& application_name, const std::string& product_key);
  void RemoveUserData();
  std::string application_name_;
  std::string product_key_;
  bool owns_user_data_ = true;
};

class HeadlessParameterSet : public VekParameterSet {
 public:
  KivGuiQueueWriter* GetGuiQueueWriter() override { return &writer; }
  void RegisterParameter(const VekParameterKey& key) override { registered.push_back(key); }
  KivSplitGuiQueueWriter writer;
  std::vector<VekParameterKey> registered;
};

class Vek;

// A document whose "synth" is a function of the test: it fills the block (by default with a
// constant level on both channels) and may fail.
class TestDocument : public SynthDocument {
 public:
  using Renderer = std::function<bool(int frames, float** outputs)>;
  explicit TestDocument(Vek* vek = nullptr) : vek_(vek) {}

  void Close() override;
  bool Process(intptr_t, int frames, float** outputs) override;
  bool SetPolyphony(int voices) override {
    polyphony = voices;
    return true;
  }
  void SetSampleRate(int rate, bool rebuild) override {
    SynthDocument::SetSampleRate(rate, rebuild);
    sample_rate = rate;
    rebuilt = rebuild;
    ++sample_rate_changes;
  }
  void ToggleCompare() override { ++compare_toggles; }

  float level = 1.0f;
  Renderer renderer;
  int process_calls = 0;
  int polyphony = 0;
  int sample_rate = 0;
  bool rebuilt = false;
  int sample_rate_changes = 0;
  int compare_toggles = 0;
  bool closed = false;
  // What Close found of its application: the library, the MIDI context and the output port
  // still there.
  bool closed_with_everything = false;

 private:
  Vek* vek_;
};

class HeadlessVek : public Vek {
 public:
  explicit HeadlessVek(bool plug_in = true, int sample_rate = 44100,
                       std::vector<HeadlessDevice> devices = {{"Headless"}})
      : Vek(plug_in), sample_rate_(sample_rate), devices_(std::move(devices)) {}
  ~HeadlessVek() override;

  bool ProcessAudio(intptr_t first_argument, int frames, float** outputs) override {
    last_frames_ = frames;
    return Vek::ProcessAudio(first_argument, frames, outputs);
  }
  bool PostMidiPortNotify(const MidiPortNotify& notify) override {
    return notifications.Push(notify);
  }
  CPortFactory* CreatePortFactory() override;
  SynthDocument* CreateDocument() override { return new TestDocument(this); }
  VekParameterSet* CreateParameterSet() override { return new HeadlessParameterSet(); }

  // The ports alone, as Start brings them up (no library).
  bool StartPortsOnly();
  // Makes a document of the test current (processing suspended meanwhile).
  TestDocument* AddTestDocument(std::unique_ptr<TestDocument> document = nullptr);
  void SelectDocument(SynthDocument* document);

  HeadlessPortFactory* Factory() const;
  HeadlessAudioOutputPort* OutputPort();
  // One block through the output port's render callback, as a device would run it.
  int Render(int frames, float* left, float* right);
  // Feeds a short message to the first MIDI input (opened on first use).
  void PostMidi(int offset, uint8_t status, uint8_t data1, uint8_t data2);

  // The CPU load the next blocks measure, in percent of the block's duration (by default the
  // stopwatch's real measurement).
  void ScriptLoad(std::vector<double> percents) { scripted_loads_ = std::move(percents); }
  bool registration_keys_down = false;
  bool scripted_sync = false;
  bool factory_enumerates = true;

  KivInterruptSafeQueue<MidiPortNotify> notifications{1024};

 protected:
  double MeasureBlockMicroseconds() const override;
  bool AreRegistrationKeysDown() const override { return registration_keys_down; }

 private:
  int sample_rate_;
  std::vector<HeadlessDevice> devices_;
  mutable std::vector<double> scripted_loads_;
  int last_frames_ = 0;
};
