/*
 * Translates a Windows virtual-key number in two steps: digits and letters pass through by value,
 * everything else is searched for in a constant table.
 */
#include "kiv/gui/kiv_key_translation.h"

namespace {
struct KeyEntry {
  unsigned virtual_key;
  KivKeyCode code;
};

// Windows' virtual-key numbers, so that the table also builds where windows.h does not exist.
constexpr KeyEntry kKeys[] = {
    {0x08, kiv_key_back},          {0x09, kiv_key_tab},         {0x0D, kiv_key_return},
    {0x10, kiv_key_shift},         {0x11, kiv_key_control},     {0x12, kiv_key_alt},
    {0x1B, kiv_key_escape},        {0x20, kiv_key_space},       {0x21, kiv_key_page_up},
    {0x22, kiv_key_page_down},     {0x23, kiv_key_end},         {0x24, kiv_key_home},
    {0x25, kiv_key_left},          {0x26, kiv_key_up},          {0x27, kiv_key_right},
    {0x28, kiv_key_down},          {0x2D, kiv_key_insert},      {0x2E, kiv_key_delete},
    {0x6B, kiv_key_pad_plus},      {0x6D, kiv_key_minus},       {0xBA, kiv_key_semicolon},
    {0xBB, kiv_key_plus},          {0xBC, kiv_key_comma},       {0xBD, kiv_key_minus},
    {0xBE, kiv_key_period},        {0xBF, kiv_key_slash},       {0xC0, kiv_key_grave},
    {0xDB, kiv_key_open_bracket},  {0xDC, kiv_key_backslash},   {0xDD, kiv_key_close_bracket},
    {0xDE, kiv_key_quote},
};
}  // namespace

KivKeyCode kiv_translate_key(unsigned virtual_key) {
  // The cast relies on KivKeyCode numbering these keys as Windows does. Lower case does not count
  // as a letter: 0x61 is the numeric pad's 1, which has no table entry and ends as kiv_key_none.
  if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z')) {
    return static_cast<KivKeyCode>(virtual_key);
  }
  // Two virtual keys may share a code: 0x6D and 0xBD both give kiv_key_minus, while 0x6B and 0xBB
  // keep the two plus keys apart.
  for (const KeyEntry& entry : kKeys) {
    if (entry.virtual_key == virtual_key) return entry.code;
  }
  return kiv_key_none;
}
