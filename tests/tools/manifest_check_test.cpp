// The factory manifest (factory_manifest.h) and what its checks make of measured figures
// (manifest_check.h): the lines it takes and refuses, and every limit a preset is held to, at
// each rate, between neighbouring notes and between presets.
#include "tools/render/manifest_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/render/factory_manifest.h"

namespace {

// Parses one manifest line into its entry. A refused line is recorded as a non-fatal failure and
// yields a default entry, so the caller's own checks still run instead of reading past an empty
// vector.
ManifestEntry Entry(const std::string& line) {
  std::vector<ManifestEntry> entries;
  std::vector<ManifestComparison> comparisons;
  std::string error;
  EXPECT_TRUE(read_factory_manifest(line, &entries, &comparisons, &error)) << error;
  return entries.empty() ? ManifestEntry{} : entries[0];
}

TEST(FactoryManifest, ReadsEntriesAndComparisonsAndRefusesWhatIsAmiss) {
  const ManifestEntry solo =
      Entry("a.txt | bowed | 55-60 | 0-300 | held | bright | bow | 4 | solo");
  EXPECT_EQ(solo.image, "solo");
  EXPECT_TRUE(solo.character.empty());
  const ManifestEntry pad =
      Entry("b.txt | synth | 36-96 | 300-2000 | held | warm | bow | 6 | spread | tremolo ping-pong");
  EXPECT_TRUE(pad.Has("tremolo"));
  EXPECT_TRUE(pad.Has("ping-pong"));
  EXPECT_FALSE(pad.Has("arpeggio"));

  std::vector<ManifestEntry> entries;
  std::vector<ManifestComparison> comparisons;
  std::string error;
  // A line with a relation in its second field goes to the comparisons, not the entries. The
  // comparison it leaves in the vector also matters to the refusal loop below.
  ASSERT_TRUE(read_factory_manifest("a.txt | shorter than | b.txt\n", &entries, &comparisons,
                                    &error))
      << error;
  ASSERT_EQ(comparisons.size(), 1u);
  EXPECT_EQ(comparisons[0].relation, "shorter than");

  // Each line has one thing amiss. "free" tuning needs a word in the last field that excuses it:
  // "tremolo" is a known word but does not, while "prepared", tried after the loop, does.
  const char* refused[] = {
      "a.txt | bowed | 55-60 | 0-300 | held | bright | bow | 4",             // no image
      "a.txt | bowed | 55-60 | 0-300 | held | bright | bow | 4 | wide",      // unknown image
      "a.txt | struck | 36-84 | 0-30 | 1-held | warm | free | 3 | spread",   // free, no reason
      "a.txt | struck | 36-84 | 0-30 | 1-held | warm | free | 3 | spread | tremolo",
      "a.txt | synth | 36-84 | 0-30 | held | warm | bow | 3 | spread | loud",  // unknown word
      "a.txt | louder than | b.txt",
  };
  for (const char* line : refused) {
    EXPECT_FALSE(read_factory_manifest(line, &entries, &comparisons, &error)) << line;
    EXPECT_NE(error.find("manifest line 1"), std::string::npos) << error;
    EXPECT_TRUE(entries.empty() && comparisons.empty()) << line;
  }
  EXPECT_TRUE(read_factory_manifest(
      "a.txt | struck | 36-84 | 0-30 | 1-held | warm | free | 3 | spread | prepared", &entries,
      &comparisons, &error));
}

// A comparison names the layout's presets by their names, and one naming a file no preset has
// is refused.
TEST(FactoryManifest, NamesTheComparedPresetsByTheLayout) {
  // The reader is given only the manifest's path, so the layout has to lie in the same folder
  // under this name. A preset's name is the last part of its layout path: "Library/Short" gives
  // "Short".
  TempFolder folder;
  std::ofstream(folder.File("layout.txt"))
      << "root | Library\npreset | Library/Short | a.txt\npreset | Library/Long | b.txt\n";
  const std::string lines =
      "a.txt | plucked | 40-88 | 0-30 | 0.1-1 | warm | equal | 3 | solo\n"
      "b.txt | plucked | 40-88 | 0-30 | 1-held | warm | equal | 3 | solo\n";
  // The two manifests differ only in the file their comparison names, so the refusal below can
  // come from nothing but c.txt.
  std::ofstream(folder.File("manifest.txt")) << lines << "a.txt | shorter than | b.txt\n";
  std::ofstream(folder.File("wrong.txt")) << lines << "a.txt | shorter than | c.txt\n";
  FactoryManifest manifest;
  std::string error;
  ASSERT_TRUE(read_factory_manifest_by_name(folder.File("manifest.txt"), &manifest, &error))
      << error;
  ASSERT_EQ(manifest.comparisons.size(), 1u);
  EXPECT_EQ(manifest.comparisons[0].preset, "Short");
  EXPECT_EQ(manifest.comparisons[0].other, "Long");
  EXPECT_EQ(manifest.by_name.count("Long"), 1u);
  // The manifest still holds the presets of the good read; a failed read must empty it rather than
  // leave them standing.
  EXPECT_FALSE(read_factory_manifest_by_name(folder.File("wrong.txt"), &manifest, &error));
  EXPECT_NE(error.find("c.txt"), std::string::npos) << error;
  EXPECT_TRUE(manifest.by_name.empty());
}

// Figures that meet every limit of the entry, at two rates, over three neighbouring notes.
PresetFigures GoodFigures() {
  // The baseline for the tests below, which alter copies of it. Each value has to stay inside its
  // limit, or cases that expect one fault would see more.
  PresetFigures f;
  f.peak_db = -12;
  f.offset_db = -90;
  f.tail_s = 1;
  f.shape.loudest = 0.1;
  f.shape.onset_ms = 0;
  f.shape.attack_ms = 10;
  f.shape.decay_s = 2;
  f.brightness_hz = 1000;
  f.swing_db = 1;
  // The cases index into this order: rates[0] is 44100 and rates[1] is 96000, and notes[0] to
  // notes[2] are MIDI 60 to 62.
  for (int rate : {44100, 96000}) {
    RateFigures r;
    r.rate = rate;
    for (int note = 60; note <= 62; ++note) {
      // The last two values are the cents out of tune, 1.0, and the balance in dB, 0.5.
      r.notes.push_back(NoteFigures{note, 261.6, true, 1.0, 0.5});
    }
    r.chord_peak_db = -6;
    r.loudness_lufs = -26;
    f.rates.push_back(r);
  }
  return f;
}

TEST(ManifestCheck, HoldsEachPresetToItsLimitsAtEveryRate) {
  const ManifestEntry entry =
      Entry("a.txt | struck | 60-62 | 0-30 | 1-held | warm | equal | 3 | solo");
  // The medians differ so that a mix-up of rates shows: -22.5 LUFS lies 4.5 LU above the 44100 Hz
  // median of -27, but would lie only 3.5 above the other.
  const BankLoudness bank = {{44100, -27}, {96000, -26}};
  EXPECT_TRUE(manifest_faults(entry, GoodFigures(), &bank).empty());
  // The changes are lambdas without captures, which convert to plain function pointers. They may
  // alter the figures, the entry or both.
  struct Case {
    const char* what;
    void (*change)(PresetFigures*, ManifestEntry*);
    const char* fault;  // empty: none
  };
  const Case cases[] = {
      {"3.5 cents at 96 kHz", [](PresetFigures* f, ManifestEntry*) { f->rates[1].notes[1].cents = 3.5; },
       "MIDI 61 is +3.5 cents out at 96000 Hz"},
      {"no pitch", [](PresetFigures* f, ManifestEntry*) { f->rates[0].notes[0].pitched = false; },
       "MIDI 60 has no pitch at 44100 Hz"},
      {"bowed, 7 cents", [](PresetFigures* f, ManifestEntry* e) {
         e->tuning = "bow";
         f->rates[0].notes[2].cents = -7;
       }, ""},
      {"free, an octave", [](PresetFigures* f, ManifestEntry* e) {
         e->tuning = "free";
         f->rates[0].notes[2].cents = 1200;
       }, ""},
      {"solo, off the middle", [](PresetFigures* f, ManifestEntry*) {
         f->rates[0].notes[0].balance_db = 3.5;
       }, "MIDI 60 sits +3.5 dB off the middle at 44100 Hz"},
      {"spread, off the middle", [](PresetFigures* f, ManifestEntry* e) {
         e->image = "spread";
         // All three notes move together, so neighbours still agree; a spread preset is held to
         // the step between notes, not to the middle.
         for (NoteFigures& n : f->rates[0].notes) n.balance_db = 5;
       }, ""},
      {"spread, a jump", [](PresetFigures* f, ManifestEntry* e) {
         e->image = "spread";
         // The step is taken from the note below: -3 less the baseline's 0.5 gives -3.5 dB.
         f->rates[1].notes[2].balance_db = -3;
       }, "MIDI 62 sits -3.5 dB from MIDI 61 at 96000 Hz"},
      {"the chord at -2.9", [](PresetFigures* f, ManifestEntry*) { f->rates[1].chord_peak_db = -2.9; },
       "the loud chord peaks at -2.9 dBFS before the limiter at 96000 Hz"},
      {"4.5 LU loud", [](PresetFigures* f, ManifestEntry*) { f->rates[0].loudness_lufs = -22.5; },
       "loudness -22.5 LUFS at 44100 Hz, +4.5 LU from the bank's median"},
      {"a swinging level", [](PresetFigures* f, ManifestEntry*) { f->swing_db = 7; },
       "the held note's level swings 7.0 dB"},
      {"a tremolo", [](PresetFigures* f, ManifestEntry* e) {
         // The same kind of swing that is a fault at 7 dB in the case above passes at 12 dB once
         // the entry declares a tremolo.
         e->character = {"tremolo"};
         f->swing_db = 12;
       }, ""},
      {"muddled echoes", [](PresetFigures* f, ManifestEntry* e) {
         e->character = {"ping-pong"};
         f->echo_rise_db = 12;
         f->echo_side_db = 4;
       }, "the echoes stand 4.0 dB to alternating sides"},
  };
  // Each case alters fresh copies, so no change carries over to the next. Exactly one fault is
  // expected, which also catches a change that trips a second limit, and the text is compared as a
  // prefix, so a message may say more after it.
  for (const Case& c : cases) {
    PresetFigures figures = GoodFigures();
    ManifestEntry changed = entry;
    c.change(&figures, &changed);
    const std::vector<std::string> faults = manifest_faults(changed, figures, &bank);
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults[0]);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.what;
      EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << c.what << ": " << faults[0];
    }
  }
  // Alone, a preset's loudness is not checked.
  PresetFigures loud = GoodFigures();
  // This is 17 LU above the median used before, and would be a fault if a bank were given.
  loud.rates[0].loudness_lufs = -10;
  EXPECT_TRUE(manifest_faults(entry, loud, nullptr).empty());
}

