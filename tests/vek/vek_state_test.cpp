// The state hosts keep in their projects, with the instrument: the written text, restoring it
// in a fresh instance on a fresh user folder, the older versions and the legacy text bank, and
// chunks that must change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_command.h"
#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/services/kiv_text_encoding.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"

namespace {

std::string Chunk(LyrantHeadlessVek& vek) {
  KivCompressedBuffer buffer;
  EXPECT_TRUE(vek.GetStateChunk(buffer, false));
  return std::string(reinterpret_cast<const char*>(buffer.PackedData()),
                     static_cast<size_t>(buffer.PackedSize()));
}

void Apply(LyrantHeadlessVek& vek, const std::string& chunk) {
  vek.SetStateChunk(chunk.data(), static_cast<int>(chunk.size()));
}

// A phrase on MIDI channel `channel` (1-based): a chord held, then released.
void Play(LyrantHeadlessVek& vek, int channel, std::vector<float>& left,
          std::vector<float>& right) {
  const uint8_t on = static_cast<uint8_t>(0x90 + channel - 1);
  const uint8_t off = static_cast<uint8_t>(0x80 + channel - 1);
  vek.PostMidi(0, on, 48, 100);
  vek.PostMidi(100, on, 55, 90);
  vek.PostMidi(300, on, 64, 80);
  vek.RenderFrames(22050, left, right);
  vek.PostMidi(0, off, 48, 0);
  vek.PostMidi(0, off, 55, 0);
  vek.PostMidi(0, off, 64, 0);
  vek.RenderFrames(11025, left, right);
}

TEST(VekState, RoundTripOnAFreshUserFolderSoundsTheSame) {
  std::string chunk;
  std::string written;
  std::vector<float> left, right;
  {
    TestRegistry registry;
    ScriptedInteraction boxes;
    LyrantHeadlessVek vek;
    ASSERT_TRUE(vek.StartInstrument());
    LyrantDocument& document = *vek.Document();
    ASSERT_TRUE(vek.SelectProgram(3));
    // Host automation on a few of the instrument's parameters, a learned link, the polyphony
    // and the MIDI channel.
    HeadlessParameterSet& parameters = *vek.Parameters();
    const std::vector<VekParameterKey>& keys = parameters.registered;
    const std::vector<std::pair<size_t, int>> changes = {
        {7, 90}, {16, 60}, {19, 120}, {79, 2}, {110, 100}, {113, 110}, {135, 100}, {167, 40}};
    for (const auto& [index, position] : changes) parameters.SetValue(keys[index], position);
    document.SetPresetDirty(true);
    ASSERT_TRUE(document.AddMidiLink({"pm", "String_And_Excitators"}, 44, 64, 1, 0.0f, 1.0f));
    ASSERT_TRUE(document.SetPolyphony(12));
    vek.OnMessage(KivMidiChannelChangedMsg(3));
    chunk = Chunk(vek);
    written = vek.StateText();
    Play(vek, 3, left, right);
    EXPECT_TRUE(boxes.boxes.empty());
    vek.Shutdown();
  }
  TestRegistry registry;  // another user folder: the library is installed afresh
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
  ASSERT_TRUE(vek.StartInstrument());
  Apply(vek, chunk);
  EXPECT_EQ(vek.StateText(), written);
  EXPECT_EQ(vek.GetMidiChannel(), 3);
  EXPECT_FALSE(vek.GetOmni());
  EXPECT_EQ(vek.Document()->GetPolyphony(), 12);
  EXPECT_EQ(vek.GetMidiBank()->GetCurrentIndex(), 2);
  std::vector<float> restored_left, restored_right;
  Play(vek, 3, restored_left, restored_right);
  ASSERT_EQ(restored_left.size(), left.size());
  float peak = 0;
  for (float sample : left) peak = std::max(peak, std::abs(sample));
  EXPECT_GT(peak, 0.01f);
  EXPECT_TRUE(restored_left == left);
  EXPECT_TRUE(restored_right == right);
  EXPECT_TRUE(boxes.boxes.empty());
}

class VekStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vek.StartInstrument()); }

  std::string Links() { return vek.MidiLinksText(); }
  std::string SynthState() { return vek.SynthState(); }
  void ApplyText(const std::string& text) {
    vek.SetStateChunk(text.data(), static_cast<int>(text.size()));
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
};

