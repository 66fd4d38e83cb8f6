#include "tools/render/preset_figures.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

#include "modules/analog/effects/sync_ping_pong_delay.h"
#include "modules/analog/keyboard/tuning_scala.h"
#include "tests/support/pitch_estimator.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/dense_material.h"
#include "tools/render/instrument_renderer.h"
#include "tools/render/loudness.h"

namespace {

constexpr int kShapeRate = 44100;
constexpr int kManyVoices = 32;
// Enough voices for four unison copies and the release of the note before.
constexpr int kNoteVoices = 8;
constexpr int kVelocity = 100;
constexpr double kHoldSeconds = 6;
constexpr double kReleaseSeconds = 1;
// The phrase's tail is followed until it is silent, for at most this long.
constexpr double kMaxTailSeconds = 20;
constexpr double kDenseTailSeconds = 3;
constexpr double kAudible = 1e-3;  // -60 dBFS
// The pitch of the keyboard's note 60, which the instrument's pitches count from.
constexpr double kMiddleC = 261.6255653;
// A single note's pitch is read in these windows (seconds into the note); its balance over the
// whole second, where its onset, which places it for a listener, weighs most.
constexpr double kPitchWindows[][2] = {{0.2, 0.6}, {0.6, 1.0}};
constexpr double kNoteSeconds = 1.0;
// A note more than 50 dB below its loudest, or below -120 dBFS, has ended: its pitch is read
// while it sounds.
constexpr double kEndedBelow = 0.00316;
constexpr double kSilent = 1e-6;
// The chord that shows the headroom: eight notes over two and a half octaves, as hard as MIDI
// plays them.
constexpr int kChord[] = {36, 43, 48, 52, 55, 60, 64, 67};
constexpr int kChordVelocity = 127;
constexpr double kChordHoldSeconds = 2.5;
constexpr double kChordSeconds = 4;
// A held note's level swing is read over windows of this length, each less its straight trend
// (so that a steady decay is no swing), in levels of windows of 20 ms every 10 ms, while the
// note stays within 30 dB of its loudest (below, the room and the noise have it).
constexpr double kSwingWindowSeconds = 0.5;
constexpr double kSwingLevelSeconds = 0.02;
constexpr double kSwingRangeDb = 30;
// A ping-pong preset's echoes: a short note, its first echoes, and the windows (seconds) of each
// echo's start and of what sounds just before it.
constexpr double kEchoNoteSeconds = 0.15;
constexpr double kEchoRenderSeconds = 4;
constexpr int kEchoCount = 3;
constexpr double kEchoWindow[2] = {0, 0.06};
constexpr double kBeforeEchoWindow[2] = {-0.08, -0.02};

// A line "name value" of the Keyboard block; empty when absent.
std::string KeyboardValue(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  bool in_keyboard = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    if (third == "version") in_keyboard = second == "Keyboard";
    if (in_keyboard && first == name) return second;
  }
  return std::string();
}

double KeyboardNumber(const std::string& text, const std::string& name, double otherwise) {
  const std::string value = KeyboardValue(text, name);
  if (value.empty()) return otherwise;
  std::istringstream in(value);
  in.imbue(std::locale::classic());
  double number = otherwise;
  in >> number;
  return in.fail() ? otherwise : number;
}

std::vector<float> Mix(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<float> both(left.size());
  for (size_t n = 0; n < left.size(); ++n) both[n] = 0.5f * (left[n] + right[n]);
  return both;
}

bool StartRenderer(const std::string& preset_text, int rate, int voices, double seconds,
                   InstrumentRenderer* renderer, std::string* error) {
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = voices;
  options.preset_text = preset_text;
  options.keep_samples = true;
  options.expected_seconds = seconds;
  return renderer->Start(options, error);
}

