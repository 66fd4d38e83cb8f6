#include "vek/audio_port_manager/midi_input_port_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/vek/headless_ports.h"
#include "vek/audio_port_manager/midi_input_port.h"

namespace {

// A manager over the headless factory whose notifications the test collects.
class MidiInputPortManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(manager.Init(&factory, &MidiInputPortManagerTest::Collect, this));
    ASSERT_TRUE(manager.OpenPort(0));
  }
  void TearDown() override { manager.Shutdown(); }

  static bool Collect(MidiPortNotify* notify, void* user) {
    static_cast<MidiInputPortManagerTest*>(user)->notified.push_back(*notify);
    return true;
  }

  void Post(int offset, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    manager.GetPort(0)->PostEvent(t_midi_event{offset, status, data1, data2});
  }

  // The note records of the block on MIDI channel 1.
  const MidiChannelState& Channel1() const {
    return *midi_context_get_channel(manager.GetMidiContext(), 0);
  }

  HeadlessPortFactory factory;
  CMidiInputPortManager manager;
  std::vector<MidiPortNotify> notified;
};

// A port opened twice would deliver each event twice.
TEST_F(MidiInputPortManagerTest, AnOpenPortIsNotOpenedAgain) {
  EXPECT_TRUE(manager.OpenPort(0));
  EXPECT_EQ(manager.GetOpenPortCount(), 1);
  manager.ClosePort(0);
  EXPECT_FALSE(manager.IsPortOpen(0));
}

struct Expected {
  int32_t type;
  intptr_t value1;
  int32_t value2;
};

void expect_notified(const std::vector<MidiPortNotify>& notified,
                     const std::vector<Expected>& expected) {
  ASSERT_EQ(notified.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(notified[i].type, expected[i].type) << i;
    EXPECT_EQ(notified[i].value1, expected[i].value1) << i;
    EXPECT_EQ(notified[i].value2, expected[i].value2) << i;
  }
}

