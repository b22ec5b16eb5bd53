// A 128-bit fingerprint of a block of bytes, for telling contents apart
// quickly (pictures that are the same, a working file that still holds what
// we wrote). Not a cryptographic digest: whoever writes a presentation
// already chooses what it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TFingerprint = std::array<uint8_t, 16>;

// MurmurHash3 (x64, 128 bits) with seed 0: sixteen bytes a step.
TFingerprint Fingerprint(const void* data, size_t size);
