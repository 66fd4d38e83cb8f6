#include "library/kiv_xml_reader.h"

#include <expat.h>

#include <exception>
#include <new>

// expat's callbacks. An exception must not cross expat's C frames: a handler that fails stops
// the parse with the failure as its error.
struct KivXmlReader::Handlers {
  static KivXmlReader& Of(void* user_data) { return *static_cast<KivXmlReader*>(user_data); }

  // After a stop expat may still deliver a call or two (the end of an empty element): they are
  // ignored.
  template <class Work>
  static void Run(void* user_data, Work work) {
    KivXmlReader& reader = Of(user_data);
    if (!reader.stop_reason_.empty()) return;
    try {
      work(reader);
    } catch (const std::bad_alloc&) {
      reader.Stop("out of memory");
    } catch (const std::exception& e) {
      reader.Stop(e.what());
    }
  }

  static void XMLCALL Start(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    Run(user_data, [&](KivXmlReader& reader) { reader.OnStartElement(name, attributes); });
  }

  static void XMLCALL End(void* user_data, const XML_Char* name) {
    Run(user_data, [&](KivXmlReader& reader) { reader.OnEndElement(name); });
  }

  static void XMLCALL Characters(void* user_data, const XML_Char* text, int length) {
    Run(user_data, [&](KivXmlReader& reader) { reader.OnCharacters(text, length); });
  }

  static void XMLCALL EntityDeclaration(void* user_data, const XML_Char*, int, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*) {
    Of(user_data).Stop("entity declarations are not allowed");
  }
};

void KivXmlReader::ForgetError() {
  stop_reason_.clear();
  error_code_ = 0;
  error_text_.clear();
  error_line_ = 0;
}

void KivXmlReader::Stop(const std::string& reason) {
  if (stop_reason_.empty()) stop_reason_ = reason;
  if (expat_) XML_StopParser(static_cast<XML_Parser>(expat_), XML_FALSE);
}

bool KivXmlReader::Read(std::istream& in) {
  ForgetError();
  XML_Parser expat = XML_ParserCreate(nullptr);
  if (!expat) {
    error_code_ = XML_ERROR_NO_MEMORY;
    error_text_ = XML_ErrorString(XML_ERROR_NO_MEMORY);
    return false;
  }
  expat_ = expat;
  XML_SetUserData(expat, this);
  XML_SetElementHandler(expat, Handlers::Start, Handlers::End);
  XML_SetCharacterDataHandler(expat, Handlers::Characters);
  XML_SetEntityDeclHandler(expat, Handlers::EntityDeclaration);

  bool parsed = true;
  for (;;) {
    void* buffer = XML_GetBuffer(expat, kPieceSize);
    if (!buffer) {
      parsed = false;
      break;
    }
    in.read(static_cast<char*>(buffer), kPieceSize);
    const int count = static_cast<int>(in.gcount());
    const bool final = count == 0;
    if (XML_ParseBuffer(expat, count, final) != XML_STATUS_OK) {
      parsed = false;
      break;
    }
    if (final) break;
  }
  if (!parsed) {
    error_code_ = XML_GetErrorCode(expat);
    error_text_ = stop_reason_.empty() ? XML_ErrorString(XML_GetErrorCode(expat)) : stop_reason_;
    error_line_ = XML_GetCurrentLineNumber(expat);
    if (error_code_ == XML_ERROR_NONE) error_code_ = XML_ERROR_NO_MEMORY;
  }
  XML_ParserFree(expat);
  expat_ = nullptr;
  return parsed;
}
