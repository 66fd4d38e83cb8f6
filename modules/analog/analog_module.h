#pragma once
// What the instrument's module creators share: naming a new record and attaching its
// parameters, with one answer for whether everything could be made.

#include <initializer_list>

#include "modular/modular.h"

// Gives the record its type and instance names and attaches the parameters in order with
// `flags`. False when a name or a parameter node could not be allocated; the caller then
// destroys the record.
bool analog_module_name_and_attach(t_module* module, const char* type_name,
                                   const char* instance_name,
                                   std::initializer_list<Parameter*> parameters, int flags = 0);
