#pragma once
// The plug-in side for the host's tests: a small synth on our VST 2 layer whose output tells
// what it received. While a note sounds, the left channel holds Level x velocity / 127 and the
// right channel note / 128, from the note-on's frame to the note-off's frame; silence
// otherwise. Each block asks the host for its time, and effVendorSpecific answers what the
// probe saw (kProbe* queries) or makes it call the host.
//
// Parameters: 0 "Level" (default 1), 1 a name and display longer than any limit, 2 "Hold" (a
// switch). Four programs "Probe 1" to "Probe 4". The chunk is the text
// "probe level=<float> hold=<0|1> program=<n>"; any other chunk changes nothing.

#include <cstdint>

#include "hosts/vst/layer/audio_effect_x.h"

class ProbeEffect : public AudioEffectX {
 public:
  static constexpr int kProgramCount = 4;
  static constexpr int kParameterCount = 3;
  static constexpr int kMaxEvents = 256;
  static constexpr int32_t kUniqueId = vst_four_chars('L', 'y', 'P', 'b');

  // effVendorSpecific queries (index), answering what the probe saw.
  static constexpr int32_t kProbeEventCount = vst_four_chars('e', 'v', 't', 's');
  static constexpr int32_t kProbePpqMilli = vst_four_chars('p', 'p', 'q', ' ');
  static constexpr int32_t kProbeTempoMilli = vst_four_chars('t', 'e', 'm', 'p');
  static constexpr int32_t kProbePlaying = vst_four_chars('p', 'l', 'a', 'y');
  static constexpr int32_t kProbeOpenCount = vst_four_chars('o', 'p', 'e', 'n');
  // Automates parameter 0 to value / 1000 inside an edit gesture.
  static constexpr int32_t kProbeAutomate = vst_four_chars('a', 'u', 't', 'o');

  explicit ProbeEffect(audioMasterCallback host);

  void open() override { ++open_count_; }
  void processReplacing(float** inputs, float** outputs, int32_t frames) override;
  int32_t processEvents(VstEvents* events) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  void getParameterName(int32_t index, char* text) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterLabel(int32_t index, char* text) override;
  void setProgram(int32_t program) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  int32_t getChunk(void** data, bool is_preset) override;
  int32_t setChunk(void* data, int32_t byte_count, bool is_preset) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t canDo(const char* text) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

 private:
  struct Note {
    int frame;
    uint8_t status;
    uint8_t key;
    uint8_t velocity;
  };

  float level_ = 1.0f;
  bool hold_ = false;
  Note pending_[kMaxEvents];
  int pending_count_ = 0;
  int events_received_ = 0;
  float left_ = 0.0f;
  float right_ = 0.0f;
  uint8_t sounding_key_ = 0;
  bool sounding_ = false;
  double last_ppq_ = -1.0;
  double last_tempo_ = -1.0;
  bool last_playing_ = false;
  int open_count_ = 0;
  char chunk_[128] = {};
};
