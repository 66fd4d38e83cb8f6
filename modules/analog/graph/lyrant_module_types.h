#pragma once
// The instrument's vocabulary in the module type repository: its module types with their
// display names, and the display names and help texts of their parameters.

class KIVTypeRepositoryUse;

// Registers the instrument's types in the category "Lyrant". A type whose name the repository
// knows already is left as it is, so running it twice changes nothing.
void lyrant_register_module_types(KIVTypeRepositoryUse* repository);
