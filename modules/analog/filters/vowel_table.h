#pragma once
// The formant filter's vowel table: for each of 128 rows, the centre frequency (hertz) and the
// gain of three band-pass filters. Nine vowels stand at rows 1, 15, ..., 113, fourteen rows
// apart; the rows between glide from one vowel to the next.

constexpr int kVowelRowCount = 128;
constexpr int kVowelBandCount = 3;

struct vowel_row {
  float frequency[kVowelBandCount];
  float gain[kVowelBandCount];
};

// The table, generated once on first use (thread-safe).
const vowel_row* vowel_table();
