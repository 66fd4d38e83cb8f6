// The keys a host passes to the editor, as the toolkit's key codes and modifiers.

#include "hosts/vst/editor/vst_key_translation.h"

#include <gtest/gtest.h>

namespace {

VstKeyCode Key(int character, int virtual_key = 0, int modifiers = 0) {
  VstKeyCode key = {};
  key.character = character;
  key.virt = static_cast<uint8_t>(virtual_key);
  key.modifier = static_cast<uint8_t>(modifiers);
  return key;
}

TEST(VstKeyTranslation, NamedKeysFollowTheTableWhateverTheCharacter) {
  const struct {
    int virtual_key;
    int special;
  } table[] = {
      {VKEY_TAB, 0x40},      {VKEY_CLEAR, 0x44},    {VKEY_RETURN, 0x38},  {VKEY_ESCAPE, 0x3D},
      {VKEY_SPACE, 0x3C},    {VKEY_END, 0x23},      {VKEY_HOME, 0x24},    {VKEY_LEFT, 0x25},
      {VKEY_UP, 0x26},       {VKEY_RIGHT, 0x27},    {VKEY_DOWN, 0x28},    {VKEY_PAGEUP, 0x21},
      {VKEY_PAGEDOWN, 0x22}, {VKEY_ENTER, 0x38},    {VKEY_INSERT, 0x20},  {VKEY_DELETE, 0x3F},
      {VKEY_HELP, 0x46},     {VKEY_SUBTRACT, 0x42}, {VKEY_DECIMAL, 0x3A}, {VKEY_DIVIDE, 0x3B},
      {VKEY_SHIFT, 0x10},    {VKEY_CONTROL, 0x11},  {VKEY_ALT, 0x12},     {VKEY_EQUALS, 0x43},
  };
  for (const auto& row : table) {
    for (int character : {0, int{'x'}}) {
      EXPECT_EQ(vst_translate_key(Key(character, row.virtual_key)).code, row.special << 16)
          << "virtual key " << row.virtual_key << " with character " << character;
    }
  }
  // Return and Enter are one key to the toolkit, as are the minus character and the pad's minus.
  EXPECT_EQ(vst_translate_key(Key(0, VKEY_RETURN)).code,
            vst_translate_key(Key(0, VKEY_ENTER)).code);
  EXPECT_EQ(vst_translate_key(Key('-')).code, vst_translate_key(Key(0, VKEY_SUBTRACT)).code);
  EXPECT_EQ(vst_translate_key(Key('-')).code, kiv_key_minus);
}

TEST(VstKeyTranslation, OtherKeysAreReadByTheirCharacter) {
  const struct {
    int character;
    int virtual_key;
    int code;
  } table[] = {
      {' ', 0, 0x3C << 16},  {'\'', 0, 0x37 << 16}, {',', 0, 0x39 << 16},  {'-', 0, 0x42 << 16},
      {'/', 0, 0x3B << 16},  {';', 0, 0x36 << 16},  {'=', 0, 0x43 << 16},  {'\\', 0, 0x35 << 16},
      {'`', 0, 0x32 << 16},  {'[', 0, 0x33 << 16},  {']', 0, 0x34 << 16},
      // Letters and digits are their own codes; the toolkit names a letter by its capital.
      {'7', 0, '7'},         {'Q', 0, 'Q'},         {'q', 0, 'Q'},
      // Keys the table does not name fall through to their character: the pad's digits,
      // backspace, function keys.
      {'5', VKEY_NUMPAD0 + 5, '5'}, {8, VKEY_BACK, 0}, {0, VKEY_F1, 0},
      // Anything else has no code.
      {'!', 0, 0},           {'.', 0, 0},           {0, 0, 0},             {0xE9, 0, 0},
  };
  for (const auto& row : table) {
    EXPECT_EQ(vst_translate_key(Key(row.character, row.virtual_key)).code, row.code)
        << "character " << row.character << ", virtual key " << row.virtual_key;
  }
}

TEST(VstKeyTranslation, ModifiersMapToTheToolkitsBitsAndTheCommandKeyIsIgnored) {
  const struct {
    int vst;
    KivModifiers toolkit;
  } table[] = {
      {0, 0},
      {MODIFIER_SHIFT, kiv_modifier_shift},
      {MODIFIER_CONTROL, kiv_modifier_ctrl},
      {MODIFIER_ALTERNATE, kiv_modifier_alt},
      {MODIFIER_COMMAND, 0},
      {MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND,
       kiv_modifier_shift | kiv_modifier_ctrl | kiv_modifier_alt},
  };
  for (const auto& row : table) {
    EXPECT_EQ(vst_translate_key(Key('a', 0, row.vst)).modifiers, row.toolkit) << row.vst;
    EXPECT_EQ(vst_translate_key(Key(0, VKEY_LEFT, row.vst)).modifiers, row.toolkit) << row.vst;
  }
}

}  // namespace
