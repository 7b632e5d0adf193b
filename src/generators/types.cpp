/*
 * Takes the texts of physical column types apart and judges from them what a type change or a
 * foreign key does to the values. A text is looked up in the dialect's type map first; failing
 * that, it is parsed into a name and parameters and matched with the dialect's type rules. The
 * kind found that way drives the conversion verdict, which compares sizes when the kinds are equal
 * and ranks when they differ, and the in-place check filters that verdict further. No state is
 * kept between calls, but results hold pointers and views into the dialect, so the dialect must
 * outlive them.
 */
#include "generators/types.hpp"

#include <charconv>
#include <vector>

#include "generators/dialect.hpp"
#include "text/ascii.hpp"

namespace morvane::generators {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only blanks and tabs separate words; a line break would count as part of a word.
bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

// The words of `s` in upper case, one space apart.
std::string words(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !is_space(s[i]))
            ++i;
        // Trailing blanks leave `start` at the end of the text; without this test they would add a
        // space to the name, and it would match no rule.
        if (i > start) {
            if (!out.empty())
                out += ' ';
            out += text::ascii_upper(s.substr(start, i - start));
        }
    }
    return out;
}

// The whole text must be the number: a blank, a leftover character, an empty text or a value too
// large for T gives nullopt. A minus sign passes only for a signed T.
template <class T>
std::optional<T> whole_number(std::string_view s) {
    T value{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// Gives at least one piece, which is empty for an empty text, so callers may read the first piece
// without a check. "12, 2" gives "12" and "2".
std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t at = s.find(','); at != std::string_view::npos; at = s.find(',')) {
        out.push_back(trimmed(s.substr(0, at)));
        s.remove_prefix(at + 1);
    }
    out.push_back(trimmed(s));
    return out;
}

// Compares the text exactly, including case and spacing, so "number(1)" does not find "NUMBER(1)".
// The result points into the dialect's own map.
const TypeName* mapped(const Dialect& dialect, std::string_view physical) {
    for (const TypeName& t : dialect.types) {
        if (t.physical == physical)
            return &t;
    }
    return nullptr;
}

// Reads what the parentheses hold as the rule takes it.
void read_parameters(TypeShape& shape, std::string_view inside) {
    const TypeRule& rule = *shape.rule;
    const std::vector<std::string_view> parts = split_commas(inside);
    // Set to false up front so that every early return below reports parameters the rule does not
    // take. The size or unit may already be filled in by then, so read them only when well_formed
    // is true.
    shape.well_formed = false;
    switch (rule.parameters) {
        // The caller comes here only for a type with parentheses, so a rule without parameters
        // makes them a fault, even when they are empty.
        case TypeParameters::none:
            return;
        case TypeParameters::length: {
            if (parts.size() != 1)
                return;
            std::string_view part = parts[0];
            if (rule.takes_max && text::ascii_upper(part) == "MAX") {
                shape.max = true;
                shape.well_formed = true;
                return;
            }
            // The length and its unit are split where the digits end: "100 CHAR" gives 100 and
            // CHAR, and so does "100CHAR". A unit the rule does not take falls to the last branch
            // and leaves the shape malformed, and so does a unit without a number.
            std::size_t digits = 0;
            while (digits < part.size() && is_digit(part[digits]))
                ++digits;
            const std::string unit = words(part.substr(digits));
            if (rule.takes_unit && unit == "CHAR") {
                shape.unit = TypeShape::Unit::characters;
            } else if (rule.takes_unit && unit == "BYTE") {
                shape.unit = TypeShape::Unit::bytes;
            } else if (!unit.empty()) {
                return;
            }
            const auto n = whole_number<std::uint64_t>(part.substr(0, digits));
            if (!n)
                return;
            shape.size = *n;
            shape.well_formed = true;
            return;
        }
        case TypeParameters::precision_scale: {
            if (parts.size() > 2)
                return;
            const auto p = whole_number<std::uint64_t>(parts[0]);
            if (!p)
                return;
            shape.size = *p;
            if (parts.size() == 2) {
                // Read as signed, unlike the precision, because a scale may be negative, as in
                // NUMBER(5,-2).
                const auto s = whole_number<std::int64_t>(parts[1]);
                if (!s)
                    return;
                shape.scale = *s;
            }
            shape.well_formed = true;
            return;
        }
        case TypeParameters::unchecked:
            shape.well_formed = true;
            return;
        case TypeParameters::size: {
            const auto f = parts.size() == 1 ? whole_number<std::uint64_t>(parts[0]) : std::nullopt;
            if (!f)
                return;
            shape.size = *f;
            shape.well_formed = true;
            return;
        }
    }
}