constexpr char kLinkPath[] =
    "<midilink>Instruments<separator/>Lyrant ZR-3<separator/>Factory<separator/>"
    "Pedal<separator/></midilink>";
constexpr char kPedal[] = "{ pm\n  String_And_Excitators 44 1 64 0 1\n}\n";

// The instrument starts with the library's default MIDI links: the document names their row and
// carries their text.
TEST_F(VekStateTest, WritesTheDocumentWithItsMidiLinks) {
  const std::string text = vek.StateText();
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE vek-state SYSTEM \"vek-state.dtd\">\n"
      "<vek-state version=\"3\" midi-channel=\"1\" omni-mode=\"true\" polyphony=\"32\">\n"
      "<document type=\"lyrant\" version=\"2\">\n"
      "<midilink>Instruments<separator/>Lyrant ZR-3<separator/>Factory<separator/>MIDI Links"
      "<separator/>General<separator/></midilink>\n"
      "<midilink_name>General</midilink_name>\n"
      "<midilink_source>" +
      Links() + "</midilink_source>\n"
      "<locked_data>" +
      SynthState() + "</locked_data>\n</document>\n<vek-midi-bank current-program=\"1\">\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - 30), "</vek-midi-bank>\n</vek-state>\n");
}

TEST_F(VekStateTest, OlderStatesRestoreLinksByPathAndKeepTheBank) {
  vek.AddFactoryMidiLinks("Pedal", kPedal);
  VekMidiBank& bank = *vek.GetMidiBank();
  VekMidiProgram program;
  program.Set("Kept", SynthState(), false, 0, vek_program_default_date(), "", true);
  bank.SetProgram(2, program);
  ApplyText(std::string("<vek-state version=\"3\" midi-channel=\"2\" polyphony=\"6\">"
                        "<document version=\"2\">") +
            kLinkPath + "<midilink_name>Pedal</midilink_name></document></vek-state>");
  EXPECT_EQ(Links(), kPedal);
  EXPECT_EQ(vek.Document()->GetMidiLinksName(), "Pedal");
  EXPECT_FALSE(vek.Document()->IsMidiLinksDirty());
  EXPECT_EQ(vek.GetMidiChannel(), 2);
  EXPECT_TRUE(vek.GetOmni());
  EXPECT_EQ(vek.Document()->GetPolyphony(), 6);
  EXPECT_EQ(bank.GetProgramName(2), "Kept");
  EXPECT_EQ(bank.GetCurrentIndex(), 0);
}

// A project is loaded, the musician changes programs, then the host renders at another rate: the
// synth made for the new rate plays what played before, not what the project loaded.
TEST_F(VekStateTest, ARateChangeKeepsWhatPlays) {
  VekMidiBank& bank = *vek.GetMidiBank();
  VekMidiProgram program;
  program.AssignRow(vek.GetDatabase(), bank.GetSessionId(),
                    vek.FindTreeRowByPath({"Instruments", "Lyrant ZR-3", "Factory", "Hammer 2"}));
  bank.SetProgram(2, program);
  const std::string links = Links();
  const std::string project = Chunk(vek);
  vek.OpenMidiLinks(vek.AddFactoryMidiLinks("Pedal", kPedal), false);
  ASSERT_EQ(Links(), kPedal);
  Apply(vek, project);
  ASSERT_EQ(Links(), links);
  ASSERT_TRUE(vek.SelectProgram(2));
  const std::string playing = SynthState();

  vek.OutputPort()->RequestSampleRate(48000);
  vek.DeliverAudioPortNotifications();
  ASSERT_EQ(vek.Document()->GetSynth()->GetSampleRate(), 48000);
  EXPECT_EQ(SynthState(), playing);
  EXPECT_EQ(Links(), links);
  EXPECT_FALSE(vek.Document()->IsPresetDirty());
  EXPECT_FALSE(vek.Document()->IsMidiLinksDirty());
}

