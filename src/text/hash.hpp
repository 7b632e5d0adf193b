#pragma once

#include <cstdint>
#include <string_view>

namespace morvane::text {

// A 64-bit hash of the bytes of `s`, the same in every run on one machine, to tell whether a text
// is the one that was written before without keeping it. Not for security: texts made to collide
// can.
std::uint64_t hash64(std::string_view s);

}  // namespace morvane::text