// The place of a kind along each line of widening conversions, or -1 when it is not on it. Text
// ends both lines: every value can be written as text.
int number_rank(TypeKind kind) {
    switch (kind) {
        case TypeKind::boolean:
            return 0;
        case TypeKind::small_integer:
            return 1;
        case TypeKind::integer:
            return 2;
        case TypeKind::big_integer:
            return 3;
        case TypeKind::number:
            return 4;
        case TypeKind::text:
            return 5;
        // Floating point is on neither line; conversion handles it apart from the ranks.
        default:
            return -1;
    }
}

int time_rank(TypeKind kind) {
    switch (kind) {
        case TypeKind::date:
            return 0;
        case TypeKind::timestamp:
            return 1;
        case TypeKind::timestamp_tz:
            return 2;
        case TypeKind::text:
            return 3;
        default:
            return -1;
    }
}

// The digits of the largest value of an integer kind.
std::uint64_t integer_digits(TypeKind kind) {
    switch (kind) {
        // The largest 16-bit value, 32767, has 5 digits; the largest 32-bit one, 2147483647, has
        // 10; the largest 64-bit one has 19.
        case TypeKind::small_integer:
            return 5;
        case TypeKind::integer:
            return 10;
        case TypeKind::big_integer:
            return 19;
        default:
            return 1;
    }
}

// Stands for no limit. compare_sizes tests both sides for it before it multiplies a length by
// four, so the marker itself is never multiplied.
constexpr std::uint64_t k_unbounded = UINT64_MAX;

// The length that a text or binary type holds: the largest for one without a length or with MAX,
// in characters counted as the worst case of four bytes each where the type counts bytes.
std::uint64_t capacity(const TypeShape& s) {
    if (!s.sized || s.max)
        return k_unbounded;
    return s.size;
}

// Compares two shapes of one kind by their sizes.
Conversion compare_sizes(TypeKind kind, const TypeShape& a, const TypeShape& b) {
    switch (kind) {
        case TypeKind::text:
        case TypeKind::binary: {
            const std::uint64_t from = capacity(a), to = capacity(b);
            if (to == k_unbounded)
                return Conversion::widening;
            if (from == k_unbounded)
                return Conversion::narrowing;
            // A length in bytes holds as many characters at worst as a quarter of it in UTF-8.
            const bool to_bytes = b.unit != TypeShape::Unit::characters;
            // A length without a unit counts as bytes here. VARCHAR2(100 CHAR) to VARCHAR2(300
            // BYTE) needs 400 bytes in the worst case, so it narrows; to VARCHAR2(400 BYTE) it
            // widens.
            const bool from_chars = a.unit == TypeShape::Unit::characters;
            const std::uint64_t need = from_chars && to_bytes ? from * 4 : from;
            return to >= need ? Conversion::widening : Conversion::narrowing;
        }
        case TypeKind::number: {
            // Without a precision a decimal holds any digits the database keeps.
            if (!b.sized)
                return Conversion::widening;
            if (!a.sized)
                return Conversion::narrowing;
            const std::int64_t sa = a.scale.value_or(0), sb = b.scale.value_or(0);
            // The digits before the point are the precision less the scale, and neither side of
            // the point may shrink. NUMBER(10,2) has 8 of them: NUMBER(12,4) keeps 8 and widens,
            // while NUMBER(11,4) keeps 7 and narrows, although its precision is larger.
            const auto ia = static_cast<std::int64_t>(a.size) - sa;
            const auto ib = static_cast<std::int64_t>(b.size) - sb;
            return sb >= sa && ib >= ia ? Conversion::widening : Conversion::narrowing;
        }
        case TypeKind::timestamp:
        case TypeKind::timestamp_tz:
        case TypeKind::time: {
            // Without a fraction the type keeps its default one, which the rules do not hold.
            if (a.sized != b.sized)
                return a.sized ? Conversion::narrowing : Conversion::widening;
            return b.size >= a.size ? Conversion::widening : Conversion::narrowing;
        }
        // The other kinds are not compared by size, so two differing texts of one such kind count
        // as holding the same values.
        default:
            return Conversion::widening;
    }
}

}  // namespace

std::optional<Version> parse_version(std::string_view name) {
    std::size_t i = 0;
    while (i < name.size() && is_digit(name[i]))
        ++i;
    const auto major = whole_number<unsigned>(name.substr(0, i));
    if (!major)
        return std::nullopt;
    Version v{*major, 0};
    if (i < name.size() && name[i] == '.') {
        const std::size_t start = ++i;
        while (i < name.size() && is_digit(name[i]))
            ++i;
        const auto minor = whole_number<unsigned>(name.substr(start, i - start));
        if (!minor)
            return std::nullopt;
        v.minor = *minor;
    }
    for (; i < name.size(); ++i) {
        if (!is_letter(name[i]))
            return std::nullopt;
    }
    return v;
}

