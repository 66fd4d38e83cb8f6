// The host program's command (vst_host_command.h).

#include "tools/vst_host/vst_host_command.h"

#include <chrono>
#include <memory>
#include <thread>

#include "modules/analog/output/wav_file_writer.h"
#include "tools/render/command_line.h"
#include "tools/vst_host/vst_editor_frame.h"
#include "tools/vst_host/vst_hosted_effect.h"
#include "tools/vst_host/vst_midi_playback.h"
#include "tools/vst_host/vst_plugin_library.h"

namespace {

constexpr char kUsage[] =
    "usage: host PLUGIN.dll --midi FILE.mid --out OUT.wav [--program N] [--chunk-in FILE] "
    "[--chunk-out FILE] [--rate HZ] [--block N] [--tail SECONDS] [--report] "
    "[--editor SECONDS [--screenshot FILE]]";
constexpr int kWavBits = 16;

// The command line after parsing. Empty strings stand for options not given; rate, block size and
// longest tail go straight into the playback settings, whose defaults hold when the options are
// absent.
struct Arguments {
  std::string plugin;
  std::string midi;
  std::string out;
  std::string chunk_in;
  std::string chunk_out;
  std::string screenshot;
  int editor_seconds = -1;  // -1: no editor
  int program = 0;  // 1-based; 0 keeps the plug-in's own
  MidiBlockPlayback playback;
  bool report = false;
  bool help = false;
};

// Walks the arguments once and fills out, stopping at the first bad one with a line in error. What
// depends on several options together is checked after the walk, so their order on the command
// line does not matter.
bool ParseArguments(const std::vector<std::string>& args, Arguments* out, std::string* error) {
  CommandLineWalker walk(args);
  while (walk.Next()) {
    const std::string& arg = walk.Current();
    long long n = 0;
    if (arg == "--midi") {
      if (!walk.Value(&out->midi, error)) return false;
    } else if (arg == "--out") {
      if (!walk.Value(&out->out, error)) return false;
    } else if (arg == "--chunk-in") {
      if (!walk.Value(&out->chunk_in, error)) return false;
    } else if (arg == "--chunk-out") {
      if (!walk.Value(&out->chunk_out, error)) return false;
    } else if (arg == "--program") {
      if (!walk.Number(1, 1 << 20, &n, error)) return false;
      out->program = static_cast<int>(n);
    } else if (arg == "--rate") {
      if (!walk.Number(8000, 192000, &n, error)) return false;
      out->playback.sample_rate = static_cast<double>(n);
    } else if (arg == "--block") {
      if (!walk.Number(1, 8192, &n, error)) return false;
      out->playback.block_size = static_cast<int>(n);
    } else if (arg == "--tail") {
      if (!walk.Number(0, 600, &n, error)) return false;
      out->playback.max_tail_seconds = static_cast<double>(n);
    } else if (arg == "--editor") {
      if (!walk.Number(0, 3600, &n, error)) return false;
      out->editor_seconds = static_cast<int>(n);
    } else if (arg == "--screenshot") {
      if (!walk.Value(&out->screenshot, error)) return false;
    } else if (arg == "--report") {
      out->report = true;
    } else if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg + " (host --help lists them)";
      return false;
    } else if (out->plugin.empty()) {
      // A lone "-" is too short to count as an option and is taken as the plug-in's name.
      out->plugin = arg;
    } else {
      *error = "one plug-in at a time (" + arg + " is a second one)";
      return false;
    }
  }
  // Help needs no plug-in or files, so it skips the checks below; a bad option anywhere in the
  // line has already failed by now.
  if (out->help) return true;
  if (out->plugin.empty() || out->midi.empty() || out->out.empty()) {
    *error = "a plug-in, --midi and --out are needed";
    return false;
  }
  // --editor 0 is a real request for the editor, which is why its absence is -1 and not 0.
  if (!out->screenshot.empty() && out->editor_seconds < 0) {
    *error = "--screenshot pictures the editor: it needs --editor";
    return false;
  }
  return true;
}

// Opens the effect and brings it to the state the command asks for, ready to render.
bool Prepare(VstHostedEffect& effect, const Arguments& args, std::string* error) {
  effect.Open();
  effect.SetSampleRate(args.playback.sample_rate);
  effect.SetBlockSize(args.playback.block_size);
  // The saved state goes in before the program is chosen, so --program picks from what the chunk
  // brought and the chunk cannot undo the choice.
  if (!args.chunk_in.empty()) {
    std::vector<uint8_t> chunk;
    if (!vst_host_read_file(args.chunk_in, &chunk, error)) return false;
    if (chunk.empty()) {
      *error = args.chunk_in + " is empty";
      return false;
    }
    effect.SetChunk(chunk);
  }
  if (args.program > 0) {
    if (args.program > effect.GetProgramCount()) {
      *error = "the plug-in has " + std::to_string(effect.GetProgramCount()) + " programs, not " +
               std::to_string(args.program);
      return false;
    }
    // The command counts programs from 1, the plug-in from 0: --program 3 sends 2.
    effect.SetProgram(args.program - 1);
    // SetProgram returns nothing, so the program is read back to find out whether the switch took
    // place.
    if (effect.GetProgram() != args.program - 1) {
      *error = "the plug-in did not switch to program " + std::to_string(args.program);
      return false;
    }
  }
  // A file renders offline: what the plug-in does between blocks (a program change from the
  // file's MIDI) is done before the next block, so every run renders the same samples.
  effect.SetOffline(true);
  effect.Resume();
  return true;
}

using Clock = std::chrono::steady_clock;

