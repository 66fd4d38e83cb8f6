#pragma once
// One instance of the plug-in in the host: the kit's base of every process. The host's side
// makes it through the group (CEffectGroup::CreateProcess), hands it MIDI and renders through it
// on its audio thread, and deletes it.
//
// MIDI events and render calls come from the one thread that renders; everything else from any
// other thread.

#include <cstdint>
#include <vector>

#include "hosts/rtas/kit/kit_midi_event.h"

// An effect type of the plug-in: the channel layout it serves and its identity.
struct RtasEffectType {
  uint32_t type_id;
  uint32_t product_id;
  int32_t inputs;
  int32_t outputs;
};

class CEffectProcess {
 public:
  // The most MIDI events one render call takes; further ones are dropped.
  static constexpr int kMaxMidiEvents = 1024;

  virtual ~CEffectProcess();
  CEffectProcess(const CEffectProcess&) = delete;
  CEffectProcess& operator=(const CEffectProcess&) = delete;

  virtual uint32_t GetTypeID() const;
  virtual int32_t GetInputCount() const;
  virtual int32_t GetOutputCount() const;
  // Whether construction finished: only such a process is handed to the host.
  virtual bool IsInitialized() const;

  // A MIDI message for the coming render call, `offset` frames into it. False when the call
  // has all the events it can take.
  virtual bool AddMidiEvent(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2);
  // Renders `frames` frames into the layout's outputs. Inputs and outputs hold one channel per
  // channel of the layout; a null channel is silence in and nowhere out.
  virtual void Render(const float* const* inputs, float* const* outputs, int32_t frames) = 0;

 protected:
  CEffectProcess(const RtasEffectType& type, double host_sample_rate);

  const RtasEffectType& GetType() const { return type_; }
  // The rate the host runs at, as the host told it (0 when it did not).
  double GetHostSampleRate() const { return host_sample_rate_; }
  void SetInitialized() { initialized_ = true; }

  // The events of the coming render call, in order of their offsets.
  const KitMidiEvent* GetMidiEvents() const { return events_.data(); }
  int GetMidiEventCount() const { return event_count_; }
  void ClearMidiEvents() { event_count_ = 0; }

 private:
  RtasEffectType type_;
  double host_sample_rate_;
  bool initialized_ = false;
  std::vector<KitMidiEvent> events_;
  int event_count_ = 0;
};
