// The render command (render_command.h).

#include "tools/render/render_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/render/builtin_phrase.h"
#include "tools/render/command_line.h"
#include "tools/render/factory_manifest.h"
#include "tools/render/factory_presets.h"
#include "tools/render/figures_report.h"
#include "tools/render/instrument_renderer.h"
#include "tools/render/manifest_check.h"
#include "tools/render/midi_file.h"

namespace {

// The same limit goes to the renderer for the built-in phrase and for a MIDI file.
constexpr double kMaxTailSeconds = 8.0;
// A file may claim any length; the tool renders at most an hour.
constexpr double kMaxFileSeconds = 3600.0;
constexpr char kUsage[] =
    "usage: lyrant run [FILE.mid] [--preset NAME] [--rate HZ] [--voices N] [--seed N] "
    "[--block FRAMES] [-o OUT.wav] [--folder DIR] [--library FILE] [--report] [--table] "
    "[--figures] [--check] [--manifest FILE]";

// The defaults here are what a bare command line gives. The library and manifest paths start empty
// and are filled in by the caller before parsing, so that an option on the command line overrides
// them.
struct Arguments {
  std::string midi_file;
  std::string preset;
  std::string output;
  std::string folder = "renders";
  std::string library;
  std::string manifest;
  RenderOptions render;
  bool report = false;
  bool table = false;
  bool figures = false;
  bool check = false;
  bool help = false;

  // Decides whether the manifest is read and the presets are measured, so a plain render needs no
  // manifest. --report is not part of it, because its line comes from the renderer's own
  // statistics.
  bool Measuring() const { return table || figures || check; }
};

// Options may come in any order, and a repeated one overwrites the earlier value. --help does not
// end the walk, so a bad argument after it is still reported as an error.
bool ParseArguments(const std::vector<std::string>& args, Arguments* out, std::string* error) {
  CommandLineWalker walk(args);
  while (walk.Next()) {
    const std::string& arg = walk.Current();
    long long n = 0;
    if (arg == "--preset") {
      if (!walk.Value(&out->preset, error)) return false;
    } else if (arg == "-o") {
      if (!walk.Value(&out->output, error)) return false;
    } else if (arg == "--folder") {
      if (!walk.Value(&out->folder, error)) return false;
    } else if (arg == "--library") {
      if (!walk.Value(&out->library, error)) return false;
    } else if (arg == "--manifest") {
      if (!walk.Value(&out->manifest, error)) return false;
    } else if (arg == "--table") {
      out->table = true;
    } else if (arg == "--figures") {
      out->figures = true;
    } else if (arg == "--check") {
      out->check = true;
    } else if (arg == "--rate") {
      if (!walk.Number(8000, 192000, &n, error)) return false;
      // The bounds passed above fit an int, so the narrowing loses nothing for a value inside
      // them; the voices and the block size follow the same pattern.
      out->render.sample_rate = static_cast<int>(n);
    } else if (arg == "--voices") {
      if (!walk.Number(1, 32, &n, error)) return false;
      out->render.voices = static_cast<int>(n);
    } else if (arg == "--block") {
      if (!walk.Number(1, InstrumentRenderer::kMaxHostBlockSize, &n, error)) return false;
      out->render.block_size = static_cast<int>(n);
    } else if (arg == "--seed") {
      // The upper bound is the largest 32-bit unsigned value, which is why n is a long long and
      // not an int.
      if (!walk.Number(0, 4294967295LL, &n, error)) return false;
      out->render.seed = static_cast<uint32_t>(n);
    } else if (arg == "--report") {
      out->report = true;
    } else if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg + " (lyrant run --help lists them)";
      return false;
    } else if (out->midi_file.empty()) {
      // A lone "-" is too short for the option branch above and is taken as a file name here.
      out->midi_file = arg;
    } else {
      *error = "one MIDI file at a time (" + arg + " is a second one)";
      return false;
    }
  }
  // Rules that join two arguments wait until the walk is over, since -o may stand before the file
  // it belongs to. The phrase can give one WAV per preset, which a single output name could not
  // hold.
  if (out->midi_file.empty() && !out->output.empty()) {
    *error = "-o needs a MIDI file; without one, --folder says where the renders go";
    return false;
  }
  if (!out->midi_file.empty() && out->Measuring()) {
    *error = "--table, --figures and --check measure the factory presets with the phrase, not a "
             "MIDI file";
    return false;
  }
  return true;
}

