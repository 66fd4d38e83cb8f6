#pragma once
// Opens the MIDI input ports of a host form and moves their messages into the engine. Ports
// push short messages from any thread into one lock-free queue; once per audio block, on the
// audio thread, ProcessEvents drains the queue into the MIDI context and turns program changes
// and MIDI real-time messages into notifications that leave the audio thread through the
// program-change callback. The manager owns the MIDI context and the ports it opened.
//
// A program change for this instrument that the callback took is put in place later, off the
// audio thread (the host form applies it and says so: ProgramChangesApplied, with the number the
// change's record carries). What follows it, in the same block or later ones, waits meanwhile
// (midi_deferred_input.h) and plays once the new program is in place: never with the program it
// replaces. A wait that outlasts kMaxProgramChangeWait frames (nothing applies the change) lets
// the MIDI go on as it is.
//
// While processing is suspended the audio callback still takes the queue (HoldEvents), into the
// state it leaves (midi_held_input.h), which the blocks after it release first; and a release
// that finds the queue full is kept beside it (midi_overflow_releases.h). So no note off is lost
// whatever holds the engine up, and what piled up meanwhile never plays as a flood.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "modular/midi_context.h"
#include "vek/audio_port_manager/midi_deferred_input.h"
#include "vek/audio_port_manager/midi_held_input.h"
#include "vek/audio_port_manager/midi_overflow_releases.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiInputPort;
class CPortFactory;

class CMidiInputPortManager {
 public:
  static constexpr int kQueueCapacity = 1024;
  // Frames the MIDI after a program change waits at most for the change (6 s at 44.1 kHz).
  static constexpr int64_t kMaxProgramChangeWait = 1 << 18;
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
  // delivered at the block's last frame, so it never holds up the events behind it. The events
  // that waited for a program change come first, at their places or the block's start. While a
  // held state is left, its records come next, at the block's start, and what was queued since
  // joins it.
  int ProcessEvents(int start, int length);
  // Audio thread, for a block that does not run the engine (processing suspended): takes the
  // queue into the held state. Touches neither the MIDI context nor the ports.
  void HoldEvents();

  // The number of the last program change the callback took (any thread). Each change's record
  // carries its own (MidiPortNotify::sequence), given before the callback sees it.
  uint32_t GetProgramChangesPosted() const { return posted_.load(std::memory_order_acquire); }
  // The change numbered so, and every one before it, is in place (or was found not for this
  // instrument): the MIDI after them goes on. 0 numbers no change.
  void ProgramChangesApplied(uint32_t sequence);
  // Whether MIDI waits for a program change to be put in place (the MIDI input's reader).
  bool WaitsForProgramChange() const;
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
  // An event of the block start..end-1 (offset 0: its start) into the context, or behind the
  // program change awaited; answers whether it reached the context.
  bool Pass(t_midi_event event, int start, int end, int* pending_clocks);
  // Whether what comes now goes behind a program change.
  bool MustWait() const;
  // The queue, then the releases it refused, into the held state.
  void HoldQueued();
  // A block's share of the held state into the context (or behind a program change among it);
  // the held clocks as one notification.
  int ReleaseHeld(int start, int end, int* pending_clocks);
  bool Dispatch(const t_midi_event& event, int* pending_clocks);
  // What waited for a program change, while none is awaited.
  int DispatchDeferred(int start, int end, int* pending_clocks);
  // Numbers the change and hands it to the callback; one for this instrument, once taken, holds
  // up what follows it.
  void PostProgramChange(int channel, int program);
  bool Notify(MidiPortNotify notify);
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
  MidiDeferredInput deferred_;
  std::atomic<uint32_t> posted_{0};
  std::atomic<uint32_t> applied_{0};
  uint32_t awaited_ = 0;  // the reader's: the last change it waits for
  int64_t waited_ = 0;    // the reader's: frames since that change was posted
};
