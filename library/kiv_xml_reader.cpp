#include "library/kiv_xml_reader.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <new>

namespace {

XML_Parser parser_of(void* expat) { return static_cast<XML_Parser>(expat); }

std::string too_long(const char* what, size_t maximum) {
  return std::string(what) + " longer than " + std::to_string(maximum) + " bytes";
}

// The characters of a start tag as expat read it, one per code unit: the bytes of an 8-bit
// encoding (UTF-8, ISO-8859-1, US-ASCII), or each UTF-16 unit with everything beyond ASCII as
// 0x80. Enough to find entity references, whose delimiters are ASCII.
std::string markup_characters(const char* raw, size_t size) {
  const bool utf16 = std::memchr(raw, 0, size) != nullptr && size >= 2;
  if (!utf16) return std::string(raw, size);
  const bool little_endian = raw[1] == 0;  // the tag starts with '<'
  std::string characters;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const unsigned char low = static_cast<unsigned char>(little_endian ? raw[i] : raw[i + 1]);
    const unsigned char high = static_cast<unsigned char>(little_endian ? raw[i + 1] : raw[i]);
    characters += high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80';
  }
  return characters;
}

// The first entity reference in the characters that names no predefined entity (character
// references are fine); false when there is none.
bool find_undeclared_reference(const std::string& characters, std::string& name) {
  for (size_t at = characters.find('&'); at != std::string::npos;
       at = characters.find('&', at + 1)) {
    const size_t end = characters.find(';', at);
    if (end == std::string::npos) return false;
    const std::string reference = characters.substr(at + 1, end - at - 1);
    if (!reference.empty() && reference[0] == '#') continue;
    if (reference == "amp" || reference == "lt" || reference == "gt" || reference == "apos" ||
        reference == "quot") {
      continue;
    }
    name = reference;
    return true;
  }
  return false;
}

}  // namespace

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
    Run(user_data, [&](KivXmlReader& reader) {
      reader.text_length_ = 0;
      if (std::strlen(name) > kMaxNameLength) {
        return reader.Stop(too_long("a name", kMaxNameLength));
      }
      for (const XML_Char** pair = attributes; pair && pair[0] && pair[1]; pair += 2) {
        if (std::strlen(pair[0]) > kMaxNameLength) {
          return reader.Stop(too_long("a name", kMaxNameLength));
        }
        if (std::strlen(pair[1]) > kMaxAttributeLength) {
          return reader.Stop(too_long("an attribute value", kMaxAttributeLength));
        }
      }
      reader.CheckReferences();
      if (reader.stop_reason_.empty()) reader.OnStartElement(name, attributes);
    });
  }

  static void XMLCALL End(void* user_data, const XML_Char* name) {
    Run(user_data, [&](KivXmlReader& reader) {
      reader.text_length_ = 0;
      reader.OnEndElement(name);
    });
  }

  static void XMLCALL Characters(void* user_data, const XML_Char* text, int length) {
    Run(user_data, [&](KivXmlReader& reader) {
      reader.text_length_ += static_cast<size_t>(length);
      if (reader.text_length_ > kMaxTextLength) {
        return reader.Stop(too_long("a text", kMaxTextLength));
      }
      reader.OnCharacters(text, length);
    });
  }

  static void XMLCALL EntityDeclaration(void* user_data, const XML_Char*, int, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*) {
    Of(user_data).Stop("entity declarations are not allowed");
  }

  // A reference in text to an entity nobody declared (expat skips it when the document names an
  // external DTD).
  static void XMLCALL SkippedEntity(void* user_data, const XML_Char* name, int) {
    Of(user_data).Stop(std::string("the entity &") + name + "; is not declared");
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
  if (expat_) XML_StopParser(parser_of(expat_), XML_FALSE);
}

void KivXmlReader::CheckUnfinishedMarkup() {
  // Outside its callbacks expat's position is just past its last parse event: what follows is
  // the token it could not finish yet.
  const XML_Index finished = XML_GetCurrentByteIndex(parser_of(expat_));
  const uint64_t done = finished > 0 ? static_cast<uint64_t>(finished) : 0;
  if (bytes_parsed_ > done && bytes_parsed_ - done > kMaxMarkupLength) {
    Stop(too_long("a tag, comment or declaration", kMaxMarkupLength));
  }
}

void KivXmlReader::CheckReferences() {
  // expat drops a reference to an undeclared entity from an attribute value without telling
  // (when the document names an external DTD); no entity can be declared here, so the start
  // tag as written must refer to predefined entities only.
  XML_Parser expat = parser_of(expat_);
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(expat, &offset, &size);
  const int count = XML_GetCurrentByteCount(expat);
  if (!context || count <= 0 || offset < 0 || offset > size || count > size - offset) return;
  std::string name;
  if (find_undeclared_reference(markup_characters(context + offset, static_cast<size_t>(count)),
                                name)) {
    Stop("the entity &" + name + "; is not declared");
  }
}

bool KivXmlReader::Read(std::istream& in) {
  ForgetError();
  bytes_parsed_ = 0;
  text_length_ = 0;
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
  XML_SetSkippedEntityHandler(expat, Handlers::SkippedEntity);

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
    bytes_parsed_ += static_cast<uint64_t>(count);
    if (XML_ParseBuffer(expat, count, final) != XML_STATUS_OK) {
      parsed = false;
      break;
    }
    if (final) break;
    CheckUnfinishedMarkup();
    if (!stop_reason_.empty()) {
      parsed = false;
      break;
    }
  }
  if (!parsed) {
    error_code_ = XML_GetErrorCode(expat);
    error_text_ = stop_reason_.empty() ? XML_ErrorString(XML_GetErrorCode(expat)) : stop_reason_;
    error_line_ = XML_GetCurrentLineNumber(expat);
    if (error_code_ == XML_ERROR_NONE) error_code_ = XML_ERROR_ABORTED;
  }
  XML_ParserFree(expat);
  expat_ = nullptr;
  return parsed;
}
