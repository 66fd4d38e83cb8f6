#include "tests/hosts/vst/lyrant_program_bank.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "vek/vek_default_program.h"
#include "vek/vek_midi_program.h"
#include "vek/vek_state_chunk.h"
#include "vek/vek_xml_state.h"
#include "vek/vek_xml_state_parser.h"

namespace {

std::string ProgramText(int program) {
  std::string text = vek_default_program_text();
  const std::string line = "amplitude 0.5\n";
  const size_t at = text.find(line);
  if (at != std::string::npos) {
    std::ostringstream amplitude;
    amplitude << "amplitude " << lyrant_bank_amplitude(program) << "\n";
    text.replace(at, line.size(), amplitude.str());
  }
  return text;
}

}  // namespace

double lyrant_bank_amplitude(int program) { return 0.125 * (program + 1); }

double lyrant_amplitude_in(const std::string& text) {
  const size_t module = text.find("volume Volume");
  const size_t at = module == std::string::npos ? module : text.find("amplitude ", module);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 10);
}

std::vector<uint8_t> lyrant_bank_state(int current) {
  std::ostringstream out;
  out << "<vek-state version=\"3\" midi-channel=\"1\" omni-mode=\"true\" polyphony=\"8\">\n"
      << "<document type=\"lyrant\" version=\"2\">\n<midilink></midilink>\n"
      << "<midilink_name>Untitled Midi Links</midilink_name>\n"
      << "<midilink_source></midilink_source>\n</document>\n"
      << "<vek-midi-bank current-program=\"" << current << "\">\n";
  for (int number = 1; number <= kLyrantBankPrograms; ++number) {
    VekMidiProgram program;
    program.Set("P" + std::to_string(number), ProgramText(number), false, 0,
                vek_program_default_date(), "bank-test", true);
    program.WriteXml(out, number);
  }
  out << "</vek-midi-bank>\n</vek-state>\n";
  const std::string text = out.str();
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string lyrant_check_bank(const std::vector<uint8_t>& chunk) {
  std::string text;
  if (!vek_unpack_state_chunk(chunk.data(), static_cast<int>(chunk.size()), text)) {
    return "the chunk does not unpack";
  }
  VekXmlStateParser state;
  if (!state.ParseText(text.data(), text.size()) || !state.bank) return "no bank in the state";
  std::string wrong;
  for (int number = 1; number <= kLyrantBankPrograms; ++number) {
    const VekMidiProgram& program = state.bank->programs[static_cast<size_t>(number - 1)];
    const double amplitude = lyrant_amplitude_in(program.GetData());
    if (program.GetName() != "P" + std::to_string(number) ||
        std::fabs(amplitude - lyrant_bank_amplitude(number)) > 1e-6) {
      wrong += "program " + std::to_string(number) + " is named " + program.GetName() +
               " and plays " + std::to_string(amplitude) + "; ";
    }
  }
  return wrong;
}

double lyrant_soak_seconds(double default_seconds) {
  const char* text = std::getenv("LYRANT_SOAK_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  return seconds > 0.0 ? seconds : default_seconds;
}
