#include "docs/page.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "docs/diagram.hpp"
#include "docs/frame.hpp"
#include "docs/html.hpp"
#include "docs/physical.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "generators/naming.hpp"
#include "generators/table.hpp"
#include "parallel/ordered.hpp"
#include "parser/text_field.hpp"
#include "text/unicode.hpp"

namespace morvane::docs {

namespace {

// frame.html up to each of its slots, which it holds in this order, and what follows the last.
struct Frame {
    std::string_view head;             // then the security policy
    std::string_view before_title;     // then the title
    std::string_view before_style;     // then the style sheet
    std::string_view before_script;    // then the page's script
    std::string_view before_diagrams;  // then the options of the diagram library
    std::string_view before_heading;   // then the title again
    std::string_view before_sidebar;   // then the sidebar items
    std::string_view before_content;   // then the content pages
    std::string_view before_library;   // then the diagram library
    std::string_view end;
};

// Cuts the frame at its slots, each written {{name}}. A slot alone on its line takes the line
// break after it too, since what goes there ends with its own. Run when the program is compiled,
// so that a frame that lacks a slot, holds them out of order or holds another does not compile.
constexpr Frame cut_frame(std::string_view frame) {
    constexpr std::string_view k_slots[] = {"{{policy}}",  "{{title}}",    "{{style}}",
                                            "{{script}}",  "{{diagrams}}", "{{title}}",
                                            "{{sidebar}}", "{{content}}",  "{{library}}"};
    Frame cut;
    std::string_view* const parts[] = {&cut.head,
                                       &cut.before_title,
                                       &cut.before_style,
                                       &cut.before_script,
                                       &cut.before_diagrams,
                                       &cut.before_heading,
                                       &cut.before_sidebar,
                                       &cut.before_content,
                                       &cut.before_library,
                                       &cut.end};
    for (std::size_t i = 0; i < std::size(k_slots); ++i) {
        const std::size_t at = frame.find(k_slots[i]);
        if (at == std::string_view::npos)
            throw std::logic_error("frame.html lacks a slot or holds them out of order");
        *parts[i] = frame.substr(0, at);
        std::size_t rest = at + k_slots[i].size();
        if ((at == 0 || frame[at - 1] == '\n') && rest < frame.size() && frame[rest] == '\n')
            ++rest;
        frame.remove_prefix(rest);
    }
    cut.end = frame;
    for (const std::string_view* part : parts) {
        if (part->find("{{") != std::string_view::npos)
            throw std::logic_error("frame.html holds a slot that the page does not fill");
    }
    return cut;
}

constexpr Frame k_frame = cut_frame(k_frame_html);

constexpr std::string_view k_default_title = "Schema Documentation";

// The text of a value that check_shown_values let through: a null description shows as empty.
std::string_view shown(const yaml::Value& value) {
    // The view points into `value`, so the model must outlive it. Both branches are views, which
    // keeps the conditional from making a temporary string that the result would outlive.
    return value.is_text() ? std::string_view(value.scalar) : std::string_view();
}

// The logical type with the sizes that a type standard reads: "text(100)", "decimal(12,2)".
std::string with_sizes(const parser::Attribute& a) {
    std::string out(shown(a.type));
    const std::optional<std::string> length = generators::whole_number(a.length);
    const std::optional<std::string> precision = generators::whole_number(a.precision);
    const std::optional<std::string> scale = generators::whole_number(a.scale);
    if (length) {
        out += "(" + *length + ")";
    } else if (precision) {
        out += "(" + *precision + (scale ? "," + *scale : "") + ")";
    }
    return out;
}

// Only a count of exactly 1 takes the singular, so zero reads "0 entities".
std::string count_text(std::size_t count, std::string_view one, std::string_view many) {
    std::string out = std::to_string(count);
    out += ' ';
    out += count == 1 ? one : many;
    return out;
}

// How the page speaks of a diagram that waits for the reader to ask for it.
struct DiagramWords {
    // The script finds diagrams by this class and the styles hide them by it until they are drawn,
    // so a new class must be added to drawDiagramsOf and to the style rules as well.
    std::string_view element_class;
    std::string_view size;  // then the counts
    // The subject of the second sentence, which append_diagram continues with " may take long".
    std::string_view drawing;
    std::string_view button;
};

constexpr DiagramWords k_whole_diagram = {"mermaid", "The model has ", "Drawing the whole diagram",
                                          "Draw the whole diagram"};
constexpr DiagramWords k_area_diagram = {"area-diagram", "This diagram holds ", "Drawing it",
                                         "Draw the diagram"};
constexpr DiagramWords k_entity_diagram = {"entity-diagram", "This diagram holds ", "Drawing it",
                                           "Draw the diagram"};

// A diagram in its element, behind a sentence and a button when it is too large to draw at once.
void append_diagram(std::string& out, const Diagram& diagram, const DiagramWords& words) {
    const bool quick = draws_quickly(diagram);
    if (!quick) {
        out += "<div class=\"diagram-size\"><p>";
        out += words.size;
        out += count_text(diagram.entities, "entity", "entities");
        out += ", ";
        out += count_text(diagram.attributes, "attribute", "attributes");
        out += " and ";
        out += count_text(diagram.relationships, "relationship", "relationships");
        out += ". ";
        out += words.drawing;
        out +=
            " may take long, and the page does not respond until it is done.</p>"
            "<button type=\"button\">";
        out += words.button;
        out += "</button></div>\n";
    }
    out += "<div class=\"";
    out += words.element_class;
    out += quick ? "\">\n" : "\" data-on-request>\n";
    append_html(out, diagram.text);
    out += "\n</div>\n";
}

// A link within the content to the page `id`.
void append_page_link(std::string& out, std::string_view id, std::string_view label) {
    out += "<a href=\"";
    append_fragment(out, id);
    out += "\">";
    append_html(out, label);
    out += "</a>";
}

// A subject area as an entity page links to it.
struct AreaLink {
    std::string_view id;
    std::string_view name;
};

// A value of the model as the page shows it: text and scalars as written, a list in brackets.
std::string shown_value(const yaml::Value& value) {
    if (!value.is_sequence())
        return std::string(shown(value));
    std::string out = "[";
    for (const yaml::Value& v : *value.items) {
        if (out.size() > 1)
            out += ", ";
        out += shown_value(v);
    }
    return out + "]";
}

// What the model asks of its columns beyond their types: unique keys, defaults, allowed values,
// identities and its own indexes; nothing when it asks none of these, so that the page of a model
// without them stays as it was.
void append_logical_constraints(std::string& out, const parser::LogicalModel& model) {
    std::vector<std::array<std::string, 3>> rows;
    for (const parser::Attribute& a : model.attributes) {
        const std::string name(shown(a.name));
        if (a.unique)
            rows.push_back({name, "Unique", ""});
        if (!a.default_value.is_null())
            rows.push_back({name, "Default", shown_value(a.default_value)});
        if (!a.allowed_values.is_null())
            rows.push_back({name, "Allowed values", shown_value(a.allowed_values)});
        if (a.identity)
            rows.push_back({name, "Identity", "generated by the database"});
    }
    if (model.unique.is_sequence()) {
        for (const yaml::Value& key : *model.unique.items)
            rows.push_back({shown_value(key), "Unique", ""});
    }
    if (model.indexes.is_sequence()) {
        for (const yaml::Value& index : *model.indexes.items) {
            const yaml::Value* columns = index.is_mapping() ? index.find("columns") : &index;
            const yaml::Value* unique = index.is_mapping() ? index.find("unique") : nullptr;
            rows.push_back(
                {columns != nullptr ? shown_value(*columns) : std::string(),
                 unique != nullptr && yaml::is_truthy(*unique) ? "Unique index" : "Index", ""});
        }
    }
    if (rows.empty())
        return;
    out +=
        "<h3>Constraints</h3>\n<table>\n<tr><th>Attributes</th><th>Constraint</th><th>Value</th>"
        "</tr>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (const std::string& cell : row)
            append_cell(out, cell);
        out += "</tr>\n";
    }
    out += "</table>\n";
}

// With `sizes`, the types show the sizes that the type standard reads.
void append_logical_page(std::string& out, const parser::LogicalModel& model, std::string_view id,
                         const std::vector<generators::ForeignKeyInfo>& keys,
                         const Diagram& diagram, const std::vector<AreaLink>& areas, bool sizes) {
    out += "<div class=\"content-page\" id=\"";
    append_html(out, id);
    out += "\">\n<h2>";
    append_html(out, model.entity_name);
    out += "</h2>\n<p>";
    append_html(out, shown(model.description));
    out += "</p>\n";
    if (!areas.empty()) {
        out += areas.size() == 1 ? "<p>Subject area: " : "<p>Subject areas: ";
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (i > 0)
                out += ", ";
            append_page_link(out, areas[i].id, areas[i].name);
        }
        out += "</p>\n";
    }
    out +=
        "<h3>Attributes</h3>\n<table>\n<tr><th>Name</th><th>Description</th><th>Type</th>"
        "<th>Required</th><th>Primary Key</th></tr>\n";
    for (const parser::Attribute& attribute : model.attributes) {
        out += "<tr>";
        append_cell(out, shown(attribute.name));
        append_cell(out, shown(attribute.description));
        if (sizes)
            append_cell(out, with_sizes(attribute));
        else
            append_cell(out, shown(attribute.type));
        append_cell(out, attribute.required ? "True" : "False");
        append_cell(out, attribute.primary_key ? "True" : "False");
        out += "</tr>\n";
    }
    out += "</table>\n";
    append_logical_constraints(out, model);
    out +=
        "<h3>Relationships</h3>\n<table>\n"
        "<tr><th>Entity</th><th>Type</th><th>Columns</th></tr>\n";
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const parser::Relationship& relationship = model.relationships[i];
        out += "<tr>";
        out += "<td>";
        append_html(out, shown(relationship.entity));
        if (!shown(relationship.role).empty()) {
            out += " (";
            append_html(out, shown(relationship.role));
            out += ')';
        }
        out += "</td>";
        append_cell(out, shown(relationship.type));
        out += "<td>";
        // Naming gives one foreign key per relationship, in order; there are none at all without a
        // selected dialect.
        if (i < keys.size()) {
            const generators::ForeignKeyInfo& k = keys[i];
            // CUST_ID \u2192 CUSTOMER.ID, one pair after another for a key of several columns.
            for (std::size_t c = 0; c < k.columns.size(); ++c) {
                if (c > 0)
                    out += ", ";
                append_html(out, k.columns[c]);
                out += " \u2192 ";
                append_html(out, k.reference_table);
                out += '.';
                if (c < k.reference_columns.size())
                    append_html(out, k.reference_columns[c]);
            }
        }
        out += "</td></tr>\n";
    }
    out += "</table>\n<h3>Diagram</h3>\n";
    append_diagram(out, diagram, k_entity_diagram);
    out += "</div>\n";
}

