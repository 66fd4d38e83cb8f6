/*
 * Keeps the table of parameter descriptors and carries values and edits between the window and the
 * synth. The Add methods enter descriptors under their key, and the name and text lookups work
 * from them. Positions are not stored here: they are read from and written to the synth given by
 * SetSynth. A panel edit goes one of two ways in SendEdit, through the set's synth queue or
 * directly into the synth while processing is held off. Reports in the other direction come in
 * through DrainFrom, which passes them one by one to Deliver.
 */
#include "vek/vek_parameter_set.h"

#include <algorithm>
#include <cstring>

#include "kiv/services/kiv_gui_queue.h"
#include "modular/parameter.h"
#include "modular/synth.h"
#include "modular/truncate.h"
#include "vek/vek_processing_guard.h"

namespace {

// Copies at most max_length characters of the text and a terminating zero.
void copy_terminated(const std::string& text, char* buffer, int max_length) {
  if (!buffer || max_length < 0) return;
  const size_t length = std::min(text.size(), static_cast<size_t>(max_length));
  std::memcpy(buffer, text.data(), length);
  // The zero goes after the copied characters, so the buffer needs max_length + 1 bytes; a
  // max_length of 0 still writes the zero.
  buffer[length] = '\0';
}

}  // namespace

// The placeholder is added unregistered. A virtual RegisterParameter call from this constructor
// would reach the base version, not a subclass's override.
VekParameterSet::VekParameterSet() {
  AddParameter(kUnusedKey.module_id, kUnusedKey.parameter_id, kParameterPlain, true, false, 0.0f,
               1.0f, 0.0f, "Unused", false);
}

VekParameterSet::~VekParameterSet() {
  // Texts still queued for the synth pass to it; with the synth gone they are freed here.
  t_message message;
  while (synth_queue_.Pop(&message)) message_free_text(&message);
}

void VekParameterSet::AddParameter(int module_id, int parameter_id, int kind, bool published,
                                   bool automatable, float minimum, float maximum,
                                   float default_value, const std::string& name,
                                   bool register_it) {
  const VekParameterKey key{module_id, parameter_id};
  VekParameterDescriptor descriptor;
  descriptor.kind = kind;
  descriptor.published = published;
  descriptor.automatable = automatable;
  descriptor.minimum = minimum;
  descriptor.maximum = maximum;
  descriptor.default_value = default_value;
  descriptor.range = maximum - minimum;
  descriptor.name = name;
  descriptors_.emplace(key, std::move(descriptor));
  // Registration follows the insertion so that an override can already look the descriptor up. It
  // also happens when the key existed before and emplace changed nothing.
  if (register_it) RegisterParameter(key);
}

void VekParameterSet::AddSwitchParameter(int module_id, int parameter_id, bool published,
                                         bool automatable, bool default_on,
                                         const std::string& name) {
  AddParameter(module_id, parameter_id, kParameterSwitch, published, automatable, 0.0f, 1.0f,
               default_on ? 1.0f : 0.0f, name, true);
}

void VekParameterSet::AddListParameter(int module_id, int parameter_id, bool published,
                                       bool automatable, int default_index,
                                       const std::string& name,
                                       std::initializer_list<const char*> value_names) {
  const VekParameterKey key{module_id, parameter_id};
  // Entered with an empty range and unregistered, because the maximum is known only once the names
  // are in.
  AddParameter(module_id, parameter_id, kParameterList, published, automatable, 0.0f, 0.0f,
               static_cast<float>(default_index), name, false);
  for (const char* value_name : value_names) {
    // A null pointer ends the list early; names after it are ignored.
    if (!value_name) break;
    AddValueName(key, value_name);
  }
  RegisterParameter(key);
}

void VekParameterSet::AddValueName(const VekParameterKey& key, const std::string& text) {
  auto found = descriptors_.find(key);
  if (found == descriptors_.end()) throw ParamNotFoundException();
  VekParameterDescriptor& descriptor = found->second;
  descriptor.value_names.push_back(text);
  // The name was just appended, so the size is at least 1 and the subtraction cannot wrap. With
  // minimum 0, a fourth name gives range 3 and maximum 3.
  descriptor.range = static_cast<float>(descriptor.value_names.size() - 1);
  descriptor.maximum = RoundValue(descriptor.minimum + descriptor.range);
}

