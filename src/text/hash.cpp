#include "text/hash.hpp"

#include <cstring>

namespace morvane::text {

namespace {

constexpr std::uint64_t k_multiplier = 0xc6a4a7935bd1e995ULL;

std::uint64_t mix(std::uint64_t k) {
    k *= k_multiplier;
    k ^= k >> 47;
    return k * k_multiplier;
}

}  // namespace

std::uint64_t hash64(std::string_view s) {
    // Eight bytes at a time, each word mixed in, then the tail and a final avalanche: the shape of
    // the well-known 64-bit multiply-and-shift hashes.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ (s.size() * k_multiplier);
    std::size_t at = 0;
    for (; at + 8 <= s.size(); at += 8) {
        std::uint64_t k = 0;
        std::memcpy(&k, s.data() + at, 8);
        h ^= mix(k);
        h *= k_multiplier;
    }
    std::uint64_t tail = 0;
    for (std::size_t i = s.size(); i > at; --i)
        tail = (tail << 8) | static_cast<unsigned char>(s[i - 1]);
    if (at < s.size()) {
        h ^= tail;
        h *= k_multiplier;
    }
    h ^= h >> 47;
    h *= k_multiplier;
    h ^= h >> 47;
    return h;
}

}  // namespace morvane::text
