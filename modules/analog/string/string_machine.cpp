/*
 * Drives one string voice from three sources: host messages, saved state text and audio blocks.
 * Every continuous control is a parameter object whose value, times an optional sign, is copied by
 * SyncSetting into the plain settings struct, which is what the string model reads; flags and the
 * exciter type are written into that struct directly. The tables at the top tie message ids, state
 * names, value ranges and settings fields together, and a row's index in kParameters is also its
 * index in the record's parameter array. Messages move a control by its position of 0 to 127,
 * while state lines set its value. Creation fills the settings before the string model is
 * initialised from them, and reading a state ends by resetting the string with the new settings.
 */
#include "modules/analog/string/string_machine.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modular/truncate.h"

namespace {

constexpr const char* kSourceFile = "string_machine";

// Chooses which store of the record InitParameters takes the parameter object from. The record has
// a single linear object, so only one row can be kLinear.
enum ParameterKind { kExponential, kExponentialZero, kLinear };

// One row per parameter. Message handling, state text and set-up all work from these rows, so a
// parameter's id, name, range and destination are stated once.
struct ParameterSpec {
  const char* name;  // in state text
  // Also the message id, and the id one above it belongs to the sign multiplier when the row has
  // one. A signed row therefore needs the next id to be free: 3 is the decay keyboard amount and 4
  // its sign.
  int id;
  ParameterKind kind;
  float minimum;
  float maximum;
  float StringSettings::*setting;  // where the string reads it; null: stored and reported only
  float own_default;               // the default of a parameter without a setting
  int display;
  // Each index is used by one row, 0 to 16, so no two parameters share a multiplier.
  int sign;          // the index of its sign multiplier, or -1
  // False for the hammer, plectrum and bow rows that are reached through the exciter-relative ids
  // 13 to 15 or the shared damping message. Queries in get_parameter follow the same rule.
  bool by_message;   // a message with its id sets its position
};

// Fills own_default in rows that have a setting; InitParameters does not read it there.
constexpr float kNoDefault = 0;
using S = StringSettings;

// The parameters in the order of the record's fields. Defaults come from StringSettings.
const ParameterSpec kParameters[kStringParameterCount] = {
    {"string_decay_up", 1, kExponential, 0.1f, 100, &S::decay_up, kNoDefault, 0, -1, true},
    {"string_decay_factor", 2, kExponentialZero, 1, 1000, &S::decay_factor, kNoDefault, 0, -1,
     true},
    {"string_decay_kbd", 3, kExponentialZero, 0.1f, 16, &S::decay_kbd, kNoDefault, 1, 0, true},
    {"fx_kbd", 128, kExponentialZero, 0.1f, 16, &S::fx_kbd, kNoDefault, 1, 1, true},
    {"fx_vel", 130, kExponentialZero, 0.1f, 16, &S::fx_vel, kNoDefault, 1, 2, true},
    {"sx_kbd", 132, kExponentialZero, 0.1f, 16, &S::sx_kbd, kNoDefault, 1, 3, true},
    {"sx_vel", 134, kExponentialZero, 0.1f, 16, &S::sx_vel, kNoDefault, 1, 4, true},
    {"vx_kbd", 136, kExponentialZero, 0.1f, 16, &S::vx_kbd, kNoDefault, 1, 5, true},
    {"vx_vel", 138, kExponentialZero, 0.1f, 16, &S::vx_vel, kNoDefault, 1, 6, true},
    {"hammer_mass", 16, kExponential, 0.00001f, 0.01f, &S::hammer_mass, kNoDefault, 0, -1, false},
    {"hammer_stiffness", 17, kExponential, 1000, 1e11f, &S::hammer_stiffness, kNoDefault, 0, -1,
     false},
    {"hammer_velocity", 18, kExponential, 0.01f, 100, &S::hammer_velocity, kNoDefault, 0, -1,
     false},
    {"hammer_damping", 20, kExponential, 0.01f, 1000, &S::hammer_damping, kNoDefault, 0, -1,
     false},
    {"plectrum_protrusion", 49, kExponential, 0.0001f, 0.01f, &S::plectrum_protrusion,
     kNoDefault, 0, -1, false},
    {"plectrum_stiffness", 50, kExponential, 1000, 1e11f, &S::plectrum_stiffness, kNoDefault, 0,
     -1, false},
    {"plectrum_velocity", 48, kExponential, 0.01f, 5, &S::plectrum_velocity, kNoDefault, 0, -1,
     false},
    {"plectrum_damping", 52, kExponential, 0.001f, 1000, &S::plectrum_damping, kNoDefault, 0, -1,
     true},
    {"bow_force", 56, kExponential, 0.01f, 5, &S::bow_force, kNoDefault, 0, -1, false},
    {"bow_vc", 58, kExponential, 0.001f, 0.1f, &S::bow_vc, kNoDefault, 0, -1, false},
    {"bow_velocity", 57, kExponential, 0.001f, 10, &S::bow_velocity, kNoDefault, 0, -1, false},
    {"finger_mass", 64, kExponential, 0.01f, 100, &S::finger_mass, kNoDefault, 0, -1, true},
    {"finger_mass_kbd", 65, kExponentialZero, 0.1f, 16, &S::finger_mass_kbd, kNoDefault, 1, 7,
     true},
    {"finger_mass_vel", 67, kExponentialZero, 0.1f, 16, &S::finger_mass_vel, kNoDefault, 1, 8,
     true},
    {"finger_stiffness", 69, kExponential, 1000, 1e12f, &S::finger_stiffness, kNoDefault, 0, -1,
     true},
    {"finger_offset", 70, kExponential, 0.00001f, 0.01f, nullptr, 0.0001f, 0, -1, true},
    {"anvil_stiffness", 80, kExponential, 1000, 1e12f, &S::anvil_stiffness, kNoDefault, 0, -1,
     true},
    {"anvil_offset", 81, kExponential, 0.0001f, 0.01f, nullptr, 0.0001f, 0, -1, true},
    {"damper_mass", 30, kExponential, 0.0001f, 0.5f, &S::damper_mass, kNoDefault, 0, -1, true},
    {"damper_mass_kbd", 31, kExponentialZero, 0.1f, 16, &S::damper_mass_kbd, kNoDefault, 1, 9,
     true},
    {"damper_stiffness", 33, kExponential, 10000, 1e12f, &S::damper_stiffness, kNoDefault, 0, -1,
     true},
    {"damper_stiffness_kbd", 34, kExponentialZero, 0.1f, 16, &S::damper_stiffness_kbd,
     kNoDefault, 1, 10, true},
    {"damper_velocity", 36, kExponential, 0.01f, 100, &S::damper_velocity, kNoDefault, 0, -1,
     true},
    {"damper_velocity_kbd", 37, kExponentialZero, 0.1f, 16, &S::damper_velocity_kbd, kNoDefault,
     1, 11, true},
    {"damper_damping", 39, kExponential, 0.01f, 1000, &S::damper_damping, kNoDefault, 0, -1,
     true},
    {"excitator_position", 90, kExponential, 0.05f, 0.5f, &S::excitation_position, kNoDefault, 1,
     -1, true},
    {"excitator_position_kbd", 92, kExponentialZero, 0.1f, 16, &S::excitation_position_kbd,
     kNoDefault, 1, 12, true},
    {"excitator_position_vel", 94, kExponentialZero, 0.1f, 16, &S::excitation_position_vel,
     kNoDefault, 1, 13, true},
    {"damper_position", 100, kExponential, 0.05f, 0.5f, &S::damper_position, kNoDefault, 1, -1,
     true},
    {"damper_position_kbd", 102, kExponentialZero, 0.1f, 16, &S::damper_position_kbd,
     kNoDefault, 1, 14, true},
    {"damper_position_vel", 104, kExponentialZero, 0.1f, 16, &S::damper_position_vel,
     kNoDefault, 1, 15, true},
    {"pickup_position", 106, kExponential, 0.05f, 0.5f, &S::pickup_position, kNoDefault, 1, -1,
     true},
    {"string_cutoff", 5, kExponential, 200, 200000, &S::cutoff, kNoDefault, 0, -1, true},
    {"string_cutoff_kbd", 6, kExponentialZero, 0.1f, 16, &S::cutoff_kbd, kNoDefault, 1, 16,
     true},
    {"inharmonicity", 8, kLinear, 0.02f, 20, &S::inharmonicity, kNoDefault, 0, -1, true},
};

// The parameters in the module's parameter list, in this order.
constexpr int kListedIds[] = {106, 100, 90,  3,  128, 130, 132, 134, 136, 138,
                              65,  67,  31,  34, 37,  102, 104, 92,  94,  6};

// The nine modulation amounts the older state key switches off.
constexpr int kOldKeyAmountIds[] = {31, 34, 37, 65, 67, 92, 94, 102, 104};

// The flags of messages, state text and get_parameter.
struct FlagSpec {
  // The key of its state line, where the flag is written as 1 or 0.
  const char* name;
  int id;
  bool StringSettings::*flag;
};
// State reading and writing, messages and queries all search this table, so a flag added here also
// needs its name in kStateOrder to be saved.
const FlagSpec kFlags[] = {
    {"excitator_on", string_message_exciter_on, &S::exciter_on},
    {"damper_on", string_message_damper_on, &S::damper_on},
    {"damper_gated", string_message_damper_gated, &S::damper_gated},
    {"termination_on", string_message_termination_on, &S::termination_on},
    {"excitator_position_abs", string_message_excitation_abs, &S::excitation_position_abs},
    {"damper_position_abs", string_message_damper_abs, &S::damper_position_abs},
    {"pickup_on", string_message_pickup_on, &S::pickup_on},
};

// The 69 state lines in order: a parameter's name, its name with "_inv" for the sign, a flag's
// name, or the exciter type.
const char* const kStateOrder[] = {
    "string_decay_up", "string_decay_factor", "string_decay_kbd", "string_decay_kbd_inv",
    "exxcitator_type", "excitator_on", "fx_kbd", "fx_kbd_inv", "fx_vel", "fx_vel_inv",
    "sx_kbd", "sx_kbd_inv", "sx_vel", "sx_vel_inv", "vx_kbd", "vx_kbd_inv", "vx_vel",
    "vx_vel_inv", "hammer_mass", "hammer_stiffness", "hammer_damping", "hammer_velocity",
    "bow_force", "bow_velocity", "bow_vc", "damper_mass", "damper_mass_kbd",
    "damper_mass_kbd_inv", "damper_stiffness", "damper_stiffness_kbd",
    "damper_stiffness_kbd_inv", "damper_velocity", "damper_velocity_kbd",
    "damper_velocity_kbd_inv", "damper_damping", "damper_on", "damper_gated",
    "plectrum_velocity", "plectrum_protrusion", "plectrum_damping", "plectrum_stiffness",
    "termination_on", "finger_mass", "finger_mass_kbd", "finger_mass_kbd_inv",
    "finger_mass_vel", "finger_mass_vel_inv", "finger_stiffness", "finger_offset",
    "anvil_stiffness", "anvil_offset", "excitator_position", "excitator_position_abs",
    "excitator_position_kbd", "excitator_position_kbd_inv", "excitator_position_vel",
    "excitator_position_vel_inv", "damper_position", "damper_position_abs",
    "damper_position_kbd", "damper_position_kbd_inv", "damper_position_vel",
    "damper_position_vel_inv", "pickup_position", "pickup_on", "string_cutoff",
    "string_cutoff_kbd", "string_cutoff_kbd_inv", "inharmonicity"};
// The double x is part of the saved format: it tells this key from the older one below, whose
// codes are numbered differently. Correcting the spelling would make saved states read with the
// wrong numbering.
constexpr const char* kTypeKey = "exxcitator_type";
constexpr const char* kOldTypeKey = "excitator_type";
// The code that splits names off this suffix uses its length, 4, as a plain number, so the two
// must change together.
constexpr const char* kSignSuffix = "_inv";
constexpr int kNameWidth = 26;
constexpr int kWideNameWidth = 33;  // the four excitation modulation names

// The ids a state read reports, in order.
constexpr int kReportedIds[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   10,  11,  13,  14,  15,  1024, 20,  52,  30,
    31,  32,  33,  34,  35,  36,  37,  38,  39,  44,  45,  63,  64,   65,  66,  67,  68,
    69,  70,  80,  81,  90,  91,  92,  93,  94,  95,  100, 101, 102,  103, 104, 105, 106,
    107, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139};

// The cast is unchecked, so the slot functions may only be called with a module made by
// string_machine_create.
t_string_machine* Record(t_module* module) { return static_cast<t_string_machine*>(module); }

// Returns the row index, which also indexes m->parameter, or -1 for an unknown id. Callers that
// pass a fixed id from the tables use the result without checking it.
int FindParameter(int id) {
  for (int k = 0; k < kStringParameterCount; ++k) {
    if (kParameters[k].id == id) return k;
  }
  return -1;
}

// Matches whole names only, so a name ending in "_inv" gives -1 here and can go on to the sign
// handling.
int FindParameterByName(const std::string& name) {
  for (int k = 0; k < kStringParameterCount; ++k) {
    if (name == kParameters[k].name) return k;
  }
  return -1;
}

// The parameter whose sign multiplier has this message id (one above the parameter's).
int FindSignedParameter(int id) {
  // Id 4 leads to parameter 3, which has a sign, so its row is returned. Id 2 leads to parameter
  // 1, which has none, so the result is -1.
  const int k = FindParameter(id - 1);
  return k >= 0 && kParameters[k].sign >= 0 ? k : -1;
}

// Returns a pointer into the static table, or null when the id is not a flag's.
const FlagSpec* FindFlag(int id) {
  for (const FlagSpec& flag : kFlags) {
    if (flag.id == id) return &flag;
  }
  return nullptr;
}

// Copies one parameter's value, with its sign, into the settings the string plays.
void SyncSetting(t_string_machine* m, int k) {
  const ParameterSpec& spec = kParameters[k];
  // The finger and anvil offsets have no setting: they keep and report their value but do not
  // reach the string.
  if (!spec.setting) return;
  // The parameter object holds the amount without its sign, so a value of 2 with a multiplier of
  // -1 reaches the string as -2. Any change of either part has to be followed by this function.
  const float sign = spec.sign >= 0 ? m->sign[spec.sign] : 1.0f;
  m->settings.*spec.setting = m->parameter[k]->GetValue() * sign;
}

void SyncAllSettings(t_string_machine* m) {
  for (int k = 0; k < kStringParameterCount; ++k) SyncSetting(m, k);
}

// The parameter behind 13, 14 and 15 for the current exciter type; -1 for input injection.
int ExciterParameter(const t_string_machine* m, int id) {
  // Rows are indexed by the internal exciter type, not by the message code, and columns by the
  // distance from the first exciter id. For the bow, type 4, id 14 picks column 1, which is
  // parameter 58, the bow width.
  static constexpr int kByType[][3] = {
      {-1, -1, -1},  // input injection
      {49, 50, 48},  // plectrum: protrusion, stiffness, velocity
      {16, 17, 18},  // hammer 1: mass, stiffness, velocity
      {16, 17, 18},  // hammer 2
      {56, 58, 57},  // bow: force, width, velocity
  };
  // Keeps the row index inside the five rows. The column is not checked, so callers must pass an
  // id from the exciter range.
  const int type = std::clamp(m->settings.exciter_type, 0, 4);
  const int parameter_id = kByType[type][id - string_message_exciter_first];
  return parameter_id < 0 ? -1 : FindParameter(parameter_id);
}

// Positions beyond 0..127 would take an exponential parameter far past its range.
void SetPosition(t_string_machine* m, int k, int position) {
  m->parameter[k]->SetPosition(std::clamp(position, 0, 127));
  SyncSetting(m, k);
}

// Covers the damper's and the termination's parameters together with the sign ids between them,
// such as 32 and 66. The two offsets, 70 and 81, are left out, in line with their values not
// reaching the string.
bool SetsDirtyFlag(int id) {
  return (id >= 30 && id <= 39) || id == 44 || id == 45 || (id >= 63 && id <= 69) || id == 80;
}

// The allpass of a string not yet tuned to a note: the inharmonicity without pitch division.
void SetUntunedAllpass(t_string_machine* m) {
  const float w = m->settings.inharmonicity;
  // A w of 2 gives -0.5. Over the parameter's range of 0.02 to 20 the coefficient runs from about
  // -0.01 to -0.91, so its magnitude stays below 1 and the allpass stays stable.
  m->string.allpass_c = -w / (w + 2.0f);
}

// The bow force is otherwise renewed at note-on only, so after a type change it stays 0 until the
// next note sets it. A force left from an earlier bowed note cannot carry over into the new type.
void SetExciterType(t_string_machine* m, int type) {
  m->settings.exciter_type = type;
  m->string.contacts.bow_force = 0;
}

// A message's value: its integer (kind 1) or its float (kind 2); other kinds carry none, and
// neither does a float that is not finite (host automation can send one).
bool MessageValue(const t_message* message, double* value) {
  // Whenever the result is false, *value is left as it was.
  if (!message) return false;
  if (message->kind == message_int) {
    *value = static_cast<double>(message->value);
    return true;
  }
  if (message->kind == message_float && std::isfinite(message_get_float(*message))) {
    *value = message_get_float(*message);
    return true;
  }
  return false;
}

// The branches run from special to general: ids that move two parameters or have a side effect are
// taken before the table lookups. An id that matches nothing, or a message without a usable value,
// changes no control, and the result is 0 in every case.
int string_machine_receive_message(t_module* module, t_message* message) {
  t_string_machine* m = Record(module);
  double raw = 0;
  if (!MessageValue(message, &raw)) return 0;
  // Positions and codes are the value truncated; switches are on for any value but 0.
  const int value = truncate_to_int(raw);
  const int id = message->parameter_id;
  // Set from the id alone, before the value is applied and even if it turns out equal to the old
  // one.
  if (SetsDirtyFlag(id)) m->string.dirty = true;
  if (id == string_message_exciter_damping) {
    // One message sets both the hammer's and the plectrum's damping, whichever exciter is
    // selected, so the damping holds when the type changes. Id 52 can still move the plectrum's
    // alone.
    SetPosition(m, FindParameter(20), value);
    SetPosition(m, FindParameter(52), value);
  } else if (id == string_message_inharmonicity) {
    SetPosition(m, FindParameter(id), value);
    // Has to follow SetPosition, which has just put the new inharmonicity into the settings this
    // reads.
    SetUntunedAllpass(m);
  } else if (id == string_message_exciter_type) {
    SetExciterType(m, string_type_from_code(value));
    // Ids 13 to 15 now stand for other parameters, so their values must be reported again. The
    // next process call does that, and several type changes before it lead to one report.
    m->exciter_report_pending = true;
  } else if (id >= string_message_exciter_first && id <= string_message_exciter_velocity) {
    const int k = ExciterParameter(m, id);
    // With input injection selected these ids have no parameter, and the message is dropped.
    if (k >= 0) SetPosition(m, k, value);
  } else if (const FlagSpec* flag = FindFlag(id)) {
    m->settings.*flag->flag = raw != 0;
  } else if (const int k = FindParameter(id); k >= 0 && kParameters[k].by_message) {
    SetPosition(m, k, value);
  } else if (const int signed_k = FindSignedParameter(id); signed_k >= 0) {
    // Only the value 1 selects the negative sign; 0, 2 or 127 all give +1. This is a switch code,
    // unlike the state text, which holds the multiplier itself.
    m->sign[kParameters[signed_k].sign] = value == 1 ? -1.0f : 1.0f;
    SyncSetting(m, signed_k);
  }
  return 0;
}

// Looks an id up in the same tables as receive_message and overwrites the message with an integer
// message holding the answer.
int string_machine_get_parameter(t_module* module, int id, t_message* message) {
  t_string_machine* m = Record(module);
  // Starts from the value the caller sent, so an id that matches nothing gets that value back,
  // clamped to 0..127. Ids 13 to 15 do the same while input injection is selected. The message
  // must not be null, as it is read here first.
  intptr_t value = message->value;
  int k = -1;
  if (id == string_message_exciter_damping) {
    // The hammer's damping answers for the message that sets both dampings.
    k = FindParameter(20);
  } else if (id >= string_message_exciter_first && id <= string_message_exciter_velocity) {
    k = ExciterParameter(m, id);
  } else if (const int found = FindParameter(id); found >= 0 && kParameters[found].by_message) {
    k = found;
  }
  if (k >= 0) {
    value = m->parameter[k]->GetPosition();
  } else if (const FlagSpec* flag = FindFlag(id)) {
    // Flags answer 1 or 0, not the ends of the 0 to 127 range that positions use.
    value = m->settings.*flag->flag ? 1 : 0;
  } else if (id == string_message_exciter_type || id == string_message_exciter_code) {
    value = string_type_to_code(m->settings.exciter_type);
  } else if (const int signed_k = FindSignedParameter(id); signed_k >= 0) {
    // The reverse of the message coding: 1 for a multiplier of -1 and 0 for +1, so an answer sent
    // back as a message restores the same sign.
    value = m->sign[kParameters[signed_k].sign] == -1.0f ? 1 : 0;
  }
  *message = message_make(message_int, id, module->id, std::clamp<intptr_t>(value, 0, 127));
  return 0;
}

// Writes one line per entry of kStateOrder, working out from the name alone which kind of value it
// stands for. A name that matches no table would be skipped without notice.
int string_machine_write_state(t_module* module, std::ostream& stream, const char* indent) {
  t_string_machine* m = Record(module);
  for (const char* name : kStateOrder) {
    const std::string key = name;
    // Tests the start of the name, so the "_inv" lines of both amounts get the wide column too.
    const bool wide = key.rfind("excitator_position_kbd", 0) == 0 ||
                      key.rfind("excitator_position_vel", 0) == 0;
    const int width = wide ? kWideNameWidth : kNameWidth;
    if (key == kTypeKey) {
      // The code is written, not the internal type number, so the saved text does not depend on
      // how the internal types are numbered.
      module_write_state_line(stream, indent, name, string_type_to_code(m->settings.exciter_type),
                              width);
    } else if (const int k = FindParameterByName(key); k >= 0) {
      // Written without the sign, which has its own "_inv" line; both lines are needed to restore
      // a negative amount.
      module_write_state_line(stream, indent, name, m->parameter[k]->GetValueText(), width);
    } else if (key.size() > 4 && key.compare(key.size() - 4, 4, kSignSuffix) == 0) {
      // Used without a check: every "_inv" name in kStateOrder must belong to a parameter row with
      // a sign index, or the next statement would index out of bounds.
      const int signed_k = FindParameterByName(key.substr(0, key.size() - 4));
      module_write_state_line(stream, indent, name,
                              static_cast<double>(m->sign[kParameters[signed_k].sign]), width);
    } else {
      for (const FlagSpec& flag : kFlags) {
        if (key == flag.name) {
          module_write_state_line(stream, indent, name, m->settings.*flag.flag ? 1 : 0, width);
        }
      }
    }
  }
  return 0;
}

// The older exciter key also switches the nine modulation amounts it did not know off.
void ApplyOldTypeKey(t_string_machine* m, int code) {
  // Lines take effect in the order they are read, so amounts given before this key are cleared by
  // it, and amounts given after it stand.
  SetExciterType(m, string_type_from_old_code(code));
  for (int id : kOldKeyAmountIds) {
    const int k = FindParameter(id);
    m->parameter[k]->SetValue(0);
    // Indexed without a check because every id in kOldKeyAmountIds has a sign. An id without one
    // must not be added to that list.
    m->sign[kParameters[k].sign] = 1.0f;
    SyncSetting(m, k);
  }
  m->settings.excitation_position_abs = false;
  m->settings.damper_position_abs = false;
}

void ReadStateLine(t_string_machine* m, const std::string& name, double x) {
  // Used for codes and flags only; parameters take the full number. A flag line of 0.5 therefore
  // reads as off.
  const int whole = truncate_to_int(x);
  if (name == kTypeKey) {
    SetExciterType(m, string_type_from_code(whole));
  } else if (name == kOldTypeKey) {
    ApplyOldTypeKey(m, whole);
  } else if (const int k = FindParameterByName(name); k >= 0) {
    // Sets the value directly instead of a position, so a saved value is not rounded to one of 128
    // steps. The clamp keeps the number inside the range of a float, as converting a larger
    // double, say 1e300, would be undefined.
    m->parameter[k]->SetValue(static_cast<float>(std::clamp(x, -3.4e38, 3.4e38)));
    SyncSetting(m, k);
  } else if (name.size() > 4 && name.compare(name.size() - 4, 4, kSignSuffix) == 0) {
    const int signed_k = FindParameterByName(name.substr(0, name.size() - 4));
    // Names here come from the text, so a sign for an unknown parameter, or for one without a
    // multiplier such as hammer_mass, has to be ignored before it is used as an index.
    if (signed_k < 0 || kParameters[signed_k].sign < 0) return;
    // A multiplier is a sign: anything negative reads as -1, anything else as +1.
    m->sign[kParameters[signed_k].sign] = x < 0 ? -1.0f : 1.0f;
    SyncSetting(m, signed_k);
  } else {
    for (const FlagSpec& flag : kFlags) {
      // A name that matches no flag falls through the loop, so unknown lines are ignored.
      if (name == flag.name) m->settings.*flag.flag = whole != 0;
    }
  }
}

// Restarts the string from the current settings; parameters, signs and flags keep their values.
void string_machine_reset(t_module* module) {
  t_string_machine* m = Record(module);
  string_model_reset(&m->string, m->settings);
}

// Applies the lines over the present state, so a control that the text does not mention keeps its
// value.
int string_machine_read_state(t_module* module, std::istream& stream) {
  t_string_machine* m = Record(module);
  std::string name;
  std::string value;
  double x = 0;
  while (module_read_state_line(stream, &name, &value)) {
    // A number that is not finite is refused: the line changes nothing.
    if (parameter_parse_number(value, &x)) ReadStateLine(m, name, x);
  }
  // Comes after the last line so that the string restarts from the complete set of settings. The
  // notifications follow, when the values they announce are final.
  string_machine_reset(m);
  for (int id : kReportedIds) module_notify(m, id);
  return 0;
}

void string_machine_set_sample_rate(t_module* module, int rate) {
  t_string_machine* m = Record(module);
  // Runs for any rate, while the string's own rate changes only for a positive one, so zero or a
  // negative rate never reaches the string.
  module_set_sample_rate(m, rate);
  // The loop follows at the next note; the exciters at the next reset or state read.
  if (rate > 0) m->string.rate = static_cast<float>(rate);
}

void string_machine_process(t_module* module, int frame_count) {
  t_string_machine* m = Record(module);
  if (m->exciter_report_pending) {
    // Cleared before notifying, so a type change made in response to a notification would stay
    // pending for the next block.
    m->exciter_report_pending = false;
    for (int reported : {13, 14, 15, 1024}) module_notify(m, reported);
  }
  // The first four entries of io_table are inputs, and the output's entry follows the last input,
  // at index input_count.
  const StringInputs inputs{m->io_table[0].samples, m->io_table[1].samples,
                            m->io_table[2].samples, m->io_table[3].samples};
  float* out = m->io_table[m->input_count].samples;
  string_model_process(&m->string, m->settings, inputs, out, frame_count, &m->random->noise,
                       &m->noise_index);
}

// Binds each row of kParameters to an object of its kind, in row order, so that m->parameter[k]
// belongs to kParameters[k]. The record's stores must hold at least as many objects as there are
// rows of that kind. Returns false when a parameter cannot be attached.
bool InitParameters(t_string_machine* m) {
  const StringSettings defaults;
  int exponential = 0;
  int exponential_zero = 0;
  for (int k = 0; k < kStringParameterCount; ++k) {
    const ParameterSpec& spec = kParameters[k];
    // Rows with a setting take their default from a fresh StringSettings, so a default is changed
    // there and not in the table.
    const float initial = spec.setting ? defaults.*spec.setting : spec.own_default;
    if (spec.kind == kExponential) {
      m->exponential[exponential].Init(spec.id, spec.minimum, spec.maximum, initial, "",
                                       spec.display);
      m->parameter[k] = &m->exponential[exponential++];
    } else if (spec.kind == kExponentialZero) {
      m->exponential_zero[exponential_zero].Init(spec.id, spec.minimum, spec.maximum, initial,
                                                 "", spec.display);
      m->parameter[k] = &m->exponential_zero[exponential_zero++];
    } else {
      m->linear.Init(spec.id, spec.minimum, spec.maximum, initial, "", spec.display);
      m->parameter[k] = &m->linear;
    }
  }
  // Must come before the sync, which multiplies by these signs.
  std::fill(std::begin(m->sign), std::end(m->sign), 1.0f);
  SyncAllSettings(m);
  for (int id : kListedIds) {
    // Every id in kListedIds must have a row, since the index is used unchecked. A failure leaves
    // the list partly filled, and string_machine_create then destroys the module.
    if (!module_attach_parameter(m, m->parameter[FindParameter(id)], 0)) return false;
  }
  return true;
}

}  // namespace