TEST_F(VekStateTest, TwoDocumentsInAVersion3StateRestoreNoLinks) {
  vek.AddFactoryMidiLinks("Pedal", kPedal);
  const std::string program = SynthState();
  const std::string links = Links();
  vek.Document()->GetSynth()->SetParameterInt(lyrant_module_id(LyrantModule::volume), 1, 3);
  ASSERT_NE(SynthState(), program);
  ApplyText(std::string("<vek-state version=\"3\"><document version=\"2\">") + kLinkPath +
            "</document><document version=\"2\">" + kLinkPath + "</document></vek-state>");
  EXPECT_EQ(Links(), links);
  // The current program was loaded again: the edit is gone.
  EXPECT_EQ(SynthState(), program);
}

TEST_F(VekStateTest, AVersion1StateWithThreeDocumentsEndsWithOne) {
  vek.AddFactoryMidiLinks("Pedal", kPedal);
  const std::string instrument = "<patch>Instruments<separator/>Lyrant ZR-3<separator/></patch>";
  auto document = [&](const char* preset, const std::string& links) {
    return "<document>" + instrument + "<preset>Instruments<separator/>Lyrant ZR-3<separator/>" +
           "Factory<separator/>" + preset + "<separator/></preset>" + links + "</document>";
  };
  ApplyText("<vek-state>" + document("Hammer 1", kLinkPath) + document("Hammer 2", "") +
            document("Plectrum", "") + "</vek-state>");
  ASSERT_TRUE(vek.GetCurrentDocument());
  EXPECT_FALSE(vek.SelectNextDocument());  // the only document
  EXPECT_EQ(vek.Document()->GetPresetName(), "Hammer 1");
  EXPECT_EQ(vek.Document()->GetMidiLinksName(), "Pedal");
  EXPECT_EQ(Links(), kPedal);
}

TEST_F(VekStateTest, ChunksThatDoNotReadWholeChangeNothing) {
  vek.Document()->ReadMidiLinksText(kPedal);
  const std::string before = vek.StateText();
  Synth* synth = vek.Document()->GetSynth();
  const std::string good = Chunk(vek);
  std::string corrupt = good;
  corrupt[good.size() / 2] = static_cast<char>(corrupt[good.size() / 2] ^ 0x5A);
  const std::vector<std::string> chunks = {
      good.substr(0, 12),
      good.substr(0, good.size() - 9),
      corrupt,
      "KIVZ 99999999999 " + good.substr(16),
      "<vek-state version=\"3\" polyphony=\"5\" midi-channel=\"7\"><document>",
      "<vek-state version=\"1\"><document/><document/>",
      "VEK1283027566 1 3\nprog 5 0 0  \nprog 5 0 0  \nend 0 ",
      "VEK1283027566 1 1\nprog 5 0 0  \n",
      std::string("\0\0\0\0\0\0", 6),
  };
  for (const std::string& chunk : chunks) {
    Apply(vek, chunk);
    EXPECT_EQ(vek.StateText(), before) << chunk.substr(0, 40);
    EXPECT_EQ(vek.Document()->GetSynth(), synth);
  }
}

TEST_F(VekStateTest, NumbersOutsideTheirRangesAreIgnored) {
  const std::string before = vek.StateText();
  ApplyText(
      "<vek-state version=\"3\" midi-channel=\"17\" omni-mode=\"true\" polyphony=\"33\">"
      "<vek-midi-bank current-program=\"200\">"
      "<vek-midi-program number=\"0\" name=\"Zero\">x</vek-midi-program>"
      "<vek-midi-program number=\"129\" name=\"Beyond\">x</vek-midi-program>"
      "</vek-midi-bank></vek-state>");
  EXPECT_EQ(vek.GetMidiChannel(), 1);
  EXPECT_EQ(vek.Document()->GetPolyphony(), 32);
  EXPECT_EQ(vek.GetMidiBank()->GetCurrentIndex(), 0);
  EXPECT_EQ(vek.StateText(), before);
  ApplyText("<vek-state version=\"3\" midi-channel=\"0\" polyphony=\"0\"/>");
  EXPECT_EQ(vek.GetMidiChannel(), 1);
  EXPECT_EQ(vek.Document()->GetPolyphony(), 32);
}

