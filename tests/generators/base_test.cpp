/*
 * The tests turn logical models into SQL and compare names, column types, metadata and whole
 * scripts with expected text for Oracle, Snowflake, PostgreSQL and SQL Server. Small helpers build
 * the models by hand, or parse them from text where an error has to carry a position. Plain tests
 * pin down one dialect's exact output, while the parameterized fixture runs the shared behaviour
 * once for each row of dialect_cases and fills in that row's type names. The last test covers the
 * statements that alter a schema already deployed. Generators are built afresh where needed, so no
 * test depends on another's state.
 */
#include "generators/base.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <span>

#include "error.hpp"
#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/registry.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"

namespace morvane::generators {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to sit in the
// namespace of the types they print, outside the unnamed namespace below. Without them a failed
// comparison would show raw bytes instead of fields. The comment goes through PrintToString, which
// puts it in quotes, so an empty or blank one can still be seen.
void PrintTo(const ColumnInfo& c, std::ostream* os) {
    *os << "{" << c.name << ", " << c.type << ", nullable " << c.nullable << ", key "
        << c.primary_key << ", " << ::testing::PrintToString(c.comment) << "}";
}
void PrintTo(const ForeignKeyInfo& f, std::ostream* os) {
    *os << "{" << f.name << ", " << f.column << ", " << f.reference_table << ", "
        << f.reference_column << "}";
}
void PrintTo(const IndexInfo& i, std::ostream* os) {
    *os << "{" << i.name << ", " << i.table << ", " << i.column << "}";
}
// PrintToString on the vectors calls the overloads above for each element, so a mismatch in one
// nested column, key or index can be read in the output.
void PrintTo(const TableInfo& t, std::ostream* os) {
    *os << "{" << t.table_name << ", " << ::testing::PrintToString(t.columns) << ", "
        << ::testing::PrintToString(t.primary_keys) << ", "
        << ::testing::PrintToString(t.foreign_keys) << ", " << ::testing::PrintToString(t.indexes)
        << ", " << t.primary_key_name << ", " << ::testing::PrintToString(t.comment) << "}";
}

namespace {

using parser::Attribute;
using parser::LogicalModel;
using parser::Relationship;
using yaml::Kind;
using yaml::Value;

Value txt(std::string_view s) {
    return Value::make_text(std::string(s));
}
// Builds a value of a kind other than text while keeping its spelling, because the error messages
// quote what was written: scalar(Kind::integer, "2024") is reported as the number 2024.
Value scalar(Kind kind, std::string_view written) {
    Value v;
    v.kind = kind;
    v.scalar = written;
    return v;
}
// The spelling is stored beside the truth value since YAML has several words for one boolean; the
// message for boolean(false, "No") names both false and "No".
Value boolean(bool b, std::string_view written) {
    Value v = Value::make_boolean(b);
    v.scalar = written;
    return v;
}
// The entries are taken by value so that each one can be moved into the mapping, which keeps them
// in the order given.
Value mapping(std::vector<std::pair<std::string, Value>> entries) {
    yaml::Mapping m;
    for (auto& [k, v] : entries)
        m.push_back({txt(k), std::move(v)});
    return Value::make_mapping(std::move(m));
}

text::OrderedMap abbreviation_map(std::vector<std::pair<std::string, std::string>> entries) {
    text::OrderedMap map;
    for (auto& [term, abbreviation] : entries)
        map.set(term, abbreviation);
    return map;
}

// The defaults describe an optional text column outside the key. A default description is a null
// value, which is no error and yields an empty comment, so callers pass one only when the comment
// matters.
Attribute attribute(std::string_view name, std::string_view type = "text", bool required = false,
                    bool key = false, Value description = {}) {
    return Attribute{.name = txt(name),
                     .type = txt(type),
                     .required = required,
                     .primary_key = key,
                     .description = std::move(description)};
}

// Source and target default to null values, for which the generator puts in its default column ID.
// The relationship type is the same for every model built here, so none of these tests shows an
// effect of it.
Relationship relationship(std::string_view entity, Value source = {}, Value target = {}) {
    return Relationship{.entity = txt(entity),
                        .type = txt("many-to-one"),
                        .source_attribute = std::move(source),
                        .target_attribute = std::move(target)};
}

// The shared example mixes spellings so that name conversion is exercised: fullName becomes
// FULL_NAME, "email address" becomes EMAIL_ADDRESS and is-active becomes IS_ACTIVE. One
// relationship names both of its columns, the other leaves out the target and so refers to ID.
// Many expected scripts and some index positions below depend on the order of these attributes, so
// a change here reaches most of the tests.
LogicalModel customer_model() {
    LogicalModel m;
    m.entity_name = "Customer";
    m.description = txt("A person or company that places orders");
    m.attributes = {
        attribute("customer_id", "identifier", true, true, txt("Surrogate key")),
        attribute("fullName", "text", true, false, txt("Customer's legal name")),
        attribute("email address", "text"),
        attribute("is-active", "boolean"),
        attribute("country_code", "text", true),
        attribute("segment_id", "identifier"),
        attribute("created_at", "datetime", false, false, txt("Moment of registration")),
    };
    m.relationships = {
        relationship("Country", txt("country_code"), txt("code")),
        relationship("Segment", txt("segment_id")),
    };
    return m;
}

// Opens the generator's internal operations to the tests; PostgreSQL unless told otherwise.
class Probe : public BaseGenerator {
  public:
    // The defaults allow a bare Probe() where the dialect is of no interest, while the type tables
    // pass their dialect as the third argument.
    explicit Probe(text::OrderedMap abbreviations = {}, const NamingStandard& naming = {},
                   const Dialect& dialect = k_postgres)
        : BaseGenerator(dialect, std::move(abbreviations), naming) {}
    using BaseGenerator::map_type;
};

BaseGenerator postgres(text::OrderedMap abbreviations = {}, const NamingStandard& naming = {}) {
    return BaseGenerator(k_postgres, std::move(abbreviations), naming);
}

TEST(BaseGenerator, WorkedExampleScriptInPostgres) {
    // The script runs in a fixed order: the table with its key constraints, then comments, then
    // indexes, since the later statements refer to the table. Columns without a description, such
    // as EMAIL_ADDRESS, get no comment statement, and the quote in "Customer's" is doubled. The
    // segment relationship has no target attribute, hence SEGMENT(ID).
    EXPECT_EQ(postgres().script(customer_model()), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID BIGINT NOT NULL,
    FULL_NAME TEXT NOT NULL,
    EMAIL_ADDRESS TEXT,
    IS_ACTIVE BOOLEAN,
    COUNTRY_CODE TEXT NOT NULL,
    SEGMENT_ID BIGINT,
    CREATED_AT TIMESTAMP,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
COMMENT ON TABLE CUSTOMER IS 'A person or company that places orders';
COMMENT ON COLUMN CUSTOMER.CUSTOMER_ID IS 'Surrogate key';
COMMENT ON COLUMN CUSTOMER.FULL_NAME IS 'Customer''s legal name';
COMMENT ON COLUMN CUSTOMER.CREATED_AT IS 'Moment of registration';
CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
CREATE INDEX IX_CUSTOMER_SEGMENT ON CUSTOMER(SEGMENT_ID);
)");
}

TEST(OracleGenerator, WorkedExampleScript) {
    // Apart from the column types the text equals the PostgreSQL script. Oracle's table gives
    // datetime the same type as text, so CREATED_AT comes out as VARCHAR2(255).
    EXPECT_EQ(BaseGenerator(k_oracle).script(customer_model()), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID NUMBER NOT NULL,
    FULL_NAME VARCHAR2(255) NOT NULL,
    EMAIL_ADDRESS VARCHAR2(255),
    IS_ACTIVE NUMBER(1),
    COUNTRY_CODE VARCHAR2(255) NOT NULL,
    SEGMENT_ID NUMBER,
    CREATED_AT VARCHAR2(255),
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
COMMENT ON TABLE CUSTOMER IS 'A person or company that places orders';
COMMENT ON COLUMN CUSTOMER.CUSTOMER_ID IS 'Surrogate key';
COMMENT ON COLUMN CUSTOMER.FULL_NAME IS 'Customer''s legal name';
COMMENT ON COLUMN CUSTOMER.CREATED_AT IS 'Moment of registration';
CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
CREATE INDEX IX_CUSTOMER_SEGMENT ON CUSTOMER(SEGMENT_ID);
)");
}

// Snowflake creates no index on a standard table, so its script has none and neither has its page.
TEST(SnowflakeGenerator, WorkedExampleScript) {
    const BaseGenerator g(k_snowflake);
    EXPECT_EQ(g.script(customer_model()), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID NUMBER NOT NULL,
    FULL_NAME VARCHAR(255) NOT NULL,
    EMAIL_ADDRESS VARCHAR(255),
    IS_ACTIVE BOOLEAN,
    COUNTRY_CODE VARCHAR(255) NOT NULL,
    SEGMENT_ID NUMBER,
    CREATED_AT TIMESTAMP_NTZ,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
COMMENT ON TABLE CUSTOMER IS 'A person or company that places orders';
COMMENT ON COLUMN CUSTOMER.CUSTOMER_ID IS 'Surrogate key';
COMMENT ON COLUMN CUSTOMER.FULL_NAME IS 'Customer''s legal name';
COMMENT ON COLUMN CUSTOMER.CREATED_AT IS 'Moment of registration';
)");
    // The metadata is checked as well as the script, since a page built from get_indexes would
    // otherwise list indexes that the script does not create.
    EXPECT_EQ(g.get_indexes(customer_model()), std::vector<IndexInfo>{});
}

TEST(SqlServerGenerator, WorkedExampleScript) {
    // Descriptions become extended properties, which are addressed by schema, table and column.
    // The schema is held in a variable declared once ahead of the calls, and each call that
    // follows reads it. The literals carry the N prefix for Unicode text.
    EXPECT_EQ(BaseGenerator(k_sqlserver).script(customer_model()), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID BIGINT NOT NULL,
    FULL_NAME VARCHAR(255) NOT NULL,
    EMAIL_ADDRESS VARCHAR(255),
    IS_ACTIVE BIT,
    COUNTRY_CODE VARCHAR(255) NOT NULL,
    SEGMENT_ID BIGINT,
    CREATED_AT DATETIME2,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
DECLARE @schema sysname = SCHEMA_NAME();
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'A person or company that places orders', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Surrogate key', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'CUSTOMER_ID';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Customer''s legal name', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'FULL_NAME';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Moment of registration', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'CREATED_AT';
CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
CREATE INDEX IX_CUSTOMER_SEGMENT ON CUSTOMER(SEGMENT_ID);
)");
}

// The database refuses a second index on a column list that one has already: the primary key's,
// or an earlier index's.
TEST(OracleGenerator, LeavesOutIndexesThatExistAlready) {
    // ITEM and BATCH are not among the attributes, yet the relationships using them still produce
    // foreign keys and indexes: the generator does not require a source column to be declared.
    LogicalModel m;
    m.entity_name = "Line";
    m.attributes = {attribute("id", "identifier", true, true)};
    m.relationships = {
        relationship("Order"),                 // on ID, the whole primary key
        relationship("Product", txt("item")),  // kept
        relationship("Stock", txt("item")),    // ITEM again
        relationship("Batch", txt("batch")),   // kept
    };
    // Of four relationships two indexes remain. ORDER falls back to ID, which the primary key
    // already covers, and STOCK repeats the ITEM column that PRODUCT has taken. The first index on
    // a column wins, so the order of the relationships decides which name survives.
    const std::vector<IndexInfo> want = {{"IX_LINE_PRODUCT", "LINE", "ITEM"},
                                         {"IX_LINE_BATCH", "LINE", "BATCH"}};
    EXPECT_EQ(BaseGenerator(k_oracle).get_indexes(m), want);
    // Leaving out an index does not touch the constraints: all four foreign keys are still in the
    // table statement.
    EXPECT_EQ(BaseGenerator(k_oracle).script(m), R"(CREATE TABLE LINE (
    ID NUMBER NOT NULL,
    CONSTRAINT PK_LINE PRIMARY KEY (ID),
    CONSTRAINT FK_LINE_ORDER FOREIGN KEY (ID) REFERENCES ORDER(ID),
    CONSTRAINT FK_LINE_PRODUCT FOREIGN KEY (ITEM) REFERENCES PRODUCT(ID),
    CONSTRAINT FK_LINE_STOCK FOREIGN KEY (ITEM) REFERENCES STOCK(ID),
    CONSTRAINT FK_LINE_BATCH FOREIGN KEY (BATCH) REFERENCES BATCH(ID)
);
CREATE INDEX IX_LINE_PRODUCT ON LINE(ITEM);
CREATE INDEX IX_LINE_BATCH ON LINE(BATCH);
)");
    // These two dialects keep one index for each relationship, duplicates included, so the filter
    // has to remain tied to Oracle's rule.
    EXPECT_EQ(BaseGenerator(k_postgres).get_indexes(m).size(), 4u);
    EXPECT_EQ(BaseGenerator(k_sqlserver).get_indexes(m).size(), 4u);

