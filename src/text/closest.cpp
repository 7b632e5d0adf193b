/*
 * Finds a likely intended word for a mistyped one. It compares code points rather than bytes,
 * computes an edit distance to each candidate that could still win, and keeps the best within a
 * limit that grows with the word's length.
 */
#include "text/closest.hpp"

#include <algorithm>
#include <string>

#include "text/utf8.hpp"

namespace morvane::text {

std::string_view closest(std::string_view word, const std::vector<std::string_view>& candidates) {
    const std::u32string a = decode_utf8(word);
    // One mistake in a short word, about one in four characters in a longer one.
    const std::size_t limit = std::max<std::size_t>(1, (a.size() + 1) / 4);
    std::string_view best;
    // One above the limit, so that the strict comparisons below still accept a distance equal to
    // it: seven characters allow (7 + 1) / 4 = 2 mistakes. Among equal distances the earliest
    // candidate stays.
    std::size_t best_distance = limit + 1;
    std::vector<std::size_t> before, previous, current;
    for (std::string_view candidate : candidates) {
        if (candidate == word)
            continue;
        const std::u32string b = decode_utf8(candidate);
        const std::size_t longer = std::max(a.size(), b.size());
        // Each edit changes the length by at most one, so the difference in length is a lower
        // bound of the distance.
        if (longer - std::min(a.size(), b.size()) >= best_distance)
            continue;
        // Optimal string alignment distance, three rows at a time.
        before.assign(b.size() + 1, 0);
        previous.resize(b.size() + 1);
        current.resize(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j)
            previous[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            current[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
                current[j] =
                    std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
                // `before` is row i - 2, so a swap counts once: "form" is 1 from "from", not 2.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    current[j] = std::min(current[j], before[j - 2] + 1);
            }
            // Afterwards `previous` is the row just filled, `before` the one above it, and
            // `current` the oldest, free to be overwritten.
            std::swap(before, previous);
            std::swap(previous, current);
        }
        if (previous[b.size()] < best_distance) {
            best_distance = previous[b.size()];
            best = candidate;
        }
    }
    return best;
}

}  // namespace morvane::text