// A subject area's page: its entities, each a link to its page, and its diagram.
void append_area_page(std::string& out, const AreaDiagram& area, std::string_view id,
                      const std::vector<std::string>& model_page_ids,
                      const std::vector<ModelEntry>& models) {
    out += "<div class=\"content-page\" id=\"";
    append_html(out, id);
    out += "\">\n<h2>";
    append_html(out, area.name);
    out +=
        "</h2>\n<p>The entities of the subject area, and in the diagram, without their "
        "attributes, the entities outside it that they relate to.</p>\n<ul "
        "class=\"area-entities\">\n";
    for (std::size_t m : area.models) {
        out += "<li>";
        append_page_link(out, model_page_ids[m], models[m].model.entity_name);
        out += "</li>\n";
    }
    out += "</ul>\n<h3>Diagram</h3>\n";
    append_diagram(out, area.diagram, k_area_diagram);
    out += "</div>\n";
}

// The id, title and heading are written as they are, so callers must pass text that needs no
// escaping, as the literals in render_page do. Terms and values come from the project and are
// escaped, in the order of the map.
void append_lexicon_page(std::string& out, std::string_view id, std::string_view title,
                         std::string_view value_heading, const text::OrderedMap& map) {
    out += "<div class=\"content-page\" id=\"";
    out += id;
    out += "\">\n<h2>";
    out += title;
    out += "</h2>\n<table>\n<tr><th>Term</th><th>";
    out += value_heading;
    out += "</th></tr>\n";
    for (const auto& [term, value] : map.entries()) {
        out += "<tr>";
        append_cell(out, term);
        append_cell(out, value);
        out += "</tr>\n";
    }
    out += "</table>\n</div>\n";
}