// Notes struck together at `velocity`, held for `hold` seconds and released, rendered for
// `total` seconds at the output.
bool RenderNotes(const std::string& preset_text, int rate, int voices,
                 const std::vector<int>& notes, int velocity, double hold, double total,
                 InstrumentRenderer* renderer, std::string* error) {
  if (!StartRenderer(preset_text, rate, voices, total, renderer, error)) return false;
  const int block = RenderOptions{}.block_size;
  const int64_t release = static_cast<int64_t>(hold * rate);
  const int64_t frames = static_cast<int64_t>(total * rate);
  for (int note : notes) {
    const uint8_t on[3] = {0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)};
    renderer->AddEvent(0, on, 3);
  }
  for (int64_t done = 0; done < frames; done += block) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - done));
    if (release >= done && release < done + count) {
      for (int note : notes) {
        const uint8_t off[3] = {0x80, static_cast<uint8_t>(note), 64};
        renderer->AddEvent(static_cast<int>(release - done), off, 3);
      }
    }
    renderer->RenderBlock(count);
  }
  return true;
}

bool MeasurePhrase(const std::string& preset_text, PresetFigures* figures, std::string* error) {
  const MidiFile phrase = builtin_phrase();
  double last_off = 0;
  for (const MidiFileEvent& event : phrase.events) last_off = std::max(last_off, event.seconds);
  RenderOptions options;
  options.sample_rate = kShapeRate;
  options.voices = kManyVoices;
  options.preset_text = preset_text;
  options.keep_samples = true;
  options.expected_seconds = phrase.duration_seconds + kMaxTailSeconds;
  InstrumentRenderer renderer;
  if (!render_midi_file(phrase, options, kMaxTailSeconds, &renderer, error)) return false;
  const std::vector<float>& left = renderer.AllLeft();
  const std::vector<float>& right = renderer.AllRight();
  const size_t end = static_cast<size_t>(last_off * kShapeRate);
  figures->peak_db = dbfs(std::max(peak_of(left), peak_of(right)));
  figures->offset_db = dbfs(std::max(std::fabs(mean_of(left)), std::fabs(mean_of(right))));
  figures->nonfinite = renderer.Stats().non_finite;
  figures->tail_s = std::max(last_above(left, kShapeRate, end, kAudible),
                             last_above(right, kShapeRate, end, kAudible));
  return true;
}

// The largest swing of a level (in dB, one value every `hop` seconds) within windows of
// kSwingWindowSeconds from `from` to `to` seconds, each window less its straight trend; windows
// that reach below `floor_db` are left out.
double LevelSwing(const std::vector<double>& levels_db, double hop, double from, double to,
                  double floor_db) {
  const size_t window = static_cast<size_t>(kSwingWindowSeconds / hop);
  double swing = 0;
  for (size_t start = static_cast<size_t>(from / hop);
       start + window <= std::min(levels_db.size(), static_cast<size_t>(to / hop));
       start += window / 2) {
    if (*std::min_element(levels_db.begin() + static_cast<std::ptrdiff_t>(start),
                          levels_db.begin() + static_cast<std::ptrdiff_t>(start + window)) <
        floor_db) {
      continue;
    }
    double st = 0, sl = 0, stt = 0, stl = 0;
    for (size_t k = 0; k < window; ++k) {
      const double t = static_cast<double>(k);
      st += t;
      sl += levels_db[start + k];
      stt += t * t;
      stl += t * levels_db[start + k];
    }
    const double n = static_cast<double>(window);
    const double slope = (n * stl - st * sl) / (n * stt - st * st);
    const double intercept = (sl - slope * st) / n;
    double low = 1e30, high = -1e30;
    for (size_t k = 0; k < window; ++k) {
      const double rest = levels_db[start + k] - (intercept + slope * static_cast<double>(k));
      low = std::min(low, rest);
      high = std::max(high, rest);
    }
    swing = std::max(swing, high - low);
  }
  return swing;
}

bool MeasureShape(const std::string& preset_text, const ManifestEntry& entry,
                  PresetFigures* figures, std::string* error) {
  figures->reference_note = reference_note(entry);
  InstrumentRenderer renderer;
  if (!RenderNotes(preset_text, kShapeRate, kNoteVoices, {figures->reference_note}, kVelocity,
                   kHoldSeconds, kHoldSeconds + kReleaseSeconds, &renderer, error)) {
    return false;
  }
  const std::vector<float> note = Mix(renderer.AllLeft(), renderer.AllRight());
  figures->shape = note_shape(note, kShapeRate, 0, kHoldSeconds);
  const double onset = std::max(0.0, figures->shape.onset_ms / 1000);
  figures->brightness_hz = spectral_centroid(note, kShapeRate, static_cast<size_t>(onset * kShapeRate),
                                             static_cast<size_t>((onset + 0.5) * kShapeRate));
  // The swing is read once the note has come up, until its key is released.
  std::vector<double> levels;
  const size_t window = static_cast<size_t>(kSwingLevelSeconds * kShapeRate);
  for (size_t start = 0; start + window <= note.size(); start += window / 2) {
    levels.push_back(dbfs(std::max(rms_of(note, start, start + window), 1e-7)));
  }
  const double attack = std::max(0.0, figures->shape.attack_ms / 1000);
  figures->swing_db =
      LevelSwing(levels, kSwingLevelSeconds / 2, std::max(0.5, attack), kHoldSeconds - 0.05,
                 dbfs(figures->shape.loudest) - kSwingRangeDb);
  return true;
}

