#pragma once
// What a musician checks of a factory preset against its manifest entry (factory_manifest.h):
// it sounds soon enough, never clips, leaves headroom for a loud chord, sits at the bank's
// loudness, plays in tune at every rate, stays in its place in the stereo field, keeps the
// attack, decay, brightness and steadiness it is meant to have, its tail dies in time, and it
// carries no offset and nothing that is not a number. Then what holds between presets: the
// default program is among the loudest half, and the names that promise a difference keep it.

#include <map>
#include <string>
#include <vector>

#include "tools/render/factory_manifest.h"
#include "tools/render/preset_figures.h"

// The limits a factory preset is held to.
constexpr double kFirstSoundMs = 100;    // sound within this of the first note, or its attack
constexpr double kPeakLimitDb = -0.3;    // the phrase's largest sample
constexpr double kChordPeakLimitDb = -3;  // the loud chord before the output's limiter
constexpr double kLoudnessSpreadLu = 4;  // the dense music's loudness around the bank's median
constexpr double kInTuneCents = 3;       // "equal" and "scale" presets, every measured note
// A bowed note tunes its loop from the periods it hears; at the top of the range the bow sits
// close to the string's end and its motion stays irregular: the instrument's pitch tests hold a
// bowed note to this.
constexpr double kBowInTuneCents = 8;
constexpr double kNeighbourBalanceDb = 3;  // between the balance of neighbouring notes
constexpr double kSoloBalanceDb = 3;       // a solo preset's notes around the middle
constexpr double kSwingLimitDb = 6;        // a held note's level within half a second
constexpr double kOffsetLimitDb = -60;     // the mean of each channel over the whole render
// A ping-pong echo preset's first echoes: each rises this far over what sounds before it, and
// stands this far to its side, the sides alternating.
constexpr double kEchoRiseDb = 10;
constexpr double kEchoSideDb = 6;
// "Clearly" in a comparison: the shorter decay at most this part of the other, the brighter
// sound's centroid at least this many times the other's.
constexpr double kClearlyShorter = 0.8;
constexpr double kClearlyBrighter = 1.25;

// The bank's median loudness of the dense music at each measured rate.
using BankLoudness = std::map<int, double>;
BankLoudness bank_loudness(const std::vector<PresetFigures>& presets);

// Every way the figures miss the entry, one short line each; empty when the preset is as meant.
// `bank` is the bank's median loudness; null leaves the loudness unchecked (one preset alone).
std::vector<std::string> manifest_faults(const ManifestEntry& entry, const PresetFigures& figures,
                                         const BankLoudness* bank);

// The faults between presets, each with the name of the preset it is laid on: the default
// program quieter than the bank's median at a rate, and each comparison of the manifest that
// does not hold. `figures` holds the measured presets by name; comparisons of presets not
// measured are left out.
std::vector<std::pair<std::string, std::string>> bank_faults(
    const FactoryManifest& manifest, const std::map<std::string, const PresetFigures*>& figures,
    const std::string& default_name);
