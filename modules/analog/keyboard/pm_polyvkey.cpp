// The keyboard's creator, slots, parameters and tuning.

#include "modules/analog/keyboard/pm_polyvkey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kiv/services/kiv_gui_queue.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/truncate.h"
#include "modules/analog/keyboard/pm_polyvkey_record.h"

namespace {

// Note 60 in equal temperament with A at 440 Hz. Pitches in pitch_table are octaves relative to
// it: note 69 at 0.75 gives 261.6256 * 2^0.75 = 440 Hz.
constexpr double kNote60Hertz = 261.6255653;

t_pm_polyvkey* AsKeyboard(t_module* module) { return static_cast<t_pm_polyvkey*>(module); }

// --- Tuning ----------------------------------------------------------------------------------

// The reference note's frequency as the panel shows it: thousands (0..15: note 127 lies at
// 12543.9 Hz), hundreds, tens, units and tenths, rounded to the nearest tenth. A Scala scale
// read from state text keeps its own reference, which may lie octaves beyond what the digits
// hold: it shows as 15999.9.
void UpdateFrequencyDigits(t_pm_polyvkey* k) {
  // The cap lies below 15999.95, so rounding cannot carry into a thousands digit of 16, which is
  // beyond that parameter's range.
  constexpr double kHighestShown = 15999.9;
  const int reference = std::clamp(k->tuning_note_ref.GetPosition(), 0, kTuningNoteCount - 1);
  const double hertz = std::min(
      kNote60Hertz * std::exp2(static_cast<double>(k->pitch_table[reference]) +
                               k->tuning_fine.GetValue()),
      kHighestShown);
  int64_t whole = truncate_to_int(hertz);
  const double fraction = (hertz - static_cast<double>(whole)) * 10;
  int tenths = truncate_to_int(fraction);
  // Rounding up may carry into the units: 439.97 Hz splits into 439 and 9.7 tenths, which become
  // 10, so the digits show 440.0.
  if (fraction - tenths > 0.5) {
    if (++tenths == 10) {
      tenths = 0;
      ++whole;
    }
  }
  const int digits[5] = {static_cast<int>(whole / 1000), static_cast<int>(whole / 100 % 10),
                         static_cast<int>(whole / 10 % 10), static_cast<int>(whole % 10), tenths};
  for (int i = 0; i < 5; ++i) {
    k->digits[i].SetPosition(digits[i]);
    module_notify(k, pm_polyvkey_digit_thousands + i);
  }
}

// --- Voices ----------------------------------------------------------------------------------

float* OutputBuffer(t_pm_polyvkey* k, int index) {
  // A buffer set in out_buffers takes precedence over the module's own output, which follows the
  // inputs in io_table. The result is null when there is neither, so callers must check it.
  if (k->out_buffers[index]) return k->out_buffers[index];
  return k->io_table ? k->io_table[k->input_count + index].samples : nullptr;
}

// Parameter 26 by message: the polyphony, within the capacity.
void SetPolyphony(t_pm_polyvkey* k) {
  // Positions 0 to 30 stand for 2 to 32 voices.
  k->active_count = std::min(k->polyphony.GetPosition() + 2, k->capacity);
  keyboard_fit_voice_count(k);
  // Read after keyboard_fit_voice_count, which may have lowered the unison mode or changed
  // active_count.
  const int copies = keyboard_copy_count(k);
  // The allocator counts notes, not voices: 8 voices in fourfold unison leave it 2.
  k->allocator->Reset(k->active_count / copies);
  k->voices_per_copy = std::max(1, k->active_count / copies);
  k->reset_request = true;
  // Voices beyond the polyphony fall silent at once.
  for (int v = k->active_count; v < k->capacity; ++v) {
    if (float* gate = OutputBuffer(k, 3 * v)) std::fill(gate, gate + kKeyboardBlockLimit, 0.0f);
    // The buffer was just overwritten with zeros, so a mark made for its earlier contents no
    // longer holds.
    k->voices[v].constant = false;
  }
}

void PostLoadCommand(t_pm_polyvkey* k) {
  if (!k->notifier) return;
  t_message message = message_make(message_deferred_call, pm_polyvkey_load_scala_button, k->id,
                                   reinterpret_cast<intptr_t>(&pm_polyvkey_load_scala));
  // Converted to the base pointer before it becomes an integer: the value must be cast back to the
  // type it was made from, and t_module* is the type modules are passed around as.
  message.extra = reinterpret_cast<intptr_t>(static_cast<t_module*>(k));
  k->notifier->Post(message);
}

// --- Slots -----------------------------------------------------------------------------------

void pm_polyvkey_parameter_changed(t_module* module, int parameter_id, int reason) {
  t_pm_polyvkey* k = AsKeyboard(module);
  const bool by_message = reason == parameter_set_by_message;
  switch (parameter_id) {
    case pm_polyvkey_load_scala_button:
      if (k->load_scala.GetPosition() != 1) break;
      // A message means the button was pressed, so the load command is posted to the notifier's
      // queue rather than run here. Any other reason just reports the current scale's name.
      if (by_message) {
        PostLoadCommand(k);
      } else {
        module_notify_text(k, pm_polyvkey_scala_scale, k->scala.GetName().c_str());
      }
      break;
    case pm_polyvkey_tuning_note_ref:
      // The order matters: the scale is anchored first, then the table filled from it, then the
      // digits read from the table. The anchor moves even in equal temperament, so a later switch
      // to the scale finds it in place. Equal temperament does not depend on the reference note
      // and needs no refill.
      keyboard_anchor_scala(k);
      if (k->tuning_type.GetPosition() == 1) keyboard_fill_pitch_table(k);
      UpdateFrequencyDigits(k);
      break;
    case pm_polyvkey_tuning_fine:
      UpdateFrequencyDigits(k);
      break;
    case pm_polyvkey_tuning_type:
      keyboard_fill_pitch_table(k);
      break;
    case pm_polyvkey_bend_range:
      // The working range follows messages alone; a change for another reason leaves the value
      // taken from the header.
      if (by_message) k->bend_range = k->bend_range_parameter.GetValue();
      break;
    case pm_polyvkey_polyphony:
      if (by_message) SetPolyphony(k);
      break;
    case 138:  // arp_octave_range
    case 139:  // arp_octave_span
    case 140:  // arp_note_order
      k->reset_request = true;
      break;
    case 143:  // arp_latch
      // Once the flag is cleared, the next first note restarts the pattern at step 0 instead of
      // joining the running one.
      if (k->arpeggiator.latch.GetPosition() == 0) k->arpeggiator.ClearLatchRunning();
      break;
    default:
      break;
  }
}

int pm_polyvkey_receive_message(t_module* module, t_message* message) {
  // The Scala command's note that a scale waits in the handoff.
  if (message && message->parameter_id == pm_polyvkey_scala_scale &&
      message->kind == message_int) {
    // Caught before the default handler, because this message is a signal to fetch the scale and
    // its parameter is attached with param_no_message.
    keyboard_take_loaded_scale(AsKeyboard(module));
    return 0;
  }
  return module_default_receive_message(module, message);
}

int pm_polyvkey_control(t_module* module, int code, const t_control_args* args) {
  t_pm_polyvkey* k = AsKeyboard(module);
  if (code == control_midi_input) {
    // Hands over the MIDI context and the clock value that goes with it; reading starts again at
    // the first event. Null args detach the context.
    k->context = static_cast<MidiContext*>(args ? args->object : nullptr);
    k->sample_clock = args ? static_cast<int>(args->value) : 0;
    k->event_index = 0;
    k->all_notes_off_taken = false;
    // A keyboard created with channel 0 takes up the context's choice each time a context is
    // handed over, so a channel set by hand lasts until then.
    if (k->follow_context && k->context) {
      k->channel_index = midi_context_get_omni(k->context)
                             ? kMidiOmniSlot
                             : midi_context_get_selected_channel(k->context);
    }
    return 1;
  }
  if (code == control_voice_table) {
    k->voice_table = static_cast<t_voice_activity_table*>(args ? args->object : nullptr);
    return 1;
  }
  return 0;
}

int pm_polyvkey_query(t_module* module, int code) {
  return code == control_midi_input ? AsKeyboard(module)->channel_index + 1 : 0;
}

void pm_polyvkey_reset(t_module* module) {
  t_pm_polyvkey* k = AsKeyboard(module);
  k->rings.Restart();
  keyboard_update_unison_taps(k);
  k->reset_request = true;
  // The synth cleared every buffer: nothing written before holds any more.
  for (t_keyboard_voice& voice : k->voices) voice.constant = false;
}

// The rate drives the arpeggiator's own clock and the unison delays.
void pm_polyvkey_set_sample_rate(t_module* module, int sample_rate) {
  t_pm_polyvkey* k = AsKeyboard(module);
  // Stored before the taps are updated, since they turn seconds into samples with it.
  k->sample_rate = static_cast<float>(sample_rate);
  k->arpeggiator.SetSampleRate(k->sample_rate);
  keyboard_update_unison_taps(k);
}

int pm_polyvkey_set_midi_channel(t_module* module, int channel) {
  t_pm_polyvkey* k = AsKeyboard(module);
  // Channels count from 1 here and from 0 in channel_index. An invalid or unchanged channel is
  // ignored, and the return value is 0 either way.
  if (channel < 1 || channel > kMidiChannelSlots || channel == k->channel_index + 1) return 0;
  // The old channel is given up while channel_index still names it. Without a context just the
  // index changes, and nothing is released or acquired.
  if (k->context) midi_context_release_channel(k->context, k->channel_index);
  k->channel_index = channel - 1;
  if (k->context) midi_context_acquire_channel(k->context, k->channel_index);
  return 0;
}

int pm_polyvkey_get_midi_channel(t_module* module) {
  return AsKeyboard(module)->channel_index + 1;
}

void pm_polyvkey_destroy(t_module* module) {
  t_pm_polyvkey* k = AsKeyboard(module);
  std::free(k->private_outputs);
  k->private_outputs = nullptr;
}

// --- Creation --------------------------------------------------------------------------------

void InitParameters(t_pm_polyvkey* k) {
  k->tuning_int.Init(10, 377, 504, 440, "tuning_int", display_position);
  k->tuning_dec.Init(11, 0, 99, 0, "tuning_dec", display_position);
  k->tuning_type.Init(18, 0, 1, 0, "tuning_type", display_position);
  k->tuning_note_ref.Init(16, 0, 127, 69, "tuning_note_ref", display_position);
  // In octaves: 1/24 is half a semitone, so the range is 50 cents either way.
  k->tuning_fine.Init(17, -1.0f / 24, 1.0f / 24, 0, "tuning_fine", display_position);
  k->scala_scale.Init(&k->scala, 19, "scala_scale");
  k->octave_detune.Init(12, -3, 3, 0, "octave_detune", display_position);
  k->semitone_detune.Init(13, -12, 12, 0, "semitone_detune", display_position);
  k->stretch.Init(2, 0.992f, 1.008f, 1, "stretch", display_position);
  k->error.Init(3, 0, 0.02f, 0, "error", display_position);
  k->velocity_curve.Init(4, 0, 2, 1, "velocity_curve", display_position);
  k->mono_poly.Init(5, 0, 1, 1, "mono_poly", display_position);
  k->voice_mode.Init(6, 0, 2, 2, "voice_mode", display_position);
  k->arp_active.Init(136, 0, 1, 0, "arp_active", display_off_on);
  k->unison_mode.Init(7, 0, 2, 0, "unisson_mode", display_position);
  k->unison_detune.Init(8, 0.001f, 1, 0.005f, "unisson_detune", display_position);
  k->unison_delay.Init(9, 0.002f, 0.1f, 0.005f, "unisson_delay", display_position);
  k->hold_pedal.Init(14, 0, 1, 1, "do_hold_pedal", display_position);
  k->load_scala.Init(pm_polyvkey_load_scala_button, 0, 1, 0, "", display_position);
  k->digits[0].Init(20, 0, 15, 0, "", display_position);
  for (int i = 1; i < 5; ++i) k->digits[i].Init(20 + i, 0, 9, 0, "", display_position);
  // Starts from k->bend_range, which must therefore be set before this function runs.
  k->bend_range_parameter.Init(25, 0, 1, k->bend_range, "", display_position);
  // The default position matches the capacity: 8 voices give position 6. A capacity of 1 is
  // clamped to position 0, nominally 2 voices, which SetPolyphony limits to the capacity again.
  k->polyphony.Init(26, 0, 30, static_cast<float>(std::clamp(k->capacity - 2, 0, 30)), "",
                    display_position);
}

bool AttachParameters(t_pm_polyvkey* k) {
  constexpr int kNotInState = param_no_state_write;
  // For the frequency digits, which UpdateFrequencyDigits derives from the tuning: state text and
  // messages must not set them apart from it.
  constexpr int kPanelOnly = param_no_state_read | param_no_state_write | param_no_message;
  constexpr int kMessageOnly = param_no_state_read | param_no_state_write;
  constexpr int kScale =
      param_no_state_write | param_hidden | param_no_message | param_report_as_text;
  struct Attachment {
    Parameter* parameter;
    int flags;
  };
  const Attachment attachments[] = {
      {&k->digits[0], kPanelOnly},     {&k->digits[1], kPanelOnly},
      {&k->digits[2], kPanelOnly},     {&k->digits[3], kPanelOnly},
      {&k->digits[4], kPanelOnly},     {&k->tuning_int, 0},
      {&k->tuning_dec, 0},             {&k->scala_scale, kScale},
      {&k->tuning_type, kNotInState},  {&k->tuning_note_ref, kNotInState},
      {&k->tuning_fine, kNotInState},  {&k->octave_detune, 0},
      {&k->semitone_detune, 0},        {&k->stretch, 0},
      {&k->error, 0},                  {&k->velocity_curve, 0},
      {&k->mono_poly, 0},              {&k->voice_mode, 0},
      {&k->arp_active, 0},             {&k->unison_mode, 0},
      {&k->unison_detune, 0},          {&k->unison_delay, 0},
      {&k->hold_pedal, 0},             {&k->load_scala, 0},
      {&k->polyphony, kMessageOnly},   {&k->bend_range_parameter, kMessageOnly},
  };
  for (const Attachment& a : attachments) {
    // The first failure ends the loop, and pm_polyvkey_create then destroys the module.
    if (!module_attach_parameter(k, a.parameter, a.flags)) return false;
  }
  return true;
}

void ConfigureAllocators(t_pm_polyvkey* k) {
  // One allocator of each kind per unison mode, sized in notes: a capacity of 8 gives 8, 4 and 2
  // for one, two and four copies.
  for (int i = 0, copies = 1; i < 3; ++i, copies *= 2) {
    // A capacity too small for the copies still gets one voice (unison is then refused).
    const int count = std::max(1, k->capacity / copies);
    k->optimal[i].Configure(count, k->capacity);
    k->low_note[i].Configure(count, k->capacity);
    k->high_note[i].Configure(count, k->capacity);
  }
  k->allocator = &k->optimal[0];
  k->allocator_index = 0;
}

}  // namespace

