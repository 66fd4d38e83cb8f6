// What the panel makes of a drag of library items, from the drag's exchange text and row ids:
// one preset or MIDI link map of an instrument is taken, everything else refused, hostile text
// included, without a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_format.h"
#include "tests/library/exchange_test_support.h"
#include "tests/library/library_test_support.h"
#include "ui/browser/vek_library_identity.h"
#include "ui/browser/vek_row_id_text.h"
#include "ui/player/player_drop.h"

namespace {

// Each test puts exchange text and a row id text side by side and checks what player_read_drop
// makes of the pair. Drag() makes both from the same rows, so its cases differ only in what is
// dragged. The later tests call player_read_drop themselves, which lets them pair good text with
// wrong ids, or good ids with damaged text. A refusal there can be laid to the one half that was
// changed.
class PlayerDropTest : public ::testing::Test {
 protected:
  PlayerDropTest() : fixture(library.Db()) {}

  VekDb& Db() { return library.Db(); }
  // A record and its tree node have ids of their own, and drags carry node ids. The lookup is
  // dereferenced unchecked, so the record must already have a node of this kind.
  int NodeOf(const KivDbRowPtr& record, VekDbTree::EType kind) {
    return Db().Tree().GetByTypeAndItem(kind, record->GetId())->GetId();
  }
  // The drag of the rows as the browser makes it: their exchange text and their ids.
  PlayerDrop Drag(const std::vector<int>& rows) {
    return player_read_drop(&Db(), export_rows(Db(), rows),
                            vek_row_id_text(vek_library_identity(Db()), rows));
  }

