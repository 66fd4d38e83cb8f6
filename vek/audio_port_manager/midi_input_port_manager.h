#pragma once
// Opens the MIDI input ports of a host form and moves their messages into the engine. Ports
// push short messages from any thread into one lock-free queue; once per audio block, on the
// audio thread, ProcessEvents drains the queue into the MIDI context and turns program changes
// and MIDI real-time messages into notifications that leave the audio thread through the
// program-change callback. The manager owns the MIDI context and the ports it opened.
//
// While processing is suspended the audio callback still takes the queue (HoldEvents), into the
// state it leaves (midi_held_input.h), which the blocks after it release first; and a release
// that finds the queue full is kept beside it (midi_overflow_releases.h). So no note off is lost
// whatever holds the engine up, and what piled up meanwhile never plays as a flood.

#include <memory>
#include <string>
#include <vector>

#include <atomic>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "modular/midi_context.h"
#include "vek/audio_port_manager/midi_held_input.h"
#include "vek/audio_port_manager/midi_overflow_releases.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiInputPort;
class CPortFactory;

class CMidiInputPortManager {
 public:
  static constexpr int kQueueCapacity = 1024;
  // The held state's records one block takes.
  static constexpr int kHeldRecordsPerBlock = 256;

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
  // delivered at the block's last frame, so it never holds up the events behind it. While a
  // held state is left, its records come first, at the block's start, and what was queued since
  // joins it.
  int ProcessEvents(int start, int length);
  // Audio thread, for a block that does not run the engine (processing suspended): takes the
  // queue into the held state. Touches neither the MIDI context nor the ports.
  void HoldEvents();
  // Audio thread, after the block: empties the MIDI context's block.
  void ClearBlockEvents();
  // Marks all notes off in every channel of the MIDI context.
  void AllNotesOff();

  // From the ports, any thread: false when the queue is full and the event is dropped (a release
  // is kept all the same).
  bool QueueEvent(const t_midi_event& event) {
    return queue_.Push(event) || overflow_releases_.Keep(event);
  }

  MidiContext* GetMidiContext() const { return context_; }
  CPortFactory* GetFactory() const { return factory_; }

 private:
  // One reader of the queue and the held state at a time (the audio callback may move between
  // threads when the output changes); a second one skips its turn, never waits.
  class ReaderTurn {
   public:
    explicit ReaderTurn(std::atomic<bool>& reading) : reading_(reading) {
      taken_ = !reading_.exchange(true, std::memory_order_acquire);
    }
    ~ReaderTurn() {
      if (taken_) reading_.store(false, std::memory_order_release);
    }
    explicit operator bool() const { return taken_; }

   private:
    std::atomic<bool>& reading_;
    bool taken_;
  };

  int DispatchQueued(int start, int end, int* pending_clocks);
  // The queue, then the releases it refused, into the held state.
  void HoldQueued();
  // A block's share of the held state into the context; the held clocks as one notification.
  int ReleaseHeld(int* pending_clocks);
  bool Dispatch(const t_midi_event& event, int* pending_clocks);
  void Notify(int32_t type, intptr_t value1, int32_t value2);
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
  MidiOverflowReleases overflow_releases_;
  MidiHeldInput held_;
  std::atomic<bool> reading_{false};
};
