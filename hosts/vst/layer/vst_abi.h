#pragma once
// The VST 2.4 binary interface between a host and a plug-in, written from its public facts:
// the effect record a plug-in hands out, the call signatures, the opcode numbers of both
// directions, the event, time, pin, parameter and MIDI program records, the flags and the
// string limits. Everything here is plain data shared with programs we did not compile, so the
// layout is pinned below for x86-64: a record that moves by one byte breaks every host.
//
// Records are laid out with natural alignment (the interface's packing of 8 gives the same
// result for these members). Calls use the platform's C convention; x86-64 has only one.

#include <cstddef>
#include <cstdint>

struct AEffect;

// The host's side: every request a plug-in makes goes through this one function.
using audioMasterCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);
// The plug-in's side: the record carries these.
using AEffectDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    int32_t frames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          int32_t frames);
using AEffectSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, int32_t index);

// What the exported entry point looks like ("VSTPluginMain", and "main" for older hosts).
using VstPluginEntryProc = AEffect* (*)(audioMasterCallback host);

// Four characters read as one big-endian number, the interface's way of writing ids.
constexpr int32_t vst_four_chars(char a, char b, char c, char d) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// The first word of every effect record.
constexpr int32_t kEffectMagic = vst_four_chars('V', 's', 't', 'P');
// The interface version both sides speak (2.4).
constexpr int32_t kVstVersion = 2400;

