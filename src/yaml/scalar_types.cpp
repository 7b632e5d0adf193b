/*
 * Decides what type a scalar's text has under the YAML 1.1 forms, and decodes the two forms that
 * need it here, timestamps and base64. resolve_plain sorts an untagged plain scalar by its first
 * character and then tries the matching forms, while the single checks also serve text whose type
 * is already demanded by a tag. Numbers are only recognised, not converted. The functions keep no
 * state, and text that does not fit gives false or an empty optional.
 */
#include "yaml/scalar_types.hpp"

#include <cstdint>

#include "text/ascii.hpp"

namespace morvane::yaml {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_digit_or_underscore(char c) {
    return is_digit(c) || c == '_';
}

// True for an empty text, so callers that need at least one character check for it themselves.
template <typename Pred>
bool all_of(std::string_view s, Pred pred) {
    for (char c : s) {
        if (!pred(c))
            return false;
    }
    return true;
}

// One or more groups of `:` and a base-60 digit, [0-5]?[0-9].
bool is_sexagesimal_tail(std::string_view s) {
    if (s.empty())
        return false;
    while (!s.empty()) {
        if (s[0] != ':')
            return false;
        s.remove_prefix(1);
        std::size_t n = 0;
        while (n < s.size() && is_digit(s[n]))
            ++n;
        // One digit is free, but two must stay below 60: ":30:5" passes, while ":75" and ":123" do
        // not.
        if (n != 1 && !(n == 2 && s[0] <= '5'))
            return false;
        s.remove_prefix(n);
    }
    return true;
}

// Reads min..max digits at `pos`.
std::optional<int> take_digits(std::string_view s, std::size_t& pos, std::size_t min,
                               std::size_t max) {
    int value = 0;
    std::size_t n = 0;
    while (n < max && pos + n < s.size() && is_digit(s[pos + n])) {
        value = value * 10 + (s[pos + n] - '0');
        ++n;
    }
    // On failure pos stays where it was. Callers ask for at most four digits, so the int cannot
    // overflow.
    if (n < min)
        return std::nullopt;
    pos += n;
    return value;
}

bool take_char(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The position of a character in the base64 alphabet, or -1 for a character outside it. The
// padding sign also gives -1, so the caller has to deal with it first.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (is_digit(c))
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

// Removes one sign at most, so "--1" still starts with a sign and fails the checks that follow.
std::string_view without_sign(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        s.remove_prefix(1);
    return s;
}

bool is_negative(std::string_view s) {
    return !s.empty() && s[0] == '-';
}

bool is_infinity(std::string_view s) {
    return s == ".inf" || s == ".Inf" || s == ".INF";
}
bool is_nan(std::string_view s) {
    return s == ".nan" || s == ".NaN" || s == ".NAN";
}

// A date YYYY-MM-DD, or a date with a time: the month, day and hour may have one digit, the time
// may have a fraction and a zone (Z or an offset), with blanks allowed before the zone.
std::optional<Timestamp> parse_timestamp(std::string_view s) {
    // pos moves forward through the text, and each way to succeed requires it to have reached the
    // end, so trailing characters make the whole text no timestamp.
    Timestamp t;
    std::size_t pos = 0;
    auto year = take_digits(s, pos, 4, 4);
    if (!year || !take_char(s, pos, '-'))
        return std::nullopt;
    const std::size_t month_start = pos;
    auto month = take_digits(s, pos, 1, 2);
    // Noted now because it matters only if no time follows: "2024-1-2" is refused, but "2024-1-2
    // 3:04:05" is accepted.
    const bool two_digit_month = pos - month_start == 2;
    if (!month || !take_char(s, pos, '-'))
        return std::nullopt;
    const std::size_t day_start = pos;
    auto day = take_digits(s, pos, 1, 2);
    if (!day)
        return std::nullopt;
    t.year = *year;
    t.month = *month;
    t.day = *day;
    if (pos == s.size()) {
        if (!two_digit_month || pos - day_start != 2)
            return std::nullopt;
        return t;
    }
    if (s[pos] == 'T' || s[pos] == 't') {
        ++pos;
    } else {
        // Without a T, at least one blank must part the date from the time.
        const std::size_t blanks = pos;
        while (pos < s.size() && is_blank(s[pos]))
            ++pos;
        if (pos == blanks)
            return std::nullopt;
    }
    auto hour = take_digits(s, pos, 1, 2);
    if (!hour || !take_char(s, pos, ':'))
        return std::nullopt;
    auto minute = take_digits(s, pos, 2, 2);
    if (!minute || !take_char(s, pos, ':'))
        return std::nullopt;
    auto second = take_digits(s, pos, 2, 2);
    if (!second)
        return std::nullopt;
    t.has_time = true;
    t.hour = *hour;
    t.minute = *minute;
    t.second = *second;
    if (take_char(s, pos, '.')) {
        const std::size_t start = pos;
        while (pos < s.size() && is_digit(s[pos]))
            ++pos;
        // The digits are kept as text, so none are lost however many there are. A dot with no
        // digits after it leaves this empty.
        t.fraction = s.substr(start, pos - start);
    }
    if (pos == s.size())
        return t;
    while (pos < s.size() && is_blank(s[pos]))
        ++pos;
    // Only a capital Z is accepted, and nothing may follow it.
    if (take_char(s, pos, 'Z'))
        return pos == s.size() ? std::optional(t) : std::nullopt;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        auto hours = take_digits(s, pos, 1, 2);
        if (!hours)
            return std::nullopt;
        int minutes = 0;
        if (take_char(s, pos, ':')) {
            auto m = take_digits(s, pos, 2, 2);
            if (!m)
                return std::nullopt;
            minutes = *m;
        }
        // The sign covers the minutes as well: "-3:30" gives -(3 * 60 + 30) = -210.
        t.offset_minutes = sign * (*hours * 60 + minutes);
        return pos == s.size() ? std::optional(t) : std::nullopt;
    }
    // Also reached when blanks follow the time but no zone does.
    return std::nullopt;
}

bool is_null_form(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> boolean_form(std::string_view s) {
    // Each spelling is all lower case, capitalised or all upper case.
    static constexpr std::string_view k_true[] = {"true", "yes", "on"};
    static constexpr std::string_view k_false[] = {"false", "no", "off"};
    // The shortest spelling has 2 letters and the longest 5. The lower limit also makes reading
    // s[1] below valid.
    if (s.size() < 2 || s.size() > 5)
        return std::nullopt;
    const auto matches = [s](std::string_view lower) {
        if (s.size() != lower.size())
            return false;
        const auto upper = [](char c) { return text::ascii_upper(c); };
        if (s[0] != lower[0] && s[0] != upper(lower[0]))
            return false;
        // The first two letters settle the style that the rest must keep. "YES" is upper case
        // throughout and "Yes" is capitalised; "YeS" fails at its last letter and "yES" at its
        // second.
        const bool all_upper = s[0] == upper(lower[0]) && s[1] == upper(lower[1]);
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (s[i] != (all_upper ? upper(lower[i]) : lower[i]))
                return false;
        }
        return true;
    };
    for (std::string_view form : k_true) {
        if (matches(form))
            return true;
    }
    for (std::string_view form : k_false) {
        if (matches(form))
            return false;
    }
    return std::nullopt;
}

// Accepts binary, hexadecimal, octal, decimal and base-60 integers, each with an optional sign and
// with underscores among the digits.
bool is_integer_form(std::string_view written) {
    const std::string_view s = without_sign(written);
    if (s.empty())
        return false;
    // The size check demands something after the prefix; a bare "0b" goes on to the octal test and
    // fails there.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'b')
        return all_of(s.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; });
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        return all_of(s.substr(2), [](char c) {
            return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '_';
        });
    }
    if (s == "0")
        return true;
    // A leading zero means octal, so "010" is an integer but "08" is not, and resolve_plain ends
    // up calling "08" text.
    if (s[0] == '0')
        return all_of(s.substr(1), [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
    if (s[0] < '1' || s[0] > '9')
        return false;
    std::size_t n = 1;
    while (n < s.size() && is_digit_or_underscore(s[n]))
        ++n;
    // In "190:20:30" the first group may have any length, and ":20:30" is checked as the base-60
    // tail.
    return n == s.size() || is_sexagesimal_tail(s.substr(n));
}

bool is_floating_form(std::string_view written) {
    // Tested with the sign still on, so "-.nan" is no number, while "-.inf" is accepted below.
    if (is_nan(written))
        return true;
    const std::string_view s = without_sign(written);
    if (is_infinity(s))
        return true;
    std::size_t n = 0;
    while (n < s.size() && is_digit_or_underscore(s[n]))
        ++n;
    if (n > 0 && !is_digit(s[0]))
        return false;
    const bool has_whole_part = n > 0;
    std::string_view rest = s.substr(n);
    // A base-60 float such as "190:20:30.15" needs a dot; without one the text can only be an
    // integer.
    if (!rest.empty() && rest[0] == ':') {
        const std::size_t dot = rest.find('.');
        return has_whole_part && dot != std::string_view::npos &&
               is_sexagesimal_tail(rest.substr(0, dot)) &&
               all_of(rest.substr(dot + 1), is_digit_or_underscore);
    }
    // The dot is required, so "1e5" is not a float.
    if (rest.empty() || rest[0] != '.')
        return false;
    rest.remove_prefix(1);
    std::size_t f = 0;
    while (f < rest.size() && is_digit_or_underscore(rest[f]))
        ++f;
    // A lone dot, or a dot before no digit, is no number.
    if (!has_whole_part && (f == 0 || !is_digit(rest[0])))
        return false;
    rest.remove_prefix(f);
    if (rest.empty())
        return true;
    // The exponent needs a sign and at least one digit: "1.5e+3" passes and "1.5e3" does not.
    if (rest.size() < 3 || (rest[0] != 'e' && rest[0] != 'E') || (rest[1] != '+' && rest[1] != '-'))
        return false;
    return all_of(rest.substr(2), is_digit);
}

// Lets a !!float tag take a whole number, including one like "089" that is_integer_form refuses
// because of its leading zero.
bool is_decimal_form(std::string_view written) {
    const std::string_view s = without_sign(written);
    return !s.empty() && is_digit(s[0]) && all_of(s, is_digit_or_underscore);
}

bool is_timestamp_form(std::string_view s) {
    return parse_timestamp(s).has_value();
}

// Takes unquoted, untagged text only; the caller keeps quoted scalars away, as "5" in quotes must
// stay text.
Kind resolve_plain(std::string_view s) {
    if (s.empty())
        return Kind::null;
    const char c = s[0];
    // Most plain scalars are words; only these first characters can begin another type.
    const bool may_be_word_type = c == 'n' || c == 'N' || c == 't' || c == 'T' || c == 'f' ||
                                  c == 'F' || c == 'y' || c == 'Y' || c == 'o' || c == 'O' ||
                                  c == '~';
    const bool may_be_number = is_digit(c) || c == '-' || c == '+' || c == '.';
    // A new spelling for null or a boolean also needs its first letter in the list above, or it is
    // never tried.
    if (may_be_word_type) {
        if (is_null_form(s))
            return Kind::null;
        if (boolean_form(s))
            return Kind::boolean;
        return Kind::text;
    }
    if (!may_be_number)
        return Kind::text;
    // No text fits two of these three forms, so their order does not change the result.
    if (is_integer_form(s))
        return Kind::integer;
    if (is_floating_form(s))
        return Kind::floating;
    if (is_timestamp_form(s))
        return Kind::timestamp;
    return Kind::text;
}

// Gives a sound answer only for text already in integer form, since an empty text would pass too.
// "-0", "00" and "0x0_0" are all zero.
bool is_zero_integer(std::string_view written) {
    std::string_view s = without_sign(written);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'x'))
        s.remove_prefix(2);
    return all_of(s, [](char c) { return c == '0' || c == '_' || c == ':'; });
}

