// The reading of a schema's catalog. The cases that need a server run when tests/postgres/
// catalog_test.sh has started one and names its databases in MORVANE_TEST_SHOP (the schema of
// tests/postgres/import/shop.sql) and MORVANE_TEST_WIDE (a thousand tables); elsewhere they skip.
#include "catalog/read.hpp"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::catalog {
namespace {

// An unquoted NULL comes back as an empty string, while "NULL" in quotes stays the four letters,
// so a null element and an empty one look alike to callers. Inside quotes a comma is part of the
// element and a backslash takes the next character as it stands.
TEST(TextArray, ReadsPostgresTextForm) {
    struct Case {
        std::string_view in;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"{}", {}},
        {"{a}", {"a"}},
        {"{site_code,bin_no}", {"site_code", "bin_no"}},
        {R"({"two words","a,b","q\"uote","back\\slash",NULL,"NULL"})",
         {"two words", "a,b", "q\"uote", "back\\slash", "", "NULL"}},
        {R"({"",x})", {"", "x"}},
        {"{café,日本}", {"café", "日本"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_text_array(c.in), c.want) << c.in;
    // Each of these breaks the form in another place: no text, no braces, no closing brace, a
    // quote left open, and a character between a closing quote and the next comma or brace.
    for (std::string_view bad : {"", "a,b", "{a", "{\"a}", "{\"a\"b}"})
        EXPECT_THROW(parse_text_array(bad), Error) << bad;
}

