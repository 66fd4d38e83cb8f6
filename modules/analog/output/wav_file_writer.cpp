/*
 * Turns float samples from the audio thread into WAV files written by a worker thread. Write puts
 * samples into a ring, while Open and Close queue commands stamped with the ring's running sample
 * total, so the worker can cut the one stream into takes at exact places. SetTarget starts the
 * worker, which polls, drains the ring into the current file and completes that file at a close,
 * an error or destruction. Atomics carry progress and the number of a stopped take between the
 * threads; the mutex guards the paths, the failure text and the observer.
 */
#include "modules/analog/output/wav_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"

namespace {

constexpr char kSourceFile[] = "wav_file_writer.cpp";
// 12 bytes of RIFF and WAVE tags, 24 of format chunk and 8 of data chunk head, as WriteHeader lays
// them out.
constexpr int kHeaderSize = 44;
// The worker looks for new samples this often; the audio thread never wakes it.
constexpr auto kPollPeriod = std::chrono::milliseconds(20);
// The RIFF size field is 32 bits and counts the header after its first 8 bytes.
constexpr uint64_t kMaximumDataBytes = 0xFFFFFFFFull - (kHeaderSize - 8) - 1;

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void PutLittleEndian(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::FILE* OpenForWriting(const std::string& path) {
  // The path is UTF-8; the conversion gives the platform's own form, which is wide characters on
  // Windows. Opening with "wb" empties a file that already exists.
  const std::filesystem::path native = std::filesystem::u8path(path);
#ifdef _WIN32
  return _wfopen(native.c_str(), L"wb");
#else
  return std::fopen(native.c_str(), "wb");
#endif
}

bool FileExists(const std::string& path) {
  // With an error code the check does not throw for a failed lookup; it answers false, as for an
  // absent file.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

std::string SystemMessage(int code) { return std::generic_category().message(code); }

// One sample in the file's format: 16-bit signed, or 8-bit unsigned around 128.
void EncodeSample(float x, int width, unsigned char* at) {
  // The clamp lets a NaN through, and converting one to an integer is undefined.
  if (std::isnan(x)) x = 0.0f;
  x = std::clamp(x, -1.0f, 1.0f);
  if (width == 16) {
    // Rounds to the nearest step on a symmetric scale: 1 gives 32767 and -1 gives floor(-32766.5)
    // = -32767. In 8 bits the same two inputs give 255 and 1.
    const int value = static_cast<int>(std::floor(x * 32767.0f + 0.5f));
    PutLittleEndian(at, static_cast<uint32_t>(static_cast<uint16_t>(value)), 2);
  } else {
    *at = static_cast<unsigned char>(128 + static_cast<int>(std::floor(x * 127.0f + 0.5f)));
  }
}

}  // namespace

// The worker's view of the current take. A null handle means that samples are dropped, either
// between takes or after a failure; the take number outlives the handle.
struct WavFileWriter::OpenFile {
  std::FILE* handle = nullptr;
  std::string path;
  uint64_t take = 0;
  int sample_rate = 0;
  uint64_t data_bytes = 0;
  uint64_t bytes_since_header = 0;
};

// The ring is sized in samples, hence the factor for channels. No thread runs until SetTarget
// starts one.
WavFileWriter::WavFileWriter(int sample_width, int channel_count, int sample_rate)
    : SoundFileWriter(sample_width, channel_count),
      ring_(kRingFrames * static_cast<size_t>(GetChannelCount())),
      commands_(kCommandCapacity),
      sample_rate_(sample_rate) {}

WavFileWriter::~WavFileWriter() {
  {
    // Setting the flag under the mutex keeps the worker from missing it between its test and its
    // sleep. The worker serves the queue once more before the join returns, so samples already in
    // the ring still reach their file.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

// --- Audio thread -------------------------------------------------------------------------------

bool WavFileWriter::Open() {
  // A second Open within a take succeeds without a new command, and the take simply goes on.
  if (take_open_) return true;
  if (!HasTarget() || ring_.GetCapacity() == 0) return false;
  // A slot stays free for this take's close, whatever happens.
  const uint64_t waiting = commands_pushed_.load(std::memory_order_relaxed) -
                           commands_done_.load(std::memory_order_acquire);
  // A command counts as done only after the worker has carried it out, so this figure is never
  // below what the queue really holds, and the test errs towards refusing.
  if (waiting + 2 > kCommandCapacity) return false;
  // The position marks where the take begins in the sample stream. If a first take holds 1000
  // stereo frames, it opens at 0 and closes at 2000, and the next one opens at 2000. The rate
  // travels along, so a later SetSampleRate leaves this take alone.
  const Command command{CommandKind::open, ring_.WrittenTotal(), take_ + 1,
                        sample_rate_.load(std::memory_order_relaxed)};
  if (!commands_.Push(command)) return false;
  commands_pushed_.fetch_add(1, std::memory_order_release);
  // The number is taken only once the command is queued, so a refused Open changes nothing.
  take_ = command.take;
  take_open_ = true;
  return true;
}

void WavFileWriter::Close() {
  if (!take_open_) return;
  take_open_ = false;
  if (commands_.Push(Command{CommandKind::close, ring_.WrittenTotal(), take_, 0})) {
    commands_pushed_.fetch_add(1, std::memory_order_release);
  }
}

void WavFileWriter::Write(int channel_count, int frame_count, const float* const* channels) {
  if (!take_open_ || !channels || channel_count < 1 || frame_count <= 0) return;
  const int out_channels = GetChannelCount();
  const float* left = channels[0];
  // A single input channel feeds both sides.
  const float* right = channel_count > 1 ? channels[1] : channels[0];
  constexpr int kChunkFrames = 512;
  // A fixed buffer on the stack, filled in chunks, lets any frame count pass without allocating.
  float interleaved[kChunkFrames * 2];
  for (int start = 0; start < frame_count; start += kChunkFrames) {
    const int frames = std::min(kChunkFrames, frame_count - start);
    for (int i = 0; i < frames; ++i) {
      const float l = left[start + i];
      const float r = right[start + i];
      if (out_channels == 2) {
        interleaved[2 * i] = l;
        interleaved[2 * i + 1] = r;
      } else {
        // The mean, not the sum, keeps two channels within -1..1 inside that range.
        interleaved[i] = 0.5f * (l + r);
      }
    }
    // Whole frames only: a partial frame would swap the channels of every later frame.
    const size_t fit = std::min(static_cast<size_t>(frames),
                                ring_.WritableCount() / static_cast<size_t>(out_channels));
    ring_.Write(interleaved, fit * static_cast<size_t>(out_channels));
    if (fit < static_cast<size_t>(frames)) {
      // Frames that do not fit are counted and left out, since the audio thread may not wait for
      // room; the file becomes shorter by that many frames.
      dropped_frames_.fetch_add(static_cast<size_t>(frames) - fit, std::memory_order_relaxed);
    }
  }
}

bool WavFileWriter::TakeStopped() {
  // Comparing numbers keeps the failure of an earlier take from stopping this one. The answer
  // stays true until Close.
  return take_open_ && stopped_take_.load(std::memory_order_acquire) == take_;
}

void WavFileWriter::SetSampleRate(int sample_rate) {
  if (sample_rate > 0) sample_rate_.store(sample_rate, std::memory_order_relaxed);
}

// --- Other threads ------------------------------------------------------------------------------

bool WavFileWriter::SetTarget(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first call starts the worker and later ones reuse it. If no thread can be made, the
  // previous target state stays as it was.
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&WavFileWriter::Run, this);
    } catch (const std::exception&) {
      return false;
    }
  }
  target_ = path;
  // Makes the next take use this very path, replacing a file already there; later takes get
  // numbers.
  target_fresh_ = true;
  // Set last, when the worker is already running.
  has_target_.store(true, std::memory_order_release);
  return true;
}

std::string WavFileWriter::GetTarget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

std::string WavFileWriter::GetTakeFile() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return take_file_;
}