// The RMS of both channels together, and the balance, over [from, to) seconds.
double LevelBetween(const std::vector<float>& left, const std::vector<float>& right, int rate,
                    double from, double to) {
  const size_t a = static_cast<size_t>(std::max(0.0, from) * rate);
  const size_t b = static_cast<size_t>(std::max(0.0, to) * rate);
  const double l = rms_of(left, a, b), r = rms_of(right, a, b);
  return dbfs(std::sqrt((l * l + r * r) / 2));
}

double BalanceBetween(const std::vector<float>& left, const std::vector<float>& right, int rate,
                      double from, double to) {
  const size_t a = static_cast<size_t>(std::max(0.0, from) * rate);
  const size_t b = static_cast<size_t>(std::max(0.0, to) * rate);
  return dbfs(rms_of(right, a, b)) - dbfs(rms_of(left, a, b));
}

bool MeasureEchoes(const std::string& preset_text, PresetFigures* figures, std::string* error) {
  InstrumentRenderer renderer;
  if (!RenderNotes(preset_text, kShapeRate, kNoteVoices, {figures->reference_note}, kVelocity,
                   kEchoNoteSeconds, kEchoRenderSeconds, &renderer, error)) {
    return false;
  }
  LyrantSynth& synth = renderer.GetSynth();
  const auto* delay = static_cast<const t_sync_ping_pong_delay*>(
      synth.GetModule(synth.GetModuleId(LyrantModule::delay)));
  const double period = delay->target_delay / kShapeRate;
  const std::vector<float>& left = renderer.AllLeft();
  const std::vector<float>& right = renderer.AllRight();
  figures->echo_rise_db = 1e9;
  figures->echo_side_db = 1e9;
  double side_before = 0;
  for (int k = 1; k <= kEchoCount; ++k) {
    const double at = k * period;
    figures->echo_rise_db =
        std::min(figures->echo_rise_db,
                 LevelBetween(left, right, kShapeRate, at + kEchoWindow[0], at + kEchoWindow[1]) -
                     LevelBetween(left, right, kShapeRate, at + kBeforeEchoWindow[0],
                                  at + kBeforeEchoWindow[1]));
    const double side =
        BalanceBetween(left, right, kShapeRate, at + kEchoWindow[0], at + kEchoWindow[1]);
    const bool alternates = k == 1 || (side > 0) != (side_before > 0);
    figures->echo_side_db = std::min(figures->echo_side_db, alternates ? std::fabs(side) : 0);
    side_before = side;
  }
  return true;
}

NoteFigures MeasureNote(const std::vector<float>& left, const std::vector<float>& right, int rate,
                        int note, double expected_hz) {
  NoteFigures figures;
  figures.note = note;
  figures.expected_hz = expected_hz;
  figures.pitched = true;
  const std::vector<float> mono = Mix(left, right);
  const double loudest = LevelCurve(mono, rate).Loudest(0, kNoteSeconds);
  for (const auto& window : kPitchWindows) {
    const size_t from = static_cast<size_t>(window[0] * rate);
    const size_t to = std::min(mono.size(), static_cast<size_t>(window[1] * rate));
    // A note that has died away by a later window has had its say; by the first, it has none.
    if (rms_of(mono, from, to) < std::max(loudest * kEndedBelow, kSilent)) {
      if (&window == &kPitchWindows[0]) figures.pitched = false;
      break;
    }
    const PitchEstimate estimate = estimate_pitch(mono.data() + from, to - from, rate, expected_hz);
    if (estimate.frequency <= 0) {
      figures.pitched = false;
      continue;
    }
    const double cents = cents_between(estimate.frequency, expected_hz);
    if (std::fabs(cents) > std::fabs(figures.cents)) figures.cents = cents;
  }
  figures.balance_db = dbfs(rms_of(right)) - dbfs(rms_of(left));
  return figures;
}

}  // namespace

