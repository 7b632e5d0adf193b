/*
 * Checks the SQL text and the warnings that migration_script gives for two lists of tables, one
 * before and one after a change. Nearly each test builds both lists with the fixture's helpers,
 * runs them through migrate and compares the result with a script written out in full. The local
 * migrate makes each script twice, once as a string and once in pieces through a sink from trimmed
 * tables, so every test that uses it also checks that the two ways agree. Expected scripts mostly
 * leave out the header, which body cuts off. Where the types differ by dialect, the tables take
 * them from type, so one change can be tried in several databases.
 */
#include "migrate/script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generators/registry.hpp"
#include "migrate/fixture.hpp"

namespace morvane::migrate {
namespace {

using namespace testing;

// Holds back text for the streamed run in migrate: pieces gather in one string until drain hands
// them to the sink as a single piece. The comparison with the unstreamed script therefore also
// covers text that is written later than it is made.
class InMemory final : public schema::Deferred {
  public:
    void append(std::string_view text) override { m_text += text; }
    // The exchange empties m_text before the sink runs, so a second drain with nothing appended in
    // between passes on empty text, not the old text again. The string that is handed over lives
    // only until the call returns; a sink that wants to keep the text has to copy it, as the one
    // in migrate does by appending.
    void drain(const schema::Sink& out) override { out(std::exchange(m_text, {})); }

