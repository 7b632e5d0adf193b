#include "importer/types.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "generators/types.hpp"
#include "text/ascii.hpp"

namespace morvane::importer {

namespace {

using generators::TypeKind;

struct Synonym {
    std::string_view written;  // as type_shape names it: upper case, words one space apart
    std::string_view type_name;
};

// PostgreSQL's names for the spellings of its types that a script may use; a spelling not here is
// its own name (TEXT is text, UUID is uuid).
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
    {"TIMESTAMP WITH TIME ZONE", "timestamptz"},
    {"TIMESTAMP WITHOUT TIME ZONE", "timestamp"},
    {"TIME WITH TIME ZONE", "timetz"},
    {"TIME WITHOUT TIME ZONE", "time"},
};

struct Family {
    std::string_view type_name;
    TypeKind kind;
};

// What the values of the built-in types are, for the closest logical type where none gives the
// type back; every other type holds values that only text keeps.
constexpr Family k_families[] = {
    {"bool", TypeKind::boolean},
    {"int2", TypeKind::small_integer},
    {"int4", TypeKind::integer},
    {"int8", TypeKind::big_integer},
    {"numeric", TypeKind::number},
    {"money", TypeKind::number},
    {"float4", TypeKind::floating},
    {"float8", TypeKind::floating},
    {"date", TypeKind::date},
    {"timestamp", TypeKind::timestamp},
    {"timestamptz", TypeKind::timestamp_tz},
    {"time", TypeKind::time},
    {"uuid", TypeKind::uuid},
    {"json", TypeKind::json},
    {"jsonb", TypeKind::json},
    {"bytea", TypeKind::binary},
};

TypeKind family(std::string_view type_name) {
    for (const Family& f : k_families) {
        if (f.type_name == type_name)
            return f.kind;
    }
    return TypeKind::text;
}

// Which of a column's sizes a type's parentheses hold.
enum class Sizes { none, length, precision_scale, precision };

Sizes sizes_of(std::string_view type_name) {
    if (type_name == "varchar" || type_name == "bpchar" || type_name == "bit" ||
        type_name == "varbit")
        return Sizes::length;
    if (type_name == "numeric")
        return Sizes::precision_scale;
    if (type_name == "timestamp" || type_name == "timestamptz" || type_name == "time" ||
        type_name == "timetz" || type_name == "interval")
        return Sizes::precision;
    return Sizes::none;
}

// Whether the physical type `physical` of the dialect is the column's type.
bool is_type_of(const generators::Dialect& dialect, std::string_view physical,
                const catalog::Column& column) {
    const std::optional<generators::TypeShape> shape = generators::type_shape(dialect, physical);
    if (!shape || !shape->well_formed || shape->max || shape->identity ||
        catalog_type_name(shape->name) != column.type_name)
        return false;
    const auto size = [&]() -> std::optional<int> {
        return shape->sized ? std::optional<int>(static_cast<int>(shape->size)) : std::nullopt;
    };
    switch (sizes_of(column.type_name)) {
        case Sizes::length:
            return size() == column.length;
        case Sizes::precision_scale:
            return size() == column.precision &&
                   (shape->sized ? std::optional<int>(static_cast<int>(shape->scale.value_or(0)))
                                 : std::nullopt) == column.scale;
        case Sizes::precision:
            return size() == column.precision;
        case Sizes::none:
            break;
    }
    return !shape->sized;
}

yaml::Value whole_number(std::optional<int> n) {
    yaml::Value v;
    if (n && *n >= 0) {
        v.kind = yaml::Kind::integer;
        v.scalar = std::to_string(*n);
    }
    return v;
}

// Gives `a` the column's sizes that its type reads, and no other.
void keep_read_sizes(const generators::Statements& statements, const catalog::Column& column,
                     parser::Attribute& a) {
    a.length = whole_number(column.length);
    a.precision = whole_number(column.precision);
    a.scale = whole_number(column.scale);
    const std::string physical = statements.column_type(a);
    for (yaml::Value parser::Attribute::*size :
         {&parser::Attribute::length, &parser::Attribute::precision, &parser::Attribute::scale}) {
        yaml::Value kept = std::exchange(a.*size, yaml::Value{});
        if (statements.column_type(a) != physical)
            a.*size = std::move(kept);
    }
}

// The logical types to try, in order: the type standard's, or the type map's.
std::vector<std::string> candidates(const generators::Statements& statements) {
    std::vector<std::string> out;
    if (const generators::ColumnTypes* types = statements.types()) {
        for (const generators::LogicalType& t : types->standard().types)
            out.push_back(t.name);
    } else {
        for (const generators::TypeName& t : statements.dialect().types)
            out.emplace_back(t.logical);
    }
    return out;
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

LogicalType logical_type(const generators::Statements& statements, const catalog::Column& column) {
    const generators::Dialect& dialect = statements.dialect();
    const std::vector<std::string> types = candidates(statements);
    LogicalType out;
    if (!column.array && column.type_kind != 'e') {
        for (const std::string& logical : types) {
            parser::Attribute a{.name = {}, .type = yaml::Value::make_text(logical)};
            keep_read_sizes(statements, column, a);
            if (!is_type_of(dialect, statements.column_type(a), column))
                continue;
            out.attribute = std::move(a);
            out.exact = column.type_kind == 'b';
            return out;
        }
    }
    // The first logical type of the same kind of values; else of text; else the first of all.
    const TypeKind want =
        column.array || column.type_kind == 'e' ? TypeKind::text : family(column.type_name);
    const auto kind_of = [&](const std::string& logical) {
        return generators::type_kind(
            dialect, statements.column_type(
                         parser::Attribute{.name = {}, .type = yaml::Value::make_text(logical)}));
    };
    std::string chosen = types.empty() ? std::string("text") : types.front();
    bool found = false;
    for (TypeKind kind : {want, TypeKind::text}) {
        for (const std::string& logical : types) {
            if (!found && kind_of(logical) == kind) {
                chosen = logical;
                found = true;
            }
        }
    }
    out.attribute.type = yaml::Value::make_text(chosen);
    keep_read_sizes(statements, column, out.attribute);
    return out;
}

}  // namespace morvane::importer
