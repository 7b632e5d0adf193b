/*
 * Reduces YAML keys to strings that are equal when the keys have the same value, so that a mapping
 * can compare and hash them. identity_of gives no identity to text and binary keys, and same_key
 * and hash_of then use their bytes; for other kinds key_identity picks a canonical form by kind.
 * Identities of different kinds can coincide, such as "1" for true and for the integer 1, so
 * comparing and hashing also take the kind into account.
 */
#include "yaml/key_identity.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "yaml/scalar_types.hpp"

namespace morvane::yaml {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long y, long long m, long long d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking 399 from a negative year makes the division
    // round down instead of towards zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
    // doe is 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

// Sets the number to itself times `factor` plus `addend`, with the lowest limb first. A 32-bit
// product plus a 32-bit carry fits in 64 bits. Zero stays an empty vector, since a zero carry is
// not appended.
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
    // Starts at the highest limb and writes eight digits for each; the leading zeros are cut
    // afterwards, and an empty vector gives "0".
    for (std::size_t i = limbs.size(); i-- > 0;) {
        for (int shift = 28; shift >= 0; shift -= 4)
            out.push_back(k_hex[(limbs[i] >> shift) & 0xF]);
    }
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

int digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Anything but 0-9 and a-f is taken for A-F, so the caller must pass hexadecimal digits only.
    return c - 'A' + 10;
}

// Converting a long number exactly costs time quadratic in its length; past this many digits two
// integer keys are one key only when written with the same digits in the same base.
constexpr std::size_t k_max_exact_digits = 64;

// Converts the written integer to signed hexadecimal, whatever its base: "0x1F" and "31" both give
// "1f".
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
    // For a number of zeros only, find_first_not_of gives npos and the minimum erases all digits;
    // the empty limbs then read as "0".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string sign = negative ? "-" : "";
    const std::size_t groups_size = s.size() - first_group.size();
    // Underscores and leading zeros are gone from the first group, so they do not use up the
    // limit. The "~" keeps these identities apart from the hexadecimal ones.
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
    // Each further group is a base-60 digit: "1:30" gives 1 * 60 + 30 = 90, written "5a".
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
    // Drops the sign of zero, so "-0" and "0" are one key.
    return magnitude == "0" ? magnitude : sign + magnitude;
}

double to_double(std::string_view s) {
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars leaves `value` unchanged when the number is out of range, so it cannot be
    // returned as the result.
    if (ec == std::errc::result_out_of_range) {
        const bool tiny =
            s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
        return tiny ? 0.0 : HUGE_VAL;
    }
    (void)end;
    return value;
}

std::string floating_identity(std::string_view written) {
    // All NaN keys share one identity, although NaN never equals itself as a number.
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
                // Base 60, highest group first: "1:30.5" gives 1 * 60 + 30.5 = 90.5.
                value = value * 60 + to_double(rest.substr(0, colon));
                if (colon == std::string_view::npos)
                    break;
                rest.remove_prefix(colon + 1);
            }
        }
    }
    if (negative)
        value = -value;
    // Negative zero also equals 0 and ends here; to_chars would write it as "-0".
    if (value == 0)
        return "0";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so "1.0" and "1e0" both give "1".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string timestamp_identity(std::string_view written) {
    const std::optional<Timestamp> t = parse_timestamp(written);
    if (!t)
        return std::string(written);
    // The letter keeps dates apart from points in time, so a date is not the same key as its
    // midnight.
    std::string id(1, t->has_time ? 't' : 'd');
    if (!t->has_time)
        return id.append(written);
    // Taking off the offset gives seconds in UTC, so one instant written in two time zones has one
    // identity.
    const long long seconds = days_from_civil(t->year, t->month, t->day) * 86400 +
                              t->hour * 3600LL + t->minute * 60LL + t->second -
                              t->offset_minutes * 60LL;
    std::string_view fraction = t->fraction;
    // Trailing zeros do not change the instant: ".50" and ".5" agree, and ".00" leaves no fraction
    // at all.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    id += std::to_string(seconds);
    if (!fraction.empty())
        id.append(".").append(fraction);
    return id;
}

bool compared_by_bytes(Kind kind) {
    return kind == Kind::text || kind == Kind::binary;
}

}  // namespace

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
            // A null key has nothing to tell it from another null, so the empty identity makes all
            // nulls one key.
            return {};
    }
}

Identity identity_of(const Value& key) {
    return compared_by_bytes(key.kind) ? Identity() : Identity(key_identity(key));
}

std::size_t hash_of(const Value& key, const Identity& identity) {
    const std::string_view bytes = identity ? *identity : key.scalar;
    // Keys that same_key calls equal have equal bytes here and the same kind, and so the same
    // hash, as a hash table requires.
    return std::hash<std::string_view>{}(bytes)*31 + static_cast<std::size_t>(key.kind);
}

bool same_key(const Value& a, const Identity& a_identity, const Value& b,
              const Identity& b_identity) {
    if (a.kind != b.kind)
        return false;
    // Dereferences the identities of kinds compared by value, so both must come from identity_of
    // for these very keys.
    return compared_by_bytes(a.kind) ? a.scalar == b.scalar : *a_identity == *b_identity;
}

}  // namespace morvane::yaml
