/*
 * Checks which differences compare finds between an old and a new list of tables. The fixture's
 * helpers build the TableInfo lists, compare turns two of them into a SchemaDiff, and describe
 * renders that as short text, so each case is a new list and one expected string. An empty string
 * means no difference.
 */
#include "migrate/compare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "migrate/fixture.hpp"

namespace morvane::migrate {
namespace {

using namespace testing;

// Shows a column's type, nullability, key membership and comment, leaving out what is unset: a
// nullable column prints as TEXT, a changed one as VARCHAR NOT NULL 'as written'.
std::string flags(const ColumnInfo& c) {
    return c.type + (c.nullable ? "" : " NOT NULL") + (c.primary_key ? " KEY" : "") +
           (c.comment.empty() ? "" : " '" + c.comment + "'");
}

// The difference in a line per table: "+ T", "- T", or "~ T:" and each change.
std::string describe(const SchemaDiff& diff) {
    // The groups are printed in a fixed order, so the text reveals the order of tables within a
    // group but says nothing about the order between groups.
    std::string out;
    for (const TableInfo* t : diff.added)
        out += "+ " + t->table_name + "\n";
    for (const TableInfo* t : diff.dropped)
        out += "- " + t->table_name + "\n";
    for (const TableChange& c : diff.changed) {
        out += "~ " + c.to->table_name + ":";
        for (const ColumnInfo& a : c.added_columns)
            out += " +" + a.name;
        for (const ColumnInfo& d : c.dropped_columns)
            out += " -" + d.name;
        for (const ColumnChange& cc : c.changed_columns)
            out += " " + cc.to.name + " (" + flags(cc.from) + " -> " + flags(cc.to) + ")";
        // Says that the key changed but not how; joining columns are visible in the column
        // changes, a new name is not.
        if (c.primary_key_changed)
            out += " primary key";
        for (const ForeignKeyInfo& k : c.dropped_foreign_keys)
            out += " -" + k.name;
        for (const ForeignKeyInfo& k : c.added_foreign_keys)
            out += " +" + k.name;
        for (const IndexInfo& i : c.dropped_indexes)
            out += " -" + i.name;
        for (const IndexInfo& i : c.added_indexes)
            out += " +" + i.name;
        if (c.comment_changed)
            out += " comment";
        out += "\n";
    }
    return out;
}

TEST(Compare, WhatDiffersBetweenTwoRevisions) {
    const TableInfo customer = table("CUSTOMER", {key("ID"), column("NAME")}, {}, "A buyer");
    // The expected texts show the names made from the two tables, FK_ORDERS_CUSTOMER and
    // IX_ORDERS_CUSTOMER, with no trace of the column. Another column thus keeps both names, which
    // one case relies on.
    const ForeignKeyInfo to_customer = foreign_key("ORDERS", "CUSTOMER_ID", "CUSTOMER");
    const TableInfo orders =
        table("ORDERS", {key("ID"), column("CUSTOMER_ID", "BIGINT")}, {to_customer});
    const std::vector<TableInfo> base = {customer, orders};

    struct Case {
        std::string_view name;
        std::vector<TableInfo> to;
        std::string_view want;
    };
    // Tables and columns are matched by name, so a rename appears as a drop and an add. A dropped
    // table is reported alone, without its keys or indexes.
    const Case cases[] = {
        {"the same tables", base, ""},
        {"a table added", {customer, orders, table("NOTE", {key("ID")})}, "+ NOTE\n"},
        {"a table dropped, which its foreign keys leave with it", {customer}, "- ORDERS\n"},
        {"a table renamed is one dropped and one added",
         {table("CLIENT", customer.columns, {}, "A buyer"), orders},
         "+ CLIENT\n- CUSTOMER\n"},
        {"the order of the model files changes nothing", {orders, customer}, ""},
        {"columns added and dropped",
         {table("CUSTOMER", {key("ID"), column("FULL_NAME")}, {}, "A buyer"), orders},
         "~ CUSTOMER: +FULL_NAME -NAME\n"},
        {"a column's type, nullability and comment",
         {table("CUSTOMER", {key("ID"), column("NAME", "VARCHAR", false, false, "as written")}, {},
                "A buyer"),
          orders},
         "~ CUSTOMER: NAME (TEXT -> VARCHAR NOT NULL 'as written')\n"},
        {"a column joins the primary key",
         {table("CUSTOMER", {key("ID"), key("NAME", "TEXT")}, {}, "A buyer"), orders},
         "~ CUSTOMER: NAME (TEXT -> TEXT NOT NULL KEY) primary key\n"},
        {"the primary key renamed by the naming standard",
         {[&] {
              // Copies the table and alters the key's name alone, so the columns are equal and the
              // change has to come from the name.
              TableInfo t = customer;
              t.primary_key_name = "KEY_CUSTOMER";
              return t;
          }(),
          orders},
         "~ CUSTOMER: primary key\n"},
        {"a foreign key that keeps its name but not its column is dropped and added",
         {customer,
          table("ORDERS",
                {key("ID"), column("CUSTOMER_ID", "BIGINT"), column("BUYER_ID", "BIGINT")},
                {foreign_key("ORDERS", "BUYER_ID", "CUSTOMER")})},
         "~ ORDERS: +BUYER_ID -FK_ORDERS_CUSTOMER +FK_ORDERS_CUSTOMER -IX_ORDERS_CUSTOMER "
         "+IX_ORDERS_CUSTOMER\n"},
        {"a relationship dropped",
         {customer, table("ORDERS", {key("ID"), column("CUSTOMER_ID", "BIGINT")})},
         "~ ORDERS: -FK_ORDERS_CUSTOMER -IX_ORDERS_CUSTOMER\n"},
        {"a table comment removed",
         {table("CUSTOMER", customer.columns), orders},
         "~ CUSTOMER: comment\n"},
        {"of two tables of one name, the first counts",
         {customer, orders, table("ORDERS", {key("ID")})},
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(compare(base, c.to)), c.want) << c.name;
}

// The new list has C before A and the old one A before C, so the expected text tells which order
// is followed: E, F and C, A come from the new list, B, D from the old.
TEST(Compare, ChangesFollowTheNewOrderAndDropsTheOld) {
    const std::vector<TableInfo> from = {table("A", {key("ID")}), table("B", {key("ID")}),
                                         table("C", {key("ID")}), table("D", {key("ID")})};
    // ID turns from BIGINT to TEXT in C and A to make them count as changed; with equal columns
    // they would not appear at all.
    const std::vector<TableInfo> to = {table("E", {key("ID")}), table("C", {key("ID", "TEXT")}),
                                       table("A", {key("ID", "TEXT")}), table("F", {key("ID")})};
    EXPECT_EQ(describe(compare(from, to)), R"(+ E
+ F
- B
- D
~ C: ID (BIGINT NOT NULL KEY -> TEXT NOT NULL KEY)
~ A: ID (BIGINT NOT NULL KEY -> TEXT NOT NULL KEY)
)");
    // Asks the diff itself, because describe returning an empty string does not show that empty()
    // agrees.
    EXPECT_TRUE(compare(from, from).empty());
}

}  // namespace
}  // namespace morvane::migrate