// "Hammer 1" -> "hammer-1.wav".
std::string FileNameOf(const std::string& preset) {
  std::string name;
  for (char c : preset) {
    // Plain ASCII ranges keep the result independent of the locale. The bytes of an accented UTF-8
    // letter match neither range and count as punctuation.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += c;
    } else if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if (!name.empty() && name.back() != '-') {
      // A run of other characters gives one hyphen, and none at the start: " A -- B" becomes
      // "a-b.wav".
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  // A name without a single ASCII letter or digit would leave nothing, so it becomes "preset.wav".
  return (name.empty() ? "preset" : name) + ".wav";
}

// FILE.mid -> FILE.wav, beside it.
std::string WavBeside(const std::string& midi_path) {
  // Only the last extension changes, so a MIDI file that is itself named "x.wav" gives its own
  // path back. The caller compares the two before it writes.
  std::filesystem::path path = std::filesystem::u8path(midi_path);
  path.replace_extension(".wav");
  return path.u8string();
}

// Compares resolved paths, so "./a.mid" and "a.mid" count as one file. The weak form accepts a
// path whose end does not exist yet, as is usual for a WAV about to be written.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  const auto canonical = [&](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::u8path(path), error);
  };
  return canonical(a) == canonical(b);
}

// Distinct WAV names for the presets, even for names that differ only in case or punctuation.
std::string UniqueFileName(const std::string& preset, std::vector<std::string>* used) {
  const std::string base = FileNameOf(preset);
  std::string name = base;
  // The number goes onto the base name and not onto the last attempt, so suffixes do not pile up:
  // "Hammer 1", "hammer-1" and "HAMMER 1" give hammer-1.wav, hammer-1-2.wav and hammer-1-3.wav.
  // The four characters cut off are the ".wav" that FileNameOf appends.
  for (int number = 2; std::find(used->begin(), used->end(), name) != used->end(); ++number) {
    name = base.substr(0, base.size() - 4) + "-" + std::to_string(number) + ".wav";
  }
  used->push_back(name);
  return name;
}

bool Render(const MidiFile& file, const FactoryPreset& preset, const Arguments& args,
            const std::string& wav_path, std::FILE* out, std::string* error) {
  // A copy, so the preset text and path of one render do not reach the next one through the shared
  // arguments.
  RenderOptions options = args.render;
  options.preset_text = preset.text;
  options.wav_path = wav_path;
  InstrumentRenderer renderer;
  if (!render_midi_file(file, options, kMaxTailSeconds, &renderer, error)) return false;
  // Printed only after the render has succeeded, so a failed one leaves no path in the output.
  std::fprintf(out, "%s\n", wav_path.c_str());
  if (args.report) {
    // Nine significant digits are enough to restore a float exactly, so equal peaks in two reports
    // are equal values.
    const RenderStats& stats = renderer.Stats();
    std::fprintf(out,
                 "frames %lld peak %.9g inner_peak %.9g nonfinite %lld subnormal %lld "
                 "hash %016llx\n",
                 static_cast<long long>(stats.frames), stats.peak, stats.inner_peak,
                 static_cast<long long>(stats.non_finite), static_cast<long long>(stats.subnormal),
                 static_cast<unsigned long long>(stats.hash));
  }
  // Flushed for each preset, so that a reader of a pipe sees the paths while later renders are
  // still running.
  std::fflush(out);
  return true;
}

// A preset measured, with the entry it was measured by (the defaults, and not known, for a
// preset the manifest does not name).
struct Measured {
  NamedFigures figures;
  ManifestEntry entry;
  bool known = false;
};

// Measures the preset with the notes its manifest entry names.
bool Measure(const FactoryPreset& preset, const std::map<std::string, ManifestEntry>& manifest,
             std::vector<Measured>* measured, std::string* error) {
  const auto entry = manifest.find(preset.name);
  Measured one;
  one.known = entry != manifest.end();
  // A preset without an entry keeps the default one and is measured all the same, so --table and
  // --figures can still list it.
  if (one.known) one.entry = entry->second;
  one.figures.first = preset.name;
  if (!measure_preset(preset.text, one.entry, &one.figures.second, error)) return false;
  // Added only on success, so after a true answer the last element belongs to this preset; the
  // --figures line relies on that.
  measured->push_back(std::move(one));
  return true;
}

// Prints each preset's faults against its manifest entry, "fault<TAB>preset<TAB>what", and
// answers how many there were. The loudness is checked against the median of those measured
// when there are several.
int PrintFaults(std::FILE* out, const std::vector<Measured>& measured) {
  std::vector<PresetFigures> all;
  for (const Measured& one : measured) all.push_back(one.figures.second);
  // Takes three or more presets. With --preset there is just one, and NAN is passed in place of a
  // median.
  const double median = all.size() > 2 ? median_loudness(all) : NAN;
  int count = 0;
  for (const Measured& one : measured) {
    std::vector<std::string> faults = manifest_faults(one.entry, one.figures.second, median);
    // Faults found against the default entry would mean nothing, so this one replaces them and the
    // preset counts as a single fault.
    if (!one.known) faults = {"the manifest has no entry for it"};
    for (const std::string& fault : faults) {
      std::fprintf(out, "fault\t%s\t%s\n", one.figures.first.c_str(), fault.c_str());
    }
    count += static_cast<int>(faults.size());
  }
  return count;
}

}  // namespace

