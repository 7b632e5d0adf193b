#include "catalog/read.hpp"

#include <charconv>
#include <string>
#include <unordered_map>

#include "error.hpp"

namespace morvane::catalog {

namespace {

// Each query takes the schema's name as $1 and reads pg_catalog only, whose layout is the same in
// every release since PostgreSQL 13.

constexpr std::string_view k_schema_query = "SELECT count(*) FROM pg_namespace WHERE nspname = $1";

// Tables, partitions, views, sequences and foreign tables; a sequence with the column that owns
// it and how (a: a serial column's, i: an identity's).
constexpr std::string_view k_relations_query = R"(
SELECT c.relname, c.relkind::text,
       coalesce(obj_description(c.oid, 'pg_class'), ''),
       CASE WHEN c.relkind = 'p' THEN pg_get_partkeydef(c.oid) ELSE '' END,
       coalesce((SELECT p.relname FROM pg_inherits i JOIN pg_class p ON p.oid = i.inhparent
                 WHERE i.inhrelid = c.oid AND c.relispartition LIMIT 1), ''),
       coalesce((SELECT d.deptype::text FROM pg_depend d
                 WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                   AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i')
                 LIMIT 1), ''),
       coalesce((SELECT o.relname || '.' || a.attname FROM pg_depend d
                 JOIN pg_class o ON o.oid = d.refobjid
                 JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
                 WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                   AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i')
                 LIMIT 1), '')
FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_class'::regclass
                  AND e.objid = c.oid AND e.deptype = 'e')
ORDER BY c.relname)";

// The columns of the tables; for a domain, its base type and that type's modifier.
constexpr std::string_view k_columns_query = R"(
SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod),
       b.typname, tn.nspname, t.typtype::text,
       CASE WHEN t.typtype = 'd' THEN t.typname ELSE '' END,
       (b.typcategory = 'A')::text,
       CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,
       a.attnotnull::text, coalesce(pg_get_expr(ad.adbin, ad.adrelid), ''),
       a.attidentity::text, a.attgenerated::text,
       coalesce(col_description(c.oid, a.attnum), '')
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_type t ON t.oid = a.atttypid
JOIN pg_namespace tn ON tn.oid = t.typnamespace
JOIN pg_type b ON b.oid = CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE t.oid END
LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped
ORDER BY c.relname, a.attnum)";

// Keys and checks, in the order they were made; the copies that a foreign key to a partitioned
// table makes for each partition are left out.
constexpr std::string_view k_constraints_query = R"(
SELECT c.relname, k.conname, k.contype::text,
       ARRAY(SELECT a.attname FROM unnest(k.conkey) WITH ORDINALITY u(num, pos)
             JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.num ORDER BY u.pos),
       pg_get_constraintdef(k.oid),
       coalesce(fn.nspname, ''), coalesce(f.relname, ''),
       ARRAY(SELECT a.attname FROM unnest(k.confkey) WITH ORDINALITY u(num, pos)
             JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.num ORDER BY u.pos),
       k.confdeltype::text, k.confupdtype::text, k.condeferrable::text
FROM pg_constraint k
JOIN pg_class c ON c.oid = k.conrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_class f ON f.oid = k.confrelid
LEFT JOIN pg_namespace fn ON fn.oid = f.relnamespace
WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND k.contype IN ('p', 'u', 'c', 'f', 'x')
  AND k.conparentid = 0
ORDER BY c.relname, k.oid)";

// The indexes of the tables: their key columns (an expression as an empty name) and whether they
// are plain, a btree of ascending columns with their default operator classes and collations and
// nothing more.
constexpr std::string_view k_indexes_query = R"(
SELECT t.relname, i.relname, x.indisunique::text,
       ARRAY(SELECT coalesce(a.attname, '') FROM unnest(x.indkey::int2[]) WITH ORDINALITY u(num, pos)
             LEFT JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = u.num
             WHERE u.pos <= x.indnkeyatts ORDER BY u.pos),
       (x.indexprs IS NULL AND x.indpred IS NULL AND x.indnatts = x.indnkeyatts
        AND m.amname = 'btree'
        AND NOT EXISTS (SELECT 1 FROM unnest(x.indclass::oid[]) o(oid)
                        JOIN pg_opclass oc ON oc.oid = o.oid WHERE NOT oc.opcdefault)
        AND NOT EXISTS (SELECT 1 FROM unnest(x.indoption::int2[]) o(flags) WHERE o.flags <> 0)
        AND NOT EXISTS (SELECT 1 FROM unnest(x.indkey::int2[], x.indcollation::oid[]) u(num, coll)
                        JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = u.num
                        WHERE u.coll <> a.attcollation))::text,
       coalesce((SELECT k.conname FROM pg_constraint k WHERE k.conindid = x.indexrelid
                 AND k.conrelid = x.indrelid AND k.contype IN ('p', 'u', 'x') LIMIT 1), ''),
       pg_get_indexdef(x.indexrelid)
