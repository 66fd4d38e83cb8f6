/*
 * Builds a tree of items from the reader's callbacks with two stacks, one of open element names
 * and one of open item objects. A start tag pushes its name and, for patches, folders, presets,
 * links, performances and modules, a new object too. The matching end tag pops both and hands the
 * finished object to the item below it, or to the parser at the top level. Other elements push
 * only a name; they set fields of the innermost patch from attributes or have their text collected
 * by the innermost open object.
 */
#include "library/vek_xml_parser.h"

#include "kiv/services/kiv_attribute_map.h"
#include "library/vek_exchange_format.h"

namespace {

const std::string kNoName;

}  // namespace

VekXmlParser::VekXmlParser() : VekXml(kHoldsEverything) {}

VekXmlParser::~VekXmlParser() = default;

void VekXmlParser::Clear() {
  ClearItems();
  names_.clear();
  items_.clear();
  item_count_ = 0;
  version = app_version_major = app_version_minor = app_version_revision = 0;
  ForgetError();
}

bool VekXmlParser::Parse(std::istream& in) {
  names_.clear();
  items_.clear();
  tag_ = vek_exchange_tag();
  const bool parsed = Read(in);
  // Items still open when the parse stopped are incomplete: they are dropped.
  items_.clear();
  names_.clear();
  return parsed;
}

VekXml& VekXmlParser::Current() {
  // The cast gives both arms the same type, so the result is a reference to a live object and not
  // a copy.
  return items_.empty() ? static_cast<VekXml&>(*this) : *items_.back();
}

XmlPatch* VekXmlParser::CurrentPatch() {
  // Only the innermost item counts: inside a preset within a patch this is null, and patch-only
  // elements are then ignored.
  if (items_.empty() || items_.back()->GetKind() != VekXmlKind::kPatch) return nullptr;
  return static_cast<XmlPatch*>(items_.back().get());
}

const std::string& VekXmlParser::EnclosingName() const {
  return names_.size() >= 2 ? names_[names_.size() - 2] : kNoName;
}

void VekXmlParser::OnStartElement(const char* name, const char** attributes) {
  // Tested before the push, so the name stack never grows past kMaxDepth.
  if (names_.size() >= kMaxDepth) {
    Stop("elements nested too deeply");
    return;
  }
  if (names_.empty() && name != tag_) {
    Stop("its root element is <" + std::string(name) + ">, not <" + tag_ + ">");
    return;
  }
  names_.emplace_back(name);
  const std::string& element = names_.back();
  KivAttributeMap map = KivAttributeMap::KeepingUtf8();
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
      Stop("too many items");
      return;
    }
    items_.push_back(std::move(item));
    return;
  }

  XmlPatch* patch = CurrentPatch();
  if (names_.size() == 1) {
    version = map.GetInt("version", 1);
    app_version_major = map.GetInt("appversionmaj", 0);
    app_version_minor = map.GetInt("appversionmin", 0);
    app_version_revision = map.GetInt("appversionrev", 0);
  } else if ((element == "true" || element == "false") && EnclosingName() == "is-subpatch") {
    if (patch) patch->subpatch = element == "true";
  } else if (element == "patch-id" && EnclosingName() == "subpatches-used") {
    if (patch) {
      // References share the items' counter, so a long list of them inside one patch meets the
      // same limit.
      if (++item_count_ > kMaxItems) {
        Stop("too many items");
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

void VekXmlParser::OnEndElement(const char*) {
  // The name is moved out first because pop_back destroys the string.
  const std::string element = std::move(names_.back());
  names_.pop_back();
  if (element == "patch" || element == "folder" || element == "preset" ||
      element == "midilink" || element == "performance" || element == "module") {
    std::unique_ptr<VekXmlItem> item = std::move(items_.back());
    items_.pop_back();
    // Current() must run after the pop: it then yields the parent, whereas before it would yield
    // the finished item itself.
    Current().Adopt(std::move(item));
  } else {
    Current().EndTextElement(element);
  }
}

void VekXmlParser::OnCharacters(const char* text, int length) {
  if (names_.empty()) return;
  std::string* field = Current().TextField(names_.back());
  if (!field) return;  // white space between elements, or text nobody reads
  // Appending joins text that arrives in several calls.
  field->append(text, static_cast<size_t>(length));
}
