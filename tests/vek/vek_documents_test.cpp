// The application's documents and program selection with the instrument: the start document,
// opening library items, closing, program changes from MIDI, the host and the commands, and
// paths of names into the library tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kiv/services/kiv_clock.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"

namespace {

constexpr char kLinks[] = "{ pm\n  Volume 1 1 7 0 1\n}\n";

// The document messages of the application, in order: "new", "current", "close".
struct MessageLog : KivObserver {
  struct Entry {
    std::string kind;
    SynthDocument* first;
    SynthDocument* second;
  };
  std::vector<Entry> entries;
  void OnMessage(const KivMsg& message) override {
    if (auto* m = dynamic_cast<const VekNewDocumentMsg*>(&message)) {
      entries.push_back({"new", m->GetDocument(), nullptr});
    } else if (auto* m = dynamic_cast<const VekCurrentDocChangedMsg*>(&message)) {
      entries.push_back({"current", m->GetPrevious(), m->GetCurrent()});
    } else if (auto* m = dynamic_cast<const VekForceCloseDocumentMsg*>(&message)) {
      entries.push_back({"close", m->GetDocument(), nullptr});
    }
  }
};

class VekDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vek.Start());
    vek.GetDocumentSubject().Attach(&log);
  }
  void TearDown() override { vek.GetDocumentSubject().Detach(&log); }

  VekDbTreeTable& Tree() { return vek.GetDatabase()->Tree(); }
  KivDbRowPtr Path(std::vector<std::string> names) { return vek.FindTreeRowByPath(names); }
  KivDbRowPtr Instrument() { return Tree().GetByTypeAndItem(VekDbTree::eInstrument, 1); }
  KivDbRowPtr Factory() { return Path({"Instruments", "Lyrant ZR-3", "Factory"}); }
  std::string Links() { return vek.MidiLinksText(); }

  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
  MessageLog log;
};

TEST_F(VekDocumentsTest, OpeningAnInstrumentReplacesTheUntouchedStartDocument) {
  ASSERT_TRUE(vek.OpenInitialDocument(true));
  SynthDocument* start = vek.GetCurrentDocument();
  ASSERT_TRUE(start && start->IsBlank());
  EXPECT_EQ(vek.GetCurrentMode(), Vek::kBuilderMode);
  EXPECT_TRUE(vek.IsCurrentDocumentBlank());
  log.entries.clear();

  ASSERT_TRUE(vek.OpenInstrument(Instrument(), true, true));
  SynthDocument* opened = vek.GetCurrentDocument();
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[0].kind, "close");
  EXPECT_EQ(log.entries[0].first, start);
  EXPECT_EQ(log.entries[1].kind, "new");
  EXPECT_EQ(log.entries[1].first, opened);
  EXPECT_EQ(log.entries[2].kind, "current");
  EXPECT_EQ(log.entries[2].first, nullptr);
  EXPECT_EQ(log.entries[2].second, opened);
  EXPECT_FALSE(vek.IsCurrentDocumentBlank());

  // The same instrument again makes no second document and says nothing.
  ASSERT_TRUE(vek.OpenInstrument(Instrument(), true, true));
  EXPECT_EQ(vek.GetCurrentDocument(), opened);
  EXPECT_EQ(log.entries.size(), 3u);
  EXPECT_FALSE(vek.SelectNextDocument());
}

TEST_F(VekDocumentsTest, ClosingTheOnlyDocument) {
  ASSERT_TRUE(vek.OpenInitialDocument(false));
  EXPECT_EQ(vek.GetCurrentMode(), Vek::kPlayerMode);
  ASSERT_FALSE(vek.GetCurrentDocument()->IsBlank());
  vek.CloseCurrentDocument(false);
  SynthDocument* replacement = vek.GetCurrentDocument();
  ASSERT_TRUE(replacement);
  EXPECT_TRUE(replacement->IsBlank());
  EXPECT_TRUE(vek.IsCurrentDocumentBlank());
  EXPECT_EQ(vek.GetCurrentMode(), Vek::kBuilderMode);

  vek.CloseCurrentDocument(true);
  EXPECT_TRUE(vek.HasNoCurrentDocument());
  EXPECT_TRUE(vek.IsCurrentDocumentBlank());
}