// --- Shared with the keyboard's other files --------------------------------------------------

void keyboard_fill_pitch_table(t_pm_polyvkey* k) {
  if (k->tuning_type.GetPosition() != 0) {
    k->scala.FillPitchTable(k->pitch_table);
  } else {
    k->equal_temperament.FillPitchTable(k->pitch_table);
  }
}

void keyboard_anchor_scala(t_pm_polyvkey* k) {
  const int note = k->tuning_note_ref.GetPosition();
  // Pins the reference note to its equal-tempered pitch, in octaves from note 60: note 69 gets 9 /
  // 12 = 0.75. The scale is thus tuned around a note that sounds at the same frequency in both
  // tunings.
  k->scala.SetReference(note, static_cast<float>(note - 60) / 12);
}

int keyboard_copy_count(const t_pm_polyvkey* k) {
  static constexpr int kCopies[] = {1, 2, 4};
  return kCopies[std::clamp(k->unison_mode.GetPosition(), 0, 2)];
}

void keyboard_select_allocator(t_pm_polyvkey* k) {
  const int copies_index = std::clamp(k->unison_mode.GetPosition(), 0, 2);
  VoiceAllocator* chosen;
  switch (k->voice_mode.GetPosition()) {
    case 0: chosen = &k->high_note[copies_index]; break;
    case 1: chosen = &k->low_note[copies_index]; break;
    default: chosen = &k->optimal[copies_index]; break;
  }
  // No change means no Reset, so the current allocator carries on undisturbed. A newly chosen one
  // is reset to the number of notes possible now, as its count dates from its creation or last
  // use: 8 voices in twofold unison give 4.
  if (chosen == k->allocator) return;
  k->allocator = chosen;
  k->allocator->Reset(std::max(1, k->active_count / keyboard_copy_count(k)));
}

