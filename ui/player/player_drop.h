#pragma once
// What a drag of library items over the panel carries, judged from its exchange text: one preset
// of the instrument is loaded when dropped (MIDI link maps dragged with it are left), or else one
// MIDI link map of the instrument; anything else is refused (patches, folders and modules,
// several presets or several maps, a preset of a sub-patch or of a module, whatever its name,
// text that is no exchange document, or too large). The text's item references name rows of the
// library that wrote it: they are followed only when the drag also carries row ids of this very
// library, naming that row; another library's references would name unrelated rows here.

#include <string>

#include "library/kiv_db_row.h"

class VekDb;

enum class PlayerDropKind { kRefused, kPreset, kMidiLinks };

struct PlayerDrop {
  PlayerDropKind kind = PlayerDropKind::kRefused;
  KivDbRowPtr row;  // the preset's or MIDI link map's tree row
};

// The exchange text and the row-id text (empty when the drag has none) of a drag. Never throws:
// a library that cannot be read refuses the drop.
PlayerDrop player_read_drop(VekDb* db, const std::string& exchange_text,
                            const std::string& row_ids);