// Goes from the cheap checks to the costly ones: arguments, library, preset name, and only then
// the MIDI file or the phrase. The first failure ends the run.
int run_render_command(const std::vector<std::string>& command_line,
                       const std::string& default_library, std::FILE* out, std::FILE* err,
                       const std::string& default_manifest) {
  Arguments args;
  args.library = default_library;
  args.manifest = default_manifest;
  std::string error;
  if (!ParseArguments(command_line, &args, &error)) {
    std::fprintf(err, "lyrant run: %s\n", error.c_str());
    return 2;
  }
  // Answered before any file is opened, so the usage can be read even when the library is missing.
  if (args.help) {
    std::fprintf(out, "%s\n", kUsage);
    return 0;
  }
  FactoryPresets presets;
  if (!read_factory_presets(args.library, &presets, &error)) {
    std::fprintf(err, "lyrant run: %s\n", error.c_str());
    return 1;
  }
  // Points into `presets`, which therefore must stay alive and unchanged while it is used; the
  // phrase loop recognises the chosen preset by its address.
  const FactoryPreset* chosen = nullptr;
  if (!args.preset.empty()) {
    chosen = presets.Find(args.preset);
    if (!chosen) {
      std::fprintf(err, "lyrant run: unknown preset \"%s\" (the factory presets are: %s)\n",
                   args.preset.c_str(), presets.Names().c_str());
      return 1;
    }
  }

  if (!args.midi_file.empty()) {
    MidiFile file;
    if (!midi_file_read(args.midi_file, &file, &error)) {
      std::fprintf(err, "lyrant run: %s\n", error.c_str());
      return 1;
    }
    // Checked before rendering starts. A file of 5400 seconds is reported as 90 minutes against
    // the limit of 60.
    if (file.duration_seconds > kMaxFileSeconds) {
      std::fprintf(err, "lyrant run: %s lasts %.0f minutes; the render tool plays at most %.0f\n",
                   args.midi_file.c_str(), file.duration_seconds / 60, kMaxFileSeconds / 60);
      return 1;
    }
    if (!chosen) chosen = presets.Find(presets.default_name);
    const std::string wav = args.output.empty() ? WavBeside(args.midi_file) : args.output;
    // Catches both "-o song.mid" and an input whose derived WAV name is its own, before anything
    // is written.
    if (SameFile(wav, args.midi_file)) {
      std::fprintf(err,
                   "lyrant run: the WAV file would replace the MIDI file %s: name it with -o\n",
                   args.midi_file.c_str());
      return 1;
    }
    if (!Render(file, *chosen, args, wav, out, &error)) {
      std::fprintf(err, "lyrant run: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }

  std::map<std::string, ManifestEntry> manifest;
  // Read before the first render, so an unreadable manifest fails at once and not after a WAV has
  // been made.
  if (args.Measuring() &&
      !read_factory_manifest_by_name(args.manifest, &manifest, &error)) {
    std::fprintf(err, "lyrant run: %s\n", error.c_str());
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::u8path(args.folder), made);
  const MidiFile phrase = builtin_phrase();
  std::vector<std::string> used;
  std::vector<Measured> measured;
  for (const FactoryPreset& preset : presets.presets) {
    // Skipped before a file name is claimed, so a preset rendered alone gets its plain name even
    // if it would carry a number in a full run.
    if (chosen && &preset != chosen) continue;
    const std::string wav =
        (std::filesystem::u8path(args.folder) / UniqueFileName(preset.name, &used)).u8string();
    // Measuring follows a successful render and works from the preset text and the manifest entry
    // alone, so --rate, --voices, --block and --seed change the WAV but are not passed to the
    // measurement.
    if (!Render(phrase, preset, args, wav, out, &error) ||
        (args.Measuring() && !Measure(preset, manifest, &measured, &error))) {
      std::fprintf(err, "lyrant run: %s: %s\n", preset.name.c_str(), error.c_str());
      return 1;
    }
    if (args.figures) print_figures_line(out, measured.back().figures);
    std::fflush(out);
  }
  // The table waits for the last preset, while each --figures line follows its own path.
  if (args.table) {
    std::vector<NamedFigures> table;
    for (const Measured& one : measured) table.push_back(one.figures);
    print_figures_table(out, table);
  }
  // Faults give the same answer as an error, although every WAV has been written by then.
  if (args.check && PrintFaults(out, measured) > 0) return 1;
  return 0;
}
