// The instrument's document in a running instance: its host parameters, its synth's rebuilds,
// MIDI-link texts through the synth, presets and programs, and what it leaves behind.
#include "vek/lyrant_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "modular/modular.h"
#include "modular/type_repository.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/lyrant_automation_table.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"

namespace {

// After the module name come parameter 44, channel 1, controller 64 and the range 0 to 1. The
// layout is exactly what the document writes, so tests can compare the texts directly.
constexpr char kOneLink[] = "{ pm\n  String_And_Excitators 44 1 64 0 1\n}\n";

class LyrantDocumentTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so tests may use the document
  // without checking it.
  void SetUp() override { ASSERT_TRUE(vek.StartInstrument()); }

  std::string Name(const VekParameterKey& key, int length) {
    char text[64];
    vek.Parameters()->GetName(key, text, length);
    return text;
  }

  std::string Links() { return vek.MidiLinksText(); }

  // Declared first and so destroyed last: the application has let go of its library and settings
  // before the registry removes the user's folder.
  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
};

TEST_F(LyrantDocumentTest, ExposesTheAutomationTableOnceInHostOrder) {
  // A copy, not a reference, so the comparison after the rebuild is against the old list.
  const std::vector<VekParameterKey> registered = vek.Parameters()->registered;
  ASSERT_EQ(registered.size(), kLyrantAutomationCount);
  EXPECT_EQ(registered[0].module_id, lyrant_module_id(LyrantModule::clock));
  EXPECT_EQ(registered[0].parameter_id, 2);
  EXPECT_EQ(vek.Parameters()->FindDescriptor(registered[0]).default_value, 119.0f);
  EXPECT_EQ(Name(registered[0], 64), "Clock Tempo Coarse");
  // The length selects among the name's forms: 8 characters have room for "BodySize", while 4 need
  // "BdSz".
  EXPECT_EQ(Name(registered[166], 8), "BodySize");
  EXPECT_EQ(Name(registered[166], 4), "BdSz");
  EXPECT_EQ(Name(registered[175], 64), "Distortion Level");
  EXPECT_EQ(registered[3].parameter_id, LyrantAutomationEntry::kWholeModule);
  EXPECT_EQ(registered[3].module_id, lyrant_module_id(LyrantModule::effects));
  const VekParameterDescriptor& octave = vek.Parameters()->FindDescriptor(registered[22]);
  EXPECT_EQ(octave.kind, kParameterList);
  EXPECT_EQ(octave.maximum, 6.0f);
  EXPECT_EQ(octave.value_names.front(), "-3");
  EXPECT_EQ(registered[66].module_id, lyrant_module_id(LyrantModule::string));

  // A rebuild for another polyphony registers nothing again; the indices stay.
  ASSERT_TRUE(vek.Document()->SetPolyphony(5));
  EXPECT_EQ(vek.Parameters()->registered, registered);
  EXPECT_EQ(static_cast<LyrantSynth*>(vek.Document()->GetSynth())->GetVoiceCount(), 5);
  // The rebuild replaces the synth, so the parameter set must have been moved to the new one; a
  // pointer to the old one would be stale.
  EXPECT_EQ(vek.Parameters()->GetSynth(), vek.Document()->GetSynth());
}

