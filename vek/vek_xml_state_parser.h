#pragma once
// Reads a vek-state document (or the stored program bank, whose root is vek-midi-bank) into the
// objects of vek_xml_state.h.
//
// The document comes from host projects: besides what the XML reader refuses (kiv_xml_reader.h),
// every element is taken only in its place (a document inside vek-state, a path or text inside a
// document, a separator inside a path, a program inside a bank, ...) and anything out of place is
// skipped with its content; numbers are kept as read and checked by whoever applies them;
// nesting and the number of documents are capped.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "library/kiv_xml_reader.h"
#include "vek/vek_xml_state.h"

class VekXmlStateParser : public VekXmlState, public KivXmlReader {
 public:
  // Elements open deeper than this end the parse with an error.
  static constexpr size_t kMaxDepth = 64;
  // Documents after this many are skipped (a state holds one; legacy states a few).
  static constexpr size_t kMaxDocuments = 64;

  VekXmlStateParser();
  ~VekXmlStateParser() override;
  VekXmlStateParser(const VekXmlStateParser&) = delete;
  VekXmlStateParser& operator=(const VekXmlStateParser&) = delete;

  // Parses the stream to its end: true for a well-formed document. On an error its text and line
  // go to the diagnostic hook and the objects completed before it stay.
  bool Parse(std::istream& in);
  // Parses the text up to its first zero byte.
  bool ParseText(const char* text, size_t length);
  // Deletes every parsed object and returns the header to its defaults.
  void Reset();

  // The vek-state header, as read (defaults when absent).
  int version = 1;
  int midi_channel = 1;
  bool omni = true;
  int polyphony = 8;

  // Completed documents in document order.
  std::vector<std::unique_ptr<XmlDocument>> documents;
  // The last completed performance; null when there was none.
  std::unique_ptr<XmlPerformanceState> performance;
  // The last bank element's programs (those completed); null when there was none.
  std::unique_ptr<XmlVekMidiBank> bank;

 private:
  // One open element: its code (0 for one that is skipped), its character data in UTF-8, and
  // for a program the index of the entry it fills.
  struct Frame {
    int code;
    std::string text;
    int program_index;
  };

  void OnStartElement(const char* name, const char** attributes) override;
  void OnEndElement(const char* name) override;
  void OnCharacters(const char* text, int length) override;
  // The code the element takes where it stands (0 when out of place or unknown).
  int PlaceCode(int code) const;
  std::string* DocumentText(int code) const;
  std::string* PerformanceText(int code) const;

  std::vector<Frame> open_;
  std::unique_ptr<XmlDocument> pending_document_;
  std::unique_ptr<XmlPerformanceState> pending_performance_;
  XmlPath* open_path_ = nullptr;
};
