#include "modules/analog/filters/vowel_table.h"

#include <cmath>

namespace {

constexpr int kVowelCount = 9;
constexpr int kRunLength = 14;

// The vowels as they stand at rows 1 + 14 k: frequency and gain of bands 1 to 3.
constexpr float kVowels[kVowelCount][6] = {
    {270, 0.63f, 2290, 0.063f, 3010, 0.05f}, {390, 0.71f, 1990, 0.071f, 2550, 0.045f},
    {530, 0.79f, 1840, 0.14f, 2480, 0.063f}, {650, 0.89f, 1720, 0.25f, 2410, 0.089f},
    {660, 0.89f, 1090, 0.56f, 2440, 0.04f},  {570, 1.0f, 840, 0.45f, 2410, 0.02f},
    {440, 0.89f, 1020, 0.25f, 2240, 0.02f},  {300, 0.71f, 870, 0.11f, 2240, 0.0071f},
    {640, 0.89f, 1190, 0.89f, 2390, 0.045f},
};

// The last vowel has no successor: its run has steps of its own.
constexpr float kLastRunSteps[6] = {-11, -0.02357143f, 11, -0.05071429f, -58, 0.003928571f};

struct VowelTable {
  vowel_row rows[kVowelRowCount];

  VowelTable() {
    for (int vowel = 0; vowel < kVowelCount; ++vowel) {
      const float* from = kVowels[vowel];
      float steps[6];
      for (int column = 0; column < 6; ++column) {
        if (vowel + 1 == kVowelCount) {
          steps[column] = kLastRunSteps[column];
        } else if (column % 2 == 0) {
          // Whole hertz per row, rounded down (2290 to 1990 steps by -22).
          steps[column] = std::floor((kVowels[vowel + 1][column] - from[column]) / kRunLength);
        } else {
          steps[column] = (kVowels[vowel + 1][column] - from[column]) / kRunLength;
        }
      }
      for (int k = 0; k < kRunLength; ++k) {
        vowel_row& row = rows[1 + vowel * kRunLength + k];
        for (int band = 0; band < kVowelBandCount; ++band) {
          row.frequency[band] = from[2 * band] + static_cast<float>(k) * steps[2 * band];
          row.gain[band] = from[2 * band + 1] + static_cast<float>(k) * steps[2 * band + 1];
        }
      }
    }
    rows[0] = rows[1];
    rows[kVowelRowCount - 1] = rows[kVowelRowCount - 2];
  }
};

}  // namespace

const vowel_row* vowel_table() {
  static const VowelTable table;
  return table.rows;
}
