/*
 * Keeps the entries of a mapping in written order while finding repeated keys quickly. Entries and
 * their metadata sit in two parallel vectors, and past a small size an open-addressing table of
 * positions is added. Both ways in, settling a written key and merging an entry, look the key up
 * first and append only when it is new.
 */
#include "yaml/mapping_builder.hpp"

#include <iterator>
#include <utility>

namespace morvane::yaml {

namespace {

constexpr std::size_t k_not_found = static_cast<std::size_t>(-1);

}  // namespace

void MappingBuilder::settle_key() {
    const Value& key = m_entries.back().key;
    Identity identity = identity_of(key);
    // Hashes are not needed while the search is linear; appended() fills them in when the table is
    // first built.
    const std::size_t hash = indexed() ? hash_of(key, identity) : 0;
    const std::size_t i = find(key, identity, hash);
    if (i != k_not_found) {
        // Drops the new copy of the key, so the reference above is dead from here on. The old
        // entry is emptied to take the new value, and merge number 0 protects it from later
        // merges.
        m_entries.pop_back();
        m_entries[i].value = Value{};
        m_meta[i].merge = 0;
        m_value = i;
        return;
    }
    m_value = m_entries.size() - 1;
    appended(Meta{hash, std::move(identity), 0});
}

void MappingBuilder::put(Value&& key, Value&& value) {
    new_key() = std::move(key);
    settle_key();
    this->value() = std::move(value);
}

void MappingBuilder::merge(const Entry& entry, unsigned merge) {
    Identity identity = identity_of(entry.key);
    const std::size_t hash = indexed() ? hash_of(entry.key, identity) : 0;
    const std::size_t i = find(entry.key, identity, hash);
    if (i == k_not_found) {
        m_entries.push_back(entry);
        appended(Meta{hash, std::move(identity), merge});
    } else if (m_meta[i].merge != 0 && m_meta[i].merge < merge) {
        m_entries[i].value = entry.value;
        m_meta[i].merge = merge;
    }
}

Mapping MappingBuilder::take() {
    Mapping entries;
    if (m_entries.size() > k_linear_search_limit) {
        entries.swap(m_entries);
    } else {
        entries.assign(std::make_move_iterator(m_entries.begin()),
                       std::make_move_iterator(m_entries.end()));
    }
    m_entries.clear();
    m_meta.clear();
    // Without slots the next mapping starts with the linear search again.
    m_slots.clear();
    return entries;
}

std::size_t MappingBuilder::find(const Value& key, const Identity& identity,
                                 std::size_t hash) const {
    if (!indexed()) {
        // Runs over the metadata, which is one shorter than the entries while a key is being
        // settled, so that key is not compared with itself.
        for (std::size_t i = 0; i < m_meta.size(); ++i) {
            if (same_key(m_entries[i].key, m_meta[i].identity, key, identity))
                return i;
        }
        return k_not_found;
    }
    const std::size_t mask = m_slots.size() - 1;
    // The table is at most half full, so the probe meets a free slot and ends.
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
        if (m_slots[s] == 0)
            return k_not_found;
        const std::size_t i = m_slots[s] - 1;
        if (m_meta[i].hash == hash && same_key(m_entries[i].key, m_meta[i].identity, key, identity))
            return i;
    }
}

void MappingBuilder::appended(Meta&& meta) {
    m_meta.push_back(std::move(meta));
    const std::size_t count = m_entries.size();
    if (count <= k_linear_search_limit)
        return;
    if (!indexed()) {
        for (std::size_t i = 0; i < count; ++i)
            m_meta[i].hash = hash_of(m_entries[i].key, m_meta[i].identity);
    }
    // The ninth entry builds 64 slots, the first power of two from 36 up. They last until entry
    // 33, when 66 exceeds 64.
    if (count * 2 > m_slots.size()) {
        std::size_t capacity = 16;
        while (capacity < count * 4)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        for (std::size_t i = 0; i < count; ++i)
            place(i);
    } else {
        place(count - 1);
    }
}

// The hash must be set and the key must be new, as nothing is compared here.
void MappingBuilder::place(std::size_t i) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t s = m_meta[i].hash & mask;
    while (m_slots[s] != 0)
        s = (s + 1) & mask;
    m_slots[s] = static_cast<std::uint32_t>(i + 1);
}

Sequence take(Sequence& items) {
    Sequence taken;
    if (items.size() > k_linear_search_limit) {
        taken.swap(items);
    } else {
        taken.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    items.clear();
    return taken;
}

}  // namespace morvane::yaml
