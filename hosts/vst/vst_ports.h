#pragma once
// The ports of the VST form, the simplest of the system: one audio output that renders straight
// into the host's buffers, one MIDI input fed from the host's event lists, and a sync input that
// reads the host's time information once per block.

#include <atomic>

#include "hosts/vst/layer/vst_abi.h"
#include "modular/sync_input_port.h"
#include "vek/audio_port_manager/audio_port.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/audio_port_manager/port_factory.h"
#include "vek/audio_port_manager/template_audio_in_source.h"

class AudioEffectX;

// The host's block: the size and rate the host last set.
class CVstAudioPortProperties : public CAudioPortProperties {
 public:
  int GetBufferSize() const override { return buffer_size_; }
  void SetBufferSize(int frames) override { buffer_size_ = frames; }
  int GetSampleRate() const override { return sample_rate_.load(std::memory_order_relaxed); }
  void SetSampleRate(int hz) override { sample_rate_.store(hz, std::memory_order_relaxed); }
  int GetSupportedFormats() const override { return GetFormat(); }
  int GetFormat() const override { return kAudioFormatFloat32; }

 private:
  int buffer_size_ = 1024;
  std::atomic<int> sample_rate_{44100};
};

using VstAudioInSource = TemplateAudioInSource<float, 1, 0, 1>;

class CVstAudioOutputPort : public CAudioPort {
 public:
  bool ApplySampleRate(int hz) override;
  CAudioPortProperties* GetProperties() override { return &properties_; }
  AudioInSource* GetAudioInSource() override { return &source_; }

  // Audio thread: renders one block into the host's two output channels (nothing unless both
  // are there). input_count is the number of input channels the effect declared: only then may
  // the host's input list be read.
  void Render(float** inputs, int input_count, float** outputs, int frames);

 private:
  CVstAudioPortProperties properties_;
  VstAudioInSource source_;
};

class CVstMidiInputPort : public CMidiInputPort {
 public:
  // Audio thread: queues the list's MIDI messages with their frame offsets; other kinds of
  // event (system exclusive among them) are ignored.
  void ProcessEvents(const VstEvents* events);
};

// The MIDI message a host's event carries, at its frame offset (never before the block); false
// for other kinds of event.
bool vst_midi_record(const VstEvent* event, t_midi_event* out);

class CVstSyncInputPort : public CSyncInputPort {
 public:
  // The host's transport is read through the effect from Bind until Bind(null).
  void Bind(AudioEffectX* effect) { effect_.store(effect, std::memory_order_release); }
  bool IsAvailable() const override { return true; }
  // Once per block, before the synth runs: the host's tempo, transport and position.
  void Advance(int frame_count, float sample_rate) override;

  // What Advance asks the host for: tempo and musical position, and whether it plays.
  static constexpr int32_t kTimeRequest = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;

 private:
  std::atomic<AudioEffectX*> effect_{nullptr};
};

class CVstPortFactory : public CPortFactory {
 public:
  CAudioPort* CreateAudioOutputPort(int index) override { return new CVstAudioOutputPort(); }
  CMidiInputPort* CreateMidiInputPort() override { return new CVstMidiInputPort(); }
  CSyncInputPort* CreateSyncInputPort() override { return new CVstSyncInputPort(); }
  int GetAudioOutputPortCount() override { return output_port_count_; }
  bool EnumerateAudioPorts() override;

 private:
  int output_port_count_ = 0;
};
