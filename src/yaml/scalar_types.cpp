#include "yaml/scalar_types.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane::yaml {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_digit_or_underscore(char c) {
    return is_digit(c) || c == '_';
}

template <typename Pred>
bool all_of(std::string_view s, Pred pred) {
    for (char c : s) {
        if (!pred(c))
            return false;
    }
    return true;
}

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
        if (n != 1 && !(n == 2 && s[0] <= '5'))
            return false;
        s.remove_prefix(n);
    }
    return true;
}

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

// Reads min..max digits at `pos`.
std::optional<int> take_digits(std::string_view s, std::size_t& pos, std::size_t min,
                               std::size_t max) {
    int value = 0;
    std::size_t n = 0;
    while (n < max && pos + n < s.size() && is_digit(s[pos + n])) {
        value = value * 10 + (s[pos + n] - '0');
        ++n;
    }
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

// A date YYYY-MM-DD, or a date with a time: the month, day and hour may have one digit, the time
// may have a fraction and a zone (Z or an offset), with blanks allowed before the zone.
std::optional<Timestamp> parse_timestamp(std::string_view s) {
    Timestamp t;
    std::size_t pos = 0;
    auto year = take_digits(s, pos, 4, 4);
    if (!year || !take_char(s, pos, '-'))
        return std::nullopt;
    const std::size_t month_start = pos;
    auto month = take_digits(s, pos, 1, 2);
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
        t.fraction = s.substr(start, pos - start);
    }
    if (pos == s.size())
        return t;
    while (pos < s.size() && is_blank(s[pos]))
        ++pos;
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
        t.offset_minutes = sign * (*hours * 60 + minutes);
        return pos == s.size() ? std::optional(t) : std::nullopt;
    }
    return std::nullopt;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void multiply_add(std::vector<std::uint32_t>& limbs, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs) {
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0)
        limbs.push_back(static_cast<std::uint32_t>(carry));
}

std::string hex_of(const std::vector<std::uint32_t>& limbs) {
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = limbs.size(); i-- > 0;) {
        for (int shift = 28; shift >= 0; shift -= 4)
            out.push_back(k_hex[(limbs[i] >> shift) & 0xF]);
    }
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

int digit_value(char c) {
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Converting a long number exactly costs time quadratic in its length; past this many digits two
// integer keys are one key only when written with the same digits in the same base.
constexpr std::size_t k_max_exact_digits = 64;

std::string integer_identity(std::string_view written) {
    const bool negative = is_negative(written);
    std::string_view s = without_sign(written);
    unsigned base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'x')) {
        base = s[1] == 'b' ? 2 : 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '0') {
        base = 8;
    }
    const bool sexagesimal = base == 10 && s.find(':') != std::string_view::npos;
    std::string_view first_group = sexagesimal ? s.substr(0, s.find(':')) : s;

    std::string digits;
    for (char c : first_group) {
        if (c != '_')
            digits.push_back(c);
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string sign = negative ? "-" : "";
    const std::size_t groups_size = s.size() - first_group.size();
    if (digits.size() + groups_size > k_max_exact_digits)
        return std::string(sign)
            .append("~")
            .append(std::to_string(base))
            .append(":")
            .append(digits)
            .append(s.substr(first_group.size()));

    std::vector<std::uint32_t> limbs;
    for (char c : digits)
        multiply_add(limbs, base, static_cast<std::uint32_t>(digit_value(c)));
    if (sexagesimal) {
        std::string_view rest = s.substr(first_group.size());
        while (!rest.empty()) {
            rest.remove_prefix(1);
            std::size_t end = std::min(rest.find(':'), rest.size());
            std::uint32_t group = 0;
            for (char c : rest.substr(0, end))
                group = group * 10 + static_cast<std::uint32_t>(c - '0');
            multiply_add(limbs, 60, group);
            rest.remove_prefix(end);
        }
    }
    const std::string magnitude = hex_of(limbs);
    return magnitude == "0" ? magnitude : sign + magnitude;
}

double to_double(std::string_view s) {
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        const bool tiny =
            s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
        return tiny ? 0.0 : HUGE_VAL;
    }
    (void)end;
    return value;
}

