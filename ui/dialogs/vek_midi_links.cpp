/*
 * Copies a document's MIDI links into a list of entries, lets them be edited or flagged as
 * removed, and replays the result onto the document. Edit turns an entry's 0..1 range into
 * track-bar positions, runs an editor on them and takes its results back through the entry's
 * setters, whose modified flag tells whether anything changed. Removal only sets a flag, so entry
 * indexes stay stable while a list shows them. The document's links are not touched until Apply,
 * which finds them by the values they were loaded with.
 */
#include "ui/dialogs/vek_midi_links.h"

#include <cmath>

#include "kiv/services/kiv_names.h"
#include "modular/parameter.h"
#include "modular/synth.h"
#include "modular/modular.h"
#include "ui/dialogs/midi_controller_names.h"
#include "vek/synth_document.h"
#include "vek/vek_processing_guard.h"

namespace {

constexpr int kLastPosition = 127;

// The way back from PositionOf is not exact: 0.5 becomes lround(63.5) = 64, and 64 / 127 is about
// 0.504. That is why Edit compares positions and does not convert an unmoved range.
float ValueOf(int position) { return static_cast<float>(position) / kLastPosition; }

}  // namespace

// The setters only raise the flag and never clear it: going from 7 to 10 and back to 7 leaves the
// entry modified.
void MidiLinkInfo::SetController(int controller) {
  if (controller != controller_) modified = true;
  controller_ = controller;
}

void MidiLinkInfo::SetChannel(int channel) {
  if (channel != channel_) modified = true;
  channel_ = channel;
}

void MidiLinkInfo::SetMinimum(float minimum) {
  if (minimum != minimum_) modified = true;
  minimum_ = minimum;
}

void MidiLinkInfo::SetMaximum(float maximum) {
  if (maximum != maximum_) modified = true;
  maximum_ = maximum;
}

VekMidiLinkEdit::~VekMidiLinkEdit() = default;

int VekMidiLinkEdit::PositionOf(float value) {
  // The negated test also sends NaN to position 0, where a plain "value <= 0" would let it through
  // to lround.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return kLastPosition;
  return static_cast<int>(std::lround(value * kLastPosition));
}

std::string VekMidiLinkEdit::FormatValue(int position) const {
  if (!formatter_) return std::to_string(position);
  // This moves the formatter itself, which is the editor's own clone, so the synth's parameter
  // keeps its value while a bar is dragged.
  formatter_->SetPosition(position);
  return formatter_->GetDisplayText();
}

VekMidiLinks::VekMidiLinks(KivWindowHandle owner, SynthDocument* document, MidiContext* context)
    : context_(context), owner_(owner), document_(document) {
  std::vector<VekMidiLinkInfo> collected;
  // Without a document nothing is collected, so the loop below, which uses document_ unchecked,
  // does not run.
  if (document_) document_->CollectMidiLinks(collected);
  for (const VekMidiLinkInfo& link : collected) {
    MidiLinkInfo entry;
    VekParameterInfo parameter;
    if (document_->FindParameterInfo(link.link.type_name, link.link.parameter_id, parameter)) {
      entry.parameter_name = parameter.name;
    }
    // A parameter the document cannot describe keeps an empty name and is shown by its number, so
    // id 12 appears as "12".
    entry.parameter_display_name =
        entry.parameter_name.empty() ? std::to_string(link.link.parameter_id) : entry.parameter_name;
    entry.module_path = link.link.path;
    entry.module_name = link.link.path.empty() ? link.link.instance_name : link.link.path.back();
    entry.module_display_name = kiv_strip_uuid_prefix(entry.module_name);
    // The stripped path is for display; module_path keeps the elements as stored, because lookups
    // and Apply pass it on.
    for (const std::string& element : entry.module_path) {
      entry.display_path.push_back(kiv_strip_uuid_prefix(element));
    }
    // The loaded values stay as they are through later edits, so the document's link can still be
    // found after its controller or channel was changed here.
    entry.parameter_id = entry.loaded_parameter_id = link.link.parameter_id;
    entry.controller_ = entry.loaded_controller = link.link.controller;
    entry.channel_ = entry.loaded_channel = link.link.channel;
    // Written directly and not through the setters, which would flag a freshly loaded entry as
    // modified.
    entry.minimum_ = link.link.minimum;
    entry.maximum_ = link.link.maximum;
    links_.push_back(std::move(entry));
  }
}

VekMidiLinks::~VekMidiLinks() = default;

std::string VekMidiLinks::GetLabel(size_t index) const {
  if (index >= links_.size() || !document_ || !document_->GetSynth()) return "N/A";
  const t_module* module = document_->GetSynth()->FindModuleByPath(links_[index].module_path);
  if (!module) return "N/A";
  return document_->GetParameterLabel(module, links_[index].parameter_id);
}