    // One column of a primary key of two is no index on its own.
    m.attributes.push_back(attribute("item", "identifier", true, true));
    // The primary key is now (ID, ITEM). The index on ID alone differs from that list, so
    // IX_LINE_ORDER comes back, in its relationship's place before the others. STOCK stays out
    // because PRODUCT still has an index on ITEM.
    EXPECT_EQ(BaseGenerator(k_oracle).get_indexes(m),
              (std::vector<IndexInfo>{{"IX_LINE_ORDER", "LINE", "ID"}, want[0], want[1]}));
}

// How each database reads the literal back: PostgreSQL (standard strings) and Oracle take every
// character but the doubled quote as it is; Snowflake reads backslash escapes; T-SQL drops a
// backslash together with the line break after it.
TEST(BaseGenerator, StringLiteralsOfEachDialect) {
    struct Case {
        std::string_view in;
        std::string_view standard, snowflake, sqlserver;
    };
    // The inputs are C++ literals, so "\\" stands for one backslash. Take a, backslash, line feed,
    // b: Snowflake gets the backslash doubled. SQL Server gets two backslashes and two line feeds;
    // on reading, the second backslash vanishes with the first line feed, which leaves the
    // original text. With a carriage return and line feed the same extra backslash and line feed
    // go in front of the pair. A backslash followed by a space is no continuation, so SQL Server's
    // literal leaves it alone.
    const Case cases[] = {
        {"plain", "'plain'", "'plain'", "N'plain'"},
        {"It's", "'It''s'", "'It''s'", "N'It''s'"},
        {"C:\\new", "'C:\\new'", "'C:\\\\new'", "N'C:\\new'"},
        {"ends in \\", "'ends in \\'", "'ends in \\\\'", "N'ends in \\'"},
        {"\\'", "'\\'''", "'\\\\'''", "N'\\'''"},
        {"a\\\nb", "'a\\\nb'", "'a\\\\\nb'", "N'a\\\\\n\nb'"},
        {"a\\\r\nb", "'a\\\r\nb'", "'a\\\\\r\nb'", "N'a\\\\\n\r\nb'"},
        {"a\\ \nb", "'a\\ \nb'", "'a\\\\ \nb'", "N'a\\ \nb'"},
        {"Straße 名前 ’", "'Straße 名前 ’'", "'Straße 名前 ’'", "N'Straße 名前 ’'"},
        {"", "''", "''", "N''"},
    };
    for (const Case& c : cases) {
        // PostgreSQL and Oracle share one expected column, so a change to the escaping of either
        // has to split that column first.
        EXPECT_EQ(BaseGenerator(k_postgres).string_literal(c.in), c.standard) << c.in;
        EXPECT_EQ(BaseGenerator(k_oracle).string_literal(c.in), c.standard) << c.in;
        EXPECT_EQ(BaseGenerator(k_snowflake).string_literal(c.in), c.snowflake) << c.in;
        EXPECT_EQ(BaseGenerator(k_sqlserver).string_literal(c.in), c.sqlserver) << c.in;
    }
}

TEST(BaseGenerator, WorkedExampleMetadata) {
    const BaseGenerator g = postgres();
    const LogicalModel m = customer_model();
    EXPECT_EQ(g.get_table_name(m), "CUSTOMER");
    // The fields are name, type, nullable, key and comment. Nullable is the opposite of the
    // attribute's required flag: COUNTRY_CODE is required and gives false, SEGMENT_ID is not and
    // gives true. Comments are held as plain text here, with the quote in "Customer's" still
    // single; doubling happens when the SQL literal is made.
    const std::vector<ColumnInfo> columns = {
        {"CUSTOMER_ID", "BIGINT", false, true, "Surrogate key"},
        {"FULL_NAME", "TEXT", false, false, "Customer's legal name"},
        {"EMAIL_ADDRESS", "TEXT", true, false, ""},
        {"IS_ACTIVE", "BOOLEAN", true, false, ""},
        {"COUNTRY_CODE", "TEXT", false, false, ""},
        {"SEGMENT_ID", "BIGINT", true, false, ""},
        {"CREATED_AT", "TIMESTAMP", true, false, "Moment of registration"},
    };
    EXPECT_EQ(g.get_columns(m), columns);
    EXPECT_EQ(g.get_primary_keys(m), std::vector<std::string>{"CUSTOMER_ID"});
    // Each entry holds the constraint name, the local column, the referenced table and the
    // referenced column.
    const std::vector<ForeignKeyInfo> keys = {
        {"FK_CUSTOMER_COUNTRY", "COUNTRY_CODE", "COUNTRY", "CODE"},
        {"FK_CUSTOMER_SEGMENT", "SEGMENT_ID", "SEGMENT", "ID"},
    };
    EXPECT_EQ(g.get_foreign_keys(m), keys);
    const std::vector<IndexInfo> indexes = {
        {"IX_CUSTOMER_COUNTRY", "CUSTOMER", "COUNTRY_CODE"},
        {"IX_CUSTOMER_SEGMENT", "CUSTOMER", "SEGMENT_ID"},
    };
    EXPECT_EQ(g.get_indexes(m), indexes);
}

TEST(BaseGenerator, StringLiteralDoublesQuotesOnly) {
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    // Two quotes on their own become six: each is doubled, which makes four, and the enclosing
    // pair adds two. Line breaks, backslashes, double quotes and backticks pass through unchanged
    // in the PostgreSQL form that Probe uses by default.
    const Case cases[] = {
        {"Customer's name", "'Customer''s name'"},
        {"''", "''''''"},
        {"no quotes", "'no quotes'"},
        {"line\nbreak \\ \"double\" `tick` ’", "'line\nbreak \\ \"double\" `tick` ’'"},
        {"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Probe().string_literal(c.in), c.want) << c.in;
}

// A smaller model for the naming tests, with one key and one relationship, so each kind of
// generated name occurs exactly once.
LogicalModel customer_to_country() {
    LogicalModel m;
    m.entity_name = "Customer";
    m.attributes = {attribute("customer_id", "identifier", true, true)};
    m.relationships = {relationship("Country", txt("country_code"), txt("code"))};
    return m;
}

TEST(BaseGenerator, DefaultNaming) {
    const BaseGenerator g = postgres();
    // An Affixes value is a prefix and a suffix; the suffixes are empty unless a naming standard
    // sets them.
    EXPECT_EQ(g.naming().primary_key, (Affixes{"PK_", ""}));
    EXPECT_EQ(g.naming().foreign_key, (Affixes{"FK_", ""}));
    EXPECT_EQ(g.naming().index, (Affixes{"IX_", ""}));
    const LogicalModel m = customer_to_country();
    EXPECT_EQ(g.get_foreign_keys(m)[0].name, "FK_CUSTOMER_COUNTRY");
    EXPECT_EQ(g.get_indexes(m)[0].name, "IX_CUSTOMER_COUNTRY");
}

TEST(BaseGenerator, NamingStandard) {
    // The affixes wrap a stem that is the table name, followed for keys and indexes of a
    // relationship by the related table. For the index that is idx_ + CUSTOMER_COUNTRY + _i,
    // written in capitals as IDX_CUSTOMER_COUNTRY_I. The foreign key comes out with FK_ in front
    // as well as the configured _fk behind.
    const BaseGenerator g =
        postgres({}, read_naming_standard(mapping({
                         {"primary_key", mapping({{"prefix", txt("pk_")}})},
                         {"foreign_key", mapping({{"prefix", txt("")}, {"suffix", txt("_fk")}})},
                         {"index", mapping({{"prefix", txt("idx_")}, {"suffix", txt("_i")}})},
                     })));
    EXPECT_EQ(g.script(customer_to_country()), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID BIGINT NOT NULL,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY_FK FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE)
);
CREATE INDEX IDX_CUSTOMER_COUNTRY_I ON CUSTOMER(COUNTRY_CODE);
)");
    EXPECT_EQ(g.naming().primary_key.prefix, "pk_");  // held as written, upper-cased only in names
    EXPECT_EQ(g.naming().foreign_key.suffix, "_fk");
}

TEST(BaseGenerator, GenerateWritesTheScriptAndCreatesFolders) {
    testing::TempDir dir;
    const BaseGenerator g = postgres();
    const LogicalModel m = customer_model();
    // None of the three folders below the temporary directory exists yet, so generate has to
    // create the whole chain before it can write the file. It returns the path it was given.
    const std::filesystem::path path = dir.path() / "target" / "postgres" / "sub" / "customer.sql";
    EXPECT_EQ(g.generate(m, path), path);
    EXPECT_EQ(testing::read_file(path), g.script(m));
}

TEST(BaseGenerator, GenerateReplacesALongerFileWhole) {
    testing::TempDir dir;
    // The old file has 10001 bytes and the new script 20. If the file were overwritten in place
    // without being cut or replaced, the tail of x characters would remain and the comparison
    // would fail.
    const std::filesystem::path path =
        dir.write("target/postgres/x.sql", std::string(10000, 'x') + "\n");
    LogicalModel m;
    m.entity_name = "x";
    EXPECT_EQ(postgres().generate(m, path), path);
    EXPECT_EQ(testing::read_file(path), "CREATE TABLE X (\n);\n");
}

// One row of expectations for a dialect. The key serves both as the lookup name in the registry
// and as the suffix of the test name, so it has to be a registered dialect and may hold only
// characters that GoogleTest accepts in names.
struct DialectCase {
    std::string_view key;
    std::string_view identifier, text, boolean, integer, date, datetime;
};

// Each row makes every parameterized test below run for one more dialect. The values follow the
// field order of DialectCase: identifier, text, boolean, integer, date, datetime.
const DialectCase dialect_cases[] = {
    {"oracle", "NUMBER", "VARCHAR2(255)", "NUMBER(1)", "NUMBER", "VARCHAR2(255)", "VARCHAR2(255)"},
    {"snowflake", "NUMBER", "VARCHAR(255)", "BOOLEAN", "INTEGER", "DATE", "TIMESTAMP_NTZ"},
    {"postgres", "BIGINT", "TEXT", "BOOLEAN", "INTEGER", "DATE", "TIMESTAMP"},
    {"sqlserver", "BIGINT", "VARCHAR(255)", "BIT", "INT", "DATE", "DATETIME2"},
};

// Behaviour shared by all dialects; expected scripts name their types by {identifier}, {text},
// {boolean} and {datetime}.
class Dialects : public ::testing::TestWithParam<DialectCase> {
  protected:
    // Goes through the registry instead of naming a dialect constant, so the lookup by key is
    // tested along the way. The result is dereferenced at once, so each key in dialect_cases must
    // be one that find_dialect knows.
    std::unique_ptr<BaseGenerator> make(const text::OrderedMap& abbreviations = {},
                                        const NamingStandard& naming = {}) const {
        return find_dialect(GetParam().key)->make(abbreviations, naming);
    }
    // Replaces each placeholder with this dialect's type name. After a replacement the search
    // resumes behind the inserted text, so nothing just inserted is scanned again for the same
    // placeholder. For "{text}" at position 0 in Oracle, the 13 characters of VARCHAR2(255) go in
    // and the search continues at 13.
    std::string expand(std::string_view pattern) const {
        const std::pair<std::string_view, std::string_view> types[] = {
            {"{identifier}", GetParam().identifier},
            {"{text}", GetParam().text},
            {"{boolean}", GetParam().boolean},
            {"{datetime}", GetParam().datetime},
        };
        std::string out(pattern);
        for (const auto& [from, to] : types) {
            for (std::size_t at = out.find(from); at != std::string::npos;
                 at = out.find(from, at + to.size())) {
                out.replace(at, from.size(), to);
            }
        }
        return out;
    }
    std::string script(const LogicalModel& m) const { return make()->script(m); }
    // The CREATE TABLE statement alone, with every foreign key: the same shape in every dialect.
    std::string table_statement(const LogicalModel& m) const {
        // The generator is kept in a local because both calls use it. Comments and indexes are
        // left out here because their form differs between dialects, which would keep the tests
        // from sharing one expected text.
        const auto g = make();
        const TableInfo t = g->get_table(m);
        return g->create_table_statement(t, t.foreign_keys);
    }
    // `want`, or nothing in a dialect that creates no indexes.
    std::vector<IndexInfo> created(std::vector<IndexInfo> want) const {
        // The rule is read from the dialect itself, so tests can state the full list of indexes
        // once and expect an empty one where the dialect creates none. Oracle's removal of
        // duplicates is not modelled, so the models compared this way must use a different column
        // for each relationship.
        if (find_dialect(GetParam().key)->indexes == IndexRule::none)
            want.clear();
        return want;
    }
};

// DialectCase belongs to the unnamed namespace, so its printer has to be declared here for the
// lookup to find it. The key is enough to identify a row.
void PrintTo(const DialectCase& c, std::ostream* os) {
    *os << c.key;
}

// The lambda replaces the numeric suffix with the key, so a failure reads, for example,
// All/Dialects.EmptyEntity/oracle.
INSTANTIATE_TEST_SUITE_P(All, Dialects, ::testing::ValuesIn(dialect_cases),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_P(Dialects, WorkedExampleTableDiffersOnlyInTypes) {
    EXPECT_EQ(table_statement(customer_model()), expand(R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID {identifier} NOT NULL,
    FULL_NAME {text} NOT NULL,
    EMAIL_ADDRESS {text},
    IS_ACTIVE {boolean},
    COUNTRY_CODE {text} NOT NULL,
    SEGMENT_ID {identifier},
    CREATED_AT {datetime},
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
)"));
}

TEST_P(Dialects, ColumnTypesAreThoseOfTheScript) {
    const std::vector<ColumnInfo> columns = make()->get_columns(customer_model());
    // The size is asserted before the fixed positions below are read, since a shorter vector would
    // make them out of range. Positions 0, 1, 3 and 6 are the first identifier, text, boolean and
    // datetime columns of the example model.
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_EQ(columns[0].type, GetParam().identifier);
    EXPECT_EQ(columns[1].type, GetParam().text);
    EXPECT_EQ(columns[3].type, GetParam().boolean);
    EXPECT_EQ(columns[6].type, GetParam().datetime);
}

TEST_P(Dialects, EmptyEntity) {
    // An entity with nothing but a name is still a valid model: the parentheses stay empty,
    // without a stray comma or constraint, and no further statement follows.
    LogicalModel m;
    m.entity_name = "Audit Log";
    EXPECT_EQ(script(m), "CREATE TABLE AUDIT_LOG (\n);\n");
}

TEST_P(Dialects, RelationshipsWithoutAttributes) {
    // The default column applies although the model declares no attribute called id. The entity
    // name is split at the capital, so OrderLine becomes ORDER_LINE, also inside the constraint
    // names.
    LogicalModel m;
    m.entity_name = "OrderLine";
    m.relationships = {
        relationship("Order"),                      // neither column given: both ID
        relationship("Product", txt(""), txt("")),  // empty texts take the default as well
    };
    EXPECT_EQ(table_statement(m), R"(CREATE TABLE ORDER_LINE (
    CONSTRAINT FK_ORDER_LINE_ORDER FOREIGN KEY (ID) REFERENCES ORDER(ID),
    CONSTRAINT FK_ORDER_LINE_PRODUCT FOREIGN KEY (ID) REFERENCES PRODUCT(ID)
);
)");
}

TEST_P(Dialects, DefaultColumnTakesTheAbbreviationOfId) {
    LogicalModel m;
    m.entity_name = "Line";
    m.relationships = {relationship("Order")};
    // The default is treated like a written column name "id", so the abbreviation key replaces it
    // on both sides of the reference and is put in capitals like other names.
    const auto g = make(abbreviation_map({{"id", "key"}}));
    EXPECT_EQ(g->get_foreign_keys(m),
              (std::vector<ForeignKeyInfo>{{"FK_LINE_ORDER", "KEY", "ORDER", "KEY"}}));
}

TEST_P(Dialects, NoKeyAndSeveralKeys) {
    LogicalModel m;
    m.entity_name = "note";
    m.attributes = {attribute("body", "text", true)};
    EXPECT_EQ(script(m), expand("CREATE TABLE NOTE (\n    BODY {text} NOT NULL\n);\n"));

    // The same model object is reused with a new name and new attributes. LINE_NO belongs to the
    // key but is not required, so it has no NOT NULL of its own; the column line follows the
    // required flag alone. Key columns are listed in the order of their attributes.
    m.entity_name = "order_line";
    m.attributes = {
        attribute("order_id", "identifier", true, true), attribute("quantity", "text"),
        attribute("line_no", "identifier", false, true),  // a key that is not required
    };
    EXPECT_EQ(script(m), expand(R"(CREATE TABLE ORDER_LINE (
    ORDER_ID {identifier} NOT NULL,
    QUANTITY {text},
    LINE_NO {identifier},
    CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO)
);
)"));
    EXPECT_EQ(make()->get_primary_keys(m), (std::vector<std::string>{"ORDER_ID", "LINE_NO"}));
}

TEST_P(Dialects, UnknownAndMissingTypesTakeTheDefault) {
    LogicalModel m;
    m.entity_name = "t";
    // Type names are matched exactly, so "Text" with a capital is as unknown as uuid. A missing
    // type and the number 5 also take the text type instead of raising an error, unlike names and
    // descriptions, which are refused when they are numbers.
    m.attributes = {attribute("a", "Text"), attribute("b", "uuid"), attribute("c", "")};
    m.attributes.push_back(Attribute{.name = txt("d"), .type = Value{}});
    m.attributes.push_back(Attribute{.name = txt("e"), .type = scalar(Kind::integer, "5")});
    for (const ColumnInfo& c : make()->get_columns(m)) {
        EXPECT_EQ(c.type, GetParam().text) << c.name;
    }
}

TEST_P(Dialects, WhichDescriptionsBecomeComments) {
    LogicalModel m;
    m.entity_name = "t";
    m.description = txt("It's\n'quoted'");
    // A comment of blanks is kept as it stands, spaces included, while an empty or null
    // description gives an empty string. The last entry holds a backslash and double quotes to
    // show that the text is neither trimmed nor escaped at this stage.
    m.attributes = {
        attribute("empty", "text", false, false, txt("")),
        attribute("blank", "text", false, false, txt("   ")),
        attribute("none", "text", false, false, Value{}),
        attribute("raw", "text", false, false, txt(" \\n \"x\" ")),
    };
    const auto g = make();
    TableInfo t = g->get_table(m);
    EXPECT_EQ(t.comment, "It's\n'quoted'");
    std::vector<std::string> comments;
    for (const ColumnInfo& c : t.columns)
        comments.push_back(c.comment);
    EXPECT_EQ(comments, (std::vector<std::string>{"", "   ", "", " \\n \"x\" "}));
    const std::string statements = g->comment_statements(t);
    // The column name appears in one of two forms: in quotes as a procedure argument for SQL
    // Server, or between a dot and a space in COMMENT ON COLUMN T.BLANK IS. Each probe belongs to
    // one form, and the condition skips those of the other, so two of the four are checked for
    // each dialect.
    for (std::string_view column : {"'BLANK'", ".BLANK ", "'RAW'", ".RAW "}) {
        const bool extended = g->dialect().comments == CommentForm::extended_property;
        if (column.starts_with('\'') == extended) {
            EXPECT_NE(statements.find(column), std::string::npos) << column;
        }
    }
    // Columns with an empty comment must not be mentioned at all, so a search for their names is
    // enough.
    EXPECT_EQ(statements.find("EMPTY"), std::string::npos);
    EXPECT_EQ(statements.find("NONE"), std::string::npos);

    // Clearing the comments of a table already built shows that comment_statements works from the
    // TableInfo it is given and returns an empty string when there is nothing to say.
    t.comment.clear();
    for (ColumnInfo& c : t.columns)
        c.comment.clear();
    EXPECT_EQ(g->comment_statements(t), "");
    m.description = txt("");
    m.attributes.clear();
    EXPECT_EQ(script(m), "CREATE TABLE T (\n);\n");
}

// Builds one relationship for each related name, each with its own source column. There are three
// column names to choose from, so a list of more than three would read past the end of the array.
LogicalModel customer_with_countries(std::vector<std::string_view> related) {
    LogicalModel m;
    m.entity_name = "Customer";
    const std::string_view columns[] = {"billing_country", "delivery_country", "home_country"};
    for (std::size_t i = 0; i < related.size(); ++i) {
        m.relationships.push_back(relationship(related[i], txt(columns[i]), txt("code")));
    }
    return m;
}

TEST_P(Dialects, RepeatedRelationshipsGetNumberedNames) {
    // Repeats are recognised by the converted name, so "Country" and "country" count as the same
    // table. The first keeps the plain name and the numbers start at 2.
    const LogicalModel m = customer_with_countries({"Country", "Country", "country"});
    EXPECT_EQ(table_statement(m), R"(CREATE TABLE CUSTOMER (
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (BILLING_COUNTRY) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_COUNTRY_2 FOREIGN KEY (DELIVERY_COUNTRY) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_COUNTRY_3 FOREIGN KEY (HOME_COUNTRY) REFERENCES COUNTRY(CODE)
);
)");
    EXPECT_EQ(make()->get_indexes(m),
              created({{"IX_CUSTOMER_COUNTRY", "CUSTOMER", "BILLING_COUNTRY"},
                       {"IX_CUSTOMER_COUNTRY_2", "CUSTOMER", "DELIVERY_COUNTRY"},
                       {"IX_CUSTOMER_COUNTRY_3", "CUSTOMER", "HOME_COUNTRY"}}));
}

