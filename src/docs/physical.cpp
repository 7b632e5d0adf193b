#include "docs/physical.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docs/html.hpp"
#include "error.hpp"
#include "generators/naming.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "parallel/ordered.hpp"
#include "text/unicode.hpp"

namespace morvane::docs {

namespace {

std::string joined(const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns) {
        if (!out.empty())
            out += ", ";
        out += c;
    }
    return out;
}

// The table's constraints beside its primary and foreign keys, one row each: unique keys, checks
// of allowed values, defaults (named where the dialect names them) and identities; nothing when
// it has none, so that the page of a table without them stays as it was.
void append_constraints(std::string& out, const generators::TableInfo& table) {
    std::vector<std::array<std::string, 3>> rows;
    for (const generators::UniqueKeyInfo& k : table.unique_keys)
        rows.push_back({k.name, "UNIQUE", joined(k.columns)});
    for (const generators::CheckInfo& c : table.checks)
        rows.push_back({c.name, "CHECK", c.column + " IN (" + joined(c.values) + ")"});
    for (const generators::ColumnInfo& c : table.columns) {
        if (!c.default_value.empty())
            rows.push_back({c.default_name, "DEFAULT", c.name + " = " + c.default_value});
        if (c.identity)
            rows.push_back({"", "IDENTITY", c.name});
    }
    if (rows.empty())
        return;
    out +=
        "<h3>Constraints</h3>\n<table>\n<tr><th>Name</th><th>Kind</th><th>Definition</th></tr>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (const std::string& cell : row)
            append_cell(out, cell);
        out += "</tr>\n";
    }
    out += "</table>\n";
}

// `stale` names the script, by its path in the project, when it is not what the model gives now.
// The page's markup is held as the text of a data block, which the browser only scans for its end,
// and put into the page when it is first shown: a large model has thousands of these pages, and
// parsing them all would hold up the page while it loads. Every text in the markup is escaped, so
// it holds no "<" that could end the block.
void append_page(std::string& out, const generators::TableInfo& table,
                 const parser::LogicalModel& model, std::string_view title,
                 std::string_view page_id, const ScriptFile& script, std::string_view stale) {
    out += "<div class=\"content-page\" id=\"";
    append_html(out, page_id);
    out += "\"><script type=\"text/html\" class=\"deferred-page\">\n<h2>";
    append_html(out, model.entity_name);
    out += " (";
    append_html(out, title);
    out += ")</h2>\n<h3>Table</h3>\n<p><b>Name:</b> ";
    append_html(out, table.table_name);
    out +=
        "</p>\n<h3>Columns</h3>\n<table>\n<tr><th>Name</th><th>Type</th><th>Nullable?</th></tr>\n";
    for (const generators::ColumnInfo& column : table.columns) {
        out += "<tr>";
        append_cell(out, column.name);
        append_cell(out, column.type);
        append_cell(out, column.nullable ? "NULL" : "NOT NULL");
        out += "</tr>\n";
    }
    out += "</table>\n<h3>Primary Key</h3>\n<p>";
    for (std::size_t i = 0; i < table.primary_keys.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_html(out, table.primary_keys[i]);
    }
    out +=
        "</p>\n<h3>Foreign Keys</h3>\n<table>\n"
        "<tr><th>Referenced Entity</th><th>Relationship</th></tr>\n";
    for (const generators::ForeignKeyInfo& key : table.foreign_keys) {
        out += "<tr>";
        append_cell(out, joined(key.columns));
        out += "<td>";
        append_html(out, key.reference_table);
        out += " (";
        append_html(out, joined(key.reference_columns));
        out += ")</td></tr>\n";
    }
    out += "</table>\n";
    append_constraints(out, table);
    out += "<h3>Indexes</h3>\n<table>\n<tr><th>Name</th><th>Column</th></tr>\n";
    for (const generators::IndexInfo& index : table.indexes) {
        out += "<tr>";
        append_cell(out, index.name);
        append_cell(out,
                    index.unique ? joined(index.columns) + " (unique)" : joined(index.columns));
        out += "</tr>\n";
    }
    out += "</table>\n<h3>DDL</h3>\n";
    if (!script.not_read.empty()) {
        out += "<p>The script was not read: ";
        append_html(out, script.not_read);
        out += ".</p>\n</script></div>\n";
        return;
    }
    if (!stale.empty()) {
        out += "<p class=\"stale-script\">";
        append_html(out, stale);
        out += " was built from an older model: run morvane build</p>\n";
    }
    out += "<pre>";
    append_html(out, std::string_view(script.text).substr(text::blank_prefix_size(script.text)));
    out += "</pre>\n</script></div>\n";
}

}  // namespace

