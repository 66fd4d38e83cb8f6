/*
 * Builds a small tree of modules, writes it as state text and reads state text back into it,
 * comparing both the exact text and the parameter values that result. The fixture ModuleStateTest
 * sets up a root, a clock and a public tone, plus a private tone registered as a clone of the
 * public one, so a test can see what the copy takes from its master. The three public modules
 * share one CollectingWriter, which keeps the messages that a read posts. The tests then cover
 * skipped blocks, locks, versions, broken input, locale and the extended walk.
 */
#include "modular/module_state.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

#include "modular/modular.h"
#include "test_modules.h"

namespace {

// The parameter is a member of the record, so the pointer attached in test_clock_create stays
// valid as long as the module does.
struct t_test_clock : t_module {
  ExponentialFloatParameter tempo;
};

// Makes a module with no input and one output. In state text the type name opens the block and the
// instance name follows it, which is why kExpectedText has "transport Clock".
t_module* test_clock_create(const char* name, int version) {
  auto* clock = module_new_record<t_test_clock>(name);
  module_init(clock, 0, 1);
  clock->instance_name = strdup(name);
  clock->type_name = strdup("transport");
  module_set_version(clock, version);
  clock->tempo.Init(1, 20, 300, 120, "tempo", display_bpm);
  module_attach_parameter(clock, &clock->tempo, 0);
  return clock;
}

// A header gives type, instance and version. Children follow in the order they were added to the
// root, two spaces deeper for each level, and parameter lines stand three spaces in from their
// brace. The private voice and the hidden depth parameter do not appear.
const char* const kExpectedText =
    "main_synth pm version 1\n"
    "{\n"
    "  transport Clock version 1\n"
    "  {\n"
    "     tempo 120\n"
    "  }\n"
    "  test_tone Tone version 1\n"
    "  {\n"
    "     cutoff 1000\n"
    "     mode 1\n"
    "     mix 0.5\n"
    "  }\n"
    "}\n";

// The instrument's shape in small: a root with public modules and a private voice copy.
class ModuleStateTest : public ::testing::Test {
 protected:
  // Only the voice is left private and without a notifier. It is still a child of the root, so it
  // belongs to the same tree.
  void SetUp() override {
    root = module_create_from_header("44100 1024 0 0 main_synth pm");
    clock = static_cast<t_test_clock*>(test_clock_create("Clock", 1));
    tone = test_tone_create("44100 1024 0 1 Tone");
    voice = test_tone_create("44100 1024 0 1 Tone2");
    module_add_child(root, clock);
    module_add_child(root, tone);
    module_add_child(root, voice);
    // Ties the voice to the tone: from here on it loads from the tone's block, though no text
    // names Tone2.
    module_add_clone(tone, voice);
    // The casts give the braced list a single element type; with mixed pointer types it could not
    // be deduced.
    for (t_module* m : {root, static_cast<t_module*>(clock), static_cast<t_module*>(tone)}) {
      module_set_public(m, 1);
      m->notifier = &writer;
    }
  }
  // Runs before the fixture's members are destroyed, so writer outlives the modules that point to
  // it. The children go with the root and must not be freed separately.
  void TearDown() override { module_destroy_tree(root); }

  std::string Write(t_module* module) {
    std::ostringstream out;
    module_write_state_text(module, out);
    return out.str();
  }
  void Read(t_module* module, const std::string& text) {
    std::istringstream in(text);
    module_read_state_text(module, in);
  }
  // Leaves the voice out, so the lock tests show what reaches the copy by way of its master.
  void ForAll(void (*set)(t_module*)) {
    for (t_module* m : {root, static_cast<t_module*>(clock), static_cast<t_module*>(tone)}) {
      set(m);
    }
  }

