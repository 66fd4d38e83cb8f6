#include "vek/vek_xml_state_parser.h"

#include <cstring>
#include <sstream>

#include "kiv/services/kiv_attribute_map.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "library/kiv_db_values.h"

namespace {

// The element codes of the state document.
enum Code {
  kSkipped = 0,
  kState = 1,
  kDocument = 2,
  kPatch = 3,
  kPreset = 4,
  kMidiLink = 5,
  kPatchSource = 6,
  kPresetSource = 7,
  kMidiLinkSource = 8,
  kLockedData = 9,
  kPresetName = 10,
  kMidiLinkName = 11,
  kSeparator = 12,
  kBank = 13,
  kProgram = 14,
  kPerformance = 15,
  kPerformancePath = 16,
  kPerformanceName = 17,
  kPerformancePresetName = 18,
  kPerformancePresetData = 19,
  kPerformanceMidiLinkData = 20,
  kHostChanges = 21,
};

const char* const kElementNames[] = {
    nullptr,
    "vek-state",
    "document",
    "patch",
    "preset",
    "midilink",
    "patch_source",
    "preset_source",
    "midilink_source",
    "locked_data",
    "preset_name",
    "midilink_name",
    "separator",
    "vek-midi-bank",
    "vek-midi-program",
    "performance",
    "performance-path",
    "performance-name",
    "performance-preset-name",
    "performance-preset-data",
    "performance-midilink-data",
    "host_changes",
};

int CodeOf(const char* name) {
  for (int code = kState; code <= kHostChanges; ++code) {
    if (std::strcmp(name, kElementNames[code]) == 0) return code;
  }
  return kSkipped;
}

bool IsPathCode(int code) {
  return code == kPatch || code == kPreset || code == kMidiLink || code == kPerformancePath;
}

std::string FromUtf8(const std::string& utf8) {
  std::string local;
  KivUTF8Converter::Instance().Utf8ToAnsi(utf8, local);
  return local;
}

}  // namespace

VekXmlStateParser::VekXmlStateParser() = default;

VekXmlStateParser::~VekXmlStateParser() = default;

void VekXmlStateParser::Reset() {
  version = 1;
  midi_channel = 1;
  omni = true;
  polyphony = 8;
  documents.clear();
  performance.reset();
  bank.reset();
  open_.clear();
  pending_document_.reset();
  pending_performance_.reset();
  open_path_ = nullptr;
  ForgetError();
}

bool VekXmlStateParser::ParseText(const char* text, size_t length) {
  const size_t end = text ? strnlen(text, length) : 0;
  std::istringstream in(std::string(text ? text : "", end));
  return Parse(in);
}

bool VekXmlStateParser::Parse(std::istream& in) {
  open_.clear();
  pending_document_.reset();
  pending_performance_.reset();
  open_path_ = nullptr;
  const bool parsed = Read(in);
  if (!parsed) {
    kiv_trace(__FILE__, __LINE__, "XML error : %s at line %d.", GetErrorText().c_str(),
              static_cast<int>(GetErrorLine()));
  }
  // Elements still open when the parse stopped are incomplete: they are dropped.
  open_.clear();
  pending_document_.reset();
  pending_performance_.reset();
  open_path_ = nullptr;
  return parsed;
}

int VekXmlStateParser::PlaceCode(int code) const {
  const int parent = open_.empty() ? -1 : open_.back().code;
  switch (code) {
    case kState:
      return parent == -1 ? code : kSkipped;
    case kDocument:
      return parent == kState && documents.size() < kMaxDocuments ? code : kSkipped;
    case kPatch:
    case kPreset:
    case kMidiLink:
    case kPatchSource:
    case kPresetSource:
    case kMidiLinkSource:
    case kLockedData:
    case kPresetName:
    case kMidiLinkName:
    case kHostChanges:
      return parent == kDocument ? code : kSkipped;
    case kSeparator:
      return IsPathCode(parent) ? code : kSkipped;
    case kBank:
      return parent == -1 || parent == kState ? code : kSkipped;
    case kProgram:
      return parent == kBank ? code : kSkipped;
    case kPerformance:
      return parent == kState ? code : kSkipped;
    case kPerformancePath:
    case kPerformanceName:
    case kPerformancePresetName:
    case kPerformancePresetData:
    case kPerformanceMidiLinkData:
      return parent == kPerformance ? code : kSkipped;
    default:
      return kSkipped;
  }
}

