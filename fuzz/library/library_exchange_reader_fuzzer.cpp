// Exchange files come from other people. Each input is parsed as a document, and is also read
// as a file from disk, where input that starts with the gzip header is decompressed (under a
// small cap, so that bombs reach it quickly) and then parsed.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/vek_exchange_file.h"
#include "library/vek_xml_parser.h"

namespace {

constexpr size_t kCap = 1 << 20;

// Kept alive until the exit handler that removes the file has run.
const std::string& file_path() {
  static const std::string* path = [] {
    auto* made = new std::string(
        (std::filesystem::temp_directory_path() /
         ("library_exchange_reader_fuzzer-" + std::to_string(getpid()) + ".lxf"))
            .string());
    std::atexit([] { std::filesystem::remove(file_path()); });
    return made;
  }();
  return *path;
}

void parse(const std::string& text) {
  VekXmlParser parser;
  std::istringstream in(text);
  const bool parsed = parser.Parse(in);
  // A failed parse always says why.
  if (!parsed && parser.GetErrorText().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  parse(bytes);
  {
    std::ofstream out(file_path(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string text;
  const VekExchangeRead read = vek_read_exchange_file(file_path(), text, kCap);
  if (read == VekExchangeRead::kRead) {
    if (text.size() > kCap) std::abort();
    parse(text);
  } else if (!text.empty()) {
    std::abort();  // a refused file leaves nothing behind
  }
  return 0;
}
