#include "schema/order.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace morvane::schema {
namespace {

// "DEPT:EMP,DEPT EMP:DEPT" is the table DEPT with keys to EMP and DEPT, then EMP with one to DEPT.
std::vector<TableNode> tables_of(std::string_view layout) {
    std::vector<TableNode> tables;
    while (!layout.empty()) {
        const std::size_t end = std::min(layout.find(' '), layout.size());
        std::string_view table = layout.substr(0, end);
        layout.remove_prefix(std::min(end + 1, layout.size()));
        const std::size_t colon = std::min(table.find(':'), table.size());
        TableNode node{std::string(table, 0, colon), {}};
        for (std::string_view refs = table.substr(std::min(colon + 1, table.size()));
             !refs.empty();) {
            const std::size_t comma = std::min(refs.find(','), refs.size());
            node.references.emplace_back(refs.substr(0, comma));
            refs.remove_prefix(std::min(comma + 1, refs.size()));
        }
        tables.push_back(std::move(node));
    }
    return tables;
}

// T0, T1, ...: appended rather than concatenated, which g++ 12 warns about wrongly (-Wrestrict).
std::string numbered(std::size_t i) {
    std::string name = "T";
    name += std::to_string(i);
    return name;
}

// The tables in creation order, each key marked: "=" inside CREATE TABLE, "+" added after the
// tables, "!" outside the project.
std::string shown(const std::vector<TableNode>& tables, const CreationOrder& order) {
    std::string out;
    for (std::size_t t : order.tables) {
        if (!out.empty())
            out += ' ';
        out += tables[t].name;
        for (std::size_t k = 0; k < tables[t].references.size(); ++k) {
            out += k == 0 ? "(" : ",";
            out += tables[t].references[k];
            const KeyPlace p = order.keys[t][k];
            out += p == KeyPlace::in_table ? "=" : p == KeyPlace::after_tables ? "+" : "!";
        }
        if (!tables[t].references.empty())
            out += ')';
    }
    return out;
}

TEST(CreationOrder, PutsEachTableAfterTheTablesItReferences) {
    struct Case {
        std::string_view tables;
        std::string_view want;
    };
    const Case cases[] = {
        {"", ""},
        {"A B C", "A B C"},
        // Ties in input order: at each step the first table whose references all exist.
        {"ORDER:CUSTOMER CUSTOMER COUNTRY", "CUSTOMER ORDER(CUSTOMER=) COUNTRY"},
        {"A:B B:C C", "C B(C=) A(B=)"},
        {"LINE:ORDER,PRODUCT ORDER:CUSTOMER PRODUCT CUSTOMER",
         "PRODUCT CUSTOMER ORDER(CUSTOMER=) LINE(ORDER=,PRODUCT=)"},
        // A self-reference stays inside CREATE TABLE and does not hold its table back.
        {"EMP:EMP,DEPT DEPT", "DEPT EMP(EMP=,DEPT=)"},
        // A table that no model defines: the key goes last; its table is not held back.
        {"A:GHOST,B B", "B A(GHOST!,B=)"},
        // Two tables of one name: references resolve to the first.
        {"X:A A A", "A X(A=) A"},
        // Two keys to the same table share its fate.
        {"A:B,B B", "B A(B=,B=)"},
    };
    for (const Case& c : cases) {
        const std::vector<TableNode> tables = tables_of(c.tables);
        EXPECT_EQ(shown(tables, creation_order(tables)), c.want) << c.tables;
    }
}

TEST(CreationOrder, DefersFewKeysToBreakCycles) {
    struct Case {
        std::string_view tables;
        std::string_view want;
        std::size_t after_tables;
    };
    const Case cases[] = {
        {"DEPT:EMP EMP:DEPT", "DEPT(EMP+) EMP(DEPT=)", 1},
        {"DEPT:EMP EMP:DEPT,EMP", "DEPT(EMP+) EMP(DEPT=,EMP=)", 1},
        // The table outside the cycle is never held back by it.
        {"X:A A:B B:A", "A(B+) X(A=) B(A=)", 1},
        // B closes both cycles (A-B-C and B-C); deferring A's key first would cost two.
        {"A:B B:C C:A,B", "B(C+) A(B=) C(A=,B=)", 1},
        // Two cycles cost one key each; the key from one to the other stays inline.
        {"A:B B:A,C C:D D:C", "A(B+) C(D+) B(A=,C=) D(C=)", 2},
        // Keys count, not tables: B's one key rather than A's two.
        {"A:B,B B:A", "B(A+) A(B=,B=)", 1},
    };
    for (const Case& c : cases) {
        const std::vector<TableNode> tables = tables_of(c.tables);
        const CreationOrder order = creation_order(tables);
        EXPECT_EQ(shown(tables, order), c.want) << c.tables;
        EXPECT_EQ(order.after_tables, c.after_tables) << c.tables;
        EXPECT_EQ(order.outside_project, 0u) << c.tables;
    }
}

// On random projects: every table once; a key stays inside CREATE TABLE exactly when its table
// comes after the referenced one (or is it); the counts match the marks.
TEST(CreationOrder, GivesAnOrderThatRunsOnRandomProjects) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        std::uint64_t state = seed;
        const auto next = [&](std::size_t below) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::size_t>((state >> 33) % below);
        };
        const std::size_t n = 1 + next(60);
        std::vector<TableNode> tables(n);
        for (std::size_t i = 0; i < n; ++i) {
            tables[i].name = numbered(i);
            for (std::size_t k = next(4); k > 0; --k)
                tables[i].references.push_back(numbered(next(n + 2)));
        }
        const CreationOrder order = creation_order(tables);
        ASSERT_EQ(order.tables.size(), n) << seed;
        std::vector<std::size_t> rank(n, n);
        for (std::size_t r = 0; r < n; ++r) {
            ASSERT_EQ(rank[order.tables[r]], n) << seed;
            rank[order.tables[r]] = r;
        }
        std::size_t after = 0, outside = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < tables[i].references.size(); ++k) {
                const std::size_t to = std::stoul(tables[i].references[k].substr(1));
                const KeyPlace want = to >= n               ? KeyPlace::outside_project
                                      : rank[to] <= rank[i] ? KeyPlace::in_table
                                                            : KeyPlace::after_tables;
                EXPECT_EQ(order.keys[i][k], want) << seed << ": T" << i << " key " << k;
                after += want == KeyPlace::after_tables;
                outside += want == KeyPlace::outside_project;
            }
        }
        EXPECT_EQ(order.after_tables, after) << seed;
        EXPECT_EQ(order.outside_project, outside) << seed;
    }
}

TEST(CreationOrder, FollowsAChainLongerThanTheStackCouldRecurse) {
    const std::size_t n = 200000;
    std::vector<TableNode> tables(n);
    for (std::size_t i = 0; i < n; ++i) {
        tables[i].name = numbered(i);
        if (i + 1 < n)
            tables[i].references = {numbered(i + 1)};
    }
    const CreationOrder order = creation_order(tables);
    EXPECT_EQ(order.after_tables, 0u);
    EXPECT_EQ(order.tables.front(), n - 1);
    EXPECT_EQ(order.tables.back(), 0u);
}

}  // namespace
}  // namespace morvane::schema
