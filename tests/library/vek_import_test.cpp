// The exchange import: files into import folders, what is reused, renamed and reported, and an
// import that fails part-way.

#include "library/vek_import.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_format.h"
#include "tests/library/exchange_test_support.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"

namespace {

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!DOCTYPE lyrant-exchange-file SYSTEM \"lyrant-exchange-file.dtd\">\n";

std::string document(const std::string& items, const std::string& version = "1\" "
                                                                             "appversionmin=\"1\" "
                                                                             "appversionrev=\"3") {
  return std::string(kHead) + "<lyrant-exchange-file version=\"2\" appversionmaj=\"" + version +
         "\">\n" + items + "</lyrant-exchange-file>\n";
}

// Without a ref the id becomes "Library " plus the name, for example "Library bow arm", which is
// the form a patch-id reference has to repeat to reach this sub-patch.
std::string subpatch(const std::string& name, const std::string& source,
                     const std::string& ref = "") {
  return "<patch name=\"" + name + "\" id=\"" + (ref.empty() ? "Library " + name : ref) +
         "\" is-subpatch = \"true\"><source>" + source + "</source></patch>\n";
}

// Counts the calls of the conversion hook.
class CountingImport : public VekImport {
 public:
  void ConvertOldVersionData(std::string& text, int kind, int which, int major, int minor,
                             int revision) override {
    // Kind and which are joined as "10/1", so one comparison of the list checks the number of
    // calls, their arguments and their order.
    conversions.push_back(std::to_string(kind) + "/" + std::to_string(which));
    // The text is changed in place, which lets a test see that the converted text, not the one in
    // the file, is what gets stored.
    text = "converted " + text;
  }
  std::vector<std::string> conversions;
};

// Like the browser, holds the tree rows it was told of until it is told they are gone.
class TreeAnnouncements : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    // The observer receives messages of other types as well, so the dynamic_cast picks out the
    // tree's row messages and the rest fall through untouched.
    if (auto added = dynamic_cast<const TKivRowAddMsg<VekDbTree>*>(&message)) {
      if (added->GetRow()) shown[added->GetRow()->GetId()] = added->GetRow();
    }
    if (auto deleted = dynamic_cast<const TKivRowDeleteMsg<VekDbTree>*>(&message)) {
      // Erasing by id undoes the matching add, so an empty map at the end means that no announced
      // row was left without its delete message.
      if (deleted->GetRow()) shown.erase(deleted->GetRow()->GetId());
    }
  }
  std::map<int, KivDbRowPtr> shown;
};

class ImportTest : public ::testing::Test {
 protected:
  // The module has to be in the target before an import, because the exported module presets find
  // their owner by the internal name "string_machine" and the import tests expect no new module
  // node.
  ImportTest() {
    imports = imports_root(target.Db());
    target.Db().Modules().Create(1, "Bow", "string_machine", "Strings");
    importer.Init(&target.Db());
  }

  VekDb& db() { return target.Db(); }

  // Writes the text as a file of that name and imports it.
  bool Import(const std::string& text, const std::string& name, bool gzip = false) {
    const std::string path = folder.File(name);
    if (gzip) {
      gzFile file = gzopen(path.c_str(), "wb");
      gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
      gzclose(file);
    } else {
      // The stream is a temporary that is destroyed at the end of this statement, so the file is
      // flushed and closed before the importer opens it.
      std::ofstream(path, std::ios::binary) << text;
    }
    return importer.ImportFile(path, &browser);
  }
  // The viola is not asked for here; it enters the document because the performance under gig_node
  // depends on it. Several tests rely on that difference between a chosen item and a dependency.
  std::string ExportFixture() {
    return export_rows(source.Db(), {fixture.cello_node, fixture.module_node, fixture.gig_node});
  }
  KivDbRowPtr Child(int parent, const std::string& name) {
    return db().Tree().GetChildByName(parent, name);
  }

  // Members are built in this order and destroyed in reverse: the time zone is set before the
  // fixture's rows with their dates are made, source exists before the fixture fills it, and
  // target outlives the importer that is given a pointer to it.
  CentralEuropeanTime time_zone;
  TempFolder folder;
  TestLibrary source;
  ExchangeFixture fixture{source.Db()};
  TestLibrary target;
  int imports = 0;
  CountingImport importer;
  TestBrowser browser;
  ScriptedInteraction boxes;
};

