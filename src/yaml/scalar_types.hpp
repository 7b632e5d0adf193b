#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "yaml/value.hpp"

namespace morvane::yaml {

// The written forms of the YAML 1.1 scalar types, matched whole.
bool is_null_form(std::string_view s);
std::optional<bool> boolean_form(std::string_view s);  // one of the eighteen spellings
bool is_integer_form(std::string_view s);
bool is_floating_form(std::string_view s);
// A base-10 integer, which an explicit floating-point tag also accepts.
bool is_decimal_form(std::string_view s);
bool is_timestamp_form(std::string_view s);

// The kind that an untagged plain scalar has; text when it matches no other type.
Kind resolve_plain(std::string_view s);

// Whether a number written in an integer or floating-point form is zero.
bool is_zero_integer(std::string_view s);
bool is_zero_floating(std::string_view s);

// The bytes of base64 text, white space ignored; nullopt when it is not base64.
std::optional<std::string> decode_base64(std::string_view s);

// What makes two keys of the same kind one key, for the kinds compared by value rather than by
// their bytes: null, boolean, integer, floating and timestamp. Empty for text and binary.
std::string key_identity(const Value& key);

}  // namespace morvane::yaml
