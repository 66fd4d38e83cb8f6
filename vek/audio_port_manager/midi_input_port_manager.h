#pragma once
// Opens the MIDI input ports of a host form and moves their messages into the engine. Ports
// push short messages from any thread into one lock-free queue; once per audio block, on the
// audio thread, ProcessEvents drains the queue into the MIDI context and turns program changes
// and MIDI real-time messages into notifications that leave the audio thread through the
// program-change callback. The manager owns the MIDI context and the ports it opened.
//
// A program change for this instrument that the callback took is put in place later, off the
// audio thread (the host form applies it and says so: ProgramChangesApplied). What follows it,
// in the same block or later ones, waits meanwhile (midi_deferred_input.h) and plays once the
// new program is in place: never with the program it replaces. A wait that outlasts
// kMaxProgramChangeWait frames (nothing applies the change) lets the MIDI go on as it is.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "modular/midi_context.h"
#include "vek/audio_port_manager/midi_deferred_input.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiInputPort;
class CPortFactory;

class CMidiInputPortManager {
 public:
  static constexpr int kQueueCapacity = 1024;
  // Frames the MIDI after a program change waits at most for the change (6 s at 44.1 kHz).
  static constexpr int64_t kMaxProgramChangeWait = 1 << 18;

  CMidiInputPortManager();
  virtual ~CMidiInputPortManager();
  CMidiInputPortManager(const CMidiInputPortManager&) = delete;
  CMidiInputPortManager& operator=(const CMidiInputPortManager&) = delete;

  // Creates the MIDI context and registers with the factory; false when out of memory.
  bool Init(CPortFactory* factory, MidiPortNotifyCallback callback, void* user);
  // Closes every port, closes the factory's MIDI system, unregisters and frees the context.
  void Shutdown();

  // Reopens the ports of the saved MIDI system's saved list (all ports when no list was saved)
  // and selects the saved MIDI channel. False when a listed port could not be reopened (or, with
  // no list, when none opened); the stored list is then not overwritten by SavePorts.
  bool RestorePorts();
  // Stores the selected MIDI system and, unless a restore failed, the open ports by saved name;
  // then writes the registry.
  void SavePorts();

  // Opens the port; an open port is left as it is (true).
  bool OpenPort(int port_id);
  // Closes and deletes the first open port with that id.
  void ClosePort(int port_id);
  void CloseAllPorts();
  bool IsPortOpen(int port_id) const;
  // By list index, in opening order; none outside the list.
  CMidiInputPort* GetPort(int index) const;
  int GetOpenPortCount() const { return static_cast<int>(ports_.size()); }
  bool IsPortListValid() const { return port_list_valid_; }

  // The factory's ports of the selected MIDI system.
  int GetPortCount() const;
  bool GetPortId(int index, int& id) const;
  bool GetPortName(int id, std::string& name) const;

  // Channel 1..16 (values outside are brought into range); 1 without a context.
  void SetMidiChannel(int channel);
  int GetMidiChannel() const;
  void SetOmni(bool omni);
  bool GetOmni() const;

  // Audio thread, once per block before the synth runs. Dispatches the queued events stamped
  // for this block (time 0 or within start..start+length-1) and answers how many reached the
  // MIDI context. An event stamped beyond the block (the host's block came out shorter) is
  // delivered at the block's last frame, so it never holds up the events behind it. The events
  // that waited for a program change come first, at their places or the block's start.
  int ProcessEvents(int start, int length);

  // The program changes the callback took so far (any thread): a count the host form reads
  // before it takes its queue of changes...
  uint32_t GetProgramChangesPosted() const { return posted_.load(std::memory_order_acquire); }
  // ...and hands back once it applied them (or found them not for it), so that the MIDI
  // after them goes on.
  void ProgramChangesApplied(uint32_t posted);
  // Whether MIDI waits for a program change to be put in place (the MIDI input's reader).
  bool WaitsForProgramChange() const;
  // Audio thread, after the block: empties the MIDI context's block.
  void ClearBlockEvents();
  // Marks all notes off in every channel of the MIDI context.
  void AllNotesOff();

  // From the ports, any thread: false when the queue is full (the event is dropped).
  bool QueueEvent(const t_midi_event& event) { return queue_.Push(event); }

  MidiContext* GetMidiContext() const { return context_; }
  CPortFactory* GetFactory() const { return factory_; }

 private:
  bool Dispatch(const t_midi_event& event, int* pending_clocks);
  // What waited for a program change, while none is awaited.
  int DispatchDeferred(int start, int end, int* pending_clocks);
  // The change for this instrument is posted: what follows it waits.
  void OnProgramChangePosted(int channel);
  bool Notify(int32_t type, intptr_t value1, int32_t value2);
  void FlushClocks(int* pending_clocks);
  bool OpenListedPorts(const std::string& list);

  MidiPortNotifyCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::vector<std::unique_ptr<CMidiInputPort>> ports_;
  MidiContext* context_ = nullptr;
  CPortFactory* factory_ = nullptr;
  int restored_system_ = 0;
  bool port_list_valid_ = true;
  KivInterruptSafeQueue<t_midi_event> queue_;
  MidiDeferredInput deferred_;
  std::atomic<uint32_t> posted_{0};
  std::atomic<uint32_t> applied_{0};
  uint32_t awaited_ = 0;  // the reader's: the last change it waits for
};
