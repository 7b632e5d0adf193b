#include "graph/components.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace morvane::graph {

namespace {

constexpr std::size_t k_none = SIZE_MAX;

}  // namespace

Graph make_graph(std::size_t nodes, std::span<const Edge> edges) {
    Graph g;
    g.first.assign(nodes + 1, 0);
    for (const Edge& e : edges)
        ++g.first[e.from + 1];
    for (std::size_t v = 0; v < nodes; ++v)
        g.first[v + 1] += g.first[v];
    g.to.resize(edges.size());
    g.edge.resize(edges.size());
    std::vector<std::size_t> fill(g.first.begin(), g.first.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::size_t at = fill[edges[i].from]++;
        g.to[at] = edges[i].to;
        g.edge[at] = i;
    }
    return g;
}

// Tarjan's algorithm with a stack of frames of its own in place of the call stack.
Components strongly_connected_components(const Graph& graph) {
    const std::size_t n = graph.size();
    Components result;
    result.of.assign(n, k_none);
    std::vector<std::size_t> order(n, k_none), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<std::size_t> stack;
    struct Frame {
        std::size_t node;
        std::size_t next;  // the position of the next edge to follow
    };
    std::vector<Frame> calls;
    std::size_t counter = 0;
    const auto visit = [&](std::size_t v) {
        order[v] = low[v] = counter++;
        stack.push_back(v);
        on_stack[v] = true;
        calls.push_back({v, graph.first[v]});
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] != k_none)
            continue;
        visit(root);
        while (!calls.empty()) {
            const std::size_t v = calls.back().node;
            if (calls.back().next < graph.first[v + 1]) {
                const std::size_t w = graph.to[calls.back().next++];
                if (order[w] == k_none) {
                    visit(w);
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().node] = std::min(low[calls.back().node], low[v]);
            if (low[v] != order[v])
                continue;
            std::size_t w = 0;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                result.of[w] = result.count;
            } while (w != v);
            ++result.count;
        }
    }
    return result;
}

std::vector<std::vector<std::size_t>> members(const Components& components) {
    std::vector<std::vector<std::size_t>> out(components.count);
    for (std::size_t v = 0; v < components.of.size(); ++v)
        out[components.of[v]].push_back(v);
    return out;
}

std::vector<std::size_t> shortest_cycle(const Graph& graph, std::span<const Edge> edges,
                                        const Components& components, std::size_t start) {
    const std::size_t which = components.of[start];
    std::unordered_map<std::size_t, std::size_t> came_by;  // node -> edge into it
    std::vector<std::size_t> queue = {start};
    std::size_t closing = k_none;
    for (std::size_t head = 0; head < queue.size() && closing == k_none; ++head) {
        for (const std::size_t e : graph.edges_of(queue[head])) {
            const std::size_t w = edges[e].to;
            if (components.of[w] != which)
                continue;
            if (w == start) {
                closing = e;
                break;
            }
            if (came_by.try_emplace(w, e).second)
                queue.push_back(w);
        }
    }
    if (closing == k_none)
        return {};
    std::vector<std::size_t> path = {closing};
    for (std::size_t v = edges[closing].from; v != start;) {
        const std::size_t e = came_by.at(v);
        path.push_back(e);
        v = edges[e].from;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace morvane::graph