TEST_P(Dialects, NumberedNamesStayClearOfWrittenOnesAndKeepTheSuffix) {
    const auto g = make({}, {.foreign_key = {"FK_", "_fk"}, .index = {"IX_", "_i"}});
    // The second "Country" would be numbered 2, but the entity Country_2 already gives
    // FK_CUSTOMER_COUNTRY_2_FK, so it moves on to 3. The number goes between the stem and the
    // suffix; placed at the very end it would break the naming standard. Indexes are numbered by
    // the same rule.
    const LogicalModel m = customer_with_countries({"Country", "Country_2", "Country"});
    EXPECT_EQ(g->get_foreign_keys(m),
              (std::vector<ForeignKeyInfo>{
                  {"FK_CUSTOMER_COUNTRY_FK", "BILLING_COUNTRY", "COUNTRY", "CODE"},
                  {"FK_CUSTOMER_COUNTRY_2_FK", "DELIVERY_COUNTRY", "COUNTRY_2", "CODE"},
                  {"FK_CUSTOMER_COUNTRY_3_FK", "HOME_COUNTRY", "COUNTRY", "CODE"},
              }));
    EXPECT_EQ(g->get_indexes(m), created({
                                     {"IX_CUSTOMER_COUNTRY_I", "CUSTOMER", "BILLING_COUNTRY"},
                                     {"IX_CUSTOMER_COUNTRY_2_I", "CUSTOMER", "DELIVERY_COUNTRY"},
                                     {"IX_CUSTOMER_COUNTRY_3_I", "CUSTOMER", "HOME_COUNTRY"},
                                 }));
    const std::string s = g->script(m);
    // The script is searched for the name together with its column, because a mix-up of the two
    // numbered keys would still leave both names present.
    for (const std::string_view name : {"FK_CUSTOMER_COUNTRY_2_FK FOREIGN KEY (DELIVERY_COUNTRY)",
                                        "FK_CUSTOMER_COUNTRY_3_FK FOREIGN KEY (HOME_COUNTRY)"}) {
        EXPECT_NE(s.find(name), std::string::npos) << name;
    }
}

