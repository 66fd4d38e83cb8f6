// The stored program bank and the bank inside a host's state are outside input: whatever they
// hold, reading stays in bounds, and what the bank writes of itself reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vek/vek_midi_bank.h"
#include "vek/vek_xml_state_parser.h"

namespace {

std::string Written(const VekMidiBank& bank) {
  std::ostringstream out;
  bank.WriteXml(out, false);
  return out.str();
}

// Reads the text as a stored bank and answers what the bank then writes.
std::string ReadAndWrite(const std::string& text, bool from_state) {
  VekXmlStateParser parser;
  parser.ParseText(text.data(), text.size());
  VekMidiBank bank(VekMidiBank::kProgramCount, nullptr);
  if (parser.bank) {
    if (from_state) {
      bank.ApplyState(*parser.bank);
    } else {
      bank.ApplyStored(*parser.bank);
    }
  }
  return Written(bank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Half the inputs go in as a host state's bank, half as the stored bank.
  const bool from_state = size % 2 == 1;
  // The first writing settles what XML cannot carry (white space in attributes, controls); from
  // then on the text is stable.
  const std::string first = ReadAndWrite(ReadAndWrite(text, from_state), from_state);
  VekXmlStateParser parser;
  if (!parser.ParseText(first.data(), first.size())) std::abort();
  if (ReadAndWrite(first, from_state) != first) std::abort();
  return 0;
}