  private:
    // Text appended since the last drain, in the order in which it came; empty at the start and
    // after each drain.
    std::string m_text;
};

// The dialects that the looping tests run through. Each name goes to find_dialect, whose result
// the helpers dereference without a check, so a name added here must be a registered one.
const std::string_view k_dialects[] = {"oracle", "snowflake", "postgres", "sqlserver"};

// The migration, made as well from the tables that keep_what_differs leaves and through a sink,
// which must give the same script.
Migration migrate(std::string_view dialect, const std::vector<TableInfo>& from,
                  const std::vector<TableInfo>& to) {
    // The dialect must be one that find_dialect knows, as its result is dereferenced at once. The
    // same Statements object serves both runs, so a difference between the two scripts comes from
    // the trimmed tables or from the streaming, not from another setup.
    const generators::Statements g(*generators::find_dialect(dialect));
    Migration m = migration_script(g, from, to, {"v1", "shop"});
    // The trimming works on copies, so the caller's tables stay whole and a test can use them
    // again, as several do when they migrate there and back.
    std::vector<TableInfo> lean_from = from;
    std::vector<TableInfo> lean_to = to;
    // Made from the full tables, before the loop below lets keep_what_differs change them. The
    // hint that a dropped table became an added one depends on the columns they share, and columns
    // that do not differ are just what trimming may take away.
    const RenameIndex renames(added_tables(from, lean_to));
    for (TableInfo& t : lean_from) {
        // Tables are paired by exact name alone. One without a partner in the new revision counts
        // as dropped and gets a null pointer; a table that only the new revision has is never
        // visited here. The pointer to the partner stays good because lean_to neither grows nor
        // shrinks during the loop.
        const auto same = std::find_if(lean_to.begin(), lean_to.end(), [&](const TableInfo& n) {
            return n.table_name == t.table_name;
        });
        keep_what_differs(t, same == lean_to.end() ? nullptr : &*same, renames);
    }
    // The sink appends every piece here, so the order of the pieces matters and their sizes do
    // not. The last argument is a factory that gives a fresh, empty InMemory each time it is
    // called, so texts that are held back do not mix.
    std::string streamed;
    const Migration lean = migration_script(
        g, lean_from, lean_to, {"v1", "shop"}, [&](std::string_view s) { streamed += s; },
        [] { return std::make_unique<InMemory>(); });
    // These are expectations, not assertions: a mismatch is reported with the dialect and the test
    // still gets its migration to compare. Warnings carry line numbers, so the streamed run must
    // count its lines exactly as the other does. Its own script must be empty, since the text went
    // to the sink.
    EXPECT_EQ(streamed, m.script) << dialect;
    EXPECT_EQ(lean.warnings, m.warnings) << dialect;
    EXPECT_TRUE(lean.script.empty());
    return m;
}

// The script after its two header lines and the blank line that follows them.
std::string body(const Migration& m) {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i)
        at = m.script.find('\n', at) + 1;
    return m.script.substr(at);
}

std::string line(const std::string& text, std::size_t number) {
    std::size_t at = 0;
    for (std::size_t i = 1; i < number; ++i)
        at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

// The physical type of a logical one in a dialect.
std::string type(std::string_view dialect, std::string_view logical) {
    // The first entry with that logical name wins, and a name that the dialect does not list gets
    // its default type. Two logical types can therefore come out the same: in the oracle scripts
    // below both "text" and "date" are VARCHAR2(255), which changes how the column BORN is
    // converted.
    for (const generators::TypeName& t : generators::find_dialect(dialect)->types) {
        if (t.logical == logical)
            return std::string(t.physical);
    }
    return std::string(generators::find_dialect(dialect)->default_type);
}

// The same tables go in on both sides, so the script must hold no statement at all, only the line
// that names the two revisions and the line that says nothing differs. The whole text is compared
// here, as body expects a blank line after the header.
TEST(MigrationScript, NothingDiffersLeavesOnlyTheHeader) {
    const std::vector<TableInfo> tables = {table("CUSTOMER", {key("ID"), column("NAME")}),
                                           table("ORDERS", {key("ID")})};
    for (std::string_view d : k_dialects) {
        const Migration m = migrate(d, tables, tables);
        EXPECT_EQ(m.script, "-- Migration for " + std::string(d) +
                                ", written by morvane, from the schema that the install script "
                                "of \"v1\" made to that of \"shop\". Review it before it runs.\n"
                                "-- Nothing differs: the schema of \"v1\" is already that of "
                                "\"shop\".\n");
        EXPECT_TRUE(m.warnings.empty());
        EXPECT_EQ(m.tables_added + m.tables_dropped + m.changed_tables.size(), 0u);
    }
}

// Two revisions of a small shop, with the types of a dialect.
struct Shop {
    std::vector<TableInfo> from, to;
};

// Puts one change of each kind into a single pair of revisions. COUNTRY changes only its comment,
// LEGACY goes and INVOICE comes with the same columns. In CUSTOMER, AMOUNT gives way to TOTAL_AMT
// of the same type, COUNTRY_CODE becomes required, BORN goes from a date to an identifier, and
// NOTE from text to an integer with a comment. The pairs with equal types are what bring out the
// hints to rename; a change to them changes the warnings too.
Shop shop(std::string_view d) {
    const std::string text = type(d, "text"), integer = type(d, "integer"),
                      identifier = type(d, "identifier"), date = type(d, "date");
    // The same key stands in both revisions, so it does not differ by itself. Where a script drops
    // it and adds it again, as in SQL Server, the reason is the change to COUNTRY_CODE. The last
    // argument is needed because COUNTRY has its key in CODE and the helper would otherwise refer
    // to ID.
    const ForeignKeyInfo to_country = foreign_key("CUSTOMER", "COUNTRY_CODE", "COUNTRY", "CODE");
    Shop s;
    s.from = {
        table("COUNTRY", {key("CODE", text), column("NAME", text, false)}, {}, "A country"),
        table("CUSTOMER",
              {key("ID", identifier), column("AMOUNT", integer, true, false, "In cents"),
               column("COUNTRY_CODE", text), column("BORN", date), column("NOTE", text)},
              {to_country}),
        table("LEGACY", {key("ID", identifier), column("CUSTOMER_ID", identifier)},
              {foreign_key("LEGACY", "CUSTOMER_ID", "CUSTOMER")}),
    };
    s.to = {
        table("COUNTRY", {key("CODE", text), column("NAME", text, false)}, {}, "A nation"),
        table("CUSTOMER",
              {key("ID", identifier), column("TOTAL_AMT", integer, true, false, "In cents"),
               column("COUNTRY_CODE", text, false), column("BORN", identifier),
               column("NOTE", integer, true, false, "Free text")},
              {to_country}),
        table("INVOICE", {key("ID", identifier), column("CUSTOMER_ID", identifier)},
              {foreign_key("INVOICE", "CUSTOMER_ID", "CUSTOMER")}, "What the customer owes"),
    };
    // The table helper makes an index for each foreign key, whatever the dialect. For one without
    // indexes they are removed from both revisions; left in only one of them, they would count as
    // a difference.
    if (generators::find_dialect(d)->indexes == generators::IndexRule::none) {
        // The loop goes over pointers so that it clears the indexes in s itself; a list of the two
        // vectors by value would hold copies.
        for (std::vector<TableInfo>* revision : {&s.from, &s.to}) {
            for (TableInfo& t : *revision)
                t.indexes.clear();
        }
    }
    return s;
}

// The one test of the shop that compares the complete script, header included, and all the
// warnings with their line numbers.
TEST(MigrationScript, ChangesOfAShopInPostgres) {
    const Shop s = shop("postgres");
    const Migration m = migrate("postgres", s.from, s.to);
    // COUNTRY counts as changed for its comment alone, which makes two changed tables along with
    // CUSTOMER. Columns change before INVOICE is created, so its foreign key can stand inside
    // CREATE TABLE; comments and indexes come after it because they name the new table. The key
    // from LEGACY to CUSTOMER needs no statement, since it goes with its table, and the index on
    // COUNTRY_CODE stays, since PostgreSQL sets NOT NULL with the index in place.
    EXPECT_EQ(
        m.script,
        R"(-- Migration for postgres, written by morvane, from the schema that the install script of "v1" made to that of "shop". Review it before it runs.
-- Tables added: 1. Tables dropped: 1. Tables changed: 2.

-- Dropping the table LEGACY destroys every row in it; if LEGACY became INVOICE, edit the script to rename instead.
DROP TABLE LEGACY;

-- Dropping the column CUSTOMER.AMOUNT destroys its values; if AMOUNT became TOTAL_AMT, edit the script to rename instead.
ALTER TABLE CUSTOMER DROP COLUMN AMOUNT;
ALTER TABLE CUSTOMER ADD TOTAL_AMT INTEGER;
-- Making CUSTOMER.COUNTRY_CODE required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE CUSTOMER ALTER COLUMN COUNTRY_CODE SET NOT NULL;
-- CUSTOMER.BORN cannot be converted from DATE to BIGINT: it is dropped and added again, which destroys its values.
ALTER TABLE CUSTOMER DROP COLUMN BORN;
ALTER TABLE CUSTOMER ADD BORN BIGINT;
-- Changing CUSTOMER.NOTE from TEXT to INTEGER may lose values: one that INTEGER cannot hold is cut or stops the statement.
ALTER TABLE CUSTOMER ALTER COLUMN NOTE TYPE INTEGER USING CAST(NOTE AS INTEGER);

CREATE TABLE INVOICE (
    ID BIGINT NOT NULL,
    CUSTOMER_ID BIGINT,
    CONSTRAINT PK_INVOICE PRIMARY KEY (ID),
    CONSTRAINT FK_INVOICE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);

COMMENT ON TABLE COUNTRY IS 'A nation';
COMMENT ON COLUMN CUSTOMER.TOTAL_AMT IS 'In cents';
COMMENT ON COLUMN CUSTOMER.NOTE IS 'Free text';
COMMENT ON TABLE INVOICE IS 'What the customer owes';

CREATE INDEX IX_INVOICE_CUSTOMER ON INVOICE(CUSTOMER_ID);
)");
    const std::vector<Warning> want = {
        {4,
         "dropping the table LEGACY destroys every row in it; if LEGACY became INVOICE, edit the "
         "script to rename instead"},
        {7,
         "dropping the column CUSTOMER.AMOUNT destroys its values; if AMOUNT became TOTAL_AMT, "
         "edit the script to rename instead"},
        {10,
         "making CUSTOMER.COUNTRY_CODE required stops the script where a row holds no value in "
         "it; fill those rows first"},
        {12,
         "CUSTOMER.BORN cannot be converted from DATE to BIGINT: it is dropped and added again, "
         "which destroys its values"},
        {15,
         "changing CUSTOMER.NOTE from TEXT to INTEGER may lose values: one that INTEGER cannot "
         "hold is cut or stops the statement"},
    };
    EXPECT_EQ(m.warnings, want);
}

// What differs between the dialects in the same change: SQL Server frees a column of its keys
// and indexes before it changes its nullability, and writes comments as properties; Oracle and
// Snowflake make a column anew where they cannot convert it in place; Snowflake has no indexes.
TEST(MigrationScript, ChangesOfAShopInTheOtherDialects) {
    // A dialect and the script expected from it, without the header, as body removes that before
    // the comparison.
    struct Case {
        std::string_view dialect;
        std::string_view want;
    };
    // In oracle BORN starts as VARCHAR2(255), so it can be cast and its values are copied; the
    // others start from DATE and drop it. MORVANE_OLD can serve two columns in turn because each
    // rebuild drops it before the next begins. SQL Server repeats the type and the nullability in
    // each ALTER COLUMN, hence INT NULL for NOTE. It updates the comment property of COUNTRY,
    // which had a comment before, and adds the property where there was none.
    const Case cases[] = {
        {"oracle",
         R"(-- Dropping the table LEGACY destroys every row in it; if LEGACY became INVOICE, edit the script to rename instead.
DROP TABLE LEGACY;

-- Dropping the column CUSTOMER.AMOUNT destroys its values; if AMOUNT became TOTAL_AMT, edit the script to rename instead.
ALTER TABLE CUSTOMER DROP COLUMN AMOUNT;
ALTER TABLE CUSTOMER ADD TOTAL_AMT NUMBER;
-- Making CUSTOMER.COUNTRY_CODE required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE CUSTOMER MODIFY COUNTRY_CODE NOT NULL;
-- Changing CUSTOMER.BORN from VARCHAR2(255) to NUMBER may lose values: one that NUMBER cannot hold is cut or stops the statement.
-- Oracle cannot change CUSTOMER.BORN from VARCHAR2(255) to NUMBER in place: the column is made anew and its values copied over.
ALTER TABLE CUSTOMER RENAME COLUMN BORN TO MORVANE_OLD;
ALTER TABLE CUSTOMER ADD BORN NUMBER;
UPDATE CUSTOMER SET BORN = CAST(MORVANE_OLD AS NUMBER);
ALTER TABLE CUSTOMER DROP COLUMN MORVANE_OLD;
-- Changing CUSTOMER.NOTE from VARCHAR2(255) to NUMBER may lose values: one that NUMBER cannot hold is cut or stops the statement.
-- Oracle cannot change CUSTOMER.NOTE from VARCHAR2(255) to NUMBER in place: the column is made anew and its values copied over.
ALTER TABLE CUSTOMER RENAME COLUMN NOTE TO MORVANE_OLD;
ALTER TABLE CUSTOMER ADD NOTE NUMBER;
UPDATE CUSTOMER SET NOTE = CAST(MORVANE_OLD AS NUMBER);
ALTER TABLE CUSTOMER DROP COLUMN MORVANE_OLD;

CREATE TABLE INVOICE (
    ID NUMBER NOT NULL,
    CUSTOMER_ID NUMBER,
    CONSTRAINT PK_INVOICE PRIMARY KEY (ID),
    CONSTRAINT FK_INVOICE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);

COMMENT ON TABLE COUNTRY IS 'A nation';
COMMENT ON COLUMN CUSTOMER.TOTAL_AMT IS 'In cents';
COMMENT ON COLUMN CUSTOMER.NOTE IS 'Free text';
COMMENT ON TABLE INVOICE IS 'What the customer owes';

CREATE INDEX IX_INVOICE_CUSTOMER ON INVOICE(CUSTOMER_ID);
)"},
        {"snowflake",
         R"(-- Dropping the table LEGACY destroys every row in it; if LEGACY became INVOICE, edit the script to rename instead.
DROP TABLE LEGACY;

-- Dropping the column CUSTOMER.AMOUNT destroys its values; if AMOUNT became TOTAL_AMT, edit the script to rename instead.
ALTER TABLE CUSTOMER DROP COLUMN AMOUNT;
ALTER TABLE CUSTOMER ADD TOTAL_AMT INTEGER;
-- Making CUSTOMER.COUNTRY_CODE required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE CUSTOMER ALTER COLUMN COUNTRY_CODE SET NOT NULL;
-- CUSTOMER.BORN cannot be converted from DATE to NUMBER: it is dropped and added again, which destroys its values.
ALTER TABLE CUSTOMER DROP COLUMN BORN;
ALTER TABLE CUSTOMER ADD BORN NUMBER;
-- Changing CUSTOMER.NOTE from VARCHAR(255) to INTEGER may lose values: one that INTEGER cannot hold is cut or stops the statement.
-- Snowflake cannot change CUSTOMER.NOTE from VARCHAR(255) to INTEGER in place: the column is made anew and its values copied over.
ALTER TABLE CUSTOMER RENAME COLUMN NOTE TO MORVANE_OLD;
ALTER TABLE CUSTOMER ADD NOTE INTEGER;
UPDATE CUSTOMER SET NOTE = CAST(MORVANE_OLD AS INTEGER);
ALTER TABLE CUSTOMER DROP COLUMN MORVANE_OLD;

CREATE TABLE INVOICE (
    ID NUMBER NOT NULL,
    CUSTOMER_ID NUMBER,
    CONSTRAINT PK_INVOICE PRIMARY KEY (ID),
    CONSTRAINT FK_INVOICE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);

COMMENT ON TABLE COUNTRY IS 'A nation';
COMMENT ON COLUMN CUSTOMER.TOTAL_AMT IS 'In cents';
COMMENT ON COLUMN CUSTOMER.NOTE IS 'Free text';
COMMENT ON TABLE INVOICE IS 'What the customer owes';
)"},
        {"sqlserver",
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE CUSTOMER DROP CONSTRAINT FK_CUSTOMER_COUNTRY;
DROP INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER;

-- Dropping the table LEGACY destroys every row in it; if LEGACY became INVOICE, edit the script to rename instead.
DROP TABLE LEGACY;

-- Dropping the column CUSTOMER.AMOUNT destroys its values; if AMOUNT became TOTAL_AMT, edit the script to rename instead.
ALTER TABLE CUSTOMER DROP COLUMN AMOUNT;
ALTER TABLE CUSTOMER ADD TOTAL_AMT INT;
-- Making CUSTOMER.COUNTRY_CODE required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE CUSTOMER ALTER COLUMN COUNTRY_CODE VARCHAR(255) NOT NULL;
-- CUSTOMER.BORN cannot be converted from DATE to BIGINT: it is dropped and added again, which destroys its values.
ALTER TABLE CUSTOMER DROP COLUMN BORN;
ALTER TABLE CUSTOMER ADD BORN BIGINT;
-- Changing CUSTOMER.NOTE from VARCHAR(255) to INT may lose values: one that INT cannot hold is cut or stops the statement.
ALTER TABLE CUSTOMER ALTER COLUMN NOTE INT NULL;

CREATE TABLE INVOICE (
    ID BIGINT NOT NULL,
    CUSTOMER_ID BIGINT,
    CONSTRAINT PK_INVOICE PRIMARY KEY (ID),
    CONSTRAINT FK_INVOICE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);

ALTER TABLE CUSTOMER ADD CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE);

DECLARE @schema sysname = SCHEMA_NAME();
EXEC sys.sp_updateextendedproperty @name = N'MS_Description', @value = N'A nation', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'COUNTRY';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'In cents', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'TOTAL_AMT';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'Free text', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'CUSTOMER', @level2type = N'COLUMN', @level2name = N'NOTE';
EXEC sys.sp_addextendedproperty @name = N'MS_Description', @value = N'What the customer owes', @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', @level1name = N'INVOICE';

CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
CREATE INDEX IX_INVOICE_CUSTOMER ON INVOICE(CUSTOMER_ID);
)"},
    };
    for (const Case& c : cases) {
        // The shop is built anew for each case because its types, and whether it has indexes,
        // depend on the dialect.
        const Shop s = shop(c.dialect);
        EXPECT_EQ(body(migrate(c.dialect, s.from, s.to)), c.want) << c.dialect;
    }
}

TEST(MigrationScript, EachWarningStandsOnItsCommentLine) {
    for (std::string_view d : k_dialects) {
        const Shop s = shop(d);
        const Migration m = migrate(d, s.from, s.to);
        // Without a lower bound the loop below would pass when there are no warnings at all. The
        // postgres script has five of them, so the bound leaves a little room.
        EXPECT_GE(m.warnings.size(), 4u) << d;
        for (const Warning& w : m.warnings) {
            std::string want = "-- " + w.message + ".";
            // The prefix "-- " fills positions 0 to 2, so position 3 holds the first letter of the
            // message. A message that opens with a name, such as CUSTOMER.BORN, has its capital
            // already and stays as it is. The cast to unsigned char is needed because toupper is
            // undefined for a negative value other than EOF.
            want[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(want[3])));
            EXPECT_EQ(line(m.script, w.line), want) << d;
        }
    }
}