// The effect record. The plug-in owns it; the host reads the counts and flags and calls
// through the function pointers for as long as the effect lives.
struct AEffect {
  int32_t magic;  // kEffectMagic
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // accumulating; superseded by processReplacing
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;          // VstEffectFlags
  intptr_t resvd1;        // the host's own word
  intptr_t resvd2;        // unused, 0
  int32_t initialDelay;   // latency in samples
  int32_t realQualities;  // unused
  int32_t offQualities;   // unused
  float ioRatio;          // unused
  void* object;           // the plug-in's own object behind the record
  void* user;             // free for the plug-in's use
  int32_t uniqueID;       // registered four-character id
  int32_t version;        // the plug-in's own version number
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

enum VstEffectFlags : int32_t {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsExtIsAsync = 1 << 10,
  effFlagsExtHasBuffer = 1 << 11,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from the host to the plug-in (the dispatcher's opcode). Where the arguments matter
// the comment says which of index, value, ptr and opt carry what.
enum VstEffectOpcode : int32_t {
  effOpen = 0,
  effClose = 1,       // the host is done: the plug-in frees itself
  effSetProgram = 2,  // value: program number
  effGetProgram = 3,
  effSetProgramName = 4,   // ptr: text
  effGetProgramName = 5,   // ptr: text buffer (kVstMaxProgNameLen)
  effGetParamLabel = 6,    // index, ptr: text buffer (kVstMaxParamStrLen)
  effGetParamDisplay = 7,  // index, ptr: text buffer (kVstMaxParamStrLen)
  effGetParamName = 8,     // index, ptr: text buffer (kVstMaxParamStrLen)
  effGetVu = 9,
  effSetSampleRate = 10,  // opt: rate
  effSetBlockSize = 11,   // value: largest block
  effMainsChanged = 12,   // value: 1 resume, 0 suspend
  effEditGetRect = 13,    // ptr: ERect** the plug-in points at its own rectangle
  effEditOpen = 14,       // ptr: parent window
  effEditClose = 15,
  effEditDraw = 16,
  effEditMouse = 17,
  effEditKey = 18,
  effEditIdle = 19,
  effEditTop = 20,
  effEditSleep = 21,
  effIdentify = 22,
  effGetChunk = 23,          // index: 1 program, 0 bank; ptr: void** for the data; answers size
  effSetChunk = 24,          // index as above; value: size; ptr: data
  effProcessEvents = 25,     // ptr: VstEvents*, for the block that follows
  effCanBeAutomated = 26,    // index
  effString2Parameter = 27,  // index, ptr: text
  effGetNumProgramCategories = 28,
  effGetProgramNameIndexed = 29,  // value: category, index: program, ptr: text buffer
  effCopyProgram = 30,            // index: destination
  effConnectInput = 31,
  effConnectOutput = 32,
  effGetInputProperties = 33,   // index, ptr: VstPinProperties*
  effGetOutputProperties = 34,  // index, ptr: VstPinProperties*
  effGetPlugCategory = 35,
  effGetCurrentPosition = 36,
  effGetDestinationBuffer = 37,
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBlockSizeAndSampleRate = 43,
  effSetBypass = 44,
  effGetEffectName = 45,  // ptr: text buffer (kVstMaxEffectNameLen)
  effGetErrorText = 46,
  effGetVendorString = 47,   // ptr: text buffer (kVstMaxVendorStrLen)
  effGetProductString = 48,  // ptr: text buffer (kVstMaxProductStrLen)
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,  // ptr: text; answers 1 yes, -1 no, 0 do not know
  effGetTailSize = 52,
  effIdle = 53,
  effGetIcon = 54,
  effSetViewPosition = 55,
  effGetParameterProperties = 56,  // index, ptr: VstParameterProperties*
  effKeysRequired = 57,
  effGetVstVersion = 58,
  effEditKeyDown = 59,  // index: character, value: virtual key, opt: modifiers
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,  // index: channel, ptr: MidiProgramName*
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host (the callback's opcode).
enum VstHostOpcode : int32_t {
  audioMasterAutomate = 0,  // index: parameter, opt: its new value
  audioMasterVersion = 1,   // answers the host's interface version (0: none)
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,        // value: mask of the wanted kVst*Valid flags; answers VstTimeInfo*
  audioMasterProcessEvents = 8,  // ptr: VstEvents* the plug-in sends
  audioMasterSetTime = 9,
  audioMasterTempoAt = 10,
  audioMasterGetNumAutomatableParameters = 11,
  audioMasterGetParameterQuantization = 12,
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,
  audioMasterSizeWindow = 15,  // index: width, value: height
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetPreviousPlug = 20,
  audioMasterGetNextPlug = 21,
  audioMasterWillReplaceOrAccumulate = 22,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterOfflineStart = 25,
  audioMasterOfflineRead = 26,
  audioMasterOfflineWrite = 27,
  audioMasterOfflineGetCurrentPass = 28,
  audioMasterOfflineGetCurrentMetaPass = 29,
  audioMasterSetOutputSampleRate = 30,
  audioMasterGetOutputSpeakerArrangement = 31,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterSetIcon = 36,
  audioMasterCanDo = 37,  // ptr: text
  audioMasterGetLanguage = 38,
  audioMasterOpenWindow = 39,
  audioMasterCloseWindow = 40,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,  // index: parameter
  audioMasterEndEdit = 44,    // index: parameter
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
  audioMasterEditFile = 47,
  audioMasterGetChunkFile = 48,
  audioMasterGetInputSpeakerArrangement = 49,
};

// Answers of audioMasterGetCurrentProcessLevel.
enum VstProcessLevel : int32_t {
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser = 1,
  kVstProcessLevelRealtime = 2,
  kVstProcessLevelPrefetch = 3,
  kVstProcessLevelOffline = 4,
};

// Answers of effGetPlugCategory (the ones this project uses).
enum VstPlugCategory : int32_t {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
};

// Text limits, in characters without the terminating zero: a host's buffer holds at least the
// limit plus one byte. A plug-in writes no more.
enum VstStringLimit : int32_t {
  kVstMaxProgNameLen = 24,
  kVstMaxParamStrLen = 8,
  kVstMaxVendorStrLen = 64,
  kVstMaxProductStrLen = 64,
  kVstMaxEffectNameLen = 32,
  kVstMaxNameLen = 64,       // MidiProgramName::name, including its zero
  kVstMaxLabelLen = 64,      // pin and parameter property labels, including the zero
  kVstMaxShortLabelLen = 8,  // their short labels, including the zero
  kVstMaxCategLabelLen = 24,
};

// Events: a host delivers a list before each block; each event is timed within that block.
enum VstEventType : int32_t {
  kVstMidiType = 1,
  kVstAudioType = 2,
  kVstVideoType = 3,
  kVstParameterType = 4,
  kVstTriggerType = 5,
  kVstSysExType = 6,
};

// The common head of every event. Receivers tell the records apart by their type; byteSize is
// the sender's business.
struct VstEvent {
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;  // frames from the start of the block
  int32_t flags;
  char data[16];
};

enum VstMidiEventFlags : int32_t {
  kVstMidiEventIsRealtime = 1 << 0,
};

struct VstMidiEvent {
  int32_t type;  // kVstMidiType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  char midiData[4];  // status and data bytes; the fourth is 0
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

struct VstMidiSysexEvent {
  int32_t type;  // kVstSysExType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t dumpBytes;
  intptr_t resvd1;
  char* sysexDump;
  intptr_t resvd2;
};

// A list of events: the count, then that many pointers (the array is declared with two, as
// senders size the allocation for the real count).
struct VstEvents {
  int32_t numEvents;
  intptr_t reserved;
  VstEvent* events[2];
};

// The slots of a list's real array (indexing the declared array of two past its end would not
// be valid C++).
inline VstEvent** vst_event_slots(VstEvents* list) { return list->events; }
inline VstEvent* const* vst_event_slots(const VstEvents* list) { return list->events; }

// The host's transport, as audioMasterGetTime answers it.
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;  // musical position in quarter notes
  double tempo;   // beats per minute
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;  // VstTimeInfoFlags
};

enum VstTimeInfoFlags : int32_t {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// An editor's rectangle, in pixels.
struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// A key from effEditKeyDown / effEditKeyUp.
struct VstKeyCode {
  int32_t character;
  uint8_t virt;      // VstVirtualKey, 0 for a plain character
  uint8_t modifier;  // VstModifierKey bits
};

// The named keys of VstKeyCode::virt (those an editor looks at).
enum VstVirtualKey : uint8_t {
  VKEY_BACK = 1,
  VKEY_TAB = 2,
  VKEY_CLEAR = 3,
  VKEY_RETURN = 4,
  VKEY_PAUSE = 5,
  VKEY_ESCAPE = 6,
  VKEY_SPACE = 7,
  VKEY_END = 9,
  VKEY_HOME = 10,
  VKEY_LEFT = 11,
  VKEY_UP = 12,
  VKEY_RIGHT = 13,
  VKEY_DOWN = 14,
  VKEY_PAGEUP = 15,
  VKEY_PAGEDOWN = 16,
  VKEY_ENTER = 19,
  VKEY_INSERT = 21,
  VKEY_DELETE = 22,
  VKEY_HELP = 23,
  VKEY_NUMPAD0 = 24,
  VKEY_SUBTRACT = 37,
  VKEY_DECIMAL = 38,
  VKEY_DIVIDE = 39,
  VKEY_F1 = 40,
  VKEY_SHIFT = 54,
  VKEY_CONTROL = 55,
  VKEY_ALT = 56,
  VKEY_EQUALS = 57,
};

enum VstModifierKey : uint8_t {
  MODIFIER_SHIFT = 1 << 0,
  MODIFIER_ALTERNATE = 1 << 1,
  MODIFIER_COMMAND = 1 << 2,
  MODIFIER_CONTROL = 1 << 3,
};

// An input or output of the plug-in, from effGetInputProperties / effGetOutputProperties.
struct VstPinProperties {
  char label[kVstMaxLabelLen];
  int32_t flags;  // VstPinPropertiesFlags
  int32_t arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

enum VstPinPropertiesFlags : int32_t {
  kVstPinIsActive = 1 << 0,
  kVstPinIsStereo = 1 << 1,  // the first of a stereo pair
  kVstPinUseSpeaker = 1 << 2,
};

// How a host should present a parameter, from effGetParameterProperties.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[kVstMaxLabelLen];
  int32_t flags;  // VstParameterFlags
  int32_t minInteger;
  int32_t maxInteger;
  int32_t stepInteger;
  int32_t largeStepInteger;
  char shortLabel[kVstMaxShortLabelLen];
  int16_t displayIndex;
  int16_t category;
  int16_t numParametersInCategory;
  int16_t reserved;
  char categoryLabel[kVstMaxCategLabelLen];
  char future[16];
};

enum VstParameterFlags : int32_t {
  kVstParameterIsSwitch = 1 << 0,
  kVstParameterUsesIntegerMinMax = 1 << 1,
  kVstParameterUsesFloatStep = 1 << 2,
  kVstParameterUsesIntStep = 1 << 3,
  kVstParameterSupportsDisplayIndex = 1 << 4,
  kVstParameterSupportsDisplayCategory = 1 << 5,
  kVstParameterCanRamp = 1 << 6,
};

// A program as a MIDI program, from effGetMidiProgramName.
struct MidiProgramName {
  int32_t thisProgramIndex;  // filled in by the host
  char name[kVstMaxNameLen];
  int8_t midiProgram;
  int8_t midiBankMsb;  // -1 when there is none
  int8_t midiBankLsb;  // -1 when there is none
  int8_t reserved;
  int32_t parentCategoryIndex;  // -1 when there is none
  int32_t flags;
};

// ---------------------------------------------------------------------------------------------
// The layout on x86-64, as every 64-bit host expects it.
#if defined(__x86_64__) || defined(_M_X64)
#define LYRANT_VST_LAYOUT(type, member, offset) \
  static_assert(offsetof(type, member) == (offset), #type "::" #member " moved")

LYRANT_VST_LAYOUT(AEffect, magic, 0);
LYRANT_VST_LAYOUT(AEffect, dispatcher, 8);
LYRANT_VST_LAYOUT(AEffect, process, 16);
LYRANT_VST_LAYOUT(AEffect, setParameter, 24);
LYRANT_VST_LAYOUT(AEffect, getParameter, 32);
LYRANT_VST_LAYOUT(AEffect, numPrograms, 40);
LYRANT_VST_LAYOUT(AEffect, numParams, 44);
LYRANT_VST_LAYOUT(AEffect, numInputs, 48);
LYRANT_VST_LAYOUT(AEffect, numOutputs, 52);
LYRANT_VST_LAYOUT(AEffect, flags, 56);
LYRANT_VST_LAYOUT(AEffect, resvd1, 64);
LYRANT_VST_LAYOUT(AEffect, resvd2, 72);
LYRANT_VST_LAYOUT(AEffect, initialDelay, 80);
LYRANT_VST_LAYOUT(AEffect, realQualities, 84);
LYRANT_VST_LAYOUT(AEffect, offQualities, 88);
LYRANT_VST_LAYOUT(AEffect, ioRatio, 92);
LYRANT_VST_LAYOUT(AEffect, object, 96);
LYRANT_VST_LAYOUT(AEffect, user, 104);
LYRANT_VST_LAYOUT(AEffect, uniqueID, 112);
LYRANT_VST_LAYOUT(AEffect, version, 116);
LYRANT_VST_LAYOUT(AEffect, processReplacing, 120);
LYRANT_VST_LAYOUT(AEffect, processDoubleReplacing, 128);
LYRANT_VST_LAYOUT(AEffect, future, 136);
static_assert(sizeof(AEffect) == 192, "AEffect size");

LYRANT_VST_LAYOUT(VstEvent, type, 0);
LYRANT_VST_LAYOUT(VstEvent, byteSize, 4);
LYRANT_VST_LAYOUT(VstEvent, deltaFrames, 8);
LYRANT_VST_LAYOUT(VstEvent, flags, 12);
LYRANT_VST_LAYOUT(VstEvent, data, 16);
static_assert(sizeof(VstEvent) == 32, "VstEvent size");

LYRANT_VST_LAYOUT(VstMidiEvent, deltaFrames, 8);
LYRANT_VST_LAYOUT(VstMidiEvent, flags, 12);
LYRANT_VST_LAYOUT(VstMidiEvent, noteLength, 16);
LYRANT_VST_LAYOUT(VstMidiEvent, noteOffset, 20);
LYRANT_VST_LAYOUT(VstMidiEvent, midiData, 24);
LYRANT_VST_LAYOUT(VstMidiEvent, detune, 28);
LYRANT_VST_LAYOUT(VstMidiEvent, noteOffVelocity, 29);
LYRANT_VST_LAYOUT(VstMidiEvent, reserved1, 30);
LYRANT_VST_LAYOUT(VstMidiEvent, reserved2, 31);
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");

LYRANT_VST_LAYOUT(VstMidiSysexEvent, dumpBytes, 16);
LYRANT_VST_LAYOUT(VstMidiSysexEvent, resvd1, 24);
LYRANT_VST_LAYOUT(VstMidiSysexEvent, sysexDump, 32);
LYRANT_VST_LAYOUT(VstMidiSysexEvent, resvd2, 40);
static_assert(sizeof(VstMidiSysexEvent) == 48, "VstMidiSysexEvent size");

LYRANT_VST_LAYOUT(VstEvents, numEvents, 0);
LYRANT_VST_LAYOUT(VstEvents, reserved, 8);
LYRANT_VST_LAYOUT(VstEvents, events, 16);

LYRANT_VST_LAYOUT(VstTimeInfo, samplePos, 0);
LYRANT_VST_LAYOUT(VstTimeInfo, sampleRate, 8);
LYRANT_VST_LAYOUT(VstTimeInfo, nanoSeconds, 16);
LYRANT_VST_LAYOUT(VstTimeInfo, ppqPos, 24);
LYRANT_VST_LAYOUT(VstTimeInfo, tempo, 32);
LYRANT_VST_LAYOUT(VstTimeInfo, barStartPos, 40);
LYRANT_VST_LAYOUT(VstTimeInfo, cycleStartPos, 48);
LYRANT_VST_LAYOUT(VstTimeInfo, cycleEndPos, 56);
LYRANT_VST_LAYOUT(VstTimeInfo, timeSigNumerator, 64);
LYRANT_VST_LAYOUT(VstTimeInfo, timeSigDenominator, 68);
LYRANT_VST_LAYOUT(VstTimeInfo, smpteOffset, 72);
LYRANT_VST_LAYOUT(VstTimeInfo, smpteFrameRate, 76);
LYRANT_VST_LAYOUT(VstTimeInfo, samplesToNextClock, 80);
LYRANT_VST_LAYOUT(VstTimeInfo, flags, 84);
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo size");

static_assert(sizeof(ERect) == 8, "ERect size");
LYRANT_VST_LAYOUT(VstKeyCode, virt, 4);
LYRANT_VST_LAYOUT(VstKeyCode, modifier, 5);
static_assert(sizeof(VstKeyCode) == 8, "VstKeyCode size");

LYRANT_VST_LAYOUT(VstPinProperties, flags, 64);
LYRANT_VST_LAYOUT(VstPinProperties, arrangementType, 68);
LYRANT_VST_LAYOUT(VstPinProperties, shortLabel, 72);
LYRANT_VST_LAYOUT(VstPinProperties, future, 80);
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties size");

LYRANT_VST_LAYOUT(VstParameterProperties, label, 12);
LYRANT_VST_LAYOUT(VstParameterProperties, flags, 76);
LYRANT_VST_LAYOUT(VstParameterProperties, minInteger, 80);
LYRANT_VST_LAYOUT(VstParameterProperties, largeStepInteger, 92);
LYRANT_VST_LAYOUT(VstParameterProperties, shortLabel, 96);
LYRANT_VST_LAYOUT(VstParameterProperties, displayIndex, 104);
LYRANT_VST_LAYOUT(VstParameterProperties, categoryLabel, 112);
LYRANT_VST_LAYOUT(VstParameterProperties, future, 136);
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties size");

LYRANT_VST_LAYOUT(MidiProgramName, name, 4);
LYRANT_VST_LAYOUT(MidiProgramName, midiProgram, 68);
LYRANT_VST_LAYOUT(MidiProgramName, midiBankMsb, 69);
LYRANT_VST_LAYOUT(MidiProgramName, midiBankLsb, 70);
LYRANT_VST_LAYOUT(MidiProgramName, parentCategoryIndex, 72);
LYRANT_VST_LAYOUT(MidiProgramName, flags, 76);
static_assert(sizeof(MidiProgramName) == 80, "MidiProgramName size");

#undef LYRANT_VST_LAYOUT
#endif
