/*
 * Checks the grouping of a directed graph's nodes into strongly connected components, from the
 * edge list through make_graph to strongly_connected_components. Small graphs have their groups
 * written out, random ones are compared with a plain reachability table, and a very long chain
 * tests depth. Besides the grouping, the tests hold the numbering to an order: a component has a
 * higher number than those its edges lead to.
 */
#include "graph/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace morvane::graph {
namespace {

using Groups = std::vector<std::vector<std::size_t>>;

// Only the list of groups is sorted, so that a table need not follow the numbering. The nodes
// inside a group are compared in the order members gives them, which the tables expect to be
// ascending.
Groups sorted_groups(const Components& c) {
    Groups groups = members(c);
    std::sort(groups.begin(), groups.end());
    return groups;
}

// Every edge between two components goes from the higher number to the lower.
void expect_reverse_topological(const std::vector<Edge>& edges, const Components& c) {
    for (const Edge& e : edges) {
        // Edges inside a component, self-loops among them, say nothing about the order and are
        // skipped.
        if (c.of[e.from] != c.of[e.to]) {
            EXPECT_GT(c.of[e.from], c.of[e.to]) << e.from << " -> " << e.to;
        }
    }
}

TEST(MakeGraph, GroupsEdgesByTheirNodeInTheirOrder) {
    const std::vector<Edge> edges = {{2, 0}, {0, 1}, {2, 2}, {0, 2}, {2, 1}};
    const Graph g = make_graph(4, edges);
    EXPECT_EQ(g.size(), 4u);
    // The edges of node v fill the positions from first[v] up to, but not including, first[v + 1],
    // which is why four nodes need five entries. Nodes 1 and 3 have no edges, so their two bounds
    // are equal: 2 and 2, 5 and 5.
    EXPECT_EQ(g.first, (std::vector<std::size_t>{0, 2, 2, 5, 5}));
    EXPECT_EQ(g.to, (std::vector<std::size_t>{1, 2, 0, 2, 1}));
    // Leads each position back to the input list: position 2 holds the first edge of node 2, {2,
    // 0}, which was given at index 0.
    EXPECT_EQ(g.edge, (std::vector<std::size_t>{1, 3, 0, 2, 4}));
}

TEST(StronglyConnectedComponents, SmallGraphs) {
    struct Case {
        std::string name;
        std::size_t nodes;
        std::vector<Edge> edges;
        Groups want;  // sorted
    };
    const Case cases[] = {
        {"no nodes", 0, {}, {}},
        {"one node", 1, {}, {{0}}},
        {"a self-loop is a component of its own", 2, {{0, 0}, {0, 1}, {1, 1}}, {{0}, {1}}},
        {"a chain", 3, {{0, 1}, {1, 2}}, {{0}, {1}, {2}}},
        {"two nodes that refer to each other", 3, {{0, 1}, {1, 0}, {1, 2}}, {{0, 1}, {2}}},
        {"repeated edges", 2, {{0, 1}, {0, 1}, {1, 0}, {1, 0}}, {{0, 1}}},
        {"two cycles joined one way",
         6,
         {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}},
         {{0, 1, 2}, {3, 4, 5}}},
        {"two cycles joined both ways are one",
         6,
         {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 3}, {4, 1}},
         {{0, 1, 2, 3, 4, 5}}},
        {"a cycle reached late from the first root",
         5,
         {{0, 4}, {4, 3}, {3, 2}, {2, 3}, {1, 0}},
         {{0}, {1}, {2, 3}, {4}}},
        {"a node that only reaches into a cycle stays out of it",
         4,
         {{3, 0}, {0, 1}, {1, 2}, {2, 0}},
         {{0, 1, 2}, {3}}},
    };
    for (const Case& c : cases) {
        const Components got = strongly_connected_components(make_graph(c.nodes, c.edges));
        EXPECT_EQ(got.of.size(), c.nodes) << c.name;
        EXPECT_EQ(got.count, c.want.size()) << c.name;
        EXPECT_EQ(sorted_groups(got), c.want) << c.name;
        expect_reverse_topological(c.edges, got);
    }
}

// Two nodes share a component exactly when each reaches the other, checked against the
// transitive closure of random graphs, sparse to dense.
TEST(StronglyConnectedComponents, AgreeWithReachability) {
    // The fixed seed makes every run draw the same graphs, so a round named in a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const std::size_t n = 1 + random() % 30;
        // Between 0 and 3n - 1 edges, so some graphs may have none. Self-loops and repeated edges
        // can be drawn too.
        const std::size_t count = random() % (3 * n);
        std::vector<Edge> edges;
        for (std::size_t i = 0; i < count; ++i)
            edges.push_back({random() % n, random() % n});
        std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
        // Each node reaches itself without an edge; otherwise the comparison of a node with itself
        // would fail below.
        for (std::size_t v = 0; v < n; ++v)
            reach[v][v] = true;
        for (const Edge& e : edges)
            reach[e.from][e.to] = true;
        // The middle node k must be the outermost loop: after its round the table knows all paths
        // whose inner nodes are at most k, and the next round builds on that.
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = 0; j < n; ++j) {
                    if (reach[i][k] && reach[k][j])
                        reach[i][j] = true;
                }
            }
        }
        const Components got = strongly_connected_components(make_graph(n, edges));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_LT(got.of[i], got.count);
            for (std::size_t j = 0; j < n; ++j) {
                EXPECT_EQ(got.of[i] == got.of[j], reach[i][j] && reach[j][i])
                    << "round " << round << ": " << i << ", " << j;
            }
        }
        expect_reverse_topological(edges, got);
    }
}

// A chain far longer than a call stack could follow by recursion.
TEST(StronglyConnectedComponents, DeepChain) {
    const std::size_t n = 100'000;
    std::vector<Edge> edges;
    for (std::size_t v = 0; v + 1 < n; ++v)
        edges.push_back({v, v + 1});
    // Adds 100 self-loops, which must leave the number of components unchanged.
    for (std::size_t v = 0; v < n; v += 1000)
        edges.push_back({v, v});

    const Components chain = strongly_connected_components(make_graph(n, edges));
    ASSERT_EQ(chain.count, n);
    // The order of a chain's components is forced: the last node first.
    for (std::size_t v = 0; v < n; ++v)
        ASSERT_EQ(chain.of[v], n - 1 - v) << v;

    // The edge from the last node back to the first closes the chain into a ring, so all nodes
    // fall into the one component, number 0.
    edges.push_back({n - 1, 0});
    const Components ring = strongly_connected_components(make_graph(n, edges));
    EXPECT_EQ(ring.count, 1u);
    EXPECT_TRUE(std::all_of(ring.of.begin(), ring.of.end(), [](std::size_t c) { return c == 0; }));
}

}  // namespace
}  // namespace morvane::graph
