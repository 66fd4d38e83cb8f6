/*
 * Measures one preset by playing it through the instrument offline in three stages: the built-in
 * phrase, one long reference note, and a set of single notes for pitch. Each render starts a new
 * renderer from the preset text, so no sound carries over from one to the next. The intended
 * pitches are worked out from the tuning settings in the same text, apart from any audio, which
 * gives the measured pitches something independent to be compared with. All stages fill the same
 * figures, and the first failure ends the measurement.
 */
#include "tools/render/preset_figures.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <sstream>

#include "modular/modular.h"
#include "modules/analog/keyboard/tuning_scala.h"
#include "tests/support/pitch_estimator.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPhraseVoices = 32;
// Enough voices for four unison copies and the release of the note before.
constexpr int kNoteVoices = 8;
constexpr int kVelocity = 100;
constexpr double kHoldSeconds = 6;
constexpr double kReleaseSeconds = 1;
// The phrase's tail is followed until it is silent, for at most this long.
constexpr double kMaxTailSeconds = 20;
constexpr double kAudible = 1e-3;  // -60 dBFS
// The pitch of the keyboard's note 60, which the instrument's pitches count from.
constexpr double kMiddleC = 261.6255653;

// A line "name value" of the Keyboard block; empty when absent.
std::string KeyboardValue(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  bool in_keyboard = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    // A line whose third word is "version" opens a block and names it in its second word. Names
    // found in other blocks are thus passed over, even when they match.
    if (third == "version") in_keyboard = second == "Keyboard";
    if (in_keyboard && first == name) return second;
  }
  return std::string();
}

// Gives `otherwise` both for a missing setting and for one that is not a number.
double KeyboardNumber(const std::string& text, const std::string& name, double otherwise) {
  const std::string value = KeyboardValue(text, name);
  if (value.empty()) return otherwise;
  std::istringstream in(value);
  // Preset text writes decimals with a point; the classic locale keeps the reading independent of
  // the user's settings.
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

bool StartRenderer(const std::string& preset_text, int voices, InstrumentRenderer* renderer,
                   std::string* error) {
  RenderOptions options;
  options.sample_rate = kRate;
  options.voices = voices;
  options.preset_text = preset_text;
  // The measurements need the whole render afterwards, through AllLeft and AllRight.
  options.keep_samples = true;
  return renderer->Start(options, error);
}

// One note held for `hold` seconds and released, rendered for `total` seconds: both channels
// mixed into `mono`, and what the note's own voice (the first; with unison, the copy at the
// played pitch) put out into `voice` when given.
bool RenderNote(const std::string& preset_text, int note, double hold, double total,
                std::vector<float>* mono, std::string* error, std::vector<float>* voice = nullptr) {
  InstrumentRenderer renderer;
  if (!StartRenderer(preset_text, kNoteVoices, &renderer, error)) return false;
  const t_module* filter = renderer.GetSynth().GetVoiceModule(LyrantVoiceModule::filter, 0);
  // The slot after the filter's inputs in io_table is its first output. The pointer is fetched
  // once, so the buffer must stay in place for the whole render.
  const float* voice_output = filter->io_table[filter->input_count].samples;
  const int block = RenderOptions{}.block_size;
  const int64_t release = static_cast<int64_t>(hold * kRate);
  const int64_t frames = static_cast<int64_t>(total * kRate);
  const uint8_t on[3] = {0x90, static_cast<uint8_t>(note), kVelocity};
  const uint8_t off[3] = {0x80, static_cast<uint8_t>(note), 64};
  renderer.AddEvent(0, on, 3);
  for (int64_t done = 0; done < frames; done += block) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - done));
    // The release goes into the block that contains its frame: six seconds is frame 264600, which
    // with blocks of 256 is offset 152 of the block starting at 264448. When hold equals total, no
    // block contains it and the key stays down to the end.
    if (release >= done && release < done + count) {
      renderer.AddEvent(static_cast<int>(release - done), off, 3);
    }
    renderer.RenderBlock(count);
    // Copied after each block, since the same buffer is read again for the next one. The voice
    // signal thus has as many frames as the render.
    if (voice) voice->insert(voice->end(), voice_output, voice_output + count);
  }
  *mono = Mix(renderer.AllLeft(), renderer.AllRight());
  return true;
}

bool MeasurePhrase(const std::string& preset_text, PresetFigures* figures, std::string* error) {
  const MidiFile phrase = builtin_phrase();
  double last_off = 0;
  // Takes the latest event of the phrase, whatever its kind, as the end of playing: loudness is
  // measured up to it and the tail from it.
  for (const MidiFileEvent& event : phrase.events) last_off = std::max(last_off, event.seconds);
  RenderOptions options;
  options.sample_rate = kRate;
  options.voices = kPhraseVoices;
  options.preset_text = preset_text;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  if (!render_midi_file(phrase, options, kMaxTailSeconds, &renderer, error)) return false;
  const std::vector<float>& left = renderer.AllLeft();
  const std::vector<float>& right = renderer.AllRight();
  const size_t end = static_cast<size_t>(last_off * kRate);
  figures->peak_db = dbfs(std::max(peak_of(left), peak_of(right)));
  // Averages the power of the two channels, not their levels: RMS values of 0.5 and 0 give
  // sqrt(0.125), about 0.354. The ringing tail is left out, so a long release does not lower the
  // loudness.
  const double energy = rms_of(left, 0, end) * rms_of(left, 0, end) +
                        rms_of(right, 0, end) * rms_of(right, 0, end);
  figures->loudness_db = dbfs(std::sqrt(energy / 2));
  figures->offset_db = dbfs(std::max(std::fabs(mean_of(left)), std::fabs(mean_of(right))));
  figures->nonfinite = renderer.Stats().non_finite;
  // The tail lasts as long as the longer-sounding channel.
  figures->tail_s = std::max(last_above(left, kRate, end, kAudible),
                             last_above(right, kRate, end, kAudible));
  return true;
}

