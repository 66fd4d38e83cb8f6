#pragma once
// The plug-in side of the VST 2 interface: an effect object behind the effect record a host
// receives. The record's functions lead here; the dispatcher turns each request into a virtual
// call that a derived effect overrides (AudioEffectX adds the 2.x requests).
//
// Everything a host passes is checked here, once, before a derived effect sees it: indexes
// outside the parameter or program range, null pointers, sizes and rates that make no sense and
// unknown requests answer 0 and change nothing. Texts an effect writes go through a scratch
// buffer and reach the host cut to the interface's limit for that request, so no override can
// write past a host's buffer.
//
// The interface ends an effect's life with effClose: the effect runs close() and deletes itself.
// Its record outlives it (see vst_effect_record.h), so a host that calls once more reaches a
// record that answers 0 instead of freed memory.

#include <cstdint>

#include "hosts/vst/layer/vst_abi.h"

class AEffEditor;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback host, int32_t program_count, int32_t parameter_count);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // The record to hand to the host.
  AEffect* getAeffect() const { return record_; }
  // The effect behind a record; null for a record whose effect is gone.
  static AudioEffect* FromRecord(AEffect* record);

  // Requests arrive here with arguments already checked by the record's entry (see above).
  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  // --- Requests of the host, VST 1 ---
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float rate) { sample_rate_ = rate; }
  virtual void setBlockSize(int32_t frames) { block_size_ = frames; }
  // Accumulating form: adds to the outputs. Effects that only render override both.
  virtual void process(float** inputs, float** outputs, int32_t frames) {}
  virtual void processReplacing(float** inputs, float** outputs, int32_t frames) {}
  // index is within 0..numParams-1 and value within 0..1 when these are called.
  virtual void setParameter(int32_t index, float value) {}
  virtual float getParameter(int32_t index) { return 0; }
  virtual int32_t getProgram() { return current_program_; }
  // program is within 0..numPrograms-1.
  virtual void setProgram(int32_t program) { current_program_ = program; }
  virtual void setProgramName(const char* name) {}
  // Texts: the buffer is large; the host receives kVstMaxProgNameLen characters at most.
  virtual void getProgramName(char* name) {}
  // Texts of a parameter; the host receives kVstMaxParamStrLen characters at most.
  virtual void getParameterLabel(int32_t index, char* label) {}
  virtual void getParameterDisplay(int32_t index, char* text) {}
  virtual void getParameterName(int32_t index, char* text) {}
  // Sets *data to a block the effect keeps until the next call; answers its size (0: none).
  virtual int32_t getChunk(void** data, bool is_preset) { return 0; }
  // data holds byte_count bytes (at least 1); answers what the host should see (0).
  virtual int32_t setChunk(void* data, int32_t byte_count, bool is_preset) { return 0; }

  // --- Set-up, from the constructor of a derived effect ---
  void setUniqueID(int32_t id);
  void setNumInputs(int32_t count);
  void setNumOutputs(int32_t count);
  void setInitialDelay(int32_t frames);
  void canProcessReplacing(bool state = true) { SetFlag(effFlagsCanReplacing, state); }
  void programsAreChunks(bool state = true) { SetFlag(effFlagsProgramChunks, state); }
  void hasVu(bool state = true) { SetFlag(effFlagsHasVu, state); }
  void hasClip(bool state = true) { SetFlag(effFlagsHasClip, state); }
  // The effect owns the editor from here on; null reports no editor.
  void setEditor(AEffEditor* editor);
  AEffEditor* getEditor() const { return editor_; }

  float getSampleRate() const { return sample_rate_; }
  int32_t getBlockSize() const { return block_size_; }
  int32_t getNumPrograms() const { return record_->numPrograms; }
  int32_t getNumParams() const { return record_->numParams; }

  // --- Requests to the host ---
  // The host's interface version (0 from a host that does not say).
  int32_t getMasterVersion();
  // Sets the parameter and tells the host, which records it as automation.
  virtual void setParameterAutomated(int32_t index, float value);
  void masterIdle();

 protected:
  // Calls the host; 0 without one.
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0);
  void SetFlag(int32_t flag, bool state);

 private:
  audioMasterCallback host_;
  AEffect* record_;
  AEffEditor* editor_ = nullptr;
  float sample_rate_ = 44100.0f;
  int32_t block_size_ = 1024;
  int32_t current_program_ = 0;
};
