#pragma once
// Feeds a document to expat in pieces of 512 bytes and hands its elements and text to the
// subclass. Documents come from outside (other people's files, host projects): entity
// declarations are refused, so nothing is ever loaded from outside the document and no entity
// expands, and a handler that fails stops the parse with its failure as the error instead of
// throwing through expat.

#include <istream>
#include <string>

class KivXmlReader {
 public:
  static constexpr int kPieceSize = 512;

  KivXmlReader() = default;
  virtual ~KivXmlReader() = default;
  KivXmlReader(const KivXmlReader&) = delete;
  KivXmlReader& operator=(const KivXmlReader&) = delete;

  // The error of the last read: expat's code (0 for none), its text (or the reason a handler
  // stopped the parse) and the line it was found on.
  int GetErrorCode() const { return error_code_; }
  const std::string& GetErrorText() const { return error_text_; }
  unsigned long GetErrorLine() const { return error_line_; }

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

  void* expat_ = nullptr;  // the running parser (XML_Parser)
  // An error of our own that stopped expat (the text replaces expat's "parsing aborted").
  std::string stop_reason_;
  int error_code_ = 0;
  std::string error_text_;
  unsigned long error_line_ = 0;
};
