#pragma once

#include <string_view>
#include <vector>

namespace morvane::text {

// The candidate closest to `word` by edit distance (insertions, deletions, substitutions and
// swaps of two neighbours, counted by character), when it is close enough to be a likely typing
// mistake; empty when none is.
std::string_view closest(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace morvane::text
