#pragma once
// Reads a PCM WAV file (8-bit unsigned or 16-bit signed, any channel count) for tests: the
// format, the samples as floats per channel (full scale 1), and the raw sizes of the header, so
// a test can check what a player would see.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct WavFile {
  int channels = 0;
  int sample_rate = 0;
  int byte_rate = 0;
  int block_align = 0;
  int bits = 0;
  uint32_t riff_size = 0;  // as the header says
  uint32_t data_size = 0;
  size_t file_size = 0;
  std::vector<std::vector<float>> samples;  // [channel][frame]

  size_t Frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

namespace wav_file_detail {
inline uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}
}  // namespace wav_file_detail

// False with a reason when the file is no PCM WAV file this reader takes.
inline bool read_wav_file(const std::string& path, WavFile* wav, std::string* why) {
  using wav_file_detail::Little;
  std::ifstream stream(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
  *wav = WavFile{};
  wav->file_size = bytes.size();
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    *why = "no RIFF WAVE header";
    return false;
  }
  wav->riff_size = Little(bytes, 4, 4);
  bool have_format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
    const uint32_t size = Little(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (body + size > bytes.size()) {
      *why = "chunk " + id + " runs past the end";
      return false;
    }
    if (id == "fmt ") {
      if (size < 16 || Little(bytes, body, 2) != 1) {
        *why = "not PCM";
        return false;
      }
      wav->channels = static_cast<int>(Little(bytes, body + 2, 2));
      wav->sample_rate = static_cast<int>(Little(bytes, body + 4, 4));
      wav->byte_rate = static_cast<int>(Little(bytes, body + 8, 4));
      wav->block_align = static_cast<int>(Little(bytes, body + 12, 2));
      wav->bits = static_cast<int>(Little(bytes, body + 14, 2));
      have_format = true;
    } else if (id == "data") {
      if (!have_format || wav->channels < 1 || (wav->bits != 8 && wav->bits != 16)) {
        *why = "data before a usable format";
        return false;
      }
      wav->data_size = size;
      const int width = wav->bits / 8;
      const size_t frames = size / static_cast<size_t>(width * wav->channels);
      wav->samples.assign(static_cast<size_t>(wav->channels), std::vector<float>(frames));
      for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < wav->channels; ++c) {
          const size_t p = body + (f * static_cast<size_t>(wav->channels) + c) * width;
          wav->samples[c][f] =
              width == 2 ? static_cast<int16_t>(Little(bytes, p, 2)) / 32767.0f
                         : (static_cast<int>(bytes[p]) - 128) / 127.0f;
        }
      }
      return true;
    }
    at = body + size + (size & 1u);
  }
  *why = "no data chunk";
  return false;
}