bool MeasureShape(const std::string& preset_text, const ManifestEntry& entry,
                  PresetFigures* figures, std::string* error) {
  figures->reference_note = reference_note(entry);
  std::vector<float> note;
  if (!RenderNote(preset_text, figures->reference_note, kHoldSeconds,
                  kHoldSeconds + kReleaseSeconds, &note, error)) {
    return false;
  }
  figures->shape = note_shape(note, kRate, 0, kHoldSeconds);
  // A silent note has a negative onset, which must become 0 before it is turned into an unsigned
  // sample index.
  const double onset = std::max(0.0, figures->shape.onset_ms / 1000);
  // Brightness is taken from the first half second of sound, counted from the onset, so a late
  // start does not put silence into the window.
  figures->brightness_hz = spectral_centroid(note, kRate, static_cast<size_t>(onset * kRate),
                                             static_cast<size_t>((onset + 0.5) * kRate));
  return true;
}

bool MeasurePitches(const std::string& preset_text, const ManifestEntry& entry,
                    PresetFigures* figures, std::string* error) {
  double intended[128];
  // Done before any note is rendered, because without its scale the preset has no intended pitch
  // to compare with.
  if (!intended_frequencies(preset_text, intended)) {
    *error = "the preset selects a Scala scale it does not carry";
    return false;
  }
  // The pitch is read once the note has settled, over most of a second.
  const double settle = std::max(0.3, entry.attack_max_ms / 1000 + 0.1);
  const double hold = settle + 0.8;
  for (int note : pitch_notes(entry)) {
    std::vector<float> mono, sound;
    // Hold and total are equal, so the release never enters the measured sound.
    if (!RenderNote(preset_text, note, hold, hold, &mono, error, &sound)) return false;
    const size_t from = static_cast<size_t>(settle * kRate);
    NotePitch pitch;
    pitch.note = note;
    pitch.expected_hz = intended[note];
    // The estimator reads the single voice from the settled point on and is given the intended
    // frequency along with it.
    const PitchEstimate estimate =
        estimate_pitch(sound.data() + from, sound.size() - from, kRate, pitch.expected_hz);
    pitch.measured_hz = estimate.frequency;
    // Without a measured frequency cents stays 0, so a reader must look at measured_hz before
    // trusting it.
    if (estimate.frequency > 0) pitch.cents = cents_between(estimate.frequency, pitch.expected_hz);
    figures->pitches.push_back(pitch);
  }
  return true;
}

}  // namespace

bool intended_frequencies(const std::string& preset_text, double frequencies[128]) {
  // The reference A comes in two parts, whole hertz and hundredths: 442 and 50 make 442.5 Hz.
  const double a = KeyboardNumber(preset_text, "tuning_int", 440) +
                   KeyboardNumber(preset_text, "tuning_dec", 0) / 100;
  // Everything is summed in octaves, where a shift in pitch is a plain addition; a semitone is one
  // twelfth.
  const double offset = std::log2(a / 440) + KeyboardNumber(preset_text, "octave_detune", 0) +
                        KeyboardNumber(preset_text, "semitone_detune", 0) / 12;
  float table[128];
  if (KeyboardNumber(preset_text, "tuning_type", 0) > 0) {
    auto scale = std::make_unique<CTuningScala>();
    // A scale that does not parse and one without degrees are both refused, before the table is
    // filled from it.
    if (!scale->SetStateText(KeyboardValue(preset_text, "scala_scale")) ||
        scale->GetDegreeCount() == 0) {
      return false;
    }
    scale->FillPitchTable(table);
  } else {
    // Octaves from note 60, the same unit and origin as the offset. Note 69 gives 0.75, and middle
    // C times 2^0.75 is 440 Hz.
    for (int note = 0; note < 128; ++note) table[note] = (note - 60) / 12.0f;
  }
  for (int note = 0; note < 128; ++note) {
    frequencies[note] = kMiddleC * std::exp2(offset + table[note]);
  }
  return true;
}

bool measure_preset(const std::string& preset_text, const ManifestEntry& entry,
                    PresetFigures* figures, std::string* error) {
  *figures = PresetFigures{};
  // The && stops at the first stage that fails, so the error text is that stage's own. Figures
  // from the stages before it remain filled in, so use them only on true.
  return MeasurePhrase(preset_text, figures, error) &&
         MeasureShape(preset_text, entry, figures, error) &&
         MeasurePitches(preset_text, entry, figures, error);
}
