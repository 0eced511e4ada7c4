// Where narrowing four vectors of 32-bit lanes into one vector of bytes leaves each result, for the kernels that
// narrow so. The first narrowing packs two vectors within each block of 16 bytes: block j of its result holds block j
// of the first vector and then block j of the second. The second keeps its order. So each block of the bytes holds
// one block of each of the four vectors, and a permutation of groups of four bytes puts them in order again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox::prim {

// For vectors of `lanes` 32-bit lanes, a multiple of 4: order[i] is the group of four narrowed bytes that holds the
// results 4 i to 4 i + 3, for i below `lanes`.
constexpr void packOrder(std::ptrdiff_t lanes, std::int32_t* order) {
    const std::ptrdiff_t blocks = lanes / 4;
    for (std::ptrdiff_t group = 0; group < lanes; ++group) {
        // Groups of the first half come from the first two vectors, of the second half from the last two, and
        // alternate between the two within each half.
        const std::ptrdiff_t half = group / (lanes / 2), inHalf = group % (lanes / 2);
        const std::ptrdiff_t vector = 2 * half + inHalf % 2, block = inHalf / 2;
        order[vector * blocks + block] = static_cast<std::int32_t>(group);
    }
}

}  // namespace ox::prim
