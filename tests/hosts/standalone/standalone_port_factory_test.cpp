// The standalone program's port systems and factory: the one list of audio outputs over every
// system, and the MIDI systems with the saved choice of system and ports.

#include "hosts/standalone/ports/standalone_port_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/ports/port_system.h"
#include "hosts/standalone/ports/standalone_midi_port_registry.h"
#include "kiv/services/kiv_names.h"
#include "tests/support/registry_cleanup.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"

namespace {

// A sound card family with a number of devices; its ports describe them.
class FakeAudioPort : public CAudioPort {
 public:
  FakeAudioPort(std::string family, int devices) : family_(std::move(family)), devices_(devices) {}
  void RefreshDevices() override { ++refreshes; }
  int GetDeviceCount() const override { return devices_; }
  std::string GetDriverName(int device) const override { return family_ + " driver"; }
  std::string GetDeviceName(int device) const override {
    return family_ + " output " + std::to_string(device);
  }
  // The 300 padding characters make the name longer than the settings keep, so the saved name has
  // to be cut.
  std::string GetDeviceShortName(int device) const override {
    return family_ + std::to_string(device) + std::string(300, 'x');
  }
  int refreshes = 0;

 private:
  std::string family_;
  int devices_;
};

// Constructing one is enough for the factory to find it, as no test hands its systems over. Each
// port made gets the system's name as its family and the same device count.
class FakeAudioSystem : public AudioPortSystem {
 public:
  FakeAudioSystem(const char* name, int id, int devices, bool makes_ports = true)
      : AudioPortSystem(name, name, id), devices_(devices), makes_ports_(makes_ports) {}
  // The caller owns the port. Null stands for a system that cannot make one, which the factory has
  // to pass over without failing.
  CAudioPort* CreatePort() override {
    if (!makes_ports_) return nullptr;
    return new FakeAudioPort(GetName(), devices_);
  }

 private:
  int devices_;
  bool makes_ports_;
};

class SilentSystem : public AudioPortSystem {
 public:
  SilentSystem() : AudioPortSystem("None", "None", kAudioSystemNone) {}
  CAudioPort* CreatePort() override { return new CDummyAudioOutputPort(); }
};

// The program's own systems are switched off for a test that brings its own, and come back.
class OwnSystemsOff {
 public:
  // Both lists are taken before anything is switched off, so no loop walks a list that it is
  // changing. A system that was already off is not recorded and so stays off afterwards.
  OwnSystemsOff() {
    for (AudioPortSystem* system : AudioPortSystem::All()) {
      if (system->IsEnabled()) audio_.push_back(system);
    }
    midi_ = MidiPortSystem::Enabled();
    for (AudioPortSystem* system : audio_) system->SetEnabled(false);
    for (MidiPortSystem* system : midi_) system->SetEnabled(false);
  }
  // Enabling a MIDI system puts it at the end of the enabled list, so going through the saved
  // order brings back the order the systems had.
  ~OwnSystemsOff() {
    for (AudioPortSystem* system : audio_) system->SetEnabled(true);
    for (MidiPortSystem* system : midi_) system->SetEnabled(true);
  }

