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

// A number as written without its sign, and whether that sign is a minus.
std::string_view without_sign(std::string_view s);
bool is_negative(std::string_view s);
// The infinity and not-a-number forms of a floating-point number, the infinity without a sign.
bool is_infinity(std::string_view s);
bool is_nan(std::string_view s);

// The fields of a timestamp form; a date alone has no time and no offset.
struct Timestamp {
    int year = 0;
    int month = 0;
    int day = 0;
    bool has_time = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string_view fraction;
    int offset_minutes = 0;
};

// A date YYYY-MM-DD, or a date with a time; see is_timestamp_form.
std::optional<Timestamp> parse_timestamp(std::string_view s);

// The bytes of base64 text, white space ignored; nullopt when it is not base64.
std::optional<std::string> decode_base64(std::string_view s);

}  // namespace morvane::yaml