// Hands out the window's messages and idles the editor until the time.
void IdleUntil(VstEditorFrame& editor, Clock::time_point until) {
  // The body runs before the time is tested, so the editor gets one idle call per block even when
  // the render is already behind the clock.
  do {
    editor.Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (Clock::now() < until);
}

// Renders the file through the effect into the WAV file; with the editor open, no faster than
// the sound plays.
bool Render(VstHostedEffect& effect, const MidiFile& midi, const Arguments& args,
            VstEditorFrame* editor, RenderStats* stats, std::string* error) {
  const Clock::time_point start = Clock::now();
  int64_t rendered = 0;
  const int rate = static_cast<int>(args.playback.sample_rate);
  WavFileWriter writer(kWavBits, 2, rate);
  if (!writer.SetTarget(args.out) || !writer.Open()) {
    *error = "cannot record into " + args.out;
    return false;
  }
  // The callback receives each rendered block. Answering false with a line in why reports a
  // failure to the player; the frames written so far set the pace when an editor is open.
  const bool played = vst_play_midi(
      effect, midi, args.playback,
      [&](const float* left, const float* right, int frames, std::string* why) {
        // Room is awaited before writing, so that a render faster than the disk waits for it.
        if (!writer.WaitForRoom(frames)) {
          *why = "the disk fell behind writing " + args.out;
          return false;
        }
        const float* channels[] = {left, right};
        writer.Write(2, frames, channels);
        rendered += frames;
        if (editor) {
          // The target is counted from the start and not from the last block, so delays do not add
          // up. At 48000 Hz, 96000 rendered frames give 2,000,000 microseconds: the next block
          // waits until two seconds after the start.
          IdleUntil(*editor, start + std::chrono::microseconds(static_cast<int64_t>(
                                         rendered * 1e6 / args.playback.sample_rate)));
        }
        return true;
      },
      stats, error);
  // The file is finished even when playing failed. An error in finishing it then replaces the
  // player's line in error; otherwise played decides the answer.
  writer.Close();
  if (!writer.Flush()) {
    *error = "cannot finish " + args.out;
    return false;
  }
  if (!writer.GetFailure().empty()) {
    *error = writer.GetFailure();
    return false;
  }
  return played;
}

// Runs the whole job and answers 0 or 1, with the reason in error. The order of the locals matters
// on the early returns: they are destroyed in reverse, so the editor closes before its effect, and
// the effect before the library that holds its code.
int Run(const Arguments& args, std::FILE* out, std::string* error) {
  MidiFile midi;
  if (!midi_file_read(args.midi, &midi, error)) return 1;
  VstPluginLibrary library;
  if (!library.Load(args.plugin, error)) return 1;
  std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(library.GetEntry(), error);
  if (!effect) return 1;
  RenderStats stats;
  if (!Prepare(*effect, args, error)) return 1;
  VstEditorFrame editor(effect.get());
  const Clock::time_point opened = Clock::now();
  if (args.editor_seconds >= 0 && !editor.Open(error)) return 1;
  if (!Render(*effect, midi, args, editor.IsOpen() ? &editor : nullptr, &stats, error)) return 1;
  if (editor.IsOpen()) {
    // The time counts from before the editor opened, render included. With --editor 10 and a
    // render of 4 seconds it stays about 6 more; after a longer render one idle call is made and
    // it closes.
    IdleUntil(editor, opened + std::chrono::seconds(args.editor_seconds));
    if (!args.screenshot.empty() && !editor.SaveScreenshot(args.screenshot, error)) return 1;
    editor.Close();
  }
  effect->Suspend();
  if (!args.chunk_out.empty()) {
    // The state must be fetched before the effect closes, because Dispatch answers 0 afterwards
    // and the chunk would come back empty.
    const std::vector<uint8_t> chunk = effect->GetChunk();
    if (chunk.empty()) {
      *error = "the plug-in gave no state to save";
      return 1;
    }
    if (!vst_host_write_file(args.chunk_out, chunk, error)) return 1;
  }
  // Copied before closing, so requests the plug-in makes during effClose stay out of the report.
  const VstHostLog effect_log = effect->GetLog();
  effect->Close();
  std::fprintf(out, "%s\n", args.out.c_str());
  if (args.report) {
    std::fprintf(out, "frames %lld peak %.9g nonfinite %lld subnormal %lld hash %016llx\n",
                 static_cast<long long>(stats.frames), stats.peak,
                 static_cast<long long>(stats.non_finite), static_cast<long long>(stats.subnormal),
                 static_cast<unsigned long long>(stats.hash));
    const VstHostLog& log = effect_log;
    std::fprintf(out, "automation %zu begin-edit %zu end-edit %zu\n", log.automation.size(),
                 log.begin_edits.size(), log.end_edits.size());
  }
  std::fflush(out);
  return 0;
}

}  // namespace

// Turns the outcome into an exit status and is the one place here that prints errors: 2 with the
// usage text for bad arguments, otherwise what Run answers. Help goes to out and counts as
// success.
int run_vst_host_command(const std::vector<std::string>& command_line, std::FILE* out,
                         std::FILE* err) {
  Arguments args;
  std::string error;
  if (!ParseArguments(command_line, &args, &error)) {
    std::fprintf(err, "host: %s\n%s\n", error.c_str(), kUsage);
    return 2;
  }
  if (args.help) {
    std::fprintf(out, "%s\n", kUsage);
    return 0;
  }
  const int status = Run(args, out, &error);
  if (status != 0) std::fprintf(err, "host: %s\n", error.c_str());
  return status;
}