// A key that the registry does not know is returned as its own title.
std::string dialect_title(std::string_view key) {
    const generators::Dialect* dialect = generators::find_dialect(key);
    return std::string(dialect != nullptr ? dialect->title : key);
}

PhysicalScripts read_physical_scripts(const PageInput& input, const ScriptReader& read_script,
                                      unsigned jobs) {
    PhysicalScripts result;
    // The ids and script names of the models, the same in every dialect.
    result.ids = model_ids(input.models);
    result.script_names.reserve(input.models.size());
    for (const ModelEntry& entry : input.models)
        result.script_names.push_back(generators::script_file_name(entry.model.entity_name).name);

    // The names are the same in every dialect, so each model is named once. A model whose names
    // need quotes fails here even when an old script of it exists or none does, as build refuses
    // it.
    if (!input.dialects.empty()) {
        const generators::Naming naming(input.abbreviations, input.naming);
        result.names = parallel::made_in_order(input.models.size(), jobs, [&](std::size_t i) {
            return in_file(input.models[i].source,
                           [&] { return naming.names(input.models[i].model); });
        });
    }
    const std::size_t count = input.models.size();
    result.scripts = parallel::made_in_order(
        input.dialects.size() * count, jobs, [&](std::size_t at) -> std::optional<ScriptFile> {
            const std::string& name = result.script_names[at % count];
            if (name.empty())
                return std::nullopt;
            return read_script(std::string(input.dialects[at / count]->key) + '/' + name);
        });
    for (std::size_t d = 0; d < input.dialects.size(); ++d) {
        const generators::Dialect& dialect = *input.dialects[d];
        result.navigation += "<div class=\"folder-sub\">";
        append_html(result.navigation, dialect.title);
        result.navigation += "</div>\n";
        for (std::size_t i = 0; i < count; ++i) {
            if (result.scripts[d * count + i]) {
                append_link(result.navigation, "nav-item nav-indent",
                            std::string(dialect.key) + '-' + result.ids[i],
                            input.models[i].model.entity_name);
            }
        }
    }
    return result;
}

std::size_t write_physical_pages(const PageInput& input, PhysicalScripts& scripts,
                                 const PageSink& sink, unsigned jobs) {
    std::vector<generators::Statements> statements;
    statements.reserve(input.dialects.size());
    for (const generators::Dialect* dialect : input.dialects)
        statements.emplace_back(*dialect, input.types, input.targets.version(*dialect));
    struct Page {
        std::string text;  // empty when the model has no script in the dialect
        bool stale = false;
    };
    const std::size_t count = input.models.size();
    const std::size_t total = input.dialects.size() * count;
    std::size_t stale = 0;
    // A block at a time, so that the pages made and not yet written take little memory; each
    // script is let go once its page is made.
    constexpr std::size_t k_block = 2048;
    for (std::size_t first = 0; first < total; first += k_block) {
        const std::vector<Page> pages =
            parallel::made_in_order(std::min(k_block, total - first), jobs, [&](std::size_t j) {
                const std::size_t at = first + j;
                Page out;
                std::optional<ScriptFile> script = std::exchange(scripts.scripts[at], {});
                if (!script)
                    return out;
                const std::size_t i = at % count;
                const generators::Statements& dialect = statements[at / count];
                const std::string key(dialect.dialect().key);
                const ModelEntry& entry = input.models[i];
                const generators::TableInfo table = dialect.table(entry.model, scripts.names[i]);
                // The script as build would write it now.
                out.stale = script->not_read.empty() && script->text != dialect.script(table);
                const std::string path =
                    out.stale ? "target/" + key + '/' + scripts.script_names[i] : "";
                append_page(out.text, table, entry.model, dialect.dialect().title,
                            key + '-' + scripts.ids[i], *script, path);
                return out;
            });
        for (const Page& page : pages) {
            if (page.text.empty())
                continue;
            sink(page.text);
            stale += page.stale ? 1 : 0;
        }
    }
    return stale;
}

PhysicalPages render_physical_pages(const PageInput& input, const ScriptReader& read_script,
                                    unsigned jobs) {
    PhysicalScripts scripts = read_physical_scripts(input, read_script, jobs);
    PhysicalPages result;
    result.stale_scripts = write_physical_pages(
        input, scripts, [&result](std::string_view page) { result.pages.emplace_back(page); },
        jobs);
    result.navigation = std::move(scripts.navigation);
    result.names = std::move(scripts.names);
    return result;
}

}  // namespace morvane::docs