// A primary key whose column changes type, or that is renamed, takes the foreign keys that
// reference it along, even from a table that stays as it is; each comes back once its target is
// in place.
TEST(MigrationScript, KeysInTheWayAreDroppedAndAddedAgain) {
    const ForeignKeyInfo to_country = foreign_key("CUSTOMER", "COUNTRY_CODE", "COUNTRY", "CODE");
    const ForeignKeyInfo to_customer = foreign_key("ORDERS", "CUSTOMER_ID", "CUSTOMER");
    // One and the same table stands in both revisions, so nothing in ORDERS differs. Its foreign
    // key must still be dropped and added again, because it rests on the primary key of CUSTOMER.
    // The streamed run in migrate checks this as well: trimming must not lose a key that is in the
    // way only because of another table.
    const TableInfo orders =
        table("ORDERS", {key("ID"), column("CUSTOMER_ID", "BIGINT")}, {to_customer});
    const std::vector<TableInfo> from = {
        table("COUNTRY", {key("CODE", "TEXT")}),
        table("CUSTOMER", {key("ID"), column("COUNTRY_CODE", "TEXT")}, {to_country}),
        orders,
    };
    TableInfo customer =
        table("CUSTOMER", {key("ID"), column("COUNTRY_CODE", "INTEGER")}, {to_country});
    // Only the name of the key changes, not its columns. That alone is a drop of PK_CUSTOMER and
    // an add of KEY_CUSTOMER, while in COUNTRY the key keeps its name and is dropped because the
    // type of CODE changes.
    customer.primary_key_name = "KEY_CUSTOMER";
    const std::vector<TableInfo> to = {table("COUNTRY", {key("CODE", "INTEGER")}), customer,
                                       orders};
    // Things are dropped from the outside in: foreign keys first, then indexes, then the primary
    // keys that the foreign keys rely on. Primary keys come back before foreign keys for the same
    // reason. The index on COUNTRY_CODE goes because that column changes type; the one on
    // ORDERS.CUSTOMER_ID appears nowhere, as its column stays the same.
    EXPECT_EQ(
        body(migrate("postgres", from, to)),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE CUSTOMER DROP CONSTRAINT FK_CUSTOMER_COUNTRY;
ALTER TABLE ORDERS DROP CONSTRAINT FK_ORDERS_CUSTOMER;
DROP INDEX IX_CUSTOMER_COUNTRY;
ALTER TABLE COUNTRY DROP CONSTRAINT PK_COUNTRY;
ALTER TABLE CUSTOMER DROP CONSTRAINT PK_CUSTOMER;

-- Changing COUNTRY.CODE from TEXT to INTEGER may lose values: one that INTEGER cannot hold is cut or stops the statement.
ALTER TABLE COUNTRY ALTER COLUMN CODE TYPE INTEGER USING CAST(CODE AS INTEGER);
-- Changing CUSTOMER.COUNTRY_CODE from TEXT to INTEGER may lose values: one that INTEGER cannot hold is cut or stops the statement.
ALTER TABLE CUSTOMER ALTER COLUMN COUNTRY_CODE TYPE INTEGER USING CAST(COUNTRY_CODE AS INTEGER);

ALTER TABLE COUNTRY ADD CONSTRAINT PK_COUNTRY PRIMARY KEY (CODE);
ALTER TABLE CUSTOMER ADD CONSTRAINT KEY_CUSTOMER PRIMARY KEY (ID);

ALTER TABLE CUSTOMER ADD CONSTRAINT FK_CUSTOMER_COUNTRY FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE);
ALTER TABLE ORDERS ADD CONSTRAINT FK_ORDERS_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID);

CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
)");
}

// A column that leaves the primary key keeps the NOT NULL that the key gave it in PostgreSQL and
// SQL Server, and loses it in Oracle, which refuses to set a nullability the column has already.
// One that joins the key is made NOT NULL first, which SQL Server needs before it adds the key.
// SQL Server frees the column of its keys and indexes before it changes it.
TEST(MigrationScript, NullabilityOfAColumnThatLeavesOrJoinsThePrimaryKey) {
    const ForeignKeyInfo to_order = foreign_key("LINE", "ORDER_ID", "ORDERS");
    // ORDER_ID is given as nullable even while it is in the key, so the tables describe the same
    // column apart from its place in the key. Any NOT NULL statement in the scripts thus comes
    // from the key alone. ORDER_ID stands before NO, and the fixture collects key columns in that
    // order, which gives PRIMARY KEY (ORDER_ID, NO).
    const auto line_table = [&](bool order_in_key, const std::string& identifier) {
        return table("LINE",
                     {column("ORDER_ID", identifier, true, order_in_key), key("NO", identifier)},
                     {to_order});
    };
    // When leaves is true the old revision has ORDER_ID in the key and the new one has not; when
    // false it is the other way round. The expected script is again without its header.
    struct Case {
        std::string_view dialect;
        bool leaves;
        std::string_view want;
    };
    // PK_LINE has the same name in both revisions but other columns, so each case drops it and
    // adds it again. PostgreSQL and Oracle leave the foreign key and its index alone, as the
    // change of nullability does not need them gone. In the oracle case of a column that leaves,
    // no statement stands between the drop and the add. Joining the key is warned of because rows
    // may hold no value in ORDER_ID.
    const Case cases[] = {
        {"postgres", true,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

ALTER TABLE LINE ALTER COLUMN ORDER_ID DROP NOT NULL;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (NO);
)"},
        {"oracle", true,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (NO);
)"},
        {"sqlserver", true,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT FK_LINE_ORDERS;
DROP INDEX IX_LINE_ORDERS ON LINE;
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

ALTER TABLE LINE ALTER COLUMN ORDER_ID BIGINT NULL;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (NO);

ALTER TABLE LINE ADD CONSTRAINT FK_LINE_ORDERS FOREIGN KEY (ORDER_ID) REFERENCES ORDERS(ID);

CREATE INDEX IX_LINE_ORDERS ON LINE(ORDER_ID);
)"},
        {"postgres", false,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

-- Making LINE.ORDER_ID required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE LINE ALTER COLUMN ORDER_ID SET NOT NULL;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (ORDER_ID, NO);
)"},
        {"oracle", false,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

-- Making LINE.ORDER_ID required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE LINE MODIFY ORDER_ID NOT NULL;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (ORDER_ID, NO);
)"},
        {"sqlserver", false,
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT FK_LINE_ORDERS;
DROP INDEX IX_LINE_ORDERS ON LINE;
ALTER TABLE LINE DROP CONSTRAINT PK_LINE;

-- Making LINE.ORDER_ID required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE LINE ALTER COLUMN ORDER_ID BIGINT NOT NULL;

ALTER TABLE LINE ADD CONSTRAINT PK_LINE PRIMARY KEY (ORDER_ID, NO);

ALTER TABLE LINE ADD CONSTRAINT FK_LINE_ORDERS FOREIGN KEY (ORDER_ID) REFERENCES ORDERS(ID);

CREATE INDEX IX_LINE_ORDERS ON LINE(ORDER_ID);
)"},
    };
    for (const Case& c : cases) {
        const std::string identifier = type(c.dialect, "identifier");
        // ORDERS is the same in both revisions. It is there so that the foreign key of LINE has a
        // target within the project; a key to an unknown table would be written in a section of
        // its own at the end.
        const std::vector<TableInfo> orders = {table("ORDERS", {key("ID", identifier)})};
        std::vector<TableInfo> from = orders, to = orders;
        // The flag is passed as it is for the old revision and negated for the new one, so each
        // case moves ORDER_ID exactly once: with leaves true the key goes from (ORDER_ID, NO) to
        // (NO).
        from.push_back(line_table(c.leaves, identifier));
        to.push_back(line_table(!c.leaves, identifier));
        // Each dialect has two cases, so its name alone would not tell which of them failed.
        EXPECT_EQ(body(migrate(c.dialect, from, to)), c.want)
            << c.dialect << (c.leaves ? ", leaving the key" : ", joining the key");
    }
}

