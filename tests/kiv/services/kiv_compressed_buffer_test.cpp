/*
 * Packs sample bytes and unpacks them again, then damages packed blocks to see them refused. A
 * block is a 16-byte text header, made of the magic, the plain size in decimal and padding spaces,
 * followed by the compressed stream. Unpacking is done in a fresh KivCompressedBuffer, so the
 * result cannot come from data left by the packing.
 */
#include "kiv/services/kiv_compressed_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives the same bytes on each run. The shifted term varies the pattern every 128 bytes: index 0
// gives 0, index 1 gives 31, and index 128 gives 3968 ^ 1 = 3969, cut to 129.
std::vector<uint8_t> Sample(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i * 31) ^ (i >> 7));
  return bytes;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& plain) {
  KivCompressedBuffer buffer;
  const uint8_t* packed = buffer.Compress(plain.data(), int(plain.size()));
  EXPECT_NE(packed, nullptr);
  // Copies the block out, because the buffer that holds it ends with this function.
  return std::vector<uint8_t>(packed, packed + buffer.PackedSize());
}

TEST(KivCompressedBuffer, HeaderNamesThePlainSizeWithoutTerminator) {
  const std::vector<uint8_t> plain = Sample(100000);
  const std::vector<uint8_t> packed = Packed(plain);
  ASSERT_GT(packed.size(), 16u);
  // Five characters of "KIVZ ", six digits and five spaces make up the 16 bytes; no zero byte
  // follows the number.
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 16), "KIVZ 100000     ");
}

TEST(KivCompressedBuffer, RoundTripsTheBytes) {
  for (size_t size : {size_t(1), size_t(15), size_t(1000), size_t(100000)}) {
    const std::vector<uint8_t> plain = Sample(size);
    const std::vector<uint8_t> packed = Packed(plain);
    KivCompressedBuffer buffer;
    const uint8_t* unpacked = buffer.Decompress(packed.data(), int(packed.size()));
    ASSERT_NE(unpacked, nullptr) << size;
    ASSERT_EQ(buffer.PlainSize(), int(size));
    EXPECT_EQ(std::memcmp(unpacked, plain.data(), size), 0);
    EXPECT_EQ(buffer.PackedSize(), int(packed.size()));  // keeps its copy of the packed block
  }
}

TEST(KivCompressedBuffer, NothingToCompressLeavesTheObjectEmpty) {
  KivCompressedBuffer buffer;
  const std::vector<uint8_t> plain = Sample(10);
  // Fills the object first, so the checks below show that a refused call drops the earlier
  // contents too.
  ASSERT_NE(buffer.Compress(plain.data(), 10), nullptr);
  EXPECT_EQ(buffer.Compress(plain.data(), 0), nullptr);
  EXPECT_EQ(buffer.PlainData(), nullptr);
  EXPECT_EQ(buffer.PackedData(), nullptr);
  EXPECT_EQ(buffer.PlainSize() + buffer.PackedSize(), 0);
  EXPECT_EQ(buffer.Compress(nullptr, 10), nullptr);
  EXPECT_EQ(buffer.Decompress(nullptr, 10), nullptr);
}

TEST(KivCompressedBuffer, RefusesBadBlocks) {
  const std::vector<uint8_t> good = Packed(Sample(5000));
  // Puts another header in front of the unchanged stream of 5000 plain bytes. It copies exactly 16
  // bytes, so each header passed in must be at least that long.
  auto with_header = [&](const std::string& header) {
    std::vector<uint8_t> block = good;
    std::memcpy(block.data(), header.data(), 16);
    return block;
  };
  std::vector<uint8_t> corrupt = good;
  // Flips all bits of a byte in the middle of the block, which lies in the stream, so the header
  // stays valid and the damage has to be found while unpacking.
  corrupt[good.size() / 2] ^= 0xFF;
  std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
  const std::vector<std::vector<uint8_t>> bad = {
      with_header("KIVY 5000       "),           // fourth byte of the magic
      with_header("KIVZ 0          "),           // size 0
      with_header("KIVZ -5         "),           // not plain digits
      with_header("KIVZ 5000x      "),
      with_header("KIVZ            "),           // no digits
      with_header("KIVZ 99999999999"),           // far above the limit
      with_header("KIVZ 67108865   "),           // just above 64 MiB
      with_header("KIVZ 4999       "),           // stream expands beyond the declared size
      with_header("KIVZ 5001       "),           // ... or falls short of it
      corrupt,
      truncated,
      std::vector<uint8_t>(good.begin(), good.begin() + 15),  // shorter than the header
      std::vector<uint8_t>(good.begin(), good.begin() + 16),  // header without a stream
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // A new object for each block keeps one refusal from hiding the effect of another; the index
    // in the message tells which block failed.
    KivCompressedBuffer buffer;
    EXPECT_EQ(buffer.Decompress(bad[i].data(), int(bad[i].size())), nullptr) << i;
    EXPECT_EQ(buffer.PlainSize(), 0) << i;
    EXPECT_EQ(buffer.PlainData(), nullptr) << i;
  }
}

}  // namespace
