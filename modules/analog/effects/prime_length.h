#pragma once
// Delay lengths rounded down to primes, so that the lines of a feedback network share no common
// period and their echoes do not pile up. Lengths are given in samples at 44,100 Hz and scale
// with the sample rate and a room-size ratio.

// The largest prime not above trunc(x); values below 4 (0, 1, 2 and 3 count as prime) and
// negative ones come back truncated. A NaN gives 0.
int prime_at_most(float x);

// prime_at_most(base x ratio x rate x 1/44100), each product rounded to the nearest float
// whatever the floating-point unit's rounding mode (the engine runs rounding toward minus
// infinity, which would shift some lengths to the next prime below). The result lies within
// 1..max_length, so a line never outgrows its buffer.
int prime_delay_length(int base_length, float ratio, float sample_rate, int max_length);

// a x b rounded to the nearest float, ties to even, in any rounding mode.
float float_multiply_nearest(float a, float b);