std::string WavFileWriter::GetFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void WavFileWriter::SetTakeObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

void WavFileWriter::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag lets a wake that arrives while the worker is busy count at its next wait.
    wake_requested_ = true;
  }
  wake_.notify_one();
}

bool WavFileWriter::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the clock, so a timeout of 0 still succeeds when the work is
  // already done.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waking on each round spares the caller the worker's poll period.
    Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool WavFileWriter::Flush(int timeout_ms) {
  // Both totals are fixed here, so samples and commands added during the wait do not prolong it.
  // Dropped samples count as done as well, so a failed take cannot hold this up.
  const uint64_t commands = commands_pushed_.load(std::memory_order_acquire);
  const uint64_t samples = ring_.WrittenTotal();
  if (!worker_.joinable()) return commands == 0;
  return WaitFor(
      [&] {
        return commands_done_.load(std::memory_order_acquire) >= commands &&
               samples_done_.load(std::memory_order_acquire) >= samples;
      },
      timeout_ms);
}

bool WavFileWriter::WaitForRoom(int frame_count, int timeout_ms) {
  const size_t wanted = static_cast<size_t>(std::max(frame_count, 0) * GetChannelCount());
  // More than the whole ring could never become free, so this fails at once instead of waiting out
  // the timeout.
  if (wanted > ring_.GetCapacity()) return false;
  if (!worker_.joinable()) return ring_.WritableCount() >= wanted;
  return WaitFor([&] { return ring_.WritableCount() >= wanted; }, timeout_ms);
}

