#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvane::catalog {

// What the catalog of one PostgreSQL schema holds, as read from pg_catalog: plain values, names as
// the database keeps them (unquoted names folded to lower case). Lists are in the order of their
// reading: tables by name, columns by position, constraints and indexes by table and creation.

enum class Identity { none, always, by_default };

struct Column {
    std::string name;
    // The type as the database writes it (format_type), e.g. "character varying(20)", "integer[]",
    // "public.mood".
    std::string type;
    // The type's own name in pg_type (int8, varchar, numeric, ...); for a domain its base type's.
    std::string type_name{};
    std::string type_schema{};  // the schema of the type (pg_catalog for the built-in ones)
    char type_kind = 'b';  // pg_type.typtype of the column's type: b, e (enum), d (domain), ...
    std::string domain{};  // the domain's name when the type is one; then type_name is the base's
    bool array = false;
    // From the type modifier: the length of character types, the precision and scale of numeric,
    // the fractional digits of times; absent when the type has none.
    std::optional<int> length{};
    std::optional<int> precision{};
    std::optional<int> scale{};
    bool not_null = false;
    std::string default_expression{};  // pg_get_expr of the default; empty for none
    Identity identity = Identity::none;
    bool generated = false;  // GENERATED ALWAYS AS (...) STORED; then default_expression is that
    std::string comment{};
};

// The referential action of a foreign key, pg_constraint.confdeltype.
enum class Action { no_action, restrict, cascade, set_null, set_default };

struct Constraint {
    std::string name;
    char kind = 'p';                     // pg_constraint.contype: p, u, c, f, x
    std::vector<std::string> columns{};  // in the key's order; empty for a check on no column
    std::string definition{};  // pg_get_constraintdef of a check or an exclusion; empty for keys
    // Foreign keys only.
    std::string reference_schema{};
    std::string reference_table{};
    std::vector<std::string> reference_columns{};
    Action on_delete = Action::no_action;
    Action on_update = Action::no_action;
    bool deferrable = false;
};

struct Index {
    std::string name;
    std::string table;
    std::vector<std::string> columns{};  // an expression's place holds an empty name
    bool unique = false;
    // A btree on columns only, ascending, with their default operator classes and collations,
    // no predicate and no included columns: the index that a column list says all of.
    bool plain = false;
    std::string constraint{};  // the primary-key, unique or exclusion constraint it backs
    std::string definition{};  // pg_get_indexdef of one that is not plain; empty for a plain one
};

struct Table {
    std::string name;
    std::string comment{};
    bool partitioned = false;     // PARTITION BY ...
    std::string partition_key{};  // pg_get_partkeydef, for a partitioned table
    std::string parent{};         // the partitioned table that this one is a partition of
    std::vector<Column> columns{};
    std::vector<Constraint> constraints{};
};

struct EnumType {
    std::string name;
    std::vector<std::string> labels{};  // in their sort order
};

struct Domain {
    std::string name;
    std::string base_type;  // format_type of the base type with its modifier
    bool not_null = false;
    std::string default_expression{};
    std::vector<std::string> checks{};  // pg_get_constraintdef of each
};

// A view, function, trigger or sequence: what import lists by name and does not model.
struct Named {
    std::string name;
    std::string table{};  // a trigger's table; the table and column a sequence is owned by
};

struct Schema {
    std::string name;
    std::vector<Table> tables{};  // ordinary and partitioned tables and partitions, by name
    std::vector<Index> indexes{};
    std::vector<EnumType> enums{};
    std::vector<Domain> domains{};
    std::vector<Named> views{};  // views and materialized views
    std::vector<Named> materialized_views{};
    std::vector<Named> foreign_tables{};
    std::vector<Named> functions{};  // functions and procedures, name(arguments)
    std::vector<Named> triggers{};
    // Sequences that no identity column owns: a serial column's, or one of their own.
    std::vector<Named> sequences{};
    std::vector<Named> other_types{};  // composite and range types of the schema
};

}  // namespace morvane::catalog