TEST_F(ImportTest, PlainAndGzipFilesImportTheSameItemsAndAnExportOfThemGivesTheSameItems) {
  const std::string exported = ExportFixture();
  ASSERT_TRUE(Import(exported, "plain.lxf"));
  KivDbRowPtr plain = Child(imports, "plain");
  ASSERT_TRUE(plain);
  // The browser is asked once, for the import folder itself and not for the items in it.
  EXPECT_EQ(browser.revealed, std::vector<int>{plain->GetId()});
  EXPECT_TRUE(boxes.boxes.empty());
  // Items are stored in the order of the lists: patches, folders, modules, presets, maps and
  // performances.
  const std::string plain_tree = tree_text(db(), plain->GetId());
  // In this text the number is the tree type of the node and the indentation its depth, so "    9
  // Soft" is a preset inside the folder Extra inside the instrument. Rosin, a preset of the
  // module, sits directly in the import folder because the module itself is not stored again.
  EXPECT_EQ(plain_tree,
            "7 Cello & \"Bass\"\n"
            "  10 bow arm\n"
            "  13 Extra\n"
            "    9 Soft\n"
            "  9 Warm\n"
            "  9 Br\xC3\xAFght <2>\n"
            "  12 Map\n"
            "7 Viola\n"
            "  9 Dark\n"
            "  12 Viola Map\n"
            "9 Rosin\n"
            "16 Gig\n");

  // The same file compressed, into another library, gives the same tree.
  TestLibrary other;
  const int other_imports = imports_root(other.Db());
  other.Db().Modules().Create(1, "Bow", "string_machine", "Strings");
  VekImport other_importer;
  other_importer.Init(&other.Db());
  gzFile file = gzopen(folder.File("packed.lxf.gz").c_str(), "wb");
  gzwrite(file, exported.data(), static_cast<unsigned>(exported.size()));
  gzclose(file);
  // A null browser is accepted, so revealing the folder is optional. Both extensions are dropped
  // from the folder name: packed.lxf.gz becomes "packed".
  ASSERT_TRUE(other_importer.ImportFile(folder.File("packed.lxf.gz"), nullptr));
  KivDbRowPtr packed = other.Db().Tree().GetChildByName(other_imports, "packed");
  ASSERT_TRUE(packed);
  EXPECT_EQ(tree_text(other.Db(), packed->GetId()), plain_tree);

  // Exported again from the new library, the items are those that were exported.
  std::vector<int> rows;
  std::list<KivDbRowPtr> children;
  db().Tree().GetChildren(plain->GetId(), children);
  for (const KivDbRowPtr& child : children) rows.push_back(child->GetId());
  const std::string again = export_rows(db(), rows);
  // The summaries are compared rather than the raw texts, since the rows of the new library need
  // not have the ids they had in the source.
  EXPECT_EQ(summarize_document(again), summarize_document(exported));
  // The importer under test is the counting one, so this shows that a document fresh from the
  // export does not go through the conversion hook.
  EXPECT_EQ(importer.conversions.size(), 0u);
}

TEST_F(ImportTest, ImportedItemsKeepTheirTextsOwnersLinksAndDefaults) {
  ASSERT_TRUE(Import(ExportFixture(), "golden.lxf"));
  KivDbRowPtr folder_row = Child(imports, "golden");
  KivDbRowPtr cello_node = Child(folder_row->GetId(), "Cello & \"Bass\"");
  KivDbRowPtr cello = db().Patches().GetById(cello_node.As<VekDbTree>()->GetItem());
  KivDbRowPtr warm = db().Presets().GetById(
      Child(cello_node->GetId(), "Warm").As<VekDbTree>()->GetItem());
  EXPECT_EQ(warm.As<VekDbPreset>()->id_patch, cello->GetId());
  EXPECT_EQ(cello.As<VekDbPatch>()->id_preset_defaut, warm->GetId());  // resolved, not copied
  // The CR has to survive as well, although XML line-end handling turns a literal CR LF into a
  // single LF. The include spells the sub-patch "bow arm" with an underscore, which matters when a
  // sub-patch is renamed.
  EXPECT_EQ(cello.As<VekDbPatch>()->source, "#include \"bow_arm\"\r\nmodule cello(x)\n");
  std::string comment;
  cello.As<VekDbPatch>()->GetComment(comment);
  EXPECT_EQ(comment, "A note");

  // The sub-patch stored inside the instrument is linked to it.
  KivDbRowPtr arm = Child(cello_node->GetId(), "bow arm");
  std::list<KivDbRowPtr> links;
  db().PatchLinks().GetByPatch(cello->GetId(), links);
  // Exactly one link is expected: the sub-patch is both a child of the instrument in the tree and
  // a row in the link table, and the two are stored separately.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.front().As<VekDbPatchLink>()->id_subpatch, arm.As<VekDbTree>()->GetItem());

  // A MIDI link map keeps its author and dates.
  KivDbRowPtr map = db().MidiLinks().GetById(
      Child(cello_node->GetId(), "Map").As<VekDbTree>()->GetItem());
  EXPECT_EQ(map.As<VekDbMidiLink>()->auteur, "Cy");
  EXPECT_EQ(kiv_format_iso_date(map.As<VekDbMidiLink>()->date_creation), "2006-03-01T17:05:09Z");

  // Module contents go to the folder and belong to the module; the performance is linked to
  // the items of the file.
  KivDbRowPtr module = db().Modules().GetByInternalName("string_machine");
  KivDbRowPtr rosin = db().Presets().GetById(
      Child(folder_row->GetId(), "Rosin").As<VekDbTree>()->GetItem());
  // For a preset owned by a module, id_patch holds the module's id, so the same column refers to a
  // patch or a module depending on the owner.
  EXPECT_EQ(rosin.As<VekDbPreset>()->id_patch, module->GetId());
  KivDbRowPtr gig = db().Performances().GetById(
      Child(folder_row->GetId(), "Gig").As<VekDbTree>()->GetItem());
  KivDbRowPtr viola_node = Child(folder_row->GetId(), "Viola");
  // The performance stores item ids, not tree ids, hence the GetItem on the nodes found by name.
  EXPECT_EQ(gig.As<VekDbPerformance>()->id_patch, viola_node.As<VekDbTree>()->GetItem());
  EXPECT_EQ(gig.As<VekDbPerformance>()->id_preset,
            Child(viola_node->GetId(), "Dark").As<VekDbTree>()->GetItem());
  EXPECT_EQ(gig.As<VekDbPerformance>()->id_midilink,
            Child(viola_node->GetId(), "Viola Map").As<VekDbTree>()->GetItem());
}