bool is_zero_floating(std::string_view written) {
    for (char c : without_sign(written)) {
        // The exponent cannot change whether the number is zero, so "0.0e+5" counts as zero.
        // Infinity and NaN fail on their letters.
        if (c == 'e' || c == 'E')
            break;
        if (c != '0' && c != '_' && c != ':' && c != '.')
            return false;
    }
    return true;
}

std::optional<std::string> decode_base64(std::string_view s) {
    std::string out;
    out.reserve(s.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    std::size_t symbols = 0;
    std::size_t padding = 0;
    for (char c : s) {
        // Blanks and line breaks are skipped, as a long value is often folded over several lines.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64_value(c);
        // Once padding has begun, another symbol makes the text invalid.
        if (value < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        ++symbols;
        // Each symbol adds 6 bits and a byte leaves when 8 are there. In "TWE=" the values 19 and
        // 22 give the byte 77 with 4 bits left, and 4 then gives 97, so the result is "Ma".
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
            // Clears the bits already written, so at most 6 are carried into the next round.
            bits &= (1U << bit_count) - 1;
        }
    }
    // One symbol left over holds just 6 bits and cannot make a byte. Padding may be left out, but
    // if present it must fill the last group of four: "TWE" is accepted and "TQ=" is not.
    if (symbols % 4 == 1 || padding > 2 || (padding > 0 && (symbols + padding) % 4 != 0))
        return std::nullopt;
    return out;
}

}  // namespace morvane::yaml
