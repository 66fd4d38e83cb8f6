// Measures the instrument as a musician hears it, through the factory presets of this build's
// shipped library:
//   sound_check pitch [--preset NAME] [--rate HZ] [--from N] [--to N] [--velocity V]
//                     [--settle SECONDS]
//       every note held alone (one voice), its pitch in cents against equal temperament at A 440,
//       per preset and rate (44.1, 48 and 96 kHz unless one is given), with median and worst;
//   sound_check motion [--preset NAME] [--rate HZ] [--velocity V] [--from N] [--to N]
//                      [--settle SECONDS]
//       every note held alone, rendered a sample at a time: how often the bow lets the string
//       slip per period (1 is the normal motion of one stick and one slip per period) and the
//       pitch in cents, per rate and velocity (44.1, 48 and 96 kHz and velocities 40, 70, 100
//       and 127 unless given); the notes in another motion or beyond 8 cents are listed;
//   sound_check wander PRESET RATE
//       how far a held note's pitch wanders: lowest and highest pitch in windows of 0.1 s;
//   sound_check trace PRESET RATE NOTE [VELOCITY]
//       one held note's pitch in windows of 20 ms from its start to 1.5 s;
//   sound_check drift PRESET RATE NOTE
//       one held note's fundamental after each stage of the output path: its phase every 0.1 s
//       (in windows of 0.2 s) gives the frequency of each step and, fitted over 0.3 to 2.5 s, the
//       note's pitch; beside it the pitch the "pitch" command measures (0.15 to 0.75 s);
//   sound_check dc
//       the mean of each stage of the output path and of the output over the phrase of
//       "./lyrant run" and 2 s after it, in dBFS;
//   sound_check blocks [FILE]
//       the same phrase in blocks of 1000, 441, 256, 128, 64 and 17 frames against blocks of
//       1024: the largest difference (of every preset, or of the preset text in FILE);
//   sound_check after
//       each preset loaded into a new instrument, after every other preset and after a state with
//       every value moved: the largest difference of a chord, and of its held and released level;
//   sound_check release PRESET NOTE DAMPER
//       the level of a held and released note's voice every 0.1 s until it falls silent;
//   sound_check complete FILE
//       the whole state text of a new instrument after reading the preset text in FILE: every
//       line the instrument writes (how the factory preset texts are completed).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "modules/analog/string/string_machine.h"
#include "tests/support/pitch_estimator.h"
#include "tests/support/state_text_moved.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/factory_presets.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kRootModuleId = 1;
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double A440(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

double Db(double x) { return 20 * std::log10(std::max(x, 1e-30)); }

const float* OutputOf(const t_module* module) {
  return module->io_table[module->input_count].samples;
}

std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Start(InstrumentRenderer* renderer, const RenderOptions& options) {
  std::string error;
  if (renderer->Start(options, &error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

void Send(InstrumentRenderer* renderer, int offset, uint8_t status, int data1, int data2) {
  const uint8_t bytes[3] = {status, static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)};
  renderer->AddEvent(offset, bytes, 3);
}

// One note held for `seconds` on one voice; the left channel.
std::vector<float> RenderNote(const std::string& preset, int rate, int note, int velocity,
                              double seconds) {
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = 1;
  options.preset_text = preset;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  if (!Start(&renderer, options)) return {};
  Send(&renderer, 0, 0x90, note, velocity);
  for (int done = 0; done < seconds * rate; done += options.block_size) {
    renderer.RenderBlock(options.block_size);
  }
  return renderer.AllLeft();
}

// The phrase of "./lyrant run" and the tail after it, both channels interleaved.
std::vector<float> RenderPhrase(const std::string& preset, int block_size, double tail) {
  RenderOptions options;
  options.voices = 8;
  options.block_size = block_size;
  options.preset_text = preset;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  std::string error;
  if (!render_midi_file(builtin_phrase(), options, tail, &renderer, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
  }
  std::vector<float> both;
  for (size_t n = 0; n < renderer.AllLeft().size(); ++n) {
    both.push_back(renderer.AllLeft()[n]);
    both.push_back(renderer.AllRight()[n]);
  }
  return both;
}

// --- Commands ----------------------------------------------------------------------------------

// The options of a measuring command, in the order given. They come in pairs from the known
// names, and the notes, velocities, rates and settling time lie in their ranges; otherwise
// ReadMeasureOptions says why and the command ends with 2.
struct MeasureOptions {
  std::vector<std::string> presets;
  std::vector<int> rates;
  std::vector<int> velocities;
  int first = 36;
  int last = 96;
  double settle = 0.15;
};

bool ReadMeasureOptions(int argc, char** argv, MeasureOptions* options) {
  if (argc % 2 != 0) {
    std::fprintf(stderr, "option %s has no value\n", argv[argc - 1]);
    return false;
  }
  for (int i = 0; i < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--preset") {
      options->presets.push_back(value);
    } else if (option == "--rate") {
      options->rates.push_back(std::atoi(value));
    } else if (option == "--velocity") {
      options->velocities.push_back(std::atoi(value));
    } else if (option == "--from") {
      options->first = std::atoi(value);
    } else if (option == "--to") {
      options->last = std::atoi(value);
    } else if (option == "--settle") {
      options->settle = std::atof(value);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return false;
    }
  }
  const char* problem = nullptr;
  if (options->first < 0 || options->last > 127 || options->first > options->last) {
    problem = "notes: 0 <= --from <= --to <= 127";
  }
  for (int velocity : options->velocities) {
    if (velocity < 1 || velocity > 127) problem = "--velocity: 1 to 127";
  }
  for (int rate : options->rates) {
    if (rate < 8000 || rate > 192000) problem = "--rate: 8000 to 192000 Hz";
  }
  if (!(options->settle >= 0 && options->settle < 10)) problem = "--settle: 0 to 10 seconds";
  if (problem) std::fprintf(stderr, "%s\n", problem);
  return problem == nullptr;
}

// The median and the value farthest from 0 of a row of cents.
struct CentsSummary {
  double median = 0;
  double worst = 0;
};

CentsSummary Summarize(std::vector<double> cents) {
  CentsSummary summary;
  for (double c : cents) {
    if (std::fabs(c) > std::fabs(summary.worst)) summary.worst = c;
  }
  std::sort(cents.begin(), cents.end());
  summary.median = cents[cents.size() / 2];
  return summary;
}

int Pitch(const FactoryPresets& presets, int argc, char** argv) {
  MeasureOptions options;
  if (!ReadMeasureOptions(argc, argv, &options)) return 2;
  std::vector<std::string> names = options.presets;
  // One rate and one velocity: the last given.
  const std::vector<int> rates =
      options.rates.empty() ? std::vector<int>{44100, 48000, 96000}
                            : std::vector<int>{options.rates.back()};
  const int velocity = options.velocities.empty() ? 100 : options.velocities.back();
  const int first = options.first, last = options.last;
  const double settle = options.settle;
  constexpr double kLength = 0.6;
  if (names.empty()) {
    for (const FactoryPreset& preset : presets.presets) names.push_back(preset.name);
  }
  for (const std::string& name : names) {
    const FactoryPreset* preset = presets.Find(name);
    if (!preset) {
      std::fprintf(stderr, "no preset %s (%s)\n", name.c_str(), presets.Names().c_str());
      return 1;
    }
    for (int rate : rates) {
      std::vector<double> all;
      std::printf("%s %d:", name.c_str(), rate);
      for (int note = first; note <= last; ++note) {
        const std::vector<float> x = RenderNote(preset->text, rate, note, velocity,
                                                settle + kLength);
        const size_t from = std::min(x.size(), static_cast<size_t>(settle * rate));
        const PitchEstimate e = estimate_pitch(x.data() + from, x.size() - from, rate, A440(note));
        const double cents = e.frequency > 0 ? cents_between(e.frequency, A440(note)) : 9999;
        all.push_back(cents);
        std::printf(" %d:%+.1f", note, cents);
        std::fflush(stdout);
      }
      const CentsSummary summary = Summarize(all);
      std::printf("\n  median %+.2f worst %+.2f\n", summary.median, summary.worst);
    }
  }
  return 0;
}

// The bow's motion of one held note: slips (the string leaving the bow's sticking band) per
// period after `settle`, and the pitch in cents over the same stretch.
struct BowMotion {
  double slips_per_period = 0;
  double cents = 9999;
};

BowMotion MeasureMotion(const std::string& preset, int rate, int note, int velocity,
                        double settle, double seconds) {
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = 1;
  options.block_size = 1;
  options.preset_text = preset;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  BowMotion motion;
  if (!Start(&renderer, options)) return motion;
  Send(&renderer, 0, 0x90, note, velocity);
  auto* string = static_cast<t_string_machine*>(
      renderer.GetSynth().GetVoiceModule(LyrantVoiceModule::string, 0));
  const StringModel& s = string->string;
  const int total = static_cast<int>(seconds * rate);
  const int from = static_cast<int>(settle * rate);
  // A slip: the string's velocity at the bow falls well below the bow's sticking band (by the
  // bow's force, as a velocity) until it is back in the band. A slip that follows the last one
  // within a fifth of a period (the corner's own ringing near the string's end) is the same slip.
  const int merge = static_cast<int>(0.2 * rate / A440(note));
  bool slipping = false;
  int slip_end = -merge - 1;
  int slips = 0;
  for (int n = 0; n < total; ++n) {
    renderer.RenderBlock(1);
    const uint32_t w = s.write;
    const float v = s.rails[(w - static_cast<uint32_t>(s.excitation)) & s.rail_mask] +
                    s.rails[static_cast<uint32_t>(s.rail_size) +
                            ((w - static_cast<uint32_t>(s.interpolator_delay) +
                              static_cast<uint32_t>(s.excitation_on_b)) &
                             s.rail_mask)];
    const StringExciterQuantities& q = s.contacts.quantities;
    const float band = q.bow_speed - q.bow_width;
    if (!slipping && v < band - s.contacts.bow_force) {
      slipping = true;
      if (n >= from && n - slip_end > merge) ++slips;
    } else if (slipping && v >= band) {
      slipping = false;
      slip_end = n;
    }
  }
  const double periods = (total - from) / static_cast<double>(rate) * A440(note);
  motion.slips_per_period = slips / periods;
  const std::vector<float>& x = renderer.AllLeft();
  const PitchEstimate e = estimate_pitch(x.data() + from, x.size() - from, rate, A440(note));
  if (e.frequency > 0) motion.cents = cents_between(e.frequency, A440(note));
  return motion;
}

int Motion(const FactoryPresets& presets, int argc, char** argv) {
  MeasureOptions options;
  if (!ReadMeasureOptions(argc, argv, &options)) return 2;
  // One preset, the last given.
  const std::string name = options.presets.empty() ? "Bowed" : options.presets.back();
  const std::vector<int> rates =
      options.rates.empty() ? std::vector<int>{44100, 48000, 96000} : options.rates;
  const std::vector<int> velocities =
      options.velocities.empty() ? std::vector<int>{40, 70, 100, 127} : options.velocities;
  const int first = options.first, last = options.last;
  const double settle = options.settle;
  constexpr double kLength = 0.6;
  const FactoryPreset* preset = presets.Find(name);
  if (!preset) {
    std::fprintf(stderr, "no preset %s (%s)\n", name.c_str(), presets.Names().c_str());
    return 1;
  }
  {
    RenderOptions options;
    options.voices = 1;
    options.preset_text = preset->text;
    InstrumentRenderer renderer;
    if (!Start(&renderer, options)) return 1;
    const auto* string = static_cast<const t_string_machine*>(
        renderer.GetSynth().GetVoiceModule(LyrantVoiceModule::string, 0));
    if (string->settings.exciter_type != string_exciter_bow) {
      std::fprintf(stderr, "%s is not bowed\n", name.c_str());
      return 1;
    }
  }
  for (int rate : rates) {
    for (int velocity : velocities) {
      std::vector<double> cents;
      std::string astray;
      for (int note = first; note <= last; ++note) {
        const BowMotion m =
            MeasureMotion(preset->text, rate, note, velocity, settle, settle + kLength);
        cents.push_back(m.cents);
        if (std::fabs(m.slips_per_period - 1) > 0.05 || std::fabs(m.cents) > 8) {
          char text[64];
          std::snprintf(text, sizeof text, " %d:%.2f/%+.1f", note, m.slips_per_period, m.cents);
          astray += text;
        }
      }
      const CentsSummary summary = Summarize(cents);
      std::printf("%s %d velocity %d: median %+.2f worst %+.2f; astray (note:slips/cents):%s\n",
                  name.c_str(), rate, velocity, summary.median, summary.worst,
                  astray.empty() ? " none" : astray.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}

int Trace(const FactoryPresets& presets, const char* name, int rate, int note, int velocity) {
  const FactoryPreset* preset = presets.Find(name);
  if (!preset) return 1;
  const std::vector<float> x = RenderNote(preset->text, rate, note, velocity, 1.6);
  const size_t count = static_cast<size_t>(0.02 * rate);
  for (double from = 0; from + 0.02 <= 1.5; from += 0.02) {
    const PitchEstimate e =
        estimate_pitch(x.data() + static_cast<size_t>(from * rate), count, rate, A440(note));
    std::printf(" %.2f:%+.0f", from, e.frequency > 0 ? cents_between(e.frequency, A440(note)) : 9999);
  }
  std::printf("\n");
  return 0;
}

// The phase (radians) of the component at `hz` in a Blackman window of `length` samples.
double PhaseAt(const std::vector<float>& x, size_t from, size_t length, double rate, double hz) {
  double re = 0, im = 0;
  for (size_t n = 0; n < length && from + n < x.size(); ++n) {
    const double k = static_cast<double>(n) / static_cast<double>(length - 1);
    const double w = 0.42 - 0.5 * std::cos(2 * kPi * k) + 0.08 * std::cos(4 * kPi * k);
    const double angle = 2 * kPi * hz * static_cast<double>(from + n) / rate;
    re += w * x[from + n] * std::cos(angle);
    im -= w * x[from + n] * std::sin(angle);
  }
  return std::atan2(im, re);
}

// The fundamental's frequency step by step from its phase, and fitted over the whole stretch.
void PrintDrift(const char* what, const std::vector<float>& x, int rate, int note) {
  const double hop = 0.1, window = 0.2, first = 0.3, last = 2.5;
  const PitchEstimate rough = estimate_pitch(x.data() + static_cast<size_t>(0.15 * rate),
                                             static_cast<size_t>(0.6 * rate), rate, A440(note));
  const double hz = rough.frequency > 0 ? rough.frequency : A440(note);
  std::vector<double> times, phases;
  double unwrapped = 0, previous = 0;
  for (double t = first; t + window <= last + 1e-9; t += hop) {
    const double phase = PhaseAt(x, static_cast<size_t>(t * rate),
                                 static_cast<size_t>(window * rate), rate, hz);
    if (!phases.empty()) unwrapped += std::remainder(phase - previous, 2 * kPi);
    previous = phase;
    times.push_back(t);
    phases.push_back(unwrapped);
  }
  std::printf("%-6s 0.15-0.75 s %+7.2f, steps:", what,
              rough.frequency > 0 ? cents_between(rough.frequency, A440(note)) : 9999);
  for (size_t k = 1; k < phases.size(); ++k) {
    const double f = hz + (phases[k] - phases[k - 1]) / (2 * kPi * hop);
    std::printf(" %+.1f", cents_between(f, A440(note)));
  }
  double st = 0, sp = 0, stt = 0, stp = 0;
  const double count = static_cast<double>(times.size());
  for (size_t k = 0; k < times.size(); ++k) {
    st += times[k];
    sp += phases[k];
    stt += times[k] * times[k];
    stp += times[k] * phases[k];
  }
  const double slope = (count * stp - st * sp) / (count * stt - st * st);
  std::printf("; fit %+.2f\n", cents_between(hz + slope / (2 * kPi), A440(note)));
}

int Drift(const FactoryPresets& presets, const char* name, int rate, int note) {
  const FactoryPreset* preset = presets.Find(name);
  if (!preset) return 1;
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = 1;
  options.preset_text = preset->text;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  if (!Start(&renderer, options)) return 1;
  Send(&renderer, 0, 0x90, note, 100);
  const LyrantModule stages[] = {LyrantModule::polymixer, LyrantModule::body,
                                 LyrantModule::distortion, LyrantModule::eq,
                                 LyrantModule::effects};
  const char* names[] = {"mix", "body", "dist", "eq", "fx"};
  std::vector<float> at[5];
  for (int done = 0; done < 2.7 * rate; done += options.block_size) {
    renderer.RenderBlock(options.block_size);
    LyrantSynth& synth = renderer.GetSynth();
    for (int k = 0; k < 5; ++k) {
      const float* out = OutputOf(synth.GetModule(synth.GetModuleId(stages[k])));
      at[k].insert(at[k].end(), out, out + options.block_size);
    }
  }
  for (int k = 0; k < 5; ++k) PrintDrift(names[k], at[k], rate, note);
  PrintDrift("output", renderer.AllLeft(), rate, note);
  return 0;
}

int Wander(const FactoryPresets& presets, const char* name, int rate) {
  const FactoryPreset* preset = presets.Find(name);
  if (!preset) return 1;
  for (int note = 36; note <= 96; note += 3) {
    const std::vector<float> x = RenderNote(preset->text, rate, note, 100, 1.1);
    double low = 1e9, high = -1e9;
    for (double from = 0.2; from < 0.95; from += 0.1) {
      const size_t at = static_cast<size_t>(from * rate), count = static_cast<size_t>(0.1 * rate);
      const PitchEstimate e = estimate_pitch(x.data() + at, count, rate, A440(note));
      const double cents = e.frequency > 0 ? cents_between(e.frequency, A440(note)) : 9999;
      low = std::min(low, cents);
      high = std::max(high, cents);
    }
    std::printf(" %d:[%+.0f,%+.0f]", note, low, high);
    std::fflush(stdout);
  }
  std::printf("\n");
  return 0;
}

int Dc(const FactoryPresets& presets) {
  const LyrantModule stages[] = {LyrantModule::polymixer,  LyrantModule::body,
                                 LyrantModule::distortion, LyrantModule::eq,
                                 LyrantModule::effects,    LyrantModule::volume};
  const char* names[] = {"mix", "body", "distortion", "eq", "effects", "volume"};
  for (const FactoryPreset& preset : presets.presets) {
    RenderOptions options;
    options.voices = 8;
    options.block_size = InstrumentRenderer::kMaxBlockSize;
    options.preset_text = preset.text;
    InstrumentRenderer renderer;
    if (!Start(&renderer, options)) return 1;
    const MidiFile phrase = builtin_phrase();
    double sums[8] = {};
    size_t next = 0;
    const int total = static_cast<int>((phrase.duration_seconds + 2.0) * kRate);
    const int block = options.block_size;
    for (int done = 0; done < total; done += block) {
      for (; next < phrase.events.size(); ++next) {
        const int at = static_cast<int>(phrase.events[next].seconds * kRate + 0.5) - done;
        if (at >= block) break;
        renderer.AddEvent(std::max(0, at), phrase.events[next].bytes, phrase.events[next].size);
      }
      renderer.RenderBlock(block);
      LyrantSynth& synth = renderer.GetSynth();
      for (int k = 0; k < 6; ++k) {
        const float* out = OutputOf(synth.GetModule(synth.GetModuleId(stages[k])));
        for (int n = 0; n < block; ++n) sums[k] += out[n];
      }
      for (int n = 0; n < block; ++n) {
        sums[6] += renderer.Left()[n];
        sums[7] += renderer.Right()[n];
      }
    }
    std::printf("%-9s", preset.name.c_str());
    for (int k = 0; k < 6; ++k) std::printf(" %s %.1f", names[k], Db(std::fabs(sums[k] / total)));
    std::printf("  output %.1f / %.1f dBFS\n", Db(std::fabs(sums[6] / total)),
                Db(std::fabs(sums[7] / total)));
  }
  return 0;
}

int Blocks(const FactoryPresets& presets, const char* file) {
  std::vector<FactoryPreset> list = presets.presets;
  if (file) list = {FactoryPreset{file, ReadFile(file)}};
  for (const FactoryPreset& preset : list) {
    const std::vector<float> reference = RenderPhrase(preset.text, 1024, 2.0);
    std::printf("%-9s", preset.name.c_str());
    for (int block : {1000, 441, 256, 128, 64, 17}) {
      const std::vector<float> render = RenderPhrase(preset.text, block, 2.0);
      double difference = 0;
      size_t worst = 0;
      for (size_t n = 0; n < std::min(render.size(), reference.size()); ++n) {
        const double d = std::fabs(render[n] - reference[n]);
        if (d > difference) {
          difference = d;
          worst = n / 2;
        }
      }
      std::printf("  %d: %.1f dB at %.3f s", block, Db(difference), worst / double{kRate});
    }
    std::printf("\n");
  }
  return 0;
}

// A chord held for half the time and released, after reading the texts in turn.
std::vector<float> RenderChordAfter(const std::vector<std::string>& texts, double seconds) {
  RenderOptions options;
  options.voices = 8;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  if (!Start(&renderer, options)) return {};
  for (const std::string& text : texts) {
    KivFpuGuard guard;
    std::istringstream stream(text);
    renderer.GetSynth().ReadModuleState(kRootModuleId, stream, true);
  }
  const int chord[] = {48, 55, 60, 64, 67};
  for (int note : chord) Send(&renderer, 0, 0x90, note, 100);
  const int total = static_cast<int>(seconds * kRate);
  const int block = options.block_size;
  for (int done = 0; done < total; done += block) {
    if (total / 2 >= done && total / 2 < done + block) {
      for (int note : chord) Send(&renderer, total / 2 - done, 0x80, note, 64);
    }
    renderer.RenderBlock(block);
  }
  return renderer.AllLeft();
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t n = from; n < to && n < x.size(); ++n) sum += double{x[n]} * x[n];
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(1, to - from)));
}

int After(const FactoryPresets& presets) {
  RenderOptions options;
  options.voices = 1;
  InstrumentRenderer renderer;
  if (!Start(&renderer, options)) return 1;
  std::ostringstream state;
  renderer.GetSynth().WriteModuleState(kRootModuleId, state);
  std::vector<FactoryPreset> before = presets.presets;
  before.push_back(FactoryPreset{"everything moved", state_text_every_value_moved(state.str())});
  for (const FactoryPreset& preset : presets.presets) {
    const std::vector<float> fresh = RenderChordAfter({preset.text}, 3.0);
    const size_t half = fresh.size() / 2;
    for (const FactoryPreset& other : before) {
      const std::vector<float> after = RenderChordAfter({other.text, preset.text}, 3.0);
      double difference = 0;
      for (size_t n = 0; n < std::min(fresh.size(), after.size()); ++n) {
        difference = std::max(difference, double{std::fabs(fresh[n] - after[n])});
      }
      std::printf("%-9s after %-16s: %.1f dB, held %+.2f dB, released %+.2f dB\n",
                  preset.name.c_str(), other.name.c_str(), Db(difference),
                  Db(Rms(after, half / 2, half)) - Db(Rms(fresh, half / 2, half)),
                  Db(Rms(after, half + kRate / 2, after.size())) -
                      Db(Rms(fresh, half + kRate / 2, fresh.size())));
    }
  }
  return 0;
}

int Release(const FactoryPresets& presets, const char* name, int note, int damper) {
  const FactoryPreset* preset = presets.Find(name);
  if (!preset) return 1;
  constexpr int kDamperOn = 44;
  RenderOptions options;
  options.voices = 1;
  options.preset_text = preset->text;
  InstrumentRenderer renderer;
  if (!Start(&renderer, options)) return 1;
  LyrantSynth& synth = renderer.GetSynth();
  renderer.Post(synth.GetModuleId(LyrantModule::string), kDamperOn, damper);
  Send(&renderer, 0, 0x90, note, 100);
  const float* voice = OutputOf(synth.GetVoiceModule(LyrantVoiceModule::filter, 0));
  const int block = options.block_size;
  const int report = kRate / 10 / block;
  double peak = 0;
  for (int b = 0; b < 20 * kRate / block; ++b) {
    if (b == report * 5) Send(&renderer, 0, 0x80, note, 64);
    renderer.RenderBlock(block);
    for (int n = 0; n < block; ++n) peak = std::max(peak, double{std::fabs(voice[n])});
    if ((b + 1) % report != 0) continue;
    std::printf("%.1f s: %.1f dB%s\n", (b + 1) * block / double{kRate}, Db(peak),
                b < report * 5 ? " (held)" : "");
    peak = 0;
    if (!synth.GetVoiceActivity(0).active) {
      std::printf("the voice fell silent\n");
      break;
    }
  }
  return 0;
}

int Complete(const char* path) {
  RenderOptions options;
  options.voices = 1;
  options.preset_text = ReadFile(path);
  InstrumentRenderer renderer;
  if (options.preset_text.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  if (!Start(&renderer, options)) return 1;
  std::ostringstream state;
  renderer.GetSynth().WriteModuleState(kRootModuleId, state);
  std::fputs(state.str().c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  FactoryPresets presets;
  std::string error;
  if (!read_factory_presets(LYRANT_FACTORY_LIBRARY_FILE, &presets, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pitch") return Pitch(presets, argc - 2, argv + 2);
  if (command == "motion") return Motion(presets, argc - 2, argv + 2);
  if (command == "wander" && argc > 3) return Wander(presets, argv[2], std::atoi(argv[3]));
  if (command == "trace" && argc > 4) {
    return Trace(presets, argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                 argc > 5 ? std::atoi(argv[5]) : 100);
  }
  if (command == "drift" && argc > 4) {
    return Drift(presets, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "dc") return Dc(presets);
  if (command == "blocks") return Blocks(presets, argc > 2 ? argv[2] : nullptr);
  if (command == "after") return After(presets);
  if (command == "release" && argc > 4) {
    return Release(presets, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "complete" && argc > 2) return Complete(argv[2]);
  std::fprintf(stderr,
               "usage: sound_check pitch|motion|wander PRESET RATE|dc|blocks [FILE]|after|"
               "release PRESET NOTE DAMPER|complete FILE (the source's top comment says more)\n");
  return 2;
}
