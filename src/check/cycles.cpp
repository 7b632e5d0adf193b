#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/index.hpp"

namespace morvane::check {

void ProjectCheck::State::check_cycles() {
    // The foreign keys between tables, as lists of edges per table; self-references are left
    // out, since they run inline.
    const std::size_t n = tables.size();
    std::vector<std::uint32_t> first(n + 1, 0);
    std::vector<std::uint32_t> targets(links.size(), k_none);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::uint32_t t = entity_tables[links[i].entity];
        if (t != k_none && t != links[i].table && tables[t].complete) {
            targets[i] = t;
            ++first[links[i].table + 1];
        }
    }
    for (std::size_t t = 0; t < n; ++t)
        first[t + 1] += first[t];
    std::vector<std::uint32_t> edge_to(first[n]), edge_link(first[n]);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (targets[i] == k_none)
                continue;
            const std::uint32_t at = fill[links[i].table]++;
            edge_to[at] = targets[i];
            edge_link[at] = static_cast<std::uint32_t>(i);
        }
    }

    // Tarjan's strongly connected components, with a stack of its own: a long chain of
    // references must not exhaust the call stack.
    std::vector<std::uint32_t> order(n, k_none), low(n, 0), component(n, k_none);
    std::vector<bool> on_stack(n, false);
    std::vector<std::uint32_t> stack;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // table, next edge
    std::uint32_t counter = 0;
    std::vector<std::vector<std::uint32_t>> cyclic;  // components of more than one table
    for (std::uint32_t root = 0; root < n; ++root) {
        if (order[root] != k_none)
            continue;
        calls.push_back({root, first[root]});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next < first[v + 1]) {
                const std::uint32_t w = edge_to[next++];
                if (order[w] == k_none) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    calls.push_back({w, first[w]});
                } else if (on_stack[w]) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            const std::uint32_t done = v;
            calls.pop_back();
            if (!calls.empty())
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            if (low[done] != order[done])
                continue;
            std::vector<std::uint32_t> members;
            std::uint32_t w = 0;
            do {
                w = stack.back();
                stack.pop_back();
                on_stack[w] = false;
                members.push_back(w);
            } while (w != done);
            if (members.size() > 1) {
                for (std::uint32_t m : members)
                    component[m] = static_cast<std::uint32_t>(cyclic.size());
                cyclic.push_back(std::move(members));
            }
        }
    }

    // One finding per component, at the relationship of its first table that starts a shortest
    // cycle back to that table.
    for (std::size_t c = 0; c < cyclic.size(); ++c) {
        const std::uint32_t start = *std::min_element(cyclic[c].begin(), cyclic[c].end());
        std::unordered_map<std::uint32_t, std::uint32_t> came_by;  // table -> edge into it
        std::vector<std::uint32_t> queue = {start};
        std::uint32_t closing = k_none;
        for (std::size_t head = 0; head < queue.size() && closing == k_none; ++head) {
            const std::uint32_t v = queue[head];
            for (std::uint32_t e = first[v]; e < first[v + 1]; ++e) {
                const std::uint32_t w = edge_to[e];
                if (component[w] != c)
                    continue;
                if (w == start) {
                    closing = e;
                    break;
                }
                if (came_by.try_emplace(w, e).second)
                    queue.push_back(w);
            }
        }
        std::vector<std::uint32_t> path = {closing};
        for (std::uint32_t v = links[edge_link[closing]].table; v != start;) {
            const std::uint32_t e = came_by.at(v);
            path.push_back(e);
            v = links[edge_link[e]].table;
        }
        std::reverse(path.begin(), path.end());
        std::string cycle = *entity_names[tables[start].entity];
        for (std::uint32_t e : path)
            cycle += " \u2192 " + *entity_names[tables[edge_to[e]].entity];
        std::string message = "the foreign keys " + cycle +
                              " form a cycle: the per-entity scripts of these tables cannot run "
                              "one after another in any order";
        if (cyclic[c].size() > path.size()) {
            message += " (" + std::to_string(cyclic[c].size()) +
                       " tables are bound together by such cycles)";
        }
        message +=
            "; the install script target/<dialect>.sql adds such foreign keys after the tables";
        add(tables[start].file, links[edge_link[path.front()]].entity_place, Severity::warning,
            std::move(message));
    }
}

}  // namespace morvane::check
