#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane::text {

// A 64-bit hash of a text, the same in every run on one machine, to tell whether a text is the
// one that was written before without keeping it; the text may come in pieces, and the hash is
// that of the pieces joined. Not for security: texts made to collide can.
class Hash64 {
  public:
    void add(std::string_view bytes);
    std::uint64_t value() const;

  private:
    void word(std::uint64_t k);

    std::uint64_t m_hash = 0x9e3779b97f4a7c15ULL;
    std::uint64_t m_size = 0;
    unsigned char m_tail[8]{};
    std::size_t m_tail_size = 0;
};

// The hash of `s` given whole.
std::uint64_t hash64(std::string_view s);

}  // namespace morvane::text
