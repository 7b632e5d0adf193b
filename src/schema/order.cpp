#include "schema/order.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "graph/components.hpp"

namespace morvane::schema {

namespace {

constexpr std::size_t k_none = SIZE_MAX;

// A foreign key between two different tables of the project: `from` references `to`, so `to`
// must exist first.
struct Edge {
    std::size_t from;
    std::size_t key;
    std::size_t to;
};

struct Graph {
    std::vector<Edge> edges;
    graph::Graph out;  // by table: the edges of its references
    graph::Graph in;   // by table: the edges that reference it
};

// Scratch space of defer_within, by table, shared by all components.
struct Counts {
    std::vector<std::int64_t> references;  // of tables not yet placed
    std::vector<std::int64_t> referrers;
    std::vector<std::size_t> place;  // in the order built; k_none while not placed
};

// Marks in `deferred` the edges of one strongly connected component (`members`, in position
// order, at least two tables) that point backwards in the order of Eades, Lin and Smyth.
// Deferring the fewest keys is the minimum feedback arc set problem, which is NP-hard; this
// greedy heuristic is the usual answer: O(E log V), close to the minimum on sparse graphs like a
// data model's, and deterministic with ties broken by position. It builds the order from both
// ends: a table that references no table left goes next at the front, one that no table left
// references goes next at the back, and otherwise the table whose referrers outnumber its
// references the most goes to the front, deferring its references to the tables left.
void defer_within(const Graph& g, const std::vector<std::size_t>& component,
                  const std::vector<std::size_t>& members, Counts& c, std::vector<bool>& deferred) {
    const std::size_t which = component[members.front()];
    const auto inside = [&](std::size_t table) { return component[table] == which; };
    for (std::size_t v : members) {
        for (std::size_t e : g.out.edges_of(v)) {
            if (inside(g.edges[e].to)) {
                ++c.references[v];
                ++c.referrers[g.edges[e].to];
            }
        }
    }
    // Front choices first (0), then back choices (1), then by how much the referrers outnumber
    // the references, then by position.
    using Key = std::tuple<int, std::int64_t, std::size_t>;
    const auto key_of = [&](std::size_t v) {
        const std::int64_t out = c.references[v], in = c.referrers[v];
        const int kind = out == 0 ? 0 : in == 0 ? 1 : 2;
        return Key{kind, kind == 2 ? out - in : 0, v};
    };
    std::set<Key> queue;
    for (std::size_t v : members)
        queue.insert(key_of(v));
    const auto lower = [&](std::size_t v, std::vector<std::int64_t>& count) {
        queue.erase(key_of(v));
        --count[v];
        queue.insert(key_of(v));
    };
    std::size_t front = 0, back = members.size();
    while (!queue.empty()) {
        const std::size_t v = std::get<2>(*queue.begin());
        c.place[v] = std::get<0>(*queue.begin()) == 1 ? --back : front++;
        queue.erase(queue.begin());
        for (std::size_t e : g.out.edges_of(v)) {
            const std::size_t w = g.edges[e].to;
            if (inside(w) && c.place[w] == k_none)
                lower(w, c.referrers);
        }
        for (std::size_t e : g.in.edges_of(v)) {
            const std::size_t u = g.edges[e].from;
            if (inside(u) && c.place[u] == k_none)
                lower(u, c.references);
        }
    }
    for (std::size_t v : members) {
        for (std::size_t e : g.out.edges_of(v)) {
            const std::size_t w = g.edges[e].to;
            if (inside(w) && c.place[w] > c.place[v])
                deferred[e] = true;
        }
    }
}

}  // namespace

CreationOrder creation_order(const std::vector<TableNode>& tables) {
    const std::size_t n = tables.size();
    CreationOrder result;
    result.keys.resize(n);

    std::unordered_map<std::string_view, std::size_t> position;
    position.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        position.try_emplace(tables[i].name, i);

    Graph g;
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<std::string>& references = tables[i].references;
        result.keys[i].assign(references.size(), KeyPlace::in_table);
        for (std::size_t k = 0; k < references.size(); ++k) {
            const auto found = position.find(references[k]);
            if (found == position.end()) {
                result.keys[i][k] = KeyPlace::outside_project;
                ++result.outside_project;
            } else if (found->second != i) {
                g.edges.push_back({i, k, found->second});
            }
        }
    }
    std::vector<graph::Edge> forward, backward;
    for (const Edge& e : g.edges) {
        forward.push_back({e.from, e.to});
        backward.push_back({e.to, e.from});
    }
    g.out = graph::make_graph(n, forward);
    g.in = graph::make_graph(n, backward);

    // Only a key inside a cycle ever needs deferring, and every cycle lies within one strongly
    // connected component, so the heuristic runs on each component of two or more tables alone.
    const graph::Components components = graph::strongly_connected_components(g.out);
    const std::vector<std::size_t>& component = components.of;
    std::vector<bool> deferred(g.edges.size(), false);
    Counts counts{std::vector<std::int64_t>(n, 0), std::vector<std::int64_t>(n, 0),
                  std::vector<std::size_t>(n, k_none)};
    for (const std::vector<std::size_t>& m : graph::members(components)) {
        if (m.size() > 1)
            defer_within(g, component, m, counts, deferred);
    }

    // The keys kept form no cycle. Of all the orders they allow, take the one that at each step
    // creates the first table in input order whose references all exist.
    std::vector<std::size_t> waiting(n, 0);
    for (std::size_t e = 0; e < g.edges.size(); ++e) {
        if (!deferred[e])
            ++waiting[g.edges[e].from];
    }
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t v = 0; v < n; ++v) {
        if (waiting[v] == 0)
            ready.push(v);
    }
    std::vector<std::size_t> rank(n, k_none);
    result.tables.reserve(n);
    while (!ready.empty()) {
        const std::size_t v = ready.top();
        ready.pop();
        rank[v] = result.tables.size();
        result.tables.push_back(v);
        for (std::size_t e : g.in.edges_of(v)) {
            if (!deferred[e] && --waiting[g.edges[e].from] == 0)
                ready.push(g.edges[e].from);
        }
    }

    // That order may still create the referenced table first for some deferred keys: those stay
    // inside CREATE TABLE.
    for (const Edge& e : g.edges) {
        if (rank[e.to] > rank[e.from]) {
            result.keys[e.from][e.key] = KeyPlace::after_tables;
            ++result.after_tables;
        }
    }
    return result;
}

}  // namespace morvane::schema
