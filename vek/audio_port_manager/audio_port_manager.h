#pragma once
// Chooses, opens and re-opens the audio output port of a host form (and aligns its audio input
// port, where the host has one), remembers the user's choice as "Audio_Default", and hands the
// port the render callback that produces each block.
//
// Ports ask for buffer-size, sample-rate, format and restart changes from whatever thread their
// device runs on. Those requests wait in one queue and reach the notification callback only
// through DeliverNotifications, which the host runs on its GUI thread: the application changes
// documents and ports only there.

#include <memory>
#include <string>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "vek/audio_port_manager/audio_port.h"
#include "vek/audio_port_manager/port_notify.h"

class CPortFactory;

class AudioPortManager {
 public:
  static constexpr int kNotificationCapacity = 128;

  AudioPortManager();
  ~AudioPortManager();
  AudioPortManager(const AudioPortManager&) = delete;
  AudioPortManager& operator=(const AudioPortManager&) = delete;

  // Opens the output port saved as "Audio_Default", else the first one that opens. True with no
  // port open when the factory has no output port; false (after an error report) when none opens.
  bool Init(CPortFactory* factory, AudioPortNotifyCallback notify, void* notify_user,
            AudioPortRenderCallback render, void* render_user);
  // Replaces the output port by the factory's port at the index; with save, the choice is stored
  // as "Audio_Default". A port that cannot tell its buffer size is closed again. When the port
  // does not open, the one that was open last is opened again (false all the same).
  bool OpenOutputPort(int index, bool save);
  void CloseInputPort();
  // Closes the output port; the requests it left unanswered are dropped.
  void CloseOutputPort();
  void CloseAll();

  // GUI thread: hands every queued port request to the notification callback, oldest first.
  void DeliverNotifications();

  void RequestSampleRate(int hz);
  CAudioPortProperties* GetOutputProperties() const;
  bool HasControlPanel() const;
  bool ShowControlPanel(void* parent_window);

  int GetOutputPortCount() const;
  int GetOutputPortSystemId(int index) const;
  // The name, cut to fit the buffer with its terminating zero (the rest of the buffer zeroed).
  void GetOutputPortName(int index, char* buffer, int length) const;
  void GetOutputPortSavedName(int index, std::string& name) const;
  // Whether "Audio_Default" names the open output port.
  bool IsCurrentPortSaved() const;

  // The application's answers to a port's requests; true without an output port.
  bool ApplyBufferSize(int frames);
  bool ApplySampleRate(int hz);
  bool ApplyFormat(int format);
  bool ApplyRestart();

  CAudioPort* GetOutputPort() const { return output_port_.get(); }
  CAudioPort* GetInputPort() const { return input_port_.get(); }
  int GetOutputPortIndex() const { return output_index_; }
  int GetInputPortIndex() const { return input_index_; }

  // Set when Init could not open the saved port; the standalone window reads it once and then
  // offers the port dialog. Process-wide.
  static bool TakeFallbackFlag();

 private:
  // The ports' notification callback: queues the request for the GUI thread.
  static int QueueNotification(AudioPortNotify* notify, void* manager);
  bool InitPort(CAudioPort* port, int device_id);
  // OpenOutputPort's work, without giving back the previous port.
  bool OpenPort(int index, bool save);
  // Makes the open input port again when its buffer size differs from the output's.
  bool AlignInputPort(int buffer_size);
  int FindSavedOutputPort();

  CPortFactory* factory_ = nullptr;
  int input_index_ = -1;
  int output_index_ = -1;
  // The output port opened last, kept when it closes.
  int last_open_index_ = -1;
  std::unique_ptr<CAudioPort> input_port_;
  std::unique_ptr<CAudioPort> output_port_;
  AudioPortNotifyCallback notify_ = nullptr;
  void* notify_user_ = nullptr;
  AudioPortRenderCallback render_ = nullptr;
  void* render_user_ = nullptr;
  KivInterruptSafeQueue<AudioPortNotify> notifications_;
};
