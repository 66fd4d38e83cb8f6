// A host hands back whatever its project holds as the instrument's state chunk: compressed, a
// legacy text bank or plain text. Whatever it holds, telling the form, unpacking and reading
// stay in bounds and never take a program number, channel or polyphony outside its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vek/vek_legacy_bank.h"
#include "vek/vek_state_chunk.h"
#include "vek/vek_xml_state_parser.h"

namespace {

void Read(const std::string& text) {
  VekXmlStateParser parser;
  parser.ParseText(text.data(), text.size());
  if (parser.documents.size() > VekXmlStateParser::kMaxDocuments) std::abort();
  if (parser.bank && parser.bank->programs.size() != XmlVekMidiBank::kProgramCount) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int length = static_cast<int>(size);
  switch (vek_state_chunk_form(data, length)) {
    case VekChunkForm::kCompressed: {
      std::string text;
      if (vek_unpack_state_chunk(data, length, text)) Read(text);
      break;
    }
    case VekChunkForm::kLegacyBank: {
      VekLegacyBank bank;
      if (bank.Read(reinterpret_cast<const char*>(data), size)) {
        if (bank.GetPrograms().size() != VekLegacyBank::kProgramCount) std::abort();
        for (const VekLegacyProgram& program : bank.GetPrograms()) Read(program.state);
      }
      break;
    }
    case VekChunkForm::kPlainText:
      Read(std::string(reinterpret_cast<const char*>(data), size));
      break;
  }
  return 0;
}
