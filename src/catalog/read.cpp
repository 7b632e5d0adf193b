#include "catalog/read.hpp"

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "error.hpp"

namespace morvane::catalog {

namespace {

// Each query takes the schema's oid as $1 and reads pg_catalog only, whose layout is the same in
// every release since PostgreSQL 13. Functions that look an object up one row at a time
// (col_description, pg_get_constraintdef, pg_get_indexdef) are called only where the rows need
// them: on a new server process each such look-up is a catalog read of its own.

constexpr std::string_view k_schema_query = "SELECT oid FROM pg_namespace WHERE nspname = $1";

// Tables, partitions, views, sequences and foreign tables; a sequence with how a column owns it
// (a: a serial column's, i: an identity's) and that column.
constexpr std::string_view k_relations_query = R"(
SELECT c.oid, c.relname, c.relkind::text,
       CASE WHEN c.relkind = 'p' THEN pg_get_partkeydef(c.oid) ELSE '' END,
       CASE WHEN c.relispartition
            THEN coalesce((SELECT p.relname FROM pg_inherits i JOIN pg_class p ON p.oid = i.inhparent
                           WHERE i.inhrelid = c.oid LIMIT 1), '')
            ELSE '' END,
       CASE WHEN c.relkind = 'S'
            THEN coalesce((SELECT d.deptype::text || o.relname || '.' || a.attname FROM pg_depend d
                           JOIN pg_class o ON o.oid = d.refobjid
                           JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
                           WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                             AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i')
                           LIMIT 1), '')
            ELSE '' END
FROM pg_class c
WHERE c.relnamespace = $1::oid AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_class'::regclass
                  AND e.objid = c.oid AND e.deptype = 'e')
ORDER BY c.relname)";

// The columns of the tables; for a domain, its base type and that type's modifier.
constexpr std::string_view k_columns_query = R"(
SELECT a.attrelid, a.attnum, a.attname, format_type(a.atttypid, a.atttypmod),
       coalesce(b.typname, t.typname), tn.nspname, t.typtype::text,
       CASE WHEN t.typtype = 'd' THEN t.typname ELSE '' END,
       (coalesce(b.typcategory, t.typcategory) = 'A')::text,
       CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,
       a.attnotnull::text, coalesce(pg_get_expr(ad.adbin, ad.adrelid), ''),
       a.attidentity::text, a.attgenerated::text, a.attcollation
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_type t ON t.oid = a.atttypid
JOIN pg_namespace tn ON tn.oid = t.typnamespace
LEFT JOIN pg_type b ON b.oid = t.typbasetype
LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
WHERE c.relnamespace = $1::oid AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped
ORDER BY a.attrelid, a.attnum)";

// The comments of the tables (position 0) and their columns.
constexpr std::string_view k_comments_query = R"(
SELECT d.objoid, d.objsubid, d.description
FROM pg_description d
JOIN pg_class c ON c.oid = d.objoid
WHERE d.classoid = 'pg_class'::regclass AND c.relnamespace = $1::oid AND c.relkind IN ('r', 'p'))";

// Keys and checks in the order they were made, their columns by position; the copies that a
// foreign key to a partitioned table makes for each partition are left out. A foreign key to
// another schema's table names the columns it references.
constexpr std::string_view k_constraints_query = R"(
SELECT k.conrelid, k.conname, k.contype::text, k.conkey::text,
       CASE WHEN k.contype IN ('c', 'x') THEN pg_get_constraintdef(k.oid) ELSE '' END,
       coalesce(fn.nspname, ''), coalesce(f.relname, ''), coalesce(k.confkey::text, '{}'),
       CASE WHEN f.relnamespace <> $1::oid
            THEN ARRAY(SELECT a.attname::text FROM unnest(k.confkey) WITH ORDINALITY u(num, pos)
                       JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.num
                       ORDER BY u.pos)::text
            ELSE '' END,
       k.confdeltype::text, k.confupdtype::text, k.condeferrable::text
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
LEFT JOIN pg_class f ON f.oid = k.confrelid
LEFT JOIN pg_namespace fn ON fn.oid = f.relnamespace
WHERE c.relnamespace = $1::oid AND c.relkind IN ('r', 'p') AND k.contype IN ('p', 'u', 'c', 'f', 'x')
  AND k.conparentid = 0
ORDER BY k.conrelid, k.oid)";

// The indexes of the tables: their key columns by position (0 for an expression), the
// collations, and whether they are plain: a btree of ascending columns with their default
// operator classes, no expression, no predicate, no included column.
constexpr std::string_view k_indexes_query = R"(
SELECT x.indrelid, i.relname, x.indisunique::text, x.indkey::text, x.indnkeyatts,
       p.plain::text, x.indcollation::text, coalesce(k.conname, ''),
       CASE WHEN p.plain THEN '' ELSE pg_get_indexdef(x.indexrelid) END
