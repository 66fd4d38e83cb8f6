/*
 * Translates a section menu's command number into the parameter texts that put a section of the
 * panel back to stored settings. Fixed sections come from a table of name and value pairs, while
 * the arpeggiator patterns are generated from strings of sixteen digits. Both kinds pass through
 * lyrant_state_lines, which lays the pairs out one to a line and adds a closing line. The result
 * is a list of blocks, each naming the module it is meant for, and an empty list means that the
 * number has no section. The functions keep no state, so the player can call them both to test a
 * command and to carry it out.
 */
#include "ui/panel/lyrant_section_texts.h"

#include <iomanip>
#include <sstream>

namespace {

using M = LyrantModule;

// One block of settings for one module. Several entries may share a command number, and then all
// of them are returned in table order.
struct Entry {
  int command_id;
  LyrantModule module;
  // Names and values alternate, separated by spaces, so neither may contain one. Both reach the
  // output letter for letter, including spellings such as exxcitator_type, so a name changed here
  // changes what the synth is asked to set.
  const char* pairs;
};

// The arpeggiator's step patterns: step 0 first.
const char* const kPatterns[8] = {
    "1101110101011010", "1100110011001010", "0111011101110111", "0101011101110111",
    "1001101001011001", "1011101001011101", "1010110110101101", "1111111011111010",
};

// Each section starts at a multiple of 20 above 33000. In several sections the first number sets
// the section's values and the next one only clears its modulation amounts, as 33200 and 33201 do
// for the filter. The four numbers from 33100 to 33103 choose exxcitator_type 0 to 3, each with
// matching values. Parameters not named in an entry are not part of its text, so 33104 does not
// mention the type.
const Entry kEntries[] = {
    {33000, M::keyboard,
     "tuning_int 440 tuning_dec 0 octave_detune 0 semitone_detune 0 stretch 1 error 0 "
     "mono_poly 1 voice_mode 2 unisson_mode 0 unisson_detune 0.005 unisson_delay 0 "
     "do_hold_pedal 1"},
    {33020, M::vibrato, "error 0 delay 0.2 fade 0.2 rate 5.00984 amount 0.01 modwheel_depth 0.01"},
    {33040, M::portamento, "time 0.19637 prop_cst 1 legato 0"},
    {33060, M::keyboard,
     "arp_step_0 1 arp_step_1 1 arp_step_2 1 arp_step_3 1 arp_step_4 1 arp_step_5 1 "
     "arp_step_6 1 arp_step_7 1 arp_step_8 1 arp_step_9 1 arp_step_10 1 arp_step_11 1 "
     "arp_step_12 1 arp_step_13 1 arp_step_14 1 arp_step_15 1 arp_length 15 "
     "arp_octave_range 0 arp_octave_span 2 arp_note_order 2 arp_sync 0 arp_latch 0 "
     "arp_rate 7.40545"},
    {33080, M::string,
     "excitator_position 0.113058 excitator_position_abs 0 excitator_position_kbd 0 "
     "excitator_position_kbd_inv 1 excitator_position_vel 0 excitator_position_vel_inv 1 "
     "damper_position 0.145726 damper_position_abs 0 damper_position_kbd 0 "
     "damper_position_kbd_inv 1 damper_position_vel 0 damper_position_vel_inv 1"},
    {33081, M::string,
     "excitator_position_kbd 0 excitator_position_kbd_inv 1 excitator_position_vel 0 "
     "excitator_position_vel_inv 1 damper_position_kbd 0 damper_position_kbd_inv 1 "
     "damper_position_vel 0 damper_position_vel_inv 1"},
    {33100, M::string,
     "exxcitator_type 0 bow_force 0.0611384 bow_velocity 0.0169179 bow_vc 0.0181904 "
     "fx_kbd 0.155206 fx_kbd_inv 1 fx_vel 2.16948 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 "
     "sx_vel 0 sx_vel_inv 1 vx_kbd 0.1 vx_kbd_inv 1 vx_vel 2.44581 vx_vel_inv 1"},
    {33101, M::string,
     "exxcitator_type 1 hammer_mass 0.000904332 hammer_stiffness 243123 "
     "hammer_damping 1.60223 hammer_velocity 1.49014 fx_kbd 0.680853 fx_kbd_inv -1 "
     "fx_vel 0.1 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 sx_vel 5.22603 sx_vel_inv 1 "
     "vx_kbd 0.1 vx_kbd_inv 1 vx_vel 3.23526 vx_vel_inv 1"},
    {33102, M::string,
     "exxcitator_type 2 hammer_mass 0.00179412 hammer_stiffness 1.07522e+008 "
     "hammer_damping 38.254 hammer_velocity 0.375667 fx_kbd 0.680853 fx_kbd_inv -1 "
     "fx_vel 0 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 sx_vel 0 sx_vel_inv 1 vx_kbd 0.1 "
     "vx_kbd_inv 1 vx_vel 2.44581 vx_vel_inv 1"},
    {33103, M::string,
     "exxcitator_type 3 plectrum_velocity 0.207782 plectrum_protrusion 0.00181904 "
     "plectrum_damping 3.89539 plectrum_stiffness 1.0559e+006 fx_kbd 0.389116 "
     "fx_kbd_inv -1 fx_vel 2.54552 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 sx_vel 0 "
     "sx_vel_inv 1 vx_kbd 0 vx_kbd_inv 1 vx_vel 3.23526 vx_vel_inv 1"},
    {33104, M::string,
     "fx_kbd 0 fx_kbd_inv 1 fx_vel 0 fx_vel_inv 1 sx_kbd 0 sx_kbd_inv 1 sx_vel 0 "
     "sx_vel_inv 1 vx_kbd 0 vx_kbd_inv 1 vx_vel 0 vx_vel_inv 1"},
    {33120, M::string,
     "damper_mass 0.00218202 damper_mass_kbd 0 damper_mass_kbd_inv 1 "
     "damper_stiffness 49307.5 damper_stiffness_kbd 0 damper_stiffness_kbd_inv 1 "
     "damper_velocity 0.0947061 damper_velocity_kbd 0 damper_velocity_kbd_inv 1 "
     "damper_damping 86.4983 damper_gated 1"},
    {33121, M::string,
     "damper_mass_kbd 0 damper_mass_kbd_inv 1 damper_stiffness_kbd 0 "
     "damper_stiffness_kbd_inv 1 damper_velocity_kbd 0 damper_velocity_kbd_inv 1"},
    {33140, M::string,
     "string_cutoff 26730.9 string_cutoff_kbd 0.01 string_cutoff_kbd_inv 1 "
     "string_decay_up 12.2071 string_decay_factor 17.8636 string_decay_kbd 0.475177 "
     "string_decay_kbd_inv -1 inharmonicity 7.21512"},
    {33141, M::string,
     "string_cutoff_kbd 0 string_cutoff_kbd_inv 1 string_decay_kbd 0 string_decay_kbd_inv 1"},
    {33160, M::string,
     "finger_mass 13.1253 finger_mass_kbd 0 finger_mass_kbd_inv 1 finger_mass_vel 0 "
     "finger_mass_vel_inv 1 finger_stiffness 3.30891e+009 anvil_stiffness 1.03693e+010"},
    {33161, M::string,
     "finger_mass_kbd 0 finger_mass_kbd_inv 1 finger_mass_vel 0 finger_mass_vel_inv 1"},
    {33180, M::filter_env,
     "attack 0.1 decay 0.1 sustain 1 release 0.363693 sustain_time 1000 amp_mod 0 "
     "attack_mod 0 lin_exp 1 legato 0 free_run 0 loop 0"},
    {33200, M::filter,
     "cutoff 9096.58 resonance 0.322965 kbd_cutoff 0 kbd_cutoff_inv 0 lfo_cutoff 0 "
     "lfo_cutoff_inv 0 env_cutoff 0 env_cutoff_inv 0 kbd_Q 0 kbd_Q_inv 0 lfo_Q 0 "
     "lfo_Q_inv 0 env_Q 0 env_Q_inv 0 type 0 resp 1 drive 0 slave_mode 0"},
    {33201, M::filter,
     "kbd_cutoff 0 kbd_cutoff_inv 0 lfo_cutoff 0 lfo_cutoff_inv 0 env_cutoff 0 "
     "env_cutoff_inv 0 kbd_Q 0 kbd_Q_inv 0 lfo_Q 0 lfo_Q_inv 0 env_Q 0 env_Q_inv 0"},
    {33220, M::filter_lfo,
     "clock_source_param 0 tempo_coarse_param 201 tempo_fine_param 6 steps_param 0 "
     "wave_type_param 0 wave_polarity_param 0 pulse_width_param 64 phase 0 env_delay 0.2 "
     "env_fade 0.2 do_reset_on_gate 0 once 0"},
    {33240, M::eq,
     "low_cutoff 200 low_gain 2.50353 peak_cutoff 993.201 peak_gain 1.00036 "
     "peak_Q 0.721387 high_cutoff 4000 high_gain 1.71596 amplitude 1.0044"},
    {33260, M::body, "soundboard_preset 1 level 0.388865"},
    {33260, M::soundboard,
     "decay 0.15658 cutoff 0.338249 diffusion -0.520709 size 0.88189 size_ratio 1.3 "
     "low_freq_cutoff 72.4934 mix 1.5708"},
    {33280, M::distortion,
     "drive 1.55322 tone 1.12507 level 0.431645 distortion_type 2 bank 0 type 0"},
};

// The patterns take 33062 to 33069. An entry of kEntries with a number in this range would never
// be found, because lyrant_section_texts answers patterns first.
constexpr int kFirstPattern = 33062;
// Must equal the number of strings in kPatterns, since it is the only bound on the index into that
// array.
constexpr int kPatternCount = 8;

// The digit is appended as a character, so pattern 0 begins "arp_step_0 1 arp_step_1 1 arp_step_2
// 0 ". Each string needs sixteen digits, and the pattern number has to be from 0 to 7, which the
// caller ensures. Length, rate and the other arpeggiator settings are not written.
std::string PatternPairs(int pattern) {
  std::string pairs;
  for (int step = 0; step < 16; ++step) {
    pairs += "arp_step_" + std::to_string(step) + " " + kPatterns[pattern][step] + " ";
  }
  return pairs;
}

}  // namespace

