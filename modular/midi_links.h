#pragma once
// MIDI links: for every channel (1..16, 17 = omni) and controller (0..127, 128 pressure, 129
// pitch bend) the list of parameters that the controller drives, each with its own range. The
// newest link of a list comes first. Link values come from library rows, exchange files and host
// chunks, so every channel, controller and range is checked here.

#include <string>
#include <vector>

#include "modular/indirection_tables.h"

struct MidiContext;

struct t_midi_link {
  t_module* module;
  int module_id;  // the module's id when the link was made
  int parameter_id;
  float range;   // maximum - minimum, fractions of the control range
  float offset;  // minimum x 127, in control positions
  t_midi_link* next;
};

// One link as the application saves it and lists it.
struct t_midi_link_export {
  std::string type_name;
  std::string instance_name;
  std::vector<std::string> path;  // instance names from the root down
  int parameter_id;
  int channel;
  int controller;
  float minimum;
  float maximum;
};

// Pushes a link at the front of its list; minimum and maximum are limited to 0..1. Returns 1, or
// 0 (reported, nothing changed) for a null module, a channel outside 1..17, a controller outside
// 0..129 or no memory.
int midi_link_add(t_indirection_tables* tables, t_module* module, int parameter_id, int channel,
                  int controller, float minimum, float maximum);
// midi_link_add that also listens to the link's channel in the context: the link is made and
// the channel acquired together, or neither (no context, or no memory for the link or for the
// channel's state). Returns 1 or 0.
int midi_link_add_listening(MidiContext* context, t_indirection_tables* tables,
                            t_module* module, int parameter_id, int channel, int controller,
                            float minimum, float maximum);
// Frees the first link of the list with that module and parameter: 1 when one was found.
int midi_link_remove(t_indirection_tables* tables, t_module* module, int parameter_id,
                     int channel, int controller);
// Removes every link of the parameter and releases the context's channel slot of each.
int midi_link_remove_all_of_parameter(MidiContext* context, t_indirection_tables* tables,
                                      t_module* module, int parameter_id);
// Moves a link to new values. New values that midi_link_add would refuse, or a new channel that
// cannot be listened to, change nothing; otherwise the context's channel references follow the
// link (the old one released when a link was removed, the new one acquired). Returns 1 when the
// new link was made.
int midi_link_change(MidiContext* context, t_indirection_tables* tables, t_module* module,
                     int old_parameter_id, int old_channel, int old_controller,
                     int new_parameter_id, int new_channel, int new_controller, float minimum,
                     float maximum);
bool midi_link_exists(const t_indirection_tables* tables, const t_module* module,
                      int parameter_id);

// Walking one list; null-tolerant.
t_midi_link* midi_link_first(const t_indirection_tables* tables, int channel, int controller);
t_midi_link* midi_link_next(const t_midi_link* link);
t_module* midi_link_module(const t_midi_link* link);
int midi_link_parameter_id(const t_midi_link* link);

// The control position for a controller value 0..127: 127 x minimum at 0, 127 x maximum at 127
// (0.3 lower on an inverted link).
float midi_link_map_value(const t_midi_link* link, int value);
// Give every link of the parameter a new minimum or maximum (x a fraction 0..1).
void midi_link_set_minimum(t_indirection_tables* tables, const t_module* module,
                           int parameter_id, float x);
void midi_link_set_maximum(t_indirection_tables* tables, const t_module* module,
                           int parameter_id, float x);

// Appends every link, by channel, controller and list order.
void midi_link_export(const t_indirection_tables* tables, std::vector<t_midi_link_export>* links);
