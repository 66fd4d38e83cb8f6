/*
 * Builds BMP, icon and cursor files as byte strings in memory, then writes each one out in a
 * single call. Small helpers lay down the little-endian header fields, and pixels are read from
 * the picture after a flush, bottom row first. Icons and cursors share one directory builder and
 * differ only in the type number and the two words of each entry.
 */
#include "tools/skin/skin_files.h"

#include <cstdint>
#include <fstream>

namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v) {
  // Low half first, and low byte first within it: 0x12345678 goes out as 78 56 34 12.
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that cannot be opened leaves the stream failed and the write without effect, so that
  // case ends in false here too.
  return static_cast<bool>(file);
}

// One image of an icon or cursor: a bitmap header of double height, the BGRA rows bottom up,
// then the mask rows (1 = transparent), each row padded to four bytes.
std::string IconImage(const Image& image) {
  image.Flush();
  const int width = image.Width(), height = image.Height();
  // One bit per pixel, rounded up to 32-bit units: a width of 16 gives 4 bytes, 48 gives 8.
  const uint32_t mask_row = static_cast<uint32_t>((width + 31) / 32 * 4);
  std::string out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // no compression, sizes and colours unset
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint8_t a;
      const Rgb c = image.At(x, y, &a);
      out.push_back(static_cast<char>(c.b));
      out.push_back(static_cast<char>(c.g));
      out.push_back(static_cast<char>(c.r));
      out.push_back(static_cast<char>(a));
    }
  }
  for (int y = height - 1; y >= 0; --y) {
    std::string row(mask_row, '\0');
    for (int x = 0; x < width; ++x) {
      uint8_t a;
      image.At(x, y, &a);
      // The leftmost pixel is the top bit, so x = 10 sets 0x20 in byte 1. Only fully transparent
      // pixels are masked; partly covered ones rely on the alpha in the colour rows.
      if (a == 0) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

// The directory of an icon (type 1) or cursor (type 2) file with its images; an entry's two
// words are the planes and bit count of an icon, the hot spot of a cursor.
std::string IconFile(uint16_t type, const std::vector<const Image*>& images,
                     const std::vector<std::pair<int, int>>& words) {
  std::string out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, static_cast<uint32_t>(images.size()));
  std::vector<std::string> bodies;
  // The bodies come first because each directory entry holds its body's size and offset.
  for (const Image* image : images) bodies.push_back(IconImage(*image));
  // The first body follows the 6-byte header and 16 bytes per entry, so at 38 for two images. If
  // that one is 16 by 16 it takes 40 + 1024 + 64 = 1128 bytes, and the second starts at 1166.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<char>(images[i]->Width() & 0xFF));  // 0 means 256
    out.push_back(static_cast<char>(images[i]->Height() & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    // The caller must supply one pair of words for each image.
    Put16(out, static_cast<uint32_t>(words[i].first));
    Put16(out, static_cast<uint32_t>(words[i].second));
    Put32(out, static_cast<uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const std::string& body : bodies) out += body;
  return out;
}

}  // namespace

bool write_bmp(const std::string& path, const Image& image) {
  image.Flush();
  const int width = image.Width(), height = image.Height();
  // Rows are padded to a multiple of four bytes: 5 pixels need 15 and take 16. The padding is zero
  // because each row string starts out zeroed.
  const uint32_t row_size = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t data_size = row_size * static_cast<uint32_t>(height);
  std::string out;
  out += "BM";
  // 54 is the 14-byte file header plus the 40-byte picture header, and so also the offset of the
  // pixels.
  Put32(out, 54 + data_size);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, data_size);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::string row(row_size, '\0');
    for (int x = 0; x < width; ++x) {
      const Rgb c = image.At(x, y);
      row[static_cast<size_t>(x) * 3] = static_cast<char>(c.b);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(c.g);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(c.r);
    }
    out += row;
  }
  return WriteFile(path, out);
}

bool write_ico(const std::string& path, const std::vector<const Image*>& images) {
  std::vector<std::pair<int, int>> words(images.size(), {1, 32});
  return WriteFile(path, IconFile(1, images, words));
}

bool write_cur(const std::string& path, const Image& image, int hot_x, int hot_y) {
  return WriteFile(path, IconFile(2, {&image}, {{hot_x, hot_y}}));
}
