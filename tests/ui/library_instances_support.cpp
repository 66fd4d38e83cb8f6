#include "tests/ui/library_instances_support.h"

#include <algorithm>
#include <cmath>

float play_chord(LyrantHeadlessVek& vek) {
  std::vector<float> left, right;
  vek.PostMidi(0, 0x90, 48, 100);
  vek.PostMidi(0, 0x90, 60, 100);
  vek.RenderFrames(8192, left, right);
  vek.PostMidi(0, 0x80, 48, 0);
  vek.PostMidi(0, 0x80, 60, 0);
  float peak = 0;
  for (const std::vector<float>* channel : {&left, &right}) {
    for (float sample : *channel) {
      if (!std::isfinite(sample)) return 0;
      peak = std::max(peak, std::fabs(sample));
    }
  }
  return peak;
}

InstanceRun start_and_play(LyrantHeadlessVek& vek) {
  InstanceRun run;
  run.started = vek.StartInstrument();
  if (run.started) run.peak = play_chord(vek);
  return run;
}