void VekXmlStateParser::OnStartElement(const char* name, const char** attributes) {
  if (open_.size() >= kMaxDepth) {
    Stop("elements nested too deeply");
    return;
  }
  Frame frame{PlaceCode(CodeOf(name)), std::string(), -1};
  KivAttributeMap map;
  if (frame.code != kSkipped) map.Assign(attributes);

  switch (frame.code) {
    case kState:
      version = map.GetInt("version", 1);
      midi_channel = map.GetInt("midi-channel", 1);
      omni = map.GetBool("omni-mode", true);
      polyphony = map.GetInt("polyphony", 8);
      break;
    case kDocument:
      pending_document_ = std::make_unique<XmlDocument>();
      pending_document_->player = map.GetString("state", "player") != "builder";
      pending_document_->version = map.GetInt("version", 1);
      break;
    case kPatch:
    case kPreset:
    case kMidiLink: {
      std::unique_ptr<XmlPath>& path = frame.code == kPatch    ? pending_document_->patch
                                       : frame.code == kPreset ? pending_document_->preset
                                                               : pending_document_->midilink;
      path = std::make_unique<XmlPath>();
      open_path_ = path.get();
      break;
    }
    case kMidiLinkSource:
      pending_document_->has_midilink_source = true;
      break;
    case kLockedData:
      pending_document_->has_locked_data = true;
      break;
    case kBank:
      bank = std::make_unique<XmlVekMidiBank>();
      bank->current_program = map.GetInt("current-program", 1);
      break;
    case kProgram: {
      const int number = map.GetInt("number", 1);
      if (number < 1 || number > XmlVekMidiBank::kProgramCount) {
        frame.code = kSkipped;
        break;
      }
      frame.program_index = number - 1;
      VekMidiProgram& program = bank->programs[static_cast<size_t>(frame.program_index)];
      program.Set(map.GetString("name", VekMidiProgram::kEmptyName), std::string(),
                  map.GetBool("dirty", false), map.GetInt("database-key", 0),
                  kiv_parse_iso_date(map.GetString("database-date", "2006-02-19 23:30:00").c_str()),
                  map.GetString("session-id", "none"), map.GetBool("initialized", false));
      break;
    }
    case kPerformance:
      pending_performance_ = std::make_unique<XmlPerformanceState>();
      pending_performance_->polyphony = map.GetInt("polyphony", 4);
      pending_performance_->player = map.GetString("state", "player") != "builder";
      break;
    case kPerformancePath:
      pending_performance_->path = std::make_unique<XmlPath>();
      open_path_ = pending_performance_->path.get();
      break;
    default:
      break;
  }
  open_.push_back(std::move(frame));
}

void VekXmlStateParser::OnEndElement(const char*) {
  Frame frame = std::move(open_.back());
  open_.pop_back();
  switch (frame.code) {
    case kDocument:
      documents.push_back(std::move(pending_document_));
      break;
    case kPerformance:
      performance = std::move(pending_performance_);
      break;
    case kSeparator: {
      open_path_->names.push_back(open_path_->current);
      open_path_->current.clear();
      break;
    }
    case kPatch:
    case kPreset:
    case kMidiLink:
    case kPerformancePath:
      // Text after the last separator is not part of the path.
      open_path_->current.clear();
      open_path_ = nullptr;
      break;
    case kProgram: {
      VekMidiProgram& program = bank->programs[static_cast<size_t>(frame.program_index)];
      program.SetData(FromUtf8(frame.text));
      bank->present.set(static_cast<size_t>(frame.program_index));
      break;
    }
    default:
      if (std::string* text = DocumentText(frame.code)) {
        *text = FromUtf8(frame.text);
      } else if (std::string* performance_text = PerformanceText(frame.code)) {
        *performance_text = FromUtf8(frame.text);
      }
      break;
  }
}

void VekXmlStateParser::OnCharacters(const char* text, int length) {
  if (open_.empty()) return;
  Frame& frame = open_.back();
  if (IsPathCode(frame.code)) {
    open_path_->current.append(text, static_cast<size_t>(length));
  } else if (frame.code == kProgram || DocumentText(frame.code) || PerformanceText(frame.code)) {
    frame.text.append(text, static_cast<size_t>(length));
  }
}

std::string* VekXmlStateParser::DocumentText(int code) const {
  if (!pending_document_) return nullptr;
  switch (code) {
    case kPatchSource:
      return &pending_document_->patch_source;
    case kPresetSource:
      return &pending_document_->preset_source;
    case kMidiLinkSource:
      return &pending_document_->midilink_source;
    case kLockedData:
      return &pending_document_->locked_data;
    case kPresetName:
      return &pending_document_->preset_name;
    case kMidiLinkName:
      return &pending_document_->midilink_name;
    case kHostChanges:
      return &pending_document_->host_changes;
    default:
      return nullptr;
  }
}

std::string* VekXmlStateParser::PerformanceText(int code) const {
  if (!pending_performance_) return nullptr;
  switch (code) {
    case kPerformanceName:
      return &pending_performance_->name;
    case kPerformancePresetName:
      return &pending_performance_->preset_name;
    case kPerformancePresetData:
      return &pending_performance_->preset_data;
    case kPerformanceMidiLinkData:
      return &pending_performance_->midilink_data;
    default:
      return nullptr;
  }
}
