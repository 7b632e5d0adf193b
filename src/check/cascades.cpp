#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/index.hpp"
#include "graph/components.hpp"

namespace morvane::check {

namespace {

// The delete rules that change rows of the referring table when a referred row goes.
bool acts_on_rows(generators::DeleteRule rule) {
    return rule == generators::DeleteRule::cascade || rule == generators::DeleteRule::set_null ||
           rule == generators::DeleteRule::set_default;
}

constexpr std::string_view k_remedy =
    "; make one of these delete rules no action or restrict (Msg 1785)";

}  // namespace

// A database that takes one path of delete rules to each table refuses the foreign key that
// would make a second one, a cycle, or a table that acts on itself.
void ProjectCheck::State::check_cascade_paths() {
    std::string keys;
    for (const Dialect* d : dialects) {
        if (d->one_cascade_path)
            keys += (keys.empty() ? "" : ", ") + std::string(d->key);
    }
    if (keys.empty())
        return;
    const auto report = [&](std::uint32_t link, std::string message) {
        const Table& table = tables[links[link].table];
        to(table.file)
            .add(links[link].entity_place, rule::cascade_paths, rule::cascade_paths.severity,
                 std::move(message) + std::string(k_remedy), keys);
    };
    const auto name = [&](std::size_t table) { return *entity_names[tables[table].entity]; };

    // From the referred table to the referring one, since that is the way a delete goes.
    std::vector<graph::Edge> edges;
    std::vector<std::uint32_t> edge_link;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::uint32_t referred = entity_tables[links[i].entity];
        if (referred == k_none || !tables[referred].complete || !acts_on_rows(links[i].on_delete))
            continue;
        if (referred == links[i].table) {
            report(static_cast<std::uint32_t>(i),
                   "the delete rule of this relationship of " + name(referred) +
                       " to itself acts on the table whose row is deleted, which the database "
                       "refuses");
            continue;
        }
        edges.push_back({referred, links[i].table});
        edge_link.push_back(static_cast<std::uint32_t>(i));
    }
    if (edges.empty())
        return;
    const graph::Graph forward = graph::make_graph(tables.size(), edges);
    const graph::Components components = graph::strongly_connected_components(forward);
    const auto path_text = [&](const std::vector<std::size_t>& path) {
        std::string out = name(edges[path.front()].from);
        for (const std::size_t e : path)
            out += " \u2192 " + name(edges[e].to);
        return out;
    };

    std::vector<bool> cyclic(tables.size(), false);
    for (const std::vector<std::size_t>& members : graph::members(components)) {
        if (members.size() < 2)
            continue;
        for (const std::size_t t : members)
            cyclic[t] = true;
        const std::vector<std::size_t> path =
            graph::shortest_cycle(forward, edges, components, members.front());
        report(edge_link[path.back()], "the delete rules of " + path_text(path) +
                                           " act in a cycle, which the database refuses");
    }

    // A table reached by two delete rules, from parents that share an ancestor (or are one
    // table): walk up from each parent in turn, and the first table that a walk finds already
    // taken by an earlier one starts two paths.
    std::vector<graph::Edge> reversed;
    reversed.reserve(edges.size());
    for (const graph::Edge& e : edges)
        reversed.push_back({e.to, e.from});
    const graph::Graph backward = graph::make_graph(tables.size(), reversed);
    for (std::size_t child = 0; child < tables.size(); ++child) {
        const std::span<const std::size_t> into = backward.edges_of(child);
        if (into.size() < 2 || cyclic[child])
            continue;
        // Per table reached, the walk that took it and the edge from it on the way to the child.
        std::unordered_map<std::size_t, std::size_t> taken_by;
        std::vector<std::unordered_map<std::size_t, std::size_t>> toward(into.size());
        const auto path_from = [&](std::size_t walk, std::size_t top) {
            std::vector<std::size_t> path;
            for (std::size_t v = top; v != edges[into[walk]].from;) {
                const std::size_t e = toward[walk].at(v);
                path.push_back(e);
                v = edges[e].to;
            }
            path.push_back(into[walk]);
            return path;
        };
        for (std::size_t walk = 0; walk < into.size(); ++walk) {
            std::vector<std::size_t> queue = {edges[into[walk]].from};
            std::size_t met = SIZE_MAX;
            for (std::size_t head = 0; head < queue.size() && met == SIZE_MAX; ++head) {
                const std::size_t v = queue[head];
                const auto [at, first] = taken_by.try_emplace(v, walk);
                if (!first) {
                    if (at->second != walk)
                        met = v;
                    continue;
                }
                for (const std::size_t e : backward.edges_of(v)) {
                    if (toward[walk].try_emplace(edges[e].from, e).second)
                        queue.push_back(edges[e].from);
                }
            }
            if (met == SIZE_MAX)
                continue;
            const std::vector<std::size_t> earlier = path_from(taken_by.at(met), met);
            const std::vector<std::size_t> later = path_from(walk, met);
            report(edge_link[into[walk]], "a delete of a row of " + name(met) + " reaches " +
                                              name(child) + " by two paths of delete rules, " +
                                              path_text(earlier) + " and " + path_text(later) +
                                              ", which the database refuses");
            break;
        }
    }
}

}  // namespace morvane::check