TEST_P(Dialects, ManyRelationshipsToOneEntity) {
    LogicalModel m;
    m.entity_name = "t";
    std::vector<ForeignKeyInfo> keys;
    std::vector<IndexInfo> indexes;
    // Forty repeats take the numbers into two digits: the first has none, the second gets _2 and
    // the last _40. Every relationship has its own column and the model has no primary key, so
    // Oracle's removal of duplicates leaves the list whole.
    for (int i = 1; i <= 40; ++i) {
        const std::string column = "c" + std::to_string(i);
        m.relationships.push_back(relationship("Country", txt(column)));
        const std::string number = i == 1 ? "" : "_" + std::to_string(i);
        keys.push_back({"FK_T_COUNTRY" + number, "C" + std::to_string(i), "COUNTRY", "ID"});
        indexes.push_back({"IX_T_COUNTRY" + number, "T", "C" + std::to_string(i)});
    }
    const auto g = make();
    EXPECT_EQ(g->get_foreign_keys(m), keys);
    EXPECT_EQ(g->get_indexes(m), created(indexes));
}

// The page shows the tables of get_table beside the scripts, so it must give what the five
// operations give, numbered names and naming standard included.
TEST_P(Dialects, TableHoldsWhatTheFiveOperationsGive) {
    const auto g = make(abbreviation_map({{"customer", "cust"}}), {.index = {"IX_", "_i"}});
    LogicalModel two_keys = customer_model();
    // Marking the e-mail column as a key gives a primary key of two columns, the second of them
    // not required. The other models add repeated relationships with numbered names, and an entity
    // with no content.
    two_keys.attributes[2].primary_key = true;
    LogicalModel empty;
    empty.entity_name = "Audit Log";
    const LogicalModel models[] = {two_keys, customer_with_countries({"Country", "Country"}),
                                   empty};
    // The primary-key name and the table comment have no operation of their own to compare with,
    // so they are written out by position for the three models. The key name stays empty where a
    // table has no key.
    const std::string_view key_names[] = {"PK_CUSTOMER", "", ""};
    const std::string_view comments[] = {"A person or company that places orders", "", ""};
    for (std::size_t i = 0; i < std::size(models); ++i) {
        const LogicalModel& m = models[i];
        // The fields are filled by position, so the order must follow TableInfo: name, columns,
        // primary keys, foreign keys, indexes, key name, comment.
        const TableInfo want{g->get_table_name(m),    g->get_columns(m), g->get_primary_keys(m),
                             g->get_foreign_keys(m),  g->get_indexes(m), std::string(key_names[i]),
                             std::string(comments[i])};
        EXPECT_EQ(g->get_table(m), want) << m.entity_name;
    }
}