TEST_F(MidiInputPortManagerTest, RealTimeMessagesAndProgramChangesBecomeNotifications) {
  struct Case {
    const char* name;
    std::vector<t_midi_event> events;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"clocks then stop",
       {{0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}, {0, 0xFC, 0, 0}},
       {{kMidiNotifyClock, 3, 0}, {kMidiNotifyStop, 0, 0}}},
      {"clocks alone, flushed at the end of the block",
       {{0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}},
       {{kMidiNotifyClock, 3, 0}}},
      {"song position", {{0, 0xF2, 0x10, 0x02}}, {{kMidiNotifySongPosition, 272, 0}}},
      {"start, continue, reset",
       {{0, 0xFA, 0, 0}, {0, 0xFB, 0, 0}, {0, 0xFF, 0, 0}},
       {{kMidiNotifyStart, 0, 0}, {kMidiNotifyContinue, 0, 0}, {kMidiNotifyReset, 0, 0}}},
      {"program change on channel 10", {{0, 0xC9, 5, 0}}, {{kMidiNotifyProgramChange, 9, 5}}},
      {"other system messages are dropped", {{0, 0xF0, 0, 0}, {0, 0xF1, 3, 0}, {0, 0xFE, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notified.clear();
    for (const t_midi_event& event : c.events) manager.QueueEvent(event);
    EXPECT_EQ(manager.ProcessEvents(0, 512), 0);  // nothing of it reaches the context
    expect_notified(notified, c.expected);
    manager.ClearBlockEvents();
  }
}

TEST_F(MidiInputPortManagerTest, WithoutCallbackEverythingGoesToTheContext) {
  CMidiInputPortManager plain;
  ASSERT_TRUE(plain.Init(&factory, nullptr, nullptr));
  for (uint8_t status : {0xC0, 0xF8, 0xFC, 0x90}) plain.QueueEvent(t_midi_event{0, status, 60, 9});
  EXPECT_EQ(plain.ProcessEvents(0, 64), 4);
  EXPECT_EQ(midi_context_get_channel(plain.GetMidiContext(), 0)->note_count, 1);
  plain.Shutdown();
}

TEST_F(MidiInputPortManagerTest, EventsReachTheBlockByTheirOffsets) {
  Post(0, 0x90, 60, 100);   // at once
  Post(100, 0x90, 62, 100);
  Post(300, 0x90, 64, 100);  // stamped for a longer block than comes
  Post(10, 0x90, 65, 100);   // behind the late one
  EXPECT_EQ(manager.ProcessEvents(0, 64), 4);
  const MidiChannelState& channel = Channel1();
  ASSERT_EQ(channel.note_count, 4);
  EXPECT_EQ(channel.notes[0].offset, 0);
  EXPECT_EQ(channel.notes[1].offset, 10);
  // The late ones come at the block's last frame, in the order they arrived.
  EXPECT_EQ(channel.notes[2].note, 62);
  EXPECT_EQ(channel.notes[2].offset, 63);
  EXPECT_EQ(channel.notes[3].note, 64);
  EXPECT_EQ(channel.notes[3].offset, 63);
}

TEST_F(MidiInputPortManagerTest, StaleEventsAreDroppedAndAnEmptyBlockKeepsTheQueue) {
  Post(0, 0x90, 60, 100);
  Post(5, 0x90, 62, 100);  // before the start
  Post(20, 0x90, 64, 100);
  EXPECT_EQ(manager.ProcessEvents(10, 0), 0);  // no frame to put them on
  EXPECT_EQ(manager.ProcessEvents(10, 64), 2);
  EXPECT_EQ(Channel1().notes[0].note, 60);
  EXPECT_EQ(Channel1().notes[1].note, 64);
  manager.ClearBlockEvents();
  EXPECT_EQ(Channel1().note_count, 0);
}

TEST_F(MidiInputPortManagerTest, AFullQueueDropsEvents) {
  for (int i = 0; i < CMidiInputPortManager::kQueueCapacity + 5; ++i) Post(0, 0xB0, 7, 1);
  EXPECT_EQ(manager.ProcessEvents(0, 64), CMidiInputPortManager::kQueueCapacity);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 0);
}

// What follows a program change for this instrument waits, in order and with its timing, until
// the host form says the change is in place; then it plays at its place or the block's start.
TEST_F(MidiInputPortManagerTest, WhatFollowsAProgramChangeWaitsUntilTheChangeIsInPlace) {
  manager.SetMidiChannel(1);
  manager.SetOmni(false);
  Post(10, 0x90, 60, 100);
  Post(20, 0xC0, 4);
  Post(20, 0x90, 62, 100);
  Post(40, 0x90, 64, 100);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 1) << "the note before the change plays";
  EXPECT_TRUE(manager.WaitsForProgramChange());
  expect_notified(notified, {{kMidiNotifyProgramChange, 0, 4}});
  manager.ClearBlockEvents();
  Post(5, 0x90, 65, 100);  // a later block's note waits behind them
  EXPECT_EQ(manager.ProcessEvents(0, 64), 0);
  manager.ClearBlockEvents();
  EXPECT_EQ(notified.back().sequence, 1u);
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_FALSE(manager.WaitsForProgramChange());
  EXPECT_EQ(manager.ProcessEvents(0, 64), 3);
  const MidiChannelState& channel = Channel1();
  ASSERT_EQ(channel.note_count, 3);
  // Their places have passed: all at the block's start, in their order.
  const int notes[] = {62, 64, 65};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(channel.notes[i].note, notes[i]);
    EXPECT_EQ(channel.notes[i].offset, 0);
  }
}

TEST_F(MidiInputPortManagerTest, AChangeAppliedWithinTheBlockLetsTheRestPlayAtItsPlace) {
  // A host rendering offline renders the frames before the change, applies it, and renders the
  // rest: the note keeps its frame.
  Post(20, 0xC0, 4);
  Post(30, 0x90, 62, 100);
  EXPECT_EQ(manager.ProcessEvents(0, 21), 0);
  manager.ClearBlockEvents();
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_EQ(manager.ProcessEvents(0, 43), 1);
  ASSERT_EQ(Channel1().note_count, 1);
  EXPECT_EQ(Channel1().notes[0].offset, 30 - 21);
}

TEST_F(MidiInputPortManagerTest, OnlyAChangeThisInstrumentTakesHoldsTheMidiUp) {
  struct Case {
    const char* name;
    int channel;  // the instrument's, 1..16
    bool omni;
    uint8_t change;  // status of the change
    bool posted;     // whether the host form took it
    bool waits;
  };
  const Case cases[] = {
      {"its channel", 1, false, 0xC0, true, true},
      {"another channel", 1, false, 0xC3, true, false},
      {"another channel in omni mode", 1, true, 0xC3, true, true},
      {"its channel, but the host form's queue was full", 1, false, 0xC0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMidiInputPortManager other;
    struct Host {
      static bool Take(MidiPortNotify*, void* posted) { return *static_cast<bool*>(posted); }
    };
    bool posted = c.posted;
    ASSERT_TRUE(other.Init(&factory, &Host::Take, &posted));
    other.SetMidiChannel(c.channel);
    other.SetOmni(c.omni);
    other.QueueEvent(t_midi_event{0, c.change, 4, 0});
    other.QueueEvent(t_midi_event{0, 0x90, 60, 100});
    EXPECT_EQ(other.ProcessEvents(0, 64), c.waits ? 0 : 1);
    EXPECT_EQ(other.WaitsForProgramChange(), c.waits);
    other.Shutdown();
  }
}

TEST_F(MidiInputPortManagerTest, AChangeAmongTheWaitingEventsHoldsUpWhatFollowsIt) {
  manager.SetOmni(false);
  Post(0, 0xC0, 4);
  Post(0, 0x90, 60, 100);
  Post(0, 0xC0, 5);
  Post(0, 0x90, 62, 100);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 0);
  manager.ClearBlockEvents();
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 1);
  EXPECT_EQ(Channel1().notes[0].note, 60);
  expect_notified(notified, {{kMidiNotifyProgramChange, 0, 4}, {kMidiNotifyProgramChange, 0, 5}});
  manager.ClearBlockEvents();
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 1);
  EXPECT_EQ(Channel1().notes[0].note, 62);
}

