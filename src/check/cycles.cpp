/*
 * Finds groups of tables bound in a ring by their foreign keys and adds one finding for each
 * group. The relationships in links become edges between table numbers, the graph is split into
 * strongly connected components, and a shortest cycle in each gives the finding its path and
 * place. The tables, links and entity_tables that add_table fills must be complete before this
 * runs.
 */
#include <string>
#include <vector>

#include "check/index.hpp"
#include "graph/components.hpp"

namespace morvane::check {

void ProjectCheck::State::check_cycles() {
    // The foreign keys between tables; self-references are left out, since they run inline.
    std::vector<graph::Edge> edges;
    std::vector<std::uint32_t> edge_link;  // per edge, its relationship
    for (std::size_t i = 0; i < links.size(); ++i) {
        // k_none marks an entity without a table, so it is tested before t indexes tables.
        const std::uint32_t t = entity_tables[links[i].entity];
        if (t != k_none && t != links[i].table && tables[t].complete) {
            edges.push_back({links[i].table, t});
            edge_link.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const graph::Graph g = graph::make_graph(tables.size(), edges);
    const graph::Components components = graph::strongly_connected_components(g);
    std::vector<std::vector<std::size_t>> cyclic = graph::members(components);
    // With self-references left out, a component of one table holds no cycle.
    std::erase_if(cyclic, [](const std::vector<std::size_t>& m) { return m.size() < 2; });

    // One finding per component, at the relationship of its first table that starts a shortest
    // cycle back to that table.
    for (const std::vector<std::size_t>& members : cyclic) {
        const std::size_t start = members.front();
        const std::vector<std::size_t> path = graph::shortest_cycle(g, edges, components, start);
        std::string cycle = *entity_names[tables[start].entity];
        for (const std::size_t e : path)
            cycle += " \u2192 " + *entity_names[tables[edges[e].to].entity];
        std::string message = "the foreign keys " + cycle +
                              " form a cycle: the per-entity scripts of these tables cannot run "
                              "one after another in any order";
        // A cycle has as many edges as tables, so three bound tables whose shortest cycle has two
        // edges compare 3 > 2 and get this note.
        if (members.size() > path.size()) {
            message += " (" + std::to_string(members.size()) +
                       " tables are bound together by such cycles)";
        }
        message +=
            "; the install script target/<dialect>.sql adds such foreign keys after the tables";
        add(tables[start].file, links[edge_link[path.front()]].entity_place,
            rule::foreign_key_cycle, std::move(message));
    }
}

}  // namespace morvane::check
