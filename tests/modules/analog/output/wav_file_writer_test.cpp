// The recorder's WAV writer: files a player opens, the take naming, failures, and the handoff
// from the audio thread to the worker.
#include "modules/analog/output/wav_file_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"

namespace {

// Writes the frames through the audio side in blocks of `block`.
void WriteFrames(WavFileWriter& writer, const std::vector<float>& left,
                 const std::vector<float>& right, int block = 256) {
  for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block)) {
    const int n = static_cast<int>(std::min(left.size() - start, static_cast<size_t>(block)));
    const float* channels[2] = {left.data() + start, right.data() + start};
    writer.Write(2, n, channels);
  }
}

// One whole take: opened, written, closed and waited for.
void RecordTake(WavFileWriter& writer, const std::vector<float>& left,
                const std::vector<float>& right) {
  ASSERT_TRUE(writer.Open());
  WriteFrames(writer, left, right);
  writer.Close();
  ASSERT_TRUE(writer.Flush());
}

WavFile ReadBack(const std::string& path) {
  WavFile wav;
  std::string why;
  EXPECT_TRUE(read_wav_file(path, &wav, &why)) << path << ": " << why;
  return wav;
}

TEST(WavFileWriter, WritesA16BitStereoFileAPlayerReads) {
  TempFolder folder;
  const std::string path = folder.File("take.wav");
  WavFileWriter writer(16, 2, 48000);
  ASSERT_TRUE(writer.SetTarget(path));
  std::vector<float> left(3000), right(3000);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;  // -1 .. 0.99
    right[i] = -left[i];
  }
  right[5] = 2.0f;  // beyond full scale: clipped, not wrapped
  RecordTake(writer, left, right);

  const WavFile wav = ReadBack(path);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.sample_rate, 48000);
  EXPECT_EQ(wav.byte_rate, 48000 * 4);
  EXPECT_EQ(wav.block_align, 4);
  EXPECT_EQ(wav.data_size, 3000u * 4);
  EXPECT_EQ(wav.riff_size, 36u + 3000 * 4);
  EXPECT_EQ(wav.file_size, 44u + 3000 * 4);
  ASSERT_EQ(wav.Frames(), 3000u);
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_NEAR(wav.samples[0][i], left[i], 0.5f / 32767) << i;
    if (i != 5) {
      ASSERT_NEAR(wav.samples[1][i], right[i], 0.5f / 32767) << i;
    }
  }
  EXPECT_EQ(wav.samples[1][5], 1.0f);
  EXPECT_EQ(writer.GetTakeFile(), path);
  EXPECT_EQ(writer.GetDroppedFrames(), 0u);
}

// Mono mixes the channels; 8-bit samples are unsigned; an odd data size gets its pad byte.
TEST(WavFileWriter, WritesAn8BitMonoFileWithItsPadByte) {
  TempFolder folder;
  const std::string path = folder.File("mono.wav");
  WavFileWriter writer(8, 1, 22050);
  ASSERT_TRUE(writer.SetTarget(path));
  RecordTake(writer, {1.0f, -1.0f, 0.5f, 0.0f, 0.25f}, {1.0f, -1.0f, -0.5f, 0.0f, 0.25f});

  const WavFile wav = ReadBack(path);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 8);
  EXPECT_EQ(wav.block_align, 1);
  EXPECT_EQ(wav.data_size, 5u);
  EXPECT_EQ(wav.riff_size, 36u + 6);
  EXPECT_EQ(wav.file_size, 44u + 6);
  ASSERT_EQ(wav.Frames(), 5u);
  const std::vector<float> expected = {1.0f, -1.0f, 0.0f, 0.0f, 32 / 127.0f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(wav.samples[0][i], expected[i]);
}

// The first take replaces the chosen file (the dialog asked); later ones never overwrite.
TEST(WavFileWriter, NumbersTheTakesAfterTheFirst) {
  TempFolder folder;
  const std::string path = folder.File("song.wav");
  { std::ofstream(path) << "an older file"; }
  WavFileWriter writer(16, 2, 44100);
  ASSERT_TRUE(writer.SetTarget(path));
  std::vector<std::string> opened;
  const std::vector<float> one(10, 0.5f);
  for (int take = 0; take < 3; ++take) {
    RecordTake(writer, one, one);
    opened.push_back(writer.GetTakeFile());
  }
  EXPECT_EQ(opened, (std::vector<std::string>{path, folder.File("song 2.wav"),
                                              folder.File("song 3.wav")}));
  for (const std::string& file : opened) EXPECT_EQ(ReadBack(file).Frames(), 10u);
}