TEST_F(ImportTest, ASecondImportMakesANumberedFolderAndReusesIdenticalSubPatches) {
  const std::string exported = ExportFixture();
  ASSERT_TRUE(Import(exported, "golden.lxf"));
  ASSERT_TRUE(Import(exported, "golden.lxf"));
  KivDbRowPtr second = Child(imports, "golden 2");
  ASSERT_TRUE(second);
  std::list<KivDbRowPtr> instruments;
  db().Tree().FindByTypeAndName(VekDbTree::eInstrument, "Cello & \"Bass\"", instruments);
  // The search covers the whole library. The cello was exported in its own right, so it is stored
  // a second time although it is identical, whereas its sub-patch and the instrument needed by the
  // performance are matched with what is there.
  EXPECT_EQ(instruments.size(), 2u);
  std::list<KivDbRowPtr> arms;
  db().Tree().FindByTypeAndName(VekDbTree::eLibrary, "bow arm", arms);
  EXPECT_EQ(arms.size(), 1u);
  // The texts of both imports are collected here, so a single entry also proves that the first
  // import said nothing.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                         "Here is the list of the sub-patches not imported because they are "
                         "already in your database :\n\n- bow arm"});
  // The second instrument uses the sub-patch that was there.
  KivDbRowPtr cello = db().Patches().GetById(
      Child(second->GetId(), "Cello & \"Bass\"").As<VekDbTree>()->GetItem());
  std::list<KivDbRowPtr> links;
  db().PatchLinks().GetByPatch(cello->GetId(), links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.front().As<VekDbPatchLink>()->id_subpatch, arms.front().As<VekDbTree>()->GetItem());
  // The performance's instrument was found unchanged: it is used, not stored again.
  std::list<KivDbRowPtr> violas;
  db().Tree().FindByTypeAndName(VekDbTree::eInstrument, "Viola", violas);
  EXPECT_EQ(violas.size(), 1u);
  EXPECT_FALSE(Child(second->GetId(), "Viola Data"));  // its preset and map exist unchanged
  KivDbRowPtr gig = db().Performances().GetById(
      Child(second->GetId(), "Gig").As<VekDbTree>()->GetItem());
  // The reused instrument lies in the first import folder, so the performance in "golden 2" points
  // across folders.
  EXPECT_EQ(gig.As<VekDbPerformance>()->id_patch, violas.front().As<VekDbTree>()->GetItem());
}

TEST_F(ImportTest, APerformancesChangedDependenciesGoBesideTheInstrumentItNeeds) {
  ASSERT_TRUE(Import(ExportFixture(), "first.lxf"));
  // The performance again, with the preset changed, and once more with the instrument changed.
  std::string changed_preset = export_rows(source.Db(), {fixture.gig_node});
  // The change is made in the source library, so the next export carries a preset with the same
  // name and another source, while the viola and its map still match the target.
  fixture.dark.As<VekDbAuthoredRow>()->SetSource("gain=darker");
  changed_preset = export_rows(source.Db(), {fixture.gig_node});
  ASSERT_TRUE(Import(changed_preset, "second.lxf"));
  KivDbRowPtr second = Child(imports, "second");
  KivDbRowPtr data = Child(second->GetId(), "Viola Data");
  ASSERT_TRUE(data);
  // Just the changed preset is stored in "Viola Data"; the map was found unchanged and is left
  // out.
  EXPECT_EQ(tree_text(db(), data->GetId()), "9 Dark\n");
  KivDbRowPtr dark = db().Presets().GetById(
      Child(data->GetId(), "Dark").As<VekDbTree>()->GetItem());
  std::list<KivDbRowPtr> violas;
  db().Tree().FindByTypeAndName(VekDbTree::eInstrument, "Viola", violas);
  ASSERT_EQ(violas.size(), 1u);
  // The folder is only a place in the tree: the owner of the new preset is still the viola already
  // in the library, not a copy of it.
  EXPECT_EQ(dark.As<VekDbPreset>()->id_patch, violas.front().As<VekDbTree>()->GetItem());

  fixture.viola.As<VekDbAuthoredRow>()->SetSource("module viola2(x)\n");
  // The answer is queued first because the question comes up inside the import and has to be
  // answered there. No keeps the existing viola, and the import still succeeds.
  boxes.Answer(KivAnswer::No);
  ASSERT_TRUE(Import(export_rows(source.Db(), {fixture.gig_node}), "third.lxf"));
  // No box was cleared in this test, so the count of one also shows that the first two imports
  // asked and reported nothing.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "A performance you are importing requires instrument Viola.\n An instrument with "
            "that name already exists on your computer, but is different.\n Do you want to "
            "import the new one?");
  db().Tree().FindByTypeAndName(VekDbTree::eInstrument, "Viola", violas);
  // The list still held the row of the earlier search, so a size of one shows that the search
  // replaces its contents instead of appending.
  EXPECT_EQ(violas.size(), 1u);
  KivDbRowPtr gig = db().Performances().GetById(
      Child(Child(imports, "third")->GetId(), "Gig").As<VekDbTree>()->GetItem());
  EXPECT_EQ(gig.As<VekDbPerformance>()->id_patch, violas.front().As<VekDbTree>()->GetItem());

  boxes.Answer(KivAnswer::Yes);
  ASSERT_TRUE(Import(export_rows(source.Db(), {fixture.gig_node}), "fourth.lxf"));
  db().Tree().FindByTypeAndName(VekDbTree::eInstrument, "Viola", violas);
  // With Yes the new viola is stored beside the old one, which is neither overwritten nor renamed,
  // giving two instruments of the same name.
  EXPECT_EQ(violas.size(), 2u);
}

