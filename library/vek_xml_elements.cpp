/*
 * Turns the elements of an exchange document into objects: constructors read the attributes,
 * TextField picks the string that a child element's text goes to, and EndTextElement converts
 * texts that stand for dates or numbers. The text must therefore be stored between those two
 * calls. Finished nested items are handed to their parent through Adopt, which sorts them into one
 * list per kind and uses the mask given at construction to decide what the parent may hold.
 */
#include "library/vek_xml_elements.h"

#include "kiv/services/kiv_attribute_map.h"
#include "kiv/services/kiv_text_encoding.h"
#include "library/kiv_db_values.h"

namespace {

// The enumerator's position is its bit, so the six kinds fill 0x3F, the value of kHoldsEverything;
// a seventh kind needs that mask widened.
constexpr unsigned bit(VekXmlKind kind) { return 1u << static_cast<unsigned>(kind); }

// A patch holds its sub-patches, folders, presets and MIDI link maps.
constexpr unsigned kPatchKinds = bit(VekXmlKind::kPatch) | bit(VekXmlKind::kFolder) |
                                 bit(VekXmlKind::kPreset) | bit(VekXmlKind::kMidiLink);
// Folder, preset and MIDI link give 2 + 4 + 8 = 14; bit 1 for patches is left out, so a patch
// nested directly in a module is dropped.
constexpr unsigned kModuleKinds =
    bit(VekXmlKind::kFolder) | bit(VekXmlKind::kPreset) | bit(VekXmlKind::kMidiLink);

template <class Item>
void adopt_into(std::vector<std::unique_ptr<Item>>& list, std::unique_ptr<VekXmlItem> item) {
  // The cast is unchecked: Item must be the class that the item's GetKind stands for, which the
  // switch in Adopt ensures. Ownership passes straight from one unique_ptr to the other.
  list.push_back(std::unique_ptr<Item>(static_cast<Item*>(item.release())));
}

}  // namespace

// Defined where the item classes are complete, as deleting the lists' elements requires.
VekXml::~VekXml() = default;

std::string* VekXml::TextField(const std::string&) { return nullptr; }

void VekXml::EndTextElement(const std::string&) {}

void VekXml::Adopt(std::unique_ptr<VekXmlItem> item) {
  // The item is held by value, so returning here destroys it and everything nested in it.
  if (!(held_kinds_ & bit(item->GetKind()))) return;
  switch (item->GetKind()) {
    case VekXmlKind::kPatch: adopt_into(patches, std::move(item)); break;
    case VekXmlKind::kFolder: adopt_into(folders, std::move(item)); break;
    case VekXmlKind::kPreset: adopt_into(presets, std::move(item)); break;
    case VekXmlKind::kMidiLink: adopt_into(midi_links, std::move(item)); break;
    case VekXmlKind::kPerformance: adopt_into(performances, std::move(item)); break;
    case VekXmlKind::kModule: adopt_into(modules, std::move(item)); break;
  }
}

// Pointers into the nested items, including those TextField returned, dangle after this.
void VekXml::ClearItems() {
  patches.clear();
  folders.clear();
  presets.clear();
  midi_links.clear();
  performances.clear();
  modules.clear();
}

XmlAuthoredItem::XmlAuthoredItem(unsigned held_kinds, const KivAttributeMap& attributes)
    : VekXmlItem(held_kinds),
      name(attributes.GetString("name", "Unknown")),
      reference_id(attributes.GetString("id", "")),
      selected(attributes.GetBool("is-selected", false)),
      presence_check(attributes.GetBool("check-presence-on-import", false)) {}

// Dates go to a text field first and reach their tm fields only in EndTextElement.
std::string* XmlAuthoredItem::TextField(const std::string& element) {
  if (element == "author") return &author;
  if (element == "comment") return &comment;
  if (element == "copyright") return &copyright;
  if (element == "source") return &source;
  if (element == "creation-date") return &creation_date_text;
  if (element == "modification-date") return &modification_date_text;
  return nullptr;
}

void XmlAuthoredItem::EndTextElement(const std::string& element) {
  if (element == "creation-date") creation_date = kiv_parse_iso_date(creation_date_text.c_str());
  if (element == "modification-date") {
    modification_date = kiv_parse_iso_date(modification_date_text.c_str());
  }
}

XmlPatch::XmlPatch(const KivAttributeMap& attributes)
    : XmlAuthoredItem(kPatchKinds, attributes),
      subpatch(attributes.GetBool("is-subpatch", false)) {}

std::string* XmlPatch::TextField(const std::string& element) {
  if (element == "num-inputs") return &num_inputs_text_;
  if (element == "num-outputs") return &num_outputs_text_;
  // Names that are not the patch's own fall through to the shared author, comment and date fields.
  return XmlAuthoredItem::TextField(element);
}

void XmlPatch::EndTextElement(const std::string& element) {
  if (element == "num-inputs") num_inputs = kiv_atoi(num_inputs_text_.c_str());
  if (element == "num-outputs") num_outputs = kiv_atoi(num_outputs_text_.c_str());
  // Without this call a patch's dates would stay zero.
  XmlAuthoredItem::EndTextElement(element);
}

// A mask of 0 makes Adopt drop any item nested in a preset.
XmlPreset::XmlPreset(const KivAttributeMap& attributes) : XmlAuthoredItem(0, attributes) {}

XmlMidiLink::XmlMidiLink(const KivAttributeMap& attributes) : XmlAuthoredItem(0, attributes) {}

XmlPerformance::XmlPerformance(const KivAttributeMap& attributes)
    : VekXmlItem(0),
      name(attributes.GetString("name", "Unknown")),
      reference_id(attributes.GetString("id", "")),
      selected(attributes.GetBool("is-selected", false)),
      polyphony(attributes.GetInt("polyphony", 4)),
      pitch_wheel_range(attributes.GetInt("pitch-wheel-range", 200)) {}

// All these fields stay strings, so no EndTextElement override is needed.
std::string* XmlPerformance::TextField(const std::string& element) {
  if (element == "fx-preset-name") return &fx_preset_name;
  if (element == "fx-preset-source") return &fx_preset_source;
  if (element == "fx-midi-name") return &fx_midi_name;
  if (element == "fx-midi-source") return &fx_midi_source;
  if (element == "instrument-id") return &instrument_ref;
  if (element == "preset-id") return &preset_ref;
  if (element == "midi-link-id") return &midi_link_ref;
  return nullptr;
}

XmlModule::XmlModule(const KivAttributeMap& attributes)
    : VekXmlItem(kModuleKinds),
      name(attributes.GetString("name", "Unknown")),
      selected(attributes.GetBool("is-selected", false)) {}

std::string* XmlModule::TextField(const std::string& element) {
  return element == "category" ? &category : nullptr;
}

// Folders take every kind, other folders included, so they nest to any depth; the type attribute
// is kept as text and does not narrow what Adopt accepts.
XmlFolder::XmlFolder(const KivAttributeMap& attributes)
    : VekXmlItem(kHoldsEverything),
      name(attributes.GetString("name", "Unknown")),
      reference_id(attributes.GetString("id", "")),
      kind(attributes.GetString("type", "Unknown")),
      selected(attributes.GetBool("is-selected", false)) {}
