/*
 * Keeps what the port was opened with and forwards its events to the manager's queue.
 */
#include "vek/audio_port_manager/midi_input_port.h"

#include "vek/audio_port_manager/midi_input_port_manager.h"

// This base version cannot fail; when an override answers false, OpenPort deletes the port
// unlisted.
bool CMidiInputPort::Init(int port_id, MidiPortNotifyCallback callback, void* user,
                          CMidiInputPortManager* manager) {
  port_id_ = port_id;
  callback_ = callback;
  user_ = user;
  manager_ = manager;
  open_ = true;
  return true;
}

int CMidiInputPort::Close() {
  open_ = false;
  return 1;
}

void CMidiInputPort::PostEvent(const t_midi_event& event) {
  if (manager_) manager_->QueueEvent(event);
}
