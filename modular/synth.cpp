// The synth's life, its blocks, its parameters and its module state.

#include "modular/synth.h"

#include <algorithm>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modular/indirection_tables.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/module_state.h"
#include "modular/wires.h"

namespace {

constexpr size_t kTextReserve = 16384;
constexpr int kRootModuleId = 1;

void AppendPreOrder(t_module* module, std::vector<t_module*>* list) {
  for (t_module* m = module; m; m = m->next_sibling) {
    list->push_back(m);
    AppendPreOrder(m->first_child, list);
  }
}

void WriteSkeletonLevel(std::ostream& stream, const t_module* module, const std::string& indent) {
  for (const t_module* m = module; m; m = m->next_sibling) {
    if (!m->is_public) continue;
    stream << indent << (m->type_name ? m->type_name : "module") << ' '
           << (m->instance_name && *m->instance_name ? m->instance_name : "-") << " version "
           << m->version << " {\n";
    WriteSkeletonLevel(stream, m->first_child, indent + "  ");
    stream << indent << "}\n";
  }
}

}  // namespace

Synth::Synth() = default;

Synth::~Synth() { FreeGraph(); }

bool Synth::Init(intptr_t caller_value_1, intptr_t caller_value_2, KivGuiQueueWriter* notifier,
                 KivSynthQueue* queue, int sample_rate, MidiContext* context,
                 CSyncInputPort* sync, int voice_count, int keyboard_value, uint32_t seed) {
  KivFpuGuard guard;
  FreeGraph();
  synth_random_seed(&random_, seed);
  tables_ = indirection_tables_create();
  if (!tables_) return false;
  notifier_ = notifier;
  queue_ = queue;
  sample_rate_ = sample_rate;
  caller_value_1_ = caller_value_1;
  caller_value_2_ = caller_value_2;
  keyboard_value_ = keyboard_value;
  text_object_.reset(new (std::nothrow) std::string());
  try {
    if (text_object_) text_object_->reserve(kTextReserve);
  } catch (const std::bad_alloc&) {
    text_object_.reset();
  }
  sub_block_size_ = kSubBlockSize;
  wire_shop_ = wire_shop_create(kSubBlockSize);
  if (!text_object_ || !wire_shop_) {
    FreeGraph();
    return false;
  }
  text_message_ = message_make(message_string_object, 0, 0,
                               reinterpret_cast<intptr_t>(text_object_.get()));
  if (!BuildGraphDrawingFromThisSynth() || !CollectPorts(context, sync)) {
    FreeGraph();
    return false;
  }
  return true;
}