std::optional<TypeShape> type_shape(const Dialect& dialect, std::string_view physical) {
    TypeShape shape;
    // GENERATED { ALWAYS | BY DEFAULT [ON NULL] } AS IDENTITY [(options)] follows the type.
    const std::string upper = text::ascii_upper(physical);
    // The clause is cut off before the parentheses are scanned, since its options may have their
    // own: "NUMBER GENERATED ALWAYS AS IDENTITY (START WITH 1)" is NUMBER without a size. The
    // offset found in the upper-case copy cuts the original, so both must have the same length.
    if (const std::size_t at = upper.find(" GENERATED ");
        at != std::string::npos && upper.find(" AS IDENTITY", at) != std::string::npos) {
        shape.identity = true;
        physical = physical.substr(0, at);
    }
    std::string outside;
    std::string_view inside;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < physical.size(); ++i) {
        // The scan jumps over each closing parenthesis that has a partner, so one met here was
        // never opened.
        if (physical[i] == ')')
            return std::nullopt;
        if (physical[i] != '(') {
            outside += physical[i];
            continue;
        }
        // Searching for either parenthesis rejects nesting as well as a missing close: the next
        // one found must be the closing one.
        const std::size_t close = physical.find_first_of("()", i + 1);
        if (close == std::string_view::npos || physical[close] != ')')
            return std::nullopt;
        if (groups++ == 0)
            inside = physical.substr(i + 1, close - i - 1);
        // The space keeps the words on both sides of a group apart. "TIMESTAMP(6) WITH TIME ZONE"
        // becomes the name "TIMESTAMP WITH TIME ZONE" with "6" inside.
        outside += ' ';
        i = close;
    }
    shape.name = words(outside);
    shape.sized = groups > 0;
    if (shape.name.empty())
        return std::nullopt;
    for (const TypeRule& r : dialect.type_rules) {
        if (r.name == shape.name) {
            shape.rule = &r;
            break;
        }
    }
    // A type without parentheses stays well formed, whatever its rule takes. A type with several
    // groups does not, unless its rule leaves the parameters unchecked, because only the first
    // group is kept.
    if (shape.rule != nullptr && shape.sized) {
        if (groups == 1 || shape.rule->parameters == TypeParameters::unchecked)
            read_parameters(shape, inside);
        else
            shape.well_formed = false;
    }
    return shape;
}

std::string_view physical_type(const Dialect& dialect, const yaml::Value& logical_type) {
    if (logical_type.is_text()) {
        for (const TypeName& t : dialect.types) {
            if (t.logical == logical_type.scalar)
                return t.physical;
        }
    }
    return dialect.default_type;
}

std::optional<TypeKind> type_kind(const Dialect& dialect, std::string_view physical) {
    if (const TypeName* t = mapped(dialect, physical))
        return t->kind;
    const std::optional<TypeShape> shape = type_shape(dialect, physical);
    // Malformed parameters give no kind, so a known name with an unreadable length is treated like
    // an unknown type.
    if (shape && shape->rule != nullptr && shape->well_formed)
        return shape->rule->kind;
    return std::nullopt;
}

Conversion conversion(const Dialect& dialect, std::string_view from, std::string_view to) {
    const std::optional<TypeKind> a = type_kind(dialect, from), b = type_kind(dialect, to);
    if (!a || !b)
        return from == to ? Conversion::widening : Conversion::narrowing;
    if (from == to)
        return Conversion::widening;
    const bool both_mapped = mapped(dialect, from) != nullptr && mapped(dialect, to) != nullptr;
    if (*a == *b) {
        // The type map's types of one kind hold the same values.
        if (both_mapped)
            return Conversion::widening;
        return compare_sizes(*a, *type_shape(dialect, from), *type_shape(dialect, to));
    }
    // Looked up before the text shortcuts below, so that a dialect can rule out even a conversion
    // to or from text.
    for (const KindPair& p : dialect.missing_conversions) {
        if (p.from == *a && p.to == *b)
            return Conversion::none;
    }
    if (*b == TypeKind::text)
        return Conversion::widening;
    if (*a == TypeKind::text)
        return Conversion::narrowing;
    const int na = number_rank(*a), nb = number_rank(*b);
    if (na >= 0 && nb >= 0) {
        // INTEGER needs 10 digits before the point: NUMBER(9) narrows, while NUMBER(12,2) leaves
        // 10 and goes on to the ranks, which widen. A truth value skips the test, as do two types
        // of the type map.
        if (!both_mapped && *b == TypeKind::number && na != 0) {
            // A decimal takes an integer when it has room for the integer's digits.
            const TypeShape s = *type_shape(dialect, to);
            if (s.sized &&
                s.size - static_cast<std::uint64_t>(s.scale.value_or(0)) < integer_digits(*a))
                return Conversion::narrowing;
        }
        // The kinds differ here, so the ranks cannot be equal.
        return na < nb ? Conversion::widening : Conversion::narrowing;
    }
    // Between floating point and any other number or a truth value, both directions narrow.
    const auto numeric = [](TypeKind k) { return k == TypeKind::floating || number_rank(k) >= 0; };
    if (numeric(*a) && numeric(*b))
        return Conversion::narrowing;
    const int ta = time_rank(*a), tb = time_rank(*b);
    if (ta >= 0 && tb >= 0)
        return ta < tb ? Conversion::widening : Conversion::narrowing;
    // What is left has no common line, such as a date and a number, or a time of day and a
    // timestamp.
    return Conversion::none;
}

