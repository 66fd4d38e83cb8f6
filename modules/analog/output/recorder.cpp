/*
 * Records two inputs to a sound file through a writer and keeps the panel informed. Start and stop
 * messages open and close the writer and switch the recording flag; while it is set, each
 * processed block is limited into the record's own buffers and handed to the writer. Dialogs and
 * warnings need a window, so they are posted through the notifier as deferred calls that carry the
 * module's pointer. A file chosen for a waiting start comes back as a start message on the synth
 * queue.
 */
#include "modules/analog/output/recorder.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_gui_queue.h"
#include "kiv/services/kiv_path.h"
#include "kiv/services/kiv_synth_queue.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modules/analog/common/analog_module.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/output/wav_file_writer.h"

namespace {

constexpr char kSourceFile[] = "recorder.cpp";
constexpr int kStateNameWidth = 10;  // " filename ", " format   ", " flags    "
constexpr char kNoFileName[] = "empty";
constexpr char kDefaultFileName[] = "Lyrant Recording.wav";

t_recorder* AsRecorder(t_module* module) { return static_cast<t_recorder*>(module); }

bool IsRecording(const t_recorder* r) { return (r->flags & recorder_flag_recording) != 0; }

// Every state a panel shows, in the order the panel expects; the file name only where its
// text may be made (not on the audio thread, which never allocates).
void ReportAll(t_recorder* r, bool with_file_name) {
  for (int id : {recorder_start, recorder_8_bit, recorder_16_bit, recorder_mono, recorder_stereo,
                 recorder_limiter, recorder_clip}) {
    module_notify(r, id);
  }
  if (with_file_name) {
    module_notify_text(r, recorder_file_name,
                       r->file_name.empty() ? kNoFileName : r->file_name.c_str());
  }
}

// The function travels in the message as an integer. Without a notifier the request is dropped.
void PostDeferredCall(t_recorder* r, t_deferred_call call, int parameter_id) {
  if (!r->notifier) return;
  t_message message = message_make(message_deferred_call, parameter_id, r->id,
                                   reinterpret_cast<intptr_t>(call));
  // Converted to t_module* first, because the deferred functions turn the integer back into
  // exactly that type.
  message.extra = reinterpret_cast<intptr_t>(static_cast<t_module*>(r));
  r->notifier->Post(message);
}

void Start(t_recorder* r) {
  r->clip_indicator = 0;
  SoundFileWriter* writer = r->writer;
  if (!writer) return;
  if (writer->Open()) {
    // A start during a recording opens the writer again but reports nothing, since the panel
    // already shows it as recording.
    const bool was_recording = IsRecording(r);
    r->flags |= recorder_flag_recording;
    if (!was_recording) ReportAll(r, false);
  } else if (!writer->HasTarget()) {
    // No file yet: the panel's button springs back and the GUI side asks for one.
    module_notify(r, recorder_start);
    PostDeferredCall(r, &recorder_choose_file_and_record, recorder_start);
  }
}

void Stop(t_recorder* r) {
  if (r->writer) r->writer->Close();
  // Read before the flag is cleared, so a stop while nothing records closes the writer but sends
  // no reports.
  const bool was_recording = IsRecording(r);
  r->flags &= ~recorder_flag_recording;
  if (was_recording) ReportAll(r, false);
}

// Comparisons with NaN are false, so a clamp alone would let it through to the file; it becomes
// silence.
float HardClip(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f); }

// Written as a negation so that NaN, which fails both comparisons, counts as out of range; exactly
// 1.0 does not.
bool OutOfRange(float x) { return !(x >= -1.0f && x <= 1.0f); }

void RecorderProcess(t_module* module, int frame_count) {
  t_recorder* r = AsRecorder(module);
  // Of a longer block only the first kRecorderBlockLimit frames are recorded.
  const int n = std::min(frame_count, kRecorderBlockLimit);
  bool clipped = false;
  SoundFileWriter* writer = r->writer;
  // The writer is asked only while a recording runs, and before the test below, so the block that
  // finds the take stopped writes nothing more.
  if (writer && IsRecording(r) && writer->TakeStopped()) {
    Stop(r);
    PostDeferredCall(r, &recorder_report_stopped_take, recorder_stop);
  }
  if (writer && IsRecording(r)) {
    const float* in_left = r->io_table[0].samples;
    const float* in_right = r->io_table[1].samples;
    const bool soft = (r->flags & recorder_flag_limiter_mask) == recorder_flag_soft_limiter;
    for (int i = 0; i < n; ++i) {
      const float left = in_left[i];
      const float right = in_right[i];
      // Judged on the input, before limiting, so the indicator also lights when the soft limiter
      // tames the peak.
      if (OutOfRange(left) || OutOfRange(right)) clipped = true;
      r->left[i] = soft ? stereo_soft_limit(left) : HardClip(left);
      r->right[i] = soft ? stereo_soft_limit(right) : HardClip(right);
    }
    const float* channels[2] = {r->left, r->right};
    writer->Write(2, n, channels);
  }
  r->flags &= ~recorder_flag_block;
  // The indicator stays lit until the next start: clipping in three blocks running sends one
  // message, at the first.
  if (clipped && !r->clip_indicator) {
    r->clip_indicator = 1;
    module_notify_int(r, recorder_clip, 1);
  }
}