// Without a chosen file nothing opens; a file that cannot be made stops the take with a reason.
TEST(WavFileWriter, ReportsATakeThatCannotBeMade) {
  TempFolder folder;
  WavFileWriter writer(16, 2, 44100);
  EXPECT_FALSE(writer.HasTarget());
  EXPECT_FALSE(writer.Open());

  const std::string path = folder.File("missing folder/take.wav");
  ASSERT_TRUE(writer.SetTarget(path));
  ASSERT_TRUE(writer.Open());
  const std::vector<float> one(100, 0.5f);
  WriteFrames(writer, one, one);
  ASSERT_TRUE(writer.Flush());
  EXPECT_TRUE(writer.TakeStopped());
  EXPECT_NE(writer.GetFailure().find(path), std::string::npos) << writer.GetFailure();
  writer.Close();
  EXPECT_FALSE(writer.TakeStopped());  // no take in progress any more
  EXPECT_FALSE(std::filesystem::exists(path));
}

#ifndef _WIN32
// A disk that is full: the take stops instead of writing into nothing.
TEST(WavFileWriter, StopsATakeOnAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WavFileWriter writer(16, 2, 44100);
  ASSERT_TRUE(writer.SetTarget("/dev/full"));
  ASSERT_TRUE(writer.Open());
  const std::vector<float> one(44100, 0.5f);
  WriteFrames(writer, one, one);
  ASSERT_TRUE(writer.Flush());
  EXPECT_TRUE(writer.TakeStopped());
  EXPECT_NE(writer.GetFailure().find("/dev/full"), std::string::npos);
}
#endif

// The audio thread opens, writes and closes takes while the worker writes them out; each file
// holds exactly its take's frames. Runs under ThreadSanitizer too.
TEST(WavFileWriter, HandsTakesFromTheAudioThreadToTheWorker) {
  TempFolder folder;
  WavFileWriter writer(16, 2, 44100);
  std::vector<std::string> made;
  std::mutex made_mutex;
  writer.SetTakeObserver([&](const std::string& file) {
    std::lock_guard<std::mutex> lock(made_mutex);
    made.push_back(file);
  });
  ASSERT_TRUE(writer.SetTarget(folder.File("t.wav")));
  constexpr int kTakes = 4;
  constexpr int kBlocks = 40;
  std::thread audio([&] {
    std::vector<float> left(128), right(128);
    for (int take = 0; take < kTakes; ++take) {
      while (!writer.Open()) std::this_thread::yield();
      for (int block = 0; block < kBlocks; ++block) {
        for (int i = 0; i < 128; ++i) {
          left[i] = static_cast<float>(take) / 8.0f;
          right[i] = static_cast<float>(block) / 64.0f;
        }
        const float* channels[2] = {left.data(), right.data()};
        writer.Write(2, 128, channels);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      writer.Close();
    }
  });
  audio.join();
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(writer.GetDroppedFrames(), 0u);
  std::lock_guard<std::mutex> lock(made_mutex);
  ASSERT_EQ(made.size(), static_cast<size_t>(kTakes));
  for (int take = 0; take < kTakes; ++take) {
    const WavFile wav = ReadBack(made[take]);
    ASSERT_EQ(wav.Frames(), static_cast<size_t>(kBlocks * 128)) << made[take];
    EXPECT_NEAR(wav.samples[0].front(), take / 8.0f, 1e-4f);
    EXPECT_NEAR(wav.samples[0].back(), take / 8.0f, 1e-4f);
    EXPECT_NEAR(wav.samples[1].back(), (kBlocks - 1) / 64.0f, 1e-4f);
  }
}

// A writer destroyed in the middle of a take completes its file.
TEST(WavFileWriter, CompletesATakeWhenDestroyed) {
  TempFolder folder;
  const std::string path = folder.File("cut.wav");
  {
    WavFileWriter writer(16, 2, 44100);
    ASSERT_TRUE(writer.SetTarget(path));
    ASSERT_TRUE(writer.Open());
    const std::vector<float> one(1000, 0.25f);
    WriteFrames(writer, one, one);
  }
  const WavFile wav = ReadBack(path);
  EXPECT_EQ(wav.Frames(), 1000u);
  EXPECT_EQ(wav.riff_size, 36u + 4000);
}

}  // namespace