// Oracle makes a column anew for any change but a wider number, Snowflake for any change between
// types, under a spare name that neither revision uses.
TEST(MigrationScript, ColumnsMadeAnewWhereTheDatabaseCannotConvertInPlace) {
    // The expected script leaves out the header and also the one comment line on lost values,
    // which the loop checks apart and then cuts out.
    struct Case {
        std::string_view dialect;
        std::string_view want;
    };
    // The table already has a column MORVANE_OLD, so the spare name becomes MORVANE_OLD_2. NOTE is
    // added without NOT NULL and made required only after the UPDATE, since the new column is
    // empty until then. Its comment is the same in both revisions but is written again, because it
    // went with the old column. In oracle FLAG only widens from NUMBER(1) to NUMBER, so it is
    // changed in place.
    const Case cases[] = {
        {"oracle", R"(ALTER TABLE T MODIFY FLAG NUMBER;
-- Oracle cannot change T.NOTE from VARCHAR2(255) to NUMBER(1) in place: the column is made anew and its values copied over.
ALTER TABLE T RENAME COLUMN NOTE TO MORVANE_OLD_2;
ALTER TABLE T ADD NOTE NUMBER(1);
UPDATE T SET NOTE = CAST(MORVANE_OLD_2 AS NUMBER(1));
ALTER TABLE T DROP COLUMN MORVANE_OLD_2;
ALTER TABLE T MODIFY NOTE NOT NULL;

COMMENT ON COLUMN T.NOTE IS 'Kept';
)"},
        {"snowflake",
         R"(-- Snowflake cannot change T.FLAG from BOOLEAN to INTEGER in place: the column is made anew and its values copied over.
ALTER TABLE T RENAME COLUMN FLAG TO MORVANE_OLD_2;
ALTER TABLE T ADD FLAG INTEGER;
UPDATE T SET FLAG = CAST(MORVANE_OLD_2 AS INTEGER);
ALTER TABLE T DROP COLUMN MORVANE_OLD_2;
-- Snowflake cannot change T.NOTE from VARCHAR(255) to BOOLEAN in place: the column is made anew and its values copied over.
ALTER TABLE T RENAME COLUMN NOTE TO MORVANE_OLD_2;
ALTER TABLE T ADD NOTE BOOLEAN;
UPDATE T SET NOTE = CAST(MORVANE_OLD_2 AS BOOLEAN);
ALTER TABLE T DROP COLUMN MORVANE_OLD_2;
ALTER TABLE T ALTER COLUMN NOTE SET NOT NULL;

COMMENT ON COLUMN T.NOTE IS 'Kept';
)"},
    };
    for (const Case& c : cases) {
        const std::string boolean = type(c.dialect, "boolean"), text = type(c.dialect, "text");
        // MORVANE_OLD stands in both revisions without a change, just to keep that name occupied.
        // NOTE is required on both sides, so no warning about missing values is due.
        const std::vector<TableInfo> from = {
            table("T", {key("ID"), column("MORVANE_OLD"), column("FLAG", boolean),
                        column("NOTE", text, false, false, "Kept")})};
        const std::vector<TableInfo> to = {table(
            "T", {key("ID"), column("MORVANE_OLD"), column("FLAG", type(c.dialect, "integer")),
                  column("NOTE", boolean, false, false, "Kept")})};
        const Migration m = migrate(c.dialect, from, to);
        // NOTE narrows, and a comment line before the rebuild says so.
        const std::string narrows = "changing T.NOTE from " + text + " to " + boolean +
                                    " may lose values: one that " + boolean +
                                    " cannot hold is cut or stops the statement";
        // Exactly one warning: FLAG goes to a wider type and loses nothing, and the note that a
        // column is made anew is a comment in the script but not a warning. This is an assertion
        // because the next line reads the first element.
        ASSERT_EQ(m.warnings.size(), 1u) << c.dialect;
        EXPECT_EQ(m.warnings[0].message, narrows) << c.dialect;
        std::string got = body(m);
        // Cuts the warning's line out together with its line end: the length runs from the start
        // of the comment to one past the next newline. The position is asserted first, since erase
        // throws when it starts beyond the end of the string.
        const std::size_t at = got.find("-- Changing T.NOTE");
        ASSERT_NE(at, std::string::npos) << c.dialect;
        got.erase(at, got.find('\n', at) + 1 - at);
        EXPECT_EQ(got, c.want) << c.dialect;
    }
}

