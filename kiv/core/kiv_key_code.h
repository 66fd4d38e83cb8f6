#pragma once
// The toolkit's key codes and modifiers, as windows deliver keys to command handlers. Digits and
// letters keep their character codes ('0' to '9', 'A' to 'Z'); the named keys have codes of their
// own from 0x100000 up; a key the toolkit does not deliver is kiv_key_none.

#include <cstdint>

enum KivKeyCode : int32_t {
  kiv_key_none = -1,
  kiv_key_shift = 0x100000,
  kiv_key_control = 0x110000,
  kiv_key_alt = 0x120000,
  kiv_key_insert = 0x200000,
  kiv_key_page_up = 0x210000,
  kiv_key_page_down = 0x220000,
  kiv_key_end = 0x230000,
  kiv_key_home = 0x240000,
  kiv_key_left = 0x250000,
  kiv_key_up = 0x260000,
  kiv_key_right = 0x270000,
  kiv_key_down = 0x280000,
  kiv_key_grave = 0x320000,          // ` ~ (US layout)
  kiv_key_open_bracket = 0x330000,   // [ {
  kiv_key_close_bracket = 0x340000,  // ] }
  kiv_key_backslash = 0x350000,      // \ |
  kiv_key_semicolon = 0x360000,      // ; :
  kiv_key_quote = 0x370000,          // ' "
  kiv_key_return = 0x380000,
  kiv_key_comma = 0x390000,
  kiv_key_period = 0x3A0000,
  kiv_key_slash = 0x3B0000,  // / ?
  kiv_key_space = 0x3C0000,
  kiv_key_escape = 0x3D0000,
  kiv_key_back = 0x3E0000,
  kiv_key_delete = 0x3F0000,
  kiv_key_tab = 0x400000,
  kiv_key_minus = 0x420000,  // the main minus key and the numeric pad's
  kiv_key_plus = 0x430000,   // the main plus (equals) key
  kiv_key_pad_plus = 0x470000,
};

// A letter or digit key (upper-case letters, '0' to '9') as a key code.
constexpr KivKeyCode kiv_key_char(char c) { return static_cast<KivKeyCode>(c); }

// The modifier keys held with a key or a mouse event.
using KivModifiers = uint16_t;
constexpr KivModifiers kiv_modifier_ctrl = 0x1;
constexpr KivModifiers kiv_modifier_shift = 0x2;
constexpr KivModifiers kiv_modifier_alt = 0x20;