// Whether the change came in the queue or in the state held while processing was suspended,
// and whether what follows it waits in order or joins that state.
TEST_F(MidiInputPortManagerTest, MidiWaitsForAChangeNobodyAppliesOnlySoLong) {
  constexpr int kBlockFrames = 4096;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "queued");
    CMidiInputPortManager other;
    ASSERT_TRUE(other.Init(&factory, &MidiInputPortManagerTest::Collect, this));
    other.SetOmni(false);
    other.QueueEvent(t_midi_event{0, 0xC0, 4, 0});
    if (held) {
      other.HoldEvents();
      EXPECT_EQ(other.ProcessEvents(0, kBlockFrames), 0);
      other.ClearBlockEvents();
    }
    other.QueueEvent(t_midi_event{0, 0x90, 60, 100});
    if (held) other.HoldEvents();  // the note joins the held state
    int64_t waited = held ? kBlockFrames : 0;
    while (other.ProcessEvents(0, kBlockFrames) == 0 &&
           waited <= CMidiInputPortManager::kMaxProgramChangeWait) {
      other.ClearBlockEvents();
      waited += kBlockFrames;
    }
    EXPECT_GE(waited, CMidiInputPortManager::kMaxProgramChangeWait);
    EXPECT_LE(waited, CMidiInputPortManager::kMaxProgramChangeWait + kBlockFrames);
    EXPECT_FALSE(other.WaitsForProgramChange());
    other.Shutdown();
  }
}

// A host form's worker may take the change and put it in place before the callback that handed
// it over has returned: the MIDI after the change goes on all the same.
TEST_F(MidiInputPortManagerTest, AChangeAppliedBeforeItsCallbackReturnsHoldsNothingUp) {
  CMidiInputPortManager eager;
  struct Host {
    static bool Take(MidiPortNotify* notify, void* manager) {
      static_cast<CMidiInputPortManager*>(manager)->ProgramChangesApplied(notify->sequence);
      return true;
    }
  };
  ASSERT_TRUE(eager.Init(&factory, &Host::Take, &eager));
  eager.SetOmni(false);
  eager.QueueEvent(t_midi_event{0, 0xC0, 4, 0});
  eager.QueueEvent(t_midi_event{0, 0x90, 60, 100});
  EXPECT_EQ(eager.ProcessEvents(0, 64), 1);
  EXPECT_FALSE(eager.WaitsForProgramChange());
  eager.Shutdown();
}

// MIDI that came while processing was suspended is released as the state it left, after what
// waited already; a program change in it holds up the keys released after it.
TEST_F(MidiInputPortManagerTest, AProgramChangeInTheHeldStateHoldsUpTheKeysAfterIt) {
  manager.SetOmni(false);
  Post(0, 0xC0, 4);
  Post(0, 0x90, 60, 100);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 0);
  manager.ClearBlockEvents();
  Post(0, 0xC0, 5);
  Post(0, 0x90, 62, 100);
  manager.HoldEvents();  // a suspended block
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 1);
  EXPECT_EQ(Channel1().notes[0].note, 60);
  expect_notified(notified, {{kMidiNotifyProgramChange, 0, 4}, {kMidiNotifyProgramChange, 0, 5}});
  EXPECT_TRUE(manager.WaitsForProgramChange());
  manager.ClearBlockEvents();
  manager.ProgramChangesApplied(notified.back().sequence);
  EXPECT_EQ(manager.ProcessEvents(0, 64), 1);
  EXPECT_EQ(Channel1().notes[0].note, 62);
}