std::string floating_identity(std::string_view written) {
    if (is_nan(written))
        return "nan";
    const bool negative = is_negative(written);
    const std::string_view s = without_sign(written);
    double value = HUGE_VAL;
    if (!is_infinity(s)) {
        std::string plain;
        for (char c : s) {
            if (c != '_')
                plain.push_back(c);
        }
        if (plain.find(':') == std::string::npos) {
            value = to_double(plain);
        } else {
            std::string_view rest = plain;
            value = 0;
            while (true) {
                const std::size_t colon = rest.find(':');
                value = value * 60 + to_double(rest.substr(0, colon));
                if (colon == std::string_view::npos)
                    break;
                rest.remove_prefix(colon + 1);
            }
        }
    }
    if (negative)
        value = -value;
    if (value == 0)
        return "0";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string timestamp_identity(std::string_view written) {
    const std::optional<Timestamp> t = parse_timestamp(written);
    if (!t)
        return std::string(written);
    std::string id(1, t->has_time ? 't' : 'd');
    if (!t->has_time)
        return id.append(written);
    const long long seconds = days_from_civil(t->year, t->month, t->day) * 86400 +
                              t->hour * 3600LL + t->minute * 60LL + t->second -
                              t->offset_minutes * 60LL;
    std::string_view fraction = t->fraction;
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    id += std::to_string(seconds);
    if (!fraction.empty())
        id.append(".").append(fraction);
    return id;
}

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

bool is_null_form(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> boolean_form(std::string_view s) {
    // Each spelling is all lower case, capitalised or all upper case.
    static constexpr std::string_view k_true[] = {"true", "yes", "on"};
    static constexpr std::string_view k_false[] = {"false", "no", "off"};
    if (s.size() < 2 || s.size() > 5)
        return std::nullopt;
    const auto matches = [s](std::string_view lower) {
        if (s.size() != lower.size())
            return false;
        const auto upper = [](char c) { return static_cast<char>(c - 'a' + 'A'); };
        if (s[0] != lower[0] && s[0] != upper(lower[0]))
            return false;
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

bool is_integer_form(std::string_view written) {
    const std::string_view s = without_sign(written);
    if (s.empty())
        return false;
    if (s.size() > 2 && s[0] == '0' && s[1] == 'b')
        return all_of(s.substr(2), [](char c) { return c == '0' || c == '1' || c == '_'; });
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        return all_of(s.substr(2), [](char c) {
            return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '_';
        });
    }
    if (s == "0")
        return true;
    if (s[0] == '0')
        return all_of(s.substr(1), [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
    if (s[0] < '1' || s[0] > '9')
        return false;
    std::size_t n = 1;
    while (n < s.size() && is_digit_or_underscore(s[n]))
        ++n;
    return n == s.size() || is_sexagesimal_tail(s.substr(n));
}

bool is_floating_form(std::string_view written) {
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
    if (!rest.empty() && rest[0] == ':') {
        const std::size_t dot = rest.find('.');
        return has_whole_part && dot != std::string_view::npos &&
               is_sexagesimal_tail(rest.substr(0, dot)) &&
               all_of(rest.substr(dot + 1), is_digit_or_underscore);
    }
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
    if (rest.size() < 3 || (rest[0] != 'e' && rest[0] != 'E') || (rest[1] != '+' && rest[1] != '-'))
        return false;
    return all_of(rest.substr(2), is_digit);
}

bool is_decimal_form(std::string_view written) {
    const std::string_view s = without_sign(written);
    return !s.empty() && is_digit(s[0]) && all_of(s, is_digit_or_underscore);
}

bool is_timestamp_form(std::string_view s) {
    return parse_timestamp(s).has_value();
}

Kind resolve_plain(std::string_view s) {
    if (s.empty())
        return Kind::null;
    const char c = s[0];
    // Most plain scalars are words; only these first characters can begin another type.
    const bool may_be_word_type = c == 'n' || c == 'N' || c == 't' || c == 'T' || c == 'f' ||
                                  c == 'F' || c == 'y' || c == 'Y' || c == 'o' || c == 'O' ||
                                  c == '~';
    const bool may_be_number = is_digit(c) || c == '-' || c == '+' || c == '.';
    if (may_be_word_type) {
        if (is_null_form(s))
            return Kind::null;
        if (boolean_form(s))
            return Kind::boolean;
        return Kind::text;
    }
    if (!may_be_number)
        return Kind::text;
    if (is_integer_form(s))
        return Kind::integer;
    if (is_floating_form(s))
        return Kind::floating;
    if (is_timestamp_form(s))
        return Kind::timestamp;
    return Kind::text;
}

bool is_zero_integer(std::string_view written) {
    std::string_view s = without_sign(written);
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'x'))
        s.remove_prefix(2);
    return all_of(s, [](char c) { return c == '0' || c == '_' || c == ':'; });
}

bool is_zero_floating(std::string_view written) {
    for (char c : without_sign(written)) {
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
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64_value(c);
        if (value < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        ++symbols;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
            bits &= (1U << bit_count) - 1;
        }
    }
    if (symbols % 4 == 1 || padding > 2 || (padding > 0 && (symbols + padding) % 4 != 0))
        return std::nullopt;
    return out;
}

std::string key_identity(const Value& key) {
    switch (key.kind) {
        case Kind::boolean:
            return key.boolean ? "1" : "0";
        case Kind::integer:
            return integer_identity(key.scalar);
        case Kind::floating:
            return floating_identity(key.scalar);
        case Kind::timestamp:
            return timestamp_identity(key.scalar);
        default:
            return {};
    }
}

}  // namespace morvane::yaml
