/*
 * Turns a YAML value into the literal a script writes for a column of a given physical type, or
 * into the reason why the column cannot take it. column_literal asks type_kind for the kind of the
 * type and passes the value to the writer for that family: text, truth values, numbers, dates with
 * or without a time, times of day. A writer fills either the first member of its Literal, the SQL
 * text, or the second, the problem. Numbers are checked and written from their spelling and never
 * converted, so no digit is lost on the way. What differs between dialects comes from
 * dialect.values and, for quoted text, from dialect.literals.
 */
#include "generators/literal.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "yaml/scalar_types.hpp"

namespace morvane::generators {

namespace {

void append_escaped(std::string& out, std::string_view value, LiteralForm form) {
    // Whole runs of ordinary characters at a time: most texts hold no character to escape.
    const auto next_special = [form](std::string_view v) {
        // In the standard form a backslash is an ordinary character, so only the quote stops a
        // run.
        if (form == LiteralForm::standard)
            return v.find('\'');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\'' || v[i] == '\\')
                return i;
        }
        return std::string_view::npos;
    };
    // `value` is the part not yet written; each round copies one run and shortens it, and the tail
    // without special characters is appended after the loop.
    for (std::size_t at = next_special(value); at != std::string_view::npos;
         at = next_special(value)) {
        // The run is copied together with its special character, so the branches below add only
        // what must follow it: it's becomes it''s.
        out.append(value.substr(0, at + 1));
        if (value[at] == '\'') {
            out += '\'';
        } else if (form == LiteralForm::backslash_escapes) {
            out += '\\';
        } else if (at + 1 < value.size() && (value[at + 1] == '\n' || value[at + 1] == '\r')) {
            // T-SQL drops a backslash and the line break after it. A second backslash and a line
            // break of our own give it a pair to drop, and the text's own pair stays.
            out += "\\\n";
        }
        // Only the text up to the special character is dropped. A line break after a backslash
        // stays in `value` and is copied with the next run, behind the pair added for T-SQL to
        // drop.
        value.remove_prefix(at + 1);
    }
    out.append(value);
}

// The numbers in the parentheses of a physical type: VARCHAR(20) has 20, NUMBER(12,2) has 12 and
// 2; a unit after the first (VARCHAR2(20 CHAR)) is passed over.
struct Sizes {
    // Empty when there are no parentheses or when they do not start with a digit, as in
    // VARCHAR(MAX); the callers then check no length.
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> second;
};

// from_chars stops at the first character that is no digit, so "20 CHAR)" gives 20. Text without
// leading digits and a number beyond 64 bits both give nullopt.
std::optional<std::uint64_t> leading_number(std::string_view s) {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end == s.data())
        return std::nullopt;
    return n;
}

Sizes sizes_of(std::string_view physical) {
    Sizes sizes;
    const std::size_t open = physical.find('(');
    if (open == std::string_view::npos)
        return sizes;
    std::string_view inside = physical.substr(open + 1);
    sizes.first = leading_number(inside);
    if (const std::size_t comma = inside.find(','); comma != std::string_view::npos)
        sizes.second = leading_number(inside.substr(comma + 1));
    return sizes;
}

// The name of a physical type without its parentheses, upper-cased.
std::string type_name(std::string_view physical) {
    return text::ascii_upper(physical.substr(0, physical.find('(')));
}

// Digits with an optional minus, without YAML's other forms (underscores, octal, hexadecimal,
// sexagesimal); with a point and an exponent where `decimal` allows them.
bool is_plain_number(std::string_view s, bool decimal) {
    // A plus is let through here as well; number_literal takes it off before writing.
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    // `digits` tells whether the part being read, mantissa or exponent, has a digit yet.
    bool digits = false, point = false, exponent = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && decimal && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && decimal && digits && !exponent) {
            exponent = true;
            // The sign of the exponent is stepped over here, because anywhere else past the start
            // a sign is refused.
            if (i + 1 < s.size() && (s[i + 1] == '-' || s[i + 1] == '+'))
                ++i;
            // The exponent needs digits of its own: 1e5 passes, while 1e and 1e- end with `digits`
            // false.
            digits = false;
        } else {
            return false;
        }
    }
    return digits;
}

