#pragma once
// A value that glides linearly to a new target in a fixed number of steps, so that a moved
// control never makes a coefficient or a gain jump. Setting a target starts a ramp of `length`
// steps (none when the target is the value in use); each step adds the increment, and the last
// one lands exactly on the target.

#include <cstdint>

struct ramped_value {
  float current;
  float target;
  float increment;  // read only while steps remain
  int32_t remaining;
  int32_t length;
};

// At rest on the value.
inline void ramped_value_init(ramped_value* ramp, float value, int32_t length) {
  ramp->current = value;
  ramp->target = value;
  ramp->increment = 0;
  ramp->remaining = 0;
  ramp->length = length;
}

inline void ramped_value_set_target(ramped_value* ramp, float target) {
  ramp->target = target;
  // A ramp of no steps (a rate too low for its length in time) lands at once.
  if (target == ramp->current || ramp->length <= 0) {
    ramp->current = target;
    ramp->remaining = 0;
    return;
  }
  ramp->remaining = ramp->length;
  ramp->increment = (target - ramp->current) / static_cast<float>(ramp->length);
}

inline void ramped_value_step(ramped_value* ramp) {
  if (ramp->remaining <= 0) return;
  if (ramp->remaining == 1) {
    ramp->current = ramp->target;
    ramp->remaining = 0;
    return;
  }
  ramp->current += ramp->increment;
  --ramp->remaining;
}

// Ends a ramp at once on its target.
inline void ramped_value_snap(ramped_value* ramp) {
  ramp->current = ramp->target;
  ramp->remaining = 0;
}

// Rests on a new value at once (a value read from state text or a reset).
inline void ramped_value_jump(ramped_value* ramp, float value) {
  ramp->current = value;
  ramp->target = value;
  ramp->remaining = 0;
}
