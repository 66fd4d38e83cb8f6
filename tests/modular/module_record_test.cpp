/*
 * Follows module records from creation to destruction: a header text gives the counts and the
 * name, module_add_child builds the tree, module_add_clone ties copies to a master, and
 * module_destroy_tree frees a record with everything below it. Behaviour that differs between
 * types runs through function slots in the record, so the tests put recording functions into the
 * receive and destroy slots and judge by the calls. The recorders write to variables that outlive
 * a test, which is why a test resets them before the step it measures. The test tone supplies real
 * parameters and logs their changes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "modular/modular.h"
#include "modular/module_header.h"
#include "test_modules.h"
#include "tests/support/scripted_interaction.h"

namespace {

const std::string kUuid = "_0123abcd_4567_89ab_cdef_0123456789ab";  // 37 characters

// Records the order in which modules receive messages.
std::vector<t_module*> g_received;
int RecordReceive(t_module* module, t_message*) {
  g_received.push_back(module);
  return 0;
}

TEST(ModuleRecord, InitFillsTheHeaderAndDefaultSlots) {
  t_module* module = module_create("2 3 Filter");
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->instance_name, "Filter");
  EXPECT_EQ(module->type_name, nullptr);
  EXPECT_EQ(module->input_count, 2);
  EXPECT_EQ(module->output_count, 3);
  EXPECT_EQ(module->inputs[1]->state, slot_null);
  // Slot numbers count from 1 while the arrays count from 0, so index 1 holds number 2. An
  // unconnected input starts as slot_null and an unconnected output as slot_bin.
  EXPECT_EQ(module->inputs[1]->number, 2);
  EXPECT_EQ(module->outputs[2]->state, slot_bin);
  EXPECT_EQ(module->version, 1);
  EXPECT_EQ(module->loaded_version, 1);
  EXPECT_EQ(module->lock_enforced, 1);
  EXPECT_EQ(module->is_public, 0);
  // process and tick have no default and stay null, so a caller has to test them first; the slots
  // called below are filled from the start.
  EXPECT_EQ(module->slots.process, nullptr);
  EXPECT_EQ(module->slots.tick, nullptr);
  // The default setter answers 1 but keeps nothing, and the default getter still gives 0
  // afterwards.
  EXPECT_EQ(module->slots.set_midi_channel(module, 3), 1);
  EXPECT_EQ(module->slots.get_midi_channel(module), 0);
  const t_control_args args = control_args_object(nullptr);
  EXPECT_EQ(module->slots.control(module, control_midi_input, &args), 0);
  EXPECT_EQ(module->slots.query(module, control_audio_output), 0);
  // Fields that a type adds behind the common header start at zero as well.
  EXPECT_EQ(static_cast<t_plain_module*>(module)->own_fields[0], 0);
  module_destroy_tree(module);
}

TEST(ModuleRecord, RootFromHeader) {
  // A root header carries a rate and a block size before the two counts, and a type name before
  // the instance name.
  t_module* root = module_create_from_header("44100 1024 0 0 main_synth pm");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->type_name, "main_synth");
  EXPECT_STREQ(root->instance_name, "pm");
  EXPECT_EQ(root->input_count, 0);
  // A count of 0 leaves the array pointer null, so code that walks the inputs must go by the
  // count.
  EXPECT_EQ(root->inputs, nullptr);
  module_destroy_tree(root);
  EXPECT_EQ(module_create_from_header("garbage"), nullptr);
}

TEST(ModuleRecord, NamesWithIdentifierPrefix) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // When one name has a prefix, the text behind it is compared with the other name. When both have
  // one, the prefixes alone are compared: Body and Other are equal under the same prefix, and Body
  // is unlike Body under another.
  const std::string prefixed_body = kUuid + "Body";
  const std::string prefixed_other = kUuid + "Other";
  const std::string other_prefix = "_ffffffff_4567_89ab_cdef_0123456789abBody";
  // A prefix needs at least one character behind it; with none, the whole text is taken as an
  // ordinary name.
  const std::string exactly_37 = kUuid;
  const Case cases[] = {
      {nullptr, nullptr, true},
      {nullptr, "x", false},
      {"x", nullptr, false},
      {"Body", "Body", true},
      {"Body", "Bodx", false},
      {"Body", prefixed_body.c_str(), true},
      {prefixed_body.c_str(), "Body", true},
      {prefixed_body.c_str(), prefixed_other.c_str(), true},  // the prefixes decide
      {prefixed_body.c_str(), other_prefix.c_str(), false},
      {exactly_37.c_str(), "", false},  // 37 characters are never a prefix alone
      {exactly_37.c_str(), exactly_37.c_str(), true},
  };
  // A null char pointer must not be streamed, so the failure text puts a word in its place.
  for (const Case& c : cases) {
    EXPECT_EQ(module_names_equal(c.a, c.b), c.equal)
        << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
  }
  EXPECT_STREQ(module_name_skip_uuid(prefixed_body.c_str()), "Body");
  EXPECT_STREQ(module_name_skip_uuid("Body"), "Body");
  EXPECT_STREQ(module_name_skip_uuid(exactly_37.c_str()), exactly_37.c_str());
}

TEST(ModuleRecord, TreeLookups) {
  t_module* root = module_create_from_header("44100 1024 0 0 main_synth pm");
  t_module* group = module_create("0 0 Group");
  t_module* a = module_create("0 0 A");
  t_module* b = module_create("0 0 B");
  t_module* inner = module_create("0 0 Inner");
  module_add_child(root, a);
  module_add_child(root, group);
  module_add_child(root, b);
  module_add_child(group, inner);
  root->id = 1;
  a->id = 2;
  group->id = 3;
  b->id = 4;
  inner->id = 5;

  // The search by id covers the whole tree below the given module, so Inner is found although
  // Group is not the last sibling. The search by name below is narrower.
  EXPECT_EQ(module_find_by_id(5, root), inner);
  EXPECT_EQ(module_find_by_id(4, root), b);
  EXPECT_EQ(module_find_by_id(99, root), nullptr);
  EXPECT_EQ(module_find_by_name(a, "B"), b);
  // The walk descends only below the last sibling: Inner hangs below Group, not below B.
  EXPECT_EQ(module_find_by_name(a, "Inner"), nullptr);
  EXPECT_EQ(module_find_by_name(group, "Inner"), nullptr);
  // The root has no siblings, so the walk goes down to A, Group and B, and it ends there because
  // B, the last of them, has no children.
  EXPECT_EQ(module_find_by_name(root, "Inner"), nullptr);
  // The starting module is compared too, which is why the same name is found from here.
  EXPECT_EQ(module_find_by_name(inner, "Inner"), inner);
  EXPECT_EQ(module_find_by_name_ignoring_uuid(a, (kUuid + "B").c_str()), b);

  EXPECT_EQ(module_get_path(inner), (std::vector<std::string>{"pm", "Group", "Inner"}));
  // A path may start with the root's own name or with the name of one of its children; both lead
  // to the same module.
  EXPECT_EQ(module_find_by_path({"pm", "Group", "Inner"}, root), inner);
  EXPECT_EQ(module_find_by_path({"Group", "Inner"}, root), inner);
  EXPECT_EQ(module_find_by_path({"pm", "Nope"}, root), nullptr);
  module_destroy_tree(root);
}

TEST(ModuleRecord, ParameterListAndDefaultSlots) {
  t_test_tone* tone = test_tone_create("44100 1024 0 1 Tone");
  ASSERT_NE(tone, nullptr);
  // Creating the tone attached four parameters, and each attachment was reported once as a pair of
  // id and reason.
  EXPECT_EQ(tone->parameters->count, 4);
  EXPECT_EQ(tone->changes.size(), 4u);
  EXPECT_EQ(tone->changes[0], std::make_pair(1, int(parameter_attached)));

  // Attaching an id again replaces the object, keeps the flags, and reports the attachment.
  ExponentialFloatZeroParameter replacement;
  // The list keeps a pointer to this object and no copy, so it has to stay alive as long as the
  // tone uses it. The tone is destroyed at the end of the test, before this local goes out of
  // scope.
  replacement.Init(4, 0.05f, 5, 1, "depth2", display_plain);
  tone->changes.clear();
  EXPECT_TRUE(module_attach_parameter(tone, &replacement, 0));
  EXPECT_EQ(tone->parameters->count, 4);
  t_parameter_node* node = module_find_parameter(tone, 4);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parameter, &replacement);
  // The attach call passed 0 as flags, yet the node still has the flags of the first attachment.
  EXPECT_EQ(node->flags, param_hidden | param_no_state_write);
  EXPECT_EQ(tone->changes, (std::vector<std::pair<int, int>>{{4, parameter_attached}}));
  EXPECT_EQ(module_find_parameter_by_name(tone, "mix")->parameter, &tone->mix);
  EXPECT_EQ(module_find_parameter_by_name(tone, "nope"), nullptr);
  EXPECT_EQ(module_find_parameter(nullptr, 1), nullptr);

  tone->id = 605;
  t_message message{};
  // A result of 0 means that the message was filled. Hidden and unknown parameters both answer 1,
  // so a caller can't tell them apart by the result.
  EXPECT_EQ(tone->slots.get_parameter(tone, 2, &message), 0);
  EXPECT_EQ(message.kind, message_int);
  EXPECT_EQ(message.module_id, 605);
  EXPECT_EQ(message.parameter_id, 2);
  EXPECT_EQ(message.value, 1);
  EXPECT_EQ(tone->slots.get_parameter(tone, 4, &message), 1);  // hidden
  EXPECT_EQ(tone->slots.get_parameter(tone, 77, &message), 1);
  // Positions are reported within 0..127 (a float position can lie outside).
  tone->mix.SetPositionFloat(200);
  tone->slots.get_parameter(tone, 3, &message);
  EXPECT_EQ(message.value, 127);
  tone->mix.SetPositionFloat(-5);
  tone->slots.get_parameter(tone, 3, &message);
  EXPECT_EQ(message.value, 0);
  EXPECT_EQ(module_default_get_parameter(nullptr, 1, &message), 1);
  module_destroy_tree(tone);
}

TEST(ModuleRecord, DefaultReceiveMessage) {
  t_test_tone* tone = test_tone_create("44100 1024 0 1 Tone");
  tone->changes.clear();
  // The arguments are kind, parameter id, module id and value. The module id can stay 0 because
  // the message goes straight to the module. Position 127 is the top of the mix, value 1.0.
  t_message by_position = message_make(message_int, 3, 0, 127);
  module_send_message(tone, &by_position);
  EXPECT_EQ(tone->mix.GetValue(), 1.0f);
  EXPECT_EQ(tone->changes, (std::vector<std::pair<int, int>>{{3, parameter_set_by_message}}));

  // A float position that leaves the value as it was reports no change.
  tone->changes.clear();
  t_message same = message_make(message_float, 3, 0, 0);
  // The float is put in by a separate call since message_make takes a whole number. 127.0 is where
  // the first message left the mix, hence no report.
  message_set_float(&same, 127.0f);
  module_send_message(tone, &same);
  EXPECT_TRUE(tone->changes.empty());
  message_set_float(&same, 64.0f);
  module_send_message(tone, &same);
  // Position 64 gives exactly 0.5, whereas a plain division by 127 would give about 0.504.
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  EXPECT_EQ(tone->changes.size(), 1u);

  // Text kinds set nothing through the default receiver.
  tone->changes.clear();
  t_message text = message_make(message_string_object, 3, 0, 0);
  module_send_message(tone, &text);
  EXPECT_EQ(tone->mix.GetValue(), 0.5f);
  EXPECT_TRUE(tone->changes.empty());
  EXPECT_EQ(module_default_receive_message(nullptr, &text), 0);
  module_destroy_tree(tone);
}

TEST(ModuleRecord, MessagesReachClonesFirstNewestFirst) {
  t_module* master = module_create("0 0 Voice");
  t_module* clone_a = module_create("0 0 VoiceA");
  t_module* clone_b = module_create("0 0 VoiceB");
  t_module* clone_of_a = module_create("0 0 VoiceAA");
  for (t_module* m : {master, clone_a, clone_b, clone_of_a}) {
    m->slots.receive_message = RecordReceive;
  }
  // This makes two levels, master over VoiceA over VoiceAA, so the test also sees whether a
  // message travels past the first level.
  module_add_clone(clone_a, clone_of_a);
  EXPECT_EQ(module_add_clone(master, clone_a), 1);
  EXPECT_EQ(module_add_clone(master, clone_b), 1);
  EXPECT_EQ(module_add_clone(master, nullptr), 0);
  EXPECT_EQ(clone_b->master, master);

  g_received.clear();
  t_message message = message_make(message_int, 1, 0, 5);
  module_send_message(master, &message);
  // A module passes the message to its clones before taking it itself. VoiceB was added last and
  // is served first; then VoiceA hands it to VoiceAA before its own turn, and the master comes
  // last.
  EXPECT_EQ(g_received, (std::vector<t_module*>{clone_b, clone_of_a, clone_a, master}));

  // Lock and load flags reach the clones (one level).
  module_set_locked(master, 1);
  module_begin_flagged_load(master);
  module_ignore_lock(master);
  EXPECT_EQ(module_is_locked(clone_a), 1);
  EXPECT_EQ(clone_b->flagged_load, 1);
  EXPECT_EQ(clone_b->lock_enforced, 0);
  // VoiceAA is a clone of a clone, so the flag set on the master doesn't get this far.
  EXPECT_EQ(clone_of_a->flagged_load, 0);
  module_end_flagged_load(master);
  module_enforce_lock(master);
  EXPECT_EQ(clone_a->flagged_load, 0);
  EXPECT_EQ(clone_a->lock_enforced, 1);
  EXPECT_EQ(module_is_locked(nullptr), 0);

  // Destroying a tree follows children and not clones, so these four unconnected records are
  // destroyed one by one.
  for (t_module* m : {master, clone_a, clone_b, clone_of_a}) module_destroy_tree(m);
}

TEST(ModuleRecord, ClonesPairChildrenInOrder) {
  t_module* master = module_create("0 0 Voice");
  t_module* clone = module_create("0 0 Voice2");
  t_module* master_children[2] = {module_create("0 0 S"), module_create("0 0 F")};
  t_module* clone_children[2] = {module_create("0 0 S2"), module_create("0 0 F2")};
  for (int i = 0; i < 2; ++i) {
    module_add_child(master, master_children[i]);
    module_add_child(clone, clone_children[i]);
  }
  // The children are paired in this call by their position, not by their names: S with S2 and F
  // with F2. They are therefore added to both parents beforehand.
  module_add_clone(master, clone);
  EXPECT_EQ(clone_children[0]->master, master_children[0]);
  EXPECT_EQ(clone_children[1]->master, master_children[1]);
  EXPECT_EQ(master_children[1]->clones->clone, clone_children[1]);
  module_destroy_tree(master);
  module_destroy_tree(clone);
}

int g_destroyed = 0;
void CountDestroy(t_module*) { ++g_destroyed; }

TEST(ModuleRecord, DestroyTreeFreesEverything) {
  // Leaks are found by the sanitizer: the parameter nodes, slots and nets go with the records.
  t_module* root = module_create_from_header("44100 1024 0 0 main_synth pm");
  t_test_tone* source = test_tone_create("44100 1024 0 2 Source");
  t_test_tone* sink = test_tone_create("44100 1024 2 0 Sink");
  t_module* plain = module_create("1 1 Plain");
  t_module* without_destroy = module_create("0 0 Bare");
  plain->slots.destroy = CountDestroy;
  without_destroy->slots.destroy = nullptr;  // freed without a call
  module_add_child(root, source);
  module_add_child(root, sink);
  module_add_child(root, plain);
  module_add_child(root, without_destroy);
  // Output 1 of the source feeds two readers, and Plain is both reader and source, so destruction
  // meets shared nets as well as single ones.
  module_connect(source, 1, sink, 1);
  module_connect(source, 1, plain, 1);
  module_connect(plain, 1, sink, 2);
  t_wire_shop* shop = wire_shop_create(16);
  ASSERT_TRUE(module_build_io_tables(shop, root));
  g_destroyed = 0;
  module_destroy_tree(root);
  // The shop goes after the tree because the records' tables were built from it.
  wire_shop_destroy(shop);
  // Just Plain has the counting function: the tones keep their own destroy slots, and Bare has
  // none.
  EXPECT_EQ(g_destroyed, 1);
}

// A record's own C++ members: a text beyond the small-string buffer, a vector, and a member that
// counts its destructions.
int g_members_destroyed = 0;
// Shows whether a record's C++ members were really destroyed; releasing the raw memory alone would
// leave the counter unchanged.
struct CountsDestruction {
  ~CountsDestruction() { ++g_members_destroyed; }
};
struct t_record_with_members : t_module {
  std::string long_text;
  std::vector<float> table;
  CountsDestruction counted;
};
// t_module is not the first base: the record starts before its header.
struct OtherBase {
  double weight = 1.5;
};
// A t_module pointer to this record points past its start, so freeing has to go back to the
// address and the type the record was made with.
struct t_record_behind_another_base : OtherBase, t_module {
  std::string text;
  CountsDestruction counted;
};
// Fails after the t_module base has been constructed, so the maker has a half-built record to
// undo.
struct ThrowsWhenMade {
  ThrowsWhenMade() { throw std::bad_alloc(); }
};
struct t_record_failing_to_construct : t_module {
  ThrowsWhenMade member;
};

TEST(ModuleRecord, RecordsAreDestroyedAsTheTypeTheyWereMadeAs) {
  ScriptedInteraction interaction;
  auto* outer = module_new_record<t_record_with_members>("outer");
  // Making a record and initialising it are separate steps: the first constructs the type, the
  // second sets the slot counts, here 1 and 1.
  ASSERT_TRUE(module_init(outer, 1, 1));
  outer->long_text.assign(100, 'x');
  outer->table.assign(64, 0.5f);
  outer->slots.destroy = CountDestroy;  // the type's own frees still run
  auto* inner = module_new_record<t_record_behind_another_base>("inner");
  ASSERT_TRUE(module_init(inner, 0, 0));
  inner->text.assign(100, 'y');
  // The inner record is handed over as a t_module pointer, so the tree has no static knowledge of
  // its real type when it frees it.
  module_add_child(outer, inner);
  g_members_destroyed = 0;
  g_destroyed = 0;
  module_destroy_tree(outer);
  // Both records held a counting member, but the destroy slot was replaced on the outer one alone,
  // hence 2 here and 1 below.
  EXPECT_EQ(g_members_destroyed, 2);
  EXPECT_EQ(g_destroyed, 1);

  // A member that throws while the record is made: no record, reported, nothing left behind.
  EXPECT_EQ(module_new_record<t_record_failing_to_construct>("failing"), nullptr);
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].text, "can't alloacate memory for module failing\n");
}

TEST(ModuleRecord, HeaderFieldsAreReadInOrder) {
  float rate = 0;
  int block = 0, count = 0;
  char name[64] = "";
  // The types of the output arguments decide how the fields are read, and the result is the number
  // of fields read. Text after the last requested field, such as extra, is ignored.
  EXPECT_EQ(module_read_header("44100.5 1024 -3 Filter extra", &rate, &block, &count, name), 4);
  EXPECT_EQ(rate, 44100.5f);
  EXPECT_EQ(block, 1024);
  EXPECT_EQ(count, -3);
  EXPECT_STREQ(name, "Filter");
  struct Case {
    const char* text;
    int fields;
  };
  // Reading stops at the first field that is missing or not a whole finite number.
  for (const Case& c : {Case{"", 0}, Case{nullptr, 0}, Case{"48000", 1}, Case{"x 1 2 N", 0},
                        Case{"48000 1.5 2 N", 1}, Case{"48000 1024 2x N", 2},
                        Case{"inf 1 2 N", 0}, Case{"1e999 1 2 N", 0}, Case{"+8 +2 -0 N", 4},
                        Case{"8 99999999999 2 N", 1}, Case{"\t8\n 1  2\r\nN ", 4}}) {
    EXPECT_EQ(module_read_header(c.text, &rate, &block, &count, name), c.fields)
        << (c.text ? c.text : "null");
  }
  // Names keep 63 characters; a std::string keeps the whole field.
  const std::string long_name(80, 'n');
  // The buffer holds 64 characters, and the last one is needed for the terminating zero.
  EXPECT_EQ(module_read_header(long_name.c_str(), name), 1);
  EXPECT_EQ(std::string(name), long_name.substr(0, 63));
  std::string whole;
  EXPECT_EQ(module_read_header(("1 " + long_name).c_str(), &count, &whole), 2);
  EXPECT_EQ(whole, long_name);

  // A host may set a comma-decimal C locale (where this system has one): "C" numbers still.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* comma_locale : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German"}) {
    // Locale names differ between systems, and an unknown one gives null and changes nothing.
    if (!std::setlocale(LC_NUMERIC, comma_locale)) continue;
    // Makes sure that the comma is really in force: under a point-decimal locale strtod stops at
    // the comma and gives 0.
    if (std::strtod("0,5", nullptr) != 0.5) continue;
    EXPECT_EQ(module_read_header("44100.5 1024 main_synth", &rate, &block, name), 3);
    EXPECT_EQ(rate, 44100.5f) << comma_locale;
    break;
  }
  // The locale belongs to the whole process, so it must be put back for the tests that follow. The
  // checks in the loop are EXPECTs, which let the test reach this line even when they fail.
  std::setlocale(LC_NUMERIC, previous.c_str());
}

// The destroy slot runs after the names are freed: the record's id tells the modules apart.
std::vector<int> g_destroy_order;
void RecordDestroy(t_module* module) { g_destroy_order.push_back(module->id); }

TEST(ModuleRecord, DestroyTreeFreesChildrenBeforeTheirContainerAndTheLastSiblingFirst) {
  t_module* root = module_create("0 0 Root");
  t_module* a = module_create("0 0 A");
  t_module* inner = module_create("0 0 Inner");
  t_module* b = module_create("0 0 B");
  t_module* c = module_create("0 0 C");
  module_add_child(root, a);
  module_add_child(root, inner);
  module_add_child(inner, b);
  module_add_child(root, c);
  int id = 0;
  // Ids are given from the top down, a container before its contents, so the expected order of
  // destruction is simply the reverse, 5 to 1.
  for (t_module* m : {root, a, inner, b, c}) {
    m->id = ++id;
    m->slots.destroy = RecordDestroy;
  }
  g_destroy_order.clear();
  module_destroy_tree(root);
  EXPECT_EQ(g_destroy_order, (std::vector<int>{5, 4, 3, 2, 1}));  // C, B, Inner, A, Root
}

TEST(ModuleRecord, SampleRateSlotAndToolkitBridge) {
  t_test_tone* tone = test_tone_create("22050 1024 0 0 Tone");
  // The default slot stores the new rate in the record, over the 22050 read from the header.
  tone->slots.set_sample_rate(tone, 48000);
  EXPECT_EQ(tone->sample_rate, 48000.0f);
  tone->id = 17;
  EXPECT_EQ(kiv_module_id(tone), 17);
  // No module gives id 0, an id that module numbering, which starts at 1, doesn't hand out.
  EXPECT_EQ(kiv_module_id(nullptr), 0);
  CollectingWriter writer;
  // Posting takes a module and a parameter id and reads the current position itself: parameter 2
  // stands at 1, and that is the value posted.
  writer.PostFromSource(tone, 2);
  writer.PostFromSource(tone, 4);  // hidden: nothing
  ASSERT_EQ(writer.posted.size(), 1u);
  EXPECT_EQ(writer.posted[0].module_id, 17);
  EXPECT_EQ(writer.posted[0].value, 1);
  t_message message{};
  // A missing module answers 1, the same as a hidden or unknown parameter.
  EXPECT_EQ(kiv_module_get_parameter(nullptr, 2, &message), 1);
  module_destroy_tree(tone);
}

}  // namespace
