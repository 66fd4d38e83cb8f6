#pragma once
// The toolkit's key code of a Windows virtual key: digits and letters unchanged, the named keys
// of the table, kiv_key_none (never delivered) for every other key.

#include "kiv/core/kiv_key_code.h"

KivKeyCode kiv_translate_key(unsigned virtual_key);
