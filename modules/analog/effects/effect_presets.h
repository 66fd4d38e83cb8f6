#pragma once
// The factory presets of the chorus, the ping-pong delay and the reverberator, and the names the
// panel shows for them. Each table entry is a block of state-text lines ("name value") ending
// with "}", as the effect's read_state takes it; entry 0 is empty and stands for "Bypass" (the
// effect switched out), which is never loaded. The instrument graph links the tables to the
// effects wrapper (pm_effect_wrapper.h) together with the effects.

constexpr int kChorusPresetCount = 12;
constexpr int kDelayPresetCount = 9;
constexpr int kReverbPresetCount = 10;

extern const char* const chorus_presets[kChorusPresetCount];
extern const char* const chorus_preset_names[kChorusPresetCount];
extern const char* const delay_presets[kDelayPresetCount];
extern const char* const delay_preset_names[kDelayPresetCount];
extern const char* const reverb_presets[kReverbPresetCount];
extern const char* const reverb_preset_names[kReverbPresetCount];
