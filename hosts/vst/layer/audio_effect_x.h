#pragma once
// The VST 2.x requests on top of AudioEffect: events, program names by index, pins, parameter
// properties, names of the product and its maker, capabilities, MIDI program names, and the
// host calls that came with them (time information, edit gestures, display updates). As in the
// base, arguments are checked and texts cut to the interface's limits before and after the
// virtual calls.

#include <cstdint>

#include "hosts/vst/layer/audio_effect.h"

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback host, int32_t program_count, int32_t parameter_count);

  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

  // --- Requests of the host, VST 2 ---
  // The events of the next block; events is not null. Answers 1 when they were taken.
  virtual int32_t processEvents(VstEvents* events) { return 0; }
  virtual bool canParameterBeAutomated(int32_t index) { return true; }
  virtual bool string2parameter(int32_t index, const char* text) { return false; }
  // index is not checked against the program count: effects answer false outside it.
  virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) { return false; }
  virtual bool copyProgram(int32_t destination) { return false; }
  // properties is not null and zeroed; labels are cut to their fields.
  virtual bool getInputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual VstPlugCategory getPlugCategory();
  virtual bool setBypass(bool on) { return false; }
  // Texts: the buffer is large; the host receives the interface's limit of each.
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual int32_t getVendorVersion() { return 0; }
  virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) { return 0; }
  // 1 yes, -1 no, 0 do not know.
  virtual int32_t canDo(const char* text) { return 0; }
  virtual int32_t getGetTailSize() { return 0; }
  // index is a parameter; properties is not null and zeroed.
  virtual bool getParameterProperties(int32_t index, VstParameterProperties* properties) {
    return false;
  }
  virtual int32_t getVstVersion() { return kVstVersion; }
  // properties is not null; its program index is the host's, the rest is zeroed.
  virtual int32_t getMidiProgramName(int32_t channel, MidiProgramName* name) { return 0; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }
  virtual int32_t startProcess() { return 0; }
  virtual int32_t stopProcess() { return 0; }
  virtual int32_t getNumMidiInputChannels() { return 0; }
  virtual int32_t getNumMidiOutputChannels() { return 0; }

  // --- Set-up ---
  void isSynth(bool state = true) { SetFlag(effFlagsIsSynth, state); }
  void noTail(bool state = true) { SetFlag(effFlagsNoSoundInStop, state); }

  // --- Requests to the host ---
  // The host's transport for the wanted kVst*Valid flags; null when the host tells nothing.
  VstTimeInfo* getTimeInfo(int32_t filter);
  // Asks for MIDI events (a request of VST 2.0 that 2.4 hosts take as given).
  bool wantEvents(int32_t filter = 1);
  bool sendVstEventsToHost(VstEvents* events);
  // The edit gesture around setParameterAutomated calls.
  bool beginEdit(int32_t index);
  bool endEdit(int32_t index);
  // The host should read names, values and programs again.
  bool updateDisplay();
  bool ioChanged();
  bool sizeWindow(int32_t width, int32_t height);
  // 1 yes, -1 no, 0 do not know.
  int32_t canHostDo(const char* text);
  VstProcessLevel getCurrentProcessLevel();
};