// A column that becomes NOT NULL on a table that stays may meet rows without a value, and the
// database then stops the script: each such column is warned of, whichever way it is made; a new
// table and an optional column are not.
TEST(MigrationScript, ColumnsThatBecomeRequiredAreWarnedOf) {
    // Despite its name, integer holds the dialect's type for "identifier", such as BIGINT in
    // postgres. BORN and NOTE both change to it, one from a date and one from text, which brings
    // out the two ways a column can become required.
    for (std::string_view d : k_dialects) {
        const std::string text = type(d, "text"), date = type(d, "date"),
                          integer = type(d, "identifier");
        const std::vector<TableInfo> from = {
            table("T", {key("ID"), column("BORN", date), column("NOTE", text)})};
        // CODE is new and required, so it is warned of. EXTRA is new but optional, and NAME is
        // required but in a table that has no rows yet, so neither may show up in the result.
        const std::vector<TableInfo> to = {
            table("T", {key("ID"), column("BORN", integer, false), column("NOTE", integer, false),
                        column("CODE", text, false), column("EXTRA", text)}),
            table("NEW", {key("ID"), column("NAME", text, false)})};
        const Migration m = migrate(d, from, to);
        // Only messages with the word "required" are kept. The same change also warns of values
        // that are lost or destroyed, and how many of those there are depends on the dialect.
        std::vector<std::string> got;
        for (const Warning& w : m.warnings) {
            if (w.message.find("required") != std::string::npos)
                got.push_back(w.message);
        }
        // The two endings belong to two cases: a column that is added has no values at all, so any
        // row stops the script, while a column that is converted stops it only where a row holds
        // none.
        const std::string added =
            " as required stops the script where the table holds rows; "
            "add it as optional, fill it, then make it required";
        const std::string made =
            " required stops the script where a row holds no value in it; fill those rows first";
        // BORN is dropped and added where the database cannot convert a date, else made anew
        // with its values copied over.
        const bool copied = m.script.find("RENAME COLUMN BORN") != std::string::npos;
        // The order is part of the check: it follows the columns of the new table. NOTE keeps its
        // values in every dialect, by a change in place or by a copy, so its message does not
        // depend on copied.
        EXPECT_EQ(got, (std::vector<std::string>{
                           copied ? "making T.BORN" + made : "adding T.BORN" + added,
                           "making T.NOTE" + made, "adding T.CODE" + added}))
            << d;
    }
}

// New tables come in creation order: a reference to a table that exists stays in CREATE TABLE,
// one that closes a cycle among the new tables comes after them, one to a table outside the
// project comes last.
TEST(MigrationScript, NewTablesInCreationOrder) {
    const std::vector<TableInfo> from = {table("KEPT", {key("ID")})};
    // A and B refer to each other, so one of the two keys cannot be written when its table is
    // created. A comes first and has only its key to KEPT inside; B follows with its key to A
    // inside, and FK_A_B waits until both exist. SITE is in neither revision, so FK_B_SITE goes to
    // the very end, though the index on SITE_ID is made with the others.
    const std::vector<TableInfo> to = {
        table("KEPT", {key("ID")}),
        table("A", {key("ID"), column("B_ID", "BIGINT"), column("KEPT_ID", "BIGINT")},
              {foreign_key("A", "B_ID", "B"), foreign_key("A", "KEPT_ID", "KEPT")}),
        table("B", {key("ID"), column("A_ID", "BIGINT"), column("SITE_ID", "BIGINT")},
              {foreign_key("B", "A_ID", "A"), foreign_key("B", "SITE_ID", "SITE")}),
    };
    EXPECT_EQ(body(migrate("postgres", from, to)), R"(CREATE TABLE A (
    ID BIGINT NOT NULL,
    B_ID BIGINT,
    KEPT_ID BIGINT,
    CONSTRAINT PK_A PRIMARY KEY (ID),
    CONSTRAINT FK_A_KEPT FOREIGN KEY (KEPT_ID) REFERENCES KEPT(ID)
);
CREATE TABLE B (
    ID BIGINT NOT NULL,
    A_ID BIGINT,
    SITE_ID BIGINT,
    CONSTRAINT PK_B PRIMARY KEY (ID),
    CONSTRAINT FK_B_A FOREIGN KEY (A_ID) REFERENCES A(ID)
);

ALTER TABLE A ADD CONSTRAINT FK_A_B FOREIGN KEY (B_ID) REFERENCES B(ID);

CREATE INDEX IX_A_B ON A(B_ID);
CREATE INDEX IX_A_KEPT ON A(KEPT_ID);
CREATE INDEX IX_B_A ON B(A_ID);
CREATE INDEX IX_B_SITE ON B(SITE_ID);

-- Foreign keys to tables that are not in this project: they fail unless those tables exist.
ALTER TABLE B ADD CONSTRAINT FK_B_SITE FOREIGN KEY (SITE_ID) REFERENCES SITE(ID);
)");
}

