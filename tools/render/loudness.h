#pragma once
// The integrated loudness of a stereo sound as a loudness meter reads it (ITU-R BS.1770): both
// channels through the K-weighting filter (a high shelf for the head, a high-pass below the
// bass), mean squares over blocks of 400 ms every 100 ms, the blocks below -70 LUFS and then
// those more than 10 LU below the loudness of the rest left out. In LUFS; -200 for silence.

#include <vector>

double integrated_loudness(const std::vector<float>& left, const std::vector<float>& right,
                           double sample_rate);
