/*
 * Receives short MIDI messages on the driver's thread and posts them as events through the port's
 * base class. Init opens and starts a device with the cell as its instance data, and MidiInProc
 * finds the port through that cell. Close and the destructor decide by the device's state whether
 * the cell can be freed.
 */
#include "hosts/standalone/ports/win_midi_input_port.h"

#include <mmsystem.h>

#include <new>

#include "hosts/standalone/ports/win_midi_message.h"
#include "kiv/platform/kiv_platform.h"

CWinMidiInputPort::CWinMidiInputPort() : cell_(new CallbackCell) { cell_->port.store(this); }

CWinMidiInputPort::~CWinMidiInputPort() {
  Close();
  DetachCallbacks();
  // A device that would not close may still call back: its cell stays.
  if (!device_) delete cell_;
}

bool CWinMidiInputPort::Init(int port_id, MidiPortNotifyCallback callback, void* user,
                             CMidiInputPortManager* manager) {
  CMidiInputPort::Init(port_id, callback, user, manager);
  // A port whose Close failed still holds its device, so it refuses to open another.
  if (device_) return false;
  HMIDIIN device = nullptr;
  if (midiInOpen(&device, static_cast<UINT>(port_id), reinterpret_cast<DWORD_PTR>(&MidiInProc),
                 GetCallbackInstance(), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    return false;
  }
  // Messages may arrive from here on, which is why the base has its callback and manager already.
  if (midiInStart(device) != MMSYSERR_NOERROR) {
    midiInClose(device);
    return false;
  }
  device_ = device;
  device_id_ = port_id;
  return true;
}

int CWinMidiInputPort::Close() {
  CMidiInputPort::Close();
  if (!device_) return 0;
  // The first call that fails skips the rest and leaves device_ set, which later keeps the
  // destructor from deleting the cell.
  if (midiInReset(device_) != MMSYSERR_NOERROR || midiInStop(device_) != MMSYSERR_NOERROR ||
      midiInClose(device_) != MMSYSERR_NOERROR) {
    // The device stays open, and may call back: not into this port, which may go now.
    DetachCallbacks();
    return 0;
  }
  device_ = nullptr;
  device_id_ = -1;
  return 1;
}

void CWinMidiInputPort::DetachCallbacks() {
  // Emptying comes before waiting: a callback counted later finds null, and one that already has
  // the port is waited for.
  cell_->port.store(nullptr);
  while (cell_->in_callback.load() > 0) kiv_sleep(1);
}

void CALLBACK CWinMidiInputPort::MidiInProc(HMIDIIN, UINT message, DWORD_PTR instance,
                                            DWORD_PTR first_parameter, DWORD_PTR) {
  auto* cell = reinterpret_cast<CallbackCell*>(instance);
  t_midi_event event;
  if (!cell || !win_midi_event_of(message, first_parameter, &event)) return;
  // Counted before the port is read; the other way round, DetachCallbacks could see 0 while this
  // thread holds the port.
  cell->in_callback.fetch_add(1);
  if (CWinMidiInputPort* port = cell->port.load()) port->PostEvent(event);
  cell->in_callback.fetch_sub(1);
}

int WinMidiSystem::GetDeviceCount() { return static_cast<int>(midiInGetNumDevs()); }

bool WinMidiSystem::GetDeviceId(int index, int& id) {
  if (index < 0 || index >= GetDeviceCount()) return false;
  id = index;
  return true;
}

bool WinMidiSystem::GetDeviceName(int id, std::string& text) {
  MIDIINCAPSA caps = {};
  // A negative id would become a huge unsigned one in the cast.
  if (id < 0 || midiInGetDevCapsA(static_cast<UINT_PTR>(id), &caps, sizeof caps) !=
                    MMSYSERR_NOERROR) {
    return false;
  }
  caps.szPname[sizeof caps.szPname - 1] = '\0';
  text = caps.szPname;
  return true;
}

CMidiInputPort* WinMidiSystem::CreatePort() { return new (std::nothrow) CWinMidiInputPort(); }