// What the diagrams need of the physical names, as the scripts match them: whether each
// relationship of each model references the related entity through a column that may be null (its
// source attribute is neither required nor part of the key), and which attributes are columns of
// a foreign key or of a unique key. A model whose names cannot be made has none.
struct KeyMarks {
    std::vector<std::vector<bool>> optional;
    std::vector<std::vector<std::uint8_t>> columns;
};

KeyMarks key_marks(const PageInput& input, const std::vector<generators::TableNames>& named) {
    const generators::Naming naming(input.abbreviations, input.naming);
    KeyMarks marks;
    marks.optional.resize(input.models.size());
    marks.columns.resize(input.models.size());
    for (std::size_t m = 0; m < input.models.size(); ++m) {
        const parser::LogicalModel& model = input.models[m].model;
        generators::TableNames made;
        if (named.empty()) {
            try {
                made = naming.names(model);
            } catch (const Error&) {
                continue;
            }
        }
        const generators::TableNames& names = named.empty() ? made : named[m];
        std::vector<std::uint8_t>& columns = marks.columns[m];
        columns.assign(names.columns.size(), 0);
        const auto mark = [&](const std::vector<std::string>& key, std::uint8_t bit) {
            for (std::size_t a = 0; a < names.columns.size(); ++a) {
                if (std::find(key.begin(), key.end(), names.columns[a]) != key.end())
                    columns[a] |= bit;
            }
        };
        for (const generators::ForeignKeyInfo& key : names.foreign_keys) {
            // A key of several columns binds no row while any of them is empty.
            bool nullable = false;
            for (std::size_t a = 0; a < names.columns.size(); ++a) {
                const parser::Attribute& attribute = model.attributes[a];
                if (std::find(key.columns.begin(), key.columns.end(), names.columns[a]) !=
                    key.columns.end())
                    nullable = nullable || (!attribute.required && !attribute.primary_key);
            }
            marks.optional[m].push_back(nullable);
            mark(key.columns, k_foreign_key_column);
        }
        for (const generators::UniqueKeyInfo& key : names.unique_keys)
            mark(key.columns, k_unique_key_column);
    }
    return marks;
}

}  // namespace