// The default program among the loudest half at each rate, and the comparisons the names make.
TEST(ManifestCheck, HoldsTheBankTogether) {
  std::vector<PresetFigures> bank(4, GoodFigures());
  // At 44100 Hz the median is the mean of the middle two, (-28 + -24) / 2 = -26, and the default
  // at -22 is above it. At 96000 Hz the change below makes the levels -30, -29, -28 and -24, so
  // the median is -28.5.
  const double levels[] = {-30, -28, -24, -22};
  for (size_t i = 0; i < bank.size(); ++i) {
    for (RateFigures& rate : bank[i].rates) rate.loudness_lufs = levels[i];
  }
  bank[3].rates[1].loudness_lufs = -29;  // below the median (-28.5) at 96 kHz only
  bank[0].shape.decay_s = 0.5;
  bank[1].shape.decay_s = -1;  // held
  // 10% above the 1000 Hz of the others: higher, yet not enough to count as brighter, as the last
  // fault shows.
  bank[2].brightness_hz = 1100;
  // The map points into the bank vector, which must not grow or shrink from here on.
  const std::map<std::string, const PresetFigures*> figures = {
      {"Muted", &bank[0]}, {"Held", &bank[1]}, {"Bright", &bank[2]}, {"Default", &bank[3]}};
  FactoryManifest manifest;
  // Held outlasts Muted's 0.5 s, so the first two comparisons pass, while the third, the second
  // turned round, fails. The last names a preset without figures and is passed over, not reported.
  manifest.comparisons = {{"Muted", "shorter than", "Held"},
                          {"Held", "as long as", "Muted"},
                          {"Muted", "as long as", "Held"},
                          {"Bright", "brighter than", "Muted"},
                          {"Muted", "shorter than", "Unmeasured"}};
  const auto faults = bank_faults(manifest, figures, "Default");
  // The default's loudness fault comes first, then the comparisons' faults in manifest order, each
  // under the preset its comparison begins with.
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].first, "Default");
  EXPECT_NE(faults[0].second.find("below the bank's median at 96000 Hz"), std::string::npos)
      << faults[0].second;
  EXPECT_EQ(faults[1].first, "Muted");
  EXPECT_NE(faults[1].second.find("meant as long as Held"), std::string::npos) << faults[1].second;
  EXPECT_EQ(faults[2].first, "Bright");
  EXPECT_NE(faults[2].second.find("brighter than Muted"), std::string::npos) << faults[2].second;
}

}  // namespace