// A note off the full queue refused, kept beside it, must not overtake the note on waiting
// behind a program change: the note would never end.
TEST_F(MidiInputPortManagerTest, AReleaseTheFullQueueKeptWaitsBehindAProgramChange) {
  manager.SetOmni(false);
  Post(0, 0xC0, 4);
  Post(0, 0x90, 60, 100);
  for (int i = 2; i < CMidiInputPortManager::kQueueCapacity; ++i) Post(0, 0xB0, 7, 1);
  EXPECT_TRUE(manager.QueueEvent(t_midi_event{0, 0x80, 60, 0}));
  EXPECT_EQ(manager.ProcessEvents(0, 64), 0);
  manager.ClearBlockEvents();
  manager.ProgramChangesApplied(notified.back().sequence);
  manager.ProcessEvents(0, 64);
  const MidiChannelState& channel = Channel1();
  ASSERT_EQ(channel.note_count, 2);
  EXPECT_EQ(channel.notes[0].velocity, 100);
  EXPECT_EQ(channel.notes[1].velocity, 0);
}

// No block took the queue for a while (the output was being reopened): a note off, a pedal let go
// or an all-notes-off that finds it full is still kept, and reaches the block after what was
// queued before it.
TEST_F(MidiInputPortManagerTest, AFullQueueKeepsEveryRelease) {
  for (int i = 0; i < CMidiInputPortManager::kQueueCapacity; ++i) Post(0, 0xB0, 7, 1);
  EXPECT_TRUE(manager.QueueEvent(t_midi_event{0, 0x80, 60, 0}));
  EXPECT_TRUE(manager.QueueEvent(t_midi_event{0, 0x90, 61, 0}));
  EXPECT_TRUE(manager.QueueEvent(t_midi_event{0, 0xB0, 64, 0}));
  EXPECT_TRUE(manager.QueueEvent(t_midi_event{0, 0xB0, 123, 0}));
  EXPECT_FALSE(manager.QueueEvent(t_midi_event{0, 0x90, 62, 100})) << "a note on is lost";
  manager.ProcessEvents(0, 64);
  const MidiChannelState& channel = Channel1();
  std::vector<std::pair<int, int>> notes;  // note, velocity
  for (int i = 0; i < channel.note_count; ++i) {
    notes.emplace_back(channel.notes[i].note, channel.notes[i].velocity);
  }
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{60, 0}, {61, 0}}));
  EXPECT_EQ(channel.changed[64], 1) << "the pedal let go";
  EXPECT_EQ(channel.all_notes_off, 1);
  manager.ClearBlockEvents();
  manager.ProcessEvents(0, 64);
  EXPECT_EQ(Channel1().note_count, 0) << "each release once";
}

TEST_F(MidiInputPortManagerTest, ChannelIsKeptWithinOneToSixteen) {
  for (auto [set, read] : {std::pair{0, 1}, {5, 5}, {16, 16}, {17, 16}, {-3, 1}}) {
    manager.SetMidiChannel(set);
    EXPECT_EQ(manager.GetMidiChannel(), read) << set;
  }
  manager.SetOmni(false);
  EXPECT_FALSE(manager.GetOmni());
}

TEST(MidiPortRestore, ReopensTheSavedPortsByNameOrIndex) {
  struct Case {
    const char* list;
    std::vector<int> opened;
    bool restored;
  };
  const std::vector<Case> cases = {
      {"#port3 #port5 ", {3, 5}, true},
      {"0 2", {0, 2}, true},
      {"#port3 #nothere 9 x1", {3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    HeadlessPortFactory factory;
    factory.midi_port_count = 6;
    factory.has_saved_list = true;
    factory.saved_list = c.list;
    CMidiInputPortManager manager;
    ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr));
    EXPECT_EQ(manager.RestorePorts(), c.restored);
    ASSERT_EQ(manager.GetOpenPortCount(), static_cast<int>(c.opened.size()));
    for (size_t i = 0; i < c.opened.size(); ++i) {
      EXPECT_EQ(manager.GetPort(static_cast<int>(i))->GetPortId(), c.opened[i]);
    }
    // A partly restored list is not saved over the stored one.
    manager.SavePorts();
    EXPECT_EQ(factory.saved_list_writes, c.restored ? 1 : 0);
    manager.Shutdown();
  }
}

TEST(MidiPortRestore, WithoutASavedListOpensEveryPortAndSavesThemByName) {
  HeadlessPortFactory factory;
  factory.midi_port_count = 2;
  factory.midi_id_base = 7;
  CMidiInputPortManager manager;
  ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr));
  EXPECT_TRUE(manager.RestorePorts());
  EXPECT_TRUE(manager.IsPortOpen(7));
  EXPECT_TRUE(manager.IsPortOpen(8));
  manager.ClosePort(7);
  EXPECT_FALSE(manager.IsPortOpen(7));
  manager.SavePorts();
  EXPECT_EQ(factory.saved_list, "#port8 ");
  manager.Shutdown();
  EXPECT_EQ(manager.GetMidiContext(), nullptr);
  EXPECT_EQ(factory.GetMidiInputManager(), nullptr);
}

}  // namespace