// --- Worker -------------------------------------------------------------------------------------

void WavFileWriter::Run() {
  // Reports made here are logged, never shown: no box may open on this thread.
  KivRealtimeThreadScope no_boxes;
  // Lives on this thread alone and so needs no lock.
  OpenFile file;
  for (;;) {
    bool stopping;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, kPollPeriod, [&] { return wake_requested_ || stop_; });
      wake_requested_ = false;
      // Read before serving, so one full pass over ring and queue still follows the stop request.
      stopping = stop_;
    }
    Serve(&file);
    if (stopping) break;
  }
  // Completes a take that was never closed.
  if (file.handle) Finish(&file);
}

// Takes every command in order, with the samples before it, then the samples that were there
// before the first command was looked at (later ones may belong to a take not yet opened).
void WavFileWriter::Serve(OpenFile* file) {
  // Open queues its command before Write adds the take's first samples, so the samples counted
  // here already have their open command in the queue.
  const uint64_t available = ring_.WrittenTotal();
  Command command;
  while (commands_.Pop(&command)) {
    ConsumeUpTo(file, command.position);
    if (command.kind == CommandKind::open) {
      // Ends a take whose close never reached the queue.
      if (file->handle) Finish(file);
      Begin(file, command);
    } else if (file->handle && file->take == command.take) {
      Finish(file);
    }
    // Counted only after the work, so a Flush that succeeds means that files closed before it are
    // complete.
    commands_done_.fetch_add(1, std::memory_order_release);
  }
  ConsumeUpTo(file, available);
}

// Moves the ring's samples up to the stream position into the open file, or drops them when no
// file takes them (a take that failed).
void WavFileWriter::ConsumeUpTo(OpenFile* file, uint64_t position) {
  constexpr size_t kChunk = 4096;  // a whole number of frames of either channel count
  float samples[kChunk];
  for (uint64_t at = ring_.ReadTotal(); at < position; at = ring_.ReadTotal()) {
    // Never reads past the position, where another take may begin: 5000 waiting samples go as 4096
    // and then 904.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kChunk, position - at));
    const size_t count = ring_.Read(samples, wanted);
    if (count == 0) break;
    // Checked for each chunk, because WriteSamples clears the handle when it fails. The rest is
    // still read, which keeps the ring from filling up.
    if (file->handle) WriteSamples(file, samples, count);
    samples_done_.store(at + count, std::memory_order_release);
  }
}

