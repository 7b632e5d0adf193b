#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "yaml/value.hpp"

namespace morvane::yaml {

// What makes two keys of the same kind one key, for the kinds compared by value rather than by
// their bytes: null, boolean, integer, floating and timestamp ("0x1F" and "31" are one integer
// key). Empty for text and binary.
std::string key_identity(const Value& key);

// A key's identity as a mapping compares it: none for text and binary, the usual keys, which are
// compared by their bytes; key_identity for the other kinds.
using Identity = std::optional<std::string>;
Identity identity_of(const Value& key);
std::size_t hash_of(const Value& key, const Identity& identity);
// Whether two keys, with their identities, are one key: of one kind, with the same bytes or the
// same identity.
bool same_key(const Value& a, const Identity& a_identity, const Value& b,
              const Identity& b_identity);

}  // namespace morvane::yaml
