/*
 * Hashes text that arrives in pieces. Whole eight-byte words go into the running state at once,
 * while up to seven leftover bytes wait in the tail for the next piece. Reading the value works on
 * a copy of the state, so more text can be added afterwards.
 */
#include "text/hash.hpp"

#include <algorithm>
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

// Eight bytes at a time, each word mixed in, then the tail, the length and a final avalanche:
// the shape of the well-known 64-bit multiply-and-shift hashes.
void Hash64::word(std::uint64_t k) {
    m_hash ^= mix(k);
    m_hash *= k_multiplier;
}

void Hash64::add(std::string_view bytes) {
    m_size += bytes.size();
    // Completing the tail first keeps word boundaries independent of the pieces: "abc" then
    // "defgh" mixes the same single word as "abcdefgh".
    if (m_tail_size != 0) {
        const std::size_t n = std::min(sizeof m_tail - m_tail_size, bytes.size());
        std::memcpy(m_tail + m_tail_size, bytes.data(), n);
        m_tail_size += n;
        bytes.remove_prefix(n);
        if (m_tail_size < sizeof m_tail)
            return;
        std::uint64_t k = 0;
        // Copying works at any alignment and takes the machine's byte order, so the hash can
        // differ between machines.
        std::memcpy(&k, m_tail, 8);
        word(k);
        m_tail_size = 0;
    }
    for (; bytes.size() >= 8; bytes.remove_prefix(8)) {
        std::uint64_t k = 0;
        std::memcpy(&k, bytes.data(), 8);
        word(k);
    }
    std::memcpy(m_tail, bytes.data(), bytes.size());
    m_tail_size = bytes.size();
}

std::uint64_t Hash64::value() const {
    std::uint64_t h = m_hash;
    std::uint64_t tail = 0;
    for (std::size_t i = m_tail_size; i > 0; --i)
        tail = (tail << 8) | m_tail[i - 1];
    // The length separates texts whose tails look alike: one zero byte and two both give a tail of
    // 0, but sizes 1 and 2.
    h ^= mix(tail ^ (m_size * k_multiplier));
    h *= k_multiplier;
    h ^= h >> 47;
    h *= k_multiplier;
    h ^= h >> 47;
    return h;
}

std::uint64_t hash64(std::string_view s) {
    Hash64 h;
    h.add(s);
    return h.value();
}

}  // namespace morvane::text
