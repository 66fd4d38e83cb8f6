#pragma once
// The recorder, module type "recorder": records the instrument's final stereo signal into a
// sound file through its writer (a WAV writer, wav_file_writer.h, 16-bit stereo), limiting each
// sample softly (the output's curve) or hard to -1..1 and lighting a clip indicator when an
// input sample lay beyond. Messages from the panel start and stop it and choose its file.
//
// Header: "<sample rate> <block size> <instance name>". Inputs: 1 left, 2 right. No outputs.
//
// Choosing the file: "Load" (id 11) and a start while no file is chosen post a deferred call
// (kind 6) that the GUI side runs with the owning window: a save-file dialog through the
// toolkit's hook, whose answer becomes the writer's target and is reported as id 10; after a
// start it then starts the recording through the synth queue (recorder_set_synth_queue). The
// first take goes into the chosen file, later ones beside it with a number (wav_file_writer.h).
// The name is written to state text ("filename") but, as a loaded state never records, not
// read back.
//
// The writer does every disk access on a thread of its own. A take that stops by itself (disk
// full, a file that cannot be made) stops the recorder and posts a deferred call that tells the
// user why.

#include <cstdint>
#include <string>

#include "modular/modular.h"

class KivSynthQueue;
class SoundFileWriter;

enum recorder_parameter {
  recorder_start = 1,     // value 0 stops (the panel's toggle released)
  recorder_stop = 2,
  recorder_limiter = 3,   // 1 soft limiter, else hard clipping
  recorder_mono = 4,      // read-only: the writer writes 1 channel
  recorder_stereo = 5,    // read-only: 2 channels
  recorder_8_bit = 6,     // read-only
  recorder_16_bit = 7,    // read-only
  recorder_trigger = 8,   // trigger mode 0, 1, 2 (kept in state text; recording ignores it)
  recorder_clip = 9,      // read-only: an input beyond -1..1 since the last start
  recorder_file_name = 10,  // reported text
  recorder_load = 11,     // choose the file
};

enum recorder_flag {
  recorder_flag_recording = 0x01,
  recorder_flag_block = 0x02,  // cleared at the end of every block
  recorder_flag_trigger_mask = 0x18,
  recorder_flag_limiter_mask = 0x60,
  recorder_flag_soft_limiter = 0x20,
};

constexpr int kRecorderBlockLimit = 1024;

struct t_recorder : t_module {
  int sample_rate;
  int format;
  int flags;
  uint8_t clip_indicator;
  SoundFileWriter* writer;     // owned; null without one
  KivSynthQueue* synth_queue;  // where the file dialog's start goes; not owned
  std::string file_name;       // the chosen file (UTF-8): GUI thread only
  float left[kRecorderBlockLimit];
  float right[kRecorderBlockLimit];
};

t_module* recorder_create(const char* header);

// Replaces the writer (the recorder owns it; null for none). GUI thread, processing held off.
void recorder_set_writer(t_module* module, SoundFileWriter* writer);
SoundFileWriter* recorder_get_writer(t_module* module);
// The synth's queue, through which the file dialog starts a recording.
void recorder_set_synth_queue(t_module* module, KivSynthQueue* queue);
// Makes the file the next take goes into (UTF-8 path) and reports it as id 10. GUI thread.
// False when the writer cannot take it (or there is none).
bool recorder_set_file_name(t_module* module, const std::string& path);

// The deferred calls, on the GUI thread: `module` is the recorder, `window` the native handle of
// the window that owns the dialogs.
void recorder_choose_file(intptr_t module, void* window);
void recorder_choose_file_and_record(intptr_t module, void* window);
void recorder_report_stopped_take(intptr_t module, void* window);