// A state carries the host's changes its synth had not taken when it was written; they are
// outside input like the rest: only whole lines for the instrument's host parameters apply.
TEST_F(VekStateTest, TheHostsChangesAStateCarriesApplyToHostParametersOnly) {
  const std::vector<VekParameterKey>& keys = vek.Parameters()->registered;
  const VekParameterKey taken = keys[7];
  const VekParameterKey other = keys[16];
  const float other_before = vek.Parameters()->GetValue(other);
  const auto line = [](const VekParameterKey& key, const std::string& rest) {
    return std::to_string(key.module_id) + " " + std::to_string(key.parameter_id) + " " + rest +
           "\n";
  };
  std::string text = vek.StateText();
  const std::string changes = "<host_changes>" + line(taken, "77") + "99999 1 5\n-1 -1 3\n" +
                              line(other, "") + "a b c\n" + line(other, "99999999999999") +
                              line(other, "5 more") + "</host_changes>\n";
  text.insert(text.find("</document>"), changes);
  ApplyText(text);
  EXPECT_EQ(vek.Parameters()->GetValue(taken), 77.0f);
  EXPECT_EQ(vek.Parameters()->GetValue(other), other_before);
  EXPECT_TRUE(vek.Document()->IsPresetDirty());
  EXPECT_TRUE(boxes.boxes.empty());
}

// A legacy bank record of a program: its name and its state text.
std::string LegacyProgram(const std::string& name, const std::string& state) {
  const std::string payload =
      std::to_string(name.size()) + " " + name + " " + std::to_string(state.size()) + " " + state;
  return "prog " + std::to_string(payload.size()) + " " + payload + "\n";
}

TEST_F(VekStateTest, LegacyTextBanksFillTheProgramsOnlyWhole) {
  VekMidiBank& bank = *vek.GetMidiBank();
  const KivDbRowPtr node =
      vek.FindTreeRowByPath({"Instruments", "Lyrant ZR-3", "Factory", "Hammer 2"});
  std::string source;
  vek.GetDatabase()
      ->Presets()
      .GetById(node.As<VekDbTree>()->GetItem())
      .As<VekDbPreset>()
      ->GetSource(source);
  std::string escaped;
  kiv_xml_escape(source, escaped);
  const std::string state =
      "<vek-state><document><preset>Instruments<separator/>Lyrant ZR-3<separator/>Factory"
      "<separator/>Hammer 2<separator/></preset><preset_name>Hammer 2</preset_name>"
      "<preset_source>" +
      escaped + "</preset_source></document></vek-state>";
  const std::string programs =
      LegacyProgram("Untitled 1", state) + LegacyProgram("Lead", state) + LegacyProgram("", "");
  VekMidiProgram mine;
  mine.SetName("Mine");
  bank.SetProgram(5, mine);
  const std::string first = bank.GetProgramName(1);

  ApplyText("VEK1283027566 1 4\n" + programs + "end 0 ");  // one program short
  EXPECT_EQ(bank.GetProgramName(5), "Mine");
  EXPECT_EQ(bank.GetProgramName(1), first);

  ApplyText("VEK1283027566 1 3\n" + programs + "end 0 ");
  EXPECT_EQ(bank.GetProgramName(1), "Hammer 2");  // "Untitled " names rename nothing
  EXPECT_EQ(bank.GetProgramName(2), "Lead");
  EXPECT_EQ(bank.GetProgramName(3), "Empty");
  EXPECT_EQ(bank.GetProgramName(5), "Empty");   // every program was reset first
  EXPECT_FALSE(bank.GetProgram(1)->IsDirty());  // the library's preset, unchanged
  EXPECT_EQ(bank.GetProgram(1)->GetData(), source);
  EXPECT_EQ(vek.Document()->GetPresetName(), "Hammer 2");
}