TEST_F(LyrantDocumentTest, MidiLinkTextsGoThroughTheSynthChecked) {
  LyrantDocument& document = *vek.Document();
  ASSERT_TRUE(document.ReadMidiLinksText(kOneLink));
  EXPECT_EQ(Links(), kOneLink);
  // Reading a text is loading, not editing, so the flag stays clear.
  EXPECT_FALSE(document.IsMidiLinksDirty());

  // A fault keeps the links read before it; a channel or controller outside the engine's range
  // never reaches it.
  EXPECT_FALSE(document.ReadMidiLinksText(std::string(kOneLink) + "}\n"));
  // The stray closing brace makes the read fail, but the complete link in front of it has already
  // been taken over.
  EXPECT_EQ(Links(), kOneLink);
  EXPECT_FALSE(document.ReadMidiLinksText("{ pm\n  Volume 1 18 7 0 1\n}\n"));
  // Channel 18 is refused, and the link from the text before is gone too: a read replaces the
  // links even when it fails.
  EXPECT_EQ(Links(), "");
  EXPECT_FALSE(document.ReadMidiLinksText("{ pm\n  Volume 1 1 -5 0 1\n}\n"));
  EXPECT_TRUE(boxes.boxes.empty());

  // A text of nothing but blanks is valid and holds no links.
  EXPECT_TRUE(document.ReadMidiLinksText("  \n"));
  EXPECT_EQ(Links(), "");

  // Editing marks the links modified; bad values are refused.
  EXPECT_TRUE(document.AddMidiLink({"pm", "Volume"}, 1, 7, 2, 0.0f, 1.0f));
  EXPECT_TRUE(document.IsMidiLinksDirty());
  // Controller 130 is refused here and channel 0 on the next line; neither may alter the link just
  // added.
  EXPECT_FALSE(document.AddMidiLink({"pm", "Volume"}, 1, 130, 2, 0.0f, 1.0f));
  EXPECT_FALSE(document.AddMidiLink({"pm", "Volume"}, 1, 7, 0, 0.0f, 1.0f));
  // The call takes the controller before the channel, while the text has the channel first: 7, 2
  // in the call becomes 2 7 here.
  EXPECT_EQ(Links(), "{ pm\n  Volume 1 2 7 0 1\n}\n");
  // Refusals are reported through the return value alone, without a message box.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LyrantDocumentTest, ParameterLabelsAndLinkListsNameWhatTheyShow) {
  LyrantDocument& document = *vek.Document();
  Synth& synth = *document.GetSynth();
  const t_module* volume = synth.GetModule(lyrant_module_id(LyrantModule::volume));
  EXPECT_EQ(document.GetParameterLabel(volume, 1), "Output Volume");  // a host parameter
  EXPECT_EQ(document.GetParameterLabel(nullptr, 1), "N/A");
  // A parameter no host sees: described by its module's type.
  const t_module* recorder = synth.GetModule(lyrant_module_id(LyrantModule::recorder));
  const CModuleType* type = vek.GetTypeRepository().FindModuleType(recorder->type_name);
  // Without this check GetMessage(0) below could ask for a message the type does not have.
  ASSERT_TRUE(type && type->GetMessageCount() > 0);
  const int id = type->GetMessage(0)->GetId();
  VekParameterInfo info;
  ASSERT_TRUE(document.FindParameterInfo(recorder->type_name, id, info));
  // The label joins the module's path and the parameter's own name, since the host table has no
  // name to offer.
  EXPECT_EQ(document.GetParameterLabel(recorder, id), "pm - Recorder : " + info.name);
  EXPECT_FALSE(document.FindParameterInfo(recorder->type_name, 99999, info));
  EXPECT_EQ(document.GetParameterLabel(recorder, 99999), "N/A");

  ASSERT_TRUE(document.ReadMidiLinksText(kOneLink));
  std::vector<VekMidiLinkInfo> links;
  document.CollectMidiLinks(links);
  ASSERT_EQ(links.size(), 1u);
  // The path starts at the enclosing block of the text, so the "pm" around the link becomes its
  // first element.
  EXPECT_EQ(links[0].link.path, (std::vector<std::string>{"pm", "String_And_Excitators"}));
  EXPECT_EQ(links[0].link.controller, 64);
  EXPECT_FALSE(links[0].type_display_name.empty());
}

TEST_F(LyrantDocumentTest, APolyphonyChangeKeepsPresetLinksAndFlags) {
  LyrantDocument& document = *vek.Document();
  const int volume = lyrant_module_id(LyrantModule::volume);
  // Gives the preset an unsaved edit. The value goes straight into the synth, and the modified
  // flag is set by hand on the next line.
  document.GetSynth()->SetParameterInt(volume, 1, 20);
  document.SetPresetDirty(true);
  ASSERT_TRUE(document.ReadMidiLinksText(kOneLink));
  // Set after the read, which leaves the flag clear.
  document.SetMidiLinksDirty(true);
  std::string before;
  ASSERT_TRUE(document.SavePresetText(before, false));

  ASSERT_TRUE(document.SetPolyphony(3));
  std::string after;
  ASSERT_TRUE(document.SavePresetText(after, false));
  // Equal texts show that the new synth received the edited state and not the preset as it was
  // stored.
  EXPECT_EQ(after, before);
  EXPECT_EQ(Links(), kOneLink);
  EXPECT_TRUE(document.IsPresetDirty());
  EXPECT_TRUE(document.IsMidiLinksDirty());
  EXPECT_EQ(document.GetPolyphony(), 3);

  // Polyphonies outside 1..32 change nothing.
  EXPECT_FALSE(document.SetPolyphony(0));
  // 0 and 33 are the nearest values outside the range on either side.
  EXPECT_FALSE(document.SetPolyphony(33));
  EXPECT_EQ(document.GetPolyphony(), 3);
}