 private:
  std::vector<AudioPortSystem*> audio_;
  std::vector<MidiPortSystem*> midi_;
};

TEST(CStandalonePortFactory, OneListOfEveryAudioSystemsDevicesTheSilentOutputLast) {
  // This has to come before the fakes: it switches off whatever is enabled when it is built, and
  // as the first local it is destroyed last, after the fakes have gone.
  OwnSystemsOff own;
  FakeAudioSystem asio("ASIO", kAudioSystemAsio, 2);  // one driver, four outputs: two pairs
  FakeAudioSystem broken("Broken", 9, 3, false);      // makes no port: no records
  FakeAudioSystem dsound("DirectSound", kAudioSystemDirectSound, 2);
  SilentSystem none;
  CStandalonePortFactory factory;
  ASSERT_TRUE(factory.Initialize());
  // Two ASIO devices, none from the broken system, two from DirectSound and the silent one make
  // five.
  ASSERT_EQ(factory.GetAudioOutputPortCount(), 5);
  EXPECT_EQ(factory.GetAudioInputPortCount(), 0);
  // The record number runs on over all systems, while the device number starts again at 0 in each:
  // record 3 is device 1 of DirectSound, because ASIO takes records 0 and 1.
  const int ids[] = {3, 3, 2, 2, 1};
  const int devices[] = {0, 1, 0, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(factory.GetOutputRecords()[i].number, i);
    EXPECT_EQ(factory.GetAudioOutputPortDeviceId(i), devices[i]) << i;
    EXPECT_EQ(factory.GetAudioOutputPortSystemId(i), ids[i]) << i;
  }
  EXPECT_EQ(factory.GetAudioOutputPortName(3), "DirectSound output 1");
  EXPECT_EQ(factory.GetAudioOutputPortDescription(0), "ASIO driver");
  std::string saved;
  factory.GetAudioOutputPortSavedName(1, saved);
  // The short name is "ASIO1" and 300 more characters, 305 in all, of which the first 255 remain.
  EXPECT_EQ(saved.size(), 255u) << "cut to what the settings keep";
  EXPECT_EQ(saved.substr(0, 5), "ASIO1");
  factory.GetAudioOutputPortSavedName(4, saved);
  EXPECT_EQ(saved, "None");
  EXPECT_EQ(factory.GetAudioOutputPortName(4), "No audio output");
  EXPECT_EQ(factory.GetAudioOutputPortDescription(4), "No driver");
  std::unique_ptr<CAudioPort> last(factory.CreateAudioOutputPort(4));
  EXPECT_NE(dynamic_cast<CDummyAudioOutputPort*>(last.get()), nullptr);
  // A number outside the list, on either side, gives no port, and its system id is 0, which none
  // of the systems listed here has.
  EXPECT_EQ(factory.CreateAudioOutputPort(5), nullptr);
  EXPECT_EQ(factory.CreateAudioOutputPort(-1), nullptr);
  EXPECT_EQ(factory.GetAudioOutputPortSystemId(5), 0);
  std::unique_ptr<CSyncInputPort> sync(factory.CreateSyncInputPort());
  EXPECT_NE(dynamic_cast<CMidiSyncInputPort*>(sync.get()), nullptr);
}

// The program's own systems stay on here. How many devices they find depends on the machine, so
// only the last entry is checked.
TEST(CStandalonePortFactory, TheProgramsOwnListEndsWithTheSilentOutput) {
  CStandalonePortFactory factory;
  ASSERT_TRUE(factory.Initialize());
  const int count = factory.GetAudioOutputPortCount();
  ASSERT_GE(count, 1);
  EXPECT_EQ(factory.GetAudioOutputPortSystemId(count - 1), kAudioSystemNone);
  std::string saved;
  factory.GetAudioOutputPortSavedName(count - 1, saved);
  EXPECT_EQ(saved, "None");
}

// A MIDI system with a few devices whose ports the manager opens.
class FakeMidiSystem : public MidiPortSystem {
 public:
  // The first name is the key the settings are kept under; the one with " MIDI" added is what the
  // list of systems shows.
  FakeMidiSystem(const char* name, int devices, bool opens = true)
      : MidiPortSystem(name, std::string(name) + " MIDI"), devices_(devices), opens_(opens) {}
  // The manager is noted even when opening is refused, so opened_with alone does not tell that the
  // system was selected.
  bool Open(CMidiInputPortManager* manager) override {
    opened_with = manager;
    return opens_;
  }
  void Close() override { ++closes; }
  int GetDeviceCount() override { return devices_; }
  CMidiInputPort* CreatePort() override { return new CMidiInputPort(); }
  CMidiInputPortManager* opened_with = nullptr;
  int closes = 0;

