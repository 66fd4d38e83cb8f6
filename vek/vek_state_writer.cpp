#include "vek/vek_state_writer.h"

#include "kiv/services/kiv_text_encoding.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "library/kiv_db_row.h"
#include "library/vek_db_tree.h"

void vek_write_state_header(std::ostream& out, int midi_channel, bool omni, int polyphony) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!DOCTYPE vek-state SYSTEM \"vek-state.dtd\">\n"
      << "<vek-state version=\"3\" midi-channel=\"" << std::to_string(midi_channel)
      << "\" omni-mode=\"" << (omni ? "true" : "false") << "\" polyphony=\""
      << std::to_string(polyphony) << "\">\n";
}

void vek_write_state_footer(std::ostream& out) { out << "</vek-state>\n"; }

std::string vek_xml_text(const std::string& local_text) {
  std::string utf8;
  KivUTF8Converter::Instance().AnsiToUtf8(local_text, utf8);
  for (char& c : utf8) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  }
  std::string escaped;
  kiv_xml_escape(utf8, escaped);
  return escaped;
}

void vek_write_text_element(std::ostream& out, const char* name, const std::string& local_text) {
  out << '<' << name << '>' << vek_xml_text(local_text) << "</" << name << ">\n";
}

void vek_write_document_element(std::ostream& out, const VekDocumentStateLines& lines) {
  out << "<document type=\"lyrant\" version=\"2\">\n<midilink>";
  if (lines.midilink_node && *lines.midilink_node) {
    lines.midilink_node->As<VekDbTree>()->WritePath(out);
  }
  out << "</midilink>\n";
  vek_write_text_element(out, "midilink_name", lines.midilink_name);
  if (lines.midilink_source) vek_write_text_element(out, "midilink_source", *lines.midilink_source);
  if (lines.locked_data) vek_write_text_element(out, "locked_data", *lines.locked_data);
  out << "</document>\n";
}