void WavFileWriter::Begin(OpenFile* file, const Command& command) {
  std::string path;
  std::string target;
  std::function<void(const std::string&)> observer;
  {
    // Everything needed is copied under the lock, so the slow file work and the observer run
    // without it and the observer may call the getters.
    std::lock_guard<std::mutex> lock(mutex_);
    path = NextTakePath();
    target = target_;
    observer = observer_;
    failure_.clear();  // a failure speaks of its own take
  }
  *file = OpenFile{};
  // Set before the first possible failure, because Fail publishes this number.
  file->take = command.take;
  file->sample_rate = command.sample_rate > 0 ? command.sample_rate : 44100;
  if (path.empty()) {
    Fail(file, "No free file name for a new recording beside \"" + target + "\".");
    return;
  }
  file->handle = OpenForWriting(path);
  if (!file->handle) {
    // Saved first, since building the message could change errno.
    const int error = errno;
    Fail(file, "Cannot create \"" + path + "\": " + SystemMessage(error) + ".");
    return;
  }
  file->path = path;
  // Reserves the 44 bytes at the front with sizes of 0; the samples follow them.
  if (!WriteHeader(file)) {
    Fail(file, "Cannot write \"" + path + "\": " + SystemMessage(errno) + ".");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    take_file_ = path;
  }
  if (observer) observer(path);
}

// The target itself for the first take into it (or when it is gone), else the first free
// numbered name beside it. Empty when every number is taken. Under the mutex.
std::string WavFileWriter::NextTakePath() {
  // A target that has disappeared is used again under its own name, without a number.
  if (target_fresh_ || !FileExists(target_)) {
    target_fresh_ = false;
    return target_;
  }
  const std::filesystem::path target = std::filesystem::u8path(target_);
  // For "takes/song.wav" the stem is "takes/song" and the candidates are "takes/song 2.wav",
  // "takes/song 3.wav" and so on up to 9999.
  const std::string stem = (target.parent_path() / target.stem()).u8string();
  const std::string extension = target.extension().u8string();
  for (int number = 2; number < 10000; ++number) {
    const std::string candidate = stem + " " + std::to_string(number) + extension;
    if (!FileExists(candidate)) return candidate;
  }
  return std::string();
}

bool WavFileWriter::WriteHeader(OpenFile* file) {
  const int channels = GetChannelCount();
  const int bytes_per_sample = GetSampleWidth() / 8;
  const uint32_t block_align = static_cast<uint32_t>(channels * bytes_per_sample);
  const uint32_t data_bytes = static_cast<uint32_t>(file->data_bytes);
  // Chunks take an even number of bytes. With 5 data bytes the data size says 5, while the RIFF
  // size counts the pad byte: 36 + 6 = 42.
  const uint32_t padded = data_bytes + (data_bytes & 1u);
  unsigned char header[kHeaderSize];
  std::copy_n("RIFF", 4, header);
  PutLittleEndian(header + 4, kHeaderSize - 8 + padded, 4);
  std::copy_n("WAVEfmt ", 8, header + 8);
  PutLittleEndian(header + 16, 16, 4);  // the PCM format chunk's size
  PutLittleEndian(header + 20, 1, 2);   // PCM
  PutLittleEndian(header + 22, static_cast<uint32_t>(channels), 2);
  PutLittleEndian(header + 24, static_cast<uint32_t>(file->sample_rate), 4);
  // Bytes per second: 44100 frames of 4 bytes give 176400.
  PutLittleEndian(header + 28, static_cast<uint32_t>(file->sample_rate) * block_align, 4);
  PutLittleEndian(header + 32, block_align, 2);
  PutLittleEndian(header + 34, static_cast<uint32_t>(GetSampleWidth()), 2);
  std::copy_n("data", 4, header + 36);
  PutLittleEndian(header + 40, data_bytes, 4);
  // Writes over the front and returns to the end, where the next samples must go. The flush hands
  // the new sizes to the system, so they do not wait in the stream's buffer.
  return std::fseek(file->handle, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, sizeof header, file->handle) == sizeof header &&
         std::fseek(file->handle, 0, SEEK_END) == 0 && std::fflush(file->handle) == 0;
}