int RecorderReceiveMessage(t_module* module, t_message* message) {
  t_recorder* r = AsRecorder(module);
  float position;
  // NaN has no defined conversion to int, so it is refused here; the clamp below keeps large
  // values within int's range.
  if (!analog_message_position(*message, &position) || !std::isfinite(position)) return 0;
  const int value = static_cast<int>(std::clamp(position, -1e6f, 1e6f));
  switch (message->parameter_id) {
    case recorder_start:
      // The conversion cuts the fraction off: a position of 0.5 gives 0 and stops, while 1 or -1
      // starts.
      if (value == 0) {
        Stop(r);
      } else {
        Start(r);
      }
      break;
    case recorder_stop:
      Stop(r);
      break;
    case recorder_limiter:
      r->flags &= ~recorder_flag_limiter_mask;
      if (value == 1) r->flags |= recorder_flag_soft_limiter;
      break;
    case recorder_trigger:
      // Position 1 stores 0x08 and any other except 0 stores 0x10; the shift by 3 in
      // RecorderGetParameter turns these into 1 and 2, so position 5 reads back as 2.
      r->flags &= ~recorder_flag_trigger_mask;
      if (value == 1) {
        r->flags |= 0x08;
      } else if (value != 0) {
        r->flags |= 0x10;
      }
      break;
    case recorder_load:
      if (value != 0) PostDeferredCall(r, &recorder_choose_file, recorder_load);
      break;
    default:
      break;
  }
  return 0;
}

int RecorderGetParameter(t_module* module, int parameter_id, t_message* message) {
  t_recorder* r = AsRecorder(module);
  // The writer may be null after recorder_set_writer; the channel and width parameters then all
  // read 0.
  const SoundFileWriter* writer = r->writer;
  int value;
  switch (parameter_id) {
    case recorder_start: value = IsRecording(r) ? 1 : 0; break;
    case recorder_stop: value = 0; break;
    case recorder_limiter:
      value = (r->flags & recorder_flag_limiter_mask) == recorder_flag_soft_limiter ? 1 : 0;
      break;
    case recorder_mono: value = writer && writer->GetChannelCount() == 1 ? 1 : 0; break;
    case recorder_stereo: value = writer && writer->GetChannelCount() == 2 ? 1 : 0; break;
    case recorder_8_bit: value = writer && writer->GetSampleWidth() == 8 ? 1 : 0; break;
    case recorder_16_bit: value = writer && writer->GetSampleWidth() == 16 ? 1 : 0; break;
    case recorder_trigger: value = (r->flags & recorder_flag_trigger_mask) >> 3; break;
    case recorder_clip: value = r->clip_indicator; break;
    default: return 1;
  }
  *message = message_make(message_int, parameter_id, r->id, std::clamp(value, 0, 127));
  return 0;
}

int RecorderWriteState(t_module* module, std::ostream& stream, const char* indent) {
  t_recorder* r = AsRecorder(module);
  std::string name;
  if (r->file_name.empty()) {
    name = kNoFileName;
  } else {
    kiv_percent_encode(r->file_name, true, name);
  }
  module_write_state_line(stream, indent, "filename", name, kStateNameWidth);
  module_write_state_line(stream, indent, "format", r->format, kStateNameWidth);
  // May include the recording bit when saved during a take; RecorderReadState masks it off.
  module_write_state_line(stream, indent, "flags", r->flags, kStateNameWidth);
  return 0;
}

// Only the flags are taken, without the recording bit: a loaded state never starts a recording.
int RecorderReadState(t_module* module, std::istream& stream) {
  t_recorder* r = AsRecorder(module);
  std::string name;
  std::string text;
  double value;
  while (module_read_state_line(stream, &name, &text)) {
    // Other lines are read and passed over, so the loop still runs to the end of the block. An
    // unreadable number leaves the flags as they were.
    if (name != "flags" || !parameter_parse_number(text, &value)) continue;
    // Clamped as a double, since converting a value outside int's range is undefined: 4294967296
    // becomes 2147483647 and -1 becomes 0.
    r->flags = static_cast<int>(std::clamp(value, 0.0, 2147483647.0)) & ~recorder_flag_recording;
  }
  ReportAll(r, true);
  return 0;
}

// The recorder owns its writer. The null tests matter because recorder_create also comes here when
// the writer could not be made.
void RecorderDestroy(t_module* module) {
  t_recorder* r = AsRecorder(module);
  if (r->writer && IsRecording(r)) r->writer->Close();
  delete r->writer;
  r->writer = nullptr;
}

void RecorderSetSampleRate(t_module* module, int sample_rate) {
  t_recorder* r = AsRecorder(module);
  // Kept in the record too, so that recorder_set_writer can pass the rate to a later writer.
  r->sample_rate = sample_rate;
  if (r->writer) r->writer->SetSampleRate(sample_rate);
}

