#pragma once
// Text for XML documents, state text and exchange files: XML escaping, percent-encoding,
// base64, splitting, collation for sorting names, and a C heap copy of a string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// out = text with '&', '<', '>', '\'' and '"' replaced by their XML entities.
void kiv_xml_escape(const std::string& text, std::string& out);

// out = text unchanged (character data arrives with its entities already resolved).
void kiv_copy_text(const std::string& text, std::string& out);

// out = the UTF-8 form of the text (converted from the ANSI code page unless `is_utf8`) with
// every byte below 33 as a signed char (controls, the blank, every byte from 0x80 up) and every
// '%' written as '%' and two upper-case hexadecimal digits.
void kiv_percent_encode(const std::string& text, bool is_utf8, std::string& out);

// out = standard base64 (RFC 4648, with '=' padding, no line breaks) of the bytes.
void kiv_base64_encode(const uint8_t* bytes, size_t count, std::string& out);

// Decodes standard base64. False when the length is not a multiple of 4 or a character before
// the first '=' is outside the alphabet. An '=' anywhere ends the decoding; out then holds 3
// bytes per group of the whole text, less one for a final '=' and one more for a final "==",
// the bytes after the point where decoding ended being 0.
bool kiv_base64_decode(const std::string& text, std::vector<uint8_t>& out);

// Splits at every separator: empty fields count, the last field is always added; an empty text
// gives no field.
void kiv_split(const std::string& text, char separator, std::vector<std::string>& out);

// Compares two names of the ANSI code page in the user's sort order: -1, 0 or 1.
int kiv_collate_compare(const std::string& a, const std::string& b);

// The decimal integer at the start of the text, as atoi reads it (leading blanks, a sign, digits;
// 0 when no digit leads), limited to the range of int instead of overflowing.
int kiv_atoi(const char* text);

// A copy of the text on the C heap (free it with free), or null for null or when out of memory.
char* kiv_strdup(const char* text);
