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

#include "kiv/services/kiv_file_utils.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/command_line.h"
#include "tools/render/dense_material.h"
#include "tools/render/factory_manifest.h"
#include "tools/render/factory_presets.h"
#include "tools/render/figures_report.h"
#include "tools/render/instrument_renderer.h"
#include "tools/render/manifest_check.h"
#include "tools/render/midi_file.h"
#include "tools/render/run_in_order.h"

namespace {

constexpr double kMaxTailSeconds = 8.0;
// A file may claim any length; the tool renders at most an hour.
constexpr double kMaxFileSeconds = 3600.0;
constexpr char kUsage[] =
    "usage: lyrant run [FILE.mid] [--preset NAME] [--rate HZ] [--voices N] [--seed N] "
    "[--block FRAMES] [-o OUT.wav] [--folder DIR] [--library FILE] [--report] [--table] "
    "[--figures] [--check] [--manifest FILE] [--jobs N] [--write-dense FILE.mid] "
    "[--text FILE]";

struct Arguments {
  std::string midi_file;
  std::string preset;
  std::string output;
  std::string folder = "renders";
  std::string library;
  std::string manifest;
  std::string dense_file;
  std::string text_file;
  RenderOptions render;
  int jobs = 1;
  bool rate_given = false;
  bool report = false;
  bool table = false;
  bool figures = false;
  bool check = false;
  bool help = false;

  bool Measuring() const { return table || figures || check; }
};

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
    } else if (arg == "--text") {
      if (!walk.Value(&out->text_file, error)) return false;
    } else if (arg == "--write-dense") {
      if (!walk.Value(&out->dense_file, error)) return false;
    } else if (arg == "--table") {
      out->table = true;
    } else if (arg == "--figures") {
      out->figures = true;
    } else if (arg == "--check") {
      out->check = true;
    } else if (arg == "--rate") {
      if (!walk.Number(8000, 192000, &n, error)) return false;
      out->render.sample_rate = static_cast<int>(n);
      out->rate_given = true;
    } else if (arg == "--voices") {
      if (!walk.Number(1, 32, &n, error)) return false;
      out->render.voices = static_cast<int>(n);
    } else if (arg == "--block") {
      if (!walk.Number(1, InstrumentRenderer::kMaxHostBlockSize, &n, error)) return false;
      out->render.block_size = static_cast<int>(n);
    } else if (arg == "--seed") {
      if (!walk.Number(0, 4294967295LL, &n, error)) return false;
      out->render.seed = static_cast<uint32_t>(n);
    } else if (arg == "--jobs") {
      if (!walk.Number(1, 64, &n, error)) return false;
      out->jobs = static_cast<int>(n);
    } else if (arg == "--report") {
      out->report = true;
    } else if (arg == "--help" || arg == "-h") {
      out->help = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg + " (lyrant run --help lists them)";
      return false;
    } else if (out->midi_file.empty()) {
      out->midi_file = arg;
    } else {
      *error = "one MIDI file at a time (" + arg + " is a second one)";
      return false;
    }
  }
  if (!out->text_file.empty() && out->preset.empty()) {
    *error = "--text needs --preset: the preset whose place the text takes";
    return false;
  }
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
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += c;
    } else if (c >= 'A' && c <= 'Z') {
      name += static_cast<char>(c - 'A' + 'a');
    } else if (!name.empty() && name.back() != '-') {
      name += '-';
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return (name.empty() ? "preset" : name) + ".wav";
}

// FILE.mid -> FILE.wav, beside it.
std::string WavBeside(const std::string& midi_path) {
  std::filesystem::path path = std::filesystem::u8path(midi_path);
  path.replace_extension(".wav");
  return path.u8string();
}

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
  for (int number = 2; std::find(used->begin(), used->end(), name) != used->end(); ++number) {
    name = base.substr(0, base.size() - 4) + "-" + std::to_string(number) + ".wav";
  }
  used->push_back(name);
  return name;
}

