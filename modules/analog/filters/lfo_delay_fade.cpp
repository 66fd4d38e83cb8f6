/*
 * Turns a gate into a factor per sample, through a state machine that is open, delaying or fading.
 * A rising edge starts the delay, or the fade if there is no delay; the end of the delay starts
 * the fade, and the end of the fade opens the stage. A falling gate changes nothing. The setters
 * may be called mid-run and rescale what is left.
 */
#include "modules/analog/filters/lfo_delay_fade.h"

#include "modular/truncate.h"

namespace {

enum { kOpen = 0, kDelaying = 1, kFading = 2 };
constexpr float kGateOn = 0.1f;
constexpr float kShortest = 0.2f;  // seconds: a delay or fade this short is none

// Starts the rise from 0 and gives the factor of this sample.
float StartFade(lfo_delay_fade* stage, float sample_rate) {
  const int32_t length = truncate_to_int(stage->fade_time * sample_rate);
  // A length that truncates to no samples would divide by zero below, so the stage opens at once.
  if (length <= 0) {
    stage->state = kOpen;
    ramped_value_jump(&stage->fade, 1);
    return 1;
  }
  stage->state = kFading;
  stage->fade.current = 0;
  stage->fade.target = 1;
  stage->fade.remaining = length;
  stage->fade.increment = 1.0f / static_cast<float>(length);
  return 0;
}

}  // namespace

void lfo_delay_fade_reset(lfo_delay_fade* stage, float delay_seconds, float fade_seconds,
                          float sample_rate) {
  stage->state = kOpen;
  ramped_value_init(&stage->fade, 1, 0);
  stage->countdown = 0;
  stage->delay_length = truncate_to_int(delay_seconds * sample_rate);
  stage->fade_time = fade_seconds;
}

void lfo_delay_fade_set_delay(lfo_delay_fade* stage, float seconds, float sample_rate) {
  const int32_t old_length = stage->delay_length;
  stage->delay_length = seconds > kShortest ? truncate_to_int(seconds * sample_rate) : 0;
  if (stage->state == kDelaying && old_length > 0) {
    // With 12000 of 48000 samples left the share is 0.25, so a new delay of 2 s at 48000 Hz leaves
    // 24000.
    const double share = static_cast<double>(stage->countdown) / old_length;
    // A delay too short to count leaves a countdown of 0, which the next sample's decrement ends.
    const float new_seconds = stage->delay_length > 0 ? seconds : 0;
    stage->countdown = truncate_to_int(new_seconds * share * sample_rate);
  }
}

void lfo_delay_fade_set_fade(lfo_delay_fade* stage, float seconds, float sample_rate) {
  ramped_value& fade = stage->fade;
  const int32_t old_length = truncate_to_int(stage->fade_time * sample_rate);
  if (stage->state == kFading && old_length > 0) {
    const double share = static_cast<double>(fade.remaining) / old_length;
    fade.remaining = truncate_to_int(share * sample_rate * seconds);
    if (fade.remaining > 0) {
      // The slope is refitted from the current level, so the factor does not jump when the time
      // changes.
      fade.increment = (fade.target - fade.current) / static_cast<float>(fade.remaining);
    }
  }
  stage->fade_time = seconds;
}

float lfo_delay_fade_next(lfo_delay_fade* stage, float gate, float sample_rate) {
  const bool on = gate > kGateOn;
  const bool rising = on && !stage->previous_gate;
  stage->previous_gate = on ? 1 : 0;
  if (stage->state == kDelaying) {
    if (rising) stage->countdown = stage->delay_length;
    // The edge that starts a delay returns before this decrement, so a length of 3 gives four
    // zeros: the edge and three counted samples.
    --stage->countdown;
    if (stage->countdown > 0) return 0;
    if (stage->fade_time > kShortest) {
      StartFade(stage, sample_rate);
    } else {
      stage->state = kOpen;
    }
    return 0;
  }
  // Also reached while fading, so a new edge cuts the rise short and begins again from silence.
  if (rising) {
    if (stage->delay_length > 0) {
      stage->state = kDelaying;
      stage->countdown = stage->delay_length;
      return 0;
    }
    if (stage->fade_time <= kShortest) {
      stage->state = kOpen;
      ramped_value_jump(&stage->fade, 1);
      return 1;
    }
    return StartFade(stage, sample_rate);
  }
  if (stage->state == kFading) {
    if (stage->fade.remaining > 0) {
      ramped_value_step(&stage->fade);
      return stage->fade.current;
    }
    stage->state = kOpen;
  }
  return 1;
}
