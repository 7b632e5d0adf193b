/*
 * Checks how a PostgreSQL catalog becomes logical models, without needing a database. Small
 * builders put together a catalog::Schema in memory, import_schema maps it through a Statements
 * object, and the tests compare the resulting model text, config text, names and lists of skipped
 * things with exact expectations. Most tests share k_type_map, which has no type standard; those
 * about defaults and logical types build their own Statements from k_types, since exact matches
 * with sizes need a standard. The wording and order of the expected texts are part of what is
 * tested, so a changed message or field order in the importer shows up here.
 */
#include "importer/import.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "error.hpp"
#include "generators/registry.hpp"
#include "generators/type_standard.hpp"
#include "importer/types.hpp"
#include "parser/model_parser.hpp"

namespace morvane::importer {
namespace {

using catalog::Column;
using catalog::Constraint;
using catalog::Index;
using catalog::Table;

// Gives the display type and the internal type name the same text, which is enough while no
// message quotes the type. A test that needs the two to differ overwrites type afterwards, as
// shop() does for country_code.
Column column(std::string name, std::string type_name, bool not_null = false) {
    return {.name = std::move(name),
            .type = type_name,
            .type_name = type_name,
            .type_schema = "pg_catalog",
            .not_null = not_null};
}

// The columns come as a list, so this builder could also make a composite key, unlike foreign_key
// and index_on, which take one column.
Constraint primary_key(std::string name, std::vector<std::string> columns) {
    return {.name = std::move(name), .kind = 'p', .columns = std::move(columns)};
}

// Takes the owning column first, then the referenced table and its column, all as strings, so
// swapped arguments still compile. The on_delete action keeps its default; shop() sets it
// afterwards to get a cascade.
Constraint foreign_key(std::string name, std::string column, std::string table,
                       std::string reference) {
    return {.name = std::move(name),
            .kind = 'f',
            .columns = {std::move(column)},
            .reference_schema = "public",
            .reference_table = std::move(table),
            .reference_columns = {std::move(reference)}};
}

// Leaves constraint and unique at their defaults, which describes an ordinary index. One that
// backs a primary key needs both set by the caller.
Index index_on(std::string name, std::string table, std::string column) {
    return {.name = std::move(name),
            .table = std::move(table),
            .columns = {std::move(column)},
            .plain = true};
}

// PostgreSQL's column types without a type standard: its type map.
const generators::Dialect& k_postgres = *generators::find_dialect("postgres");
// Must stay below k_postgres: namespace-scope objects in one file that need dynamic initialisation
// are set up in the order they are declared, and this one is built from that reference.
const generators::Statements k_type_map(k_postgres);

// Looks a table up by its entity name, so that a test need not rely on the order of the imported
// tables. The result refers into schema, which therefore has to outlive it.
const ImportedTable& table_named(const ImportedSchema& schema, std::string_view name) {
    for (const ImportedTable& t : schema.tables) {
        if (t.model.entity_name == name)
            return t;
    }
    // Throwing makes a missing table fail the test with its name, where a reference to nothing
    // could not be returned.
    throw Error("no model " + std::string(name));
}

// Two tables with what the model holds and some of what it does not.
catalog::Schema shop() {
    catalog::Schema s{.name = "public"};
    // The internal name is varchar while the display type is spelled out below, so the expected
    // note can show that the message quotes type: "character varying(2), written as text".
    Column code = column("country_code", "varchar", true);
    code.type = "character varying(2)";
    code.length = 2;
    // The colon followed by a space would start a mapping in plain YAML, so this comment forces
    // the writer to quote the description.
    code.comment = "ISO code: two letters";
    s.tables.push_back({.name = "country",
                        .comment = "A country",
                        .columns = {code, column("name", "text", true)},
                        .constraints = {primary_key("pk_country", {"country_code"})}});
    // ALWAYS is the form that the model cannot state: it is imported as identity: true, with a
    // note that building gives BY DEFAULT.
    Column id = column("id", "int8", true);
    id.identity = catalog::Identity::always;
    Column rating = column("rating", "int4");
    rating.default_expression = "3";
    // A comment of "no" is the awkward case for YAML, where some readers take the bare word as a
    // boolean. The expected model text has it in quotes.
    Column born = column("born_on", "date");
    born.comment = "no";
    // Has no place in the model, so its definition is expected word for word in the note at the
    // head of the customer file.
    Constraint check{.name = "ck_customer_rating",
                     .kind = 'c',
                     .columns = {"rating"},
                     .definition = "CHECK ((rating > 0))"};
    Constraint to_country =
        foreign_key("fk_customer_country", "country_code", "country", "country_code");
    to_country.on_delete = catalog::Action::cascade;
    // The quotes and apostrophe in the comment test escaping. Here country_code is text, not
    // varchar(2) as in country, so this table adds no column type to the skipped ones and the
    // total stays at one.
    s.tables.push_back({.name = "customer",
                        .comment = "It's \"ours\"",
                        .columns = {id, rating, born, column("country_code", "text", true)},
                        .constraints = {check, primary_key("pk_customer", {"id"}), to_country}});
    s.indexes = {index_on("pk_country", "country", "country_code"),
                 index_on("ix_customer_country", "customer", "country_code")};
    // Ties the index to the primary key that it backs. The expected output neither lists it nor
    // counts it as skipped, as the key already stands for it.
    s.indexes[0].constraint = "pk_country";
    s.indexes[0].unique = true;
    s.views.push_back({"active_customer"});
    s.triggers.push_back({"customer_touched", "customer"});
    return s;
}

// A standard of a few types, with sizes and an otherwise type, in the order that picks the first.
constexpr std::string_view k_types = R"(types:
  identifier:
    postgres: BIGINT
  bigint:
    postgres: BIGINT
  text:
    postgres: VARCHAR({length})
    otherwise:
      postgres: TEXT
  decimal:
    postgres: NUMERIC({precision},{scale})
    otherwise:
      postgres: NUMERIC
  datetime:
    postgres: TIMESTAMP(6)
  moment:
    postgres: TIMESTAMP(3) WITH TIME ZONE
  flag:
    postgres: BOOLEAN
  whole:
    postgres: INTEGER
  small:
    postgres: SMALLINT
)";

TEST(Import, WritesWhatTheModelHoldsAndListsTheRest) {
    const ImportedSchema schema = import_schema(shop(), k_type_map);
    // Asserts instead of expecting, because the lines below index both tables and would read out
    // of range if one were lacking.
    ASSERT_EQ(schema.tables.size(), 2u);
    EXPECT_EQ(schema.tables[0].file_name, "country.yaml");
    // The length 2 is lost since the type map builds TEXT for text, and the note at the top says
    // so. Both key columns and plain ones appear in column order, with required taken from
    // not_null.
    EXPECT_EQ(model_text(schema.tables[0]),
              R"(# yaml-language-server: $schema=../.morvane/schemas/model.schema.json
# What the table holds that this model does not:
#   - column country_code: character varying(2), written as text, which builds as TEXT
entity: country
description: A country
attributes:
  - name: country_code
    type: text
    required: true
    primary_key: true
    description: "ISO code: two letters"
  - name: name
    type: text
    required: true
)");
    // The notes follow the order column, check constraint, trigger. The default 3 stays unquoted
    // so that it reads as a number, while "no" is quoted so that it reads as text. The foreign key
    // becomes a relationship with its cascade, and its index needs no note.
    EXPECT_EQ(model_text(schema.tables[1]),
              R"(# yaml-language-server: $schema=../.morvane/schemas/model.schema.json
# What the table holds that this model does not:
#   - column id: GENERATED ALWAYS AS IDENTITY, written as identity, which builds GENERATED BY DEFAULT AS IDENTITY
#   - check constraint ck_customer_rating: CHECK ((rating > 0))
#   - trigger customer_touched
entity: customer
description: "It's \"ours\""
attributes:
  - name: id
    type: identifier
    required: true
    primary_key: true
    identity: true
  - name: rating
    type: integer
    default: 3
  - name: born_on
    type: date
    description: "no"
  - name: country_code
    type: text
    required: true
relationships:
  - entity: country
    type: many-to-one
    source_attribute: country_code
    target_attribute: country_code
    on_delete: cascade
)");
    // The total spans both tables and the schema: the column type comes from country, the
    // identity, check and trigger from customer, and the view from the schema itself.
    EXPECT_EQ(summary(schema.skipped),
              "skipped: 1 view, 1 trigger, 1 column type, 1 identity, 1 check constraint");
    // Lists the view alone, because it belongs to no table; what was skipped in a table is noted
    // in that table's model file.
    EXPECT_EQ(config_text(schema),
              R"(# yaml-language-server: $schema=.morvane/schemas/morvane.schema.json
# Imported from the schema public of a PostgreSQL database.
# What the schema holds that the models do not:
#   - view active_customer
models_dir: models
standards_dir: standards
dialects:
  - postgres
)");
    // The database's own names, for a migration from it.
    const ImportedTable& customer = schema.tables[1];
    // These three keep the spelling found in the catalog, whereas names holds what a build would
    // write. The same foreign key is thus fk_customer_country in one and FK_CUSTOMER_COUNTRY in
    // the other.
    EXPECT_EQ(customer.primary_key_name, "pk_customer");
    EXPECT_EQ(customer.foreign_key_names, (std::vector<std::string>{"fk_customer_country"}));
    EXPECT_EQ(customer.index_names, (std::vector<std::string>{"ix_customer_country"}));
    EXPECT_EQ(customer.names.foreign_keys[0].name, "FK_CUSTOMER_COUNTRY");
}

// Guards the writer against text that parses but means something else: the model is written,
// parsed again and compared field by field with the one in memory.
TEST(Import, ModelFilesReadBackAsTheirModels) {
    const ImportedSchema schema = import_schema(shop(), k_type_map);
    for (const ImportedTable& t : schema.tables) {
        const parser::LogicalModel back = parser::parse_text(model_text(t));
        EXPECT_EQ(back.entity_name, t.model.entity_name);
        EXPECT_EQ(back.description.scalar, t.model.description.scalar);
        // Has to stop the test on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(back.attributes.size(), t.model.attributes.size());
        for (std::size_t i = 0; i < back.attributes.size(); ++i) {
            const parser::Attribute& a = back.attributes[i];
            const parser::Attribute& b = t.model.attributes[i];
            EXPECT_EQ(a.name.scalar, b.name.scalar);
            EXPECT_EQ(a.type.scalar, b.type.scalar);
            EXPECT_EQ(a.required, b.required);
            EXPECT_EQ(a.primary_key, b.primary_key);
            EXPECT_EQ(a.description.scalar, b.description.scalar);
            // Equal scalars are not enough: an unquoted no could carry the same characters without
            // counting as text. Comparing is_text() catches lost quotes around born_on's
            // description.
            EXPECT_TRUE(a.description.is_text() == b.description.is_text());
        }
        // A note from the parser would mean that the importer writes something it has to remark
        // on; the whole model text is printed to show where.
        EXPECT_TRUE(back.notes.empty()) << model_text(t);
    }
}

// A name is imported if it survives the round trip through a script, which writes it in upper case
// and without quotes, and the database, which folds it to lower case. So sales_order becomes
// SALES_ORDER and comes back, while Customer comes back as customer and is skipped with the
// reason.
TEST(Import, TakesOnlyNamesThatTheScriptsGiveBack) {
    struct Case {
        std::string name;
        std::string skipped;  // empty when imported
    };
    // Two cases fail in less obvious ways: folding leaves the É of CAFÉ as it is, giving cafÉ, and
    // the double underscore of a__b collapses to one when the name is written.
    const Case cases[] = {
        {"sales_order", ""},
        {"t2024", ""},
        {"Customer",
         "table Customer: a script writes it CUSTOMER, which the database reads as "
         "customer"},
        {"order", "table order: it is a reserved word"},
        {"café", "table café: a script writes it CAFÉ, which the database reads as cafÉ"},
        {"a__b", "table a__b: a script writes it A_B, which the database reads as a_b"},
        {"size (cm)", "table size (cm): it needs quotes: \"(\" and \")\" are not allowed"},
    };
    for (const Case& c : cases) {
        // A new schema for each name keeps the results apart, so that a skipped table yields a
        // list with exactly one entry.
        catalog::Schema s{.name = "public"};
        s.tables.push_back({.name = c.name, .columns = {column("id", "int8")}});
        const ImportedSchema schema = import_schema(s, k_type_map);
        if (c.skipped.empty()) {
            ASSERT_EQ(schema.tables.size(), 1u) << c.name;
            EXPECT_EQ(schema.tables[0].model.entity_name, c.name);
        } else {
            EXPECT_TRUE(schema.tables.empty()) << c.name;
            ASSERT_EQ(schema.skipped.size(), 1u) << c.name;
            EXPECT_EQ(schema.skipped[0].what, c.skipped);
        }
    }
    // "identifier" would be written ID: a term keeps it.
    catalog::Schema s{.name = "public"};
    // Without the term, device_identifier would be written DEVICE_ID and come back as device_id,
    // which is a different name. Mapping the word to itself keeps the name whole, so the table is
    // imported and nothing is skipped.
    s.tables.push_back({.name = "device", .columns = {column("device_identifier", "text")}});
    const ImportedSchema schema = import_schema(s, k_type_map);
    EXPECT_EQ(schema.abbreviations.entries(),
              (text::OrderedMap::Entries{{"identifier", "identifier"}}));
    EXPECT_EQ(schema.tables[0].names.columns, (std::vector<std::string>{"DEVICE_IDENTIFIER"}));
    EXPECT_TRUE(schema.skipped.empty());
}

// The importer has to work out the prefix and suffix around the part of a name that comes from the
// tables, and pick the pair that occurs most often. For example, ix_c_a_2_fk is IX_ before C_A_2
// and _FK after it.
TEST(Import, NamingStandardFollowsMostOfTheNames) {
    struct Case {
        std::string_view what;
        std::vector<std::string> primary_keys;  // of the tables a, b, c
        std::vector<std::string> foreign_keys;  // of c to a, c to a again, c to b
        std::vector<std::string> indexes;       // on those keys' columns
        generators::NamingStandard want;
    };
    // In the case of two styles, pk_a and pk_c outvote a_b_pkey, and two fk_ names outvote
    // c_a2_fkey, so the prefixes win with empty suffixes. The last case expects a
    // default-constructed standard, although its names agree on a suffix.
    const Case cases[] = {
        {"the template's",
         {"pk_a", "pk_b", "pk_c"},
         {"fk_c_a", "fk_c_a_2", "fk_c_b"},
         {"ix_c_a_fk", "ix_c_a_2_fk", "ix_c_b_fk"},
         {{"PK_", ""}, {"FK_", ""}, {"IX_", "_FK"}}},
        {"suffixes",
         {"key_a_pk", "key_b_pk", "key_c_pk"},
         {"r_c_a_fkey", "r_c_a_2_fkey", "r_c_b_fkey"},
         {"i_c_a", "i_c_a_2", "i_c_b"},
         {{"KEY_", "_PK"}, {"R_", "_FKEY"}, {"I_", ""}}},
        {"the most common of two",
         {"pk_a", "a_b_pkey", "pk_c"},
         {"fk_c_a", "c_a2_fkey", "fk_c_b"},
         {"ix_c_a", "c_a2_idx", "ix_c_b"},
         {{"PK_", ""}, {"FK_", ""}, {"IX_", ""}}},
        {"PostgreSQL's own, which have no prefix",
         {"a_pkey", "b_pkey", "c_pkey"},
         {"c_a1_fkey", "c_a2_fkey", "c_b_fkey"},
         {"c_a1_idx", "c_a2_idx", "c_b_idx"},
         {}},
    };
    for (const Case& c : cases) {
        catalog::Schema s{.name = "public"};
        s.tables.push_back({.name = "a",
                            .columns = {column("id", "int8", true)},
                            .constraints = {primary_key(c.primary_keys[0], {"id"})}});
        s.tables.push_back({.name = "b",
                            .columns = {column("id", "int8", true)},
                            .constraints = {primary_key(c.primary_keys[1], {"id"})}});
        // Two of the keys point to a, so the second needs a number in names such as fk_c_a_2. The
        // columns are called a1 and a2 so that names made from columns, like c_a1_fkey, differ
        // from names made from tables.
        s.tables.push_back({.name = "c",
                            .columns = {column("id", "int8", true), column("a1", "int8"),
                                        column("a2", "int8"), column("b", "int8")},
                            .constraints = {primary_key(c.primary_keys[2], {"id"}),
                                            foreign_key(c.foreign_keys[0], "a1", "a", "id"),
                                            foreign_key(c.foreign_keys[1], "a2", "a", "id"),
                                            foreign_key(c.foreign_keys[2], "b", "b", "id")}});
        // Index i covers the column of foreign key i, which lets the importer see it as that key's
        // index and learn the index naming from it.
        s.indexes = {index_on(c.indexes[0], "c", "a1"), index_on(c.indexes[1], "c", "a2"),
                     index_on(c.indexes[2], "c", "b")};
        EXPECT_EQ(import_schema(s, k_type_map).naming, c.want) << c.what;
    }
}

TEST(Import, RelationshipsComeInTheOrderOfTheirColumns) {
    // A key that an install script added after the tables was made last.
    catalog::Schema s{.name = "public"};
    s.tables.push_back({.name = "a", .columns = {column("id", "int8", true)}});
    // The constraints are given as y then x, the reverse of the columns, so that keeping the
    // catalog's order would fail the test.
    s.tables.push_back({.name = "b",
                        .columns = {column("x", "int8"), column("y", "int8")},
                        .constraints = {foreign_key("fk_b_a_2", "y", "a", "id"),
                                        foreign_key("fk_b_a", "x", "a", "id")}});
    const ImportedSchema schema = import_schema(s, k_type_map);
    const ImportedTable& b = table_named(schema, "b");
    ASSERT_EQ(b.model.relationships.size(), 2u);
    // The order decides which relationship gets the number: with x first, the built names fit the
    // database, fk_b_a on x and fk_b_a_2 on y. In catalog order they would be swapped.
    EXPECT_EQ(b.model.relationships[0].source_attribute.scalar, "x");
    EXPECT_EQ(b.foreign_key_names, (std::vector<std::string>{"fk_b_a", "fk_b_a_2"}));
    // Neither has an index, which building adds.
    EXPECT_EQ(b.added, (std::vector<std::string>{
                           "the index IX_B_A on X, for the relationship to a",
                           "the index IX_B_A_2 on Y, for the relationship to a",
                       }));
    // What a build adds is kept in added and does not count as skipped, since nothing in the
    // database was lost.
    EXPECT_EQ(summary(schema.skipped), "nothing skipped");
}

// Two relationships to a told apart by roles, and two to b by a number, which is no role.
catalog::Schema roles_schema() {
    catalog::Schema s{.name = "public"};
    s.tables.push_back({.name = "a", .columns = {column("id", "int8", true)}});
    s.tables.push_back({.name = "b", .columns = {column("id", "int8", true)}});
    // Every foreign key has an index whose name ends in the same way, so nothing is left over to
    // skip and the index names can carry the roles too.
    s.tables.push_back({.name = "c",
                        .columns = {column("home", "int8"), column("work", "int8"),
                                    column("b1", "int8"), column("b2", "int8")},
                        .constraints = {foreign_key("fk_c_a_home", "home", "a", "id"),
                                        foreign_key("fk_c_a_work", "work", "a", "id"),
                                        foreign_key("fk_c_b", "b1", "b", "id"),
                                        foreign_key("fk_c_b_2", "b2", "b", "id")}});
    s.indexes = {index_on("ix_c_a_home", "c", "home"), index_on("ix_c_a_work", "c", "work"),
                 index_on("ix_c_b", "c", "b1"), index_on("ix_c_b_2", "c", "b2")};
    return s;
}

TEST(Import, RolesComeFromTheForeignKeyNames) {
    // Runs with four jobs, so the roles must also come out right when tables are mapped in
    // parallel.
    const ImportedSchema schema = import_schema(roles_schema(), k_type_map, 4);
    const ImportedTable& c = table_named(schema, "c");
    std::vector<std::string> roles;
    // Writes "-" for a relationship without a role, which keeps the positions in the list: the two
    // keys to b have to show up as having none, not vanish.
    for (const parser::Relationship& r : c.model.relationships)
        roles.push_back(r.role.is_text() ? r.role.scalar : "-");
    EXPECT_EQ(roles, (std::vector<std::string>{"home", "work", "-", "-"}));
    // The role takes the place of a number in built names, so the second key to a is FK_C_A_WORK
    // and not FK_C_A_2, which matches the database apart from case.
    EXPECT_EQ(c.names.foreign_keys[1].name, "FK_C_A_WORK");
    EXPECT_EQ(c.names.indexes[1].name, "IX_C_A_WORK");
    EXPECT_EQ(summary(schema.skipped), "nothing skipped");
    EXPECT_NE(model_text(c).find("    type: many-to-one\n    role: work\n"), std::string::npos);
}

// What is handed over while the others are mapped is each table once and whole: its roles and
// what building adds come last.
TEST(Import, HandsEachTableOverWhole) {
    // One job and four have to behave alike.
    for (const unsigned jobs : {1u, 4u}) {
        // The callback can run on several threads at once when there are four jobs, and they share
        // the map. The text is made before the lock is taken, so the lock covers just the
        // insertion.
        std::mutex mutex;
        std::map<std::string, std::vector<std::string>> handed;
        const ImportedSchema schema =
            import_schema(roles_schema(), k_type_map, jobs, [&](const ImportedTable& t) {
                const std::string text = model_text(t);
                const std::lock_guard lock(mutex);
                // Appends instead of assigning, so a table that is handed over twice leaves two
                // texts and fails the comparison below.
                handed[t.file_name].push_back(text);
            });
        ASSERT_EQ(handed.size(), schema.tables.size()) << jobs;
        // Compares the text seen during the callback with that of the finished table; a table
        // handed over before its roles were set would differ. A file that was never handed over
        // yields an empty list here, which also fails.
        for (const ImportedTable& t : schema.tables)
            EXPECT_EQ(handed[t.file_name], std::vector<std::string>{model_text(t)}) << jobs;
    }
}

// A default is kept if building the model gives the same expression again. current_timestamp
// builds LOCALTIMESTAMP for a type without time zone and CURRENT_TIMESTAMP for one with it, so the
// same expression is kept on one type and noted as skipped on the other.
TEST(Import, DefaultsAndIdentitiesComeBackOnlyAsBuildWritesThem) {
    struct Case {
        std::string type_name;
        std::optional<int> precision;
        std::string default_expression;
        catalog::Identity identity;
        std::string_view want;     // the default, or "identity"; empty for none
        std::string_view skipped;  // what the model file lists; empty for nothing
    };
    // The precisions 6 and 3 match TIMESTAMP(6) and TIMESTAMP(3) WITH TIME ZONE in k_types, so the
    // column type adds no note of its own and the skipped list shows the default or identity
    // alone.
    const Case cases[] = {
        {"timestamp", 6, "LOCALTIMESTAMP", catalog::Identity::none, "current_timestamp", ""},
        {"timestamp", 6, "CURRENT_TIMESTAMP", catalog::Identity::none, "",
         "column c: DEFAULT CURRENT_TIMESTAMP, where the model's current_timestamp builds "
         "LOCALTIMESTAMP"},
        {"timestamptz", 3, "CURRENT_TIMESTAMP", catalog::Identity::none, "current_timestamp", ""},
        {"timestamptz", 3, "LOCALTIMESTAMP", catalog::Identity::none, "",
         "column c: DEFAULT LOCALTIMESTAMP, where the model's current_timestamp builds "
         "CURRENT_TIMESTAMP"},
        {"timestamp", 6, "CURRENT_DATE", catalog::Identity::none, "current_date", ""},
        {"timestamp", 6, "now()", catalog::Identity::none, "", "column c: DEFAULT now()"},
        {"int8", {}, "", catalog::Identity::by_default, "identity", ""},
        {"int8",
         {},
         "",
         catalog::Identity::always,
         "identity",
         "column c: GENERATED ALWAYS AS IDENTITY, written as identity, which builds GENERATED BY "
         "DEFAULT AS IDENTITY"},
        {"text", {}, "", catalog::Identity::always, "", "column c: GENERATED ALWAYS AS IDENTITY"},
    };
    const generators::Statements with_standard(
        k_postgres,
        std::make_shared<const generators::TypeStandard>(
            generators::read_type_standard(k_types, "types.yml")),
        generators::Targets().version(k_postgres));
    for (const Case& c : cases) {
        Column col = column("c", c.type_name);
        col.precision = c.precision;
        col.default_expression = c.default_expression;
        col.identity = c.identity;
        catalog::Schema s{.name = "public"};
        s.tables.push_back({.name = "t", .columns = {col}});
        const ImportedSchema schema = import_schema(s, with_standard);
        const ImportedTable& t = schema.tables.at(0);
        const parser::Attribute& a = t.model.attributes.at(0);
        // An attribute with identity is reported as such before its default is looked at; the
        // identity cases give no default expression.
        EXPECT_EQ(a.identity ? std::string("identity") : a.default_value.scalar, c.want)
            << c.type_name << " " << c.default_expression;
        // Compares the whole list, so an extra note fails as well as a missing one.
        EXPECT_EQ(t.skipped, c.skipped.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{std::string(c.skipped)})
            << c.type_name << " " << c.default_expression;
    }
}

// The standard says which database type each logical type builds; logical_type has to run it
// backwards and say whether the result is exact.
TEST(LogicalType, GivesTheTypeBackThroughTheStandardInReverse) {
    const generators::Statements with_standard(
        k_postgres,
        std::make_shared<const generators::TypeStandard>(
            generators::read_type_standard(k_types, "types.yml")),
        generators::Targets().version(k_postgres));
    struct Case {
        std::string type_name;
        std::optional<int> length, precision, scale;
        char kind;
        bool array;
        std::string_view want;  // type, then the sizes written, then "exact" or the type built
    };
    // int8 fits both identifier and bigint, and the earlier entry wins. A numeric(12,0) is exact
    // without a written scale. When a size is absent, the otherwise type is matched, so plain text
    // and plain numeric are exact too.
    const Case cases[] = {
        {"int8", {}, {}, {}, 'b', false, "identifier exact"},
        {"varchar", 12, {}, {}, 'b', false, "text length 12 exact"},
        {"text", {}, {}, {}, 'b', false, "text exact"},
        {"numeric", {}, 12, 2, 'b', false, "decimal precision 12 scale 2 exact"},
        {"numeric", {}, 12, 0, 'b', false, "decimal precision 12 exact"},
        {"numeric", {}, {}, {}, 'b', false, "decimal exact"},
        {"timestamp", {}, 6, {}, 'b', false, "datetime exact"},
        {"timestamptz", {}, 3, {}, 'b', false, "moment exact"},
        {"bool", {}, {}, {}, 'b', false, "flag exact"},
        {"int2", {}, {}, {}, 'b', false, "small exact"},
        // Types that no logical type gives back take the closest, with the sizes it reads.
        {"timestamp", {}, {}, {}, 'b', false, "datetime as TIMESTAMP(6)"},
        {"timestamptz", {}, 6, {}, 'b', false, "moment as TIMESTAMP(3) WITH TIME ZONE"},
        {"bpchar", 2, {}, {}, 'b', false, "text length 2 as VARCHAR(2)"},
        {"uuid", {}, {}, {}, 'b', false, "text as TEXT"},
        {"float8", {}, {}, {}, 'b', false, "text as TEXT"},
        // A domain's base type, an enum's and an array's text, never exactly.
        {"int4", {}, {}, {}, 'd', false, "whole as INTEGER"},
        {"mood", {}, {}, {}, 'e', false, "text as TEXT"},
        {"_int4", {}, {}, {}, 'b', true, "text as TEXT"},
    };
    for (const Case& c : cases) {
        catalog::Column column{.name = "c",
                               .type = c.type_name,
                               .type_name = c.type_name,
                               .type_schema = "pg_catalog",
                               .type_kind = c.kind,
                               .array = c.array,
                               .length = c.length,
                               .precision = c.precision,
                               .scale = c.scale};
        const LogicalType got = logical_type(with_standard, column);
        // Builds one line from the result, for instance "text length 2 as VARCHAR(2)" for
        // bpchar(2), so that a single comparison covers type, sizes and exactness.
        std::string seen = got.attribute.type.scalar;
        // Holding pointers avoids copying the attributes' values and gives the three pairs one
        // common type, which the braced list needs.
        for (const auto& [key, value] : {std::pair{"length", &got.attribute.length},
                                         std::pair{"precision", &got.attribute.precision},
                                         std::pair{"scale", &got.attribute.scale}}) {
            if (!value->is_null())
                seen += std::string(" ") + key + " " + value->scalar;
        }
        // For an inexact match it shows what would be built instead, which is how a plain
        // timestamp is seen to turn into TIMESTAMP(6).
        seen += got.exact ? " exact" : " as " + with_standard.column_type(got.attribute);
        EXPECT_EQ(seen, c.want) << c.type_name;
    }
    // Without a standard, through the type map.
    catalog::Column column{.name = "c", .type = "bigint", .type_name = "int8"};
    EXPECT_EQ(logical_type(k_type_map, column).attribute.type.scalar, "identifier");
    // The display type still says bigint, so the expected text type also shows that the mapping
    // goes by type_name.
    column.type_name = "varchar";
    column.length = 12;
    const LogicalType text = logical_type(k_type_map, column);
    EXPECT_EQ(text.attribute.type.scalar, "text");
    // The type map builds TEXT, which has no length, so the 12 is dropped and the match counts as
    // inexact.
    EXPECT_TRUE(text.attribute.length.is_null());
    EXPECT_FALSE(text.exact);
}

}  // namespace
}  // namespace morvane::importer
