#pragma once
// Name rules for library items and the patch language, and unique-id prefixes of names.

#include <string>

// True when the text is not empty, holds only A-Z, a-z, 0-9 and '_', and does not start with a
// digit.
bool kiv_is_identifier(const std::string& text);

// Makes the text an identifier in place: letters stay, digits stay except in first place, every
// other byte becomes '_'; an empty text becomes "_".
void kiv_make_identifier(std::string& text);

// True when the text, lower-cased with its blanks turned into '_', is a reserved word of the
// patch language, which no module or sub-patch may be named.
bool kiv_is_reserved_name(const std::string& text);

// In place: A-Z become a-z; every other byte stays.
void kiv_to_lower_ascii(std::string& text);
void kiv_spaces_to_underscores(std::string& text);
void kiv_underscores_to_spaces(std::string& text);

// Removes leading and trailing white space (blank, tab, line feed, vertical tab, form feed,
// carriage return) in place.
void kiv_trim(std::string& text);

// Length of a unique-id prefix: '_' and a UUID whose four '-' became '_'.
constexpr size_t kKivUuidPrefixLength = 37;

// A new unique-id prefix such as "_0f8fad5b_d9cb_469f_a165_70867728950e".
std::string kiv_make_uuid_prefix();

// True when the text is longer than 36 characters, starts with '_' and has '_' at positions 9,
// 14, 19 and 24.
bool kiv_has_uuid_prefix(const std::string& text);

// The text without its unique-id prefix when it has one, else the text unchanged.
std::string kiv_strip_uuid_prefix(const std::string& text);
