#include "tools/render/manifest_check.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
  char text[200];
  va_list values;
  va_start(values, format);
  std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  return text;
}

// "held" alone: the note is meant not to fall 20 dB while its key is down.
constexpr double kMeantHeld = 1e29;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void CheckShape(const ManifestEntry& entry, const PresetFigures& figures,
                std::vector<std::string>* faults) {
  const NoteShape& shape = figures.shape;
  if (shape.onset_ms < 0) {
    faults->push_back("the reference note is silent");
    return;
  }
  const double first_sound_ms = std::max(kFirstSoundMs, entry.attack_max_ms);
  if (shape.onset_ms > first_sound_ms) {
    faults->push_back(
        Format("first sound after %.0f ms (at most %.0f)", shape.onset_ms, first_sound_ms));
  }
  if (shape.attack_ms < entry.attack_min_ms || shape.attack_ms > entry.attack_max_ms) {
    faults->push_back(Format("attack %.0f ms (meant %.0f-%.0f)", shape.attack_ms,
                             entry.attack_min_ms, entry.attack_max_ms));
  }
  if (shape.decay_s < 0) {
    if (!entry.held_allowed) {
      faults->push_back(Format("the held note does not decay (meant %.2f-%.2f s)",
                               entry.decay_min_s, entry.decay_max_s));
    }
  } else if (entry.decay_min_s >= kMeantHeld) {
    faults->push_back(Format("the held note falls 20 dB in %.2f s (meant to hold)", shape.decay_s));
  } else if (shape.decay_s < entry.decay_min_s ||
             (!entry.held_allowed && shape.decay_s > entry.decay_max_s)) {
    faults->push_back(entry.held_allowed ? Format("decay %.2f s (meant at least %.2f s)",
                                                  shape.decay_s, entry.decay_min_s)
                                         : Format("decay %.2f s (meant %.2f-%.2f s)", shape.decay_s,
                                                  entry.decay_min_s, entry.decay_max_s));
  }
  if (!entry.Has("tremolo") && !entry.Has("arpeggio") && figures.swing_db > kSwingLimitDb) {
    faults->push_back(Format("the held note's level swings %.1f dB (at most %.0f)",
                             figures.swing_db, kSwingLimitDb));
  }
  if (entry.Has("ping-pong")) {
    if (figures.echo_rise_db < kEchoRiseDb) {
      faults->push_back(Format("the echoes rise %.1f dB over what sounds before them (at least %.0f)",
                               figures.echo_rise_db, kEchoRiseDb));
    }
    if (figures.echo_side_db < kEchoSideDb) {
      faults->push_back(Format("the echoes stand %.1f dB to alternating sides (at least %.0f)",
                               figures.echo_side_db, kEchoSideDb));
    }
  }
}

void CheckNotes(const ManifestEntry& entry, const RateFigures& rate,
                std::vector<std::string>* faults) {
  const double limit = entry.tuning == "bow" ? kBowInTuneCents : kInTuneCents;
  const NoteFigures* before = nullptr;
  for (const NoteFigures& note : rate.notes) {
    if (entry.tuning != "free") {
      if (!note.pitched) {
        faults->push_back(Format("MIDI %d has no pitch at %d Hz", note.note, rate.rate));
      } else if (std::fabs(note.cents) > limit) {
        faults->push_back(Format("MIDI %d is %+.1f cents out at %d Hz (at most %.0f)", note.note,
                                 note.cents, rate.rate, limit));
      }
    }
    if (entry.image == "solo" && std::fabs(note.balance_db) > kSoloBalanceDb) {
      faults->push_back(Format("MIDI %d sits %+.1f dB off the middle at %d Hz (at most %.0f)",
                               note.note, note.balance_db, rate.rate, kSoloBalanceDb));
    }
    if (before && std::fabs(note.balance_db - before->balance_db) > kNeighbourBalanceDb) {
      faults->push_back(Format("MIDI %d sits %+.1f dB from MIDI %d at %d Hz (at most %.0f)",
                               note.note, note.balance_db - before->balance_db, before->note,
                               rate.rate, kNeighbourBalanceDb));
    }
    before = &note;
  }
}

// A decay for comparing: a note that holds counts as endless.
double DecayOrEndless(const PresetFigures& figures) {
  return figures.shape.decay_s < 0 ? 1e30 : figures.shape.decay_s;
}

}  // namespace