namespace {

// The exciter types by their codes: those of messages and state text, and those of the older
// state key.
constexpr int kTypeOfCode[] = {string_exciter_bow, string_exciter_hammer_thrown,
                               string_exciter_hammer_pressed, string_exciter_plectrum,
                               string_exciter_injection};
// Differs from the table above only in codes 2 and 3: code 2 is the pressed hammer there and the
// plectrum here.
constexpr int kTypeOfOldCode[] = {string_exciter_bow, string_exciter_hammer_thrown,
                                  string_exciter_plectrum, string_exciter_hammer_pressed,
                                  string_exciter_injection};

// Any code outside 0 to 4 selects input injection, the same as code 4, so damaged or foreign state
// text still gives a valid type.
int TypeOf(const int (&types)[5], int code) {
  return code >= 0 && code < 5 ? types[code] : string_exciter_injection;
}

}  // namespace

int string_type_from_code(int code) { return TypeOf(kTypeOfCode, code); }

int string_type_from_old_code(int code) { return TypeOf(kTypeOfOldCode, code); }

// The position of the type in kTypeOfCode is its code, which makes this the inverse of
// string_type_from_code. A type not in the table gives 4, the code of input injection. The older
// codes need no inverse, as state is written with the newer key only.
int string_type_to_code(int type) {
  const int* found = std::find(std::begin(kTypeOfCode), std::end(kTypeOfCode), type);
  return found == std::end(kTypeOfCode) ? 4 : static_cast<int>(found - std::begin(kTypeOfCode));
}