std::string VekMidiLinks::GetControllerText(size_t index) const {
  if (index >= links_.size()) return "N/A";
  switch (links_[index].GetController()) {
    case kMidiAftertouchController:
      return "Aftertouch";
    case kMidiPitchWheelController:
      return "Pitch Wheel";
    default:
      return std::to_string(links_[index].GetController());
  }
}

std::string VekMidiLinks::GetChannelText(size_t index) const {
  if (index >= links_.size()) return "N/A";
  if (links_[index].GetChannel() == kMidiDefaultChannel) return "Default";
  return std::to_string(links_[index].GetChannel());
}

// The guard is taken before the lookup and held until the clone exists, so module and parameter
// are both used under it. The caller gets an independent copy and needs no guard to use it.
std::unique_ptr<Parameter> VekMidiLinks::CloneParameter(const MidiLinkInfo& entry) const {
  Synth* synth = document_ ? document_->GetSynth() : nullptr;
  if (!synth) return nullptr;
  VekProcessingGuard guard(document_->GetApplication(), false);
  const t_module* module = synth->FindModuleByPath(entry.module_path);
  const Parameter* parameter =
      module ? synth->GetParameterObject(module->id, entry.parameter_id) : nullptr;
  return std::unique_ptr<Parameter>(parameter ? parameter->Clone() : nullptr);
}

std::unique_ptr<VekMidiLinkEdit> VekMidiLinks::MakeEditor() const {
  return std::make_unique<VekMidiLinkEdit>(owner_);
}

bool VekMidiLinks::Edit(size_t index) {
  if (index >= links_.size()) return false;
  MidiLinkInfo& entry = links_[index];
  const int minimum = VekMidiLinkEdit::PositionOf(entry.GetMinimum());
  const int maximum = VekMidiLinkEdit::PositionOf(entry.GetMaximum());
  // Null when the parameter cannot be found; the editor then shows bare positions.
  const std::unique_ptr<Parameter> parameter = CloneParameter(entry);
  std::unique_ptr<VekMidiLinkEdit> editor = MakeEditor();
  if (!editor->Run(false, GetLabel(index), entry.GetController(), entry.GetChannel(), minimum,
                   maximum, parameter.get())) {
    return false;
  }
  // The flag is cleared for the moment so that it reports this edit alone. With an entry changed
  // earlier, confirming a second, untouched editor returns false, yet the flag is restored below
  // and Apply still sends the earlier change.
  const bool was_modified = entry.modified;
  entry.modified = false;
  entry.SetController(editor->controller);
  entry.SetChannel(editor->channel);
  // A range is stored again only when its position moved, so an untouched range keeps its value.
  if (editor->minimum_position != minimum) entry.SetMinimum(ValueOf(editor->minimum_position));
  if (editor->maximum_position != maximum) entry.SetMaximum(ValueOf(editor->maximum_position));
  const bool changed = entry.modified;
  entry.modified = entry.modified || was_modified;
  return changed;
}

void VekMidiLinks::MarkRemoved(size_t index) {
  if (index < links_.size()) links_[index].removed = true;
}

void VekMidiLinks::MarkAllRemoved() {
  for (MidiLinkInfo& entry : links_) entry.removed = true;
}

// An index past the end counts as removed, so a caller that skips removed entries skips it too.
bool VekMidiLinks::IsRemoved(size_t index) const {
  return index >= links_.size() || links_[index].removed;
}

void VekMidiLinks::Apply() {
  if (!document_) return;
  for (MidiLinkInfo& entry : links_) {
    if (entry.added && !entry.removed) {
      // A new link goes out once, with its current values. Controller comes before channel here,
      // while the remove and change calls below take channel first.
      document_->AddMidiLink(entry.module_path, entry.parameter_id, entry.GetController(),
                             entry.GetChannel(), entry.GetMinimum(), entry.GetMaximum());
      entry.added = false;
    } else if (entry.removed && !entry.added) {
      // The loaded channel and controller are passed because the document still knows the link by
      // them, even if the entry was edited before it was removed.
      document_->RemoveMidiLink(entry.module_path, entry.loaded_parameter_id, entry.loaded_channel,
                                entry.loaded_controller);
    } else if (entry.modified) {
      // The first four arguments name the link as loaded, the remaining ones give its new state.
      document_->ChangeMidiLink(entry.module_path, entry.loaded_parameter_id, entry.loaded_channel,
                                entry.loaded_controller, entry.parameter_id, entry.GetChannel(),
                                entry.GetController(), entry.GetMinimum(), entry.GetMaximum());
      entry.modified = false;
    }
  }
}
