/*
 * Checks the SQL text and the table descriptions that Statements builds from a logical model for
 * Oracle, Snowflake, Postgres and SQL Server. A model goes through Naming, which settles the
 * names, then through Statements::table, which adds types, comments and the indexes the dialect
 * creates, and at last into statements or a whole script; the tests look in at each of these
 * stages. Plain tests hold what differs between dialects, while the parameterized suite runs the
 * shared behaviour once per dialect and fills in the type names. Expected scripts are compared
 * character by character, so blanks, line ends and statement order are part of what is tested.
 */
#include "generators/statements.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "generators/fixture.hpp"
#include "generators/literal.hpp"
#include "generators/naming.hpp"
#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/registry.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "support/tables.hpp"

namespace morvane::generators {
namespace {

using namespace fixture;
using morvane::testing::script_of;
using morvane::testing::table_of;

// Shows the order of a script: the table with its keys, then the comments, then the indexes, since
// both of the latter name a table that has to exist. A nullable column is written without a
// keyword, and a column without a description, such as EMAIL_ADDRESS, gets no comment statement.
TEST(Statements, WorkedExampleScriptInPostgres) {
    // The raw string opens on the line of the first statement and closes on a line of its own, so
    // the expected text has no leading line break and exactly one at its end.
    EXPECT_EQ(script_of(k_postgres, customer_model()), R"(CREATE TABLE CUSTOMER (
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

// Same model as the Postgres script, so the two differ in type names alone. Oracle's map turns the
// boolean into NUMBER(1) and the moment CREATED_AT into a text column.
TEST(OracleStatements, WorkedExampleScript) {
    EXPECT_EQ(script_of(k_oracle, customer_model()), R"(CREATE TABLE CUSTOMER (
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
TEST(SnowflakeStatements, WorkedExampleScript) {
    EXPECT_EQ(script_of(k_snowflake, customer_model()), R"(CREATE TABLE CUSTOMER (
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
    // The table description has to agree with the script: the indexes are dropped when the table
    // is built, not merely skipped when the script is written.
    EXPECT_EQ(table_of(k_snowflake, customer_model()).indexes, std::vector<IndexInfo>{});
}

// Descriptions become extended properties here. The schema name is first put into a variable,
// because T-SQL takes no function call as an argument of EXEC, and the later calls all read that
// one variable. A column's property has the level2 arguments, the table's own has none.
TEST(SqlServerStatements, WorkedExampleScript) {
    EXPECT_EQ(script_of(k_sqlserver, customer_model()), R"(CREATE TABLE CUSTOMER (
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
TEST(OracleStatements, LeavesOutIndexesThatExistAlready) {
    // ITEM and BATCH are not attributes of the model. The relationships still name them in foreign
    // keys and indexes, but the table gets no such columns.
    LogicalModel m;
    m.entity_name = "Line";
    m.attributes = {attribute("id", "identifier", true, true)};
    m.relationships = {
        relationship("Order"),                 // on ID, the whole primary key
        relationship("Product", txt("item")),  // kept
        relationship("Stock", txt("item")),    // ITEM again
        relationship("Batch", txt("batch")),   // kept
    };
    // Traced over the four relationships: ID equals the primary key's column list and drops out,
    // ITEM is new, the second ITEM repeats the first, BATCH is new. The first index on a column
    // list is the one that stays.
    const std::vector<IndexInfo> want = {{"IX_LINE_PRODUCT", "LINE", {"ITEM"}},
                                         {"IX_LINE_BATCH", "LINE", {"BATCH"}}};
    const TableNames names = Naming().names(m);
    // Works from the names alone, without column types, so the choice of indexes can be tested
    // before a table is built.
    EXPECT_EQ(Statements(k_oracle).created_indexes(names), want);
    // Leaving out an index does not touch its foreign key: all four constraints are still written.
    EXPECT_EQ(script_of(k_oracle, m), R"(CREATE TABLE LINE (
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
    // The other two dialects that create indexes keep all four, repeats included, in the order
    // that Naming gave them.
    EXPECT_EQ(Statements(k_postgres).created_indexes(names), names.indexes);
    EXPECT_EQ(Statements(k_sqlserver).created_indexes(names), names.indexes);
    EXPECT_EQ(names.indexes.size(), 4u);

    // One column of a primary key of two is no index on its own.
    m.attributes.push_back(attribute("item", "identifier", true, true));
    // The primary key is now (ID, ITEM), which is a different column list from (ID), so
    // IX_LINE_ORDER comes back. IX_LINE_STOCK stays out, because it still repeats the index of
    // Product.
    EXPECT_EQ(table_of(k_oracle, m).indexes,
              (std::vector<IndexInfo>{{"IX_LINE_ORDER", "LINE", {"ID"}}, want[0], want[1]}));
}

// Each delete rule as each dialect writes it after REFERENCES; empty where the database's own
// behaviour is the rule, or where it has no form for it (the check reports that).
TEST(Statements, DeleteRulesInEachDialect) {
    struct Case {
        std::string_view rule;
        std::string_view oracle, snowflake, postgres, sqlserver;
    };
    // The rule is read without regard to case, and an underscore counts as a blank, so "Set_Null"
    // means SET NULL. SQL Server has no RESTRICT and gets NO ACTION in its place. Oracle has
    // clauses for CASCADE and SET NULL only. A misspelt rule writes no clause in any dialect.
    const Case cases[] = {
        {"cascade", " ON DELETE CASCADE", " ON DELETE CASCADE", " ON DELETE CASCADE",
         " ON DELETE CASCADE"},
        {"Set_Null", " ON DELETE SET NULL", " ON DELETE SET NULL", " ON DELETE SET NULL",
         " ON DELETE SET NULL"},
        {"set default", "", " ON DELETE SET DEFAULT", " ON DELETE SET DEFAULT",
         " ON DELETE SET DEFAULT"},
        {"restrict", "", " ON DELETE RESTRICT", " ON DELETE RESTRICT", " ON DELETE NO ACTION"},
        {"no action", "", " ON DELETE NO ACTION", " ON DELETE NO ACTION", " ON DELETE NO ACTION"},
        {"cascde", "", "", "", ""},
    };
    for (const Case& c : cases) {
        LogicalModel m = customer_to_country();
        m.relationships[0].on_delete = txt(c.rule);
        // Pairs the expected clauses with their dialects, so that one loop body serves all four
        // columns of the case table.
        const std::pair<const Dialect*, std::string_view> want[] = {{&k_oracle, c.oracle},
                                                                    {&k_snowflake, c.snowflake},
                                                                    {&k_postgres, c.postgres},
                                                                    {&k_sqlserver, c.sqlserver}};
        for (const auto& [dialect, clause] : want) {
            const TableInfo t = table_of(*dialect, m);
            // The clause brings its own leading blank, so an empty one leaves nothing between the
            // closing bracket and the semicolon.
            EXPECT_EQ(Statements(*dialect).add_foreign_key_statement(t, t.foreign_keys[0]),
                      "ALTER TABLE CUSTOMER ADD CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY "
                      "(COUNTRY_CODE) REFERENCES COUNTRY(CODE)" +
                          std::string(clause) + ";\n")
                << c.rule << " in " << dialect->key;
        }
    }
}

// An identity column in each dialect's form, always NOT NULL, and how a migration makes an
// existing column one or takes it away, where the database can.
TEST(Statements, IdentityInEachDialect) {
    struct Case {
        const Dialect* dialect;
        std::string_view column, add, drop;
    };
    // An empty add or drop means that no statement is written: Oracle can take the identity away
    // from an existing column but not give it one, and the last two dialects do neither.
    const Case cases[] = {
        {&k_postgres, "ID BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL",
         "ALTER TABLE T ALTER COLUMN ID ADD GENERATED BY DEFAULT AS IDENTITY;\n",
         "ALTER TABLE T ALTER COLUMN ID DROP IDENTITY;\n"},
        {&k_oracle, "ID NUMBER GENERATED BY DEFAULT AS IDENTITY NOT NULL", "",
         "ALTER TABLE T MODIFY ID DROP IDENTITY;\n"},
        {&k_sqlserver, "ID BIGINT IDENTITY(1,1) NOT NULL", "", ""},
        {&k_snowflake, "ID NUMBER IDENTITY(1,1) NOT NULL", "", ""},
    };
    // The attribute is neither required nor a primary key, so the NOT NULL in the expected columns
    // comes from the identity alone.
    const LogicalModel m = read_model(
        "entity: T\nattributes:\n"
        "  - {name: id, type: identifier, identity: true}\n");
    for (const Case& c : cases) {
        const Statements s(*c.dialect);
        // A copy, so that the flag can be switched off below without touching the table that the
        // script is made from.
        ColumnInfo column = table_of(*c.dialect, m).columns[0];
        EXPECT_EQ(s.script(table_of(*c.dialect, m)),
                  "CREATE TABLE T (\n    " + std::string(c.column) + "\n);\n");
        // The column is defined with the same words in ALTER TABLE as in CREATE TABLE, hence one
        // expected text for both.
        EXPECT_EQ(s.add_column_statement("T", column),
                  "ALTER TABLE T ADD " + std::string(c.column) + ";\n");
        // The flag on the column is the state wanted after the change: true asks for the statement
        // that makes it an identity column, false for the one that takes this away.
        EXPECT_EQ(s.change_identity_statement("T", column), c.add) << c.dialect->key;
        column.identity = false;
        EXPECT_EQ(s.change_identity_statement("T", column), c.drop) << c.dialect->key;
    }
}

// A unique key indexes its columns as the primary key does, so Oracle takes no second index on
// them.
TEST(OracleStatements, LeavesOutIndexesOnTheColumnsOfAUniqueKey) {
    // The unique keys come from both places a model can state them: the flag on item and the list
    // with (a, b).
    const LogicalModel m = read_model(R"(entity: Line
attributes:
  - {name: id, type: identifier, primary_key: true}
  - {name: item, type: identifier, unique: true}
  - {name: a, type: identifier}
  - {name: b, type: identifier}
unique:
  - [a, b]
relationships:
  - {entity: Product, source_attribute: item}
  - {entity: Pair, source_attribute: [a, b], target_attribute: [x, y]}
  - {entity: Other, source_attribute: [b, a], target_attribute: [x, y]}
)");
    // ITEM and (A, B) match a unique key and drop out. (B, A) stays, since the order of columns is
    // part of an index: a list matches only when it has the same columns in the same order.
    EXPECT_EQ(table_of(k_oracle, m).indexes,
              (std::vector<IndexInfo>{{"IX_LINE_OTHER", "LINE", {"B", "A"}}}));
    // Postgres keeps the indexes of all three relationships, although two of them repeat a unique
    // key.
    EXPECT_EQ(table_of(k_postgres, m).indexes.size(), 3u);
}

// The string literal of `comment` in the statement that sets it as the comment of a table T that
// has another comment.
std::string literal_of(const Dialect& dialect, std::string_view comment) {
    // The null column makes it the comment of the table itself. The old comment "-" must differ
    // from the new one, because equal comments give no statement and there would be nothing to cut
    // the literal from. An empty comment works only for dialects that remove a comment by setting
    // an empty text.
    const std::string s = Statements(dialect).change_comment_statement("T", nullptr, "-", comment);
    const bool extended = dialect.comments == CommentForm::extended_property;
    // The offsets are the lengths of the markers: 9 for "@value = " and 4 for " IS ". What remains
    // starts at the opening quote, or at the N before it in SQL Server.
    const std::size_t start = extended ? s.find("@value = ") + 9 : s.find(" IS ") + 4;
    // Searching for the end from the back lets a comment hold a semicolon and a line break of its
    // own without being cut short.
    const std::size_t end = extended ? s.find(", @level0type") : s.rfind(";\n");
    return s.substr(start, end - start);
}

// How each database reads the literal back: PostgreSQL (standard strings) and Oracle take every
// character but the doubled quote as it is; Snowflake reads backslash escapes; T-SQL drops a
// backslash together with the line break after it.
TEST(Statements, StringLiteralsOfEachDialect) {
    struct Case {
        std::string_view in;
        std::string_view standard, snowflake, sqlserver;
    };
    // Doubling matters most at the end of a text: in Snowflake a single backslash before the
    // closing quote would escape that quote. For SQL Server, backslash and line feed become two
    // backslashes and two line feeds; reading drops the second backslash with the first line feed,
    // which leaves the original pair. With a blank between backslash and line break nothing is
    // dropped, so nothing is added.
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(literal_of(k_postgres, c.in), c.standard) << c.in;
        EXPECT_EQ(literal_of(k_oracle, c.in), c.standard) << c.in;
        EXPECT_EQ(literal_of(k_snowflake, c.in), c.snowflake) << c.in;
        EXPECT_EQ(literal_of(k_sqlserver, c.in), c.sqlserver) << c.in;
    }
}

// Checks the description itself, apart from the SQL written from it. Scripts and other readers of
// a table both rest on these fields.
TEST(Statements, WorkedExampleTable) {
    const TableInfo t = table_of(k_postgres, customer_model());
    EXPECT_EQ(t.table_name, "CUSTOMER");
    // The fields are name, type, nullable, primary key and comment. The comment is the plain text
    // with a single quote in "Customer's"; doubling happens only when a literal is written.
    const std::vector<ColumnInfo> columns = {
        {"CUSTOMER_ID", "BIGINT", false, true, "Surrogate key"},
        {"FULL_NAME", "TEXT", false, false, "Customer's legal name"},
        {"EMAIL_ADDRESS", "TEXT", true, false, ""},
        {"IS_ACTIVE", "BOOLEAN", true, false, ""},
        {"COUNTRY_CODE", "TEXT", false, false, ""},
        {"SEGMENT_ID", "BIGINT", true, false, ""},
        {"CREATED_AT", "TIMESTAMP", true, false, "Moment of registration"},
    };
    EXPECT_EQ(t.columns, columns);
    EXPECT_EQ(t.primary_keys, std::vector<std::string>{"CUSTOMER_ID"});
    EXPECT_EQ(t.primary_key_name, "PK_CUSTOMER");
    // Each side of a foreign key is a list of columns, here with one entry, and the two lists pair
    // up by position.
    const std::vector<ForeignKeyInfo> keys = {
        {"FK_CUSTOMER_COUNTRY", {"COUNTRY_CODE"}, "COUNTRY", {"CODE"}},
        {"FK_CUSTOMER_SEGMENT", {"SEGMENT_ID"}, "SEGMENT", {"ID"}},
    };
    EXPECT_EQ(t.foreign_keys, keys);
    const std::vector<IndexInfo> indexes = {
        {"IX_CUSTOMER_COUNTRY", "CUSTOMER", {"COUNTRY_CODE"}},
        {"IX_CUSTOMER_SEGMENT", "CUSTOMER", {"SEGMENT_ID"}},
    };
    EXPECT_EQ(t.indexes, indexes);
    EXPECT_EQ(t.comment, "A person or company that places orders");
}

TEST(Statements, StringLiteralDoublesQuotesOnly) {
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    // Two quotes become six: each is doubled, which makes four, and the enclosing pair adds two.
    // Line breaks, backslashes, double quotes, backticks and the typographic apostrophe pass
    // through unchanged, and an empty text gives just the enclosing pair.
    const Case cases[] = {
        {"Customer's name", "'Customer''s name'"},
        {"''", "''''''"},
        {"no quotes", "'no quotes'"},
        {"line\nbreak \\ \"double\" `tick` ’", "'line\nbreak \\ \"double\" `tick` ’'"},
        {"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal_of(k_postgres, c.in), c.want) << c.in;
}

// One run of the parameterized suite: the key finds the dialect and names the test, the other
// fields are the column types expected for the logical types of the same names.
struct DialectCase {
    std::string_view key;
    std::string_view identifier, text, boolean, integer, date, datetime;
};

// Written out rather than taken from the dialects' own type maps, as a test that read them there
// would agree with any mistake in them. In Oracle text, date and datetime share one type, which
// some tests below have to allow for.
const DialectCase dialect_cases[] = {
    {"oracle", "NUMBER", "VARCHAR2(255)", "NUMBER(1)", "NUMBER", "VARCHAR2(255)", "VARCHAR2(255)"},
    {"snowflake", "NUMBER", "VARCHAR(255)", "BOOLEAN", "INTEGER", "DATE", "TIMESTAMP_NTZ"},
    {"postgres", "BIGINT", "TEXT", "BOOLEAN", "INTEGER", "DATE", "TIMESTAMP"},
    {"sqlserver", "BIGINT", "VARCHAR(255)", "BIT", "INT", "DATE", "DATETIME2"},
};

// Behaviour shared by all dialects; expected scripts name their types by {identifier}, {text},
// {boolean}, {integer}, {date} and {datetime}.
class Dialects : public ::testing::TestWithParam<DialectCase> {
  protected:
    // Goes through the registry by key, so the suite tests the dialects as a caller would get
    // them.
    const Dialect& dialect() const { return *find_dialect(GetParam().key); }
    Statements statements() const { return Statements(dialect()); }
    // Fills the type names into a pattern, which lets one expected script serve four dialects. For
    // Postgres, "CODE {text}" becomes "CODE TEXT".
    std::string expand(std::string_view pattern) const {
        const std::pair<std::string_view, std::string_view> types[] = {
            {"{identifier}", GetParam().identifier},
            {"{text}", GetParam().text},
            {"{boolean}", GetParam().boolean},
            {"{integer}", GetParam().integer},
            {"{date}", GetParam().date},
            {"{datetime}", GetParam().datetime},
        };
        std::string out(pattern);
        for (const auto& [from, to] : types) {
            // The search goes on behind the text just put in, so a replacement is not scanned
            // again and the loop ends. The closing brace is part of the placeholder, which keeps
            // {date} from matching the start of {datetime}.
            for (std::size_t at = out.find(from); at != std::string::npos;
                 at = out.find(from, at + to.size())) {
                out.replace(at, from.size(), to);
            }
        }
        return out;
    }
    TableInfo table(const LogicalModel& m, const Naming& naming = Naming()) const {
        return table_of(dialect(), m, naming);
    }
    std::string script(const LogicalModel& m) const { return script_of(dialect(), m); }
    // The CREATE TABLE statement alone, with every foreign key: the same shape in every dialect.
    std::string table_statement(const LogicalModel& m) const {
        // The second argument chooses the foreign keys written inside CREATE TABLE; passing all of
        // them gives the full statement. Comments and indexes are left to other statements, as
        // their form depends on the dialect.
        const TableInfo t = table(m);
        return statements().create_table_statement(t, t.foreign_keys);
    }
    // `want`, or nothing in a dialect that creates no indexes.
    std::vector<IndexInfo> created(std::vector<IndexInfo> want) const {
        // Covers just the rule that creates none. Oracle's rule depends on the columns, so a test
        // whose indexes repeat a column list has to take those out of the expectation itself.
        if (dialect().indexes == IndexRule::none)
            want.clear();
        return want;
    }
};

// GoogleTest finds this by the namespace of its argument and prints the key with a failure.
// Without it the struct would be shown as raw bytes.
void PrintTo(const DialectCase& c, std::ostream* os) {
    *os << c.key;
}

// The key becomes the end of the test name, as in All/Dialects.EmptyEntity/oracle. GoogleTest
// accepts letters, digits and underscores there and needs the names to be unique, so keys have to
// keep to that.
INSTANTIATE_TEST_SUITE_P(All, Dialects, ::testing::ValuesIn(dialect_cases),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_P(Dialects, WorkedExampleTableDiffersOnlyInTypes) {
    // Holds the layout to one pattern: column order, nullability and constraints are the same in
    // all four dialects once the type names are filled in.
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

// Unique keys of one attribute and of several, in the order of the model, numbered where their
// names repeat; a foreign key of two columns to another table's unique key, and its index.
TEST_P(Dialects, UniqueKeysAndForeignKeysOfSeveralColumns) {
    // The flag on code comes first and takes UQ_ORDER_LINE_CODE. The list then adds (order_id,
    // code) under a name of its own, and the single code would repeat the first name, so it gets
    // _2. The duplicate key is numbered, not dropped. An entry of one column may be written
    // without brackets.
    const LogicalModel m = read_model(R"(entity: Order Line
attributes:
  - {name: order_id, type: identifier, required: true, primary_key: true}
  - {name: line_no, type: integer, required: true, primary_key: true}
  - {name: code, type: text, unique: true}
  - {name: product_ref, type: text}
  - {name: product_version, type: integer}
unique:
  - [order_id, code]
  - code
relationships:
  - entity: Product
    source_attribute: [product_ref, product_version]
    target_attribute: [ref, version]
)");
    EXPECT_EQ(table_statement(m), expand(R"(CREATE TABLE ORDER_LINE (
    ORDER_ID {identifier} NOT NULL,
    LINE_NO {integer} NOT NULL,
    CODE {text},
    PRODUCT_REF {text},
    PRODUCT_VERSION {integer},
    CONSTRAINT PK_ORDER_LINE PRIMARY KEY (ORDER_ID, LINE_NO),
    CONSTRAINT UQ_ORDER_LINE_CODE UNIQUE (CODE),
    CONSTRAINT UQ_ORDER_LINE_ORDER_ID_CODE UNIQUE (ORDER_ID, CODE),
    CONSTRAINT UQ_ORDER_LINE_CODE_2 UNIQUE (CODE),
    CONSTRAINT FK_ORDER_LINE_PRODUCT FOREIGN KEY (PRODUCT_REF, PRODUCT_VERSION) REFERENCES PRODUCT(REF, VERSION)
);
)"));
    const TableInfo t = table(m);
    // The one index expected is that of the relationship: unique keys add none to the list.
    EXPECT_EQ(
        t.indexes,
        created({{"IX_ORDER_LINE_PRODUCT", "ORDER_LINE", {"PRODUCT_REF", "PRODUCT_VERSION"}}}));
    // The second key is the one of two columns, which shows that the separate statement writes
    // name and column order just as the table does.
    EXPECT_EQ(statements().add_unique_key_statement(t.table_name, t.unique_keys[1]),
              "ALTER TABLE ORDER_LINE ADD CONSTRAINT UQ_ORDER_LINE_ORDER_ID_CODE UNIQUE (ORDER_ID, "
              "CODE);\n");
    EXPECT_EQ(statements().add_foreign_key_statement(t, t.foreign_keys[0]),
              "ALTER TABLE ORDER_LINE ADD CONSTRAINT FK_ORDER_LINE_PRODUCT FOREIGN KEY "
              "(PRODUCT_REF, PRODUCT_VERSION) REFERENCES PRODUCT(REF, VERSION);\n");
}

// The model's own indexes come after those of the relationships, in order, unique where it says;
// a name that repeats another index's is numbered. Oracle leaves out the one on the primary key's
// columns; Snowflake makes none.
TEST_P(Dialects, TheModelsOwnIndexes) {
    // The indexes use the three spellings a model allows: a mapping with a list of columns, a
    // mapping with a single column name, and a bare list.
    const LogicalModel m = read_model(R"(entity: Line
attributes:
  - {name: id, type: identifier, primary_key: true}
  - {name: product_id, type: identifier}
  - {name: placed_at, type: datetime}
relationships:
  - {entity: Product, source_attribute: product_id}
indexes:
  - {columns: [placed_at, product_id]}
  - {columns: product_id, unique: true}
  - [id]
)");
    // The full list, before a dialect's rule thins it out. The fourth field marks a unique index
    // and is false where it is left out.
    std::vector<IndexInfo> want = {
        {"IX_LINE_PRODUCT", "LINE", {"PRODUCT_ID"}},
        {"IX_LINE_PLACED_AT_PRODUCT_ID", "LINE", {"PLACED_AT", "PRODUCT_ID"}},
        {"IX_LINE_PRODUCT_ID", "LINE", {"PRODUCT_ID"}, true},
        {"IX_LINE_ID", "LINE", {"ID"}},
    };
    if (dialect().indexes == IndexRule::unless_already_indexed) {
        want.erase(want.begin() + 2, want.end());  // PRODUCT_ID has its index, ID the key's
    }
    const TableInfo t = table(m);
    EXPECT_EQ(t.indexes, created(want));
    // Takes the index from the names, not from the table, since Oracle's and Snowflake's tables do
    // not hold it. The statement can be written for any index handed in, whatever the dialect's
    // rule creates.
    EXPECT_EQ(statements().create_index_statement(Naming().names(m).indexes[2]),
              "CREATE UNIQUE INDEX IX_LINE_PRODUCT_ID ON LINE(PRODUCT_ID);\n");
}

// Defaults before the identity and the nullability, named where the dialect names them; allowed
// values as a check constraint after the unique keys. A value that does not fit is left out.
TEST_P(Dialects, DefaultsAndAllowedValues) {
    // Two values are meant not to fit: x is no integer, so PRIORITY is checked against 1, 2 and 3
    // only, and the default "none" is no integer either, so NOTE gets no default at all.
    const LogicalModel m = read_model(R"(entity: Ticket
attributes:
  - {name: status, type: text, required: true, default: open, allowed_values: [open, closed]}
  - {name: priority, type: integer, default: 3, allowed_values: [1, 2, 3, x]}
  - {name: urgent, type: boolean, default: false}
  - {name: placed_at, type: datetime, default: current_timestamp}
  - {name: note, type: integer, default: none}
)");
    // For STATUS this gives " CONSTRAINT DF_TICKET_STATUS DEFAULT " in a dialect with named
    // defaults and " DEFAULT " elsewhere; the leading blank separates it from the type.
    const auto default_of = [&](std::string_view column) {
        return dialect().named_defaults
                   ? " CONSTRAINT DF_TICKET_" + std::string(column) + " DEFAULT "
                   : std::string(" DEFAULT ");
    };
    // Text values go through the dialect's own literal form, so SQL Server's N prefix appears here
    // without a case of its own.
    const std::string open = string_literal(dialect(), "open");
    const std::string closed = string_literal(dialect(), "closed");
    // Where the boolean type is a number or a bit, false has to be written as 0, as the word FALSE
    // would not be a value of that type.
    const bool digit = GetParam().boolean == "NUMBER(1)" || GetParam().boolean == "BIT";
    // Oracle's type map has no time types: its moment is a text column, which takes no moment.
    const bool text_moment = GetParam().datetime == GetParam().text;
    const std::string now =
        text_moment ? ""
                    : default_of("PLACED_AT") + std::string(dialect().values.current_timestamp);
    // Values are put in directly while types stay placeholders until expand runs. The default
    // stands before NOT NULL, and the check constraints follow the columns in the order of the
    // attributes.
    const std::string want =
        "CREATE TABLE TICKET (\n    STATUS {text}" + default_of("STATUS") + open +
        " NOT NULL,\n    PRIORITY {integer}" + default_of("PRIORITY") + "3,\n    URGENT {boolean}" +
        default_of("URGENT") + (digit ? "0" : "FALSE") + ",\n    PLACED_AT {datetime}" + now +
        ",\n    NOTE {integer},\n"
        "    CONSTRAINT CK_TICKET_STATUS CHECK (STATUS IN (" +
        open + ", " + closed +
        ")),\n"
        "    CONSTRAINT CK_TICKET_PRIORITY CHECK (PRIORITY IN (1, 2, 3))\n);\n";
    EXPECT_EQ(table_statement(m), expand(want));
}

TEST_P(Dialects, ColumnTypesAreThoseOfTheScript) {
    const std::vector<ColumnInfo> columns = table(customer_model()).columns;
    // Has to stop the test, because the lines below index into the vector.
    ASSERT_EQ(columns.size(), 7u);
    // The positions are those of CUSTOMER_ID, FULL_NAME, IS_ACTIVE and CREATED_AT, one for each
    // logical type in the worked example.
    EXPECT_EQ(columns[0].type, GetParam().identifier);
    EXPECT_EQ(columns[1].type, GetParam().text);
    EXPECT_EQ(columns[3].type, GetParam().boolean);
    EXPECT_EQ(columns[6].type, GetParam().datetime);
}

TEST_P(Dialects, EmptyEntity) {
    LogicalModel m;
    m.entity_name = "Audit Log";
    // With no columns and no constraints the brackets stay empty. SQL Server's schema variable is
    // missing as well, since the script has no comments that would read it.
    EXPECT_EQ(script(m), "CREATE TABLE AUDIT_LOG (\n);\n");
}

TEST_P(Dialects, RelationshipsWithoutAttributes) {
    LogicalModel m;
    m.entity_name = "OrderLine";
    // A relationship without columns points from ID to ID, even if the entity has no such
    // attribute. Constraints then stand alone in the brackets, with no comma before the first.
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

TEST_P(Dialects, NoKeyAndSeveralKeys) {
    LogicalModel m;
    m.entity_name = "note";
    m.attributes = {attribute("body", "text", true)};
    // Without a primary key there is no constraint line, and the last column must not end in a
    // comma.
    EXPECT_EQ(script(m), expand("CREATE TABLE NOTE (\n    BODY {text} NOT NULL\n);\n"));

    m.entity_name = "order_line";
    // Being part of the key does not make a column NOT NULL in the script: LINE_NO is written
    // without it, because that follows from the required flag. The key lists its columns in
    // attribute order, with the gap left by QUANTITY closed up.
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
    EXPECT_EQ(table(m).primary_keys, (std::vector<std::string>{"ORDER_ID", "LINE_NO"}));
}

TEST_P(Dialects, UnknownAndMissingTypesTakeTheDefault) {
    LogicalModel m;
    m.entity_name = "t";
    // These go from a known name in another case, through an unknown one, to an empty one. All end
    // as text.
    m.attributes = {attribute("a", "Text"), attribute("b", "uuid"), attribute("c", "")};
    // Built by hand because the helper takes the type as text: here d has no type value at all and
    // e has an integer where a type name belongs.
    m.attributes.push_back(Attribute{.name = txt("d"), .type = Value{}});
    m.attributes.push_back(Attribute{.name = txt("e"), .type = scalar(Kind::integer, "5")});
    for (const ColumnInfo& c : table(m).columns) {
        EXPECT_EQ(c.type, GetParam().text) << c.name;
    }
}

TEST_P(Dialects, WhichDescriptionsBecomeComments) {
    LogicalModel m;
    m.entity_name = "t";
    // A line break and quotes in a description have to reach the table unchanged; quoting belongs
    // to the statements.
    m.description = txt("It's\n'quoted'");
    // Sets the limit between no comment and a comment: an empty or missing description gives none,
    // three blanks do. The raw text holds a backslash followed by the letter n, not a line break,
    // and its outer blanks are kept.
    m.attributes = {
        attribute("empty", "text", false, false, txt("")),
        attribute("blank", "text", false, false, txt("   ")),
        attribute("none", "text", false, false, Value{}),
        attribute("raw", "text", false, false, txt(" \\n \"x\" ")),
    };
    const Statements g = statements();
    TableInfo t = table(m);
    EXPECT_EQ(t.comment, "It's\n'quoted'");
    std::vector<std::string> comments;
    for (const ColumnInfo& c : t.columns)
        comments.push_back(c.comment);
    EXPECT_EQ(comments, (std::vector<std::string>{"", "   ", "", " \\n \"x\" "}));
    const std::string written = g.comment_statements(t);
    // Two spellings of a column in a comment statement: in quotes as an argument of the procedure,
    // or after the table name and a dot in COMMENT ON.
    for (std::string_view column : {"'BLANK'", ".BLANK ", "'RAW'", ".RAW "}) {
        const bool extended = g.dialect().comments == CommentForm::extended_property;
        // True for the spelling that fits the dialect: quoted names are looked for with extended
        // properties, dotted ones otherwise. The other spelling is passed over, not required to be
        // missing.
        if (column.starts_with('\'') == extended) {
            EXPECT_NE(written.find(column), std::string::npos) << column;
        }
    }
    // Column names are upper case and the descriptions here are not, so finding EMPTY or NONE
    // could only mean a statement for that column.
    EXPECT_EQ(written.find("EMPTY"), std::string::npos);
    EXPECT_EQ(written.find("NONE"), std::string::npos);

    t.comment.clear();
    for (ColumnInfo& c : t.columns)
        c.comment.clear();
    // A table without comments gives an empty text, so that joining the parts of a script leaves
    // no stray line.
    EXPECT_EQ(g.comment_statements(t), "");
    m.description = txt("");
    m.attributes.clear();
    EXPECT_EQ(script(m), "CREATE TABLE T (\n);\n");
}

TEST_P(Dialects, RepeatedRelationshipsGetNumberedNames) {
    // "country" ends up as COUNTRY like the others, so repeats are counted on the finished name
    // and not on the spelling in the model.
    const LogicalModel m = customer_with_countries({"Country", "Country", "country"});
    EXPECT_EQ(table_statement(m), R"(CREATE TABLE CUSTOMER (
    CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (BILLING_COUNTRY) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_COUNTRY_2 FOREIGN KEY (DELIVERY_COUNTRY) REFERENCES COUNTRY(CODE),
    CONSTRAINT FK_CUSTOMER_COUNTRY_3 FOREIGN KEY (HOME_COUNTRY) REFERENCES COUNTRY(CODE)
);
)");
    // Index names are numbered in step with the foreign keys, and since the column lists differ,
    // Oracle keeps all three too.
    EXPECT_EQ(table(m).indexes,
              created({{"IX_CUSTOMER_COUNTRY", "CUSTOMER", {"BILLING_COUNTRY"}},
                       {"IX_CUSTOMER_COUNTRY_2", "CUSTOMER", {"DELIVERY_COUNTRY"}},
                       {"IX_CUSTOMER_COUNTRY_3", "CUSTOMER", {"HOME_COUNTRY"}}}));
}

TEST_P(Dialects, NumberedNamesStayClearOfWrittenOnesAndKeepTheSuffix) {
    const Naming naming({}, {.foreign_key = {"FK_", "_fk"}, .index = {"IX_", "_i"}});
    // The trap is an entity whose own name looks numbered. The first Country takes the plain name
    // and Country_2 takes FK_CUSTOMER_COUNTRY_2_FK, so the second Country cannot have 2 and moves
    // on to 3. The number goes before the suffix, and the suffix comes out in upper case.
    const LogicalModel m = customer_with_countries({"Country", "Country_2", "Country"});
    const TableInfo t = table(m, naming);
    EXPECT_EQ(t.foreign_keys,
              (std::vector<ForeignKeyInfo>{
                  {"FK_CUSTOMER_COUNTRY_FK", {"BILLING_COUNTRY"}, "COUNTRY", {"CODE"}},
                  {"FK_CUSTOMER_COUNTRY_2_FK", {"DELIVERY_COUNTRY"}, "COUNTRY_2", {"CODE"}},
                  {"FK_CUSTOMER_COUNTRY_3_FK", {"HOME_COUNTRY"}, "COUNTRY", {"CODE"}},
              }));
    EXPECT_EQ(t.indexes, created({
                             {"IX_CUSTOMER_COUNTRY_I", "CUSTOMER", {"BILLING_COUNTRY"}},
                             {"IX_CUSTOMER_COUNTRY_2_I", "CUSTOMER", {"DELIVERY_COUNTRY"}},
                             {"IX_CUSTOMER_COUNTRY_3_I", "CUSTOMER", {"HOME_COUNTRY"}},
                         }));
    // The numbered names have to reach the script with the right columns, not just the description
    // of the table.
    const std::string s = statements().script(t);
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
    // Runs past one digit to show that numbers are not padded and that the order of the model is
    // kept: _9 is followed by _10.
    for (int i = 1; i <= 40; ++i) {
        const std::string column = "c" + std::to_string(i);
        m.relationships.push_back(relationship("Country", txt(column)));
        // The first name has no number, so the second relationship gets _2 and the last _40.
        const std::string number = i == 1 ? "" : "_" + std::to_string(i);
        keys.push_back({"FK_T_COUNTRY" + number, {"C" + std::to_string(i)}, "COUNTRY", {"ID"}});
        indexes.push_back({"IX_T_COUNTRY" + number, "T", {"C" + std::to_string(i)}});
    }
    const TableInfo t = table(m);
    EXPECT_EQ(t.foreign_keys, keys);
    EXPECT_EQ(t.indexes, created(indexes));
}

// The page shows the tables beside the scripts, so a table must hold the names that Naming gives,
// numbered names and naming standard included, and the indexes that the dialect creates.
TEST_P(Dialects, TableHoldsTheNamesOfTheModel) {
    // The suffix makes index names differ from the default ones, so a table that ignored the
    // naming passed in would be caught.
    const Naming naming(abbreviation_map({{"customer", "cust"}}), {.index = {"IX_", "_i"}});
    LogicalModel two_keys = customer_model();
    // Makes EMAIL_ADDRESS a second key column, so the list of primary keys is tested with more
    // than one entry.
    two_keys.attributes[2].primary_key = true;
    LogicalModel empty;
    empty.entity_name = "Audit Log";
    const LogicalModel models[] = {two_keys, customer_with_countries({"Country", "Country"}),
                                   empty};
    // Runs in step with the models: a table without a primary key has an empty key name. The first
    // name keeps CUSTOMER in full, although the naming holds an abbreviation for that word.
    const std::string_view key_names[] = {"PK_CUSTOMER", "", ""};
    const std::string_view comments[] = {"A person or company that places orders", "", ""};
    for (std::size_t i = 0; i < std::size(models); ++i) {
        const LogicalModel& m = models[i];
        const TableNames names = naming.names(m);
        const TableInfo t = statements().table(m, names);
        EXPECT_EQ(t.table_name, names.table_name) << m.entity_name;
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // vectors.
        ASSERT_EQ(t.columns.size(), names.columns.size()) << m.entity_name;
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            EXPECT_EQ(t.columns[c].name, names.columns[c]) << m.entity_name;
        EXPECT_EQ(t.primary_keys, names.primary_keys) << m.entity_name;
        EXPECT_EQ(t.foreign_keys, names.foreign_keys) << m.entity_name;
        // Compared with what the dialect creates and not with names.indexes, which Oracle and
        // Snowflake may cut down.
        EXPECT_EQ(t.indexes, statements().created_indexes(names)) << m.entity_name;
        EXPECT_EQ(t.primary_key_name, key_names[i]) << m.entity_name;
        EXPECT_EQ(t.comment, comments[i]) << m.entity_name;
    }
}

// The statements that scripts of one table or of a whole schema are made of.
TEST_P(Dialects, StatementsOfATable) {
    const Statements g = statements();
    const TableInfo t = table(customer_model());
    // Leaves out the first foreign key, as a script does that adds a key later by ALTER TABLE. The
    // statement writes only the keys it is handed, so the one to COUNTRY is missing although the
    // table still holds it.
    EXPECT_EQ(g.create_table_statement(t, std::span(t.foreign_keys).subspan(1)),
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
    // The constraint left out above, with the same name and columns. Together the two statements
    // give the same table as the full CREATE TABLE.
    EXPECT_EQ(g.add_foreign_key_statement(t, t.foreign_keys[0]),
              "ALTER TABLE CUSTOMER ADD CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) "
              "REFERENCES COUNTRY(CODE);\n");
    // The whole script is the composition of the statements.
    const std::string comments = g.comment_statements(t);
    // The order is needed: the table has to exist before comments and indexes name it, and the
    // variable has to be declared before the calls that read it.
    EXPECT_EQ(g.script(t), g.create_table_statement(t, t.foreign_keys) + g.comment_preamble() +
                               comments + g.index_statements(t));
    // SQL Server's comments need the schema variable, which a file declares once.
    const bool extended = GetParam().key == "sqlserver";
    // Kept apart from the comments themselves, so that a file with several tables can write it
    // once. T-SQL refuses a second declaration of the same variable in one batch.
    EXPECT_EQ(g.comment_preamble(), extended ? "DECLARE @schema sysname = SCHEMA_NAME();\n" : "");
    EXPECT_EQ(comments.find("DECLARE"), std::string::npos);
    // Comparing with the flag tests both directions at once: COMMENT ON must be missing in SQL
    // Server and present in the others. The index check below does the same for Snowflake.
    EXPECT_EQ(comments.find("COMMENT ON") == std::string::npos, extended);
    EXPECT_EQ(g.index_statements(t).find("CREATE INDEX") == std::string::npos,
              GetParam().key == "snowflake");
}

// Every statement that changes a deployed schema, in each dialect's form.
TEST(Statements, StatementsThatChangeASchema) {
    struct Case {
        std::string_view dialect;
        std::string_view want;
    };
    // The texts follow one fixed sequence of calls, so the same change stands at the same point in
    // each. Line counts differ where a dialect needs two statements for a change of type and
    // nullability, as Postgres and Snowflake do, while Oracle and SQL Server take one.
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
COMMENT ON TABLE T IS '';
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
COMMENT ON TABLE T IS '';
)"},
        // COMMENT ON ... IS '' would leave an empty comment.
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
ALTER TABLE T ALTER COLUMN C UNSET COMMENT;
ALTER TABLE T UNSET COMMENT;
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
EXEC sys.sp_dropextendedproperty @name = N'MS_Description', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'T';
)"},
    };
    using A = Statements::Alteration;
    // NOT NULL, as the third field is nullable. Together with the nullable D below, it brings out
    // both directions of a nullability change.
    const ColumnInfo required{"C", "INTEGER", false};
    const ColumnInfo optional{"D", "INTEGER", true};
    // Has no columns on purpose: adding a primary key needs just the table name, the key's name
    // and its column names.
    const TableInfo table{.table_name = "T",
                          .columns = {},
                          .primary_keys = {"A", "B"},
                          .foreign_keys = {},
                          .indexes = {},
                          .primary_key_name = "PK_T"};
    // A named string, because the comment statement takes a pointer to the column name, where null
    // stands for the table itself.
    const std::string column = "C";
    for (const Case& c : cases) {
        const Statements g(*find_dialect(c.dialect));
        // Old and new comment together choose the action: an empty old one adds, two different
        // texts update, an empty new one removes. The last call passes equal texts and has to give
        // nothing, which is why the expected scripts have no line for it. The index carries its
        // table name, which SQL Server writes after DROP INDEX.
        const std::string got =
            g.drop_table_statement("OLD_T") + g.add_column_statement("T", required) +
            g.add_column_statement("T", optional) + g.drop_column_statement("T", "C") +
            g.rename_column_statement("T", "C", "MORVANE_OLD") +
            g.copy_column_statement("T", "MORVANE_OLD", required) +
            g.alter_column_statements("T", required, A::type) +
            g.alter_column_statements("T", required, A::nullability) +
            g.alter_column_statements("T", optional, A::type_and_nullability) +
            g.add_primary_key_statement(table) + g.drop_constraint_statement("T", "PK_T") +
            g.drop_index_statement({"IX_T_U", "T", {"U_ID"}}) +
            g.change_comment_statement("T", nullptr, "", "It's new") +
            g.change_comment_statement("T", &column, "old", "changed") +
            g.change_comment_statement("T", &column, "old", "") +
            g.change_comment_statement("T", nullptr, "old", "") +
            g.change_comment_statement("T", &column, "same", "same");
        EXPECT_EQ(got, c.want) << c.dialect;
    }
}

}  // namespace
}  // namespace morvane::generators
