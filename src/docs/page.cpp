#include "docs/page.hpp"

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
#include "generators/table.hpp"
#include "parser/text_field.hpp"
#include "text/unicode.hpp"

namespace morvane::docs {

namespace {

// frame.html up to each of its slots, which it holds in this order, and what follows the last.
struct Frame {
    std::string_view head;             // then the style sheet
    std::string_view before_script;    // then the page's script
    std::string_view before_diagrams;  // then the arguments of startDiagrams
    std::string_view before_logo;      // then the logo address
    std::string_view before_sidebar;   // then the sidebar items
    std::string_view before_content;   // then the content pages
    std::string_view end;
};

// Cuts the frame at its slots, each written {{name}}. A slot alone on its line takes the line
// break after it too, since what goes there ends with its own. Run when the program is compiled,
// so that a frame that lacks a slot, holds them out of order or holds another does not compile.
constexpr Frame cut_frame(std::string_view frame) {
    constexpr std::string_view k_slots[] = {"{{style}}", "{{script}}",  "{{diagrams}}",
                                            "{{logo}}",  "{{sidebar}}", "{{content}}"};
    Frame cut;
    std::string_view* const parts[] = {&cut.head,        &cut.before_script,  &cut.before_diagrams,
                                       &cut.before_logo, &cut.before_sidebar, &cut.before_content,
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

void append_item(std::string& out, std::string_view id, std::string_view label) {
    out += "<div class=\"nav-item\" onclick=\"";
    append_show_content(out, id);
    out += "\">";
    append_html(out, label);
    out += "</div>\n";
}

// The text of a value that check_shown_values let through: a null description shows as empty.
std::string_view shown(const yaml::Value& value) {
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

std::string count_text(std::size_t count, std::string_view one, std::string_view many) {
    std::string out = std::to_string(count);
    out += ' ';
    out += count == 1 ? one : many;
    return out;
}

// How the page speaks of a diagram that waits for the reader to ask for it.
struct DiagramWords {
    std::string_view element_class;
    std::string_view size;  // then the counts
    std::string_view drawing;
    std::string_view button;
};

constexpr DiagramWords k_whole_diagram = {"mermaid", "The model has ", "Drawing the whole diagram",
                                          "Draw the whole diagram"};
constexpr DiagramWords k_entity_diagram = {"entity-diagram", "This diagram holds ", "Drawing it",
                                           "Draw the diagram"};

// A diagram in its element, behind a sentence and a button when it is too large to draw at once.
void append_diagram(std::string& out, const Diagram& diagram, const DiagramWords& words) {
    const bool quick = draws_quickly(diagram);
    if (!quick) {
        out += "<div class=\"diagram-size\"><p>";
        out += words.size;
        out += count_text(diagram.entities, "entity", "entities");
        out += " and ";
        out += count_text(diagram.relationships, "relationship", "relationships");
        out += ". ";
        out += words.drawing;
        out +=
            " may take long, and the page does not respond until it is done.</p>"
            "<button type=\"button\" onclick=\"drawOnRequest(this)\">";
        out += words.button;
        out += "</button></div>\n";
    }
    out += "<div class=\"";
    out += words.element_class;
    out += quick ? "\">\n" : "\" data-on-request>\n";
    append_html(out, diagram.text);
    out += "\n</div>\n";
}

// With `sizes`, the types show the sizes that the type standard reads.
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

void append_logical_page(std::string& out, const parser::LogicalModel& model, std::string_view id,
                         const std::vector<generators::ForeignKeyInfo>& keys,
                         const Diagram& diagram, bool sizes) {
    out += "<div class=\"content-page\" id=\"";
    append_id_attribute(out, id);
    out += "\">\n<h2>";
    append_html(out, model.entity_name);
    out += "</h2>\n<p>";
    append_html(out, shown(model.description));
    out +=
        "</p>\n<h3>Attributes</h3>\n<table>\n<tr><th>Name</th><th>Description</th><th>Type</th>"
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
            // CUST_ID → CUSTOMER.ID, one pair after another for a key of several columns.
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

// Room for the page, so that it is built without moving: the escaping of a character takes at
// most six, and each row or page brings a fixed share of markup. A page that grows instead holds
// its old and its new text at once each time it moves, which lifts the peak memory of docs on a
// large model past the bound that bench/run.sh checks.
std::size_t estimated_size(const PageInput& input, const Diagrams& diagrams,
                           const PhysicalPages& physical) {
    std::size_t size =
        16384 + diagrams.whole.text.size() * 2 + physical.navigation.size() + physical.pages.size();
    for (const Diagram& diagram : diagrams.of_model)
        size += 300 + diagram.text.size() * 2;
    for (const ModelEntry& entry : input.models) {
        const parser::LogicalModel& model = entry.model;
        size += 600 + model.entity_name.size() * 9 + shown(model.description).size() * 2;
        for (const parser::Attribute& a : model.attributes) {
            size += 120 +
                    (shown(a.name).size() + shown(a.type).size() + shown(a.description).size()) * 2;
        }
        for (const parser::Relationship& r : model.relationships)
            size += 160 + (shown(r.entity).size() + shown(r.type).size()) * 2;
    }
    for (const text::OrderedMap* map : {&input.abbreviations, &input.glossary}) {
        size += 200;
        for (const auto& [term, value] : map->entries())
            size += 40 + (term.size() + value.size()) * 2;
    }
    return size;
}

}  // namespace

std::string model_id(std::string_view entity_name) {
    return text::to_lower(entity_name);
}

void check_shown_values(const std::vector<ModelEntry>& models) {
    for (const ModelEntry& entry : models) {
        in_file(entry.source, [&] { parser::check_text_fields(entry.model, {.types = true}); });
    }
}

std::string render_page(const PageInput& input, const ScriptReader& read_script, unsigned jobs) {
    check_shown_values(input.models);
    // The physical pages come last in the content but their items stand in the sidebar before
    // it, so they are made first, into their own text.
    const PhysicalPages physical = render_physical_pages(input, read_script, jobs);
    const Diagrams diagrams = make_diagrams(input.models);

    // The ids of the logical pages, each used by a sidebar item and a page, and the columns of
    // their relationships, as the scripts have them; without a selected dialect there are no
    // scripts, and no columns are shown.
    std::vector<std::string> ids;
    ids.reserve(input.models.size());
    for (const ModelEntry& entry : input.models)
        ids.push_back("logical-" + model_id(entry.model.entity_name));
    const std::vector<generators::ForeignKeyInfo> no_keys;
    const auto keys_of = [&](std::size_t i) -> const std::vector<generators::ForeignKeyInfo>& {
        return physical.names.empty() ? no_keys : physical.names[i].foreign_keys;
    };

    std::string out;
    out.reserve(estimated_size(input, diagrams, physical));
    out += k_frame.head;
    out += k_page_css;
    out += k_frame.before_script;
    out += k_page_js;
    out += k_frame.before_diagrams;
    out += mermaid_options(diagrams.whole.text);
    const std::string host(k_mermaid_host);
    for (const std::string& argument :
         {"The diagram needs the Mermaid library from " + host + " and could not load it.",
          host + std::string(k_mermaid_path), std::string(k_mermaid_integrity)}) {
        out += ", ";
        out += script_string(argument);
    }
    out += k_frame.before_logo;
    append_html(out, k_logo_url);
    out += k_frame.before_sidebar;

    if (!input.abbreviations.empty())
        out +=
            "<div class=\"nav-item\" "
            "onclick=\"showContent('abbreviations')\">Abbreviations</div>\n";
    if (!input.glossary.empty())
        out += "<div class=\"nav-item\" onclick=\"showContent('glossary')\">Glossary</div>\n";
    out += "<div class=\"folder\">Logical Entities</div>\n";
    for (std::size_t i = 0; i < input.models.size(); ++i)
        append_item(out, ids[i], input.models[i].model.entity_name);
    out += "<div class=\"folder\">Physical Entities</div>\n";
    out += physical.navigation;
    out += k_frame.before_content;

    for (std::size_t i = 0; i < input.models.size(); ++i) {
        append_logical_page(out, input.models[i].model, ids[i], keys_of(i), diagrams.of_model[i],
                            input.types != nullptr);
    }
    out += "<div class=\"content-page\" id=\"erd\">\n<h2>Entity Relationship Diagram</h2>\n";
    append_diagram(out, diagrams.whole, k_whole_diagram);
    out += "</div>\n";
    if (!input.abbreviations.empty())
        append_lexicon_page(out, "abbreviations", "Abbreviations", "Abbreviation",
                            input.abbreviations);
    if (!input.glossary.empty())
        append_lexicon_page(out, "glossary", "Glossary", "Description", input.glossary);
    out += physical.pages;
    out += k_frame.end;
    return out;
}

}  // namespace morvane::docs