// The digits of a plain number before and after its point; nullopt with an exponent.
std::optional<std::pair<std::size_t, std::size_t>> digit_counts(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    // An exponent moves the point, so the digits as written would not tell how many the number has
    // on each side.
    if (s.find_first_of("eE") != std::string_view::npos)
        return std::nullopt;
    const std::size_t point = s.find('.');
    std::string_view whole = s.substr(0, point);
    // Zeros that carry no value are not counted, and the last whole digit is kept so that a lone 0
    // can be told apart below: 007.50 gives 1 and 1, 0.25 gives 0 and 2.
    while (whole.size() > 1 && whole[0] == '0')
        whole.remove_prefix(1);
    std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    return std::pair{whole == "0" ? 0 : whole.size(), fraction.size()};
}

// Whether a whole number in decimal digits lies between the bounds of a signed integer of `bits`.
bool fits_bits(std::string_view s, int bits) {
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    // The magnitude is read without its sign, since from_chars takes no minus for an unsigned
    // type. One too large for 64 bits is an error and so does not fit.
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end != s.data() + s.size())
        return false;
    // The negative side reaches one further: with 16 bits the limit is 32767, and 32768 after a
    // minus. With 64 bits the limit plus one is 2^63, which the unsigned type still holds.
    const std::uint64_t max = (std::uint64_t{1} << (bits - 1)) - 1;
    return n <= max + (negative ? 1 : 0);
}

// A Literal without text; callers tell it from a written one by its problem.
Literal refuse(std::string problem) {
    return {{}, std::move(problem)};
}

// Compares without regard to ASCII case, so CURRENT_DATE counts too.
bool is_time_keyword(const yaml::Value& value) {
    if (!value.is_text())
        return false;
    const std::string word = text::ascii_lower(value.scalar);
    return word == "current_date" || word == "current_timestamp";
}

// Also serves types whose kind is unknown, and uuid and json columns. The checks run from the kind
// of the value to its content and then its length, so the first problem found is the one reported.
Literal text_literal(const Dialect& dialect, std::string_view physical, const yaml::Value& value,
                     ValueUse use) {
    // The modeller means the day or the moment of the insert, which a text column cannot take.
    if (use == ValueUse::default_value && is_time_keyword(value)) {
        return refuse(value.scalar +
                      " stands for the day or the moment of the insert, which the "
                      "text column does not take");
    }
    // Caught before the general test of kinds so that the message can suggest quoting.
    if (value.kind == yaml::Kind::boolean) {
        return refuse("the truth value " + value.scalar + " is no text; quote it where the text " +
                      "\"" + value.scalar + "\" is meant");
    }
    // Unquoted numbers and timestamps are taken as the characters they were written with, so
    // 2024-01-31 arrives in a text column unchanged.
    if (!value.is_text() && value.kind != yaml::Kind::integer &&
        value.kind != yaml::Kind::floating && value.kind != yaml::Kind::timestamp) {
        return refuse(yaml::describe(value) + " is no text");
    }
    if (value.scalar.find('\0') != std::string::npos)
        return refuse("the text holds a NUL character, which no script can carry");
    const Sizes sizes = sizes_of(physical);
    if (sizes.first) {
        // The limit is compared with characters and not with the bytes of the UTF-8 text, and a
        // text of exactly the limit passes.
        const std::size_t length = text::character_count(value.scalar);
        if (length > *sizes.first) {
            return refuse("the text \"" + value.scalar + "\" is " + std::to_string(length) +
                          " characters long, more than " + std::string(physical) + " holds");
        }
    }
    return {string_literal(dialect, value.scalar), {}};
}

// `as_digit` is set for number columns of one digit, which get 1 or 0; otherwise the dialect's own
// words are written.
Literal boolean_literal(const Dialect& dialect, const yaml::Value& value, bool as_digit) {
    if (value.kind != yaml::Kind::boolean)
        return refuse(yaml::describe(value) + " is not a truth value; write true or false");
    if (as_digit)
        return {value.boolean ? "1" : "0", {}};
    return {std::string(value.boolean ? dialect.values.true_value : dialect.values.false_value),
            {}};
}

