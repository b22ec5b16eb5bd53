// The runtime engine movie (compressed SWF) built from engine/*.as, which
// the converter includes into frame 1 of every movie it writes.
#pragma once

#include <cstddef>

extern const unsigned char kEngineMovie[];
extern const std::size_t kEngineMovieSize;
