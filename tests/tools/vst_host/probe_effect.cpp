/*
 * Implements a synth whose two output channels encode the note it is sounding, so that timing, key
 * and velocity can be read from the samples. processEvents queues MIDI messages, and the next
 * processReplacing applies each at its frame and empties the queue. The parameter methods, the
 * rendering and the chunk text share level_ and hold_. vendorSpecific reads back the event and
 * open counters and the time values stored while rendering.
 */
#include "tests/tools/vst_host/probe_effect.h"

#include <cstdio>
#include <cstring>

ProbeEffect::ProbeEffect(audioMasterCallback host)
    : AudioEffectX(host, kProgramCount, kParameterCount) {
  setUniqueID(kUniqueId);
  setNumInputs(0);
  setNumOutputs(2);
  canProcessReplacing();
  programsAreChunks();
  isSynth();
}

int32_t ProbeEffect::processEvents(VstEvents* events) {
  VstEvent* const* slots = vst_event_slots(events);
  // Once kMaxEvents messages are waiting, the rest of the list is dropped and not counted.
  for (int32_t i = 0; i < events->numEvents && pending_count_ < kMaxEvents; ++i) {
    const VstEvent* event = slots[i];
    // Empty slots and other event types are passed over uncounted: a system exclusive event
    // between two MIDI messages adds nothing to the count of 2.
    if (!event || event->type != kVstMidiType) continue;
    const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
    pending_[pending_count_++] =
        Note{midi->deltaFrames, static_cast<uint8_t>(midi->midiData[0]),
             static_cast<uint8_t>(midi->midiData[1]), static_cast<uint8_t>(midi->midiData[2])};
    ++events_received_;
  }
  return 1;
}

void ProbeEffect::processReplacing(float** inputs, float** outputs, int32_t frames) {
  // If the host returns no time, the values of an earlier block stay, or -1 when there was none.
  if (const VstTimeInfo* time = getTimeInfo(kVstPpqPosValid | kVstTempoValid)) {
    last_ppq_ = time->ppqPos;
    last_tempo_ = time->tempo;
    last_playing_ = (time->flags & kVstTransportPlaying) != 0;
  }
  int next = 0;
  for (int32_t frame = 0; frame < frames; ++frame) {
    // The queue is walked forward once, so events must come in frame order: queued as 40 then 10,
    // both would take effect at frame 40.
    for (; next < pending_count_ && pending_[next].frame <= frame; ++next) {
      const Note& note = pending_[next];
      // Masking drops the channel, and a note-on with velocity 0 counts as a note-off, as MIDI
      // running status uses it.
      const bool on = (note.status & 0xF0) == 0x90 && note.velocity > 0;
      const bool off = (note.status & 0xF0) == 0x80 || ((note.status & 0xF0) == 0x90 && !on);
      if (on) {
        sounding_ = true;
        sounding_key_ = note.key;
        // Level is read at the note-on only: 0.5 with velocity 64 gives 0.252 until the note ends,
        // whatever setParameter does meanwhile. A second note-on replaces the first, whose own
        // note-off then no longer matches.
        left_ = level_ * note.velocity / 127.0f;
        right_ = note.key / 128.0f;
      } else if (off && !hold_ && sounding_ && note.key == sounding_key_) {
        sounding_ = false;
        left_ = right_ = 0.0f;
      }
    }
    if (outputs[0]) outputs[0][frame] = left_;
    if (outputs[1]) outputs[1][frame] = right_;
  }
  // Events at or past the end of the block are discarded too, not carried into the next one.
  pending_count_ = 0;
}

void ProbeEffect::setParameter(int32_t index, float value) {
  if (index == 0) level_ = value;
  if (index == 2) hold_ = value >= 0.5f;
}

float ProbeEffect::getParameter(int32_t index) {
  if (index == 0) return level_;
  if (index == 2) return hold_ ? 1.0f : 0.0f;
  return 0.0f;
}

void ProbeEffect::getParameterName(int32_t index, char* text) {
  static const char* const kNames[kParameterCount] = {
      "Level", "A parameter name far longer than any host buffer limit", "Hold"};
  std::strcpy(text, kNames[index]);
}