bool widens_in_kind(const Dialect& dialect, std::string_view from, std::string_view to) {
    const std::optional<TypeKind> a = type_kind(dialect, from), b = type_kind(dialect, to);
    // A widening verdict is necessary but not enough: the tests below also turn down changes
    // across kinds, such as a number to a text or a truth value to a number.
    if (!a || !b || conversion(dialect, from, to) != Conversion::widening)
        return false;
    const auto is_number = [](TypeKind k) {
        return k == TypeKind::small_integer || k == TypeKind::integer ||
               k == TypeKind::big_integer || k == TypeKind::number;
    };
    if (is_number(*a) && is_number(*b)) {
        if (mapped(dialect, from) != nullptr && mapped(dialect, to) != nullptr)
            return true;
        // A decimal's scale stays: only its precision grows. An integer's scale is 0; a decimal
        // without a precision takes any.
        const auto scale = [&](std::string_view t, TypeKind k) -> std::optional<std::int64_t> {
            if (k != TypeKind::number)
                return 0;
            const std::optional<TypeShape> shape = type_shape(dialect, t);
            if (!shape || shape->rule == nullptr || !shape->sized)
                return std::nullopt;
            return shape->scale.value_or(0);
        };
        const std::optional<std::int64_t> sa = scale(from, *a), sb = scale(to, *b);
        // NUMBER(10,2) to NUMBER(12,2) passes. NUMBER(10,2) to NUMBER(12,3) is a widening too,
        // with 9 digits before the point against 8, but its scale changes, so it fails.
        return !sb || (sa && *sa == *sb);
    }
    if (*a == TypeKind::text && *b == TypeKind::text) {
        const std::optional<TypeShape> sa = type_shape(dialect, from), sb = type_shape(dialect, to);
        // Only the length may differ: CHAR(10) to VARCHAR2(20) loses nothing, yet fails because
        // the type names differ.
        return sa && sb && sa->name == sb->name;
    }
    return false;
}

KeyMatch key_match(const Dialect& dialect, std::string_view referencing,
                   std::string_view referenced) {
    // Equality is that of the texts as written, so under same_type a difference in case or spacing
    // alone is refused.
    if (referencing == referenced)
        return KeyMatch::same;
    switch (dialect.key_types) {
        case KeyTypes::unchecked:
            return KeyMatch::converts;
        case KeyTypes::same_type:
            return KeyMatch::refused;
        case KeyTypes::same_family:
            break;
    }
    const std::optional<TypeKind> a = type_kind(dialect, referencing);
    const std::optional<TypeKind> b = type_kind(dialect, referenced);
    // A type of unknown kind is let through as converting, since there is no family to refuse it
    // by.
    if (!a || !b)
        return KeyMatch::converts;
    // The numbers are mere labels, compared only for equality. Exact numbers share one, so INTEGER
    // may reference NUMBER(10), while floating point has its own and is refused against both.
    const auto family = [](TypeKind k) {
        switch (k) {
            case TypeKind::boolean:
                return 0;
            case TypeKind::small_integer:
            case TypeKind::integer:
            case TypeKind::big_integer:
            case TypeKind::number:
                return 1;
            case TypeKind::floating:
                return 8;
            case TypeKind::text:
                return 2;
            case TypeKind::date:
            case TypeKind::timestamp:
            case TypeKind::timestamp_tz:
                return 3;
            case TypeKind::time:
                return 4;
            case TypeKind::uuid:
                return 5;
            case TypeKind::json:
                return 6;
            case TypeKind::binary:
                return 7;
        }
        return -1;
    };
    return family(*a) == family(*b) ? KeyMatch::converts : KeyMatch::refused;
}

}  // namespace morvane::generators
