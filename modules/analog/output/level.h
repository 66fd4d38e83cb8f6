#pragma once
// The level meter `level`: follows the level of its input and reports to the GUI through the
// module's notifier a 15-segment bar (ids 1..15, 1 on, 0 off), the level (id 20, 0..127), the
// overload flag (id 21) and the peak level (id 22), each only when it changes. Only a public
// meter measures; it takes no messages and writes no state. Posting integers allocates nothing,
// so the meter reports from the audio thread.
//
// Header line: "<sample rate> <block size> <instance name>".
// Input 1: the signal to measure. No outputs.

#include <cstdint>

#include "modular/modular.h"

enum level_io {
  level_input_signal = 1,
};

enum level_report_id {
  level_first_segment = 1,  // segments 0..14 are ids 1..15
  level_level = 20,
  level_overload = 21,
  level_peak = 22,
};

constexpr int kLevelSegmentCount = 15;
// Samples between bar updates: the countdown runs from 1057 down to -1.
constexpr int kLevelBarPeriod = 1059;

struct t_level : t_module_with_rate {
  float a;  // 2 pi / sample rate
  float a_minus_one;
  float envelope;  // y
  float peak;      // p
  int32_t reported_segments[kLevelSegmentCount];
  int32_t building_segments[kLevelSegmentCount];
  int32_t reported_level;
  int32_t reported_peak;
  int32_t reported_overload;
  int32_t countdown;
};

t_module* level_create(const char* header);