void ProbeEffect::getParameterDisplay(int32_t index, char* text) {
  if (index == 0) std::snprintf(text, 64, "%.3f", level_);
  if (index == 1) std::strcpy(text, "0.0000000000000000000000000000000000001");
  if (index == 2) std::strcpy(text, hold_ ? "On" : "Off");
}

void ProbeEffect::getParameterLabel(int32_t index, char* text) {
  if (index == 1) std::strcpy(text, "overlong units");
}

void ProbeEffect::setProgram(int32_t program) {
  AudioEffectX::setProgram(program);
  updateDisplay();
}

void ProbeEffect::getProgramName(char* name) { std::sprintf(name, "Probe %d", getProgram() + 1); }

bool ProbeEffect::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  if (index < 0 || index >= kProgramCount) return false;
  std::sprintf(text, "Probe %d", index + 1);
  return true;
}

int32_t ProbeEffect::getChunk(void** data, bool is_preset) {
  // Nine significant digits bring any finite float back exactly. The text lives in chunk_, so the
  // next call overwrites what the caller was given.
  const int length = std::snprintf(chunk_, sizeof chunk_, "probe level=%.9g hold=%d program=%d",
                                   level_, hold_ ? 1 : 0, getProgram());
  *data = chunk_;
  return length;
}

int32_t ProbeEffect::setChunk(void* data, int32_t byte_count, bool is_preset) {
  char text[sizeof chunk_];
  if (byte_count >= static_cast<int32_t>(sizeof text)) return 0;
  std::memcpy(text, data, byte_count);
  text[byte_count] = '\0';
  float level;
  int hold, program, consumed = 0;
  // The fields go into locals first, so a refused chunk leaves the state whole. %n is not counted
  // among the 3 and must equal the size: "probe level=1 hold=0 program=2" is 30 bytes, and one
  // byte more is refused. The negated range also refuses NaN.
  if (std::sscanf(text, "probe level=%g hold=%d program=%d%n", &level, &hold, &program,
                  &consumed) != 3 ||
      consumed != byte_count || !(level >= 0.0f && level <= 1.0f) || program < 0 ||
      program >= kProgramCount) {
    return 0;
  }
  level_ = level;
  hold_ = hold != 0;
  // The base method is called directly, skipping the updateDisplay of this class's setProgram.
  AudioEffectX::setProgram(program);
  return 0;
}

bool ProbeEffect::getEffectName(char* name) {
  std::strcpy(name, "Probe synth with a name well over the thirty-two character limit");
  return true;
}

bool ProbeEffect::getVendorString(char* text) {
  std::strcpy(text, "Lyrant tests");
  return true;
}

bool ProbeEffect::getProductString(char* text) {
  std::strcpy(text, "Probe");
  return true;
}

int32_t ProbeEffect::canDo(const char* text) {
  return std::strcmp(text, "receiveVstEvents") == 0 ||
                 std::strcmp(text, "receiveVstMidiEvent") == 0 ||
                 std::strcmp(text, "receiveVstTimeInfo") == 0
             ? 1
             : -1;
}

bool ProbeEffect::getOutputProperties(int32_t index, VstPinProperties* properties) {
  if (index < 0 || index > 1) return false;
  std::memset(properties->label, 'x', sizeof properties->label);  // overlong on purpose
  properties->flags = kVstPinIsActive | kVstPinIsStereo;
  return true;
}

intptr_t ProbeEffect::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) {
  switch (index) {
    case kProbeEventCount:
      return events_received_;
    case kProbePpqMilli:
      // Adding 0.5 before the cast rounds values from zero up to the nearest thousandth.
      return static_cast<intptr_t>(last_ppq_ * 1000.0 + 0.5);
    case kProbeTempoMilli:
      return static_cast<intptr_t>(last_tempo_ * 1000.0 + 0.5);
    case kProbePlaying:
      return last_playing_ ? 1 : 0;
    case kProbeOpenCount:
      return open_count_;
    case kProbeAutomate:
      beginEdit(0);
      setParameterAutomated(0, static_cast<float>(value) / 1000.0f);
      endEdit(0);
      return 1;
    default:
      return 0;
  }
}
