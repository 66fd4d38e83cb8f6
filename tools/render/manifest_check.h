#pragma once
// What a musician checks of a factory preset against its manifest entry (factory_manifest.h):
// it sounds soon enough, never clips, sits at the bank's loudness, plays in tune, keeps the
// attack, decay and brightness it is meant to have, its tail dies in time, and it carries no
// offset and nothing that is not a number.

#include <string>
#include <vector>

#include "tools/render/factory_manifest.h"
#include "tools/render/preset_figures.h"

// The limits a factory preset is held to.
constexpr double kFirstSoundMs = 100;    // sound within this of the first note, or its attack
constexpr double kPeakLimitDb = -0.3;    // the largest sample
constexpr double kLoudnessSpreadDb = 6;  // the phrase's loudness around the bank's median
constexpr double kInTuneCents = 3;       // "equal" and "scale" presets, every measured note
// A bowed note tunes its loop from the periods it hears; at the top of the range the bow sits
// close to the string's end and its motion stays irregular: the instrument's pitch tests hold a
// bowed note to this.
constexpr double kBowInTuneCents = 8;
constexpr double kOffsetLimitDb = -60;   // the mean of each channel over the whole render

// The median of the presets' loudness, in dB of full scale.
double median_loudness(const std::vector<PresetFigures>& presets);

// Every way the figures miss the entry, one short line each; empty when the preset is as meant.
// `median_loudness_db` is the bank's median; NaN leaves the loudness unchecked (one preset alone).
std::vector<std::string> manifest_faults(const ManifestEntry& entry, const PresetFigures& figures,
                                         double median_loudness_db);