// Character lengths carry an offset of 4, so varchar 16 gives 12, while bit holds its 8 directly.
// Numeric also adds 4, then packs precision above bit 16 and scale in the low 11 bits: -2 & 0x7ff
// is 2046, which has to be sign-extended back to -2. For interval the low 16 bits hold the
// precision, and 0xffff there means none was given. A modifier of -1 leaves the three fields
// empty.
TEST(TypeModifier, GivesLengthPrecisionAndScale) {
    struct Case {
        std::string_view type;
        int modifier;
        std::optional<int> length, precision, scale;
    };
    // The modifiers as pg_attribute.atttypmod holds them for varchar(12), char(1), numeric(12,2),
    // numeric(5,-2), numeric(38,0), timestamp(3), time(0), interval(6) and bit(8).
    const Case cases[] = {
        {"varchar", 16, 12, {}, {}},
        {"bpchar", 5, 1, {}, {}},
        {"numeric", (12 << 16) + 2 + 4, {}, 12, 2},
        {"numeric", (5 << 16) + (0x7ff & -2) + 4, {}, 5, -2},
        {"numeric", (38 << 16) + 4, {}, 38, 0},
        {"timestamp", 3, {}, 3, {}},
        {"time", 0, {}, 0, {}},
        {"interval", 0x7fff0006, {}, 6, {}},
        {"interval", 0x7fffffff, {}, {}, {}},
        {"bit", 8, 8, {}, {}},
        {"varchar", -1, {}, {}, {}},
        {"int4", -1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A new Column for each case, because the fields that a type does not set must be seen to
        // stay empty; a reused one could carry over the previous case's values.
        Column column;
        read_type_modifier(c.type, c.modifier, column);
        EXPECT_EQ(column.length, c.length) << c.type << " " << c.modifier;
        EXPECT_EQ(column.precision, c.precision) << c.type << " " << c.modifier;
        EXPECT_EQ(column.scale, c.scale) << c.type << " " << c.modifier;
    }
}

// The connection string of a database that the server test made, or nullopt outside it.
std::optional<std::string> database(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset, so the test skips rather than connect with
    // an empty string.
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return value;
}

// Declares the optional in the caller's scope and ends in an open if whose skip returns from the
// current function. It therefore has to stand as its own statement directly in a test body: in a
// helper it would leave just the helper, and after an unbraced if the declaration alone would be
// guarded.
#define REQUIRE_DATABASE(name, variable)                        \
    const std::optional<std::string> name = database(variable); \
    if (!name)                                                  \
    GTEST_SKIP() << "runs on the server of tests/postgres/catalog_test.sh, which sets " << variable

// The result points into the schema passed in, which must outlive it. A missing table throws, so
// the test fails with the table's name instead of going on with a wrong one.
const Table& table_named(const Schema& schema, std::string_view name) {
    for (const Table& t : schema.tables) {
        if (t.name == name)
            return t;
    }
    throw Error("no table " + std::string(name));
}

// Puts name and table into one string, such as "customer_touched on customer", so that a single
// comparison checks both and the order.
std::vector<std::string> names(const std::vector<Named>& items) {
    std::vector<std::string> out;
    for (const Named& n : items)
        out.push_back(n.name + (n.table.empty() ? "" : " on " + n.table));
    return out;
}

TEST(CatalogServer, ReadsEveryKindOfObjectOfTheSchema) {
    REQUIRE_DATABASE(target, "MORVANE_TEST_SHOP");
    Connection connection(*target);
    const Schema schema = read_schema(connection, "public");
    EXPECT_EQ(connection.round_trips(), k_schema_round_trips);

    std::vector<std::string> tables;
    // A partition is written with its parent, "measurement_2024 of measurement", so the list also
    // checks the link between them.
    for (const Table& t : schema.tables)
        tables.push_back(t.name + (t.parent.empty() ? "" : " of " + t.parent));
    EXPECT_EQ(tables, (std::vector<std::string>{
                          "country", "customer", "measurement", "measurement_2024 of measurement",
                          "measurement_2025 of measurement", "stock_move", "warehouse"}));

    const Table& customer = table_named(schema, "customer");
    EXPECT_EQ(customer.comment, "A person or company that places orders; it's \"ours\".");
    struct Want {
        std::string name, type, type_name;
        char kind;
        bool array;
        std::optional<int> length, precision, scale;
        bool not_null;
        std::string default_expression;
        Identity identity;
    };
    // One row per column in table order. A domain column shows its own name in type but the base
    // type in type_name, with kind d; an array has the element's name with a leading underscore in
    // type_name and array set. Numeric fills precision and scale and leaves length empty; varchar
    // does the reverse.
    const Want want[] = {
        {"id", "bigint", "int8", 'b', false, {}, {}, {}, true, "", Identity::always},
        {"cust_no",
         "character varying(12)",
         "varchar",
         'b',
         false,
         12,
         {},
         {},
         true,
         "",
         Identity::none},
        {"full_name", "text", "text", 'b', false, {}, {}, {}, true, "", Identity::none},
        {"email", "text", "text", 'b', false, {}, {}, {}, false, "", Identity::none},
        {"status", "text", "text", 'b', false, {}, {}, {}, true, "'active'::text", Identity::none},
        {"rating", "integer", "int4", 'b', false, {}, {}, {}, false, "", Identity::none},
        {"balance", "numeric(12,2)", "numeric", 'b', false, {}, 12, 2, true, "0", Identity::none},
        {"registered_at",
         "timestamp without time zone",
         "timestamp",
         'b',
         false,
         {},
         {},
         {},
         true,
         "CURRENT_TIMESTAMP",
         Identity::none},
        {"country_code",
         "character varying(2)",
         "varchar",
         'b',
         false,
         2,
         {},
         {},
         true,
         "",
         Identity::none},
        {"postcode", "postal_code", "text", 'd', false, {}, {}, {}, false, "", Identity::none},
        {"temper", "mood", "mood", 'e', false, {}, {}, {}, false, "", Identity::none},
        {"tags", "text[]", "_text", 'b', true, {}, {}, {}, false, "", Identity::none},
    };
    // Stops here on a different count, since the loop below indexes the columns by the size of
    // want.
    ASSERT_EQ(customer.columns.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const Column& c = customer.columns[i];
        const Want& w = want[i];
        EXPECT_EQ(c.name, w.name);
        EXPECT_EQ(c.type, w.type) << w.name;
        EXPECT_EQ(c.type_name, w.type_name) << w.name;
        EXPECT_EQ(c.type_kind, w.kind) << w.name;
        EXPECT_EQ(c.array, w.array) << w.name;
        EXPECT_EQ(c.length, w.length) << w.name;
        EXPECT_EQ(c.precision, w.precision) << w.name;
        EXPECT_EQ(c.scale, w.scale) << w.name;
        EXPECT_EQ(c.not_null, w.not_null) << w.name;
        EXPECT_EQ(c.default_expression, w.default_expression) << w.name;
        EXPECT_EQ(c.identity, w.identity) << w.name;
    }
    // Positions follow the rows of want: 2 is full_name and 9 is postcode.
    EXPECT_EQ(customer.columns[2].comment, "Legal name\non two lines");
    EXPECT_EQ(customer.columns[9].domain, "postal_code");

    const Table& move = table_named(schema, "stock_move");
    ASSERT_EQ(move.constraints.size(), 3u);
    const Constraint& to_warehouse = move.constraints[1];
    EXPECT_EQ(to_warehouse.name, "fk_stock_move_warehouse");
    EXPECT_EQ(to_warehouse.kind, 'f');
    EXPECT_EQ(to_warehouse.columns, (std::vector<std::string>{"site_code", "bin_no"}));
    EXPECT_EQ(to_warehouse.reference_schema, "public");
    EXPECT_EQ(to_warehouse.reference_table, "warehouse");
    EXPECT_EQ(to_warehouse.reference_columns, (std::vector<std::string>{"site_code", "bin_no"}));
    EXPECT_EQ(to_warehouse.on_delete, Action::cascade);
    EXPECT_EQ(move.constraints[2].on_delete, Action::set_null);
    EXPECT_EQ(move.columns[0].identity, Identity::by_default);
    EXPECT_EQ(move.columns[6].default_expression, "nextval('invoice_numbers'::regclass)");

    // Checks with their definitions; keys with their columns.
    std::vector<std::string> customer_constraints;
    // Flattens a constraint to kind, name, columns and definition. Keys come with an empty
    // definition, which is why their expected lines end in a space.
    for (const Constraint& k : customer.constraints) {
        std::string columns;
        for (const std::string& c : k.columns)
            columns += "(" + c + ")";
        customer_constraints.push_back(std::string(1, k.kind) + " " + k.name + " " + columns + " " +
                                       k.definition);
    }
    EXPECT_EQ(customer_constraints,
              (std::vector<std::string>{
                  "c ck_customer_status (status) CHECK ((status = ANY (ARRAY['active'::text, "
                  "'dormant'::text, 'closed'::text])))",
                  "c ck_customer_rating (rating) CHECK (((rating >= 1) AND (rating <= 5)))",
                  "p pk_customer (id) ",
                  "u uq_customer_cust_no (cust_no) ",
                  "f fk_customer_country (country_code) ",
              }));
    EXPECT_EQ(table_named(schema, "measurement").partition_key, "RANGE (taken_at)");
    EXPECT_TRUE(table_named(schema, "measurement").partitioned);

    std::vector<std::string> indexes;
    // The schema lists the indexes of its tables together, so those of customer are picked out.
    // The last one, ix_customer_email, has no column names and is not plain, so it renders as
    // empty parentheses with nothing after them.
    for (const Index& i : schema.indexes) {
        if (i.table == "customer") {
            std::string columns;
            for (const std::string& c : i.columns)
                columns += "(" + c + ")";
            indexes.push_back(i.name + " " + columns + (i.unique ? " unique" : "") +
                              (i.plain ? " plain" : "") +
                              (i.constraint.empty() ? "" : " of " + i.constraint));
        }
    }
    EXPECT_EQ(indexes, (std::vector<std::string>{
                           "pk_customer (id) unique plain of pk_customer",
                           "uq_customer_cust_no (cust_no) unique plain of uq_customer_cust_no",
                           "ix_customer_country (country_code) plain",
                           "ix_customer_email ()",
                       }));

    ASSERT_EQ(schema.enums.size(), 1u);
    EXPECT_EQ(schema.enums[0].name, "mood");
    EXPECT_EQ(schema.enums[0].labels, (std::vector<std::string>{"happy", "sad", "neutral"}));
    ASSERT_EQ(schema.domains.size(), 1u);
    EXPECT_EQ(schema.domains[0].base_type, "text");
    EXPECT_EQ(schema.domains[0].checks,
              (std::vector<std::string>{"CHECK ((VALUE ~ '^[0-9]{5}$'::text))"}));
    EXPECT_EQ(names(schema.views), (std::vector<std::string>{"active_customer"}));
    EXPECT_EQ(names(schema.functions), (std::vector<std::string>{"touch_customer()"}));
    EXPECT_EQ(names(schema.triggers), (std::vector<std::string>{"customer_touched on customer"}));
    // The identities' own sequences are not listed.
    EXPECT_EQ(names(schema.sequences), (std::vector<std::string>{"invoice_numbers"}));
}

// The same constant holds here as for the seven tables of the shop schema, so the number of round
// trips does not grow with the number of tables. A read that queried table by table would break
// this.
TEST(CatalogServer, TakesTheSameRoundTripsForAThousandTables) {
    REQUIRE_DATABASE(target, "MORVANE_TEST_WIDE");
    Connection connection(*target);
    const Schema schema = read_schema(connection, "public");
    EXPECT_EQ(schema.tables.size(), 1000u);
    EXPECT_EQ(connection.round_trips(), k_schema_round_trips);
    std::size_t columns = 0;
    for (const Table& t : schema.tables)
        columns += t.columns.size();
    EXPECT_EQ(columns, 3000u);
}

TEST(CatalogServer, SaysWhatItTriedWhenItFails) {
    REQUIRE_DATABASE(target, "MORVANE_TEST_SHOP");
    const char* socket = std::getenv("MORVANE_TEST_SOCKET");
    // Building a std::string from a null pointer is undefined, so the variable is checked first.
    ASSERT_NE(socket, nullptr);
    const std::string host = socket;
    Connection connection(*target);
    EXPECT_THROW_MSG(read_schema(connection, "sales"), Error,
                     connection.describe() + " has no schema sales; name one with --schema");
    // libpq takes a host that starts with a slash as the directory of a Unix socket, which is why
    // the expected message names a socket file there, ending in the port number.
    const std::string missing = "host=" + host + " port=5432 user=morvane dbname=nowhere";
    EXPECT_THROW_MSG(Connection{missing}, Error,
                     "cannot connect to the database nowhere as morvane on host " + host +
                         ", port 5432: connection to server on socket \"" + host +
                         "/.s.PGSQL.5432\" failed: FATAL:  database \"nowhere\" does not exist");
}

}  // namespace
}  // namespace morvane::catalog
