// The instrument's module type names and parameter texts. Several display names end in a blank
// ("Excitator Param 1 Kbd " and its like); stored files and the panel know them that way.

#include "modules/analog/graph/lyrant_module_types.h"

#include <cstddef>
#include <iterator>

#include "modular/type_repository.h"

namespace {

// One parameter's text, tied to the module only through its number. The id has to equal the
// message id the module itself uses, as the LFO's 11 equals pm_sync_lfo_alt_tempo in
// pm_sync_lfo.h; nothing here checks the match, so a wrong id would put a label on another
// parameter.
struct LyrantMessageName {
  int id;  // the parameter id; 65535 is a module's on/off switch
  const char* name;
  const char* help;
};

// One module type with its text list. The list is held as a bare pointer and a length, so the two
// must come from the same array: a length taken from a longer list would make the registration
// loop read past the end.
struct LyrantModuleTypeNames {
  // The key handed to AddModuleType, whereas display_name is only text; changing a label leaves
  // the key alone.
  const char* type_name;
  const char* display_name;
  const LyrantMessageName* messages;
  size_t message_count;
};

// Ids have meaning only within one module type. The clock source is 4 here but 2 in pm_sync_lfo.h,
// and the coarse tempo is 2 here but 3 there, so rows can't be carried from one list to another
// without renumbering.
constexpr LyrantMessageName kTransportMessages[] = {
    {2, "Tempo (Coarse)", ""},
    {3, "Tempo (Fine)", ""},
    {4, "Clock Source", ""},
    {7, "Tap Tempo", ""},
};

constexpr LyrantMessageName kPmEffectWrapperMessages[] = {
    {65535, "On/Off", ""},
    {2, "Topology", ""},
    {3, "Chorus Preset", ""},
    {4, "Delay Preset", ""},
    {5, "Reverb Preset", ""},
};

// Rows need not follow the ids. The registration loop adds them in the order written, here 4, 17,
// 20, 10, so moving a row changes the order of the AddMessage calls but not which parameter it
// names.
constexpr LyrantMessageName kPmSyncChorusMessages[] = {
    {4, "Sync", "Set the chorus sync mode"},
    {17, "Mix", "Set the dry/wet ratio"},
    {20, "Depth", "Set the chorus depth"},
    {10, "Rate", "Set the chorus speed"},
};

// The labels match the chorus list while the meanings differ: Depth is the amount of feedback and
// Rate is the delay length. Only the help text tells them apart.
constexpr LyrantMessageName kSyncPingPongDelayMessages[] = {
    {1, "Sync", "Set the delay sync mode"},
    {7, "Mix", "Set the dry/wet ratio"},
    {6, "Depth", "Set the amount of feedback"},
    {5, "Rate", "Set delay length"},
};

constexpr LyrantMessageName kReverberatorMessages[] = {
    {6, "Mix", "Set the dry/wet ratio"},
    {2, "Decay", "Set the decay time"},
    {4, "Color", "Set the high frequency decay time"},
};

constexpr LyrantMessageName kVolumeMessages[] = {
    {1, "Volume", "Set the volume"},
};

// Starting and stopping are two separate ids, not two values of one switch.
constexpr LyrantMessageName kRecorderMessages[] = {
    {1, "Rec", "Switch the recorder on"},
    {2, "Stop", "Switch the recorder off"},
    {11, "Load", "Change the name of the file"},
};

// The arpeggiator takes ids 120 to 143 without a gap. A step's id is 119 plus its number, so step
// 1 is 120 and step 16 is 135; the on/off switch and the pattern length follow at 136 and 137.
constexpr LyrantMessageName kPmPolyvkeyMessages[] = {
    {10, "Tuning (Coarse)", "Tuning"},
    {11, "Tuning (Fine)", "Tuning"},
    {12, "Octave", "Change base octave"},
    {13, "Semi", "Detune by semitones"},
    {7, "Unisson", ""},
    {5, "Mode (Mono/Poly)", "Select the keyboard mode: monophonic or polyphonic"},
    {6, "Priority", "Change the note priority when stealing voices"},
    {8, "Unisson Detune", "Detune unisson voices"},
    {9, "Unisson Delay", "Set the delay between each unisson voice"},
    {2, "Stretch", "Stretch octaves"},
    {3, "Error", "Add a random error to the pitch"},
    {136, "Arp On/Off", ""},
    {137, "Arp Pattern Length", ""},
    {120, "Arp Step 1", ""},
    {121, "Arp Step 2", ""},
    {122, "Arp Step 3", ""},
    {123, "Arp Step 4", ""},
    {124, "Arp Step 5", ""},
    {125, "Arp Step 6", ""},
    {126, "Arp Step 7", ""},
    {127, "Arp Step 8", ""},
    {128, "Arp Step 9", ""},
    {129, "Arp Step 10", ""},
    {130, "Arp Step 11", ""},
    {131, "Arp Step 12", ""},
    {132, "Arp Step 13", ""},
    {133, "Arp Step 14", ""},
    {134, "Arp Step 15", ""},
    {135, "Arp Step 16", ""},
    {141, "Arp Sync", ""},
    {138, "Arp Range", ""},
    {139, "Arp Span", ""},
    {142, "Arp Rate", ""},
    {140, "Arp Order", ""},
    {143, "Arp Latch", ""},
};

constexpr LyrantMessageName kPmVoltageVibratoMessages[] = {
    {65535, "On/Off", ""},
    {5, "Rate", ""},
    {6, "Modulation Wheel", ""},
    {7, "Amount", ""},
    {2, "Error", ""},
    {3, "Delay", ""},
    {4, "Fade", ""},
};

// The switch here is parameter 1 of the module, not the general on/off id 65535 that the filter
// and the LFO list.
constexpr LyrantMessageName kPortamentoMessages[] = {
    {1, "On/Off", "Switch the portamento on/off"},
    {2, "Time", "Set the portamento integration time"},
    {3, "Mode (Proportional/Constant)", ""},
    {4, "Legato", ""},
};

// Each modulation amount is followed by its invert entry at the next id: 4 and 5 for Kbd on
// Cutoff, 6 and 7 for LFO on Cutoff, up to 14 and 15 for Env on Q. Keep the pairs together when
// adding a source.
constexpr LyrantMessageName kPmMultimodeFilterMessages[] = {
    {65535, "On/Off", ""},
    {16, "Type", ""},
    {17, "Order", ""},
    {4, "Kbd on Cutoff", ""},
    {5, "Kbd on Cutoff (invert)", ""},
    {2, "Cutoff", ""},
    {10, "Kbd Q", ""},
    {11, "Kbd Q (invert)", ""},
    {3, "Q", ""},
    {6, "LFO on Cutoff", ""},
    {7, "LFO on Cutoff (invert)", ""},
    {8, "Env on Cutoff", ""},
    {9, "Env on Cutoff (invert)", ""},
    {12, "LFO on Q", ""},
    {13, "LFO on Q (invert)", ""},
    {14, "Env on Q", ""},
    {15, "Env on Q (invert)", ""},
};

// Names a subset of the ids in pm_sync_lfo.h; others, such as the phase (12) and the pulse width
// (8), get no text from this list. Rate is pm_sync_lfo_alt_tempo (11), not the modulation depth
// pm_sync_lfo_rate_mod (18), and Sync is pm_sync_lfo_steps, where 0 means free-running.
constexpr LyrantMessageName kPmSyncLfoMessages[] = {
    {65535, "On/Off", ""},
    {6, "Shape", ""},
    {5, "Sync", ""},
    {11, "Rate", ""},
    {14, "Delay", ""},
    {15, "Fade", ""},
};

constexpr LyrantMessageName kPmVadsrMessages[] = {
    {65535, "On/Off", ""},
    {8, "Velocity on Attack", ""},
    {1, "Attack Time", ""},
    {2, "Decay Time", ""},
    {7, "Velocity on Sustain", ""},
    {3, "Sustain Level", ""},
    {4, "Release Time", ""},
};

constexpr LyrantMessageName kDistortionMessages[] = {
    {65535, "On/Off", "Set module on/off"},
    {1, "Drive", "Set the input gain"},
    {2, "Tone", "Set the tone"},
    {3, "Level", "Set the output gain"},
    {4, "Type", "Set the distortion type"},
};

// Only the middle band has a Q. The low and high bands are described by a frequency and a gain
// alone, the same two values that the shelf shapes in smoothed_biquad.h take.
constexpr LyrantMessageName kEq3bandMessages[] = {
    {65535, "On/Off", "Set module on/off"},
    {2, "Low cutoff frequency", "Set the low cutoff frequency"},
    {3, "Low gain", "Set the low gain"},
    {4, "Mid cutoff frequency", "Set the middle cutoff frequency"},
    {5, "Mid gain", "Set the middle gain"},
    {6, "Mid Q", "Set the middle Q"},
    {7, "High cutoff frequency", "Set the high cutoff frequency"},
    {8, "High gain", "Set the high gain"},
};

constexpr LyrantMessageName kLyrantBodyMessages[] = {
    {1, "Body Type", "Set the body's type"},
    {2, "Body Level", "Set the body's output level"},
};

// The damping rows stand in reverse id order, high at 4 before low at 3, and both are described as
// decay times.
constexpr LyrantMessageName kSoundboardMessages[] = {
    {1, "Body Size", "Set the body's size"},
    {2, "Body Decay", "Set the body's decay time"},
    {4, "Body High Damping", "Set the body's high frequency decay time"},
    {3, "Body Low Damping", "Set the body's low frequency decay time"},
    {6, "Body Mix", "Set the body's dry/wet ratio"},
};

// The modulation entries of Excitator Param 1, Stiffness and Velocity (ids 13 to 15) sit in blocks
// of four from 128 + 4 x (id - 13): Kbd, its inverse, Vel, its inverse. Stiffness, 14, thus starts
// at 132. The Geo Excitator ids 90 to 95 and Geo Damper ids 100 to 105 share one layout, ten
// apart. Polyvkey also uses 128 to 139, for other parameters, which is harmless as each type has
// its own ids.
constexpr LyrantMessageName kStringMachineMessages[] = {
    {1, "String Decay", ""},
    {2, "String Ratio", ""},
    {5, "String Damp", ""},
    {3, "String Decay Kbd", ""},
    {4, "String Decay Kbd Inv", ""},
    {8, "String Inharm", ""},
    {11, "Excitator On/Off", ""},
    {10, "Excitator Type", ""},
    {13, "Excitator Param 1", ""},
    {128, "Excitator Param 1 Kbd ", ""},
    {129, "Excitator Param 1 Kbd Inv", ""},
    {130, "Excitator Param 1 Vel ", ""},
    {131, "Excitator Param 1 Vel Inv", ""},
    {14, "Excitator Stiffness", ""},
    {132, "Excitator Stiffness Kbd ", ""},
    {133, "Excitator Stiffness Kbd Inv", ""},
    {134, "Excitator Stiffness Vel ", ""},
    {135, "Excitator Stiffness Vel Inv", ""},
    {15, "Excitator Velocity", ""},
    {136, "Excitator Velocity Kbd ", ""},
    {137, "Excitator Velocity Kbd Inv", ""},
    {138, "Excitator Velocity Vel ", ""},
    {139, "Excitator Velocity Vel Inv", ""},
    {20, "Excitator Damp", ""},
    {44, "Damper On/Off", ""},
    {30, "Damper Mass", ""},
    {31, "Damper Mass Kbd", ""},
    {32, "Damper Mass Kbd Inv", ""},
    {33, "Damper Stiffness", ""},
    {34, "Damper Stiffness Kbd", ""},
    {35, "Damper Stiffness Kbd Inv", ""},
    {36, "Damper Velocity", ""},
    {37, "Damper Velocity Kbd", ""},
    {38, "Damper Velocity Kbd Inv", ""},
    {39, "Damper Damp", ""},
    {45, "Damper Gated", ""},
    {90, "Geo Excitator Position", ""},
    {91, "Geo Excitator Position Abs", ""},
    {92, "Geo Excitator Kbd", ""},
    {93, "Geo Excitator Kbd Inv", ""},
    {94, "Geo Excitator Vel", ""},
    {95, "Geo Excitator Vel Inv", ""},
    {100, "Geo Damper Position", ""},
    {101, "Geo Damper Position Abs", ""},
    {102, "Geo Damper Kbd", ""},
    {103, "Geo Damper Kbd Inv", ""},
    {104, "Geo Damper Vel", ""},
    {105, "Geo Damper Vel Inv", ""},
    {63, "Termination On/Off", ""},
    {69, "Termination Finger Stiffness", ""},
    {64, "Termination Finger Mass", ""},
    {65, "Termination Finger Mass Kbd", ""},
    {66, "Termination Finger Mass Kbd Inv", ""},
    {67, "Termination Finger Mass Vel", ""},
    {68, "Termination Finger Mass Vel Inv", ""},
    {80, "Termination Fret Stiffness", ""},
    {107, "Pickup On/Off", ""},
    {106, "Pickup Position", ""},
};

// Ties each type name to its label and list. std::size counts the rows at compile time, so a new
// parameter needs only a row in its own array, while a new module type needs a row here to be
// registered at all. Name the same array twice in a row.
constexpr LyrantModuleTypeNames kModuleTypes[] = {
    {"transport", "Clock", kTransportMessages, std::size(kTransportMessages)},
    {"pm_effect_wrapper", "Effects", kPmEffectWrapperMessages, std::size(kPmEffectWrapperMessages)},
    {"pm_sync_chorus", "Chorus", kPmSyncChorusMessages, std::size(kPmSyncChorusMessages)},
    {"sync_ping_pong_delay", "Delay", kSyncPingPongDelayMessages, std::size(kSyncPingPongDelayMessages)},
    {"reverberator", "Reverb", kReverberatorMessages, std::size(kReverberatorMessages)},
    {"volume", "Output Level", kVolumeMessages, std::size(kVolumeMessages)},
    {"recorder", "Recorder", kRecorderMessages, std::size(kRecorderMessages)},
    {"pm_polyvkey", "Keyboard", kPmPolyvkeyMessages, std::size(kPmPolyvkeyMessages)},
    {"pm_voltage_vibrato", "Vibrato", kPmVoltageVibratoMessages, std::size(kPmVoltageVibratoMessages)},
    {"portamento", "Portamento", kPortamentoMessages, std::size(kPortamentoMessages)},
    {"pm_multimode_filter", "Filter", kPmMultimodeFilterMessages, std::size(kPmMultimodeFilterMessages)},
    {"pm_sync_lfo", "LFO", kPmSyncLfoMessages, std::size(kPmSyncLfoMessages)},
    {"pm_vadsr", "Filter Env", kPmVadsrMessages, std::size(kPmVadsrMessages)},
    {"distortion", "Distortion", kDistortionMessages, std::size(kDistortionMessages)},
    {"eq_3band", "Eq", kEq3bandMessages, std::size(kEq3bandMessages)},
    {"lyrant_body", "Body - Part I", kLyrantBodyMessages, std::size(kLyrantBodyMessages)},
    {"soundboard", "Body - Part II", kSoundboardMessages, std::size(kSoundboardMessages)},
    {"string_machine", "String and Excitators", kStringMachineMessages, std::size(kStringMachineMessages)},
};

}  // namespace

// Walks kModuleTypes once, creating each type in the Lyrant category, then setting its names, then
// adding its messages. A null repository or category ends the call with no type added. The texts
// are literals and the tables have static storage, so the pointers passed on stay valid for the
// whole run.
void lyrant_register_module_types(KIVTypeRepositoryUse* repository) {
  if (!repository) return;
  CCategory* category = repository->AddCategory("Lyrant");
  if (!category) return;
  for (const LyrantModuleTypeNames& names : kModuleTypes) {
    CModuleType* type = category->AddModuleType(names.type_name);
    // Skips this type alone: its names and messages are not set again, and the loop goes on with
    // the remaining types.
    if (!type) continue;  // registered already
    // The display name fills both of the first two arguments, so a trailing blank in it reaches
    // both.
    type->SetNames(names.display_name, names.display_name, "");
    for (size_t i = 0; i < names.message_count; ++i) {
      const LyrantMessageName& message = names.messages[i];
      type->AddMessage(message.id, message.name, message.help);
    }
  }
}