void keyboard_fit_voice_count(t_pm_polyvkey* k) {
  const int mode = k->unison_mode.GetPosition();
  // Fourfold unison needs 4 voices for a single note, so it may lift the count above the chosen
  // polyphony. If the capacity is below 4, the mode drops to twofold instead, and the panel is
  // told.
  if (mode == 2 && k->active_count < 4) {
    if (k->capacity >= 4) {
      k->active_count = 4;
    } else {
      k->unison_mode.SetPosition(1);
      module_notify(k, pm_polyvkey_unison_mode);
    }
  } else if (mode < 2 && k->polyphony.GetPosition() + 2 < k->active_count) {
    // Undoes that lift once fourfold unison is left: a polyphony of 2 raised to 4 goes back to 2.
    k->active_count = k->polyphony.GetPosition() + 2;
  }
  // One voice cannot hold a copy: unison is off.
  if (k->unison_mode.GetPosition() == 1 && k->capacity < 2) {
    // The mode is read afresh for this test, so with a capacity of 1 a single call can go from
    // fourfold to twofold to off.
    k->unison_mode.SetPosition(0);
    module_notify(k, pm_polyvkey_unison_mode);
  }
  k->active_count = std::clamp(k->active_count, 1, k->capacity);
}

void keyboard_update_unison_taps(t_pm_polyvkey* k) {
  k->last_unison_delay = k->unison_delay.GetValue();
  // The default of 0.005 s at 44100 Hz is 220.5, cut to 220 samples.
  k->rings.UpdateTaps(truncate_to_int(static_cast<double>(k->last_unison_delay) * k->sample_rate));
}