  // Must stay declared before the fixture, whose constructor takes this library's database:
  // members are built in the order of declaration and destroyed in reverse.
  TestLibrary library;
  ExchangeFixture fixture;
};

TEST_F(PlayerDropTest, OnePresetOrMidiLinkMapOfAnInstrumentIsTakenAndNothingElse) {
  // A preset of the sub-patch, beside the fixture's.
  const KivDbRowPtr arm_preset =
      Db().Presets().Create(fixture.bow_arm_node, "Arm", "", "", "", "gain=1", kiv_no_date(),
                            kiv_no_date(), fixture.bow_arm->GetId());
  const int warm = fixture.warm_node;
  const int soft = NodeOf(fixture.soft, VekDbTree::ePreset);
  const int dark = NodeOf(fixture.dark, VekDbTree::ePreset);
  const int map = NodeOf(fixture.map, VekDbTree::eMidiLink);
  // The rows are node ids. The first preset is also taken alone, so the refusal of the pair comes
  // from there being two rows.
  const struct {
    const char* what;
    std::vector<int> rows;
    PlayerDropKind kind;
  } cases[] = {
      {"an instrument's preset", {warm}, PlayerDropKind::kPreset},
      {"a preset in a folder of an instrument", {soft}, PlayerDropKind::kPreset},
      {"an instrument's MIDI link map", {map}, PlayerDropKind::kMidiLinks},
      {"a sub-patch's preset", {NodeOf(arm_preset, VekDbTree::ePreset)}, PlayerDropKind::kRefused},
      {"a module's preset", {NodeOf(fixture.rosin, VekDbTree::ePreset)}, PlayerDropKind::kRefused},
      {"an instrument", {fixture.cello_node}, PlayerDropKind::kRefused},
      {"a sub-patch", {fixture.bow_arm_node}, PlayerDropKind::kRefused},
      {"a folder", {fixture.extra_folder}, PlayerDropKind::kRefused},
      {"a module", {fixture.module_node}, PlayerDropKind::kRefused},
      {"a performance", {fixture.gig_node}, PlayerDropKind::kRefused},
      {"two presets", {warm, dark}, PlayerDropKind::kRefused},
      {"nothing", {}, PlayerDropKind::kRefused},
  };
  for (const auto& c : cases) {
    const PlayerDrop drop = Drag(c.rows);
    EXPECT_EQ(drop.kind, c.kind) << c.what;
    if (c.kind != PlayerDropKind::kRefused) {
      // Fatal, because the next line dereferences the row. A taken drop must name the very node
      // that was dragged, while a refused one must leave the row null.
      ASSERT_TRUE(drop.row) << c.what;
      EXPECT_EQ(drop.row->GetId(), c.rows.front()) << c.what;
    } else {
      EXPECT_FALSE(drop.row) << c.what;
    }
  }
}

TEST_F(PlayerDropTest, ASubPatchNamedInstrumentDoesNotOwnAsTheInstrument) {
  const KivDbRowPtr arm_preset =
      Db().Presets().Create(fixture.bow_arm_node, "Arm", "", "", "", "gain=1", kiv_no_date(),
                            kiv_no_date(), fixture.bow_arm->GetId());
  // Only the name changes; the node is still the sub-patch. The preset below it must stay refused,
  // and the instrument's own preset must still be taken afterwards.
  Db().Tree().GetById(fixture.bow_arm_node).As<VekDbTree>()->Rename("Instrument");
  EXPECT_EQ(Drag({NodeOf(arm_preset, VekDbTree::ePreset)}).kind, PlayerDropKind::kRefused);
  EXPECT_EQ(Drag({fixture.warm_node}).kind, PlayerDropKind::kPreset);
}

TEST_F(PlayerDropTest, ReferencesAreFollowedOnlyIntoTheLibraryTheRowIdsName) {
  const int warm = fixture.warm_node;
  const int dark = NodeOf(fixture.dark, VekDbTree::ePreset);
  // Exported once and used for all the id texts below, so a refusal can only come from the ids.
  // The "another" case even has the right row number and differs in the identity alone.
  const std::string text = export_rows(Db(), {warm});
  const std::string identity = vek_library_identity(Db());
  EXPECT_EQ(player_read_drop(&Db(), text, vek_row_id_text(identity, {warm})).kind,
            PlayerDropKind::kPreset);
  // Another library's rows (its references would name unrelated rows here), no ids at all, ids
  // without the preset, plain ids without an identity: refused.
  for (const std::string& ids :
       {vek_row_id_text("another", {warm}), std::string(), vek_row_id_text(identity, {dark}),
        std::to_string(warm) + " "}) {
    EXPECT_EQ(player_read_drop(&Db(), text, ids).kind, PlayerDropKind::kRefused) << ids;
  }
  // No library: refused.
  EXPECT_EQ(player_read_drop(nullptr, text, vek_row_id_text(identity, {warm})).kind,
            PlayerDropKind::kRefused);
}

TEST_F(PlayerDropTest, HostileTextIsRefused) {
  const int warm = fixture.warm_node;
  const std::string ids = vek_row_id_text(vek_library_identity(Db()), {warm});
  const std::string text = export_rows(Db(), {warm});
  // The text refers to a preset by the record's id, not by the node id that the row ids use.
  const std::string reference = "Preset " + std::to_string(fixture.warm->GetId());
  // Without a match the replacements below would return the good text unchanged, and their cases
  // would test nothing.
  ASSERT_NE(text.find(reference), std::string::npos);
  const auto replaced = [&](const std::string& by) {
    std::string changed = text;
    // The search goes on behind the inserted text, so a replacement that contained the reference
    // itself could not loop forever.
    for (size_t at = changed.find(reference); at != std::string::npos;
         at = changed.find(reference, at + by.size())) {
      changed.replace(at, reference.size(), by);
    }
    return changed;
  };
  std::string nested = "<" + vek_exchange_tag() + ">";
  // Opened 2000 deep and never closed, below the root tag of a real export.
  for (int i = 0; i < 2000; ++i) nested += "<folder>";
  const std::string hostile[] = {
      "",
      "not a document",
      text.substr(0, text.size() / 2),
      replaced("Folder " + std::to_string(fixture.cello_node)),  // a row of another kind
      replaced("Preset 999999"),                     // names no row
      replaced("Preset -1"),
      replaced(std::string(300, 'P') + " 1"),
      nested,
      "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;\">]><a>&y;</a>",
      std::string(kVekExchangeMaxBytes + 1, ' '),
  };
  // The ids are the valid ones throughout. The loop must bind by reference, since the message gets
  // the case's index from the element's address; it prints 80 characters at most because the last
  // case is longer than kVekExchangeMaxBytes.
  for (const std::string& data : hostile) {
    EXPECT_EQ(player_read_drop(&Db(), data, ids).kind, PlayerDropKind::kRefused)
        << &data - hostile << ": " << data.substr(0, 80);
  }
  // The library is as it was: the preset is still taken.
  EXPECT_EQ(player_read_drop(&Db(), text, ids).kind, PlayerDropKind::kPreset);
}

}  // namespace
