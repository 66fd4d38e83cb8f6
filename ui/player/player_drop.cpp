#include "ui/player/player_drop.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_format.h"
#include "library/vek_import.h"
#include "library/vek_xml_parser.h"
#include "ui/browser/vek_library_identity.h"
#include "ui/browser/vek_row_id_text.h"

namespace {

// A preset or MIDI link map is dropped on the instrument's panel only when the instrument owns it
// (judged by the owner's kind: a sub-patch may be named "Instrument").
bool IsInstrument(const KivDbRowPtr& owner) {
  return owner && owner.As<VekDbTree>()->GetType() == VekDbTree::eInstrument;
}

PlayerDrop Judge(VekDb& db, const std::string& exchange_text, const std::string& row_ids) {
  PlayerDrop drop;
  if (exchange_text.empty() || exchange_text.size() > kVekExchangeMaxBytes) return drop;
  VekXmlParser parser;
  std::istringstream in(exchange_text);
  if (!parser.Parse(in)) return drop;
  if (!parser.patches.empty() || !parser.folders.empty() || !parser.modules.empty()) return drop;
  PlayerDropKind kind = PlayerDropKind::kRefused;
  std::string reference;
  VekDbTree::EType type = VekDbTree::eRoot;
  if (parser.presets.size() == 1) {
    kind = PlayerDropKind::kPreset;
    reference = parser.presets.front()->reference_id;
    type = VekDbTree::ePreset;
  } else if (parser.midi_links.size() == 1) {
    kind = PlayerDropKind::kMidiLinks;
    reference = parser.midi_links.front()->reference_id;
    type = VekDbTree::eMidiLink;
  } else {
    return drop;  // nothing to load, or several presets or maps
  }
  // The reference names a row of this library only when the drag says it comes from it.
  const VekRowIdText ids = vek_parse_row_id_text(row_ids);
  if (ids.library_identity.empty() || ids.library_identity != vek_library_identity(db)) {
    return drop;
  }
  VekImport importer;
  importer.Init(&db);
  KivDbRowPtr row = importer.ResolveItemRef(reference);
  if (!row || row.As<VekDbTree>()->GetType() != type ||
      std::find(ids.ids.begin(), ids.ids.end(), row->GetId()) == ids.ids.end() ||
      !IsInstrument(importer.GetOwnerRow(reference))) {
    return drop;
  }
  drop.kind = kind;
  drop.row = row;
  return drop;
}

}  // namespace

PlayerDrop player_read_drop(VekDb* db, const std::string& exchange_text,
                            const std::string& row_ids) {
  if (!db) return PlayerDrop();
  try {
    return Judge(*db, exchange_text, row_ids);
  } catch (const std::exception&) {
    return PlayerDrop();
  }
}
