#pragma once
// Feeds a document to expat in pieces and hands its elements and text to the subclass.
// Documents come from outside (other people's files, host projects), so the reader refuses:
//   - entity declarations, so nothing is ever loaded from outside the document and no entity
//     expands, and a reference to an entity that is not one of XML's five predefined ones (a
//     document that names an external DTD would otherwise have expat drop it silently);
//   - anything longer than its maximum below. A single long token (an attribute value, a
//     comment, a name) is scanned again by expat each time a piece arrives, which some expat
//     versions do in quadratic time: the reader stops at once when the markup that expat holds
//     unfinished grows past its maximum, whatever the expat version.
// A handler that fails stops the parse with its failure as the error instead of throwing
// through expat.

#include <cstdint>
#include <istream>
#include <string>

class KivXmlReader {
 public:
  // Bytes handed to expat at a time.
  static constexpr int kPieceSize = 16 * 1024;
  // The longest element or attribute name, attribute value, piece of markup (a tag with its
  // attributes, a comment, a processing instruction, a declaration) and text between two tags,
  // in bytes.
  static constexpr size_t kMaxNameLength = 1024;
  static constexpr size_t kMaxAttributeLength = 64 * 1024;
  static constexpr size_t kMaxMarkupLength = 256 * 1024;
  static constexpr size_t kMaxTextLength = 16 * 1024 * 1024;

  KivXmlReader() = default;
  virtual ~KivXmlReader() = default;
  KivXmlReader(const KivXmlReader&) = delete;
  KivXmlReader& operator=(const KivXmlReader&) = delete;

  // The error of the last read: expat's code (0 for none), its text (or the reason the reader
  // or a handler stopped the parse) and the line it was found on.
  int GetErrorCode() const { return error_code_; }
  const std::string& GetErrorText() const { return error_text_; }
  unsigned long GetErrorLine() const { return error_line_; }
  // How many bytes of the last read's document were handed to expat.
  uint64_t GetBytesParsed() const { return bytes_parsed_; }

 protected:
  // Reads the whole stream: true when the document was read to its end.
  bool Read(std::istream& in);
  // Forgets the error of the last read.
  void ForgetError();
  // From a handler: ends the parse with the reason as its error; later calls are not made.
  void Stop(const std::string& reason);

  virtual void OnStartElement(const char* name, const char** attributes) = 0;
  virtual void OnEndElement(const char* name) = 0;
  virtual void OnCharacters(const char* text, int length) = 0;

 private:
  struct Handlers;

  // Stops the parse when the markup expat holds unfinished is longer than its maximum.
  void CheckUnfinishedMarkup();
  // Stops the parse when the start tag expat reports names an entity that is not declared.
  void CheckReferences();

  void* expat_ = nullptr;  // the running parser (XML_Parser)
  // An error of our own that stopped expat (the text replaces expat's "parsing aborted").
  std::string stop_reason_;
  int error_code_ = 0;
  std::string error_text_;
  unsigned long error_line_ = 0;
  uint64_t bytes_parsed_ = 0;
  size_t text_length_ = 0;  // of the text since the last tag
};
