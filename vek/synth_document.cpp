/*
 * Implements what a document can do whatever its instrument: it keeps the services bound by Init,
 * works out the names to display, and edits and lists the synth's MIDI links. A link edit returns
 * early without a synth, suspends processing with a guard that lives until the method returns,
 * marks the links modified and hands the synth the work. Edits that are given a channel and
 * controller check them before suspending. Name and label lookups catch library exceptions and
 * answer with substitute text, so callers always get a string.
 */
#include "vek/synth_document.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "kiv/services/kiv_names.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "modular/modular.h"
#include "modular/synth.h"
#include "modular/synth_random.h"
#include "modular/type_repository.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"
#include "vek/vek_library_text.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_processing_guard.h"

namespace {

constexpr int kOmniChannel = 17;
constexpr int kLastController = 129;

// Both ends count as valid: channel 17 with controller 129 passes, while channel 0 or 18, or
// controller 130, fails. NaN and infinity are refused, but minimum and maximum are not compared,
// so a range may run downwards.
bool IsValidLink(int channel, int controller, float minimum, float maximum) {
  return channel >= 1 && channel <= kOmniChannel && controller >= 0 &&
         controller <= kLastController && std::isfinite(minimum) && std::isfinite(maximum);
}

// The name of an item row's tree node (in the code page); empty when it cannot be read.
template <class Row>
std::string RowName(const KivDbRowPtr& row) {
  std::string name;
  try {
    row.As<Row>()->GetName(name);
  } catch (const std::exception&) {
    // GetName fills the string by reference, so a throw could leave part of a name behind.
    name.clear();
  }
  return vek_from_library(name);
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares Synth and
// VekParameterSet, and unique_ptr needs the complete types to delete them.
SynthDocument::SynthDocument() = default;

SynthDocument::~SynthDocument() = default;

bool SynthDocument::Init(Vek* application, CMidiInputPortManager* midi_ports,
                         CTypeRepository* type_repository, int sample_rate, VekDb* database,
                         VekParameterSet* parameter_set, CSyncInputPort* sync_port) {
  application_ = application;
  midi_ports_ = midi_ports;
  type_repository_ = type_repository;
  sample_rate_ = sample_rate;
  database_ = database;
  // Ownership passes here: the caller must not delete the set afterwards, and a second Init with
  // another set deletes the first.
  parameter_set_.reset(parameter_set);
  sync_port_ = sync_port;
  return true;
}

// The parameter set stays until the document goes: a window's document UI reads the synth's
// reports through it until it hears that the document closed (kiv_order_lock.h).
void SynthDocument::Close() {}

bool SynthDocument::Process(intptr_t, int frame_count, float** outputs) {
  // Nothing plays: the block is silence rather than whatever the buffers held.
  for (int channel = 0; channel < 2 && outputs; ++channel) {
    // The count is tested before the cast below, since a negative one would turn into a huge
    // size_t.
    if (outputs[channel] && frame_count > 0) {
      std::memset(outputs[channel], 0, sizeof(float) * static_cast<size_t>(frame_count));
    }
  }
  return true;
}

MidiContext* SynthDocument::GetMidiContext() const {
  return midi_ports_ ? midi_ports_->GetMidiContext() : nullptr;
}

void SynthDocument::SetSynthSeed(uint32_t seed) {
  has_fixed_seed_ = true;
  fixed_seed_ = seed;
}

// A fixed seed does not advance: each synth made after SetSynthSeed gets the same number.
uint32_t SynthDocument::NextSynthSeed() const {
  return has_fixed_seed_ ? fixed_seed_ : synth_random_clock_seed();
}

std::string SynthDocument::GetInstrumentName() const {
  const KivDbRowPtr row = GetInstrumentRow();
  if (!row) return name_;
  try {
    const VekDbPatch* patch = row.As<VekDbPatch>();
    VekDbTreeTable& tree = patch->patch_table->Tree();
    // The row's kind decides which type of tree node to look for. A row without such a node, or a
    // lookup that throws, gives the document's own name instead.
    const KivDbRowPtr node = tree.GetByTypeAndItem(
        patch->subpatch ? VekDbTree::eLibrary : VekDbTree::eInstrument, patch->GetId());
    if (!node) return name_;
    std::string name;
    patch->GetName(name);
    return vek_from_library(name);
  } catch (const std::exception&) {
    return name_;
  }
}

std::string SynthDocument::GetPresetName() const {
  const KivDbRowPtr row = GetPresetRow();
  return row ? RowName<VekDbPreset>(row) : preset_name_;
}

std::string SynthDocument::GetMidiLinksName() const {
  const KivDbRowPtr row = GetMidiLinksRow();
  return row ? RowName<VekDbMidiLink>(row) : midi_links_name_;
}

bool SynthDocument::AddMidiLink(const std::vector<std::string>& path, int parameter_id,
                                int controller, int channel, float minimum, float maximum) {
  if (!synth_ || !IsValidLink(channel, controller, minimum, maximum)) return false;
  VekProcessingGuard guard(application_, false);
  SetMidiLinksDirty(true);
  // The synth answers with a pointer, and null means that no link was added.
  return synth_->AddMidiLink(GetMidiContext(), path, parameter_id, controller, channel, minimum,
                             maximum) != nullptr;
}

bool SynthDocument::ChangeMidiLink(const std::vector<std::string>& path, int old_parameter_id,
                                   int old_channel, int old_controller, int new_parameter_id,
                                   int new_channel, int new_controller, float minimum,
                                   float maximum) {
  // Only the new channel, controller and range are checked; the old values go to the synth as
  // given, to identify the link being changed.
  if (!synth_ || !IsValidLink(new_channel, new_controller, minimum, maximum)) return false;
  VekProcessingGuard guard(application_, false);
  SetMidiLinksDirty(true);
  return synth_->ChangeMidiLink(GetMidiContext(), path, old_parameter_id, old_channel,
                                old_controller, new_parameter_id, new_channel, new_controller,
                                minimum, maximum);
}

bool SynthDocument::RemoveMidiLink(const std::vector<std::string>& path, int parameter_id,
                                   int channel, int controller) {
  // Removal has no range, so two finite zeros satisfy that part of the check.
  if (!synth_ || !IsValidLink(channel, controller, 0.0f, 0.0f)) return false;
  VekProcessingGuard guard(application_, false);
  SetMidiLinksDirty(true);
  return synth_->RemoveMidiLink(GetMidiContext(), path, parameter_id, channel, controller);
}

void SynthDocument::StartMidiLearn() {
  if (!synth_) return;
  VekProcessingGuard guard(application_, false);
  synth_->StartMidiLearn(GetMidiContext());
  // Learning changes the links later, on the audio thread, so they count as modified from the
  // moment it starts.
  SetMidiLinksDirty(true);
}

void SynthDocument::StartMidiForget() {
  if (!synth_) return;
  VekProcessingGuard guard(application_, false);
  synth_->StartMidiForget(GetMidiContext());
  SetMidiLinksDirty(true);
}

bool SynthDocument::IsCurrentParameterLinked() const {
  if (!synth_) return false;
  VekProcessingGuard guard(application_, false);
  // No parameter is passed: the question concerns the synth's current one, which
  // SetCurrentParameter chooses.
  return synth_->IsCurrentParameterLinked();
}

void SynthDocument::SetMidiLinkMinimum() {
  if (!synth_) return;
  VekProcessingGuard guard(application_, false);
  synth_->SetLinkMinimumFromCurrent();
  SetMidiLinksDirty(true);
}

void SynthDocument::SetMidiLinkMaximum() {
  if (!synth_) return;
  VekProcessingGuard guard(application_, false);
  synth_->SetLinkMaximumFromCurrent();
  SetMidiLinksDirty(true);
}

void SynthDocument::SetCurrentParameter(int module_id, int parameter_id) {
  if (synth_) synth_->SetCurrentParameter(module_id, parameter_id);
}

void SynthDocument::CollectMidiLinks(std::vector<VekMidiLinkInfo>& links) const {
  // Cleared before the synth test, so a caller reusing its vector gets an empty list when there is
  // no synth.
  links.clear();
  if (!synth_) return;
  std::vector<t_midi_link_export> exported;
  {
    // Learning and forgetting change the links on the audio thread.
    VekProcessingGuard guard(application_, true);
    // The guard's block ends after this copy, so the type lookups and string work below run
    // without holding up the audio.
    synth_->ExportMidiLinks(&exported);
  }
  for (t_midi_link_export& link : exported) {
    VekMidiLinkInfo info;
    const CModuleType* type =
        type_repository_ ? type_repository_->FindModuleType(link.type_name.c_str()) : nullptr;
    const char* display = type ? type->GetDisplayName() : nullptr;
    // Must come before the move below, which takes link.type_name away. An unknown type, or one
    // with a null or empty display name, shows its type name.
    info.type_display_name = display && *display ? display : link.type_name;
    info.link = std::move(link);
    links.push_back(std::move(info));
  }
}

bool SynthDocument::FindParameterInfo(const std::string& type_name, int parameter_id,
                                      VekParameterInfo& info) const {
  if (!type_repository_) return false;
  const CModuleType* type = type_repository_->FindModuleType(type_name.c_str());
  if (!type) return false;
  for (int index = 0; index < type->GetMessageCount(); ++index) {
    const CMessage* message = type->GetMessage(index);
    // Parameters are matched by id, as an id need not equal its index. When nothing matches, info
    // keeps what the caller had in it.
    if (!message || message->GetId() != parameter_id) continue;
    info.id = parameter_id;
    // Building a std::string from a null pointer is undefined, so a missing name or help becomes
    // empty text.
    info.name = message->GetName() ? message->GetName() : "";
    info.help = message->GetHelp() ? message->GetHelp() : "";
    return true;
  }
  return false;
}

std::string SynthDocument::GetParameterLabel(const t_module* module, int parameter_id) const {
  std::string label = "N/A";
  if (!module) return label;
  try {
    if (parameter_set_) {
      // The inner try catches only the unknown-parameter case and carries on below; other standard
      // exceptions reach the outer handler and give "N/A".
      try {
        // One byte larger than the limit passed to GetName.
        char name[513];
        parameter_set_->GetName(VekParameterKey{module->id, parameter_id}, name, 512);
        return name;
      } catch (const ParamNotFoundException&) {
        // Not a host parameter: described from the module's type below.
      }
    }
    VekParameterInfo info;
    if (!synth_ || !module->type_name ||
        !FindParameterInfo(module->type_name, parameter_id, info)) {
      return label;
    }
    std::string path;
    for (const std::string& instance : synth_->GetModulePath(module)) {
      const std::string name = kiv_strip_uuid_prefix(instance);
      // Skipping empty names avoids stray separators: instances "A", "" and "B" with parameter
      // "Level" give "A - B : Level".
      if (name.empty()) continue;
      if (!path.empty()) path += " - ";
      path += name;
    }
    return path + " : " + info.name;
  } catch (const std::exception&) {
    return "N/A";
  }
}
