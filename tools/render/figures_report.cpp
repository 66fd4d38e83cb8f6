/*
 * Prints measured preset figures in two forms, an aligned table with rounded values and a
 * tab-separated line of labels and values with finer ones.
 */
#include "tools/render/figures_report.h"

#include <algorithm>

namespace {

// "held" for a note that did not fall 20 dB while its key was down.
std::string Decay(double seconds) {
  // A negative time marks a note that never fell far enough.
  if (seconds < 0) return "held";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

}  // namespace

void print_figures_table(std::FILE* out, const std::vector<NamedFigures>& presets) {
  // Starts at the length of the heading "preset" and grows to the longest name, counted in bytes.
  int width = 6;
  for (const NamedFigures& preset : presets) {
    width = std::max(width, static_cast<int>(preset.first.size()));
  }
  // The field widths here match those of the rows below, so change both together.
  std::fprintf(out, "%-*s  %9s  %13s  %9s  %7s  %s\n", width, "preset", "peak dBFS",
               "loudness dBFS", "attack ms", "decay s", "brightness Hz");
  for (const auto& [name, f] : presets) {
    std::fprintf(out, "%-*s  %9.1f  %13.1f  %9.0f  %7s  %5.0f %s\n", width, name.c_str(),
                 f.peak_db, f.loudness_db, f.shape.attack_ms, Decay(f.shape.decay_s).c_str(),
                 f.brightness_hz, brightness_class(f.brightness_hz));
  }
}

void print_figures_line(std::FILE* out, const NamedFigures& preset) {
  const PresetFigures& f = preset.second;
  // The decay is printed raw here, so a held note shows its negative number.
  std::fprintf(out,
               "preset\t%s\tpeak\t%.2f\tloudness\t%.2f\toffset\t%.1f\tnonfinite\t%lld\ttail\t%.2f"
               "\tnote\t%d\tonset\t%.1f\tattack\t%.1f\tdecay\t%.3f\tbrightness\t%.0f\tpitch\t",
               preset.first.c_str(), f.peak_db, f.loudness_db, f.offset_db,
               static_cast<long long>(f.nonfinite), f.tail_s, f.reference_note, f.shape.onset_ms,
               f.shape.attack_ms, f.shape.decay_s, f.brightness_hz);
  for (size_t i = 0; i < f.pitches.size(); ++i) {
    const NotePitch& p = f.pitches[i];
    // A frequency of zero or less means no pitch was found. The list reads like
    // "48:+1.25,60:none", in cents.
    if (p.measured_hz > 0) {
      std::fprintf(out, "%s%d:%+.2f", i ? "," : "", p.note, p.cents);
    } else {
      std::fprintf(out, "%s%d:none", i ? "," : "", p.note);
    }
  }
  std::fprintf(out, "\n");
}
