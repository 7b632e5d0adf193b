#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generators/dialect.hpp"
#include "generators/naming_standard.hpp"
#include "generators/registry.hpp"
#include "generators/type_standard.hpp"
#include "parser/model.hpp"
#include "text/ordered_map.hpp"

namespace morvane::docs {

struct ModelEntry {
    std::string source;  // the model file as listed, for messages
    parser::LogicalModel model;
};

// Everything the page shows, loaded before the page is built.
struct PageInput {
    // The selected dialects, profiles of the registry, in selection order and with its repeats.
    std::vector<const generators::Dialect*> dialects;
    text::OrderedMap abbreviations;
    text::OrderedMap glossary;
    generators::NamingStandard naming;
    // The type standard, nullptr for none, and the release of each dialect it is read for.
    std::shared_ptr<const generators::TypeStandard> types{};
    generators::Targets targets{};
    std::vector<ModelEntry> models;  // in model order
    std::string title;  // the page's title and heading; "Schema Documentation" when empty
    // The diagram library's single file, which the page holds in base64; the page's security
    // policy lets the browser run it only when it is the release of k_mermaid_integrity.
    std::string diagram_library;
};

// A script as the reader found it: its text, or why the file there was not read.
struct ScriptFile {
    // Implicit, so that a reader can hand back the text it read as it is.
    ScriptFile(std::string text = {}, std::string not_read = {})
        : text(std::move(text)), not_read(std::move(not_read)) {}

    std::string text;
    std::string not_read;  // the reason, shown on the page; empty when the script was read
};

// Reads a script that `build` wrote, by its path relative to the project's target folder
// ("postgres/customer.sql"); nullopt when no file exists there. May throw Error.
using ScriptReader = std::function<std::optional<ScriptFile>(const std::string& relative_path)>;

// Takes the page piece by piece, in order; may throw.
using PageSink = std::function<void(std::string_view piece)>;

struct RenderedPage {
    std::string html;
    // The physical pages whose script was built from an older model (see write_physical_pages).
    std::size_t stale_scripts = 0;
};

// The whole documentation page: the frame, the logical entity pages, the diagram, the lexicon and
// the physical pages of each selected dialect. Touches no disk except through `read_script`.
//
// Throws Error when a value that the page shows is not text (naming the model file, the field and
// the value), and with the errors of `read_script` and of the naming (those with the model file in
// front).
// The physical pages are made on `jobs` threads (see render_physical_pages); the page is the
// same whatever their number.
RenderedPage render_page(const PageInput& input, const ScriptReader& read_script,
                         unsigned jobs = 1);

// The page of render_page handed to `sink` in pieces as it is made, so that a large one is never
// held whole; returns its stale_scripts. Every script is read and every model named before the
// first piece, so that when it throws those errors `sink` has had nothing.
std::size_t write_page(const PageInput& input, const ScriptReader& read_script,
                       const PageSink& sink, unsigned jobs = 1);

// Throws the Error of render_page for the first value in `models` that the page shows and that is
// not text: entity and attribute descriptions (null allowed), attribute names and types,
// relationship entities and types.
void check_shown_values(const std::vector<ModelEntry>& models);

// The id of each model's pages, in model order, after the prefix of the kind of page ("logical-",
// "postgres-"): its entity name lower-cased by the full Unicode mapping, made a valid HTML id (see
// valid_ids), so distinct even for names that are the same once lower-cased, which build refuses.
std::vector<std::string> model_ids(const std::vector<ModelEntry>& models);

}  // namespace morvane::docs
