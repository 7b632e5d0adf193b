#include "docs/page.hpp"

#include "docs/diagram.hpp"
#include "docs/html.hpp"
#include "docs/physical.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "parser/text_field.hpp"
#include "text/unicode.hpp"

namespace morvane::docs {

namespace {

constexpr std::string_view k_head_start = R"html(
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8"/>
<title>Schema Documentation</title>
<style>
body{margin:0;font-family:Segoe UI,Arial,sans-serif;}
.header{height:70px;padding:0 30px;border-bottom:1px solid #ddd;display:flex;align-items:center;}
.container{display:flex;height:calc(100vh - 70px);}
.sidebar{width:320px;overflow-y:auto;border-right:1px solid #ddd;padding:20px;box-sizing:border-box;}
.content{flex:1;overflow-y:auto;padding:40px;}
.folder{font-weight:bold;margin-top:25px;font-size:18px;}
.folder-sub{font-weight:bold;margin-top:15px;margin-left:10px;}
.nav-item{padding:8px;cursor:pointer;border-radius:5px;}
.nav-indent{margin-left:20px;}
.nav-item:hover{background:#f5f5f5;}
.content-page{display:none;}
.content-page.active{display:block;}
table{width:100%;border-collapse:collapse;}
th,td{padding:10px;border-bottom:1px solid #ddd;text-align:left;}
pre{background:#fafafa;padding:20px;overflow-x:auto;border-radius:5px;}
.mermaid{padding:20px;}
</style>
<script>
function showContent(id) {
    document.querySelectorAll('.content-page').forEach(function (page) {
        page.classList.remove('active');
    });
    document.getElementById(id).classList.add('active');
}
</script>
<script type="module">
import mermaid from ')html";

// Then the Mermaid options.
constexpr std::string_view k_after_import = R"html(';
mermaid.initialize()html";

// Then the logo address.
constexpr std::string_view k_after_initialize = R"html();
</script>
<style>
.header {
    display: flex;
    align-items: center;
    gap: 15px;
    padding-bottom: 20px;
    border-bottom: 2px solid #eee;
}
.header h1 {
    margin: 0;
}
.logo {
    width: 250px;
    height: auto;
}
</style>
</head>
<body onload="showContent('erd')">
<div class="header">
<img src=")html";

constexpr std::string_view k_after_logo = R"html(" alt="Morvane Logo" class="logo"/>
<h1>Schema Documentation</h1>
</div>
<div class="container">
<div class="sidebar">
<div class="folder" onclick="showContent('erd')">Entity Relationship Diagram</div>
<div class="folder">Lexicon</div>
)html";

constexpr std::string_view k_end = R"html(</div>
</div>
</body>
</html>
)html";

using parser::Null;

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

void append_logical_page(std::string& out, const parser::LogicalModel& model, std::string_view id) {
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
        append_cell(out, shown(attribute.type));
        append_cell(out, attribute.required ? "True" : "False");
        append_cell(out, attribute.primary_key ? "True" : "False");
        out += "</tr>\n";
    }
    out += "</table>\n<h3>Relationships</h3>\n<table>\n<tr><th>Entity</th><th>Type</th></tr>\n";
    for (const parser::Relationship& relationship : model.relationships) {
        out += "<tr>";
        append_cell(out, shown(relationship.entity));
        append_cell(out, shown(relationship.type));
        out += "</tr>\n";
    }
    out += "</table>\n</div>\n";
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
// most six, and each row or page brings a fixed share of markup.
std::size_t estimated_size(const PageInput& input, const std::string& diagram,
                           const PhysicalPages& physical) {
    std::size_t size =
        8192 + diagram.size() * 2 + physical.navigation.size() + physical.pages.size();
    for (const ModelEntry& entry : input.models) {
        const parser::LogicalModel& model = entry.model;
        size += 600 + model.entity_name.size() * 9 + shown(model.description).size() * 2;
        for (const parser::Attribute& a : model.attributes) {
            size += 120 +
                    (shown(a.name).size() + shown(a.type).size() + shown(a.description).size()) * 2;
        }
        for (const parser::Relationship& r : model.relationships)
            size += 40 + (shown(r.entity).size() + shown(r.type).size()) * 2;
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
    using parser::require_text;
    for (const ModelEntry& entry : models) {
        const parser::LogicalModel& model = entry.model;
        try {
            require_text(model.description, Null::allowed, "", 0, "description");
            for (std::size_t i = 0; i < model.attributes.size(); ++i) {
                const parser::Attribute& a = model.attributes[i];
                require_text(a.name, Null::refused, "attribute", i, "name");
                require_text(a.type, Null::refused, "attribute", i, "type");
                require_text(a.description, Null::allowed, "attribute", i, "description");
            }
            for (std::size_t i = 0; i < model.relationships.size(); ++i) {
                const parser::Relationship& r = model.relationships[i];
                require_text(r.entity, Null::refused, "relationship", i, "entity");
                require_text(r.type, Null::refused, "relationship", i, "type");
            }
        } catch (const Error& e) {
            throw Error(entry.source + ": " + e.what());
        }
    }
}

std::string render_page(const PageInput& input, const ScriptReader& read_script) {
    check_shown_values(input.models);
    // The physical pages come last in the content but their items stand in the sidebar before
    // it, so they are made first, into their own text.
    const PhysicalPages physical = render_physical_pages(input, read_script);
    const std::string diagram = diagram_text(input.models);

    // The ids of the logical pages, each used by a sidebar item and a page.
    std::vector<std::string> ids;
    ids.reserve(input.models.size());
    for (const ModelEntry& entry : input.models)
        ids.push_back("logical-" + model_id(entry.model.entity_name));

    std::string out;
    out.reserve(estimated_size(input, diagram, physical));
    out += k_head_start;
    out += k_mermaid_host;
    out += k_mermaid_path;
    out += k_after_import;
    out += mermaid_options(diagram);
    out += k_after_initialize;
    append_html(out, k_logo_url);
    out += k_after_logo;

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
    out += "</div>\n<div class=\"content\">\n";

    for (std::size_t i = 0; i < input.models.size(); ++i)
        append_logical_page(out, input.models[i].model, ids[i]);
    out +=
        "<div class=\"content-page\" id=\"erd\">\n<h2>Entity Relationship Diagram</h2>\n"
        "<div class=\"mermaid\">\n";
    append_html(out, diagram);
    out += "\n</div>\n</div>\n";
    if (!input.abbreviations.empty())
        append_lexicon_page(out, "abbreviations", "Abbreviations", "Abbreviation",
                            input.abbreviations);
    if (!input.glossary.empty())
        append_lexicon_page(out, "glossary", "Glossary", "Description", input.glossary);
    out += physical.pages;
    out += k_end;
    return out;
}

}  // namespace morvane::docs
