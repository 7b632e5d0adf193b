#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace morvane::graph {

struct Edge {
    std::size_t from = 0;
    std::size_t to = 0;
};

// A directed graph on the nodes 0 to size() - 1 with its edges grouped by the node they leave:
// the edges out of node v are the positions first[v] to first[v + 1] - 1 of `to` and `edge`.
struct Graph {
    std::vector<std::size_t> first = {0};  // one more than there are nodes
    std::vector<std::size_t> to;           // per position, the node the edge enters
    std::vector<std::size_t> edge;         // per position, the edge's index in the list given
    std::size_t size() const { return first.size() - 1; }
    // The nodes that the edges out of `v` enter, and those edges' indices in the list given.
    std::span<const std::size_t> targets_of(std::size_t v) const { return part(to, v); }
    std::span<const std::size_t> edges_of(std::size_t v) const { return part(edge, v); }

  private:
    std::span<const std::size_t> part(const std::vector<std::size_t>& of, std::size_t v) const {
        return std::span(of).subspan(first[v], first[v + 1] - first[v]);
    }
};

// The graph of `nodes` nodes and `edges`, the edges out of each node in their order in `edges`.
// Every end must be below `nodes`.
Graph make_graph(std::size_t nodes, std::span<const Edge> edges);

// The strongly connected components: nodes that reach each other by edges share a component. An
// edge between two components always goes from the higher number to the lower, so the numbers
// are a reverse topological order of the components. Nodes and edges are visited in their order,
// so the same graph gets the same numbers; no recursion, so a long chain of edges is no risk.
struct Components {
    std::vector<std::size_t> of;  // per node, its component, 0 to count - 1
    std::size_t count = 0;
};
Components strongly_connected_components(const Graph& graph);

// The nodes of each component, by component number, each in ascending order.
std::vector<std::vector<std::size_t>> members(const Components& components);

// A shortest cycle from `start` back to it within its component, as the indices (in the list
// given) of its edges in order; empty when there is none.
std::vector<std::size_t> shortest_cycle(const Graph& graph, std::span<const Edge> edges,
                                        const Components& components, std::size_t start);

}  // namespace morvane::graph
