#include "docs/page.hpp"

#include <memory>

#include "docs/diagram.hpp"
#include "docs/html.hpp"
#include "docs/physical.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "generators/registry.hpp"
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
    drawDiagramsOf(document.getElementById(id));
}

// The diagrams are drawn by the Mermaid library, one at a time, the first time their page is
// shown: the diagram page once the page has loaded, an entity's diagram when its page is opened.
// Diagrams too large to draw quickly wait for their button, since the browser does nothing else
// while the library lays them out.
var diagrams = { library: null, queue: Promise.resolve(), notice: '', count: 0 };

// Loads the library once the page has loaded, so that neither its size nor a host that does not
// answer holds up the page. The browser runs it only when it matches its integrity hash.
function startDiagrams(options, notice, source, integrity) {
    diagrams.notice = notice;
    diagrams.queue = new Promise(function (resolve) {
        window.addEventListener('load', function () {
            var script = document.createElement('script');
            script.crossOrigin = 'anonymous';
            script.integrity = integrity;
            script.src = source;
            script.onload = function () {
                var library = window.mermaid;
                if (library && typeof library.render === 'function') {
                    library.initialize(options);
                    diagrams.library = library;
                }
                resolve();
            };
            script.onerror = function () {
                resolve();
            };
            document.head.appendChild(script);
        });
    }).then(function () {
        if (diagrams.library) return;
        document.querySelectorAll('[data-on-request]').forEach(function (diagram) {
            showDiagramNotice(diagram, notice);
        });
    });
}

function drawDiagramsOf(page) {
    page.querySelectorAll('.mermaid, .entity-diagram').forEach(function (diagram) {
        if (!diagram.hasAttribute('data-on-request')) drawDiagram(diagram);
    });
}

function drawOnRequest(button) {
    button.disabled = true;
    button.textContent = 'Drawing\u2026';
    drawDiagram(button.parentNode.nextElementSibling);
}

function drawDiagram(diagram) {
    if (diagram.hasAttribute('data-queued')) return;
    diagram.setAttribute('data-queued', '');
    diagrams.queue = diagrams.queue.then(function () {
        if (!diagrams.library) {
            showDiagramNotice(diagram, diagrams.notice);
            return;
        }
        diagrams.count += 1;
        var source = diagram.textContent.trim();
        return diagrams.library.render('diagram-' + diagrams.count, source).then(function (drawn) {
            diagram.innerHTML = drawn.svg;
            diagram.classList.add('drawn');
            removeDiagramSize(diagram);
        }, function (error) {
            showDiagramNotice(diagram, 'The diagram could not be drawn: ' +
                (error && error.message ? error.message : String(error)));
        });
    });
}

function removeDiagramSize(diagram) {
    var size = diagram.previousElementSibling;
    if (size && size.className === 'diagram-size') size.remove();
}

function showDiagramNotice(diagram, text) {
    removeDiagramSize(diagram);
    var notice = document.createElement('p');
    notice.className = 'diagram-notice';
    notice.textContent = text;
    diagram.parentNode.insertBefore(notice, diagram);
}

// The lexicon items show pages of fixed ids that no entity page has.
function isEntityItem(item) {
    var onclick = item.getAttribute('onclick');
    return onclick !== "showContent('abbreviations')" && onclick !== "showContent('glossary')";
}

function filterEntities(text) {
    var wanted = text.toLowerCase();
    document.querySelectorAll('.sidebar .nav-item').forEach(function (item) {
        if (isEntityItem(item)) item.hidden = item.textContent.toLowerCase().indexOf(wanted) < 0;
    });
}

// A name that the sidebar cuts short is shown whole on hover.
document.addEventListener('mouseover', function (event) {
    var item = event.target.closest && event.target.closest('.nav-item');
    if (!item) return;
    if (item.scrollWidth > item.clientWidth) item.title = item.textContent;
    else item.removeAttribute('title');
});
</script>
<script>
startDiagrams()html";

