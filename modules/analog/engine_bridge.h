/*
 * Small inline functions that modules call for noise, random numbers, notifications, header
 * parsing and state lines. Header fields and state lines are tokens separated by white space, so a
 * name or value containing a blank does not survive reading. What the state writer pads into
 * columns, the reader takes back as name and value pairs.
 */
#pragma once
// Stand-ins for the engine helpers the instrument's modules use (per-synth noise and random
// numbers, reports to the GUI, header reading) until the engine provides them itself.

#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "kiv/kiv_gui_queue.h"
#include "modular/denormal_noise.h"
#include "modular/modular.h"
#include "modular/random15.h"

inline float module_noise(t_module*) { return denormal_noise_next(); }

// One generator serves all modules, so each call advances the sequence for the others too.
inline int module_rand(t_module*) {
  static Random15 random;
  return random.Next();
}

inline void module_notify(t_module* module, int parameter_id) {
  if (module->is_public && module->notifier) module->notifier->PostFromSource(module, parameter_id);
}

inline void module_notify_int(t_module* module, int parameter_id, int value) {
  if (module->is_public && module->notifier) module->notifier->PostInt(module, parameter_id, value);
}

namespace engine_bridge {
inline bool ReadField(std::istringstream& in, float* value) { return static_cast<bool>(in >> *value); }
inline bool ReadField(std::istringstream& in, int* value) { return static_cast<bool>(in >> *value); }
// Cuts a long name to N - 1 characters: an array of 64 keeps 63 and the closing zero.
template <size_t N>
inline bool ReadField(std::istringstream& in, char (&name)[N]) {
  std::string text;
  if (!(in >> text)) return false;
  std::strncpy(name, text.c_str(), N - 1);
  name[N - 1] = 0;
  return true;
}
}  // namespace engine_bridge

// Returns how many fields were read, stopping at the first failure: "44100 x" read as a number, a
// number and a name gives 1. The classic locale fixes the decimal point.
template <class... Fields>
int module_read_header(const char* text, Fields&&... fields) {
  std::istringstream in(text ? text : "");
  in.imbue(std::locale::classic());
  int count = 0;
  (void)((engine_bridge::ReadField(in, fields) && ++count) && ...);
  return count;
}

#include <istream>
#include <ostream>

#include "modular/module_state.h"

inline void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                                    const std::string& value, int width = 0) {
  std::string field = " ";
  field += name ? name : "";
  const size_t wanted = width > 0 ? static_cast<size_t>(width) : 0;
  // At least one blank always follows the name, or the reader could not split the line. " delay"
  // has 6 characters and gets 8 blanks at width 14.
  field.append(field.size() < wanted ? wanted - field.size() : 1, ' ');
  stream << (indent ? indent : "") << field << value << '\n';
  stream.flush();
}

inline void module_write_state_line(std::ostream& stream, const char* indent, const char* name,
                                    int value, int width = 0) {
  module_write_state_line(stream, indent, name, std::to_string(value), width);
}

inline bool module_read_state_line(std::istream& stream, std::string* name, std::string* value) {
  if (state_text_at_block_end(stream)) return false;
  return static_cast<bool>(stream >> *name) && static_cast<bool>(stream >> *value);
}
