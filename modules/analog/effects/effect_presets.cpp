/*
 * Builds the chorus, delay and reverb preset tables as constant text, so that loading one needs no
 * formatting at run time. Each macro turns its arguments into text with the # operator and joins
 * the pieces into one string of "name value" lines closed by "}". A preset's index ties everything
 * together: it picks the text, the name at the same place in the name table, and the value of the
 * preset message that loads it. Inserting an entry in the middle therefore shifts the number of
 * every later preset, and both tables and the count in the header have to change together.
 */
#include "modules/analog/effects/effect_presets.h"

// The chorus presets run free (clock source 0, steps 0) at their own tempo.
#define CHORUS(coarse, fine, delay, mix, spread, depth, feedback, mode)                          \
  "clock_source_param 0\ntempo_coarse_param " #coarse "\ntempo_fine_param " #fine              \
  "\nsteps_param 0\ndelay " #delay "\nmix " #mix "\nspread " #spread "\ndepth " #depth         \
  "\nfeedback " #feedback "\nmode " #mode "\n}\n"

// The numbers reach the text exactly as typed: the first entry after the empty one begins
// "clock_source_param 0", "tempo_coarse_param 92", "tempo_fine_param 5". The stereo variants have
// a higher spread than their plain partners, for example 0.826772 against 0.5.
const char* const chorus_presets[kChorusPresetCount] = {
    "",
    CHORUS(92, 5, 0.00313981, 0.677165, 0.5, 0.000554384, 0.0160206, 1),
    CHORUS(139, 8, 0.00313981, 0.677165, 0.826772, 0.000554384, 0.0160206, 1),
    CHORUS(77, 0, 0.0158278, 0.748031, 0.5, 0.000708059, 0.15725, 1),
    CHORUS(146, 3, 0.0158278, 0.708661, 0.80315, 0.000708059, 0.234305, 1),
    CHORUS(97, 0, 0.0274982, 0.677165, 0.5, 0.000554384, 0.0160206, 1),
    CHORUS(121, 9, 0.0274982, 0.677165, 0.826772, 0.000554384, 0.0160206, 1),
    CHORUS(5, 4, 0.009477, 0.622047, 0.5, 0.00218202, 0.646592, 2),
    CHORUS(5, 4, 0.009477, 0.787402, 0.893701, 0.00218202, 0.646592, 0),
    CHORUS(5, 4, 0.00430506, 0.622047, 0.5, 0.00218202, 0.646592, 2),
    CHORUS(5, 4, 0.00430506, 0.795276, 0.854331, 0.00218202, 0.646592, 0),
    CHORUS(265, 3, 0.0054549, 1, 1, 0.000434062, 0.0160206, 2),
};

// Must keep the order of chorus_presets, since nothing but the index links a name to its text.
const char* const chorus_preset_names[kChorusPresetCount] = {
    "Bypass",
    "Chorus I",
    "Chorus I (Stereo)",
    "Chorus II",
    "Chorus II (Stereo)",
    "Chorus III",
    "Chorus III (stereo)",
    "Flanger I",
    "Flanger I (Stereo)",
    "Flanger II",
    "Flanger II (Stereo)",
    "Vibrato",
};

// The delay presets are free running; their delay is in samples at 44,100 Hz.
#define DELAY(delay, feedback, cutoff, angle, mix)                                               \
  "steps_param 0\ndelay " #delay "\nfeedback " #feedback "\ncutoff " #cutoff "\nangle " #angle \
  "\nmix " #mix "\nsync 0\nbypass 0\n}\n"

// At 44,100 Hz a delay of 22050 is half a second and 1937.99 about 44 ms. Each HiCut entry differs
// from the one before it only in its cutoff, 485.416 instead of 3309.29.
const char* const delay_presets[kDelayPresetCount] = {
    "",
    DELAY(22050, 0.33, 13962.1, 0.5, 0.354331),
    DELAY(8411.41, 0.390625, 3309.29, 0.606299, 0.393701),
    DELAY(8411.41, 0.390625, 485.416, 0.606299, 0.393701),
    DELAY(16486.4, 0.546875, 3309.29, 0.80315, 0.551181),
    DELAY(16486.4, 0.546875, 485.416, 0.80315, 0.551181),
    DELAY(1937.99, 0.304688, 13962.1, 0.448819, 0.637795),
    DELAY(12112.4, 0.460938, 2160.16, 0.5, 0.503937),
    DELAY(27253, 0.484375, 150.203, 0.5, 0.669291),
};

// Index 0 names the empty text, so "Bypass" has to stay first.
const char* const delay_preset_names[kDelayPresetCount] = {
    "Bypass",
    "Digital",
    "Ping Pong I",
    "Ping Pong I (HiCut)",
    "Ping Pong II",
    "Ping Pong II (HiCut)",
    "Slap Back",
    "Studio",
    "Tape",
};

// The arguments are positional and unchecked: two swapped numbers still compile and simply land
// under the wrong name.
#define REVERB(decay, cutoff, diffusion, size, size_ratio, low_freq_cutoff, mix)                  \
  "decay " #decay "\ncutoff " #cutoff "\ndiffusion " #diffusion "\nsize " #size                \
  "\nsize_ratio " #size_ratio "\nlow_freq_cutoff " #low_freq_cutoff "\nmix " #mix              \
  "\nbypass 0\n}\n"

// Too many entries for the count fail to compile, but too few leave null pointers at the end of
// the table.
const char* const reverb_presets[kReverbPresetCount] = {
    "",
    REVERB(1.60371, 0.187834, -0.390787, 0.377953, 1, 61.0036, 0.346317),
    REVERB(1.60371, 0.5, -0.63, 0.377953, 1, 33.2031, 0.346317),
    REVERB(1.00949, 0.198333, -0.503071, 0.377953, 1, 61.0036, 0.333949),
    REVERB(1.75926, 0.17789, -0.512835, 0.629921, 1.5, 69.2457, 0.346317),
    REVERB(1.60371, 0.5, -0.63, 0.629921, 1.5, 33.2031, 0.346317),
    REVERB(1.75926, 0.354294, -0.127165, 0.629921, 1.5, 31.5619, 0.346317),
    REVERB(2.7948, 0.135532, -0.493307, 0.88189, 2, 74.7162, 0.346317),
    REVERB(1.63367, 0.380943, -0.117402, 0.88189, 2, 49.8077, 0.346317),
    REVERB(1.60371, 0.187834, -0.263858, 0.125984, 0.65, 61.0036, 0.346317),
};

// Same order and count as reverb_presets.
const char* const reverb_preset_names[kReverbPresetCount] = {
    "Bypass",
    "Club",
    "Club (Bright)",
    "Drum Studio",
    "Hall",
    "Hall (Bright)",
    "Hall (Echo)",
    "Large Hall",
    "Large Hall (Echo)",
    "Small Room",
};
