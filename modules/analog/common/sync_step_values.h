#pragma once
// Step lengths of the tempo-synchronised modules (arpeggiator, LFO, ping-pong delay, chorus),
// indexed by a sync setting 0..24, in sixteenth notes: one unit is 60 ticks of the transport
// clock, which runs at 240 ticks per quarter note. Index 0 is the free-running setting.
// Settings 1..24 come in threes (dotted, straight, triplet) from sixteen quarter notes down
// to a thirty-second note.

extern const float sync_step_values[25];

inline int sync_step_count() { return 25; }

// The table entry for any setting: out-of-range settings are clamped to 0..24.
float sync_step_value(int setting);