// A document whose synth can no longer be made once `fail` is set.
class FailingDocument : public LyrantDocument {
 public:
  // Starts false, so the instrument can start normally before a test makes the next synth fail.
  bool fail = false;

 protected:
  std::unique_ptr<Synth> CreateSynth(intptr_t first, int rate, MidiContext* context) override {
    // A null result stands for a synth that could not be built; the document has to cope with it
    // without losing the one it has.
    if (fail) return nullptr;
    return LyrantDocument::CreateSynth(first, rate, context);
  }
};

class FailingVek : public LyrantHeadlessVek {
 public:
  SynthDocument* CreateDocument() override {
    auto* document = new FailingDocument();
    // Set before the document is handed over, and so before it makes its first synth.
    document->SetSynthSeed(kSeed);
    return document;
  }
};

TEST(LyrantDocumentRebuild, AFailedRebuildLeavesTheOldSynthPlaying) {
  TestRegistry registry;
  ScriptedInteraction boxes;
  FailingVek vek;
  ASSERT_TRUE(vek.StartInstrument());
  auto& document = static_cast<FailingDocument&>(*vek.Document());
  // Kept for comparing addresses: the same pointer afterwards means the old synth was never
  // replaced.
  Synth* synth = document.GetSynth();
  ASSERT_TRUE(document.ReadMidiLinksText(kOneLink));
  document.fail = true;
  EXPECT_FALSE(document.SetPolyphony(2));
  EXPECT_EQ(document.GetSynth(), synth);
  // The count from before the attempt, not the 2 that was asked for.
  EXPECT_EQ(document.GetPolyphony(), 32);
  EXPECT_EQ(document.GetParameterSet()->GetSynth(), synth);
  std::string links;
  document.WriteMidiLinksText(links, false);
  EXPECT_EQ(links, kOneLink);
  // A sample-rate rebuild that fails keeps it too.
  document.SetSampleRate(48000, true);
  // SetSampleRate returns nothing, so the unchanged pointer is what shows that the old synth was
  // kept.
  EXPECT_EQ(document.GetSynth(), synth);

  // An unchanged pointer does not prove that the synth still works, so a note-on for key 60 at
  // velocity 100 is sent and rendered.
  vek.PostMidi(0, 0x90, 60, 100);
  std::vector<float> left, right;
  vek.RenderFrames(4096, left, right);
  float peak = 0;
  for (float sample : left) peak = std::max(peak, std::abs(sample));
  // One nonzero sample is enough; the test makes no claim about the sound itself.
  EXPECT_GT(peak, 0.0f);
}

