#include "hosts/vst/editor/vst_key_translation.h"

namespace {

// A named key: its special-key number in bits 16 to 23.
constexpr KivKeyCode Special(int number) { return static_cast<KivKeyCode>(number << 16); }

struct VirtualKeyEntry {
  uint8_t virtual_key;
  int special;
};

// Virtual keys not listed (backspace, pause, the numeric pad's digits, function and lock keys)
// are read by their character.
constexpr VirtualKeyEntry kVirtualKeys[] = {
    {VKEY_TAB, 0x40},      {VKEY_CLEAR, 0x44},    {VKEY_RETURN, 0x38},   {VKEY_ESCAPE, 0x3D},
    {VKEY_SPACE, 0x3C},    {VKEY_END, 0x23},      {VKEY_HOME, 0x24},     {VKEY_LEFT, 0x25},
    {VKEY_UP, 0x26},       {VKEY_RIGHT, 0x27},    {VKEY_DOWN, 0x28},     {VKEY_PAGEUP, 0x21},
    {VKEY_PAGEDOWN, 0x22}, {VKEY_ENTER, 0x38},    {VKEY_INSERT, 0x20},   {VKEY_DELETE, 0x3F},
    {VKEY_HELP, 0x46},     {VKEY_SUBTRACT, 0x42}, {VKEY_DECIMAL, 0x3A},  {VKEY_DIVIDE, 0x3B},
    {VKEY_SHIFT, 0x10},    {VKEY_CONTROL, 0x11},  {VKEY_ALT, 0x12},      {VKEY_EQUALS, 0x43},
};

struct CharacterEntry {
  char character;
  int special;
};

constexpr CharacterEntry kCharacters[] = {
    {' ', 0x3C}, {'\'', 0x37}, {',', 0x39}, {'-', 0x42}, {'/', 0x3B}, {';', 0x36},
    {'=', 0x43}, {'\\', 0x35}, {'`', 0x32}, {'[', 0x33}, {']', 0x34},
};

KivKeyCode FromCharacter(int32_t character) {
  for (const CharacterEntry& entry : kCharacters) {
    if (character == entry.character) return Special(entry.special);
  }
  if (character >= '0' && character <= '9') return static_cast<KivKeyCode>(character);
  if (character >= 'A' && character <= 'Z') return static_cast<KivKeyCode>(character);
  // The toolkit names a letter key by its capital, whatever the shift state.
  if (character >= 'a' && character <= 'z') return static_cast<KivKeyCode>(character - 'a' + 'A');
  return static_cast<KivKeyCode>(0);
}

}  // namespace

VstTranslatedKey vst_translate_key(const VstKeyCode& key) {
  KivModifiers modifiers = 0;
  if (key.modifier & MODIFIER_SHIFT) modifiers |= kiv_modifier_shift;
  if (key.modifier & MODIFIER_CONTROL) modifiers |= kiv_modifier_ctrl;
  if (key.modifier & MODIFIER_ALTERNATE) modifiers |= kiv_modifier_alt;
  for (const VirtualKeyEntry& entry : kVirtualKeys) {
    if (key.virt == entry.virtual_key) return {Special(entry.special), modifiers};
  }
  return {FromCharacter(key.character), modifiers};
}