BankLoudness bank_loudness(const std::vector<PresetFigures>& presets) {
  std::map<int, std::vector<double>> levels;
  for (const PresetFigures& figures : presets) {
    for (const RateFigures& rate : figures.rates) levels[rate.rate].push_back(rate.loudness_lufs);
  }
  BankLoudness medians;
  for (const auto& [rate, values] : levels) medians[rate] = Median(values);
  return medians;
}

std::vector<std::string> manifest_faults(const ManifestEntry& entry, const PresetFigures& figures,
                                         const BankLoudness* bank) {
  std::vector<std::string> faults;
  if (figures.nonfinite > 0) {
    faults.push_back(
        Format("%lld samples are not a number", static_cast<long long>(figures.nonfinite)));
  }
  if (figures.peak_db > kPeakLimitDb) {
    faults.push_back(Format("peak %.2f dBFS (at most %.1f)", figures.peak_db, kPeakLimitDb));
  }
  if (figures.offset_db > kOffsetLimitDb) {
    faults.push_back(Format("offset %.1f dBFS (at most %.0f)", figures.offset_db, kOffsetLimitDb));
  }
  if (figures.tail_s > entry.tail_max_s) {
    faults.push_back(Format("tail %.2f s (at most %.0f)", figures.tail_s, entry.tail_max_s));
  }
  CheckShape(entry, figures, &faults);
  const std::string brightness = brightness_class(figures.brightness_hz);
  if (brightness != entry.brightness) {
    faults.push_back("brightness " + brightness +
                     Format(" (%.0f Hz), meant ", figures.brightness_hz) + entry.brightness);
  }
  for (const RateFigures& rate : figures.rates) {
    CheckNotes(entry, rate, &faults);
    if (rate.chord_peak_db > kChordPeakLimitDb) {
      faults.push_back(Format("the loud chord peaks at %+.1f dBFS before the limiter at %d Hz "
                              "(at most %.0f)",
                              rate.chord_peak_db, rate.rate, kChordPeakLimitDb));
    }
    const auto median = bank ? bank->find(rate.rate) : BankLoudness::const_iterator{};
    if (bank && median != bank->end() &&
        std::fabs(rate.loudness_lufs - median->second) > kLoudnessSpreadLu) {
      faults.push_back(Format("loudness %.1f LUFS at %d Hz, %+.1f LU from the bank's median",
                              rate.loudness_lufs, rate.rate, rate.loudness_lufs - median->second));
    }
  }
  return faults;
}

std::vector<std::pair<std::string, std::string>> bank_faults(
    const FactoryManifest& manifest, const std::map<std::string, const PresetFigures*>& figures,
    const std::string& default_name) {
  std::vector<std::pair<std::string, std::string>> faults;
  std::vector<PresetFigures> all;
  for (const auto& [name, measured] : figures) all.push_back(*measured);
  const auto default_figures = figures.find(default_name);
  if (all.size() > 2 && default_figures != figures.end()) {
    const BankLoudness medians = bank_loudness(all);
    for (const RateFigures& rate : default_figures->second->rates) {
      const double median = medians.at(rate.rate);
      if (rate.loudness_lufs < median) {
        faults.emplace_back(default_name,
                            Format("the default program is %.1f LU below the bank's median at %d "
                                   "Hz (meant among the loudest half)",
                                   median - rate.loudness_lufs, rate.rate));
      }
    }
  }
  for (const ManifestComparison& c : manifest.comparisons) {
    const auto a = figures.find(c.preset), b = figures.find(c.other);
    if (a == figures.end() || b == figures.end()) continue;
    const PresetFigures& x = *a->second;
    const PresetFigures& y = *b->second;
    bool holds = true;
    std::string figure;
    if (c.relation == "brighter than") {
      holds = x.brightness_hz >= kClearlyBrighter * y.brightness_hz;
      figure = Format("brightness %.0f Hz against %.0f", x.brightness_hz, y.brightness_hz);
    } else {
      const double ratio = DecayOrEndless(x) / DecayOrEndless(y);
      holds = c.relation == "shorter than" ? ratio <= kClearlyShorter : ratio > kClearlyShorter;
      figure = Format("decay %.2f s against %.2f (held: -1)", x.shape.decay_s, y.shape.decay_s);
    }
    if (!holds) {
      faults.emplace_back(c.preset, "meant " + c.relation + " " + c.other + ": " + figure);
    }
  }
  return faults;
}
