#pragma once
// What the recorder module needs of a sound-file writer. Open, Write and Close are called on
// the audio thread between and inside sub-blocks, so an implementation hands the work to
// another thread and never waits, locks or allocates in them. The target and the failure are
// the GUI side's.

#include <functional>
#include <string>

class SoundFileWriter {
 public:
  SoundFileWriter(int sample_width, int channel_count)
      : sample_width_(sample_width == 8 ? 8 : 16), channel_count_(channel_count == 1 ? 1 : 2) {}
  virtual ~SoundFileWriter() = default;
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Ends the take in progress (nothing without one).
  virtual void Close() = 0;
  // Starts a take; false when it cannot start now.
  virtual bool Open() = 0;
  // Appends frame_count frames of channel_count float channels of samples in -1..1.
  virtual void Write(int channel_count, int frame_count, const float* const* channels) = 0;

  // Whether a file to record into has been chosen; a take cannot open before.
  virtual bool HasTarget() const { return true; }
  // True once after a take stopped by itself (a file that could not be made or written); the
  // recorder then stops.
  virtual bool TakeStopped() { return false; }
  // The rate written into the files of the takes that open from now on.
  virtual void SetSampleRate(int sample_rate) {}

  // GUI side: the file the next take goes into (UTF-8 path); false when it cannot be taken.
  virtual bool SetTarget(const std::string& path) { return false; }
  // GUI side: why the last take stopped by itself; empty when none did.
  virtual std::string GetFailure() const { return std::string(); }
  // Called (on any thread but the audio thread) with the file of each take once it is made.
  virtual void SetTakeObserver(std::function<void(const std::string&)> observer) {}

  // 8 or 16 bits per sample.
  int GetSampleWidth() const { return sample_width_; }
  // 1 (the two channels mixed) or 2.
  int GetChannelCount() const { return channel_count_; }

 private:
  int sample_width_;
  int channel_count_;
};
