#pragma once
// The element objects of a parsed exchange document: patches (instruments and sub-patches),
// folders, presets, MIDI link maps, performances and modules, each with its attributes, its
// texts and the items nested in it. Names and texts are UTF-8, as the document and the library
// hold them.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class KivAttributeMap;
class XmlPatch;
class XmlFolder;
class XmlPreset;
class XmlMidiLink;
class XmlPerformance;
class XmlModule;

// The kinds of item elements, and the elements that name them.
enum class VekXmlKind { kPatch, kFolder, kPreset, kMidiLink, kPerformance, kModule };

// The base of the parser and of every element object: the items nested in it, by kind. Which
// kinds an element holds depends on where the format lets items nest.
class VekXmlItem;

class VekXml {
 public:
  virtual ~VekXml();
  VekXml(const VekXml&) = delete;
  VekXml& operator=(const VekXml&) = delete;

  // The text field that character data of the named child element goes to, or null.
  virtual std::string* TextField(const std::string& element);
  // Called when that child element ends: fields read from text are converted.
  virtual void EndTextElement(const std::string& element);

  // Takes a finished item nested in this element; an item of a kind it does not hold is dropped
  // with what it holds.
  void Adopt(std::unique_ptr<VekXmlItem> item);
  // Frees every nested item.
  void ClearItems();

  std::vector<std::unique_ptr<XmlPatch>> patches;
  std::vector<std::unique_ptr<XmlFolder>> folders;
  std::vector<std::unique_ptr<XmlPreset>> presets;
  std::vector<std::unique_ptr<XmlMidiLink>> midi_links;
  std::vector<std::unique_ptr<XmlPerformance>> performances;
  std::vector<std::unique_ptr<XmlModule>> modules;

 protected:
  // The item kinds it holds, as a set of bits (1 << kind).
  static constexpr unsigned kHoldsEverything = 0x3F;
  explicit VekXml(unsigned held_kinds) : held_kinds_(held_kinds) {}

 private:
  unsigned held_kinds_;
};

// An item element.
class VekXmlItem : public VekXml {
 public:
  virtual VekXmlKind GetKind() const = 0;

 protected:
  using VekXml::VekXml;
};

// What patches, presets and MIDI link maps share: names, references and authored texts.
class XmlAuthoredItem : public VekXmlItem {
 public:
  std::string* TextField(const std::string& element) override;
  void EndTextElement(const std::string& element) override;

  std::string name = "Unknown";
  std::string reference_id;
  bool selected = false;
  bool presence_check = false;
  std::string author;
  std::string comment;
  std::string copyright;
  std::string source;
  std::string creation_date_text;
  std::string modification_date_text;
  // The dates as local time; all zero when the text gave none.
  std::tm creation_date{};
  std::tm modification_date{};

 protected:
  XmlAuthoredItem(unsigned held_kinds, const KivAttributeMap& attributes);
};

class XmlPatch : public XmlAuthoredItem {
 public:
  explicit XmlPatch(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kPatch; }
  std::string* TextField(const std::string& element) override;
  void EndTextElement(const std::string& element) override;

  bool subpatch = false;
  int num_inputs = 0;
  int num_outputs = 0;
  // The numbers at the start of the default items' references (0 when no digit leads), and the
  // references themselves.
  int default_preset = 0;
  int default_midi_link = 0;
  std::string default_preset_ref;
  std::string default_midi_link_ref;
  // The references of the sub-patches it uses.
  std::vector<std::string> used_subpatches;

 private:
  std::string num_inputs_text_;
  std::string num_outputs_text_;
};

class XmlPreset : public XmlAuthoredItem {
 public:
  explicit XmlPreset(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kPreset; }
};

class XmlMidiLink : public XmlAuthoredItem {
 public:
  explicit XmlMidiLink(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kMidiLink; }
};

class XmlPerformance : public VekXmlItem {
 public:
  explicit XmlPerformance(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kPerformance; }
  std::string* TextField(const std::string& element) override;

  std::string name = "Unknown";
  std::string reference_id;
  bool selected = false;
  int polyphony = 4;
  int pitch_wheel_range = 200;
  std::string fx_preset_name;
  std::string fx_preset_source;
  std::string fx_midi_name;
  std::string fx_midi_source;
  // The references of its instrument, preset and MIDI link map.
  std::string instrument_ref;
  std::string preset_ref;
  std::string midi_link_ref;
};

class XmlModule : public VekXmlItem {
 public:
  explicit XmlModule(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kModule; }
  std::string* TextField(const std::string& element) override;

  std::string name = "Unknown";  // the module's internal name
  bool selected = false;
  std::string category;
};

class XmlFolder : public VekXmlItem {
 public:
  explicit XmlFolder(const KivAttributeMap& attributes);
  VekXmlKind GetKind() const override { return VekXmlKind::kFolder; }

  std::string name = "Unknown";
  std::string reference_id;
  std::string kind = "Unknown";
  bool selected = false;
};
