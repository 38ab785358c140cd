#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace store {

// The `n` bytes at `p` (n <= 8) as they lie in memory, zeros after them, in a word, without
// reading past them: short keys and names compare a word at a time.
inline std::uint64_t loadUpTo8(const char* p, std::size_t n) {
    std::uint64_t x = 0;
    if (n >= 8) {
        std::memcpy(&x, p, 8);
    } else if (n >= 4) {
        std::uint32_t lo, hi;  // two overlapping loads cover 4..7 bytes
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        x = lo | (static_cast<std::uint64_t>(hi) << (8 * (n - 4)));
    } else if (n > 0) {
        const auto at = [p](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        };
        x = at(0) | at(n / 2) | at(n - 1);
    }
    return x;
}

}  // namespace store