std::vector<std::string> model_ids(const std::vector<ModelEntry>& models) {
    std::vector<std::string> ids;
    ids.reserve(models.size());
    for (const ModelEntry& entry : models)
        ids.push_back(text::to_lower(entry.model.entity_name));
    return valid_ids(std::move(ids));
}

void check_shown_values(const std::vector<ModelEntry>& models) {
    for (const ModelEntry& entry : models) {
        in_file(entry.source, [&] {
            parser::check_text_fields(entry.model, {.types = true, .subject_areas = true});
        });
    }
}

std::size_t write_page(const PageInput& input, const ScriptReader& read_script,
                       const PageSink& sink, unsigned jobs) {
    check_shown_values(input.models);
    // The physical pages come last in the content but their items stand in the sidebar before
    // it, so their scripts are read first; the pages are made as they are written.
    PhysicalScripts physical = read_physical_scripts(input, read_script, jobs);
    const KeyMarks marks = key_marks(input, physical.names);
    const Diagrams diagrams = make_diagrams(input.models, marks.optional, marks.columns, jobs);

    // The ids of the logical pages, each used by a sidebar item and a page, and the columns of
    // their relationships, as the scripts have them; without a selected dialect there are no
    // scripts, and no columns are shown.
    std::vector<std::string> ids = model_ids(input.models);
    for (std::string& id : ids)
        id.insert(0, "logical-");
    const std::vector<generators::ForeignKeyInfo> no_keys;
    const auto keys_of = [&](std::size_t i) -> const std::vector<generators::ForeignKeyInfo>& {
        return physical.names.empty() ? no_keys : physical.names[i].foreign_keys;
    };
    // The ids of the area pages, and the areas of each model in the order its file names them.
    std::vector<std::string> area_ids;
    for (const AreaDiagram& area : diagrams.of_area)
        area_ids.push_back(text::to_lower(area.name));
    area_ids = valid_ids(std::move(area_ids));
    std::vector<std::vector<AreaLink>> areas_of(input.models.size());
    for (std::size_t a = 0; a < diagrams.of_area.size(); ++a) {
        area_ids[a].insert(0, "area-");
        for (std::size_t m : diagrams.of_area[a].models)
            areas_of[m].push_back({area_ids[a], diagrams.of_area[a].name});
    }
    for (std::size_t m = 0; m < input.models.size(); ++m) {
        const std::vector<std::string_view> written = parser::subject_areas(input.models[m].model);
        std::sort(areas_of[m].begin(), areas_of[m].end(),
                  [&](const AreaLink& a, const AreaLink& b) {
                      return std::find(written.begin(), written.end(), a.name) <
                             std::find(written.begin(), written.end(), b.name);
                  });
    }

    // The text made so far, handed on in pieces of about a mebibyte: few calls of the sink, and
    // never the whole page in memory.
    constexpr std::size_t k_piece = 1 << 20;
    std::string out;
    out.reserve(2 * k_piece);
    const auto flush = [&] {
        if (!out.empty())
            sink(out);
        out.clear();
    };
    const auto flush_if_full = [&] {
        if (out.size() >= k_piece)
            flush();
    };
    out += k_frame.head;
    // The page runs its own script and the diagram library, each only as built; nothing it shows
    // can run a script, and it loads nothing.
    out += "default-src 'none'; script-src '";
    out += k_page_js_integrity;
    out += "' '";
    out += k_mermaid_integrity;
    out += "'; style-src 'unsafe-inline'";
    const std::string_view title = input.title.empty() ? k_default_title : input.title;
    out += k_frame.before_title;
    append_html(out, title);
    out += k_frame.before_style;
    out += k_page_css;
    out += k_frame.before_script;
    out += k_page_js;
    out += k_frame.before_diagrams;
    out += mermaid_options(diagrams.whole.text);
    out += k_frame.before_heading;
    append_html(out, title);
    out += k_frame.before_sidebar;

    if (!diagrams.of_area.empty()) {
        out += "<div class=\"folder\">Subject Areas</div>\n";
        for (std::size_t a = 0; a < diagrams.of_area.size(); ++a)
            append_link(out, "nav-item", area_ids[a], diagrams.of_area[a].name);
    }
    out += "<div class=\"folder\">Lexicon</div>\n";
    if (!input.abbreviations.empty())
        append_link(out, "nav-item", "abbreviations", "Abbreviations");
    if (!input.glossary.empty())
        append_link(out, "nav-item", "glossary", "Glossary");
    out += "<div class=\"folder\">Logical Entities</div>\n";
    for (std::size_t i = 0; i < input.models.size(); ++i)
        append_link(out, "nav-item", ids[i], input.models[i].model.entity_name);
    out += "<div class=\"folder\">Physical Entities</div>\n";
    flush();
    sink(physical.navigation);
    out += k_frame.before_content;

    // The logical pages are made on the threads a block at a time, which bounds the memory they
    // take to a block's, and written in order.
    flush();
    constexpr std::size_t k_block = 512;
    for (std::size_t first = 0; first < input.models.size(); first += k_block) {
        const std::vector<std::string> pages = parallel::made_in_order(
            std::min(k_block, input.models.size() - first), jobs, [&](std::size_t j) {
                const std::size_t i = first + j;
                std::string page;
                append_logical_page(page, input.models[i].model, ids[i], keys_of(i),
                                    diagrams.of_model[i], areas_of[i], input.types != nullptr);
                return page;
            });
        for (const std::string& page : pages)
            sink(page);
    }
    out += "<div class=\"content-page\" id=\"erd\">\n<h2>Entity Relationship Diagram</h2>\n";
    append_diagram(out, diagrams.whole, k_whole_diagram);
    out += "</div>\n";
    for (std::size_t a = 0; a < diagrams.of_area.size(); ++a) {
        append_area_page(out, diagrams.of_area[a], area_ids[a], ids, input.models);
        flush_if_full();
    }
    if (!input.abbreviations.empty())
        append_lexicon_page(out, "abbreviations", "Abbreviations", "Abbreviation",
                            input.abbreviations);
    if (!input.glossary.empty())
        append_lexicon_page(out, "glossary", "Glossary", "Description", input.glossary);
    flush();
    const std::size_t stale = write_physical_pages(input, physical, sink, jobs);
    out += k_frame.before_library;
    // In base64: the library holds control characters and noncharacters, which HTML does not
    // allow in a page, and the page's script decodes it back to the very bytes before it runs.
    append_base64(out, input.diagram_library);
    out += k_frame.end;
    flush();
    return stale;
}

RenderedPage render_page(const PageInput& input, const ScriptReader& read_script, unsigned jobs) {
    RenderedPage rendered;
    rendered.stale_scripts = write_page(
        input, read_script, [&rendered](std::string_view piece) { rendered.html += piece; }, jobs);
    return rendered;
}

}  // namespace morvane::docs