TEST_F(VekDocumentsTest, PathsOfNamesIntoTheTree) {
  ASSERT_TRUE(Path({"Instruments", "Lyrant ZR-3", "Factory", "Default"}));
  EXPECT_EQ(Path({"INSTRUMENTS", "lyrant zr-3"})->GetId(), Instrument()->GetId());
  EXPECT_FALSE(Path({"Instruments", "Missing", "Factory"}));
  EXPECT_FALSE(Path({"Instruments", "Missing"}));
  EXPECT_FALSE(Path({}));
  Tree().CreateItem("Rock 'n' Roll", VekDbTree::eFolder, 0, Factory()->GetId(), false);
  EXPECT_TRUE(Path({"Instruments", "Lyrant ZR-3", "Factory", "Rock 'n' Roll"}));
}

TEST_F(VekDocumentsTest, ProgramChangesFollowTheMidiChannel) {
  ASSERT_TRUE(vek.OpenInitialDocument(false));
  ASSERT_TRUE(vek.GetMidiInputPortManager().OpenPort(0));
  VekMidiBank& bank = *vek.GetMidiBank();
  vek.OnMessage(KivMidiChannelChangedMsg(1));  // channel 1, omni off
  vek.OnProgramChange(2, 5);
  EXPECT_EQ(bank.GetCurrentIndex(), 0);
  vek.OnMessage(KivMidiChannelChangedMsg(0));  // omni
  vek.OnProgramChange(2, 5);
  EXPECT_EQ(bank.GetCurrentIndex(), 5);

  // From MIDI: the audio thread queues the change, the host's timer applies it.
  vek.PostMidi(0, 0xC0, 3, 0);
  std::vector<float> left, right;
  vek.RenderFrames(LyrantHeadlessVek::kBlock, left, right);
  EXPECT_EQ(bank.GetCurrentIndex(), 5);
  vek.DrainProgramChanges();
  EXPECT_EQ(bank.GetCurrentIndex(), 3);

  EXPECT_FALSE(vek.SelectProgram(0));
  EXPECT_FALSE(vek.SelectProgram(129));
  ASSERT_TRUE(vek.SelectProgram(128));
  vek.SelectNextPreset();
  EXPECT_EQ(bank.GetCurrentIndex(), 127);
  ASSERT_TRUE(vek.SelectProgram(1));
  vek.SelectPreviousPreset();
  EXPECT_EQ(bank.GetCurrentIndex(), 0);
  vek.SelectNextPreset();
  EXPECT_EQ(bank.GetCurrentIndex(), 1);
}

// MIDI that keeps changing programs while each change is applied (each holds processing off for
// a while, longer on a loaded machine): a pass applies, in order, what was queued when it began,
// and returns.
TEST(VekProgramChanges, APassEndsThoughMidiKeepsQueueingChanges) {
  struct Busy : LyrantHeadlessVek {
    void OnProgramChange(int channel, int program) override {
      applied.push_back(program);
      // The audio thread's next change arrives meanwhile (at most a bound, so that a pass that
      // never ends shows as a failure here).
      if (applied.size() < 1000) {
        notifications.Push(midi_port_notify(kMidiNotifyProgramChange, 0, program + 10));
      }
    }
    std::vector<int> applied;
  } vek;
  for (int program : {1, 2, 3}) {
    vek.notifications.Push(midi_port_notify(kMidiNotifyProgramChange, 0, program));
  }
  vek.DrainProgramChanges();
  EXPECT_EQ(vek.applied, (std::vector<int>{1, 2, 3}));
  vek.DrainProgramChanges();
  EXPECT_EQ(vek.applied, (std::vector<int>{1, 2, 3, 11, 12, 13}));
}

