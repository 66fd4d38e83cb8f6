#pragma once
// Windows MIDI input (the multimedia midiIn interface): the MIDI system "Win" lists the input
// devices, and a port opens one and posts its short messages into the manager's queue from the
// driver's thread.
//
// The driver calls back through a cell of its own rather than the port itself: Close empties
// the cell and waits for a callback in progress, so that no callback reaches a port the manager
// deletes, even when the device would not close (the cell then stays for the driver).

#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "hosts/standalone/ports/port_system.h"
#include "vek/audio_port_manager/midi_input_port.h"

class CWinMidiInputPort : public CMidiInputPort {
 public:
  CWinMidiInputPort();
  ~CWinMidiInputPort() override;

  // Opens and starts the device; a device that opens but does not start is closed again.
  bool Init(int port_id, MidiPortNotifyCallback callback, void* user,
            CMidiInputPortManager* manager) override;
  // 1 when the device closed; 0 without a device or when reset, stop or close failed.
  int Close() override;

  // The driver's callback, and what it is handed as instance data for this port (tests call it
  // as the driver would).
  static void CALLBACK MidiInProc(HMIDIIN device, UINT message, DWORD_PTR instance,
                                  DWORD_PTR first_parameter, DWORD_PTR second_parameter);
  DWORD_PTR GetCallbackInstance() const { return reinterpret_cast<DWORD_PTR>(cell_); }
  int GetDeviceId() const { return device_id_; }

 private:
  struct CallbackCell {
    std::atomic<CWinMidiInputPort*> port{nullptr};
    std::atomic<int> in_callback{0};
  };

  // No callback reaches the port from here on.
  void DetachCallbacks();

  int device_id_ = -1;
  HMIDIIN device_ = nullptr;
  CallbackCell* cell_;
};

class WinMidiSystem : public MidiPortSystem {
 public:
  WinMidiSystem() : MidiPortSystem("Win", "Windows MIDI") {}

  bool Open(CMidiInputPortManager* manager) override { return true; }
  int GetDeviceCount() override;
  // The index itself, for an index below the device count.
  bool GetDeviceId(int index, int& id) override;
  // The product name the driver gives; false when it gives none.
  bool GetDeviceName(int id, std::string& text) override;
  CMidiInputPort* CreatePort() override;
};
