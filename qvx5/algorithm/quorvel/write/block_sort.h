// algorithm::bwt::sort_rotations: the block sort of the Quorvel encoder.
// The rotations of a block are ordered as the suffixes of its least
// rotation (block_sort.cpp says why), in the order the block written twice
// would give them, and those suffixes are sorted by induced sorting
// (SA-IS), which takes linear time whatever the data: no input makes it
// degrade.
#pragma once

#include <cstdint>

namespace algorithm::bwt {

// Writes the last column of the sorted rotations of block[0, n) to last[0, n)
// and returns the row of the unrotated block (0 for an empty block).
std::uint32_t sort_rotations(const std::uint8_t* block, std::uint32_t n, std::uint8_t* last);

}  // namespace algorithm::bwt
