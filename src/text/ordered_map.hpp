#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvane::text {

// A map from text to text that keeps the order of its file: a key set twice keeps the place of its
// first setting and the value of its last.
class OrderedMap {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    void set(std::string key, std::string value);
    // nullptr when `key` is not in the map; keys are compared exactly.
    const std::string* find(std::string_view key) const;
    const Entries& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    Entries m_entries;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> m_index;
};

}  // namespace morvane::text