  CollectingWriter writer;
  t_module* root;
  t_test_clock* clock;
  t_test_tone* tone;
  t_test_tone* voice;
};

TEST_F(ModuleStateTest, WritesTheExactTextAndReadsItBack) {
  EXPECT_EQ(Write(root), kExpectedText);

  // Moves the values off their defaults, so the checks below can pass only if the read restores
  // them.
  tone->mix.SetPosition(0);
  tone->mode.SetPosition(3);
  clock->tempo.SetPosition(127);
  voice->mix.SetPosition(127);
  Read(root, kExpectedText);
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  EXPECT_EQ(tone->mode.GetValue(), 1);
  EXPECT_EQ(clock->tempo.GetValue(), 120);
  EXPECT_EQ(voice->mix.GetValue(), 0.5f);  // the copy reads its master's block
  EXPECT_EQ(Write(root), kExpectedText);
  // Parameter 3 is mix, the last line of the tone's block, so it is also the last change recorded.
  EXPECT_EQ(tone->changes.back(), std::make_pair(3, int(parameter_set_from_text)));
}

// The module passed in becomes the top of the text: the clock's block starts without the indent it
// has under the root.
TEST_F(ModuleStateTest, WritingOneModuleWritesNoSibling) {
  EXPECT_EQ(Write(clock),
            "transport Clock version 1\n"
            "{\n"
            "   tempo 120\n"
            "}\n");
  EXPECT_EQ(Write(voice), "");  // private
}

// The unknown block holds nested braces, so it has to be skipped up to its own closing brace, or
// the tone's block after it would be lost. The blocks also come in a different order from the
// children in the tree.
TEST_F(ModuleStateTest, UnknownBlocksAndLinesAreSkipped) {
  Read(root,
       "main_synth pm version 1 {\n"
       "  pm_noise Noise version 1 { level 3 { nested 1 } { } more 2 }\n"
       "  test_tone Tone version 1 {\n"
       "     unknown 5\n"
       "     mix 1\n"
       "     depth 3\n"  // not read from state? it is: only hidden and unwritten
       "     mode 2\n"
       "  }\n"
       "  transport Clock version 1 { tempo 60 }\n"
       "}\n");
  EXPECT_EQ(tone->mix.GetValue(), 1.0f);
  EXPECT_EQ(tone->mode.GetValue(), 2);
  EXPECT_EQ(clock->tempo.GetValue(), 60);
}

TEST_F(ModuleStateTest, NoStateReadParametersAreIgnored) {
  // The flag works per parameter: mode, in the same block, still loads.
  module_find_parameter(tone, 3)->flags |= param_no_state_read;
  Read(root, "main_synth pm version 1 { test_tone Tone version 1 { mix 1 mode 3 } }");
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  EXPECT_EQ(tone->mode.GetValue(), 3);
}

// The name in the text carries a prefix of hex groups joined by underscores, with no separator
// before "Tone".
TEST_F(ModuleStateTest, IdentifierPrefixedNamesFindTheirModule) {
  Read(root,
       "main_synth pm version 1 {\n"
       "  test_tone _0123abcd_4567_89ab_cdef_0123456789abTone version 1 { mix 0 }\n"
       "}\n");
  EXPECT_EQ(tone->mix.GetValue(), 0.0f);
}

TEST_F(ModuleStateTest, LocksAndFlaggedLoads) {
  const std::string preset = "main_synth pm version 1 { test_tone Tone version 1 { mix 1 } "
                             "transport Clock version 1 { tempo 60 } }";
  module_set_locked(tone, 1);
  Read(root, preset);  // locks enforced: the locked module keeps its values
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  // Only the tone was passed to module_set_locked, yet its copy is held back too.
  EXPECT_EQ(voice->mix.GetValue(), 0.5f);
  EXPECT_EQ(clock->tempo.GetValue(), 60);

  ForAll(module_ignore_lock);
  // Undoes the first load, so that the second has something to change.
  clock->tempo.SetValue(120);
  Read(root, preset);  // locks ignored: everything loads
  EXPECT_EQ(tone->mix.GetValue(), 1.0f);
  // The lock on the tone was never removed, only ignored, and the flagged load below depends on it
  // still being set.
  ForAll(module_enforce_lock);

  // A flagged load applies to locked modules only.
  tone->mix.SetValue(0.5f);
  voice->mix.SetValue(0.5f);
  clock->tempo.SetValue(120);
  ForAll(module_begin_flagged_load);
  Read(root, preset);
  ForAll(module_end_flagged_load);
  EXPECT_EQ(tone->mix.GetValue(), 1.0f);
  EXPECT_EQ(voice->mix.GetValue(), 1.0f);
  EXPECT_EQ(clock->tempo.GetValue(), 120);
}

// The text sets mode alone, yet three messages are posted: the report covers the module's visible
// parameters, not just those the block named.
TEST_F(ModuleStateTest, ReadsReportEveryParameterOfPublicModules) {
  module_find_parameter(tone, 2)->flags |= param_report_as_text;
  tone->id = 601;
  Read(root, "main_synth pm version 1 { test_tone Tone version 1 { mode 2 } }");
  // mode by its display text, cutoff and mix by position, depth is hidden; the private voice
  // copy reports nothing.
  ASSERT_EQ(writer.posted.size(), 3u);
  EXPECT_EQ(writer.posted[0].parameter_id, 1);
  EXPECT_EQ(writer.posted[1].kind, message_heap_text);
  EXPECT_STREQ(message_get_text(writer.posted[1]), "2");
  EXPECT_EQ(writer.posted[2].parameter_id, 3);
  // The untouched default of 0.5 sits at position 64.
  EXPECT_EQ(writer.posted[2].value, 64);
  for (const t_message& message : writer.posted) EXPECT_EQ(message.module_id, 601);
}

// The loaded version is the lower of the module's and the block's: module 5 with block 3 gives 3,
// module 2 with block 3 gives 2. A block of another type leaves 5, and a lone header without a
// version counts as 1.
TEST_F(ModuleStateTest, BlockVersions) {
  struct Case {
    int module_version;
    const char* text;
    int loaded;
  };
  const Case cases[] = {
      {2, "transport Clock version 3 { }", 2},
      {3, "transport Clock version 3 { }", 3},
      {5, "transport Clock version 3 { }", 3},
      {5, "other_type Clock version 3 { }", 5},
      {5, "transport Clock { }", 1},
  };
  for (const Case& c : cases) {
    module_set_version(clock, c.module_version);
    Read(clock, c.text);
    EXPECT_EQ(module_get_loaded_version(clock), c.loaded) << c.text;
    EXPECT_EQ(module_get_version(clock), c.module_version);
  }
  // A block without a version keeps the version of the block before it.
  module_set_version(clock, 5);
  module_set_version(tone, 5);
  // The tone's result of 4 can come only from the clock's block, since the root says 1 and the
  // tone itself 5.
  Read(root,
       "main_synth pm version 1 { transport Clock version 4 { } test_tone Tone { } }");
  EXPECT_EQ(module_get_loaded_version(tone), 4);
}

TEST_F(ModuleStateTest, BrokenTextsEndTheReadAndKeepWhatWasRead) {
  const char* const texts[] = {
      "",
      "}",
      "main_synth",
      "main_synth pm version",
      "main_synth pm version x {",
      "main_synth pm version 99999999999999 { test_tone Tone { mix",
      "main_synth pm version 1 { test_tone Tone version 1 { mix 0 mode",
      "main_synth pm { } } } test_tone Tone { mix 1 }",
      "{ { { {",
  };
  // The texts run one after another on the same tree with no reset. Mix becomes 0 in the seventh;
  // the eighth has its "mix 1" after the root's block has closed, so it changes nothing.
  for (const char* text : texts) Read(root, text);
  EXPECT_EQ(tone->mix.GetValue(), 0.0f);  // from the one complete pair
  Read(root, kExpectedText);
  EXPECT_EQ(Write(root), kExpectedText);
}

// Hosts may set a comma-decimal locale: state text keeps "C" numbers regardless.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of one digit, so even version 12 would be written as "1.2" if the global locale got
  // into the text.
  std::string do_grouping() const override { return "\1"; }
};