// Values are read as words and not as numbers, so "1.07522e+008" comes out exactly as it stands in
// the table. Names are padded to 10 characters and values to 8; these are minimum widths, so
// longer ones are kept whole. The pair "mix 1.5708" becomes five spaces, "mix" with seven spaces
// of padding, one space, and "1.5708" with two.
std::string lyrant_state_lines(const char* pairs) {
  std::istringstream in(pairs);
  std::ostringstream out;
  std::string name, value;
  // A last name without a value ends the loop and is dropped.
  while (in >> name >> value) {
    out << "     " << std::left << std::setw(10) << name << ' ' << std::setw(8) << value << "\n";
  }
  // Written even when there were no pairs, so the block always has its closing line.
  out << "  }                     \n";
  return out.str();
}

// QueryCommand and ApplySection both take an empty result as a number that is not a section
// command, for example 33061, which lies between the arpeggiator's defaults and its first pattern.
std::vector<LyrantSectionText> lyrant_section_texts(int command_id) {
  std::vector<LyrantSectionText> texts;
  // The offset from the first number is the pattern index: 33064 gives 2, the pattern beginning
  // "0111".
  if (command_id >= kFirstPattern && command_id < kFirstPattern + kPatternCount) {
    texts.push_back({M::keyboard,
                     lyrant_state_lines(PatternPairs(command_id - kFirstPattern).c_str())});
    return texts;
  }
  // The search goes on after a match, because 33260 has two entries, one for the body and one for
  // the soundboard.
  for (const Entry& entry : kEntries) {
    if (entry.command_id == command_id) {
      texts.push_back({entry.module, lyrant_state_lines(entry.pairs)});
    }
  }
  return texts;
}
