// The state document's lines and the chunk forms that carry it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/services/kiv_compressed_buffer.h"
#include "vek/vek_state_chunk.h"
#include "vek/vek_state_writer.h"
#include "vek/vek_xml_state_parser.h"

namespace {

TEST(VekStateWriter, TextsSurviveTheReader) {
  // Every byte of the local code page that XML can hold comes back; controls become '?'.
  std::string text;
  for (int c = 1; c < 256; ++c) {
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;  // unmapped
    text += static_cast<char>(c);
  }
  std::ostringstream out;
  vek_write_state_header(out, 16, false, 1);
  VekDocumentStateLines lines;
  lines.midilink_name = "<&>'\"";
  lines.midilink_source = &text;
  vek_write_document_element(out, lines);
  vek_write_state_footer(out);

  VekXmlStateParser parser;
  const std::string written = out.str();
  ASSERT_TRUE(parser.ParseText(written.data(), written.size()));
  ASSERT_EQ(parser.documents.size(), 1u);
  std::string expected = text;
  for (char& c : expected) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  }
  // XML reads a carriage return as a line feed.
  for (char& c : expected) {
    if (c == '\r') c = '\n';
  }
  EXPECT_EQ(parser.documents[0]->midilink_source, expected);
  EXPECT_TRUE(parser.documents[0]->has_midilink_source);
  EXPECT_EQ(parser.documents[0]->midilink_name, "<&>'\"");
  EXPECT_EQ(parser.midi_channel, 16);
  EXPECT_FALSE(parser.omni);
  EXPECT_EQ(parser.polyphony, 1);
}

std::string Chunk(const std::string& text) {
  KivCompressedBuffer buffer;
  EXPECT_TRUE(vek_pack_state_chunk(text, buffer));
  return std::string(reinterpret_cast<const char*>(buffer.PackedData()),
                     static_cast<size_t>(buffer.PackedSize()));
}

TEST(VekStateChunk, TellsTheFormsApart) {
  struct Case {
    std::string data;
    VekChunkForm form;
  };
  const Case cases[] = {
      {"KIVZ 12", VekChunkForm::kCompressed},
      {"KIVZ", VekChunkForm::kPlainText},  // four bytes are plain text
      {"VEK12", VekChunkForm::kLegacyBank},
      {"VEK1", VekChunkForm::kPlainText},
      {"<vek-state/>", VekChunkForm::kPlainText},
      {"", VekChunkForm::kPlainText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vek_state_chunk_form(c.data.data(), static_cast<int>(c.data.size())), c.form)
        << c.data;
  }
}

TEST(VekStateChunk, PacksTheTextWithItsZeroAndUnpacksIt) {
  const std::string text = "<vek-state version=\"3\"/>\n";
  const std::string chunk = Chunk(text);
  EXPECT_EQ(chunk.substr(0, 16), "KIVZ " + std::to_string(text.size() + 1) +
                                     std::string(11 - std::to_string(text.size() + 1).size(), ' '));
  std::string unpacked;
  ASSERT_TRUE(vek_unpack_state_chunk(chunk.data(), static_cast<int>(chunk.size()), unpacked));
  EXPECT_EQ(unpacked, text);
}

TEST(VekStateChunk, RefusesDamagedChunks) {
  const std::string good = Chunk("<vek-state/>");
  auto packed_header = [](const std::string& header, const std::string& plain) {
    std::vector<unsigned char> z(compressBound(plain.size()));
    uLongf size = z.size();
    compress(z.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    std::string block = header;
    block.resize(16, ' ');
    block.append(reinterpret_cast<const char*>(z.data()), size);
    return block;
  };
  std::vector<std::string> bad;
  for (size_t size = 5; size < 16; ++size) bad.push_back(good.substr(0, size));
  bad.push_back(packed_header("KIVZ 0", "x"));
  bad.push_back(packed_header("KIVZ 99999999999", "x"));
  bad.push_back(packed_header("KIVZ -5", "x"));
  bad.push_back(packed_header("KIVZ 5", "longer than five"));
  std::string corrupt = good;
  corrupt[20] = static_cast<char>(corrupt[20] ^ 0x55);
  bad.push_back(corrupt);
  bad.push_back(good.substr(0, good.size() - 3));
  for (const std::string& chunk : bad) {
    std::string text = "previous";
    EXPECT_FALSE(vek_unpack_state_chunk(chunk.data(), static_cast<int>(chunk.size()), text))
        << chunk.substr(0, 16);
    EXPECT_TRUE(text.empty());
  }
  // A chunk written without the zero still unpacks to its whole text.
  const std::string no_zero = packed_header("KIVZ 12", "<vek-state/>");
  std::string text;
  ASSERT_TRUE(vek_unpack_state_chunk(no_zero.data(), static_cast<int>(no_zero.size()), text));
  EXPECT_EQ(text, "<vek-state/>");
}

}  // namespace
