#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docs/page.hpp"
#include "generators/table.hpp"

namespace morvane::docs {

// What the physical pages take from the disk, read before any of them is made: the sidebar
// lists them before the content, and a script that cannot be read fails the page before it is
// begun.
struct PhysicalScripts {
    std::string navigation;  // the dialect headings and their items, for the sidebar
    // The physical names of each model, in order, the same in every dialect; empty when no
    // dialect is selected.
    std::vector<generators::TableNames> names;
    std::vector<std::string> ids;           // of each model's pages, after "<dialect key>-"
    std::vector<std::string> script_names;  // of each model's script; empty for none
    // For each entry of the selection and each model, dialect by dialect: what the reader
    // found, nullopt for no file.
    std::vector<std::optional<ScriptFile>> scripts;
};

// For each entry of the selection, in order: the dialect's heading, then an item for each model
// whose script `read_script` finds. A model whose name cannot name a script file gets none, and
// no script is asked for. Throws the errors of `read_script`, and the naming's errors with the
// model file in front; when any dialect is selected, every model is checked for names that need
// quotes, whether a script of it exists or not. The scripts are read on `jobs` threads, which call
// `read_script` at the same time; the first error in the order of the selection and the models
// is the one thrown, and the result is the same whatever their number.
PhysicalScripts read_physical_scripts(const PageInput& input, const ScriptReader& read_script,
                                      unsigned jobs = 1);

// The pages of the items of `scripts`, in their order, each handed to `sink` on its own: where the
// reader did not read the file, the page says so and why in place of the script, and where the
// script is not what the model gives now, the page says so above it
// ("target/postgres/customer.sql was built from an older model: run morvane build"). Returns the
// number of those, stale scripts. Made on `jobs` threads a block at a time, taking the scripts
// out of `scripts` as it goes; the pages are the same whatever their number.
std::size_t write_physical_pages(const PageInput& input, PhysicalScripts& scripts,
                                 const PageSink& sink, unsigned jobs = 1);

// Both steps, with the pages kept.
struct PhysicalPages {
    std::string navigation;
    std::vector<std::string> pages;
    std::vector<generators::TableNames> names;
    std::size_t stale_scripts = 0;
};
PhysicalPages render_physical_pages(const PageInput& input, const ScriptReader& read_script,
                                    unsigned jobs = 1);

// The heading of a dialect: the title of its profile ("Sqlserver"); any other key as it is.
std::string dialect_title(std::string_view key);

}  // namespace morvane::docs