TEST_F(ImportTest, ADifferingSubPatchIsRenamedAndItsUsersRewritten) {
  ASSERT_TRUE(Import(ExportFixture(), "first.lxf"));
  boxes.boxes.clear();
  // The sub-patch has the name of one already in the library but another source, and the harp
  // refers to it in two ways: by the include in its text and by the patch-id reference. Both have
  // to follow the rename.
  const std::string text = document(
      subpatch("bow arm", "module other_arm(x)\n") +
      "<patch name=\"Harp\" id=\"Instrument 7\"><source>#include \"bow_arm\"\nmodule harp(x)\n"
      "</source><subpatches-used><patch-id ref=\"Library bow arm\"/></subpatches-used></patch>\n");
  ASSERT_TRUE(Import(text, "clash.lxf"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                         "Here is the list of the sub-patches renamed because of a name clash "
                         ":\nbow arm 2\n"});
  KivDbRowPtr clash = Child(imports, "clash");
  KivDbRowPtr renamed = Child(clash->GetId(), "bow arm 2");
  ASSERT_TRUE(renamed);
  KivDbRowPtr harp = db().Patches().GetById(
      Child(clash->GetId(), "Harp").As<VekDbTree>()->GetItem());
  // The sub-patch becomes "bow arm 2", and its include form is that name with underscores, so the
  // line changes from "bow_arm" to "bow_arm_2" while the rest of the text stays as it was.
  EXPECT_EQ(harp.As<VekDbPatch>()->source, "#include \"bow_arm_2\"\nmodule harp(x)\n");
  std::list<KivDbRowPtr> links;
  db().PatchLinks().GetByPatch(harp->GetId(), links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.front().As<VekDbPatchLink>()->id_subpatch, renamed.As<VekDbTree>()->GetItem());
}

TEST_F(ImportTest, TheSkippedReportListsTenNamesAtMost) {
  // Ten is the last count that is listed in full and eleven the first that is cut. The count is
  // part of the names, so the sub-patches of the second round do not clash with those of the
  // first.
  for (int count : {10, 11}) {
    std::string items;
    for (int i = 0; i < count; ++i) {
      const std::string name = "arm " + std::to_string(count) + " " + std::to_string(i);
      // The library gets a sub-patch with the same name and the same source as the one in the
      // file, which is what makes the import skip it.
      db().Patches().Create(1, name, "", "", "", "same", kiv_no_date(), kiv_no_date(), true, 0, 2,
                            0, 0);
      items += subpatch(name, "same");
    }
    items += "<preset name=\"P\"/>\n";  // something is stored
    boxes.boxes.clear();
    ASSERT_TRUE(Import(document(items), "arms.lxf"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    std::string expected =
        "Here is the list of the sub-patches not imported because they are already in your "
        "database :\n";
    for (int i = 0; i < 10; ++i) {
      expected += "\n- arm " + std::to_string(count) + " " + std::to_string(i);
    }
    // The eleventh name is replaced by this line: with 11 sub-patches the box shows numbers 0 to 9
    // and then the remark.
    if (count == 11) expected += "\n- and more ...";
    EXPECT_EQ(boxes.boxes[0].text, expected);
  }
}

TEST_F(ImportTest, AFileHoldingOneFolderNamedLikeItDoesNotNestTwice) {
  const std::string text = document(
      "<folder name=\"Strings\" id=\"Folder 3\"><folder name=\"Strings\" id=\"Folder 4\">"
      "<preset name=\"A\"/></folder><preset name=\"B\"/></folder>\n");
  ASSERT_TRUE(Import(text, "Strings.lxf"));
  KivDbRowPtr folder_row = Child(imports, "Strings");
  // The outer folder of the file merges into the import folder, which has the same name, so B lies
  // at the top. The inner "Strings" stays, because one level is taken away and not every folder of
  // that name.
  EXPECT_EQ(tree_text(db(), folder_row->GetId()), "13 Strings\n  9 A\n9 B\n");
  // Named otherwise, the folder stays.
  ASSERT_TRUE(Import(text, "Other.lxf"));
  EXPECT_EQ(tree_text(db(), Child(imports, "Other")->GetId()),
            "13 Strings\n  13 Strings\n    9 A\n  9 B\n");
}

TEST_F(ImportTest, NamesTakenInTheFolderGetTheNextFreeNumber) {
  // Folder first, it takes "Init". The first preset becomes "Init 2"; "init" clashes regardless of
  // case with both and becomes "init 3"; "Init 3" then finds its own name taken and gets a number
  // appended, "Init 3 2"; the last "Init" finds 2 and 3 in use and becomes "Init 4".
  const std::string text = document(
      "<preset name=\"Init\"/><preset name=\"init\"/><preset name=\"Init 3\"/>"
      "<preset name=\"Init\"/><folder name=\"Init\"/>");
  // A file whose name is outside ASCII (the path is UTF-8) names its folder.
  const std::filesystem::path path = folder.Path() / std::filesystem::u8path("Cordes \xC3\xA9t\xC3\xA9.lxf");
  std::ofstream(path, std::ios::binary) << text;
  // The importer takes its path as UTF-8, so u8string is used rather than string, whose encoding
  // depends on the platform.
  ASSERT_TRUE(importer.ImportFile(path.u8string(), &browser));
  KivDbRowPtr folder_row = Child(imports, "Cordes \xC3\xA9t\xC3\xA9");
  ASSERT_TRUE(folder_row);
  EXPECT_EQ(tree_text(db(), folder_row->GetId()),
            "13 Init\n9 Init 2\n9 init 3\n9 Init 3 2\n9 Init 4\n");  // folders come first
}

// Answers the open-file dialog with the folder and the names given, or cancels.
class FileDialogAnswers : public ScriptedInteraction {
 public:
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    // The request is recorded before the answer is looked at, so a cancelled dialog can be
    // examined too, and the copy holds what the importer asked, not the files filled in below.
    requests.push_back(request);
    if (answer.empty()) return false;
    request.files = answer;
    return true;
  }
  std::string answer;
  std::vector<KivOpenFileRequest> requests;
};

TEST_F(ImportTest, TheImportCommandImportsTheChosenFilesUntilOneFails) {
  FileDialogAnswers dialog;
  std::ofstream(folder.File("a.lxf"), std::ios::binary) << document("<preset name=\"A\"/>");
  // The preset is never closed, so this file is refused as malformed while the ones before and
  // after it are valid.
  std::ofstream(folder.File("b.lxf"), std::ios::binary) << document("<preset name=\"B\">");
  std::ofstream(folder.File("c.lxf"), std::ios::binary) << document("<preset name=\"C\"/>");
  const std::string folder_path = folder.Path().string();
  // The answer is the folder followed by the file names, each ended by a NUL. The length is given
  // because a plain string literal would stop at its first NUL: three names of five characters
  // with a NUL before each make 18, and the last NUL makes 19.
  dialog.answer = folder_path + std::string("\0a.lxf\0b.lxf\0c.lxf\0", 19);
  int window = 0;
  // The command reports failure although a.lxf was imported: files are imported one by one, an
  // earlier success is kept, and c.lxf is not tried after b.lxf fails.
  EXPECT_FALSE(importer.ImportCommand(&window, &browser));
  EXPECT_TRUE(Child(imports, "a"));
  EXPECT_FALSE(Child(imports, "b"));
  EXPECT_FALSE(Child(imports, "c"));
  // The box arrives at the dialog object and not at the fixture's boxes, since the interaction
  // created last is the one in use.
  ASSERT_EQ(dialog.boxes.size(), 1u);
  EXPECT_EQ(dialog.boxes[0].owner, &window);  // the file's refusal is owned by the window
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].title, "Import");
  EXPECT_TRUE(dialog.requests[0].multiple);
  // The filter pairs a label with its patterns, separated by a NUL, so again the length is
  // explicit: 16 characters up to the bracket, the NUL, and 15 for the patterns.
  EXPECT_NE(dialog.requests[0].filter.find(std::string("*.lxf; *.lxf.gz)\0*.lxf; *.lxf.gz", 32)),
            std::string::npos);

  // The dialog opens where the files were chosen; cancelling imports nothing.
  dialog.answer.clear();
  EXPECT_FALSE(importer.ImportCommand(&window, &browser));
  ASSERT_EQ(dialog.requests.size(), 2u);
  // The folder is remembered from the first command even though that command ended in a failure.
  EXPECT_EQ(dialog.requests[1].initial_folder, folder_path);
}

