#pragma once
// Reads an exchange document into a tree of element objects (vek_xml_elements.h). Documents come
// from other people: besides what the XML reader refuses (kiv_xml_reader.h), a document whose
// root is not the exchange document's element is refused, and the nesting depth and the number
// of items are capped so that no document exhausts the stack or the memory.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "library/kiv_xml_reader.h"
#include "library/vek_exchange_format.h"
#include "library/vek_xml_elements.h"

class VekXmlParser : public VekXml, public KivXmlReader {
 public:
  // Open elements deeper than this, or more items (and used sub-patch references) than this,
  // end the parse with an error.
  static constexpr size_t kMaxDepth = kVekExchangeMaxDepth;
  static constexpr size_t kMaxItems = 250000;

  VekXmlParser();
  ~VekXmlParser() override;

  // Parses the whole stream: true when the document was read to its end. On an error the lists
  // keep the items completed before it, and the error is described by the getters below.
  bool Parse(std::istream& in);
  // Frees every element object and forgets the root's numbers and any error.
  void Clear();

  // The root element's numbers: all 0 until the root element was read; then the format version
  // (default 1) and the application version (each default 0).
  int version = 0;
  int app_version_major = 0;
  int app_version_minor = 0;
  int app_version_revision = 0;

 private:
  void OnStartElement(const char* name, const char** attributes) override;
  void OnEndElement(const char* name) override;
  void OnCharacters(const char* text, int length) override;
  // The innermost open element object (the parser itself when none is open).
  VekXml& Current();
  XmlPatch* CurrentPatch();
  // The name of the element that encloses the innermost open one, or empty.
  const std::string& EnclosingName() const;

  std::vector<std::string> names_;                   // open element names
  std::vector<std::unique_ptr<VekXmlItem>> items_;   // open item elements
  size_t item_count_ = 0;
  std::string tag_;  // the exchange document tag
};