FROM pg_index x
JOIN pg_class i ON i.oid = x.indexrelid
JOIN pg_class t ON t.oid = x.indrelid
LEFT JOIN pg_constraint k ON k.conindid = x.indexrelid AND k.conrelid = x.indrelid
                         AND k.contype IN ('p', 'u', 'x')
CROSS JOIN LATERAL (
    SELECT x.indexprs IS NULL AND x.indpred IS NULL AND x.indnatts = x.indnkeyatts
           AND i.relam = (SELECT oid FROM pg_am WHERE amname = 'btree')
           AND x.indoption::text ~ '^[0 ]*$'
           AND x.indclass::oid[] <@ (SELECT array_agg(oc.oid) FROM pg_opclass oc WHERE oc.opcdefault)
           AS plain) p
WHERE t.relnamespace = $1::oid AND t.relkind IN ('r', 'p')
ORDER BY x.indrelid, i.oid)";

// Enums with their labels, domains with their checks, and composite and range types; not the row
// types of tables, nor the multirange that comes with each range.
constexpr std::string_view k_types_query = R"(
SELECT t.typname, t.typtype::text,
       CASE WHEN t.typtype = 'd' THEN format_type(t.typbasetype, t.typtypmod) ELSE '' END,
       t.typnotnull::text, coalesce(t.typdefault, ''),
       CASE WHEN t.typtype = 'e'
            THEN ARRAY(SELECT e.enumlabel::text FROM pg_enum e WHERE e.enumtypid = t.oid
                       ORDER BY e.enumsortorder)
            ELSE ARRAY(SELECT pg_get_constraintdef(k.oid) FROM pg_constraint k
                       WHERE k.contypid = t.oid ORDER BY k.conname) END
FROM pg_type t
WHERE t.typnamespace = $1::oid
  AND (t.typtype IN ('e', 'd', 'r')
       OR (t.typtype = 'c' AND (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c'))
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_type'::regclass
                  AND e.objid = t.oid AND e.deptype = 'e')
ORDER BY t.typname)";

constexpr std::string_view k_functions_query = R"(
SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')'
FROM pg_proc p
WHERE p.pronamespace = $1::oid
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_proc'::regclass
                  AND e.objid = p.oid AND e.deptype = 'e')
ORDER BY 1)";

// Triggers that someone made: not those behind foreign keys, nor a partition's copies.
constexpr std::string_view k_triggers_query = R"(
SELECT c.relname, g.tgname
FROM pg_trigger g
JOIN pg_class c ON c.oid = g.tgrelid
WHERE c.relnamespace = $1::oid AND NOT g.tgisinternal AND g.tgparentid = 0
ORDER BY 1, 2)";

bool truth(std::string_view cell) {
    return cell == "true" || cell == "t";
}

int number(std::string_view cell) {
    int value = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

Action action(std::string_view code) {
    switch (code.empty() ? 'a' : code[0]) {
        case 'r':
            return Action::restrict;
        case 'c':
            return Action::cascade;
        case 'n':
            return Action::set_null;
        case 'd':
            return Action::set_default;
        default:
            return Action::no_action;
    }
}

}  // namespace

std::vector<std::string> parse_text_array(std::string_view text) {
    const auto malformed = [&] {
        return Error("the catalog gave " + std::string(text) + ", which is not an array");
    };
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        throw malformed();
    std::vector<std::string> items;
    const std::string_view body = text.substr(1, text.size() - 2);
    if (body.empty())
        return items;
    std::size_t i = 0;
    while (true) {
        std::string item;
        if (i < body.size() && body[i] == '"') {
            for (++i; i < body.size() && body[i] != '"'; ++i) {
                if (body[i] == '\\' && i + 1 < body.size())
                    ++i;
                item += body[i];
            }
            if (i >= body.size())
                throw malformed();
            ++i;
        } else {
            const std::size_t end = std::min(body.find(',', i), body.size());
            item = body.substr(i, end - i);
            if (item == "NULL")
                item.clear();
            i = end;
        }
        items.push_back(std::move(item));
        if (i >= body.size())
            return items;
        if (body[i] != ',')
            throw malformed();
        ++i;
    }
}

