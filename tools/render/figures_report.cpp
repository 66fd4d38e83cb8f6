#include "tools/render/figures_report.h"

#include <algorithm>
#include <cmath>

namespace {

// "held" for a note that did not fall 20 dB while its key was down.
std::string Decay(double seconds) {
  if (seconds < 0) return "held";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

// What the table shows of the notes and rates: the worst of each.
struct Summary {
  double chord_peak_db = -200;
  double loudness_lufs = -200;  // at the first rate measured
  std::string worst_pitch = "-";
  double balance_low = 0, balance_high = 0;
};

Summary Summarize(const PresetFigures& f) {
  Summary s;
  double worst = -1;
  bool first = true;
  for (const RateFigures& rate : f.rates) {
    s.chord_peak_db = std::max(s.chord_peak_db, rate.chord_peak_db);
    if (&rate == &f.rates.front()) s.loudness_lufs = rate.loudness_lufs;
    for (const NoteFigures& note : rate.notes) {
      const double off = note.pitched ? std::fabs(note.cents) : 1e9;
      if (off > worst) {
        worst = off;
        char text[48];
        if (note.pitched) {
          std::snprintf(text, sizeof text, "%+.1f %d@%.1fk", note.cents, note.note,
                        rate.rate / 1000.0);
        } else {
          std::snprintf(text, sizeof text, "none %d@%.1fk", note.note, rate.rate / 1000.0);
        }
        s.worst_pitch = text;
      }
      s.balance_low = first ? note.balance_db : std::min(s.balance_low, note.balance_db);
      s.balance_high = first ? note.balance_db : std::max(s.balance_high, note.balance_db);
      first = false;
    }
  }
  return s;
}

}  // namespace

void print_figures_table(std::FILE* out, const std::vector<NamedFigures>& presets) {
  int width = 6;
  for (const NamedFigures& preset : presets) {
    width = std::max(width, static_cast<int>(preset.first.size()));
  }
  std::fprintf(out, "%-*s  %5s  %6s  %6s  %-16s  %-13s  %6s  %7s  %-16s  %5s\n", width, "preset",
               "peak", "chord", "LUFS", "pitch worst", "balance dB", "attack", "decay",
               "brightness Hz", "swing");
  for (const auto& [name, f] : presets) {
    const Summary s = Summarize(f);
    char balance[32];
    std::snprintf(balance, sizeof balance, "%+.1f..%+.1f", s.balance_low, s.balance_high);
    std::fprintf(out, "%-*s  %5.1f  %6.1f  %6.1f  %-16s  %-13s  %6.0f  %7s  %5.0f %-10s  %5.1f\n",
                 width, name.c_str(), f.peak_db, s.chord_peak_db, s.loudness_lufs,
                 s.worst_pitch.c_str(), balance, f.shape.attack_ms, Decay(f.shape.decay_s).c_str(),
                 f.brightness_hz, brightness_class(f.brightness_hz), f.swing_db);
  }
}

void print_figures_line(std::FILE* out, const NamedFigures& preset) {
  const PresetFigures& f = preset.second;
  std::fprintf(out,
               "preset\t%s\tpeak\t%.2f\toffset\t%.1f\tnonfinite\t%lld\ttail\t%.2f\tnote\t%d"
               "\tonset\t%.1f\tattack\t%.1f\tdecay\t%.3f\tbrightness\t%.0f\tswing\t%.1f"
               "\techo_rise\t%.1f\techo_side\t%.1f",
               preset.first.c_str(), f.peak_db, f.offset_db, static_cast<long long>(f.nonfinite),
               f.tail_s, f.reference_note, f.shape.onset_ms, f.shape.attack_ms, f.shape.decay_s,
               f.brightness_hz, f.swing_db, f.echo_rise_db, f.echo_side_db);
  for (const RateFigures& rate : f.rates) {
    std::fprintf(out, "\trate\t%d\tchord\t%.2f\tloudness\t%.2f\tnotes\t", rate.rate,
                 rate.chord_peak_db, rate.loudness_lufs);
    for (size_t i = 0; i < rate.notes.size(); ++i) {
      const NoteFigures& n = rate.notes[i];
      if (n.pitched) {
        std::fprintf(out, "%s%d:%+.2f:%+.1f", i ? "," : "", n.note, n.cents, n.balance_db);
      } else {
        std::fprintf(out, "%s%d:none:%+.1f", i ? "," : "", n.note, n.balance_db);
      }
    }
  }
  std::fprintf(out, "\n");
}