bool intended_frequencies(const std::string& preset_text, double frequencies[128]) {
  const double a = KeyboardNumber(preset_text, "tuning_int", 440) +
                   KeyboardNumber(preset_text, "tuning_dec", 0) / 100;
  const double offset = std::log2(a / 440) + KeyboardNumber(preset_text, "octave_detune", 0) +
                        KeyboardNumber(preset_text, "semitone_detune", 0) / 12;
  float table[128];
  if (KeyboardNumber(preset_text, "tuning_type", 0) > 0) {
    auto scale = std::make_unique<CTuningScala>();
    if (!scale->SetStateText(KeyboardValue(preset_text, "scala_scale")) ||
        scale->GetDegreeCount() == 0) {
      return false;
    }
    scale->FillPitchTable(table);
  } else {
    for (int note = 0; note < 128; ++note) table[note] = (note - 60) / 12.0f;
  }
  for (int note = 0; note < 128; ++note) {
    frequencies[note] = kMiddleC * std::exp2(offset + table[note]);
  }
  return true;
}

bool measure_notes(const std::string& preset_text, const ManifestEntry& entry, int rate,
                   int note_step, std::vector<NoteFigures>* notes, std::string* error) {
  double intended[128];
  if (!intended_frequencies(preset_text, intended)) {
    *error = "the preset selects a Scala scale it does not carry";
    return false;
  }
  note_step = std::max(1, note_step);
  for (int note = entry.lowest_note; note <= entry.highest_note; note += note_step) {
    if (note + note_step > entry.highest_note) note = entry.highest_note;
    InstrumentRenderer renderer;
    if (!RenderNotes(preset_text, rate, kNoteVoices, {note}, kVelocity, kNoteSeconds,
                     kNoteSeconds, &renderer, error)) {
      return false;
    }
    notes->push_back(
        MeasureNote(renderer.AllLeft(), renderer.AllRight(), rate, note, intended[note]));
  }
  return true;
}

bool measure_chord_peak(const std::string& preset_text, int rate, double* peak_db,
                        std::string* error) {
  InstrumentRenderer chord;
  if (!RenderNotes(preset_text, rate, kManyVoices,
                   std::vector<int>(std::begin(kChord), std::end(kChord)), kChordVelocity,
                   kChordHoldSeconds, kChordSeconds, &chord, error)) {
    return false;
  }
  *peak_db = dbfs(chord.Stats().inner_peak);
  return true;
}

bool measure_loudness(const std::string& preset_text, int rate, double* lufs,
                      std::string* error) {
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = kManyVoices;
  options.preset_text = preset_text;
  options.keep_samples = true;
  const MidiFile music = dense_material();
  options.expected_seconds = music.duration_seconds + kDenseTailSeconds;
  InstrumentRenderer dense;
  if (!render_midi_file(music, options, kDenseTailSeconds, &dense, error)) return false;
  *lufs = integrated_loudness(dense.AllLeft(), dense.AllRight(), rate);
  return true;
}

bool measure_preset(const std::string& preset_text, const ManifestEntry& entry,
                    PresetFigures* figures, std::string* error, const MeasureScope& scope) {
  *figures = PresetFigures{};
  if (!MeasurePhrase(preset_text, figures, error) ||
      !MeasureShape(preset_text, entry, figures, error) ||
      (entry.Has("ping-pong") && !MeasureEchoes(preset_text, figures, error))) {
    return false;
  }
  for (int rate : scope.rates) {
    figures->rates.emplace_back();
    RateFigures& at = figures->rates.back();
    at.rate = rate;
    if (!measure_notes(preset_text, entry, rate, scope.note_step, &at.notes, error) ||
        !measure_chord_peak(preset_text, rate, &at.chord_peak_db, error) ||
        (scope.loudness && !measure_loudness(preset_text, rate, &at.loudness_lufs, error))) {
      return false;
    }
  }
  return true;
}