// A program change on another MIDI channel is not for this instrument: its sound goes on exactly
// as in a twin instance that never saw it.
TEST(VekProgramChanges, ThoseOfOtherChannelsLeaveTheSoundAlone) {
  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek heard, twin;
  std::vector<float> heard_left, heard_right, twin_left, twin_right;
  for (LyrantHeadlessVek* vek : {&heard, &twin}) {
    ASSERT_TRUE(vek->StartInstrument());
    vek->OnMessage(KivMidiChannelChangedMsg(1));  // channel 1, omni off
    vek->PostMidi(0, 0x90, 57, 110);
  }
  heard.RenderFrames(4 * LyrantHeadlessVek::kBlock, heard_left, heard_right);
  twin.RenderFrames(4 * LyrantHeadlessVek::kBlock, twin_left, twin_right);
  heard.PostMidi(0, 0xC1, 5, 0);
  heard.RenderFrames(LyrantHeadlessVek::kBlock, heard_left, heard_right);
  heard.DrainProgramChanges();
  heard.RenderFrames(8 * LyrantHeadlessVek::kBlock, heard_left, heard_right);
  twin.RenderFrames(9 * LyrantHeadlessVek::kBlock, twin_left, twin_right);
  EXPECT_EQ(heard.GetMidiBank()->GetCurrentIndex(), 0);
  EXPECT_TRUE(heard_left == twin_left);
  EXPECT_TRUE(heard_right == twin_right);
}

TEST_F(VekDocumentsTest, ProgramChangesKeepEachProgramsEdits) {
  ASSERT_TRUE(vek.OpenInitialDocument(false));
  const int volume = lyrant_module_id(LyrantModule::volume);
  vek.Document()->GetSynth()->SetParameterInt(volume, 1, 17);
  vek.Document()->SetPresetDirty(true);
  std::string edited;
  vek.Document()->SavePresetText(edited, false);
  ASSERT_TRUE(vek.SelectProgram(2));
  std::string other;
  vek.Document()->SavePresetText(other, false);
  EXPECT_NE(other, edited);
  ASSERT_TRUE(vek.SelectProgram(1));
  std::string back;
  vek.Document()->SavePresetText(back, false);
  EXPECT_EQ(back, edited);
  EXPECT_TRUE(vek.Document()->IsPresetDirty());
}

// A document without a synth (no instrument, or one that failed to load) has nothing to store: a
// program change leaves the program it leaves as it was.
TEST_F(VekDocumentsTest, AProgramChangeFromADocumentWithoutASynthKeepsTheProgram) {
  ASSERT_TRUE(vek.OpenInitialDocument(true));
  ASSERT_TRUE(vek.GetCurrentDocument()->IsBlank());
  const VekMidiProgram first = *vek.GetMidiBank()->GetProgram(1);
  ASSERT_TRUE(vek.SelectProgram(2));
  EXPECT_EQ(vek.GetMidiBank()->GetProgram(1)->GetName(), first.GetName());
  EXPECT_EQ(vek.GetMidiBank()->GetProgram(1)->GetData(), first.GetData());
}