TEST_F(ImportTest, RefusedFilesLeaveNothingAndSayWhy) {
  const std::string before = dump_database(target.GetPath());
  // The dump compares contents, the raw bytes also catch a write that changes no row, such as a
  // transaction that was committed empty.
  const std::string bytes = file_bytes(target.GetPath());
  const struct {
    std::string name, text, message;
  } cases[] = {
      {"new.lxf", document("<preset name=\"P\"/>", "2"),
       "Cannot import " + folder.File("new.lxf") +
           "\nThis file was created with version 2 of the software and is not compatible with "
           "this version."},
      {"format.lxf",
       std::string(kHead) + "<lyrant-exchange-file version=\"99\" appversionmaj=\"1\">\n"
                            "<preset name=\"P\"/></lyrant-exchange-file>\n",
       "Cannot import " + folder.File("format.lxf") +
           "\nThis file was created with version 99 of the software and is not compatible with "
           "this version."},
      {"broken.lxf", document("<preset name=\"P\"/>\n<preset name=\"Q\">\n"),
       "Cannot import " + folder.File("broken.lxf") +
           "\nThe file is not a valid exchange file: mismatched tag (line 6)."},
      {"page.lxf", std::string(kHead) + "<html><body><preset name=\"Evil\"/></body></html>\n",
       "Cannot import " + folder.File("page.lxf") +
           "\nThe file is not a valid exchange file: its root element is <html>, not "
           "<lyrant-exchange-file> (line 3)."},
      {"entity.lxf", document("<preset name=\"Ev&bogus;il\"/>"),
       "Cannot import " + folder.File("entity.lxf") +
           "\nThe file is not a valid exchange file: the entity &bogus; is not declared "
           "(line 4)."},
      {"empty.lxf", document(""), ""},
  };
  for (const auto& c : cases) {
    boxes.boxes.clear();
    EXPECT_FALSE(Import(c.text, c.name)) << c.name;
    EXPECT_EQ(boxes.Texts(), c.message.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.message})
        << c.name;
  }
  // A compressed file cut short, and a missing file: the read's fault is said, not what the
  // parser made of a document cut short.
  std::string items;
  for (int i = 0; i < 200; ++i) items += "<preset name=\"P" + std::to_string(i) + "\"/>\n";
  const std::string whole = document(items);
  gzFile packed = gzopen(folder.File("whole.lxf.gz").c_str(), "wb");
  ASSERT_TRUE(packed);
  gzwrite(packed, whole.data(), static_cast<unsigned>(whole.size()));
  gzclose(packed);
  const std::string packed_bytes = file_bytes(folder.File("whole.lxf.gz"));
  // Half of the compressed bytes still begin with a valid gzip header, so the fault shows up while
  // reading and not when the file is opened.
  std::ofstream(folder.File("cut.lxf.gz"), std::ios::binary)
      << packed_bytes.substr(0, packed_bytes.size() / 2);
  boxes.boxes.clear();
  EXPECT_FALSE(importer.ImportFile(folder.File("cut.lxf.gz"), &browser));
  EXPECT_FALSE(importer.ImportFile(folder.File("missing.lxf"), &browser));
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::string>{
                "Cannot import " + folder.File("cut.lxf.gz") + "\nThe compressed file is damaged.",
                "Cannot import " + folder.File("missing.lxf") + "\nThe file cannot be read."}));
  EXPECT_TRUE(browser.revealed.empty());
  EXPECT_EQ(dump_database(target.GetPath()), before);
  EXPECT_TRUE(file_bytes(target.GetPath()) == bytes);  // not even the header moved
}

