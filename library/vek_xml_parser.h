#pragma once
// Reads an exchange document into a tree of element objects (vek_xml_elements.h), with expat fed
// in pieces of 512 bytes. Documents come from other people: entity declarations are refused
// (nothing is ever loaded from outside the document), and the nesting depth and the number of
// items are capped so that no document exhausts the stack or the memory.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "library/vek_xml_elements.h"

class VekXmlParser : public VekXml {
 public:
  // Open elements deeper than this, or more items (and used sub-patch references) than this,
  // end the parse with an error.
  static constexpr size_t kMaxDepth = 256;
  static constexpr size_t kMaxItems = 250000;

  VekXmlParser();
  ~VekXmlParser() override;

  // Parses the whole stream: true when the document was read to its end. On an error the lists
  // keep the items completed before it, and the error is described by the getters below.
  bool Parse(std::istream& in);
  // Frees every element object and forgets the root's numbers and any error.
  void Clear();

  // The root element's numbers: all 0 until a root element of the exchange document tag was
  // read; then the version (default 1) and the application version (each default 0).
  int version = 0;
  int app_version_major = 0;
  int app_version_minor = 0;
  int app_version_revision = 0;

  // The error of the last parse: expat's code (0 for none), its text and the line it was found
  // on.
  int GetErrorCode() const { return error_code_; }
  const std::string& GetErrorText() const { return error_text_; }
  unsigned long GetErrorLine() const { return error_line_; }

 private:
  struct Handlers;

  void OnStartElement(const char* name, const char** attributes);
  void OnEndElement();
  void OnCharacters(const char* text, int length);
  // The innermost open element object (the parser itself when none is open).
  VekXml& Current();
  XmlPatch* CurrentPatch();
  // The name of the element that encloses the innermost open one, or empty.
  const std::string& EnclosingName() const;

  std::vector<std::string> names_;                   // open element names
  std::vector<std::unique_ptr<VekXmlItem>> items_;   // open item elements
  size_t item_count_ = 0;
  std::string tag_;  // the exchange document tag
  void* expat_ = nullptr;  // the running parser (XML_Parser)
  // An error of our own that stopped expat (the text replaces expat's "parsing aborted").
  std::string stop_reason_;
  int error_code_ = 0;
  std::string error_text_;
  unsigned long error_line_ = 0;
};
