#pragma once
// What the instrument's module creators share: reading the usual header line, making the
// record, and naming it and attaching its parameters, with one answer for whether everything
// could be made.

#include <initializer_list>

#include "modular/modular.h"

// What the usual header line "<sample rate> <block size> <instance name>" holds.
struct analog_module_header {
  float sample_rate = 0;
  int block_size = 0;
  char name[64] = "";
};

// Reads the usual header; false unless all three fields are there and the rate is positive.
bool analog_module_read_header(const char* text, analog_module_header* header);

// A new record with its inputs and outputs and its sample rate (the record derives from
// t_module_with_rate); null, with nothing left behind, when memory is short.
template <class Record>
Record* analog_module_new(const char* header_text, float sample_rate, int inputs, int outputs) {
  Record* record = module_new_record<Record>(header_text);
  if (!record) return nullptr;
  if (!module_init(record, inputs, outputs)) {
    module_destroy_tree(record);
    return nullptr;
  }
  record->sample_rate = sample_rate;
  return record;
}

// The control position a message carries: the integer of kind 1 or the float of kind 2. False
// for any other kind.
bool analog_message_position(const t_message& message, float* position);

// Gives the record its type and instance names and attaches the parameters in order with
// `flags`. False when a name or a parameter node could not be allocated; the caller then
// destroys the record.
bool analog_module_name_and_attach(t_module* module, const char* type_name,
                                   const char* instance_name,
                                   std::initializer_list<Parameter*> parameters, int flags = 0);