// A compressed file of a few kilobytes holding one attribute of 8 MiB: the reader gives up as
// soon as the attribute outgrows its maximum, instead of parsing for minutes, and the rest of the
// file is never decompressed (the benchmark times it).
TEST_F(ImportTest, AFewKilobytesHoldingOneHugeAttributeAreRefusedAtOnce) {
  const std::string before = dump_database(target.GetPath());
  const std::string text = document("<preset name=\"" + std::string(8 << 20, 'A') + "\"/>");
  const std::string path = folder.File("bomb.lxf.gz");
  gzFile file = gzopen(path.c_str(), "wb9");
  ASSERT_TRUE(file);
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  gzclose(file);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(importer.ImportFile(path, &browser));
  // For the record (the benchmark measures it): how long the refusal took.
  std::printf("refused in %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
  // Deflate shrinks a run of one letter about a thousandfold, so the 8 MiB end up at roughly 8
  // KiB, under the 16384 bytes checked here. Were the file larger, the test would no longer show
  // that a tiny file can hold a huge attribute.
  EXPECT_LT(std::filesystem::file_size(folder.File("bomb.lxf.gz")), 16u << 10);
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Cannot import " + folder.File("bomb.lxf.gz") +
                                     "\nThe file is not a valid exchange file: a tag, comment or "
                                     "declaration longer than 262144 bytes (line 4)."});
  EXPECT_EQ(dump_database(target.GetPath()), before);
}