// Several modules take their rate only when they are built: whichever document plays next must
// play a synth made for the output's rate, also one that was not current when the rate changed.
TEST_F(LyrantDocumentTest, EveryDocumentPlaysASynthMadeForTheOutputsRate) {
  SynthDocument* first = vek.Document();
  SynthDocument* second = vek.AddDocument();
  ASSERT_TRUE(second && second != first);
  ASSERT_TRUE(second->LoadInstrument(KivDbRowPtr()));
  const int volume = lyrant_module_id(LyrantModule::volume);
  // An unsaved edit in the second document, so the test also shows that a rebuild does not fall
  // back to the stored preset.
  second->GetSynth()->SetParameterInt(volume, 1, 21);
  second->SetPresetDirty(true);
  std::string edited;
  static_cast<LyrantDocument*>(second)->SavePresetText(edited, false);

  vek.OutputPort()->RequestSampleRate(48000);
  // The request only waits in the queue until this call delivers it, so the rate cannot have
  // changed earlier.
  vek.DeliverAudioPortNotifications();
  EXPECT_EQ(first->GetSynth()->GetSampleRate(), 48000);

  ASSERT_TRUE(vek.SelectNextDocument());
  ASSERT_EQ(vek.GetCurrentDocument(), second);
  // Checked after the selection, so the test accepts a rebuild at the rate change as well as one
  // on becoming current.
  EXPECT_EQ(second->GetSynth()->GetSampleRate(), 48000);
  std::string now;
  static_cast<LyrantDocument*>(second)->SavePresetText(now, false);
  EXPECT_EQ(now, edited);
  EXPECT_TRUE(second->IsPresetDirty());
  // The parameter set has to follow the rebuild, or host changes would reach a synth that no
  // longer exists.
  EXPECT_EQ(second->GetParameterSet()->GetSynth(), second->GetSynth());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LyrantDocumentTest, ProgramsCarryTheSynthsStateBothWays) {
  LyrantDocument& document = *vek.Document();
  VekMidiBank& bank = *vek.GetMidiBank();
  const int volume = lyrant_module_id(LyrantModule::volume);
  document.GetSynth()->SetParameterInt(volume, 1, 20);
  document.SetPresetDirty(true);
  // Copies the synth's state into the bank's current program, together with the modified flag and
  // the preset's name, as the checks below show.
  document.StoreCurrentProgram(false);
  std::string edited;
  document.SavePresetText(edited, false);
  EXPECT_EQ(bank.GetCurrentProgramData(), edited);
  EXPECT_TRUE(bank.IsCurrentProgramDirty());
  EXPECT_EQ(bank.GetCurrentProgram().GetName(), document.GetPresetName());

  // A program whose key names a preset of another name keeps its data but links no row.
  VekDb& db = *vek.GetDatabase();
  const KivDbRowPtr other = db.Tree().GetFirstOfType(VekDbTree::ePreset);
  // The library must hold at least one preset, as its key is borrowed for the program below.
  ASSERT_TRUE(other);
  VekMidiProgram program;
  // The key leads to a real preset row, but the name "Mine" is not that row's name. This mismatch
  // is what the load has to notice.
  program.Set("Mine", edited, false, other->GetId() ? other.As<VekDbTree>()->GetItem() : 0,
              vek_program_default_date(), "", true);
  bank.SetProgram(9, program);
  bank.SetCurrentProgram(9);
  ASSERT_TRUE(document.LoadCurrentProgram(true));
  EXPECT_FALSE(document.GetPresetRow());
  // The program's own data counts as the saved text, so a later compare would go back to it and
  // not to the row's preset.
  EXPECT_EQ(document.GetSavedPresetText(), edited);
  EXPECT_EQ(document.GetPresetName(), "Mine");
}

TEST_F(LyrantDocumentTest, CloseKeepsTheStateAsTheLastPresetText) {
  LyrantDocument& document = *vek.Document();
  std::string state;
  // Taken before closing, because the reference to the document must not be used once the document
  // is gone.
  document.SavePresetText(state, false);
  vek.CloseCurrentDocument(true);
  std::string last;
  // The database belongs to the application and can still be asked after its document has closed.
  vek.GetDatabase()->UserConfigs().GetLastPresetText(last);
  EXPECT_EQ(last, state);
  EXPECT_EQ(vek.GetCurrentDocument(), nullptr);
}

TEST_F(LyrantDocumentTest, CompareSwitchesBetweenEditedAndStored) {
  LyrantDocument& document = *vek.Document();
  struct Listener : KivObserver {
    std::vector<bool> compare;
    void OnMessage(const KivMsg& message) override {
      // The document may send other messages as well; the cast picks out the compare messages and
      // ignores the rest.
      if (auto* m = dynamic_cast<const VekEditCompareMsg*>(&message))
        compare.push_back(m->GetValue());
    }
  } listener;
  // The listener is a local object, so it has to be detached before the test ends.
  document.Attach(&listener);
  const int volume = lyrant_module_id(LyrantModule::volume);
  std::string stored;
  document.SavePresetText(stored, false);
  document.GetSynth()->SetParameterInt(volume, 1, 5);
  document.SetPresetDirty(true);
  std::string edited;
  document.SavePresetText(edited, false);
  // If both texts were equal, the comparisons below would pass without any switch taking place.
  ASSERT_NE(edited, stored);

  // The first toggle plays the stored preset and sets the edited state aside; the second brings
  // that state back.
  document.ToggleCompare();
  EXPECT_TRUE(document.IsComparing());
  std::string now;
  document.SavePresetText(now, false);
  EXPECT_EQ(now, stored);
  document.ToggleCompare();
  EXPECT_FALSE(document.IsComparing());
  document.SavePresetText(now, false);
  EXPECT_EQ(now, edited);
  // Having listened to the stored preset must not clear the mark on the unsaved edit.
  EXPECT_TRUE(document.IsPresetDirty());
  // One message per toggle, in order: true on entering the comparison and false on leaving it.
  EXPECT_EQ(listener.compare, (std::vector<bool>{true, false}));
  document.Detach(&listener);
}

}  // namespace
