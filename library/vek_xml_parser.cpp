#include "library/vek_xml_parser.h"

#include <expat.h>

#include <new>

#include "kiv/kiv_attribute_map.h"
#include "kiv/kiv_utf8_converter.h"
#include "library/vek_exchange_format.h"

namespace {

constexpr int kPieceSize = 512;

const std::string kNoName;

}  // namespace

// expat's callbacks. An exception must not cross expat's C frames: a handler that fails stops
// the parse with the failure as its error.
struct VekXmlParser::Handlers {
  static VekXmlParser& Of(void* user_data) { return *static_cast<VekXmlParser*>(user_data); }

  static void Stop(VekXmlParser& parser, const std::string& reason) {
    if (parser.stop_reason_.empty()) parser.stop_reason_ = reason;
    XML_StopParser(static_cast<XML_Parser>(parser.expat_), XML_FALSE);
  }

  // After a stop expat may still deliver a call or two (the end of an empty element): they are
  // ignored.
  template <class Work>
  static void Run(void* user_data, Work work) {
    VekXmlParser& parser = Of(user_data);
    if (!parser.stop_reason_.empty()) return;
    try {
      work(parser);
    } catch (const std::bad_alloc&) {
      Stop(parser, "out of memory");
    } catch (const std::exception& e) {
      Stop(parser, e.what());
    }
  }

  static void XMLCALL Start(void* user_data, const XML_Char* name, const XML_Char** attributes) {
    Run(user_data, [&](VekXmlParser& parser) { parser.OnStartElement(name, attributes); });
  }

  static void XMLCALL End(void* user_data, const XML_Char*) {
    Run(user_data, [&](VekXmlParser& parser) { parser.OnEndElement(); });
  }

  static void XMLCALL Characters(void* user_data, const XML_Char* text, int length) {
    Run(user_data, [&](VekXmlParser& parser) { parser.OnCharacters(text, length); });
  }

  // Exchange documents declare no entities; refusing them rules out entity expansion attacks.
  static void XMLCALL EntityDeclaration(void* user_data, const XML_Char*, int, const XML_Char*,
                                        int, const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*) {
    Stop(Of(user_data), "entity declarations are not allowed");
  }
};

VekXmlParser::VekXmlParser() : VekXml(kHoldsEverything) {}

VekXmlParser::~VekXmlParser() = default;

void VekXmlParser::Clear() {
  ClearItems();
  names_.clear();
  items_.clear();
  item_count_ = 0;
  version = app_version_major = app_version_minor = app_version_revision = 0;
  stop_reason_.clear();
  error_code_ = 0;
  error_text_.clear();
  error_line_ = 0;
}

bool VekXmlParser::Parse(std::istream& in) {
  names_.clear();
  items_.clear();
  tag_ = vek_exchange_tag();
  stop_reason_.clear();
  error_code_ = 0;
  error_text_.clear();
  error_line_ = 0;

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
  // Items still open when the parse stopped are incomplete: they are dropped.
  items_.clear();
  names_.clear();
  return parsed;
}

VekXml& VekXmlParser::Current() {
  return items_.empty() ? static_cast<VekXml&>(*this) : *items_.back();
}

XmlPatch* VekXmlParser::CurrentPatch() {
  if (items_.empty() || items_.back()->GetKind() != VekXmlKind::kPatch) return nullptr;
  return static_cast<XmlPatch*>(items_.back().get());
}

const std::string& VekXmlParser::EnclosingName() const {
  return names_.size() >= 2 ? names_[names_.size() - 2] : kNoName;
}

void VekXmlParser::OnStartElement(const char* name, const char** attributes) {
  if (names_.size() >= kMaxDepth) {
    Handlers::Stop(*this, "elements nested too deeply");
    return;
  }
  names_.emplace_back(name);
  const std::string& element = names_.back();
  KivAttributeMap map;
  map.Assign(attributes);

  std::unique_ptr<VekXmlItem> item;
  if (element == "patch") {
    item = std::make_unique<XmlPatch>(map);
  } else if (element == "folder") {
    item = std::make_unique<XmlFolder>(map);
  } else if (element == "preset") {
    item = std::make_unique<XmlPreset>(map);
  } else if (element == "midilink") {
    item = std::make_unique<XmlMidiLink>(map);
  } else if (element == "performance") {
    item = std::make_unique<XmlPerformance>(map);
  } else if (element == "module") {
    item = std::make_unique<XmlModule>(map);
  }
  if (item) {
    if (++item_count_ > kMaxItems) {
      Handlers::Stop(*this, "too many items");
      return;
    }
    items_.push_back(std::move(item));
    return;
  }

  XmlPatch* patch = CurrentPatch();
  if (element == tag_) {
    version = map.GetInt("version", 1);
    app_version_major = map.GetInt("appversionmaj", 0);
    app_version_minor = map.GetInt("appversionmin", 0);
    app_version_revision = map.GetInt("appversionrev", 0);
  } else if ((element == "true" || element == "false") && EnclosingName() == "is-subpatch") {
    if (patch) patch->subpatch = element == "true";
  } else if (element == "patch-id" && EnclosingName() == "subpatches-used") {
    if (patch) {
      if (++item_count_ > kMaxItems) {
        Handlers::Stop(*this, "too many items");
        return;
      }
      patch->used_subpatches.push_back(map.GetString("ref", ""));
    }
  } else if (element == "default-preset-id") {
    if (patch) {
      patch->default_preset = map.GetInt("ref", 0);
      patch->default_preset_ref = map.GetString("ref", "");
    }
  } else if (element == "default-midilink-id") {
    if (patch) {
      patch->default_midi_link = map.GetInt("ref", 0);
      patch->default_midi_link_ref = map.GetString("ref", "");
    }
  }
}

void VekXmlParser::OnEndElement() {
  const std::string element = std::move(names_.back());
  names_.pop_back();
  if (element == "patch" || element == "folder" || element == "preset" ||
      element == "midilink" || element == "performance" || element == "module") {
    std::unique_ptr<VekXmlItem> item = std::move(items_.back());
    items_.pop_back();
    Current().Adopt(std::move(item));
  } else {
    Current().EndTextElement(element);
  }
}

void VekXmlParser::OnCharacters(const char* text, int length) {
  if (names_.empty()) return;
  std::string* field = Current().TextField(names_.back());
  if (!field) return;  // white space between elements, or text nobody reads
  std::string local;
  KivUTF8Converter::Instance().Utf8ToAnsi(std::string(text, static_cast<size_t>(length)), local);
  field->append(local);
}
