#pragma once
// Four-character codes as the RTAS side wants them: a 32-bit value whose bytes, in memory order
// (least significant first), are the four characters. 'rt11' is therefore 0x31317472, and the
// blank of 'KIV ' is the high byte. Codes are written as they read and turned into that order by
// one byte swap.

#include <cstdint>

// The four bytes reversed.
constexpr uint32_t rtas_swap_bytes(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
         (value << 24);
}

// The code as it reads: the first character in the high byte.
constexpr uint32_t rtas_four_char_code(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// The code in memory order, as identifiers are answered: the first character in the low byte.
constexpr uint32_t rtas_identifier(const char (&text)[5]) {
  return rtas_swap_bytes(rtas_four_char_code(text));
}