 private:
  int devices_;
  bool opens_;
};

// A settings object with the program's MIDI section and an identity of the test's own.
class PortRegistry : public StandaloneMidiPortRegistry {
 public:
  // The random part of the product name keeps this test's settings apart from those of other runs
  // and of the installed program.
  PortRegistry() : product_("LyrantTest" + kiv_make_uuid_prefix().substr(1, 8)) {
    Init("Lyrant", product_, "1.0", "", "", ".lxf", "lyrant-exchange-file");
  }
  // The keys are removed in the destructor's body, while product_ still holds the name they were
  // made under.
  ~PortRegistry() override { remove_test_product_keys(product_); }

 private:
  std::string product_;
};

TEST(CStandalonePortFactory, MidiSystemsOneAtATime) {
  OwnSystemsOff own;
  PortRegistry registry;
  FakeMidiSystem first("First", 3);
  FakeMidiSystem refusing("Refusing", 1, false);
  CStandalonePortFactory factory;
  CMidiInputPortManager manager;
  // Init also makes the manager known to the factory, which passes it to Open when a system is
  // selected.
  ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr));

  // Nothing selected: no ports, no names.
  std::string text = "kept?";
  // The values set beforehand show that a failed call clears its output instead of leaving it
  // alone.
  int id = 5;
  EXPECT_EQ(factory.GetMidiPortCount(), 0);
  EXPECT_FALSE(factory.GetMidiPortId(0, id));
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(factory.GetMidiPortName(0, text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(factory.FindMidiPortBySavedName("12", id));
  EXPECT_EQ(factory.CreateMidiInputPort(), nullptr);
  factory.SaveMidiSystem();  // nothing to save
  EXPECT_FALSE(factory.GetSavedMidiSystem(id));

  // A system is counted and named without being opened, so the refusing one is in the list too.
  EXPECT_EQ(factory.GetMidiSystemCount(), 2);
  factory.GetMidiSystemName(1, text);
  EXPECT_EQ(text, "Refusing MIDI");
  factory.GetMidiSystemName(2, text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(factory.SelectMidiSystem(1)) << "a system that does not open is not selected";
  EXPECT_FALSE(factory.SelectMidiSystem(2));
  EXPECT_FALSE(factory.SelectMidiSystem(-1));
  ASSERT_TRUE(factory.SelectMidiSystem(0));
  EXPECT_EQ(first.opened_with, &manager);
  EXPECT_EQ(factory.GetSelectedMidiSystem(), &first);

  EXPECT_EQ(factory.GetMidiPortCount(), 3);
  ASSERT_TRUE(factory.GetMidiPortId(2, id));
  EXPECT_EQ(id, 2);
  ASSERT_TRUE(factory.GetMidiPortName(2, text));
  EXPECT_EQ(text, "Port id 2");
  // Id 12 is beyond the three devices, yet it converts both ways: the saved name is just the
  // number as text, not checked against the devices present.
  ASSERT_TRUE(factory.GetMidiPortSavedName(12, text));
  EXPECT_EQ(text, "12");
  ASSERT_TRUE(factory.FindMidiPortBySavedName("12", id));
  EXPECT_EQ(id, 12);
  EXPECT_FALSE(factory.FindMidiPortBySavedName("x", id));
  EXPECT_FALSE(factory.FindMidiPortBySavedName("99999999999999999999", id)) << "beyond an int";
  std::unique_ptr<CMidiInputPort> port(factory.CreateMidiInputPort());
  EXPECT_NE(port, nullptr);

  // The choice and the port list are kept by the system's name.
  factory.SaveMidiSystem();
  // The first argument is the system's place in the list, and the text is stored under that
  // system's name, here "First".
  factory.SaveMidiPortList(0, "#0 #2 ");
  std::string stored;
  ASSERT_TRUE(StandaloneMidiPortRegistry::GetMidiSystem(stored));
  EXPECT_EQ(stored, "First");
  ASSERT_TRUE(StandaloneMidiPortRegistry::GetMidiConfig("First", stored));
  EXPECT_EQ(stored, "#0 #2 ");
  ASSERT_TRUE(factory.LoadMidiPortList(0, text));
  EXPECT_EQ(text, "#0 #2 ");
  EXPECT_FALSE(factory.LoadMidiPortList(1, text)) << "nothing saved for that one";
  EXPECT_EQ(text, "");
  EXPECT_FALSE(factory.LoadMidiPortList(7, text));
  int saved = -1;
  ASSERT_TRUE(factory.GetSavedMidiSystem(saved));
  EXPECT_EQ(saved, 0);
  // Only the case differs from "First", and that is enough for the saved system not to be found.
  StandaloneMidiPortRegistry::SetMidiSystem("first");
  EXPECT_FALSE(factory.GetSavedMidiSystem(saved)) << "names compare exactly";

  factory.CloseMidiSystem();
  EXPECT_EQ(first.closes, 1);
  EXPECT_EQ(factory.GetSelectedMidiSystem(), nullptr);
  manager.Shutdown();
}

TEST(CStandalonePortFactory, TheManagerRestoresTheSavedSystemsPortsAndSavesThemBack) {
  OwnSystemsOff own;
  PortRegistry registry;
  FakeMidiSystem first("First", 4);
  FakeMidiSystem second("Second", 4);
  // The second system is the saved one, so a manager that simply took the first would fail here.
  StandaloneMidiPortRegistry::SetMidiSystem("Second");
  StandaloneMidiPortRegistry::SetMidiConfig("Second", "#1 #3 ");
  CStandalonePortFactory factory;
  CMidiInputPortManager manager;
  ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr));
  EXPECT_TRUE(manager.RestorePorts());
  EXPECT_EQ(factory.GetSelectedMidiSystem(), &second);
  ASSERT_EQ(manager.GetOpenPortCount(), 2);
  EXPECT_EQ(manager.GetPort(0)->GetPortId(), 1);
  EXPECT_EQ(manager.GetPort(1)->GetPortId(), 3);
  // The argument is a port id, not a place in the list: port 1 goes and "#3 " is left, whereas
  // place 1 would have removed port 3.
  manager.ClosePort(1);
  manager.SavePorts();
  std::string stored;
  ASSERT_TRUE(StandaloneMidiPortRegistry::GetMidiConfig("Second", stored));
  EXPECT_EQ(stored, "#3 ");
  // Shutdown also closes the selected system; the test never calls CloseMidiSystem itself.
  manager.Shutdown();
  EXPECT_EQ(second.closes, 1);
}