Literal number_literal(std::string_view physical, const yaml::Value& value, TypeKind kind) {
    const bool whole_type = kind == TypeKind::small_integer || kind == TypeKind::integer ||
                            kind == TypeKind::big_integer;
    if (value.kind != yaml::Kind::integer && value.kind != yaml::Kind::floating)
        return refuse(yaml::describe(value) + " is not a number");
    // YAML also reads forms such as 0x1F or .inf as numbers. The spelling goes into the script as
    // it stands, so those forms must stop here.
    if (!is_plain_number(value.scalar, true))
        return refuse("the number " + value.scalar + " is not written in decimal digits");
    const Sizes sizes = sizes_of(physical);
    const std::string name = type_name(physical);
    // A size without a scale, or with scale 0, makes a column whole too: NUMBER(10) refuses 1.5,
    // whereas NUMBER without parentheses has no such limit.
    const bool whole = whole_type || name == "INTEGER" || name == "INT" || name == "BIGINT" ||
                       name == "SMALLINT" || (sizes.first && sizes.second.value_or(0) == 0);
    const auto digits = digit_counts(value.scalar);
    if (whole && (!digits || digits->second != 0))
        return refuse("the number " + value.scalar + " is not whole, as " + std::string(physical) +
                      " needs");
    if (kind == TypeKind::small_integer && !fits_bits(value.scalar, 16))
        return refuse("the number " + value.scalar + " is beyond what " + std::string(physical) +
                      " holds");
    if (kind == TypeKind::integer && !fits_bits(value.scalar, 32))
        return refuse("the number " + value.scalar + " is beyond what " + std::string(physical) +
                      " holds");
    if (kind == TypeKind::big_integer && !fits_bits(value.scalar, 64))
        return refuse("the number " + value.scalar + " is beyond what " + std::string(physical) +
                      " holds");
    // The scale takes its places even when the number has fewer decimals. NUMBER(12,2) leaves 10
    // digits before the point, so 12345678901.5 is refused: 11 + 2 is more than 12.
    if (sizes.first && digits && kind != TypeKind::floating) {
        const std::uint64_t scale = sizes.second.value_or(0);
        if (digits->second > scale || digits->first + scale > *sizes.first) {
            return refuse("the number " + value.scalar + " has more digits than " +
                          std::string(physical) + " holds");
        }
    }
    // Apart from a leading plus the spelling is kept, so 1.10 stays 1.10.
    std::string text = value.scalar;
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    return {text, {}};
}

// YYYY-MM-DD of a timestamp, and HH:MM:SS with its fraction where it has a time.
std::string date_text(const yaml::Timestamp& t) {
    // Ten characters and the closing NUL; snprintf cuts off whatever would not fit.
    char out[11];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", t.year, t.month, t.day);
    return out;
}

std::string time_text(const yaml::Timestamp& t) {
    char out[9];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    std::string text = out;
    // The fraction is appended as it is, without rounding or padding.
    if (!t.fraction.empty()) {
        text += '.';
        text += t.fraction;
    }
    return text;
}

Literal time_literal(const Dialect& dialect, const yaml::Value& value, TypeKind kind,
                     ValueUse use) {
    const ValueForms& forms = dialect.values;
    const bool date = kind == TypeKind::date;
    const bool zoned = kind == TypeKind::timestamp_tz;
    // The two words stand for the moment of the insert only in a default. In any other use they
    // fall through to the parse below and are refused as no date.
    if (value.is_text() && use == ValueUse::default_value) {
        const std::string word = text::ascii_lower(value.scalar);
        if (word == "current_date")
            return {std::string(forms.current_date), {}};
        if (word == "current_timestamp") {
            if (date) {
                return refuse(
                    "a date column holds no time of day; write current_date for the day of the "
                    "insert");
            }
            return {std::string(zoned ? forms.current_timestamp_tz : forms.current_timestamp), {}};
        }
    }
    // Values of any other kind and timestamps that do not parse both end as nullopt and share one
    // message, which names only the forms this column and use accept.
    const std::optional<yaml::Timestamp> t =
        value.kind == yaml::Kind::timestamp ? yaml::parse_timestamp(value.scalar) : std::nullopt;
    if (!t) {
        std::string problem = yaml::describe(value) + " is not a date";
        if (!date)
            problem += " or a date and time";
        problem += ": write it as 2024-01-31";
        if (!date)
            problem += " or 2024-01-31 09:30:00";
        if (use == ValueUse::default_value)
            problem += date ? ", or current_date" : ", or current_date or current_timestamp";
        return refuse(problem);
    }
    if (date && t->has_time)
        return refuse("a date column holds no time of day, but " + value.scalar + " has one");
    // Dropping an offset would change the moment meant, so it is refused; an offset of zero passes
    // and is left out of the text.
    if (t->has_time && t->offset_minutes != 0 && !zoned) {
        return refuse("the column holds no time zone, but " + value.scalar +
                      " has an offset; write the local time");
    }
    std::string text = date_text(*t);
    if (!date) {
        text += forms.time_separator;
        // A day alone in a timestamp column becomes its midnight.
        text += t->has_time ? time_text(*t) : "00:00:00";
    }
    if (zoned) {
        // The sign is written separately, so hours and minutes come from the magnitude: -330 gives
        // -05:30. Zero is written as +00:00.
        const int minutes = t->offset_minutes < 0 ? -t->offset_minutes : t->offset_minutes;
        char offset[8];
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", t->offset_minutes < 0 ? '-' : '+',
                      minutes / 60 % 100, minutes % 60);
        text += offset;
    }
    const std::string_view prefix = date    ? forms.date_prefix
                                    : zoned ? forms.timestamp_tz_prefix
                                            : forms.timestamp_prefix;
    return {std::string(prefix) + "'" + text + "'", {}};
}