// Records made while the graph is built take this synth's noise and generator (their creators
// and the builder's state texts may draw already); afterwards every module of the list is
// pointed at them, whichever thread made it. A module whose inputs or outputs lack samples
// (memory ran out while the builder made them) fails the build, whether the builder noticed or
// not.
bool Synth::BuildGraphDrawingFromThisSynth() {
  try {
    SynthRandomScope scope(&random_);
    if (!BuildGraph() || (module_list_.empty() && !BuildModuleList())) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  int index = 0;
  for (t_module* module : module_list_) {
    if (!module_io_complete(module)) return false;
    module->random = &random_;
    module->noise_index = 0;
    module->generator.Seed(synth_random_module_seed(random_.seed, index++));
  }
  return true;
}

void Synth::Release() { FreeGraph(); }

void Synth::FreeGraph() {
  // Learn and forget end with the graph and give back the channels they listen to (their
  // context must outlive the synth's release). The port modules' and the links' channels stay
  // acquired, as the context's owner expects.
  CancelMidiLearn();
  CancelMidiForget();
  midi_ports_ = {};
  audio_output_ports_ = {};
  audio_input_ports_ = {};
  if (root_) module_destroy_tree(root_);
  root_ = nullptr;
  module_list_ = {};
  indirection_tables_destroy(tables_);
  tables_ = nullptr;
  wire_shop_destroy(wire_shop_);
  wire_shop_ = nullptr;
  text_object_.reset();
}

t_module* Synth::CreateRootModule() {
  const std::string header = std::to_string(sample_rate_) + " 1024 0 0 main_synth pm";
  t_module* root = module_create_from_header(header.c_str());
  if (!root) return nullptr;
  SetRootModule(root);
  root->id = indirection_tables_next_module_id(tables_);
  indirection_tables_add_module(tables_, root, root->id);
  module_set_public(root, 1);
  return root;
}

bool Synth::AddGraphModule(t_module* module, int id, bool is_public) {
  if (!module || !root_) return false;
  module->id = id;
  module->notifier = notifier_;
  indirection_tables_add_module(tables_, module, id);
  module_set_public(module, is_public ? 1 : 0);
  module_add_child(root_, module);
  return true;
}

bool Synth::BuildModuleList() {
  try {
    std::vector<t_module*> list;
    AppendPreOrder(root_, &list);
    module_list_.swap(list);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The port lists are made at full size first, so that no channel is acquired for a walk that
// then runs out of memory. A port whose channel cannot be listened to (no memory for its state)
// fails the walk: the port would read a state that does not exist. The channels acquired until
// then are released again.
bool Synth::CollectPorts(MidiContext* context, CSyncInputPort* sync) {
  try {
    midi_ports_.reserve(module_list_.size());
    audio_output_ports_.reserve(module_list_.size());
    audio_input_ports_.reserve(module_list_.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  int acquired[kMidiChannelSlots] = {};
  for (t_module* module : module_list_) {
    if (module->slots.query(module, control_audio_output)) audio_output_ports_.push_back(module);
    if (module->slots.query(module, control_audio_input)) audio_input_ports_.push_back(module);
    const int channel = module->slots.query(module, control_midi_input);
    if (channel != 0) {
      midi_ports_.push_back(module);
      if (context) {
        if (!midi_context_acquire_channel(context, channel - 1)) {
          for (int slot = 0; slot < kMidiChannelSlots; ++slot) {
            while (acquired[slot]-- > 0) midi_context_release_channel(context, slot);
          }
          return false;
        }
        ++acquired[channel - 1];
        const t_control_args args = control_args_object(context, 0);
        module->slots.control(module, control_midi_input, &args);
      }
    }
    if (sync && module->slots.query(module, control_sync_input)) {
      const t_control_args args = control_args_object(sync);
      module->slots.control(module, control_sync_input, &args);
    }
  }
  // Each port list holds the last module found first.
  std::reverse(midi_ports_.begin(), midi_ports_.end());
  std::reverse(audio_output_ports_.begin(), audio_output_ports_.end());
  std::reverse(audio_input_ports_.begin(), audio_input_ports_.end());
  return true;
}

int Synth::Process(MidiContext* context, float** outputs, int frame_count, float** inputs) {
  // Whatever goes wrong inside a block is logged, never shown in a box.
  KivRealtimeThreadScope realtime;
  BeforeBlock(context, outputs, frame_count);
  DrainParameterQueue();
  AttachPorts(context, outputs, inputs);
  for (int remaining = frame_count; remaining > 0;) {
    const int frames = std::min(sub_block_size_, remaining);
    BeforeSubBlock(context, outputs, frames);
    if (!ProcessSubBlock(frames)) RunLeaves(frames);
    AfterSubBlock(context, outputs, frames);
    remaining -= frames;
  }
  ProcessMidiLinks(context);
  AfterBlock(context, outputs, frame_count);
  return 1;
}

// At most one queue's worth per block, so a GUI thread that keeps pushing cannot hold the block.
// A text that passes to the receiver and that no receiver kept (also for an id of no module) is
// freed here: a typed text is rare, and this free is the only one a block makes.
int Synth::DrainParameterQueue() {
  if (!queue_) return 0;
  t_message message;
  int delivered = 0;
  for (int i = 0; i < KivSimpleSynthQueue::kCapacity && queue_->Pop(&message); ++i) {
    if (message.kind != message_empty) {
      indirection_tables_dispatch(tables_, &message);
      ++delivered;
    }
    message_free_text(&message);
  }
  return delivered;
}

void Synth::AttachPorts(MidiContext* context, float** outputs, float** inputs) {
  const t_control_args output_args = control_args_object(outputs);
  for (t_module* module : audio_output_ports_) {
    module->slots.control(module, control_audio_output, &output_args);
  }
  if (inputs) {
    const t_control_args input_args = control_args_object(inputs);
    for (t_module* module : audio_input_ports_) {
      module->slots.control(module, control_audio_input, &input_args);
    }
  }
  const t_control_args midi_args = control_args_object(context, 0);
  for (t_module* module : midi_ports_) module->slots.control(module, control_midi_input, &midi_args);
}

void Synth::RunLeaves(int frame_count) {
  for (t_module* module : module_list_) {
    if (!module->first_child && module->slots.process) module->slots.process(module, frame_count);
  }
}

void Synth::SetSampleRate(int sample_rate) {
  for (t_module* module : module_list_) {
    if (!module->first_child) module->slots.set_sample_rate(module, sample_rate);
  }
  sample_rate_ = sample_rate;
}

void Synth::Reset() {
  wire_shop_clear(wire_shop_);
  for (t_module* module : module_list_) module->slots.reset(module);
}

t_module* Synth::GetModule(int id) const { return indirection_tables_get_module(tables_, id); }

std::vector<std::string> Synth::GetModulePath(const t_module* module) const {
  return module_get_path(module);
}

t_module* Synth::FindModuleByPath(const std::vector<std::string>& names) const {
  return module_find_by_path(names, root_);
}

Parameter* Synth::GetParameterObject(int module_id, int parameter_id) const {
  const t_parameter_node* node = module_find_parameter(GetModule(module_id), parameter_id);
  return node ? node->parameter : nullptr;
}

float Synth::GetParameter(int module_id, int parameter_id) const {
  t_module* module = GetModule(module_id);
  if (!module) return 0.0f;
  t_message message{};
  if (module->slots.get_parameter(module, parameter_id, &message) != 0) return 0.0f;
  if (message.kind == message_float) return message_get_float(message);
  if (message.kind == message_int) return static_cast<float>(message.value);
  return 0.0f;
}

void Synth::DeliverMarked(int module_id, t_message* message) {
  const uint32_t raw = static_cast<uint32_t>(module_id);
  const bool marked = (raw & kMarkedEditBit) != 0;
  message->module_id = static_cast<int>(raw & ~kMarkedEditBit);
  const bool was_marked = marked_edit_;
  if (marked) marked_edit_ = true;
  indirection_tables_dispatch(tables_, message);
  marked_edit_ = was_marked;
}

void Synth::SetParameterFloat(int module_id, int parameter_id, float position) {
  t_message message = message_make(message_float, parameter_id, 0, 0);
  message_set_float(&message, position);
  DeliverMarked(module_id, &message);
}

void Synth::SetParameterInt(int module_id, int parameter_id, int position) {
  t_message message = message_make(message_int, parameter_id, 0, position);
  DeliverMarked(module_id, &message);
}

void Synth::SetParameterString(int module_id, int parameter_id, const char* text) {
  try {
    if (!text_object_) {
      text_object_.reset(new std::string());
      text_object_->reserve(kTextReserve);
    }
    text_object_->assign(text ? text : "");
  } catch (const std::bad_alloc&) {
    return;
  }
  text_message_.kind = message_string_object;
  text_message_.parameter_id = parameter_id;
  text_message_.value = reinterpret_cast<intptr_t>(text_object_.get());
  text_message_.extra = 0;  // the synth keeps the text
  t_message message = text_message_;
  DeliverMarked(module_id, &message);
}

int Synth::ReadModuleState(int module_id, std::istream& stream, bool reset) {
  t_module* module = GetModule(module_id);
  if (!module) return -1;
  const int result = module_read_state_text(module, stream);
  if (module_id == kRootModuleId && reset) Reset();
  return result;
}

int Synth::WriteModuleState(int module_id, std::ostream& stream) {
  t_module* module = GetModule(module_id);
  return module ? module_write_state_text(module, stream) : -1;
}

int Synth::ReadModuleStateEx(int module_id, std::istream& stream, void* context) {
  t_module* module = GetModule(module_id);
  return module ? module_read_state_text_ex(module, stream, context) : -1;
}

int Synth::WriteModuleStateEx(int module_id, std::ostream& stream, intptr_t extra) {
  t_module* module = GetModule(module_id);
  return module ? module_write_state_text_ex(module, stream, extra) : -1;
}

void Synth::WriteModuleSkeleton(std::ostream& stream, const t_module* module) const {
  WriteSkeletonLevel(stream, module, "");
}

// Reading a text without parameter lines changes nothing, but every public module reports all
// its parameters after its block, so every view catches up.
void Synth::NotifyAllParameters() {
  if (!root_) return;
  std::stringstream skeleton;
  WriteModuleSkeleton(skeleton, root_);
  const bool were_enforced = locks_enforced_;
  if (were_enforced) IgnoreLocks();
  ReadModuleState(kRootModuleId, skeleton, false);
  if (were_enforced) EnforceLocks();
}

void Synth::EnforceLocks() {
  for (t_module* module : module_list_) {
    if (module->is_public) module_enforce_lock(module);
  }
  locks_enforced_ = true;
}

void Synth::IgnoreLocks() {
  for (t_module* module : module_list_) {
    if (module->is_public) module_ignore_lock(module);
  }
  locks_enforced_ = false;
}

void Synth::BeginFlaggedLoad() {
  for (t_module* module : module_list_) {
    if (module->is_public) module_begin_flagged_load(module);
  }
}

void Synth::EndFlaggedLoad() {
  for (t_module* module : module_list_) {
    if (module->is_public) module_end_flagged_load(module);
  }
}