void WavFileWriter::WriteSamples(OpenFile* file, const float* samples, size_t count) {
  const int width = GetSampleWidth();
  const size_t bytes_per_sample = static_cast<size_t>(width / 8);
  const size_t frame_bytes = bytes_per_sample * static_cast<size_t>(GetChannelCount());
  size_t bytes = count * bytes_per_sample;
  bool full = false;
  // Cuts at a whole frame: the limit is 4294967258 bytes, so 16-bit stereo ends at 4294967256.
  if (file->data_bytes + bytes > kMaximumDataBytes) {
    bytes = static_cast<size_t>((kMaximumDataBytes - file->data_bytes) / frame_bytes * frame_bytes);
    full = true;
  }
  // Holds the largest chunk ConsumeUpTo passes, 4096 samples of 2 bytes; the two sizes must change
  // together.
  unsigned char encoded[4096 * 2];
  const size_t samples_written = bytes / bytes_per_sample;
  for (size_t i = 0; i < samples_written; ++i) {
    EncodeSample(samples[i], width, encoded + i * bytes_per_sample);
  }
  if (bytes > 0 && std::fwrite(encoded, 1, bytes, file->handle) != bytes) {
    Fail(file, "Cannot write \"" + file->path + "\": " + SystemMessage(errno) + ".");
    return;
  }
  // Grows only after a complete write, so the header does not claim samples that failed to get
  // out.
  file->data_bytes += bytes;
  file->bytes_since_header += bytes;
  if (full) {
    Fail(file, "\"" + file->path + "\" reached the largest size of a WAV file.");
    return;
  }
  // The sizes are refreshed after about each second of audio, so a file cut off by a crash still
  // describes all but its last stretch.
  const uint64_t second = static_cast<uint64_t>(file->sample_rate) * frame_bytes;
  if (file->bytes_since_header >= second) {
    file->bytes_since_header = 0;
    if (!WriteHeader(file)) {
      Fail(file, "Cannot write \"" + file->path + "\": " + SystemMessage(errno) + ".");
    }
  }
}

// Completes the file: the pad byte of an odd data size, the final sizes, closed.
void WavFileWriter::Finish(OpenFile* file) {
  if (!file->handle) return;
  bool written = true;
  // The pad byte goes in before the header is rewritten and is not part of data_bytes.
  if (file->data_bytes & 1u) written = std::fputc(0, file->handle) != EOF;
  // The calls stand to the left of the && so that the header is written and the file closed even
  // after an earlier step failed.
  written = WriteHeader(file) && written;
  written = std::fclose(file->handle) == 0 && written;
  const int error = errno;
  file->handle = nullptr;
  if (!written) {
    const std::string why = "Cannot complete \"" + file->path + "\": " + SystemMessage(error) + ".";
    kiv_warning_text(nullptr, kSourceFile, __LINE__, why.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = why;
  }
}

// Ends the take's file with what it holds and tells the audio side that the take stopped.
void WavFileWriter::Fail(OpenFile* file, const std::string& why) {
  kiv_warning_text(nullptr, kSourceFile, __LINE__, why.c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The reason is stored before the take number is published, so whoever sees the take stopped
    // finds a text.
    failure_ = why;
  }
  stopped_take_.store(file->take, std::memory_order_release);
  // Does nothing when the file could not be created, as there is no handle then.
  Finish(file);
}
