#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docs/page.hpp"
#include "generators/table.hpp"

namespace morvane::docs {

struct PhysicalPages {
    std::string navigation;  // the dialect headings and their items, for the sidebar
    // The content pages, dialect by dialect, each on its own: the page writes them out in turn
    // rather than as one more copy of them all.
    std::vector<std::string> pages;
    // The physical names of each model, in order, the same in every dialect; empty when no
    // dialect is selected.
    std::vector<generators::TableNames> names;
    // The pages whose script differs from what the model gives now, as build would write it.
    std::size_t stale_scripts = 0;
};

// For each entry of the selection, in order: the dialect's heading, then an item and a page for
// each model whose script `read_script` finds; where the reader did not read the file, the page
// says so and why in place of the script, and where the script is not what the model gives now,
// the page says so above it ("target/postgres/customer.sql was built from an older model: run
// morvane build"). A model whose name cannot name a script file gets
// none, and no script is asked for. Throws the errors of `read_script`, and the naming's errors
// with the model file in front; when any dialect is selected, every model is checked for names
// that need quotes, whether a script of it exists or not.
// The pages are made on `jobs` threads, which call `read_script` at the same time, and put
// together in order: the result is the same whatever their number.
PhysicalPages render_physical_pages(const PageInput& input, const ScriptReader& read_script,
                                    unsigned jobs = 1);

// The heading of a dialect: the title of its profile ("Sqlserver"); any other key as it is.
std::string dialect_title(std::string_view key);

}  // namespace morvane::docs