bool Render(const MidiFile& file, const FactoryPreset& preset, const Arguments& args,
            const std::string& wav_path, RenderStats* stats, std::string* error) {
  RenderOptions options = args.render;
  options.preset_text = preset.text;
  options.wav_path = wav_path;
  InstrumentRenderer renderer;
  if (!render_midi_file(file, options, kMaxTailSeconds, &renderer, error)) return false;
  *stats = renderer.Stats();
  return true;
}

// The path of a WAV file written, and with --report a line of statistics of its render.
void PrintRendered(std::FILE* out, const Arguments& args, const std::string& wav_path,
                   const RenderStats& stats) {
  std::fprintf(out, "%s\n", wav_path.c_str());
  if (args.report) {
    std::fprintf(out,
                 "frames %lld peak %.9g inner_peak %.9g nonfinite %lld subnormal %lld "
                 "hash %016llx\n",
                 static_cast<long long>(stats.frames), stats.peak, stats.inner_peak,
                 static_cast<long long>(stats.non_finite), static_cast<long long>(stats.subnormal),
                 static_cast<unsigned long long>(stats.hash));
  }
  std::fflush(out);
}

// A preset rendered and measured, with the entry it was measured by (the defaults, and not
// known, for a preset the manifest does not name).
struct Measured {
  const FactoryPreset* preset = nullptr;
  std::string wav;
  RenderStats stats;
  NamedFigures figures;
  ManifestEntry entry;
  bool known = false;
  std::string error;
};

// Renders the phrase into the preset's WAV file, then, when asked, measures the preset with the
// notes its manifest entry names.
bool RenderAndMeasure(const Arguments& args, const FactoryManifest& manifest, Measured* one) {
  if (!Render(builtin_phrase(), *one->preset, args, one->wav, &one->stats, &one->error)) {
    return false;
  }
  if (!args.Measuring()) return true;
  const auto entry = manifest.by_name.find(one->preset->name);
  one->known = entry != manifest.by_name.end();
  if (one->known) one->entry = entry->second;
  one->figures.first = one->preset->name;
  MeasureScope scope;
  if (args.rate_given) scope.rates = {args.render.sample_rate};
  return measure_preset(one->preset->text, one->entry, &one->figures.second, &one->error, scope);
}