// Builds the module from its header text, or returns null if the header lacks one of its three
// fields or a later step fails. Once the record exists, each failure goes through
// module_destroy_tree.
t_module* string_machine_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64];
  if (module_read_header(header, &rate, &block_size, name) != 3) return nullptr;
  auto* m = module_new_record<t_string_machine>(header);
  if (!m) return nullptr;
  // The result is kept and tested below together with the name copies, so one exit handles all
  // these failures.
  const bool made = module_init(m, string_machine_input_count, string_machine_output_count);
  m->slots.process = string_machine_process;
  m->slots.receive_message = string_machine_receive_message;
  m->slots.get_parameter = string_machine_get_parameter;
  m->slots.write_state = string_machine_write_state;
  m->slots.read_state = string_machine_read_state;
  m->slots.reset = string_machine_reset;
  m->slots.set_sample_rate = string_machine_set_sample_rate;
  m->type_name = kiv_strdup("string_machine");
  m->instance_name = kiv_strdup(name);
  m->sample_rate = rate;
  // The tests stop at the first failure, so InitParameters runs only on a module that was
  // initialised and named.
  if (!made || !m->type_name || !m->instance_name || !InitParameters(m)) {
    module_destroy_tree(m);
    return nullptr;
  }
  // Reads m->settings, which InitParameters has filled with the defaults, so the two cannot change
  // places.
  if (!string_model_init(&m->string, rate, m->settings)) {
    kiv_warning(nullptr, kSourceFile, __LINE__, "can't allocate memory for the string of %s\n",
                name);
    module_destroy_tree(m);
    return nullptr;
  }
  // Gives the string an allpass that matches the default inharmonicity before any note has tuned
  // it.
  SetUntunedAllpass(m);
  return m;
}