const VekParameterDescriptor& VekParameterSet::FindDescriptor(const VekParameterKey& key) const {
  auto found = descriptors_.find(key);
  if (found == descriptors_.end()) throw ParamNotFoundException();
  return found->second;
}

float VekParameterSet::GetValue(const VekParameterKey& key) const {
  return synth_ ? synth_->GetParameter(key.module_id, key.parameter_id) : 0.0f;
}

void VekParameterSet::SetValue(const VekParameterKey& key, int position) {
  if (synth_) synth_->SetParameterInt(key.module_id, key.parameter_id, position);
}

void VekParameterSet::GetName(const VekParameterKey& key, char* buffer, int max_length) const {
  // Looked up before the buffer is checked, so an unknown key throws even with a null buffer.
  const std::string& name = FindDescriptor(key).name;
  if (!buffer || max_length < 0) return;
  size_t begin = 0;
  for (;;) {
    size_t end = name.find('\n', begin);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    // For "Cutoff Level\nCutoff\nCut" and max_length 6, the first variant (12) is too long and
    // "Cutoff" fits. With max_length 2 the loop reaches the last variant, which is cut to "Cu".
    if (end - begin <= static_cast<size_t>(max_length) || last) {
      copy_terminated(name.substr(begin, end - begin), buffer, max_length);
      return;
    }
    begin = end + 1;
  }
}

void VekParameterSet::GetDisplayText(const VekParameterKey& key, char* buffer,
                                     int buffer_size) const {
  if (!buffer || buffer_size <= 0) return;
  if (synth_) {
    if (Parameter* parameter = synth_->GetParameterObject(key.module_id, key.parameter_id)) {
      copy_terminated(parameter->GetDisplayText(), buffer, buffer_size - 1);
      return;
    }
  }
  const VekParameterDescriptor& descriptor = FindDescriptor(key);
  // Without a synth this is 0, so a list shows its first name and a switch "Off".
  const float value = GetValue(key);
  const int position = truncate_to_int(value);
  std::string text;
  switch (descriptor.kind) {
    case kParameterList:
      // A position without a name shows nothing rather than what the buffer held before.
      if (position >= 0 && position < static_cast<int>(descriptor.value_names.size())) {
        text = descriptor.value_names[position];
      }
      break;
    case kParameterSwitch:
      text = value != 0.0f ? "On" : "Off";
      break;
    default:
      text = std::to_string(position);
      break;
  }
  copy_terminated(text, buffer, buffer_size - 1);
}

float VekParameterSet::RoundValue(float value) {
  return static_cast<float>(truncate_to_int(value >= 0.0f ? value + 0.5f : value - 0.5f));
}

bool VekParameterSetUI::PostToSynth(const t_message& message) {
  return parameter_set_ && parameter_set_->GetSynthQueue().Push(message);
}

bool vek_is_marked_edit(const VekParameterKey& key) {
  return (static_cast<uint32_t>(key.module_id) & Synth::kMarkedEditBit) != 0;
}

bool VekParameterSetUI::SendEdit(Vek* vek, const VekParameterKey& key, int position) {
  if (vek_is_marked_edit(key)) {
    // SetValue needs processing suspended; the guard holds it off until the return and resumes
    // without a fade.
    VekProcessingGuard guard(vek, false);
    if (parameter_set_) parameter_set_->SetValue(key, position);
    // False here means only that nothing was queued, not that the edit failed.
    return false;
  }
  return PostToSynth(message_make(message_int, key.parameter_id, key.module_id, position));
}

void VekParameterSetUI::DrainFrom(KivGuiQueueReader& reader) {
  t_message message;
  // The limit is tested before Pop. The other way round, a message beyond the limit would be taken
  // from the queue and then lost.
  for (int taken = 0; taken < kReportsPerTick && reader.Pop(&message); ++taken) Deliver(message);
}

void VekParameterSetUI::Deliver(t_message& message) {
  if (player_) {
    player_->OnQueueMessage(message);
  } else {
    message_free_text(&message);
  }
}