// Prints each preset's faults against its manifest entry and those between presets,
// "fault<TAB>preset<TAB>what", and answers how many there were. The loudness is checked against
// the bank's median when several presets were measured.
int PrintFaults(std::FILE* out, const std::vector<Measured>& measured,
                const FactoryManifest& manifest, const std::string& default_name) {
  std::vector<PresetFigures> all;
  std::map<std::string, const PresetFigures*> by_name;
  for (const Measured& one : measured) {
    all.push_back(one.figures.second);
    by_name[one.figures.first] = &one.figures.second;
  }
  const BankLoudness medians = bank_loudness(all);
  const BankLoudness* bank = all.size() > 2 ? &medians : nullptr;
  int count = 0;
  for (const Measured& one : measured) {
    std::vector<std::string> faults = manifest_faults(one.entry, one.figures.second, bank);
    if (!one.known) faults = {"the manifest has no entry for it"};
    for (const std::string& fault : faults) {
      std::fprintf(out, "fault\t%s\t%s\n", one.figures.first.c_str(), fault.c_str());
    }
    count += static_cast<int>(faults.size());
  }
  for (const auto& [preset, fault] : bank_faults(manifest, by_name, default_name)) {
    std::fprintf(out, "fault\t%s\t%s\n", preset.c_str(), fault.c_str());
    ++count;
  }
  return count;
}

}  // namespace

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
  if (args.help) {
    std::fprintf(out, "%s\n", kUsage);
    return 0;
  }
  if (!args.dense_file.empty()) {
    if (!midi_file_write(args.dense_file, dense_material(), &error)) {
      std::fprintf(err, "lyrant run: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(out, "%s\n", args.dense_file.c_str());
    return 0;
  }
  FactoryPresets presets;
  if (!read_factory_presets(args.library, &presets, &error)) {
    std::fprintf(err, "lyrant run: %s\n", error.c_str());
    return 1;
  }
  const FactoryPreset* chosen = nullptr;
  if (!args.preset.empty()) {
    chosen = presets.Find(args.preset);
    if (!chosen) {
      std::fprintf(err, "lyrant run: unknown preset \"%s\" (the factory presets are: %s)\n",
                   args.preset.c_str(), presets.Names().c_str());
      return 1;
    }
    if (!args.text_file.empty()) {
      // A text being voiced plays in the preset's place, measured by its manifest line.
      FactoryPreset& replaced = presets.presets[static_cast<size_t>(chosen - presets.presets.data())];
      if (!kiv_read_text_file(args.text_file.c_str(), replaced.text)) {
        std::fprintf(err, "lyrant run: cannot read %s\n", args.text_file.c_str());
        return 1;
      }
    }
  }

  if (!args.midi_file.empty()) {
    MidiFile file;
    if (!midi_file_read(args.midi_file, &file, &error)) {
      std::fprintf(err, "lyrant run: %s\n", error.c_str());
      return 1;
    }
    if (file.duration_seconds > kMaxFileSeconds) {
      std::fprintf(err, "lyrant run: %s lasts %.0f minutes; the render tool plays at most %.0f\n",
                   args.midi_file.c_str(), file.duration_seconds / 60, kMaxFileSeconds / 60);
      return 1;
    }
    if (!chosen) chosen = presets.Find(presets.default_name);
    const std::string wav = args.output.empty() ? WavBeside(args.midi_file) : args.output;
    if (SameFile(wav, args.midi_file)) {
      std::fprintf(err,
                   "lyrant run: the WAV file would replace the MIDI file %s: name it with -o\n",
                   args.midi_file.c_str());
      return 1;
    }
    RenderStats stats;
    if (!Render(file, *chosen, args, wav, &stats, &error)) {
      std::fprintf(err, "lyrant run: %s\n", error.c_str());
      return 1;
    }
    PrintRendered(out, args, wav, stats);
    return 0;
  }

  FactoryManifest manifest;
  if (args.Measuring() && !read_factory_manifest_by_name(args.manifest, &manifest, &error)) {
    std::fprintf(err, "lyrant run: %s\n", error.c_str());
    return 1;
  }
  std::error_code made;
  std::filesystem::create_directories(std::filesystem::u8path(args.folder), made);
  std::vector<std::string> used;
  std::vector<Measured> measured;
  for (const FactoryPreset& preset : presets.presets) {
    if (chosen && &preset != chosen) continue;
    Measured one;
    one.preset = &preset;
    one.wav =
        (std::filesystem::u8path(args.folder) / UniqueFileName(preset.name, &used)).u8string();
    measured.push_back(one);
  }
  const bool ok = run_in_order(
      static_cast<int>(measured.size()), args.jobs,
      [&](int i) { return RenderAndMeasure(args, manifest, &measured[static_cast<size_t>(i)]); },
      [&](int i) {
        const Measured& one = measured[static_cast<size_t>(i)];
        PrintRendered(out, args, one.wav, one.stats);
        if (args.figures) print_figures_line(out, one.figures);
        std::fflush(out);
      });
  if (!ok) {
    const auto failed = std::find_if(measured.begin(), measured.end(),
                                     [](const Measured& one) { return !one.error.empty(); });
    if (failed != measured.end()) {
      std::fprintf(err, "lyrant run: %s: %s\n", failed->preset->name.c_str(),
                   failed->error.c_str());
    }
    return 1;
  }
  if (args.table) {
    std::vector<NamedFigures> table;
    for (const Measured& one : measured) table.push_back(one.figures);
    print_figures_table(out, table);
  }
  if (args.check && PrintFaults(out, measured, manifest, presets.default_name) > 0) return 1;
  return 0;
}