void read_type_modifier(std::string_view type_name, int modifier, Column& column) {
    if (modifier < 0)
        return;
    // The modifier of a length or a precision is offset by the four bytes of a varlena header.
    if (type_name == "varchar" || type_name == "bpchar") {
        column.length = modifier - 4;
    } else if (type_name == "bit" || type_name == "varbit") {
        column.length = modifier;
    } else if (type_name == "numeric") {
        const int packed = modifier - 4;
        column.precision = (packed >> 16) & 0xffff;
        // Eleven bits of scale, which may be negative.
        column.scale = ((packed & 0x7ff) ^ 1024) - 1024;
    } else if (type_name == "timestamp" || type_name == "timestamptz" || type_name == "time" ||
               type_name == "timetz") {
        column.precision = modifier;
    } else if (type_name == "interval") {
        // The low 16 bits hold the precision, 0xffff when only the fields are given.
        if ((modifier & 0xffff) != 0xffff)
            column.precision = modifier & 0xffff;
    }
}

namespace {

std::string text(std::string_view cell) {
    return std::string(cell);
}

// The numbers of an int2vector or oidvector in its text form, "1 2".
std::vector<long> numbers(std::string_view text) {
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.find(' ', i), text.size());
        long value = 0;
        std::from_chars(text.data() + i, text.data() + end, value);
        out.push_back(value);
        i = end + 1;
    }
    return out;
}

// The numbers of an int2 array in its text form, "{1,2}".
std::vector<long> array_numbers(std::string_view text) {
    std::vector<long> out;
    for (const std::string& item : parse_text_array(text)) {
        long value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        out.push_back(value);
    }
    return out;
}

// A table as read so far; by column number, the column's place in the table's columns and its
// collation (a cell of the columns' rows).
struct TableRows {
    static constexpr std::size_t k_none = static_cast<std::size_t>(-1);
    std::size_t at = 0;  // in Schema::tables
    std::vector<std::size_t> column_at{};
    std::vector<std::string_view> collation{};

    std::size_t column(long number) const {
        return number > 0 && static_cast<std::size_t>(number) < column_at.size()
                   ? column_at[static_cast<std::size_t>(number)]
                   : k_none;
    }
};

}  // namespace