// The take's own file (a numbered one after the first) shows in the panel.
void ObserveTakes(t_recorder* r) {
  if (!r->writer) return;
  // The observer holds a bare pointer to the recorder, which is valid because the recorder deletes
  // the writer in its own destroy step. It belongs to the writer, so each new writer needs it set
  // again.
  r->writer->SetTakeObserver(
      [r](const std::string& path) { module_notify_text(r, recorder_file_name, path.c_str()); });
}

// Asks for the file; true when one was chosen and the writer took it.
bool ChooseFile(t_recorder* r, void* window) {
  // Tested first, so no dialog opens when there is nothing to take the file.
  if (!r->writer) return false;
  std::string folder;
  std::string name = kDefaultFileName;
  // The first dialog proposes the default name in the personal folder, later ones the current
  // file's folder and name.
  if (r->file_name.empty()) {
    folder = kiv_special_folder(kKivCsidlPersonal).ToUtf8();
  } else {
    folder = kiv_path_folder(r->file_name);
    name = kiv_path_file_name(r->file_name.c_str());
  }
  const KivFileType wave("Wave", "", ".wav");
  std::string path;
  if (!kiv_save_file_dialog(window, path, "Recorder File", wave,
                            folder.empty() ? nullptr : folder.c_str(), name.c_str())) {
    return false;
  }
  // Cancelling the dialog returns above without a word; the warning is only for a chosen path that
  // the writer refuses.
  if (recorder_set_file_name(r, path)) return true;
  kiv_warning_text(window, kSourceFile, __LINE__, "The recorder cannot write files.");
  return false;
}

}  // namespace

t_module* recorder_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  t_recorder* r = module_new_record<t_recorder>(header);
  if (!r) return nullptr;
  // The result is checked only after the slots are filled, so that one failure path serves all and
  // module_destroy_tree finds the destroy slot in place.
  const bool made = module_init(r, 2, 0);
  r->slots.process = RecorderProcess;
  r->slots.receive_message = RecorderReceiveMessage;
  r->slots.destroy = RecorderDestroy;
  r->slots.write_state = RecorderWriteState;
  r->slots.read_state = RecorderReadState;
  r->slots.get_parameter = RecorderGetParameter;
  r->slots.set_sample_rate = RecorderSetSampleRate;
  r->type_name = kiv_strdup("recorder");
  r->instance_name = kiv_strdup(fields.name);
  r->sample_rate = static_cast<int>(fields.sample_rate);
  r->flags = recorder_flag_soft_limiter;
  r->writer = new (std::nothrow) WavFileWriter(16, 2, r->sample_rate);
  if (!made || !r->type_name || !r->instance_name || !r->writer) {
    module_destroy_tree(r);
    return nullptr;
  }
  ObserveTakes(r);
  return r;
}

// Takes ownership of the writer and deletes the previous one, so the caller must not keep using
// that.
void recorder_set_writer(t_module* module, SoundFileWriter* writer) {
  t_recorder* r = AsRecorder(module);
  // Setting the same writer again must stop here, or it would be deleted and then used.
  if (r->writer == writer) return;
  if (r->writer && IsRecording(r)) r->writer->Close();
  // The new writer has not been opened, so it must not inherit a running recording.
  r->flags &= ~recorder_flag_recording;
  delete r->writer;
  r->writer = writer;
  if (writer) writer->SetSampleRate(r->sample_rate);
  ObserveTakes(r);
}

SoundFileWriter* recorder_get_writer(t_module* module) { return AsRecorder(module)->writer; }

void recorder_set_synth_queue(t_module* module, KivSynthQueue* queue) {
  // Only borrowed: the recorder never deletes the queue.
  AsRecorder(module)->synth_queue = queue;
}

bool recorder_set_file_name(t_module* module, const std::string& path) {
  t_recorder* r = AsRecorder(module);
  // The writer must accept the path first, so a refusal leaves the old name in the record and the
  // panel.
  if (path.empty() || !r->writer || !r->writer->SetTarget(path)) return false;
  r->file_name = path;
  module_notify_text(r, recorder_file_name, path.c_str());
  return true;
}

void recorder_choose_file(intptr_t module, void* window) {
  auto* r = AsRecorder(reinterpret_cast<t_module*>(module));
  if (r) ChooseFile(r, window);
}

void recorder_choose_file_and_record(intptr_t module, void* window) {
  auto* r = AsRecorder(reinterpret_cast<t_module*>(module));
  // The dialog comes before the queue and id tests, so a chosen file is kept even when no start
  // can be sent.
  if (!r || !ChooseFile(r, window) || !r->synth_queue || r->id <= 0) return;
  // Sent as a message, so the recording begins in RecorderReceiveMessage like one from the panel,
  // now with a target set.
  r->synth_queue->Push(message_make(message_int, recorder_start, r->id, 1));
}

void recorder_report_stopped_take(intptr_t module, void* window) {
  auto* r = AsRecorder(reinterpret_cast<t_module*>(module));
  // The call runs some time after it was posted, and the writer may have been taken away since.
  if (!r || !r->writer) return;
  const std::string why = "The recording stopped. " + r->writer->GetFailure();
  kiv_warning_text(window, kSourceFile, __LINE__, why.c_str());
}