// A step of the panel's undo history, parked in the document while the window is closed.
class ParkedEdit : public KivCommand {
 public:
  ParkedEdit() : KivCommand("Volume", true) {}

 protected:
  void OnUndo() override {}
  void OnDo() override {}
};

// What the document tells an open window's panel: the programs whose histories it forgot.
struct ReplacedPrograms : KivObserver {
  void OnMessage(const KivMsg& message) override {
    if (auto* replaced = dynamic_cast<const VekProgramsReplacedMsg*>(&message)) {
      told |= replaced->GetPrograms();
    }
  }
  VekProgramSet told;
};

class VekUndoHistoryTest : public VekStateTest {
 protected:
  void SetUp() override {
    VekStateTest::SetUp();
    vek.Document()->Attach(&panel);
  }
  void TearDown() override { vek.Document()->Detach(&panel); }

  // One step in the parked history of every program.
  void ParkEdits() {
    for (KivUndoHistory& history : vek.Document()->GetSavedPlayerState().undo) {
      history.Clear();
      history.undo.push_back(std::make_unique<ParkedEdit>());
    }
    panel.told.reset();
  }
  VekProgramSet Forgotten() const {
    VekProgramSet forgotten;
    const std::vector<KivUndoHistory>& histories = vek.Document()->GetSavedPlayerState().undo;
    for (size_t i = 0; i < histories.size(); ++i) forgotten[i] = histories[i].undo.empty();
    return forgotten;
  }

  ReplacedPrograms panel;
};

// Each program's undo history undoes the panel's edits of what the program held: a state or a
// copy that replaces the program takes its history along, whether the window is open (the
// panel is told) or closed (the histories parked in the document go).
TEST_F(VekUndoHistoryTest, WhatReplacesAProgramForgetsItsUndoHistory) {
  ASSERT_TRUE(vek.SelectProgram(4));
  const auto programs = [](std::initializer_list<int> numbers) {
    VekProgramSet set;
    for (int number : numbers) set.set(static_cast<size_t>(number - 1));
    return set;
  };
  const std::string own = Chunk(vek);
  struct Case {
    const char* name;
    std::string chunk;
    VekProgramSet replaced;
  };
  const Case kCases[] = {
      {"the instance's own state, every program in it", own, VekProgramSet().set()},
      {"a state with two programs, the second current",
       "<vek-state version=\"3\"><vek-midi-bank current-program=\"9\">"
       "<vek-midi-program number=\"3\" name=\"Three\">x</vek-midi-program>"
       "<vek-midi-program number=\"9\" name=\"Nine\">x</vek-midi-program>"
       "</vek-midi-bank></vek-state>",
       programs({3, 9})},
      {"a state without programs, which reloads the current one",
       "<vek-state version=\"3\"/>", programs({9})},
      {"a legacy bank, which resets every program",
       "VEK1283027566 1 1\n" + LegacyProgram("Lead", "") + "end 0 ", VekProgramSet().set()},
      {"a state that does not read", own.substr(0, own.size() / 2), VekProgramSet()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ParkEdits();
    Apply(vek, c.chunk);
    EXPECT_EQ(Forgotten(), c.replaced);
    EXPECT_EQ(panel.told, c.replaced);
  }

  ParkEdits();
  EXPECT_TRUE(vek.CopyCurrentProgram(6));
  EXPECT_EQ(Forgotten(), programs({6}));
  EXPECT_EQ(panel.told, programs({6}));
  EXPECT_FALSE(vek.CopyCurrentProgram(0));
  EXPECT_FALSE(vek.CopyCurrentProgram(129));
  EXPECT_EQ(Forgotten(), programs({6}));
}

}  // namespace
