#pragma once
// The recorder's sound-file writer: PCM WAV files of 8-bit (unsigned) or 16-bit (signed) samples,
// mono or stereo. The audio thread only hands samples and take boundaries to a ring and a small
// command queue; a worker thread of the writer makes, fills and completes the files. The worker
// starts when the first target file is chosen, so a synth that never records runs no thread.
//
// Naming: the first take after a target is chosen goes into that file, replacing it (the save
// dialog asked); each later take goes to the first free name "<name> 2.wav", "<name> 3.wav", and
// so on beside it, so no take overwrites another.
//
// The header's sizes are brought up to date about once a second while a take runs, so a file
// stays readable should the program end without closing it. A take that cannot be made or
// written (disk full, the WAV size limit of 4 GiB reached) stops: the file keeps what was written.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/core/kiv_spsc_ring.h"
#include "modules/analog/output/sound_file_writer.h"

class WavFileWriter : public SoundFileWriter {
 public:
  // Frames the ring holds: about 2.7 s at 48 kHz, time enough for a slow disk.
  static constexpr size_t kRingFrames = size_t{1} << 17;

  WavFileWriter(int sample_width, int channel_count, int sample_rate);
  ~WavFileWriter() override;  // completes a take in progress and ends the worker

  // --- Audio thread ---
  void Close() override;
  bool Open() override;
  void Write(int channel_count, int frame_count, const float* const* channels) override;
  bool HasTarget() const override { return has_target_.load(std::memory_order_acquire); }
  bool TakeStopped() override;
  void SetSampleRate(int sample_rate) override;

  // --- Other threads (the GUI, a render tool) ---
  // The file of the next take (UTF-8 path). Starts the worker; false when none can run.
  bool SetTarget(const std::string& path) override;
  std::string GetTarget() const;
  // The file of the take in progress or of the last one; empty before the first.
  std::string GetTakeFile() const;
  // Why the last take stopped by itself; empty when none did.
  std::string GetFailure() const override;
  // Called on the worker thread with the path of each take's file once it is made. Set it
  // before the first SetTarget.
  void SetTakeObserver(std::function<void(const std::string&)> observer) override;
  // Waits until everything handed over so far is in its file and every ended take is complete;
  // false when that took longer than the time-out.
  bool Flush(int timeout_ms = 10000);
  // For offline rendering, which may wait: waits until `frame_count` frames fit in the ring;
  // false on time-out.
  bool WaitForRoom(int frame_count, int timeout_ms = 10000);
  // Frames lost because the ring was full (the disk fell behind).
  uint64_t GetDroppedFrames() const { return dropped_frames_.load(std::memory_order_relaxed); }

 private:
  enum class CommandKind : int { open, close };
  struct Command {
    CommandKind kind;
    uint64_t position;  // ring position (samples) where the take starts or ends
    uint64_t take;      // take number, from 1
    int sample_rate;
  };
  static constexpr int kCommandCapacity = 8;

  struct OpenFile;  // the worker's file of the current take

  void Run();
  void Serve(OpenFile* file);
  void ConsumeUpTo(OpenFile* file, uint64_t position);
  void Begin(OpenFile* file, const Command& command);
  void Finish(OpenFile* file);
  void Fail(OpenFile* file, const std::string& why);
  void WriteSamples(OpenFile* file, const float* samples, size_t count);
  bool WriteHeader(OpenFile* file);
  std::string NextTakePath();
  void Wake();
  bool WaitFor(const std::function<bool()>& done, int timeout_ms);

  // Shared between the threads.
  KivSpscRing<float> ring_;
  KivInterruptSafeQueue<Command> commands_;
  std::atomic<uint64_t> commands_pushed_{0};
  std::atomic<uint64_t> commands_done_{0};
  std::atomic<uint64_t> samples_done_{0};  // ring position the worker has written up to
  std::atomic<uint64_t> stopped_take_{0};  // the take that stopped by itself
  std::atomic<uint64_t> dropped_frames_{0};
  std::atomic<int> sample_rate_;
  std::atomic<bool> has_target_{false};

  // The audio thread's own.
  bool take_open_ = false;
  uint64_t take_ = 0;

  // The GUI's and the worker's, under the mutex.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool wake_requested_ = false;
  bool stop_ = false;
  std::string target_;
  bool target_fresh_ = false;  // no take went into the target yet
  std::string take_file_;
  std::string failure_;
  std::function<void(const std::string&)> observer_;
  std::thread worker_;
};