TEST_F(VekDocumentsTest, OpensPresetsLinksAndPerformances) {
  ASSERT_TRUE(vek.OpenInitialDocument(true));
  const KivDbRowPtr preset = Path({"Instruments", "Lyrant ZR-3", "Factory", "Hammer 1"});
  ASSERT_TRUE(preset);
  vek.OpenPreset(preset, true, Vek::kPlayerMode);
  ASSERT_FALSE(vek.GetCurrentDocument()->IsBlank());
  EXPECT_EQ(vek.Document()->GetPresetName(), "Hammer 1");
  EXPECT_EQ(vek.GetMidiBank()->GetCurrentProgram().GetName(), "Hammer 1");

  const KivDbRowPtr links = vek.AddFactoryMidiLinks("My Links", kLinks);
  vek.OpenMidiLinks(links, true);
  EXPECT_EQ(Links(), kLinks);
  EXPECT_EQ(vek.Document()->GetMidiLinksName(), "My Links");

  // A performance with a polyphony outside 1..32 keeps the document's own.
  VekDb& db = *vek.GetDatabase();
  const KivDbRowPtr hammer2 = Path({"Instruments", "Lyrant ZR-3", "Factory", "Hammer 2"});
  for (int polyphony : {40, 12}) {
    const KivDbRowPtr row = db.Performances().Create(
        Tree().GetPerformancesRoot()->GetId(), "Gig " + std::to_string(polyphony), 1,
        hammer2.As<VekDbTree>()->GetItem(), 0, "", "", "", "", polyphony, 2);
    vek.OpenPerformance(Tree().GetByTypeAndItem(VekDbTree::ePerformance, row->GetId()));
    EXPECT_EQ(vek.Document()->GetPresetName(), "Hammer 2");
    EXPECT_EQ(vek.Document()->GetPolyphony(), polyphony == 12 ? 12 : 32);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(VekDocumentsTest, ProgramsBeyondTheBankComeFromTheLibrarysDefaultBank) {
  ASSERT_TRUE(vek.OpenInitialDocument(false));
  VekDb& db = *vek.GetDatabase();
  const KivDbRowPtr plectrum = Path({"Instruments", "Lyrant ZR-3", "Factory", "Plectrum"});
  db.Exec(("INSERT INTO ProgrammeMidi (id_banque, id_preset, num_programme) SELECT "
           "id_banquemidi, " +
           std::to_string(plectrum.As<VekDbTree>()->GetItem()) +
           ", 130 FROM BanqueMidi WHERE num_banque = 0")
              .c_str());
  vek.OnProgramChange(0, 130);
  EXPECT_EQ(vek.Document()->GetPresetName(), "Plectrum");
  EXPECT_EQ(vek.GetMidiBank()->GetCurrentIndex(), 0);
}

// The largest step between neighbouring samples from `from` to `to`.
float LargestStep(const std::vector<float>& samples, size_t from, size_t to) {
  float largest = 0.0f;
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
    largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  }
  return largest;
}

// The mean step between neighbouring samples from `from` to `to`.
float MeanStep(const std::vector<float>& samples, size_t from, size_t to) {
  float sum = 0.0f;
  for (size_t i = from; i < to; ++i) sum += std::abs(samples[i] - samples[i - 1]);
  return sum / static_cast<float>(to - from);
}

TEST_F(VekDocumentsTest, ProgramChangesWhileNotesPlayDoNotClick) {
  ASSERT_TRUE(vek.OpenInitialDocument(false));
  VekMidiBank& bank = *vek.GetMidiBank();
  for (const auto& [number, name] : {std::pair<int, const char*>{1, "Default"}, {2, "Hammer 2"}}) {
    VekMidiProgram program;
    program.AssignRow(vek.GetDatabase(), bank.GetSessionId(),
                      Path({"Instruments", "Lyrant ZR-3", "Factory", name}));
    bank.SetProgram(number, program);
  }
  vek.Document()->LoadCurrentProgram(true);  // the bowed default sustains its notes
  std::vector<float> left, right;
  vek.PostMidi(0, 0x90, 45, 110);
  vek.PostMidi(0, 0x90, 57, 110);
  vek.RenderFrames(22050, left, right);
  const size_t changed = left.size();
  const float playing = LargestStep(left, changed / 2, changed);
  const float local = MeanStep(left, changed - 512, changed);
  ASSERT_GT(std::abs(left.back()), 2 * local);  // cutting the note here would click

  // Between two blocks, as a host's timer does it: the old sound fades out under the new.
  ASSERT_TRUE(vek.SelectProgram(2));
  vek.RenderFrames(4096, left, right);
  EXPECT_LE(std::abs(left[changed] - left[changed - 1]), local);
  EXPECT_LE(LargestStep(left, changed, changed + 4096), playing);

  // While the audio thread renders a block in the middle of the change: that block fades out.
  const size_t suspended = left.size();
  vek.SuspendProcessing();
  vek.RenderFrames(LyrantHeadlessVek::kBlock, left, right);
  ASSERT_TRUE(vek.SelectProgram(1));
  vek.ResumeProcessing(false);
  vek.RenderFrames(4096, left, right);
  EXPECT_EQ(left[suspended], left[suspended - 1]);
  EXPECT_EQ(left[suspended + LyrantHeadlessVek::kBlock - 1], 0.0f);
  EXPECT_LE(LargestStep(left, suspended, left.size()), playing);
}

}  // namespace
