#pragma once
// A bank of four programs the tests can tell apart in any saved state: programs 1..4 named
// P1..P4, each the default program at its own output volume (exactly what the synth writes
// back), and the check that a saved state still names and plays each of them rightly. Also how
// long the tests that switch and save them from several threads at once run each pairing.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kLyrantBankPrograms = 4;

// The output volume program 1..4 plays.
double lyrant_bank_amplitude(int program);
// The output volume a preset text holds; -1 without one.
double lyrant_amplitude_in(const std::string& text);
// A state of the current form holding the four programs, the given one (1..4) current.
std::vector<uint8_t> lyrant_bank_state(int current);
// "" when the saved state (a chunk as the effect hands it out) names each of programs 1..4 Pn
// and has it play Pn's volume; otherwise what is wrong.
std::string lyrant_check_bank(const std::vector<uint8_t>& chunk);

// Seconds each pairing of threads runs: LYRANT_SOAK_SECONDS when set (a soak), else the default.
double lyrant_soak_seconds(double default_seconds);
