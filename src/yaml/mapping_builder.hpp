#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "yaml/key_identity.hpp"
#include "yaml/value.hpp"

namespace morvane::yaml {

// Mappings up to this size are searched entry by entry; larger ones through a hash table.
constexpr std::size_t k_linear_search_limit = 8;

// Collects the entries of one mapping, keeping every key once, in linear time.
class MappingBuilder {
  public:
    // An entry written in the mapping is built in place: its key in `new_key()`, then
    // `settle_key()`, then its value in `value()`. A repeated key keeps its first place and takes
    // the new value, over a merged one too.
    Value& new_key() { return m_entries.emplace_back().key; }
    void settle_key();
    // The value of the key settled last, empty until it is built.
    Value& value() { return m_entries[m_value].value; }

    void put(Value&& key, Value&& value);

    // An entry that the mapping's merge key number `merge` (counted from 1) brings in. Keys
    // written in the mapping win over it, and so do keys that the same merge key brought in
    // before; a later merge key wins over an earlier one, as a repeated key does.
    void merge(const Entry& entry, unsigned merge);

    const Mapping& entries() const { return m_entries; }

    // Moves the entries out and empties the builder. A small mapping gets a vector of its exact
    // size and the builder keeps its memory for the next mapping at the same depth; a large one
    // takes the builder's vector rather than a second copy.
    Mapping take();

  private:
    struct Meta {
        std::size_t hash;  // set once the mapping is indexed
        Identity identity;
        unsigned merge;  // 0 for an entry written in the mapping
    };

    bool indexed() const { return !m_slots.empty(); }
    // Searches the settled entries, which the key being settled is not yet one of.
    std::size_t find(const Value& key, const Identity& identity, std::size_t hash) const;
    // Records the entry just appended, and indexes the mapping once it is large.
    void appended(Meta&& meta);
    void place(std::size_t i);

    Mapping m_entries;
    std::vector<Meta> m_meta;
    std::vector<std::uint32_t> m_slots;  // entry index + 1; 0 for a free slot
    std::size_t m_value = 0;
};

// Like MappingBuilder::take, for the items of a sequence.
Sequence take(Sequence& items);

}  // namespace morvane::yaml
