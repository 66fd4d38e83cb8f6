#pragma once
// A MIDI input of a host form: it stamps each incoming short message with its sample offset and
// pushes it into its manager's queue, from whatever thread the host or driver delivers it on.

#include "modular/midi_context.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiInputPortManager;

class CMidiInputPort {
 public:
  CMidiInputPort() = default;
  virtual ~CMidiInputPort() = default;
  CMidiInputPort(const CMidiInputPort&) = delete;
  CMidiInputPort& operator=(const CMidiInputPort&) = delete;

  // Stores them and opens the port.
  virtual bool Init(int port_id, MidiPortNotifyCallback callback, void* user,
                    CMidiInputPortManager* manager);
  // Closes the port; 1.
  virtual int Close();

  // Any thread. The event is lost when the queue is full or the port has no manager.
  void PostEvent(const t_midi_event& event);

  bool IsOpen() const { return open_; }
  int GetPortId() const { return port_id_; }
  CMidiInputPortManager* GetManager() const { return manager_; }

 private:
  bool open_ = false;
  int port_id_ = 0;
  CMidiInputPortManager* manager_ = nullptr;
  MidiPortNotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
};
