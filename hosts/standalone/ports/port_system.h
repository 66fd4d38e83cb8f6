#pragma once
// The driver families of the standalone program: each port system is a named object that lists
// its devices and makes a port for one of them. Audio systems (ASIO, DirectSound, the silent
// output) carry an id and make output ports; MIDI systems make input ports and name their
// devices. Every system registers itself in a process-wide list when it is built, in the order
// of construction, and leaves it when it is destroyed; the systems are static objects built at
// program start (standalone_port_systems.cpp).

#include <string>
#include <vector>

class CAudioPort;
class CMidiInputPort;
class CMidiInputPortManager;

class PortSystem {
 public:
  PortSystem(std::string name, std::string description)
      : name_(std::move(name)), description_(std::move(description)) {}
  virtual ~PortSystem() = default;
  PortSystem(const PortSystem&) = delete;
  PortSystem& operator=(const PortSystem&) = delete;

  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }

 private:
  bool enabled_ = true;
  std::string name_;
  std::string description_;
};

// The ids by which the port dialogs know the audio systems.
enum AudioPortSystemId { kAudioSystemNone = 1, kAudioSystemDirectSound = 2, kAudioSystemAsio = 3 };

class AudioPortSystem : public PortSystem {
 public:
  AudioPortSystem(std::string name, std::string description, int id);
  ~AudioPortSystem() override;

  // A new port of the system's class, owned by the caller; none in the base.
  virtual CAudioPort* CreatePort() { return nullptr; }
  int GetId() const { return id_; }

  // Every audio system of the process, in construction order.
  static const std::vector<AudioPortSystem*>& All();

 private:
  int id_;
};

class MidiPortSystem : public PortSystem {
 public:
  MidiPortSystem(std::string name, std::string description, bool enabled = true);
  ~MidiPortSystem() override;

  // Also moves the system to the end of the enabled list (or out of it).
  void SetEnabled(bool enabled) override;

  // The system becomes the one the manager's ports come from.
  virtual bool Open(CMidiInputPortManager* manager) { return false; }
  virtual void Close() {}
  virtual int GetDeviceCount() { return 0; }
  // The id of the device at the list index.
  virtual bool GetDeviceId(int index, int& id);
  virtual bool GetDeviceName(int id, std::string& text);
  // A new input port, owned by the caller; none in the base.
  virtual CMidiInputPort* CreatePort() { return nullptr; }
  // The device id of a saved name (a decimal number), and the saved name of an id.
  virtual bool ParseDeviceId(const std::string& saved, int& id);
  virtual bool FormatDeviceId(int id, std::string& text);
  virtual bool QueryFlag() { return false; }
  virtual void Action() {}

  // Every MIDI system, and the enabled ones, in construction (and enabling) order.
  static const std::vector<MidiPortSystem*>& All();
  static const std::vector<MidiPortSystem*>& Enabled();
};
