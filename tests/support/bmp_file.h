#pragma once
// Writes and reads 24-bit BMP files: the generated sprite sheets of the toolkit's tests, the
// screenshots of test windows and the skin's sheets.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// pixels: width x height values 0x00RRGGBB, top row first.
inline bool WriteBmpFile(const std::string& path, int width, int height,
                         const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    return false;
  }
  const uint32_t row_size = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t data_size = row_size * static_cast<uint32_t>(height);
  std::vector<uint8_t> file(54 + data_size, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);  // pixel data offset
  put32(14, 40);  // BITMAPINFOHEADER
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));  // positive: bottom row first
  put16(26, 1);
  put16(28, 24);
  put32(34, data_size);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &file[54 + static_cast<size_t>(height - 1 - y) * row_size];
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      row[x * 3] = static_cast<uint8_t>(p);            // blue
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);   // green
      row[x * 3 + 2] = static_cast<uint8_t>(p >> 16);  // red
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// Reads an uncompressed 24-bit BMP file (either row order) into width x height values
// 0x00RRGGBB, top row first; false for anything else.
inline bool ReadBmpFile(const std::string& path, int* width, int* height,
                        std::vector<uint32_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  auto get16 = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
  auto get32 = [&](size_t at) { return get16(at) | (get16(at + 2) << 16); };
  const uint32_t offset = get32(10);
  const int32_t w = static_cast<int32_t>(get32(18));
  const int32_t h = static_cast<int32_t>(get32(22));
  if (get16(28) != 24 || get32(30) != 0 || w <= 0 || h == 0) return false;
  const int32_t rows = h < 0 ? -h : h;
  const size_t row_size = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  if (offset + row_size * static_cast<size_t>(rows) > file.size()) return false;
  pixels->assign(static_cast<size_t>(w) * static_cast<size_t>(rows), 0);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = &file[offset + row_size * static_cast<size_t>(h < 0 ? y : rows - 1 - y)];
    for (int32_t x = 0; x < w; ++x) {
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          (static_cast<uint32_t>(row[x * 3 + 2]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
    }
  }
  *width = w;
  *height = rows;
  return true;
}
