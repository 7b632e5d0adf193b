#include "importer/types.hpp"

#include <utility>

#include "text/ascii.hpp"

namespace morvane::importer {

namespace {

struct Synonym {
    std::string_view written;  // upper case, as a script writes it
    std::string_view type_name;
};

// PostgreSQL's names for the spellings of its types that a script may use; a spelling not here is
// its own name (TEXT is text, DATE is date).
constexpr Synonym k_synonyms[] = {
    {"BIGINT", "int8"},
    {"BIGSERIAL", "int8"},
    {"BOOLEAN", "bool"},
    {"CHAR", "bpchar"},
    {"CHARACTER", "bpchar"},
    {"CHARACTER VARYING", "varchar"},
    {"DECIMAL", "numeric"},
    {"DOUBLE PRECISION", "float8"},
    {"FLOAT", "float8"},
    {"INT", "int4"},
    {"INTEGER", "int4"},
    {"REAL", "float4"},
    {"SMALLINT", "int2"},
    {"TIME", "time"},
    {"TIMESTAMP", "timestamp"},
    {"TIMESTAMP WITH TIME ZONE", "timestamptz"},
    {"TIMESTAMP WITHOUT TIME ZONE", "timestamp"},
    {"TIME WITH TIME ZONE", "timetz"},
};

struct Family {
    std::string_view type_name;
    generators::TypeKind kind;
};

// What the values of the built-in types are, for the closest type of a map that lacks them; every
// other type holds values that only text keeps.
constexpr Family k_families[] = {
    {"bool", generators::TypeKind::boolean},
    {"int2", generators::TypeKind::integer},
    {"int4", generators::TypeKind::integer},
    {"int8", generators::TypeKind::big_integer},
    {"numeric", generators::TypeKind::number},
    {"float4", generators::TypeKind::number},
    {"float8", generators::TypeKind::number},
    {"money", generators::TypeKind::number},
    {"date", generators::TypeKind::date},
    {"timestamp", generators::TypeKind::timestamp},
    {"timestamptz", generators::TypeKind::timestamp},
};

generators::TypeKind family(std::string_view type_name) {
    for (const Family& f : k_families) {
        if (f.type_name == type_name)
            return f.kind;
    }
    return generators::TypeKind::text;
}

// The logical type of the map's first type of `kind`, or of its default type.
std::string_view closest(const generators::Dialect& dialect, generators::TypeKind kind) {
    for (const generators::TypeName& t : dialect.types) {
        if (t.kind == kind)
            return t.logical;
    }
    for (const generators::TypeName& t : dialect.types) {
        if (t.physical == dialect.default_type)
            return t.logical;
    }
    return dialect.types.empty() ? std::string_view("text") : dialect.types.front().logical;
}

}  // namespace

std::string catalog_type_name(std::string_view physical) {
    const std::string upper = text::ascii_upper(physical);
    for (const Synonym& s : k_synonyms) {
        if (s.written == upper)
            return std::string(s.type_name);
    }
    return text::ascii_lower(physical);
}

LogicalType logical_type(const generators::Dialect& dialect, const catalog::Column& column) {
    LogicalType out;
    const bool character = column.type_name == "varchar" || column.type_name == "bpchar";
    if (column.array || column.type_kind == 'e') {
        out.type = closest(dialect, generators::TypeKind::text);
        return out;
    }
    if (character)
        out.length = column.length;
    // The map's types carry no length, precision or scale.
    const bool modified = column.length || column.precision || column.scale;
    for (const generators::TypeName& t : dialect.types) {
        if (catalog_type_name(t.physical) == column.type_name && !modified) {
            out.type = t.logical;
            out.exact = column.type_kind == 'b';
            return out;
        }
    }
    out.type = closest(dialect, family(column.type_name));
    return out;
}

}  // namespace morvane::importer
