/*
 * Compares the figures measured from one preset with its manifest entry and returns one text line
 * for each limit missed. The caller measures the bank first, takes the median loudness of all its
 * presets, then passes that median in for each preset. The helpers append to a shared list of
 * faults and do not stop at the first miss, so one run reports the level, shape, brightness and
 * pitch together.
 */
#include "tools/render/manifest_check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// The attribute makes the compiler check the arguments against the format string. vsnprintf cuts
// anything longer than 159 characters, so keep messages short.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[160];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// "held" alone: the note is meant not to fall 20 dB while its key is down.
constexpr double kMeantHeld = 1e29;

void CheckShape(const ManifestEntry& entry, const NoteShape& shape,
                std::vector<std::string>* faults) {
  // A negative onset marks a note that never sounded. Its attack and decay mean nothing then, so
  // the checks below are skipped.
  if (shape.onset_ms < 0) {
    faults->push_back("the reference note is silent");
    return;
  }
  // A slow attack earns a later first sound: with attack_max_ms at 400 the limit is 400 ms, while
  // with 20 it stays at 100 ms.
  const double first_sound_ms = std::max(kFirstSoundMs, entry.attack_max_ms);
  if (shape.onset_ms > first_sound_ms) {
    faults->push_back(
        Format("first sound after %.0f ms (at most %.0f)", shape.onset_ms, first_sound_ms));
  }
  if (shape.attack_ms < entry.attack_min_ms || shape.attack_ms > entry.attack_max_ms) {
    faults->push_back(Format("attack %.0f ms (meant %.0f-%.0f)", shape.attack_ms,
                             entry.attack_min_ms, entry.attack_max_ms));
  }
  // A negative decay means the level never fell by 20 dB while the key was down, which is a fault
  // unless the entry allows a held note.
  if (shape.decay_s < 0) {
    if (!entry.held_allowed) {
      faults->push_back(Format("the held note does not decay (meant %.2f-%.2f s)",
                               entry.decay_min_s, entry.decay_max_s));
    }
  } else if (entry.decay_min_s >= kMeantHeld) {
    faults->push_back(Format("the held note falls 20 dB in %.2f s (meant to hold)", shape.decay_s));
  } else if (shape.decay_s < entry.decay_min_s ||
             (!entry.held_allowed && shape.decay_s > entry.decay_max_s)) {
    // With held_allowed there is no upper bound, so only a decay that is too short can reach this
    // branch, and the message names the minimum alone.
    faults->push_back(entry.held_allowed ? Format("decay %.2f s (meant at least %.2f s)",
                                                  shape.decay_s, entry.decay_min_s)
                                         : Format("decay %.2f s (meant %.2f-%.2f s)", shape.decay_s,
                                                  entry.decay_min_s, entry.decay_max_s));
  }
}

void CheckPitches(const ManifestEntry& entry, const std::vector<NotePitch>& pitches,
                  std::vector<std::string>* faults) {
  // A "free" preset has no pitch to hold to, so even notes without a measured pitch pass.
  if (entry.tuning == "free") return;
  const double limit = entry.tuning == "bow" ? kBowInTuneCents : kInTuneCents;
  for (const NotePitch& pitch : pitches) {
    if (pitch.measured_hz <= 0) {
      faults->push_back(Format("MIDI %d has no pitch", pitch.note));
    } else if (std::fabs(pitch.cents) > limit) {
      faults->push_back(
          Format("MIDI %d is %+.1f cents out (at most %.0f)", pitch.note, pitch.cents, limit));
    }
  }
}

}  // namespace

double median_loudness(const std::vector<PresetFigures>& presets) {
  if (presets.empty()) return NAN;
  std::vector<double> levels;
  for (const PresetFigures& figures : presets) levels.push_back(figures.loudness_db);
  std::sort(levels.begin(), levels.end());
  const size_t middle = levels.size() / 2;
  // An even count averages the two middle values: -20, -18, -15 and -10 give -16.5. The empty bank
  // has returned earlier, so middle - 1 cannot wrap.
  return levels.size() % 2 ? levels[middle] : (levels[middle - 1] + levels[middle]) / 2;
}

std::vector<std::string> manifest_faults(const ManifestEntry& entry, const PresetFigures& figures,
                                         double median_loudness_db) {
  std::vector<std::string> faults;
  if (figures.nonfinite > 0) {
    faults.push_back(
        Format("%lld samples are not a number", static_cast<long long>(figures.nonfinite)));
  }
  if (figures.peak_db > kPeakLimitDb) {
    faults.push_back(Format("peak %.2f dBFS (at most %.1f)", figures.peak_db, kPeakLimitDb));
  }
  // The NaN test comes first to let a single preset be checked without a bank.
  if (!std::isnan(median_loudness_db) &&
      std::fabs(figures.loudness_db - median_loudness_db) > kLoudnessSpreadDb) {
    faults.push_back(Format("loudness %.1f dBFS, %+.1f dB from the bank's median",
                            figures.loudness_db, figures.loudness_db - median_loudness_db));
  }
  if (figures.offset_db > kOffsetLimitDb) {
    faults.push_back(Format("offset %.1f dBFS (at most %.0f)", figures.offset_db, kOffsetLimitDb));
  }
  if (figures.tail_s > entry.tail_max_s) {
    faults.push_back(Format("tail %.2f s (at most %.0f)", figures.tail_s, entry.tail_max_s));
  }
  CheckShape(entry, figures.shape, &faults);
  const std::string brightness = brightness_class(figures.brightness_hz);
  if (brightness != entry.brightness) {
    faults.push_back("brightness " + brightness +
                     Format(" (%.0f Hz), meant ", figures.brightness_hz) + entry.brightness);
  }
  CheckPitches(entry, figures.pitches, &faults);
  return faults;
}