// A time of day, HH:MM or HH:MM:SS, which YAML 1.1 reads as text only when quoted.
Literal time_of_day_literal(const Dialect& dialect, const yaml::Value& value) {
    const std::string_view s = value.scalar;
    const auto digits = [&](std::size_t at) {
        return at + 1 < s.size() && s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' &&
               s[at + 1] <= '9';
    };
    // The length is tested first, which keeps s[2] and s[5] within the text.
    const bool form = value.is_text() && (s.size() == 5 || s.size() == 8) && digits(0) &&
                      s[2] == ':' && digits(3) && (s.size() == 5 || (s[5] == ':' && digits(6)));
    if (!form) {
        return refuse(yaml::describe(value) +
                      " is not a time of day: write it quoted, as \"09:30:00\"");
    }
    // Only digits and colons get this far, so nothing needs escaping.
    return {std::string(dialect.values.time_prefix) + "'" + std::string(s) + "'", {}};
}

}  // namespace

// Gives 'it''s' for it's, and N'it''s' in the national form. The length of the text is not checked
// here; text_literal does that before calling.
std::string string_literal(const Dialect& dialect, std::string_view text) {
    std::string out;
    if (dialect.literals == LiteralForm::national_with_continuations)
        out += 'N';
    out += '\'';
    append_escaped(out, text, dialect.literals);
    out += '\'';
    return out;
}

Literal column_literal(const Dialect& dialect, std::string_view physical, const yaml::Value& value,
                       ValueUse use) {
    // A type the dialect does not know is treated as text, so its value is written quoted.
    const std::optional<TypeKind> kind = type_kind(dialect, physical);
    if (!kind || *kind == TypeKind::text)
        return text_literal(dialect, physical, value, use);
    switch (*kind) {
        case TypeKind::boolean:
            return boolean_literal(dialect, value, false);
        case TypeKind::small_integer:
        case TypeKind::integer:
        case TypeKind::big_integer:
        case TypeKind::number:
        case TypeKind::floating:
            // A number of one digit is the truth value of a dialect without a boolean type.
            if (value.kind == yaml::Kind::boolean && sizes_of(physical).first == 1u &&
                !sizes_of(physical).second)
                return boolean_literal(dialect, value, true);
            // A truth value for a wider number column also comes here and is refused as not a
            // number.
            return number_literal(physical, value, *kind);
        case TypeKind::date:
        case TypeKind::timestamp:
        case TypeKind::timestamp_tz:
            return time_literal(dialect, value, *kind, use);
        case TypeKind::time:
            return time_of_day_literal(dialect, value);
        case TypeKind::binary:
            return refuse("the scripts write no values of a binary column");
        case TypeKind::text:
        case TypeKind::uuid:
        case TypeKind::json:
            break;
    }
    // Reached by uuid and json, whose values are written as quoted text; the text kind has already
    // returned above.
    return text_literal(dialect, physical, value, use);
}

}  // namespace morvane::generators