void pm_polyvkey_set_synth_queue(t_module* module, KivSynthQueue* queue) {
  if (module) AsKeyboard(module)->synth_queue = queue;
}

t_module* pm_polyvkey_create(const char* header) {
  float rate = 0, bend_range = 0;
  int block_size = 0, channel = 0, capacity = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block_size, &bend_range, &channel, &capacity, name) !=
      6) {
    return nullptr;
  }
  // A header channel of 1 with a block size other than 1 is taken as 0, so such a keyboard follows
  // the context's channel.
  if (block_size != 1 && channel == 1) channel = 0;
  capacity = std::clamp(capacity, 1, kMaxVoices);

  t_pm_polyvkey* k = module_new_record<t_pm_polyvkey>(header);
  if (!k) return nullptr;
  // One input, the transport clock, and three outputs per voice, the first of which is the gate.
  const bool made = module_init(k, 1, 3 * capacity);
  k->slots.process = pm_polyvkey_process;
  k->slots.destroy = pm_polyvkey_destroy;
  k->slots.receive_message = pm_polyvkey_receive_message;
  k->slots.control = pm_polyvkey_control;
  k->slots.query = pm_polyvkey_query;
  k->slots.reset = pm_polyvkey_reset;
  k->slots.set_sample_rate = pm_polyvkey_set_sample_rate;
  k->slots.set_midi_channel = pm_polyvkey_set_midi_channel;
  k->slots.get_midi_channel = pm_polyvkey_get_midi_channel;
  k->slots.parameter_changed = pm_polyvkey_parameter_changed;
  k->type_name = kiv_strdup("pm_polyvkey");
  k->instance_name = kiv_strdup(name);

  k->sample_rate = rate;
  // std::clamp would let a NaN through, so a range that is not finite becomes 0 first.
  k->bend_range = std::isfinite(bend_range) ? std::clamp(bend_range, 0.0f, 1.0f) : 0.0f;
  k->capacity = capacity;
  k->active_count = k->voices_per_copy = capacity;
  ConfigureAllocators(k);
  k->follow_context = channel == 0;
  // With channel 0 this index is provisional: control_midi_input replaces it when a context
  // arrives.
  k->channel_index = channel == 0 ? 0 : std::clamp(channel, 1, kMidiChannelSlots) - 1;
  const bool rings_made = k->rings.Allocate(capacity);
  k->private_outputs = static_cast<float*>(
      std::calloc(static_cast<size_t>(3 * capacity) * kKeyboardBlockLimit, sizeof(float)));

  // Needs capacity and bend_range from above for its defaults, and must come before the lines
  // below that read parameters.
  InitParameters(k);
  k->last_voice_mode = k->voice_mode.GetPosition();
  k->last_mono_poly = k->mono_poly.GetPosition();
  k->hold.Init(rate);
  k->equal_temperament.FillPitchTable(k->pitch_table);
  k->arpeggiator.Init(k, rate);
  const bool attached = AttachParameters(k);
  keyboard_update_unison_taps(k);
  // Failures are gathered into one test at the end, when the slots are set, so that a single
  // module_destroy_tree call disposes of a partly built keyboard.
  if (!made || !k->type_name || !k->instance_name || !rings_made || !k->private_outputs ||
      !attached) {
    module_destroy_tree(k);
    return nullptr;
  }
  return k;
}