FROM pg_index x
JOIN pg_class i ON i.oid = x.indexrelid
JOIN pg_class t ON t.oid = x.indrelid
JOIN pg_am m ON m.oid = i.relam
JOIN pg_namespace n ON n.oid = t.relnamespace
WHERE n.nspname = $1 AND t.relkind IN ('r', 'p')
ORDER BY t.relname, i.oid)";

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
JOIN pg_namespace n ON n.oid = t.typnamespace
WHERE n.nspname = $1
  AND (t.typtype IN ('e', 'd', 'r')
       OR (t.typtype = 'c' AND (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c'))
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_type'::regclass
                  AND e.objid = t.oid AND e.deptype = 'e')
ORDER BY t.typname)";

constexpr std::string_view k_functions_query = R"(
SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')'
FROM pg_proc p
JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE n.nspname = $1
  AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_proc'::regclass
                  AND e.objid = p.oid AND e.deptype = 'e')
ORDER BY 1)";

// Triggers that someone made: not those behind foreign keys, nor a partition's copies.
constexpr std::string_view k_triggers_query = R"(
SELECT c.relname, g.tgname
FROM pg_trigger g
JOIN pg_class c ON c.oid = g.tgrelid
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = $1 AND NOT g.tgisinternal AND g.tgparentid = 0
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

Schema read_schema(Connection& connection, std::string_view schema_name) {
    const std::string parameters[] = {std::string(schema_name)};
    if (connection.query(k_schema_query, parameters).at(0).at(0) == "0") {
        throw Error(connection.describe() + " has no schema " + std::string(schema_name) +
                    "; name one with --schema");
    }
    Schema schema;
    schema.name = schema_name;

    std::unordered_map<std::string, std::size_t> table_at;
    for (const auto& row : connection.query(k_relations_query, parameters)) {
        const char kind = row[1].empty() ? 'r' : row[1][0];
        switch (kind) {
            case 'r':
            case 'p':
                table_at.emplace(row[0], schema.tables.size());
                schema.tables.push_back({.name = row[0],
                                         .comment = row[2],
                                         .partitioned = kind == 'p',
                                         .partition_key = row[3],
                                         .parent = row[4]});
                break;
            case 'v':
                schema.views.push_back({row[0]});
                break;
            case 'm':
                schema.materialized_views.push_back({row[0]});
                break;
            case 'f':
                schema.foreign_tables.push_back({row[0]});
                break;
            case 'S':
                // An identity's sequence is the column's own and comes back with it.
                if (row[5] != "i")
                    schema.sequences.push_back({row[0], row[6]});
                break;
            default:
                break;
        }
    }
    // Rows of a table that the relations query did not see (made in between) are passed over.
    const auto table = [&](const std::string& name) -> Table* {
        const auto found = table_at.find(name);
        return found == table_at.end() ? nullptr : &schema.tables[found->second];
    };

    for (const auto& row : connection.query(k_columns_query, parameters)) {
        Table* t = table(row[0]);
        if (t == nullptr)
            continue;
        Column c{.name = row[1],
                 .type = row[2],
                 .type_name = row[3],
                 .type_schema = row[4],
                 .type_kind = row[5].empty() ? 'b' : row[5][0],
                 .domain = row[6],
                 .array = truth(row[7])};
        read_type_modifier(c.type_name, number(row[8]), c);
        c.not_null = truth(row[9]);
        c.default_expression = row[10];
        c.identity = row[11] == "a"   ? Identity::always
                     : row[11] == "d" ? Identity::by_default
                                      : Identity::none;
        c.generated = !row[12].empty();
        c.comment = row[13];
        t->columns.push_back(std::move(c));
    }

    for (const auto& row : connection.query(k_constraints_query, parameters)) {
        Table* t = table(row[0]);
        if (t == nullptr)
            continue;
        t->constraints.push_back({.name = row[1],
                                  .kind = row[2].empty() ? 'c' : row[2][0],
                                  .columns = parse_text_array(row[3]),
                                  .definition = row[4],
                                  .reference_schema = row[5],
                                  .reference_table = row[6],
                                  .reference_columns = parse_text_array(row[7]),
                                  .on_delete = action(row[8]),
                                  .on_update = action(row[9]),
                                  .deferrable = truth(row[10])});
    }

    for (const auto& row : connection.query(k_indexes_query, parameters)) {
        if (table(row[0]) == nullptr)
            continue;
        schema.indexes.push_back({.name = row[1],
                                  .table = row[0],
                                  .columns = parse_text_array(row[3]),
                                  .unique = truth(row[2]),
                                  .plain = truth(row[4]),
                                  .constraint = row[5],
                                  .definition = row[6]});
    }

    for (const auto& row : connection.query(k_types_query, parameters)) {
        const char kind = row[1].empty() ? 'c' : row[1][0];
        if (kind == 'e') {
            schema.enums.push_back({row[0], parse_text_array(row[5])});
        } else if (kind == 'd') {
            schema.domains.push_back({.name = row[0],
                                      .base_type = row[2],
                                      .not_null = truth(row[3]),
                                      .default_expression = row[4],
                                      .checks = parse_text_array(row[5])});
        } else {
            schema.other_types.push_back({row[0]});
        }
    }

    for (const auto& row : connection.query(k_functions_query, parameters))
        schema.functions.push_back({row[0]});
    for (const auto& row : connection.query(k_triggers_query, parameters))
        schema.triggers.push_back({row[1], row[0]});
    return schema;
}

}  // namespace morvane::catalog