TEST_F(ModuleStateTest, TextIgnoresTheGlobalLocale) {
  // New string streams take the global locale, so it must be replaced before Write and Read
  // construct theirs.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  module_set_version(clock, 12);
  const std::string text = Write(root);
  EXPECT_NE(text.find("     mix 0.5\n"), std::string::npos);
  EXPECT_NE(text.find("transport Clock version 12\n"), std::string::npos);
  tone->mix.SetValue(0);
  Read(root, text);
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  EXPECT_EQ(module_get_loaded_version(clock), 12);
  // The locale is shared by the whole process. The checks above are EXPECT, not ASSERT, so a
  // failed one still reaches this line.
  std::locale::global(previous);
}

int g_ex_reads = 0;
// Takes nothing from the stream, which leaves the closing brace to the walk that called it.
int CountExRead(t_module*, std::istream&, void*) {
  ++g_ex_reads;
  return 0;
}

TEST_F(ModuleStateTest, ExtendedWalkCarriesHeadersAndBraces) {
  std::ostringstream out;
  module_write_state_text_ex(root, out, 0);
  EXPECT_EQ(out.str(),
            "main_synth pm\n{\n  transport Clock\n  {\n  }\n  test_tone Tone\n  {\n  }\n}\n");
  tone->slots.read_state_ex = CountExRead;
  voice->slots.read_state_ex = CountExRead;
  // Two complete texts in one stream: the walk has to go on after the first root block closes to
  // reach the count of 4.
  std::istringstream in(out.str() + out.str());
  module_read_state_text_ex(root, in, nullptr);
  EXPECT_EQ(g_ex_reads, 4);  // the tone and its copy, twice
}

}  // namespace