Schema read_schema(Connection& connection, std::string_view schema_name) {
    const Rows found = connection.query(k_schema_query, std::vector{std::string(schema_name)});
    if (found.empty()) {
        throw Error(connection.describe() + " has no schema " + std::string(schema_name) +
                    "; name one with --schema");
    }
    const std::string parameters[] = {text(found[0][0])};
    // Query i runs on connection i % k_schema_connections: the costliest four first, then the
    // others, the cheapest beside the columns, which take as long as any two of the rest.
    constexpr std::string_view queries[] = {
        k_columns_query,   k_indexes_query,  k_constraints_query, k_triggers_query,
        k_functions_query, k_comments_query, k_relations_query,   k_types_query,
    };
    const std::vector<Rows> results =
        connection.query_together(queries, parameters, k_schema_connections);
    const Rows& columns = results[0];
    const Rows& indexes = results[1];
    const Rows& constraints = results[2];
    const Rows& triggers = results[3];
    const Rows& functions = results[4];
    const Rows& comments = results[5];
    const Rows& relations = results[6];
    const Rows& types = results[7];
    Schema schema;
    schema.name = schema_name;

    // By oid, as the cells of the relations' rows hold it.
    std::unordered_map<std::string_view, TableRows> by_oid;
    by_oid.reserve(relations.size());
    for (const auto& row : relations) {
        const char kind = row[2].empty() ? 'r' : row[2][0];
        switch (kind) {
            case 'r':
            case 'p':
                by_oid[row[0]].at = schema.tables.size();
                schema.tables.push_back({.name = text(row[1]),
                                         .partitioned = kind == 'p',
                                         .partition_key = text(row[3]),
                                         .parent = text(row[4])});
                break;
            case 'v':
                schema.views.push_back({text(row[1])});
                break;
            case 'm':
                schema.materialized_views.push_back({text(row[1])});
                break;
            case 'f':
                schema.foreign_tables.push_back({text(row[1])});
                break;
            case 'S':
                // An identity's sequence is the column's own and comes back with it.
                if (row[5].empty() || row[5][0] != 'i')
                    schema.sequences.push_back(
                        {text(row[1]), text(row[5].substr(row[5].empty() ? 0 : 1))});
                break;
            default:
                break;
        }
    }
    // Rows of a table that the relations query did not see (made in between) are passed over.
    const auto rows_of = [&](std::string_view oid) -> TableRows* {
        const auto found_table = by_oid.find(oid);
        return found_table == by_oid.end() ? nullptr : &found_table->second;
    };
    const auto column_name = [&](const TableRows& t, long number) -> std::string {
        const std::size_t c = t.column(number);
        return c == TableRows::k_none ? std::string() : schema.tables[t.at].columns[c].name;
    };

    for (const auto& row : columns) {
        TableRows* t = rows_of(row[0]);
        if (t == nullptr)
            continue;
        Column c{.name = text(row[2]),
                 .type = text(row[3]),
                 .type_name = text(row[4]),
                 .type_schema = text(row[5]),
                 .type_kind = text(row[6]).empty() ? 'b' : row[6][0],
                 .domain = text(row[7]),
                 .array = truth(row[8])};
        read_type_modifier(c.type_name, number(row[9]), c);
        c.not_null = truth(row[10]);
        c.default_expression = text(row[11]);
        c.identity = text(row[12]) == "a" ? Identity::always
                     : row[12] == "d"     ? Identity::by_default
                                          : Identity::none;
        c.generated = !row[13].empty();
        std::vector<Column>& columns = schema.tables[t->at].columns;
        const int n = number(row[1]);
        if (n <= 0)
            continue;
        const std::size_t at = static_cast<std::size_t>(n);
        if (t->column_at.size() <= at) {
            t->column_at.resize(at + 1, TableRows::k_none);
            t->collation.resize(at + 1);
        }
        t->column_at[at] = columns.size();
        t->collation[at] = row[14];
        columns.push_back(std::move(c));
    }

    for (const auto& row : comments) {
        TableRows* t = rows_of(row[0]);
        if (t == nullptr)
            continue;
        Table& table = schema.tables[t->at];
        const long position = number(row[1]);
        if (position == 0) {
            table.comment = text(row[2]);
        } else if (const std::size_t c = t->column(position); c != TableRows::k_none) {
            table.columns[c].comment = text(row[2]);
        }
    }

    std::unordered_map<std::string, const TableRows*> by_name;
    for (const auto& [oid, rows] : by_oid)
        by_name.emplace(schema.tables[rows.at].name, &rows);
    for (const auto& row : constraints) {
        TableRows* t = rows_of(row[0]);
        if (t == nullptr)
            continue;
        Constraint k{.name = text(row[1]),
                     .kind = text(row[2]).empty() ? 'c' : row[2][0],
                     .definition = text(row[4]),
                     .reference_schema = text(row[5]),
                     .reference_table = text(row[6]),
                     .on_delete = action(row[9]),
                     .on_update = action(row[10]),
                     .deferrable = truth(row[11])};
        for (long n : array_numbers(row[3].empty() ? std::string_view("{}") : row[3]))
            k.columns.push_back(column_name(*t, n));
        if (!row[8].empty()) {
            k.reference_columns = parse_text_array(row[8]);
        } else if (k.kind == 'f') {
            // A table of this schema, read above.
            const auto referenced = by_name.find(k.reference_table);
            for (long n : array_numbers(row[7])) {
                k.reference_columns.push_back(
                    referenced != by_name.end() ? column_name(*referenced->second, n) : "");
            }
        }
        schema.tables[t->at].constraints.push_back(std::move(k));
    }

    for (const auto& row : indexes) {
        const TableRows* t = rows_of(row[0]);
        if (t == nullptr)
            continue;
        Index i{.name = text(row[1]),
                .table = schema.tables[t->at].name,
                .unique = truth(row[2]),
                .plain = truth(row[5]),
                .constraint = text(row[7]),
                .definition = text(row[8])};
        const std::vector<long> keys = numbers(row[3]);
        const std::vector<long> collations = numbers(row[6]);
        const std::size_t key_count = static_cast<std::size_t>(number(row[4]));
        for (std::size_t k = 0; k < keys.size() && k < key_count; ++k) {
            i.columns.push_back(keys[k] == 0 ? std::string() : column_name(*t, keys[k]));
            // An index whose collation is not its column's orders otherwise.
            if (keys[k] <= 0 || k >= collations.size() || t->column(keys[k]) == TableRows::k_none ||
                std::to_string(collations[k]) != t->collation[static_cast<std::size_t>(keys[k])])
                i.plain = false;
        }
        schema.indexes.push_back(std::move(i));
    }

    for (const auto& row : types) {
        const char kind = row[1].empty() ? 'c' : row[1][0];
        if (kind == 'e') {
            schema.enums.push_back({text(row[0]), parse_text_array(row[5])});
        } else if (kind == 'd') {
            schema.domains.push_back({.name = text(row[0]),
                                      .base_type = text(row[2]),
                                      .not_null = truth(row[3]),
                                      .default_expression = text(row[4]),
                                      .checks = parse_text_array(row[5])});
        } else {
            schema.other_types.push_back({text(row[0])});
        }
    }

    for (const auto& row : functions)
        schema.functions.push_back({text(row[0])});
    for (const auto& row : triggers)
        schema.triggers.push_back({text(row[1]), text(row[0])});
    return schema;
}

}  // namespace morvane::catalog