TEST(MidiPortSystem, EnablingMovesASystemToTheEndOfTheEnabledList) {
  OwnSystemsOff own;
  FakeMidiSystem a("A", 0);
  FakeMidiSystem b("B", 0);
  // A new system starts enabled and joins the end of the list.
  ASSERT_EQ(MidiPortSystem::Enabled(), (std::vector<MidiPortSystem*>{&a, &b}));
  a.SetEnabled(false);
  EXPECT_EQ(MidiPortSystem::Enabled(), (std::vector<MidiPortSystem*>{&b}));
  a.SetEnabled(true);
  EXPECT_EQ(MidiPortSystem::Enabled(), (std::vector<MidiPortSystem*>{&b, &a}));
  {
    FakeMidiSystem hidden("Hidden", 0);
    hidden.SetEnabled(false);
    EXPECT_EQ(MidiPortSystem::Enabled().size(), 2u);
  }
  // All still holds the program's own systems, which are only switched off, so the test compares
  // with this count and not with a fixed number.
  const size_t all = MidiPortSystem::All().size();
  {
    FakeMidiSystem c("C", 0);
    EXPECT_EQ(MidiPortSystem::All().size(), all + 1);
  }
  EXPECT_EQ(MidiPortSystem::All().size(), all) << "a system leaves the lists when destroyed";
  std::string text;
  // The system has no devices at all: the default name is built from the id without looking for a
  // device.
  ASSERT_TRUE(a.GetDeviceName(7, text));
  EXPECT_EQ(text, "Port id 7");
  int id = 0;
  EXPECT_TRUE(a.ParseDeviceId(" 42 and more", id)) << "a number at the start, as sscanf reads it";
  EXPECT_EQ(id, 42);
  EXPECT_FALSE(a.ParseDeviceId("", id));
}

}  // namespace