// Names and texts are UTF-8 in the file and in the library: every character comes back, also
// those no ANSI code page has, through import, export, paste and move alike.
TEST_F(ImportTest, NamesAndTextsKeepEveryCharacterThroughImportExportPasteAndMove) {
  // Omega and sigma differ in one non-ASCII letter and share "mega", so a conversion that replaced
  // unknown characters would make the two names equal. The violin lies outside the 16-bit range
  // and needs four bytes in UTF-8.
  const std::string omega = "\xCE\xA9mega", sigma = "\xCE\xA3mega";
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC", violin = "\xF0\x9F\x8E\xBB violin";
  std::string items = "<folder name=\"" + nihon + "\">";
  for (const std::string& name : {omega, sigma, violin}) {
    items += "<preset name=\"" + name + "\"><source>gain=" + name + "</source><comment>" + name +
             "</comment></preset>";
  }
  items += "</folder><patch name=\"" + violin + "\" id=\"Instrument 1\"><source>" + omega +
           "</source></patch>";
  ASSERT_TRUE(Import(document(items), "unicode.lxf"));
  EXPECT_TRUE(boxes.boxes.empty());
  const int imported = Child(imports, "unicode")->GetId();
  const std::string folder_text =
      "13 " + nihon + "\n  9 " + omega + "\n  9 " + sigma + "\n  9 " + violin + "\n";
  EXPECT_EQ(tree_text(db(), imported), "7 " + violin + "\n" + folder_text);
  const int nihon_folder = Child(imported, nihon)->GetId();
  KivDbRowPtr sigma_preset =
      db().Presets().GetById(Child(nihon_folder, sigma).As<VekDbTree>()->GetItem());
  EXPECT_EQ(sigma_preset.As<VekDbPreset>()->source, "gain=" + sigma);
  EXPECT_EQ(sigma_preset.As<VekDbPreset>()->commentaire, sigma);

  // The export writes them as they are; imported again they come back the same.
  const std::string exported = export_rows(db(), {imported});
  // The name occurs twice because both the instrument and a preset carry it.
  EXPECT_EQ(count_of(exported, "name=\"" + violin + "\""), 2u);
  ASSERT_TRUE(Import(exported, "again.lxf"));
  std::string nested;  // the folder written holds the same, one level down
  // Indents the expected text by one level, line by line. The +1 takes the newline into the piece,
  // and since folder_text ends with a newline, find does not run out before the loop does.
  for (size_t at = 0; at < folder_text.size();) {
    const size_t end = folder_text.find('\n', at) + 1;
    nested += "  " + folder_text.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(tree_text(db(), Child(imports, "again")->GetId()),
            "13 unicode\n" + nested + "  7 " + violin + "\n");

  // A paste copies them; a move tells them apart from each other.
  EXPECT_EQ(importer.PasteItems({Child(imported, nihon)}, imported), 4);
  const int copy = Child(imported, "Copy of " + nihon)->GetId();
  EXPECT_EQ(tree_text(db(), copy), tree_text(db(), nihon_folder));
  boxes.boxes.clear();
  // The destination already has a preset called sigma, so the move is refused with -1 and the
  // preset stays in the copy.
  EXPECT_EQ(importer.MoveItems({Child(copy, sigma)}, Child(imported, nihon)), -1);
  EXPECT_EQ(importer.MoveItems({Child(copy, omega)}, Child(nihon_folder, omega)), -1);
  KivDbRowPtr holder = db().Tree().CreateItem(sigma, VekDbTree::eFolder, 0, imported, false);
  // The refused move above left omega in the copy, so it can be moved now. The holder is itself
  // named sigma, and the result must still be omega inside it.
  EXPECT_EQ(importer.MoveItems({Child(copy, omega)}, holder), 1);
  EXPECT_EQ(tree_text(db(), holder->GetId()), "9 " + omega + "\n");
}

TEST_F(ImportTest, OlderDocumentsPassTheConversionHook) {
  const std::string items =
      "<patch name=\"I\" id=\"Instrument 1\"><source>i</source></patch>" +
      subpatch("s", "s") + "<preset name=\"P\"><source>p</source></preset>"
      "<midilink name=\"M\"><source>m</source></midilink>"
      "<performance name=\"G\"><fx-preset-source>a</fx-preset-source>"
      "<fx-midi-source>b</fx-midi-source></performance>";
  // Version 1.1.2 is old enough to be converted. The hand-built documents of the other tests say
  // 1.1.3 and keep their sources unchanged, so the boundary lies between the two.
  ASSERT_TRUE(Import(document(items, "1\" appversionmin=\"1\" appversionrev=\"2"), "old.lxf"));
  // Six texts give six calls, in the order of the items in the document. The performance has two
  // texts, which share the kind and differ in the second number.
  EXPECT_EQ(importer.conversions,
            (std::vector<std::string>{"4/0", "6/0", "1/0", "2/0", "10/0", "10/1"}));
  KivDbRowPtr preset = db().Presets().GetById(
      Child(Child(imports, "old")->GetId(), "P").As<VekDbTree>()->GetItem());
  EXPECT_EQ(preset.As<VekDbPreset>()->source, "converted p");

  importer.conversions.clear();
  ASSERT_TRUE(Import(document(items, "1\" appversionmin=\"2\" appversionrev=\"0"), "new.lxf"));
  EXPECT_TRUE(importer.conversions.empty());
}

TEST_F(ImportTest, NumbersFromTheFileAreCheckedAndForeignIdsNeverStored) {
  // The library holds Patch 1 and Preset 1 of its own; the file's references name nothing it
  // holds.
  db().Patches().Create(1, "Local", "", "", "", "", kiv_no_date(), kiv_no_date(), false, 0, 2, 0,
                        0);
  db().Presets().Create(1, "Local preset", "", "", "", "", kiv_no_date(), kiv_no_date(), 0);
  const std::string text = document(
      "<patch name=\"I\" id=\"Instrument 9\"><num-inputs>-4</num-inputs>"
      "<default-preset-id ref=\"1\"/></patch>"
      "<performance name=\"Loud\" polyphony = \"1000\" pitch-wheel-range = \"-7\">"
      "<instrument-id>Instrument 1</instrument-id><preset-id>1</preset-id></performance>"
      "<performance name=\"Quiet\" polyphony = \"-3\" pitch-wheel-range = \"99999\"/>");
  // Numbers outside their range are pulled to the nearest limit instead of refusing the file:
  // polyphony 1000 becomes 32 and -3 becomes 1, a pitch wheel range of -7 becomes 0 and 99999
  // becomes 4800, and -4 inputs become 0.
  ASSERT_TRUE(Import(text, "numbers.lxf"));
  KivDbRowPtr folder_row = Child(imports, "numbers");
  KivDbRowPtr patch = db().Patches().GetById(
      Child(folder_row->GetId(), "I").As<VekDbTree>()->GetItem());
  EXPECT_EQ(patch.As<VekDbPatch>()->nombre_entrees, 0);
  // The reference says 1 and the library has a Preset 1, but the file declares no such preset, so
  // the link stays 0 rather than pointing at the local one.
  EXPECT_EQ(patch.As<VekDbPatch>()->id_preset_defaut, 0);
  const auto performance = [&](const char* name) {
    return db().Performances().GetById(
        Child(folder_row->GetId(), name).As<VekDbTree>()->GetItem());
  };
  EXPECT_EQ(performance("Loud").As<VekDbPerformance>()->polyphony, 32);
  EXPECT_EQ(performance("Loud").As<VekDbPerformance>()->pitch_wheel_range, 0);
  EXPECT_EQ(performance("Loud").As<VekDbPerformance>()->id_patch, 0);
  EXPECT_EQ(performance("Loud").As<VekDbPerformance>()->id_preset, 0);
  EXPECT_EQ(performance("Quiet").As<VekDbPerformance>()->polyphony, 1);
  EXPECT_EQ(performance("Quiet").As<VekDbPerformance>()->pitch_wheel_range, 4800);
}

TEST_F(ImportTest, AnImportRefusedPartWayLeavesTheLibraryAndHeldRowsAsTheyWereAndTheNextSucceeds) {
  KivDbRowPtr held = db().Presets().Create(1, "Held", "me", "", "", "kept", kiv_no_date(),
                                           kiv_no_date(), 0);
  KivDbRowPtr held_node = db().Tree().GetByTypeAndItem(VekDbTree::ePreset, held->GetId());
  KivDbRowPtr held_imports = db().Tree().GetById(imports);
  // Taken after the rows above are loaded and held, so that the rows read or made by the failed
  // import are what could change the count.
  const size_t cached = db().Tree().GetCachedRowCount();
  // The library refuses the fourth preset of the file, after instruments, presets, a map and a
  // folder were stored.
  db().Exec("CREATE TRIGGER refuse BEFORE INSERT ON Preset WHEN NEW.source = 'gain=Soft' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const std::string before = dump_database(target.GetPath());
  const std::string bytes = file_bytes(target.GetPath());
  TreeAnnouncements announcements;
  // Attached after the held preset was created, so the map sees the rows of the import and not
  // those of the setup.
  db().Tree().Attach(&announcements);

  EXPECT_FALSE(Import(ExportFixture(), "golden.lxf"));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not import preset Soft."});
  EXPECT_EQ(dump_database(target.GetPath()), before);
  // Byte for byte: the header's change counter did not move, so other instances read nothing
  // again.
  EXPECT_TRUE(file_bytes(target.GetPath()) == bytes);
  EXPECT_TRUE(announcements.shown.empty());  // observers heard that all they were shown went
  EXPECT_TRUE(browser.revealed.empty());
  // Undoing the import must drop its own rows without marking rows that existed before as deleted,
  // because callers still hold pointers to them.
  EXPECT_FALSE(held->IsDeleted() || held_node->IsDeleted() || held_imports->IsDeleted());
  EXPECT_EQ(held.As<VekDbPreset>()->source, "kept");
  EXPECT_EQ(held_node.As<VekDbTree>()->GetName(), "Held");
  // Rows that were undone have to leave the cache too; otherwise a later lookup could return a row
  // the database no longer has.
  EXPECT_EQ(db().Tree().GetCachedRowCount(), cached);
  std::list<KivDbRowPtr> children;
  db().Tree().GetChildren(imports, children);
  EXPECT_TRUE(children.empty());

  db().Exec("DROP TRIGGER refuse;");
  boxes.boxes.clear();
  EXPECT_TRUE(Import(ExportFixture(), "golden.lxf"));
  // Silence matters here: a sub-patch left over from the failed import would have been found again
  // and reported as already in the database.
  EXPECT_TRUE(boxes.boxes.empty());
  // The folder gets the plain name, not "golden 2", since the folder of the failed import is gone.
  EXPECT_TRUE(Child(imports, "golden"));
}

TEST_F(ImportTest, ItemReferencesOfDropsResolveToRowsAndOwners) {
  ASSERT_TRUE(Import(ExportFixture(), "golden.lxf"));
  KivDbRowPtr folder_row = Child(imports, "golden");
  KivDbRowPtr cello = Child(folder_row->GetId(), "Cello & \"Bass\"");
  KivDbRowPtr arm = Child(cello->GetId(), "bow arm");
  KivDbRowPtr warm = Child(cello->GetId(), "Warm");
  KivDbRowPtr soft = Child(Child(cello->GetId(), "Extra")->GetId(), "Soft");
  KivDbRowPtr module = db().Tree().GetByTypeAndItem(
      VekDbTree::eModule, db().Modules().GetByInternalName("string_machine")->GetId());
  // Presets are created under a tree node but returned as preset rows, so GetId below is already
  // the item id that a reference needs.
  KivDbRowPtr on_module = db().Presets().Create(module->GetId(), "On module", "", "", "", "",
                                                kiv_no_date(), kiv_no_date(), 0);
  KivDbRowPtr on_arm = db().Presets().Create(arm->GetId(), "On arm", "", "", "", "",
                                             kiv_no_date(), kiv_no_date(), 0);
  const auto ref = [](VekDbTree::EType kind, const KivDbRowPtr& node) {
    return vek_format_item_ref(kind, node.As<VekDbTree>()->GetItem());
  };
  // A row of 0 has two meanings: with the owner "Unknown" the reference must resolve to nothing,
  // while with a named owner just the owner is checked. Folders are referred to by their tree id,
  // as they have no item row. The bad references lack a number, have a 300-letter kind, or carry
  // 99999999999, which does not fit a 32-bit int.
  const struct {
    std::string text;
    int row;
    std::string owner;
  } cases[] = {
      {ref(VekDbTree::ePreset, warm), warm->GetId(), "Instrument"},
      {ref(VekDbTree::ePreset, soft), soft->GetId(), "Instrument"},  // past the folder
      {vek_format_item_ref(VekDbTree::ePreset, on_arm->GetId()), 0, "bow arm"},
      {vek_format_item_ref(VekDbTree::ePreset, on_module->GetId()), 0, "string_machine"},
      {ref(VekDbTree::eInstrument, cello), cello->GetId(), "Unknown"},
      {"Folder " + std::to_string(folder_row->GetId()), folder_row->GetId(), "Unknown"},
      {"Module 1", 0, "Unknown"},
      {"Preset", 0, "Unknown"},
      {std::string(300, 'P') + " 1", 0, "Unknown"},
      {"Preset 99999999999", 0, "Unknown"},
  };
  for (const auto& c : cases) {
    KivDbRowPtr row = importer.ResolveItemRef(c.text);
    if (c.row) {
      ASSERT_TRUE(row) << c.text;
      EXPECT_EQ(row->GetId(), c.row) << c.text;
    } else if (c.owner == "Unknown") {
      EXPECT_FALSE(row) << c.text;
    }
    // The owner is asked for in all cases, also for references that resolve to no row, where the
    // answer has to be "Unknown" rather than a failure. A preset of an instrument gives the word
    // "Instrument", one of a sub-patch or module gives that owner's name.
    EXPECT_EQ(importer.GetOwnerName(c.text), c.owner) << c.text;
  }
}

}  // namespace