// Then the Mermaid options and, each as a script string after ", ", the notice, the library's
// address and its hash.
constexpr std::string_view k_after_start = R"html();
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
<style>
.filter{width:100%;box-sizing:border-box;padding:8px;font:inherit;border:1px solid #ddd;border-radius:5px;}
.nav-item{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}
.mermaid:not(.drawn),.entity-diagram:not(.drawn){display:none;}
.entity-diagram{padding:20px;}
.diagram-size,.diagram-notice{padding:20px;background:#fafafa;border-radius:5px;}
</style>
</head>
<body onload="showContent('erd')">
<div class="header">
<img src=")html";

// Then the logo address.
constexpr std::string_view k_after_logo = R"html(" alt="Morvane Logo" class="logo"/>
<h1>Schema Documentation</h1>
</div>
<div class="container">
<div class="sidebar">
<input type="search" class="filter" placeholder="Filter entities" aria-label="Filter entities" oninput="filterEntities(this.value)"/>
<div class="folder" onclick="showContent('erd')">Entity Relationship Diagram</div>
<div class="folder">Lexicon</div>
)html";

constexpr std::string_view k_end = R"html(</div>
</div>
</body>
</html>
)html";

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

void append_logical_page(std::string& out, const parser::LogicalModel& model, std::string_view id,
                         const std::vector<generators::ForeignKeyInfo>& keys,
                         const Diagram& diagram) {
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
    out +=
        "</table>\n<h3>Relationships</h3>\n<table>\n"
        "<tr><th>Entity</th><th>Type</th><th>Columns</th></tr>\n";
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const parser::Relationship& relationship = model.relationships[i];
        out += "<tr>";
        append_cell(out, shown(relationship.entity));
        append_cell(out, shown(relationship.type));
        out += "<td>";
        // The generator gives one foreign key per relationship, in order, or none at all.
        if (i < keys.size()) {
            append_html(out, keys[i].column);
            out += " \u2192 ";
            append_html(out, keys[i].reference_table);
            out += '.';
            append_html(out, keys[i].reference_column);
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
// most six, and each row or page brings a fixed share of markup. Growing the page instead raised
// the peak memory of docs at 10,000 entities from 438 to 665 MiB, past its target of 584 MiB.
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
        try {
            parser::check_text_fields(entry.model, {.types = true});
        } catch (const Error& e) {
            throw Error(entry.source + ": " + e.what());
        }
    }
}

std::string render_page(const PageInput& input, const ScriptReader& read_script, unsigned jobs) {
    check_shown_values(input.models);
    // The physical pages come last in the content but their items stand in the sidebar before
    // it, so they are made first, into their own text.
    const PhysicalPages physical = render_physical_pages(input, read_script, jobs);
    const Diagrams diagrams = make_diagrams(input.models);

    // The ids of the logical pages, each used by a sidebar item and a page, and the columns of
    // their relationships. Physical names are the same in every dialect, so the generator of the
    // first selected one gives them as the scripts have them; without a selected dialect there
    // are no scripts, and no columns are shown.
    const std::unique_ptr<generators::BaseGenerator> names =
        input.dialects.empty() ? nullptr
                               : input.dialects.front()->make(input.abbreviations, input.naming);
    std::vector<std::string> ids;
    std::vector<std::vector<generators::ForeignKeyInfo>> keys(input.models.size());
    ids.reserve(input.models.size());
    for (std::size_t i = 0; i < input.models.size(); ++i) {
        const ModelEntry& entry = input.models[i];
        ids.push_back("logical-" + model_id(entry.model.entity_name));
        if (!names)
            continue;
        try {
            keys[i] = names->get_foreign_keys(entry.model);
        } catch (const Error& e) {
            throw Error(entry.source + ": " + e.what());
        }
    }

    std::string out;
    out.reserve(estimated_size(input, diagrams, physical));
    out += k_head_start;
    out += mermaid_options(diagrams.whole.text);
    const std::string host(k_mermaid_host);
    for (const std::string& argument :
         {"The diagram needs the Mermaid library from " + host + " and could not load it.",
          host + std::string(k_mermaid_path), std::string(k_mermaid_integrity)}) {
        out += ", ";
        out += script_string(argument);
    }
    out += k_after_start;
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

    for (std::size_t i = 0; i < input.models.size(); ++i) {
        append_logical_page(out, input.models[i].model, ids[i], keys[i], diagrams.of_model[i]);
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
    out += k_end;
    return out;
}

}  // namespace morvane::docs
