/*
 * Entries sit in a vector in first-set order, while a hash index maps each key to a position,
 * which stays valid when the vector grows.
 */
#include "text/ordered_map.hpp"

namespace morvane::text {

void OrderedMap::set(std::string key, std::string value) {
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_entries[it->second].second = std::move(value);
        return;
    }
    // The index must copy the key before the next line moves it, and the size before appending is
    // the new entry's position.
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(value));
}

const std::string* OrderedMap::find(std::string_view key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

}  // namespace morvane::text