// Dropped tables that reference each other lose those keys first, and so does a dropped table
// whose key references a primary key that is dropped.
TEST(MigrationScript, DroppedTablesLetGoOfWhatStaysFirst) {
    // D1 and D2 refer to each other, so neither could be dropped first with its keys in place. The
    // key of D2 to itself is not in the script, because it goes with the table.
    const std::vector<TableInfo> from = {
        table("KEPT", {key("ID")}),
        table("D1", {key("ID"), column("D2_ID", "BIGINT"), column("KEPT_ID", "BIGINT")},
              {foreign_key("D1", "D2_ID", "D2"), foreign_key("D1", "KEPT_ID", "KEPT")}),
        table("D2", {key("ID"), column("D1_ID", "BIGINT"), column("D2_ID", "BIGINT")},
              {foreign_key("D2", "D1_ID", "D1"), foreign_key("D2", "D2_ID", "D2")}),
    };
    TableInfo kept = table("KEPT", {key("ID")});
    // Renaming the key of KEPT forces PK_KEPT to be dropped, and FK_D1_KEPT rests on it. D1 goes
    // anyway, but only in the next section of the script, so its key has to be dropped ahead of
    // PK_KEPT. No table is added here, which is why the two warnings end without a hint to rename.
    kept.primary_key_name = "KEY_KEPT";
    EXPECT_EQ(
        body(migrate("postgres", from, {kept})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE D1 DROP CONSTRAINT FK_D1_D2;
ALTER TABLE D1 DROP CONSTRAINT FK_D1_KEPT;
ALTER TABLE D2 DROP CONSTRAINT FK_D2_D1;
ALTER TABLE KEPT DROP CONSTRAINT PK_KEPT;

-- Dropping the table D1 destroys every row in it.
DROP TABLE D1;
-- Dropping the table D2 destroys every row in it.
DROP TABLE D2;

ALTER TABLE KEPT ADD CONSTRAINT KEY_KEPT PRIMARY KEY (ID);
)");
}

TEST(MigrationScript, ANewTableThatTheDeployedRevisionReferencedWithoutDefiningIt) {
    // ROOM is the same before and after, and its key names SITE in both. Only the new revision
    // defines SITE, so from the old one the script cannot know whether such a table exists in the
    // database already.
    const ForeignKeyInfo to_site = foreign_key("ROOM", "SITE_ID", "SITE");
    const TableInfo room = table("ROOM", {key("ID"), column("SITE_ID", "BIGINT")}, {to_site});
    const Migration m = migrate("postgres", {room}, {room, table("SITE", {key("ID")})});
    const std::string warning =
        "foreign keys of the deployed revision reference SITE, a table that it did not define: "
        "where that table exists, this CREATE TABLE fails; drop the table first or the statement";
    ASSERT_EQ(m.warnings.size(), 1u);
    EXPECT_EQ(m.warnings[0].message, warning);
    // The warning's line is that of its comment, and the statement it speaks of must come directly
    // below it.
    EXPECT_EQ(line(m.script, m.warnings[0].line + 1), "CREATE TABLE SITE (");
}

// PostgreSQL makes a column an identity once it is NOT NULL and takes the identity away before the
// column may become nullable; SQL Server has no such change and says so.
TEST(MigrationScript, IdentityAddedAndDropped) {
    // The two tables differ only in the column at index 1, N, which is a plain nullable number in
    // one and a required identity in the other. The test runs the change in both directions, so
    // the order of the two statements is checked each way.
    const TableInfo plain = table("T", {key("ID"), column("N", "BIGINT")});
    TableInfo with = plain;
    with.columns[1].identity = true;
    with.columns[1].nullable = false;
    EXPECT_EQ(
        body(migrate("postgres", {plain}, {with})),
        R"(-- Making T.N required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE T ALTER COLUMN N SET NOT NULL;
ALTER TABLE T ALTER COLUMN N ADD GENERATED BY DEFAULT AS IDENTITY;
)");
    EXPECT_EQ(body(migrate("postgres", {with}, {plain})),
              R"(ALTER TABLE T ALTER COLUMN N DROP IDENTITY;
ALTER TABLE T ALTER COLUMN N DROP NOT NULL;
)");
    // The first warning would be the one about rows without a value, as N also becomes required.
    // The one about the identity comes last, hence back. The full line is compared, with its
    // capital and full stop.
    const Migration m = migrate("sqlserver", {plain}, {with});
    EXPECT_EQ(line(m.script, m.warnings.back().line),
              "-- Sqlserver cannot make the existing column T.N an identity column: the script "
              "leaves it as it is; make the column anew to change it.");
}

// A default changes in each dialect's form: SQL Server drops its named constraint and adds it
// again, Snowflake gives no existing column a default and says so. A check of allowed values that
// changes is dropped and added.
TEST(MigrationScript, DefaultsAndChecksChange) {
    // Builds one revision of TICKET, with the default and the check on the column at index 1. The
    // default is given as SQL text, so a string brings its own quotes: "'open'". An empty default
    // means the column has none, and an empty list leaves the table without a check.
    const auto ticket = [](std::string_view status_default, std::string_view name,
                           std::vector<std::string> allowed) {
        TableInfo t = table("TICKET", {key("ID"), column("STATUS")});
        t.columns[1].default_value = status_default;
        t.columns[1].default_name = name;
        if (!allowed.empty())
            t.checks = {{"CK_TICKET_STATUS", "STATUS", std::move(allowed)}};
        return t;
    };
    struct Case {
        std::string_view dialect;
        std::string_view want;
    };
    // The check keeps its name while its list grows from two values to three, which is enough to
    // drop it and add it again. The default is changed among the column changes; for SQL Server
    // its drop and its add stand together there, not in the section that comes first. Snowflake
    // writes a comment in place of a statement, and its check still changes.
    const Case cases[] = {
        {"postgres",
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

ALTER TABLE TICKET ALTER COLUMN STATUS SET DEFAULT 'new';

ALTER TABLE TICKET ADD CONSTRAINT CK_TICKET_STATUS CHECK (STATUS IN ('new', 'open', 'closed'));
)"},
        {"oracle",
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

ALTER TABLE TICKET MODIFY STATUS DEFAULT 'new';

ALTER TABLE TICKET ADD CONSTRAINT CK_TICKET_STATUS CHECK (STATUS IN ('new', 'open', 'closed'));
)"},
        {"sqlserver",
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

ALTER TABLE TICKET DROP CONSTRAINT DF_TICKET_STATUS;
ALTER TABLE TICKET ADD CONSTRAINT DF_TICKET_STATUS DEFAULT 'new' FOR STATUS;

ALTER TABLE TICKET ADD CONSTRAINT CK_TICKET_STATUS CHECK (STATUS IN ('new', 'open', 'closed'));
)"},
        {"snowflake",
         R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

-- Snowflake cannot give the existing column TICKET.STATUS another default: the script leaves it as it is; make the column anew to change it.

ALTER TABLE TICKET ADD CONSTRAINT CK_TICKET_STATUS CHECK (STATUS IN ('new', 'open', 'closed'));
)"},
    };
    for (const Case& c : cases) {
        // Only the SQL Server case gives the default a constraint name, which its DROP CONSTRAINT
        // needs. The other dialects get an empty name on both sides, so the name adds no
        // difference of its own.
        const bool named = c.dialect == "sqlserver";
        const TableInfo from =
            ticket("'open'", named ? "DF_TICKET_STATUS" : "", {"'open'", "'closed'"});
        const TableInfo to =
            ticket("'new'", named ? "DF_TICKET_STATUS" : "", {"'new'", "'open'", "'closed'"});
        EXPECT_EQ(body(migrate(c.dialect, {from}, {to})), c.want) << c.dialect;
    }
    // Taken away, the default and the check.
    const TableInfo with = ticket("'open'", "DF_TICKET_STATUS", {"'open'"});
    // No default, no name and no check. Against this table each of them is dropped and nothing
    // comes back. The old table has a constraint name in the postgres run too, but the expected
    // DROP DEFAULT goes by the column and does not use it.
    const TableInfo without = ticket("", "", {});
    EXPECT_EQ(
        body(migrate("sqlserver", {with}, {without})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

ALTER TABLE TICKET DROP CONSTRAINT DF_TICKET_STATUS;
)");
    EXPECT_EQ(
        body(migrate("postgres", {with}, {without})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE TICKET DROP CONSTRAINT CK_TICKET_STATUS;

ALTER TABLE TICKET ALTER COLUMN STATUS DROP DEFAULT;
)");
}

// SQL Server refuses to change a column that a default constraint depends on: the constraint goes
// first and comes back after the change.
TEST(MigrationScript, SqlServerDropsANamedDefaultInTheWay) {
    TableInfo from = table("T", {key("ID"), column("N", "INT")});
    from.columns[1].default_value = "0";
    from.columns[1].default_name = "DF_T_N";
    // The default and its name are copied unchanged and only the type differs. The constraint is
    // therefore dropped in the first section, as something in the way, unlike a default that
    // itself changes. It is added again right after its column. INT to BIGINT loses nothing, so no
    // warning stands before it.
    TableInfo to = from;
    to.columns[1].type = "BIGINT";
    EXPECT_EQ(
        body(migrate("sqlserver", {from}, {to})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE T DROP CONSTRAINT DF_T_N;

ALTER TABLE T ALTER COLUMN N BIGINT NULL;
ALTER TABLE T ADD CONSTRAINT DF_T_N DEFAULT 0 FOR N;
)");
}

// A unique key is added and dropped as the model says; one whose column changes its type stands in
// the way and is dropped and added again, and the foreign key that refers to it goes first and
// comes back after it.
TEST(MigrationScript, UniqueKeysAndTheForeignKeysThatReferToThem) {
    TableInfo product = table("PRODUCT", {key("ID"), column("CODE", "TEXT"), column("EAN")});
    product.unique_keys = {{"UQ_PRODUCT_CODE", {"CODE"}}};
    // The key refers to CODE, not to the primary key of PRODUCT, so it rests on UQ_PRODUCT_CODE
    // and has to go before that one can be dropped.
    ForeignKeyInfo to_code = foreign_key("LINE", "PRODUCT_CODE", "PRODUCT", "CODE");
    // Within this test the name line means this table and hides the helper function of the same
    // name.
    const TableInfo line = table("LINE", {key("ID"), column("PRODUCT_CODE", "TEXT")}, {to_code});
    // Differs from product in two ways: CODE changes its type, which puts its unique key in the
    // way, and EAN gets a unique key that did not exist. The first key is dropped and added again,
    // the second only added.
    TableInfo retyped = product;
    retyped.columns[1].type = "VARCHAR(20)";
    retyped.unique_keys.push_back({"UQ_PRODUCT_EAN", {"EAN"}});
    EXPECT_EQ(
        body(migrate("postgres", {product, line}, {retyped, line})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT FK_LINE_PRODUCT;
ALTER TABLE PRODUCT DROP CONSTRAINT UQ_PRODUCT_CODE;

-- Changing PRODUCT.CODE from TEXT to VARCHAR(20) may lose values: one that VARCHAR(20) cannot hold is cut or stops the statement.
ALTER TABLE PRODUCT ALTER COLUMN CODE TYPE VARCHAR(20) USING CAST(CODE AS VARCHAR(20));

ALTER TABLE PRODUCT ADD CONSTRAINT UQ_PRODUCT_CODE UNIQUE (CODE);
ALTER TABLE PRODUCT ADD CONSTRAINT UQ_PRODUCT_EAN UNIQUE (EAN);

ALTER TABLE LINE ADD CONSTRAINT FK_LINE_PRODUCT FOREIGN KEY (PRODUCT_CODE) REFERENCES PRODUCT(CODE);
)");
    // The way back. UQ_PRODUCT_EAN is dropped for good, while UQ_PRODUCT_CODE is dropped and
    // restored around the change of type. VARCHAR(20) to TEXT only widens, so the warning of the
    // first direction is missing here.
    EXPECT_EQ(
        body(migrate("postgres", {retyped, line}, {product, line})),
        R"(-- Foreign keys, indexes and primary keys that change, or that stand in the way of a change, dropped first.
ALTER TABLE LINE DROP CONSTRAINT FK_LINE_PRODUCT;
ALTER TABLE PRODUCT DROP CONSTRAINT UQ_PRODUCT_CODE;
ALTER TABLE PRODUCT DROP CONSTRAINT UQ_PRODUCT_EAN;

ALTER TABLE PRODUCT ALTER COLUMN CODE TYPE TEXT USING CAST(CODE AS TEXT);

ALTER TABLE PRODUCT ADD CONSTRAINT UQ_PRODUCT_CODE UNIQUE (CODE);

ALTER TABLE LINE ADD CONSTRAINT FK_LINE_PRODUCT FOREIGN KEY (PRODUCT_CODE) REFERENCES PRODUCT(CODE);
)");
}

// The added table that a dropped one may have become is the one that shares the most columns
// with it by name and type, each pair of equal columns counted, and the first in the project's
// order of those that share as many.
TEST(MigrationScript, ADroppedTableNamesTheAddedOneThatSharesTheMostColumns) {
    struct Case {
        std::string_view name;
        std::vector<TableInfo> added;
        std::string_view hint;  // the table named, or empty for none
    };
    // B stands here twice on purpose, for the case of repeated columns. The type is TEXT unless
    // given, so A and B match only TEXT columns of the same name.
    const std::vector<ColumnInfo> old_columns = {column("A"), column("B"), column("C", "INTEGER"),
                                                 column("B")};
    // In the second case X shares A and counts 1, Y shares A and C and counts 2, so Y is named. In
    // the third, the single B of Y pairs with both B columns and counts 2 against 1 for X. A
    // column A of type DATE does not match the TEXT one, so the first case has no hint. The last
    // two cases tie at 1 and swap the tables, which shows that the order decides and not the name.
    const Case cases[] = {
        {"none shares a column",
         {table("X", {column("Z")}), table("Y", {column("A", "DATE")})},
         ""},
        {"the most shared",
         {table("X", {column("A")}), table("Y", {column("A"), column("C", "INTEGER")})},
         "Y"},
        {"a repeated column counts each time",
         {table("X", {column("A")}), table("Y", {column("B")})},
         "Y"},
        {"a tie goes to the first",
         {table("Y", {column("C", "INTEGER")}), table("X", {column("A")})},
         "Y"},
        {"a tie goes to the first, either way",
         {table("X", {column("A")}), table("Y", {column("C", "INTEGER")})},
         "X"},
    };
    for (const Case& c : cases) {
        std::vector<TableInfo> to = c.added;
        // KEPT goes in front, so the added tables keep their order among themselves, which the tie
        // cases depend on. It is the same in both revisions and adds no warning.
        to.insert(to.begin(), table("KEPT", {key("ID")}));
        const Migration m =
            migrate("postgres", {table("KEPT", {key("ID")}), table("OLD", old_columns)}, to);
        ASSERT_FALSE(m.warnings.empty()) << c.name;
        std::string want = "dropping the table OLD destroys every row in it";
        if (!c.hint.empty())
            want +=
                "; if OLD became " + std::string(c.hint) + ", edit the script to rename instead";
        // The drop of OLD comes first in the script, so its warning is the first one. An empty
        // hint means that the sentence must end without any suggestion to rename.
        EXPECT_EQ(m.warnings[0].message, want) << c.name;
    }
}

}  // namespace
}  // namespace morvane::migrate