TEST_P(Dialects, ValuesThatAreNotText) {
    // The function pointer suffices because the lambdas capture nothing; each one damages a single
    // value of a model that is otherwise correct.
    struct Case {
        std::string_view label;
        void (*spoil)(LogicalModel&);
        std::string_view want;
    };
    // Positions in the messages count from 1, so attributes[1] is reported as attribute 2. The
    // advice depends on the value: a null gets "give it a value", the others get "quote it", and a
    // boolean also shows its spelling in the file.
    const Case cases[] = {
        {"attribute name a number",
         [](LogicalModel& m) { m.attributes[1].name = scalar(Kind::integer, "2024"); },
         "attribute 2: 'name' is the number 2024, not text; quote it in the model file"},
        {"attribute name null", [](LogicalModel& m) { m.attributes[0].name = Value{}; },
         "attribute 1: 'name' is an empty value, not text; give it a value in the model file"},
        {"attribute description a boolean",
         [](LogicalModel& m) { m.attributes[6].description = boolean(false, "No"); },
         "attribute 7: 'description' is the boolean false (written \"No\"), not text; quote it "
         "in the model file"},
        {"entity description a date",
         [](LogicalModel& m) { m.description = scalar(Kind::timestamp, "2024-01-31"); },
         "'description' is the date 2024-01-31, not text; quote it in the model file"},
        {"related entity null", [](LogicalModel& m) { m.relationships[1].entity = Value{}; },
         "relationship 2: 'entity' is an empty value, not text; give it a value in the model "
         "file"},
        {"related entity a number",
         [](LogicalModel& m) { m.relationships[0].entity = scalar(Kind::integer, "7"); },
         "relationship 1: 'entity' is the number 7, not text; quote it in the model file"},
        {"source attribute a list",
         [](LogicalModel& m) {
             m.relationships[0].source_attribute = Value::make_sequence({txt("a")});
         },
         "relationship 1: 'source_attribute' is a list, not text; quote it in the model file"},
        {"target attribute a number",
         [](LogicalModel& m) { m.relationships[1].target_attribute = scalar(Kind::integer, "1"); },
         "relationship 2: 'target_attribute' is the number 1, not text; quote it in the model "
         "file"},
    };
    const auto g = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh model for each case keeps the damage of the previous one from hiding the value
        // under test.
        LogicalModel m = customer_model();
        c.spoil(m);
        EXPECT_THROW_MSG(g->script(m), Error, c.want);
        // Even the operation that needs only the table name must refuse a bad relationship or
        // description. Every operation checks the whole model, so no caller can get part of a
        // model that another operation would reject.
        EXPECT_THROW_MSG(g->get_table_name(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_columns(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_primary_keys(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_foreign_keys(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_indexes(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_table(m), Error, c.want);
    }
}

// The statements that scripts of one table or of a whole schema are made of.
TEST_P(Dialects, StatementsOfATable) {
    const auto g = make();
    const TableInfo t = g->get_table(customer_model());
    // The foreign keys are an argument of their own, so a caller can hold some back. Skipping the
    // first leaves out the reference to COUNTRY, which the ALTER TABLE statement below then adds;
    // this allows tables to be created before the ones they refer to.
    EXPECT_EQ(g->create_table_statement(t, std::span(t.foreign_keys).subspan(1)),
              expand(R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID {identifier} NOT NULL,
    FULL_NAME {text} NOT NULL,
    EMAIL_ADDRESS {text},
    IS_ACTIVE {boolean},
    COUNTRY_CODE {text} NOT NULL,
    SEGMENT_ID {identifier},
    CREATED_AT {datetime},
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_SEGMENT FOREIGN KEY (SEGMENT_ID) REFERENCES SEGMENT(ID)
);
)"));
    EXPECT_EQ(g->add_foreign_key_statement(t, t.foreign_keys[0]),
              "ALTER TABLE CUSTOMER ADD CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) "
              "REFERENCES COUNTRY(CODE);\n");
    // The whole script is the composition of the statements.
    const std::string comments = g->comment_statements(t);
    // The preamble belongs between the table and the comments, since SQL Server's calls read the
    // variable it declares. It is a separate piece so that a script of several tables can write it
    // once.
    EXPECT_EQ(g->script(customer_model()), g->create_table_statement(t, t.foreign_keys) +
                                               g->comment_preamble() + comments +
                                               g->index_statements(t));
    // SQL Server's comments need the schema variable, which a file declares once.
    const bool extended = GetParam().key == "sqlserver";
    EXPECT_EQ(g->comment_preamble(), extended ? "DECLARE @schema sysname = SCHEMA_NAME();\n" : "");
    // The variable must not be declared again with the comments of each table, which is why the
    // comments are searched for DECLARE in every dialect.
    EXPECT_EQ(comments.find("DECLARE"), std::string::npos);
    EXPECT_EQ(comments.find("COMMENT ON") == std::string::npos, extended);
    EXPECT_EQ(g->index_statements(t).find("CREATE INDEX") == std::string::npos,
              GetParam().key == "snowflake");
}

// A model read from text, so that its names carry their line and column.
LogicalModel read_model(std::string_view text) {
    return parser::parse_text(text);
}

// Names that no database takes unquoted are refused by every operation alike, with the place of
// the name, the name, what it became and why; nothing of the model is written.
TEST_P(Dialects, IdentifiersThatNeedQuotesAreRefused) {
    // The last two members have defaults, so a row that needs no abbreviation or naming standard
    // gives just the model and the message.
    struct Case {
        std::string_view model;
        std::string_view want;
        text::OrderedMap abbreviations = {};
        NamingStandard naming = {};
    };
    const Case cases[] = {
        {"entity: Shop\nattributes:\n  - name: id\n  - name: size (cm)\n",
         "4:11: the attribute name \"size (cm)\" becomes the column SIZE_(CM), which "
         "no database accepts without quotes: \"(\" and \")\" are not allowed; rename the "
         "attribute or give it an abbreviation"},
        {"entity: \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\"\n",
         "1:9: the entity name \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\" becomes "
         "the table U(X\\tINT);\\nDROP\\tTABLE\\tACCOUNTS;, which no database accepts without "
         "quotes: \"(\", \"\\t\", \")\", \";\" and \"\\n\" are not allowed; rename the entity or "
         "give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: \"a\\0b\\x85\"\n",
         "3:11: the attribute name \"a\\x00b\\u0085\" becomes the column "
         "A\\x00B\\u0085, which no database accepts without quotes: \"\\x00\" and \"\\u0085\" are "
         "not allowed; rename the attribute or give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: 2nd line\n",
         "3:11: the attribute name \"2nd line\" becomes the column 2ND_LINE, which "
         "no database accepts without quotes: it begins with a digit; rename the attribute or "
         "give it an abbreviation"},
        // Without a name the message points at the attribute's entry.
        {"entity: Shop\nattributes:\n  - name: id\n  - type: text\n",
         "4:5: the attribute name \"\" becomes an empty column name, which no "
         "database accepts; rename the attribute or give it an abbreviation"},
        {"entity: Shop\nrelationships:\n  - entity: R&D\n",
         "3:13: the related entity \"R&D\" becomes the table R&D, which no database "
         "accepts without quotes: \"&\" is not allowed; rename the entity or give it an "
         "abbreviation"},
        {"entity: Shop\nrelationships:\n  - {entity: Town, source_attribute: town.id}\n",
         "3:38: the source_attribute \"town.id\" becomes the column TOWN.ID, which "
         "no database accepts without quotes: \".\" is not allowed; rename the attribute or give "
         "it an abbreviation"},
        {"entity: Shop\nrelationships:\n  - {entity: Town, target_attribute: \"say \\\"hi\\\"\"}\n",
         "3:38: the target_attribute \"say \\\"hi\\\"\" becomes the column "
         "SAY_\\\"HI\\\", which no database accepts without quotes: \"\\\"\" is not allowed; "
         "rename the attribute or give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: postal code\n",
         "3:11: the attribute name \"postal code\" becomes the column ZIP CODE, "
         "which no database accepts without quotes: \" \" is not allowed; rename the attribute "
         "or give it an abbreviation",
         abbreviation_map({{"postal code", "zip code"}})},
        {"entity: Shop\nattributes:\n  - {name: id, primary_key: true}\n",
         "1:9: the table SHOP, with the naming standard's primary_key prefix and "
         "suffix, becomes the primary-key name PK-SHOP, which no database accepts without "
         "quotes: \"-\" is not allowed; change the primary_key prefix or suffix in the naming "
         "standard",
         {},
         {.primary_key = {"pk-", ""}}},
        {"entity: Shop\nrelationships:\n  - entity: Town\n",
         "3:13: the table SHOP, with the naming standard's index prefix and suffix, "
         "becomes the index name IX_SHOP_TOWN$, which no database accepts without quotes: \"$\" "
         "is not allowed; change the index prefix or suffix in the naming standard",
         {},
         {.index = {"IX_", "$"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const LogicalModel m = read_model(c.model);
        // The generator itself can be built with a bad prefix; the refusal comes when a model is
        // converted, which is why each operation below is tried separately.
        const auto g = make(c.abbreviations, c.naming);
        EXPECT_THROW_MSG(g->script(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_table_name(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_columns(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_primary_keys(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_foreign_keys(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_indexes(m), Error, c.want);
        EXPECT_THROW_MSG(g->get_table(m), Error, c.want);
    }
}

TEST_P(Dialects, LettersOfAnyScriptNeedNoQuotes) {
    // Capitals can change the length of a name: ß becomes SS, so Straße gives STRASSE. The
    // combining accent after cafe stays a separate character, names without case such as 名前 are
    // unchanged, and the underscores around _x_ are dropped. A digit is accepted when it is not
    // the first character.
    const LogicalModel m = read_model(
        "entity: Straße\nattributes:\n  - name: 名前\n  - name: \"cafe\\u0301\"\n  - name: _x_\n"
        "  - name: Αθήνα2\n");
    const TableInfo t = make()->get_table(m);
    EXPECT_EQ(t.table_name, "STRASSE");
    std::vector<std::string> columns;
    for (const ColumnInfo& c : t.columns)
        columns.push_back(c.name);
    EXPECT_EQ(columns, (std::vector<std::string>{"名前", "CAFE\u0301", "X", "ΑΘΉΝΑ2"}));
}

TEST_P(Dialects, NullColumnsOfARelationshipTakeTheDefault) {
    LogicalModel m;
    m.entity_name = "Line";
    // Null is accepted for the two columns because they have a default. The related entity has
    // none, so a null there is an error, as the cases of ValuesThatAreNotText show.
    m.relationships = {relationship("Order", Value{}, Value{})};
    EXPECT_EQ(make()->get_foreign_keys(m),
              (std::vector<ForeignKeyInfo>{{"FK_LINE_ORDER", "ID", "ORDER", "ID"}}));
}

void expect_type_table(const Dialect& dialect,
                       const std::vector<std::pair<Value, std::string_view>>& cases) {
    // map_type is reached through Probe, which makes it public. The scalar is printed on failure
    // to tell which name was mapped wrongly.
    const Probe g({}, {}, dialect);
    for (const auto& [type, want] : cases)
        EXPECT_EQ(g.map_type(type), want) << type.scalar;
}

// The names that no dialect knows; each falls back to the dialect's text type.
std::vector<std::pair<Value, std::string_view>> with_defaults(
    std::vector<std::pair<Value, std::string_view>> known, std::string_view fallback) {
    // The list shows that matching is exact: other capitals, as in "Integer", or a trailing space,
    // as in "text ", are enough to miss. "timestamp" is a database type and not a name the model
    // uses. The known pairs arrive by value and are extended, so each dialect's table ends with
    // the same nine cases.
    for (const Value& v : {txt("Integer"), txt("TEXT"), txt("DATE"), txt("text "), txt("timestamp"),
                           txt("uuid"), txt(""), Value{}, scalar(Kind::integer, "5")}) {
        known.emplace_back(v, fallback);
    }
    return known;
}

TEST(OracleGenerator, TypeTable) {
    // The fallback is passed separately and must equal the type listed for "text". In Oracle date
    // and datetime map to that same type, so for these two the table cannot tell a known name from
    // the fallback.
    expect_type_table(k_oracle, with_defaults({{txt("identifier"), "NUMBER"},
                                               {txt("text"), "VARCHAR2(255)"},
                                               {txt("boolean"), "NUMBER(1)"},
                                               {txt("integer"), "NUMBER"},
                                               {txt("date"), "VARCHAR2(255)"},
                                               {txt("datetime"), "VARCHAR2(255)"}},
                                              "VARCHAR2(255)"));
}

TEST(SnowflakeGenerator, TypeTable) {
    expect_type_table(k_snowflake, with_defaults({{txt("identifier"), "NUMBER"},
                                                  {txt("text"), "VARCHAR(255)"},
                                                  {txt("boolean"), "BOOLEAN"},
                                                  {txt("integer"), "INTEGER"},
                                                  {txt("date"), "DATE"},
                                                  {txt("datetime"), "TIMESTAMP_NTZ"}},
                                                 "VARCHAR(255)"));
}

TEST(PostgresGenerator, TypeTable) {
    expect_type_table(k_postgres, with_defaults({{txt("identifier"), "BIGINT"},
                                                 {txt("text"), "TEXT"},
                                                 {txt("boolean"), "BOOLEAN"},
                                                 {txt("integer"), "INTEGER"},
                                                 {txt("date"), "DATE"},
                                                 {txt("datetime"), "TIMESTAMP"}},
                                                "TEXT"));
}

TEST(SqlServerGenerator, TypeTable) {
    // SQL Server has the four-way split of names that PostgreSQL also has, but with its own types
    // for boolean, integer and datetime.
    expect_type_table(k_sqlserver, with_defaults({{txt("identifier"), "BIGINT"},
                                                  {txt("text"), "VARCHAR(255)"},
                                                  {txt("boolean"), "BIT"},
                                                  {txt("integer"), "INT"},
                                                  {txt("date"), "DATE"},
                                                  {txt("datetime"), "DATETIME2"}},
                                                 "VARCHAR(255)"));
}

}  // namespace
}  // namespace morvane::generators

namespace morvane::generators {
namespace {

// Every statement that changes a deployed schema, in each dialect's form.
TEST(BaseGenerator, StatementsThatChangeASchema) {
    struct Case {
        std::string_view dialect;
        std::string_view want;
    };
    // Each expected text is the output of the calls below in their order. Changing type and
    // nullability together takes two statements in PostgreSQL and Snowflake, but one in Oracle,
    // MODIFY D INTEGER NULL, and one in SQL Server. For SQL Server the separate calls for type and
    // for nullability give the same line, because both restate the full column.
    const Case cases[] = {
        {"postgres", R"(DROP TABLE OLD_T;
ALTER TABLE T ADD C INTEGER NOT NULL;
ALTER TABLE T ADD D INTEGER;
ALTER TABLE T DROP COLUMN C;
ALTER TABLE T RENAME COLUMN C TO MORVANE_OLD;
UPDATE T SET C = CAST(MORVANE_OLD AS INTEGER);
ALTER TABLE T ALTER COLUMN C TYPE INTEGER USING CAST(C AS INTEGER);
ALTER TABLE T ALTER COLUMN C SET NOT NULL;
ALTER TABLE T ALTER COLUMN D TYPE INTEGER USING CAST(D AS INTEGER);
ALTER TABLE T ALTER COLUMN D DROP NOT NULL;
ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B);
ALTER TABLE T DROP CONSTRAINT PK_T;
DROP INDEX IX_T_U;
COMMENT ON TABLE T IS 'It''s new';
COMMENT ON COLUMN T.C IS 'changed';
COMMENT ON COLUMN T.C IS '';
)"},
        {"oracle", R"(DROP TABLE OLD_T;
ALTER TABLE T ADD C INTEGER NOT NULL;
ALTER TABLE T ADD D INTEGER;
ALTER TABLE T DROP COLUMN C;
ALTER TABLE T RENAME COLUMN C TO MORVANE_OLD;
UPDATE T SET C = CAST(MORVANE_OLD AS INTEGER);
ALTER TABLE T MODIFY C INTEGER;
ALTER TABLE T MODIFY C NOT NULL;
ALTER TABLE T MODIFY D INTEGER NULL;
ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B);
ALTER TABLE T DROP CONSTRAINT PK_T;
DROP INDEX IX_T_U;
COMMENT ON TABLE T IS 'It''s new';
COMMENT ON COLUMN T.C IS 'changed';
COMMENT ON COLUMN T.C IS '';
)"},
        {"snowflake", R"(DROP TABLE OLD_T;
ALTER TABLE T ADD C INTEGER NOT NULL;
ALTER TABLE T ADD D INTEGER;
ALTER TABLE T DROP COLUMN C;
ALTER TABLE T RENAME COLUMN C TO MORVANE_OLD;
UPDATE T SET C = CAST(MORVANE_OLD AS INTEGER);
ALTER TABLE T ALTER COLUMN C SET DATA TYPE INTEGER;
ALTER TABLE T ALTER COLUMN C SET NOT NULL;
ALTER TABLE T ALTER COLUMN D SET DATA TYPE INTEGER;
ALTER TABLE T ALTER COLUMN D DROP NOT NULL;
ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B);
ALTER TABLE T DROP CONSTRAINT PK_T;
DROP INDEX IX_T_U;
COMMENT ON TABLE T IS 'It''s new';
COMMENT ON COLUMN T.C IS 'changed';
COMMENT ON COLUMN T.C IS '';
)"},
        // The whole definition each time: a column whose nullability is left out becomes
        // nullable. A property is added, updated and dropped by three procedures.
        {"sqlserver", R"(DROP TABLE OLD_T;
ALTER TABLE T ADD C INTEGER NOT NULL;
ALTER TABLE T ADD D INTEGER;
ALTER TABLE T DROP COLUMN C;
ALTER TABLE T RENAME COLUMN C TO MORVANE_OLD;
UPDATE T SET C = CAST(MORVANE_OLD AS INTEGER);
ALTER TABLE T ALTER COLUMN C INTEGER NOT NULL;
ALTER TABLE T ALTER COLUMN C INTEGER NOT NULL;
ALTER TABLE T ALTER COLUMN D INTEGER NULL;
ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (A, B);
ALTER TABLE T DROP CONSTRAINT PK_T;
DROP INDEX IX_T_U ON T;
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'It''s new', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T';
EXEC sys.sp_updateextendedproperty @name = N'MS_Description', @value = N'changed', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T', @level2type = N'COLUMN', @level2name = N'C';
EXEC sys.sp_dropextendedproperty @name = N'MS_Description', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T', @level2type = N'COLUMN', @level2name = N'C';
)"},
    };
    using A = BaseGenerator::Alteration;
    // The third field is nullable, so false gives NOT NULL when the column is added, and true adds
    // no clause at all.
    const ColumnInfo required{"C", "INTEGER", false};
    const ColumnInfo optional{"D", "INTEGER", true};
    // Adding the key uses the table name, the key name and the key columns, which are listed in
    // the order given: (A, B).
    const TableInfo table{.table_name = "T",
                          .columns = {},
                          .primary_keys = {"A", "B"},
                          .foreign_keys = {},
                          .indexes = {},
                          .primary_key_name = "PK_T"};
    // The comment calls take the column by pointer, and a null pointer means the comment of the
    // table itself. A named string is needed so that there is an address to pass.
    const std::string column = "C";
    for (const Case& c : cases) {
        const auto g = find_dialect(c.dialect)->make();
        // The four comment calls at the end produce three lines. For SQL Server the old and new
        // text pick the procedure: no old text adds, two different texts update, and an empty new
        // text drops. The other dialects write COMMENT ON each time, with '' to remove the
        // comment. Equal texts produce nothing in any dialect. The index is passed with its table
        // because SQL Server's DROP INDEX names it, while the others leave it out.
        const std::string got =
            g->drop_table_statement("OLD_T") + g->add_column_statement("T", required) +
            g->add_column_statement("T", optional) + g->drop_column_statement("T", "C") +
            g->rename_column_statement("T", "C", "MORVANE_OLD") +
            g->copy_column_statement("T", "MORVANE_OLD", required) +
            g->alter_column_statements("T", required, A::type) +
            g->alter_column_statements("T", required, A::nullability) +
            g->alter_column_statements("T", optional, A::type_and_nullability) +
            g->add_primary_key_statement(table) + g->drop_constraint_statement("T", "PK_T") +
            g->drop_index_statement({"IX_T_U", "T", "U_ID"}) +
            g->change_comment_statement("T", nullptr, "", "It's new") +
            g->change_comment_statement("T", &column, "old", "changed") +
            g->change_comment_statement("T", &column, "old", "") +
            g->change_comment_statement("T", &column, "same", "same");
        EXPECT_EQ(got, c.want) << c.dialect;
    }
}

}  // namespace
}  // namespace morvane::generators
