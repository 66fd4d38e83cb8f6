#pragma once
// The lines of the vek-state document that hosts keep in their projects (version 3): the
// header, one document element, the program bank and the end. Texts go in as XML-escaped UTF-8;
// numbers are written in the "C" rules whatever the process's locale.

#include <ostream>
#include <string>
#include <vector>

class KivDbRowPtr;
struct VekQueuedChange;

// The XML declaration, the document type and the opening vek-state tag with its version 3,
// MIDI channel, omni mode and polyphony.
void vek_write_state_header(std::ostream& out, int midi_channel, bool omni, int polyphony);
// The closing tag.
void vek_write_state_footer(std::ostream& out);

// What a document writes of itself (texts in the local code page).
struct VekDocumentStateLines {
  const KivDbRowPtr* midilink_node = nullptr;  // the tree node of its MIDI link map, or none
  std::string midilink_name;
  // The MIDI-link text, written when the links are not kept in the library.
  const std::string* midilink_source = nullptr;
  // The synth's state text, written when the synth could write it.
  const std::string* locked_data = nullptr;
  // Changes a host made that the synth's state text does not hold yet.
  const std::vector<VekQueuedChange>* host_changes = nullptr;
};

// The document element: its opening tag (type "lyrant", version 2), the MIDI-link path, the
// MIDI-links name, the MIDI-link text when given, the synth's state when given, the host's
// changes when given (one "module parameter position" line each), the closing tag.
void vek_write_document_element(std::ostream& out, const VekDocumentStateLines& lines);

// A text of the local code page as XML character data or attribute value: converted to UTF-8,
// XML-escaped, and with the control characters that XML cannot hold (all below the blank but
// tab, line feed and carriage return) written as '?', so that whatever a name holds, the
// document stays readable.
std::string vek_xml_text(const std::string& local_text);

// <name>text</name> on one line, the text as vek_xml_text gives it.
void vek_write_text_element(std::ostream& out, const char* name, const std::string& local_text);
