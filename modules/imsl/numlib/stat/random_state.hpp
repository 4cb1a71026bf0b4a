// What the other random-number families of the statistics library draw
// from: the generator in use, its seeds and stream as random.cpp keeps them.
#pragma once

#include <gsl/gsl_rng.h>

#include <cstdint>

namespace jixnum {

// A uniform on (0, 1) from the generator in use (the stream the uniform
// export gives).
double random_uniform();

// The generator in use seen as a GSL generator, for GSL's distributions.
gsl_rng *random_bridge();

// A standard normal from the generator in use: the ziggurat method, or with
// inverse the inverse distribution function of one uniform (the two methods
// of the normal export).
double random_normal(bool inverse);

// The generator in use (1..8).
int random_generator();

// The shuffle table of generators 2, 4 and 6 (kShuffleTableWords words):
// the 128 entries, the last value given out (it picks the next entry) and
// the congruential state the entries are refilled from, all integers in
// [1, 2^31 - 2]. Set takes values already checked.
constexpr int kShuffleTableWords = 130;
void shuffle_table_get(int64_t *out);
void shuffle_table_set(const int64_t *in);

// The table of the GFSR generator (generator 7; kGfsrTableWords words): its
// position in [0, 16383], then its 16384 words in [0, 2^32 - 1]. False when
// GSL keeps that state in a layout other than the one known here. Set takes
// values already checked.
constexpr int64_t kGfsrTableWords = 16385;
bool gfsr_table_get(int64_t *out);
bool gfsr_table_set(const int64_t *in);

}  // namespace jixnum
