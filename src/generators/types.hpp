#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "yaml/value.hpp"

namespace morvane::generators {

struct Dialect;

// What a column of a type can hold, as far as changing the column to another type, or a foreign
// key between two types, goes.
enum class TypeKind {
    boolean,
    small_integer,  // a whole number that fits in 16 bits
    integer,        // a whole number that fits in 32 bits
    big_integer,    // a whole number that fits in 64 bits
    number,         // a decimal number of a precision and a scale
    floating,       // a binary floating-point number
    text,
    date,
    timestamp,     // a date and a time of day, without a time zone
    timestamp_tz,  // a date and a time of day with its time zone
    time,          // a time of day
    uuid,
    json,
    binary,
};

// The dialect's text for one logical type, and what that type holds: the type map of a project
// without a type standard.
struct TypeName {
    std::string_view logical;
    std::string_view physical;
    TypeKind kind;
};

struct KindPair {
    TypeKind from;
    TypeKind to;
};

// What happens to the values of a column whose type changes from one kind to another.
enum class Conversion {
    widening,   // every value converts unchanged
    narrowing,  // a value that the new type cannot hold is cut or makes the change fail
    none,       // the database converts no value of the one to the other
};

// A release of a database, as a project names its target: "19c" is 19.0, "12.2" is 12.2 and
// "2019" is 2019.0; letters after the number are the maker's and are not compared.
struct Version {
    unsigned major = 0;
    unsigned minor = 0;

    auto operator<=>(const Version&) const = default;
};

// nullopt unless `name` is a number, a dot and a number or not, then letters or not.
std::optional<Version> parse_version(std::string_view name);

// What the parentheses after the name of a physical type hold.
enum class TypeParameters {
    none,             // nothing: INTEGER, DATE
    length,           // a length: VARCHAR(100)
    precision_scale,  // a precision and an optional scale: NUMBER(12,2)
    size,             // one whole number: the digits of a second's fraction, TIMESTAMP(6)
    unchecked,        // anything: the limits are not checked
};

// A physical type that a dialect's check knows, with the values that the database accepts for
// it: what the limits of lengths, precisions and scales are read from.
struct TypeRule {
    std::string_view name;  // upper case, its words one space apart: "TIMESTAMP WITH TIME ZONE"
    TypeKind kind;
    TypeParameters parameters = TypeParameters::none;
    std::uint64_t max = 0;    // the largest length, precision or fraction
    bool takes_max = false;   // (MAX) stands for the largest length
    bool takes_unit = false;  // a length may be followed by BYTE or CHAR
    // The scales that a precision_scale type takes: from min_scale to max_scale, and at most the
    // precision unless the release is scale_free_from or later.
    int min_scale = 0;
    int max_scale = 0;
    std::string_view scale_free_from{};
    std::string_view since{};  // the first release that has the type; empty when every one has
    // For messages: the setting under which `max` holds, e.g. "with MAX_STRING_SIZE = STANDARD".
    std::string_view max_note{};
    bool over_max_reduced = false;  // a larger size is cut to `max` with a warning, not refused
    // A length above this, when not 0, is refused by an older setting or account: a warning.
    std::uint64_t older_max = 0;
    std::string_view older_note{};
};

// A physical type as written, taken apart: its name (the words outside the parentheses) and what
// the parentheses hold.
struct TypeShape {
    const TypeRule* rule = nullptr;  // nullptr when the dialect's rules lack the name
    std::string name;                // upper case, its words one space apart
    bool sized = false;              // it has parentheses
    bool max = false;                // (MAX)
    std::uint64_t size = 0;          // the length, precision or fraction when sized and not MAX
    std::optional<std::int64_t> scale;
    enum class Unit { none, bytes, characters } unit = Unit::none;
    bool well_formed = true;  // false when the parentheses do not hold what the rule takes
    // It ends in an identity clause, GENERATED ... AS IDENTITY, which is not part of the name.
    bool identity = false;
};

// The shape of `physical` among the dialect's type rules; nullopt when it is not a name with
// parentheses that pair.
std::optional<TypeShape> type_shape(const Dialect& dialect, std::string_view physical);

// The dialect's type text for a logical type; a null or non-text type, or one that the type map
// lacks, takes the default.
std::string_view physical_type(const Dialect& dialect, const yaml::Value& logical_type);

// The kind of a physical type: that of the type map when it holds the text, else that of the
// dialect's type rules; nullopt for a type that neither holds.
std::optional<TypeKind> type_kind(const Dialect& dialect, std::string_view physical);

// What becomes of the values of a column whose physical type changes from `from` to `to`, two
// types of the dialect. Between types of the type map: widening along boolean, integer,
// big_integer, number, text and along date, timestamp, text, narrowing the other way; no
// conversion between a date or a time and a number or a truth value, nor for the dialect's
// missing_conversions. Types of the rules are compared by their sizes too: a longer text, a
// decimal with as many digits before and after the point, a finer fraction of seconds widen. A
// type that neither knows counts as narrowing, since nothing is known of its values.
Conversion conversion(const Dialect& dialect, std::string_view from, std::string_view to);

// Whether a change from `from` to `to` widens a number or a text within its kind, keeping a
// decimal's scale: the only changes that Oracle's MODIFY and Snowflake's SET DATA TYPE make in
// place on a column that holds rows.
bool widens_in_kind(const Dialect& dialect, std::string_view from, std::string_view to);

// How the database takes a foreign key whose column's type differs from the referenced one's.
enum class KeyTypes {
    // refuses types of different families: exact numbers, floating-point numbers, texts, dates
    // and timestamps, times, and each other kind by itself
    same_family,
    same_type,  // refuses any difference, of the type or of its length, precision or scale
    unchecked,  // records the key without checking it
};

enum class KeyMatch { same, converts, refused };

// What the database makes of a foreign key whose column is of type `referencing` and whose
// referenced column is of type `referenced`.
KeyMatch key_match(const Dialect& dialect, std::string_view referencing,
                   std::string_view referenced);

}  // namespace morvane::generators
