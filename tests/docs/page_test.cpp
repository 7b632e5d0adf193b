#include "docs/page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "docs/diagram.hpp"
#include "docs/fixture.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"

namespace morvane::docs {
namespace {

const ScriptReader k_no_scripts = [](const std::string&) { return std::nullopt; };

// The text between the first `from` and the next `to` after it, both included.
std::string between(const std::string& page, std::string_view from, std::string_view to) {
    const std::size_t start = page.find(from);
    if (start == std::string::npos)
        return "<" + std::string(from) + " not found>";
    const std::size_t end = page.find(to, start + from.size());
    if (end == std::string::npos)
        return "<" + std::string(to) + " not found>";
    return page.substr(start, end + to.size() - start);
}

// The page with the body of its first script, the page's behaviour, left out: the browser tests
// show what that does.
std::string without_behaviour(const std::string& page) {
    const std::string from = "<script>\nfunction showContent(id) {\n";
    const std::size_t start = page.find(from);
    const std::size_t end = page.find("</script>\n", start);
    if (start == std::string::npos || end == std::string::npos)
        return "<no behaviour script> " + page;
    return page.substr(0, start) + "<script>\n...\n" + page.substr(end);
}

// The whole page of a project without models, lexicon or dialects: the frame alone.
TEST(RenderPage, FrameHoldsTheFourFolderHeadingsAndTheDiagramPage) {
    PageInput input;
    input.dialects = dialects({});
    const std::string want = std::string(R"html(
<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8"/>
<title>Schema Documentation</title>
<style>
body{margin:0;font-family:Segoe UI,Arial,sans-serif;}
.header{height:70px;padding:0 30px 20px;border-bottom:2px solid #eee;display:flex;align-items:center;gap:15px;}
.container{display:flex;height:calc(100vh - 70px);}
.sidebar{width:320px;overflow-y:auto;border-right:1px solid #ddd;padding:20px;box-sizing:border-box;}
.content{flex:1;overflow-y:auto;padding:40px;}
.folder{font-weight:bold;margin-top:25px;font-size:18px;}
.folder-sub{font-weight:bold;margin-top:15px;margin-left:10px;}
.nav-item{padding:8px;cursor:pointer;border-radius:5px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;}
.nav-indent{margin-left:20px;}
.nav-item:hover{background:#f5f5f5;}
.content-page{display:none;}
.content-page.active{display:block;}
table{width:100%;border-collapse:collapse;}
th,td{padding:10px;border-bottom:1px solid #ddd;text-align:left;}
pre{background:#fafafa;padding:20px;overflow-x:auto;border-radius:5px;}
.mermaid{padding:20px;}
.header h1 {
    margin: 0;
}
.logo {
    width: 250px;
    height: auto;
}
.filter{width:100%;box-sizing:border-box;padding:8px;font:inherit;border:1px solid #ddd;border-radius:5px;}
.mermaid:not(.drawn),.entity-diagram:not(.drawn){display:none;}
.entity-diagram{padding:20px;}
.diagram-size,.diagram-notice{padding:20px;background:#fafafa;border-radius:5px;}
</style>
<script>
...
</script>
<script>
startDiagrams({ startOnLoad: false }, 'The diagram needs the Mermaid library from )html") +
                             std::string(k_mermaid_host) +
                             R"html( and could not load it.', ')html" +
                             std::string(k_mermaid_host) + std::string(k_mermaid_path) + "', '" +
                             std::string(k_mermaid_integrity) + R"html(');
</script>
</head>
<body onload="showContent('erd')">
<div class="header">
<img src=")html" + std::string(k_logo_url) +
                             R"html(" alt="Morvane Logo" class="logo"/>
<h1>Schema Documentation</h1>
</div>
<div class="container">
<div class="sidebar">
<input type="search" class="filter" placeholder="Filter entities" aria-label="Filter entities" oninput="filterEntities(this.value)"/>
<div class="folder" onclick="showContent('erd')">Entity Relationship Diagram</div>
<div class="folder">Lexicon</div>
<div class="folder">Logical Entities</div>
<div class="folder">Physical Entities</div>
</div>
<div class="content">
<div class="content-page" id="erd">
<h2>Entity Relationship Diagram</h2>
<div class="mermaid">
erDiagram
</div>
</div>
</div>
</div>
</body>
</html>
)html";
    EXPECT_EQ(without_behaviour(render_page(input, k_no_scripts)), want);
}

TEST(RenderPage, ShowsEveryKindOfPageInOrderWithProjectTextEscaped) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.abbreviations.set("Number", "NUM");
    input.abbreviations.set("R&D", "R_AND_D");
    input.glossary.set("Customer", "One who \"buys\"");
    input.models.push_back(model(R"(entity: Customer
description: A <b>buyer</b>
attributes:
  - {name: id, type: integer, primary_key: true, required: true}
  - {name: Full Name, description: "Given & family name"}
relationships:
  - {entity: R&D}
)"));
    input.models.push_back(
        model("entity: R&D\nrelationships:\n  - {entity: Customer, type: Many-To-One}\n"));
    std::vector<std::string> asked;
    const ScriptReader read = [&asked](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == "postgres/customer.sql")
            return std::string("\n  CREATE TABLE 'x';\n");
        return std::nullopt;
    };
    const std::string page = render_page(input, read);
    EXPECT_EQ(page.substr(page.find("<div class=\"sidebar\">")), R"html(<div class="sidebar">
<input type="search" class="filter" placeholder="Filter entities" aria-label="Filter entities" oninput="filterEntities(this.value)"/>
<div class="folder" onclick="showContent('erd')">Entity Relationship Diagram</div>
<div class="folder">Lexicon</div>
<div class="nav-item" onclick="showContent('abbreviations')">Abbreviations</div>
<div class="nav-item" onclick="showContent('glossary')">Glossary</div>
<div class="folder">Logical Entities</div>
<div class="nav-item" onclick="showContent('logical-customer')">Customer</div>
<div class="nav-item" onclick="showContent('logical-r&amp;d')">R&amp;D</div>
<div class="folder">Physical Entities</div>
<div class="folder-sub">Postgres</div>
<div class="nav-item nav-indent" onclick="showContent('postgres-customer')">Customer</div>
</div>
<div class="content">
<div class="content-page" id="logical-customer">
<h2>Customer</h2>
<p>A &lt;b&gt;buyer&lt;/b&gt;</p>
<h3>Attributes</h3>
<table>
<tr><th>Name</th><th>Description</th><th>Type</th><th>Required</th><th>Primary Key</th></tr>
<tr><td>id</td><td></td><td>integer</td><td>True</td><td>True</td></tr>
<tr><td>Full Name</td><td>Given &amp; family name</td><td>text</td><td>False</td><td>False</td></tr>
</table>
<h3>Relationships</h3>
<table>
<tr><th>Entity</th><th>Type</th><th>Columns</th></tr>
<tr><td>R&amp;D</td><td>one-to-many</td><td>ID → R_AND_D.ID</td></tr>
</table>
<h3>Diagram</h3>
<div class="entity-diagram">
erDiagram
    Customer {
        integer id PK
        text Full_Name
    }
    Customer ||--o{ &quot;R&amp;D&quot; : places
    Customer ||--o{ &quot;R&amp;D&quot; : has
</div>
</div>
<div class="content-page" id="logical-r&amp;d">
<h2>R&amp;D</h2>
<p></p>
<h3>Attributes</h3>
<table>
<tr><th>Name</th><th>Description</th><th>Type</th><th>Required</th><th>Primary Key</th></tr>
</table>
<h3>Relationships</h3>
<table>
<tr><th>Entity</th><th>Type</th><th>Columns</th></tr>
<tr><td>Customer</td><td>Many-To-One</td><td>ID → CUSTOMER.ID</td></tr>
</table>
<h3>Diagram</h3>
<div class="entity-diagram">
erDiagram
    &quot;R&amp;D&quot; {
    }
    Customer ||--o{ &quot;R&amp;D&quot; : places
    Customer ||--o{ &quot;R&amp;D&quot; : has
</div>
</div>
<div class="content-page" id="erd">
<h2>Entity Relationship Diagram</h2>
<div class="mermaid">
erDiagram
    Customer {
        integer id PK
        text Full_Name
    }
    &quot;R&amp;D&quot; {
    }
    Customer ||--o{ &quot;R&amp;D&quot; : places
    Customer ||--o{ &quot;R&amp;D&quot; : has
</div>
</div>
<div class="content-page" id="abbreviations">
<h2>Abbreviations</h2>
<table>
<tr><th>Term</th><th>Abbreviation</th></tr>
<tr><td>Number</td><td>NUM</td></tr>
<tr><td>R&amp;D</td><td>R_AND_D</td></tr>
</table>
</div>
<div class="content-page" id="glossary">
<h2>Glossary</h2>
<table>
<tr><th>Term</th><th>Description</th></tr>
<tr><td>Customer</td><td>One who &quot;buys&quot;</td></tr>
</table>
</div>
<div class="content-page" id="postgres-customer">
<h2>Customer (Postgres)</h2>
<h3>Table</h3>
<p><b>Name:</b> CUSTOMER</p>
<h3>Columns</h3>
<table>
<tr><th>Name</th><th>Type</th><th>Nullable?</th></tr>
<tr><td>ID</td><td>INTEGER</td><td>NOT NULL</td></tr>
<tr><td>FULL_NAME</td><td>TEXT</td><td>NULL</td></tr>
</table>
<h3>Primary Key</h3>
<p>ID</p>
<h3>Foreign Keys</h3>
<table>
<tr><th>Referenced Entity</th><th>Relationship</th></tr>
<tr><td>ID</td><td>R_AND_D (ID)</td></tr>
</table>
<h3>Indexes</h3>
<table>
<tr><th>Name</th><th>Column</th></tr>
<tr><td>IX_CUSTOMER_R_AND_D</td><td>ID</td></tr>
</table>
<h3>DDL</h3>
<pre>CREATE TABLE &#x27;x&#x27;;
</pre>
</div>
</div>
</div>
</body>
</html>
)html");
    EXPECT_EQ(asked, (std::vector<std::string>{"postgres/customer.sql", "postgres/r&d.sql"}));
}

TEST(RenderPage, ListsOnlyTheLexiconPagesThatHaveEntries) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> abbreviations;
        std::vector<std::pair<std::string, std::string>> glossary;
        std::string_view items;
    };
    const Case cases[] = {
        {{}, {}, ""},
        {{{"Number", "NUM"}},
         {},
         "<div class=\"nav-item\" onclick=\"showContent('abbreviations')\">Abbreviations</div>\n"},
        {{},
         {{"Customer", "Buyer"}},
         "<div class=\"nav-item\" onclick=\"showContent('glossary')\">Glossary</div>\n"},
    };
    for (const Case& c : cases) {
        PageInput input;
        input.dialects = dialects({});
        for (const auto& [k, v] : c.abbreviations)
            input.abbreviations.set(k, v);
        for (const auto& [k, v] : c.glossary)
            input.glossary.set(k, v);
        const std::string page = render_page(input, k_no_scripts);
        EXPECT_EQ(between(page, "Lexicon</div>\n", "<div class=\"folder\">Logical"),
                  "Lexicon</div>\n" + std::string(c.items) + "<div class=\"folder\">Logical")
            << c.items;
        EXPECT_EQ(page.find("id=\"abbreviations\"") != std::string::npos, !c.abbreviations.empty());
        EXPECT_EQ(page.find("id=\"glossary\"") != std::string::npos, !c.glossary.empty());
    }
}

// The id attribute and the onclick argument must reach the browser as the same text, whatever
// the entity name holds.
TEST(RenderPage, WritesEntityIdsSoThatTheSidebarFindsThePage) {
    struct Case {
        std::string_view entity;  // as a YAML scalar
        std::string_view item;
        std::string_view page;
    };
    const Case cases[] = {
        {"Sales Order",
         R"x(<div class="nav-item" onclick="showContent('logical-sales order')">Sales Order</div>)x",
         R"x(<div class="content-page" id="logical-sales order">)x"},
        {"STRASSE Ärger",
         R"x(<div class="nav-item" onclick="showContent('logical-strasse ärger')">STRASSE Ärger</div>)x",
         R"x(<div class="content-page" id="logical-strasse ärger">)x"},
        {R"x("O'Brien & <Sons>")x",
         R"x(<div class="nav-item" onclick="showContent('logical-o\&#x27;brien &amp; &lt;sons&gt;')">O&#x27;Brien &amp; &lt;Sons&gt;</div>)x",
         R"x(<div class="content-page" id="logical-o&#x27;brien &amp; &lt;sons&gt;">)x"},
        {R"x('Say "Hi" \ bye')x",
         R"x(<div class="nav-item" onclick="showContent('logical-say &quot;hi&quot; \\ bye')">Say &quot;Hi&quot; \ bye</div>)x",
         R"x(<div class="content-page" id="logical-say &quot;hi&quot; \ bye">)x"},
        {R"x("Block\n")x",
         "<div class=\"nav-item\" onclick=\"showContent('logical-block\\n')\">Block\n</div>",
         "<div class=\"content-page\" id=\"logical-block\n\">"},
        {R"x("A\rB")x",
         "<div class=\"nav-item\" onclick=\"showContent('logical-a\\rb')\">A\rB</div>",
         "<div class=\"content-page\" id=\"logical-a&#13;b\">"},
    };
    for (const Case& c : cases) {
        PageInput input;
        input.dialects = dialects({});
        input.models.push_back(model("entity: " + std::string(c.entity) + "\n"));
        const std::string page = render_page(input, k_no_scripts);
        EXPECT_NE(page.find(std::string(c.item) + "\n"), std::string::npos) << c.entity;
        EXPECT_NE(page.find(std::string(c.page) + "\n"), std::string::npos) << c.entity;
    }
}

TEST(RenderPage, RaisesMermaidsTextLimitForALongDiagram) {
    std::string text = "entity: Wide\nattributes:\n";
    for (int i = 0; i < 2000; ++i)
        text += "  - {name: attribute_number_" + std::to_string(i) + ", type: varchar}\n";
    PageInput input;
    input.dialects = dialects({});
    input.models.push_back(model(text));
    const std::size_t length = make_diagrams(input.models).whole.text.size();
    ASSERT_GT(length, 50000u);
    EXPECT_EQ(between(render_page(input, k_no_scripts), "\nstartDiagrams(", " }, "),
              "\nstartDiagrams({ startOnLoad: false, maxTextSize: " + std::to_string(length + 1) +
                  " }, ");
}

// The columns are those of the scripts, which a project without a selected dialect does not have.
TEST(RenderPage, ShowsRelationshipColumnsOnlyWhenADialectIsSelected) {
    PageInput input;
    input.models.push_back(model(
        "entity: Line\nrelationships:\n  - {entity: Sales Order, source_attribute: order_ref}\n"));
    const std::string row = "<tr><td>Sales Order</td><td>one-to-many</td><td>";
    input.dialects = dialects({"sqlserver", "oracle"});
    EXPECT_EQ(between(render_page(input, k_no_scripts), row, "</tr>"),
              row + "ORDER_REF \u2192 SALES_ORDER.ID</td></tr>");
    input.dialects = dialects({});
    EXPECT_EQ(between(render_page(input, k_no_scripts), row, "</tr>"), row + "</td></tr>");
}

// The keys beyond the primary and foreign keys: a Constraints table on the logical page and on
// each physical page, in each dialect's form; a role beside its entity and as the diagram's label;
// a key of two columns pair by pair.
TEST(RenderPage, ShowsConstraintsAndRoles) {
    PageInput input;
    input.dialects = dialects({"sqlserver"});
    input.models.push_back(model(R"(entity: Invoice
attributes:
  - {name: id, type: identifier, primary_key: true, identity: true}
  - {name: number, type: text, unique: true}
  - {name: status, type: text, default: open, allowed_values: [open, paid]}
  - {name: a, type: integer}
  - {name: b, type: integer}
unique:
  - [a, b]
indexes:
  - {columns: [status, number], unique: true}
relationships:
  - {entity: Address, source_attribute: [a, b], target_attribute: [x, y], role: billing}
)"));
    const std::string page = render_page(input, k_no_scripts);
    EXPECT_EQ(between(page, "<h3>Constraints</h3>\n<table>\n<tr><th>Attributes", "</table>"),
              "<h3>Constraints</h3>\n<table>\n<tr><th>Attributes</th><th>Constraint</th>"
              "<th>Value</th></tr>\n"
              "<tr><td>id</td><td>Identity</td><td>generated by the database</td></tr>\n"
              "<tr><td>number</td><td>Unique</td><td></td></tr>\n"
              "<tr><td>status</td><td>Default</td><td>open</td></tr>\n"
              "<tr><td>status</td><td>Allowed values</td><td>[open, paid]</td></tr>\n"
              "<tr><td>[a, b]</td><td>Unique</td><td></td></tr>\n"
              "<tr><td>[status, number]</td><td>Unique index</td><td></td></tr>\n"
              "</table>");
    EXPECT_EQ(between(page, "<tr><td>Address (billing)", "</tr>"),
              "<tr><td>Address (billing)</td><td>one-to-many</td><td>A \u2192 ADDRESS.X, "
              "B \u2192 ADDRESS.Y</td></tr>");
    EXPECT_NE(page.find("Invoice ||--o{ Address : billing"), std::string::npos);
}

// With a type standard, the logical page shows the sizes that it reads; without one, the type as
// it always has, whatever sizes the attribute gives.
TEST(RenderPage, ShowsTheSizesThatATypeStandardReads) {
    PageInput input;
    input.models.push_back(
        model("entity: Order\nattributes:\n"
              "  - {name: total, type: decimal, precision: 12, scale: 2}\n"
              "  - {name: count, type: decimal, precision: 9}\n"
              "  - {name: code, type: text, length: 20}\n"
              "  - {name: note, type: text, length: '20'}\n"));
    const auto types_of = [&] {
        const std::string page = render_page(input, k_no_scripts);
        std::string out;
        for (const std::string_view name : {"total", "count", "code", "note"}) {
            const std::string row = "<tr><td>" + std::string(name) + "</td><td></td><td>";
            const std::string cell = between(page, row, "</td>");
            out += cell.substr(row.size(), cell.size() - row.size() - 5) + ";";
        }
        return out;
    };
    EXPECT_EQ(types_of(), "decimal;decimal;text;text;");
    input.types = std::make_shared<const generators::TypeStandard>(
        generators::read_type_standard("types:\n  decimal:\n    postgres: NUMERIC\n", "t.yml"));
    EXPECT_EQ(types_of(), "decimal(12,2);decimal(9);text(20);text;");
}

// Above the size that draws quickly, the diagram waits behind its size and a button; an entity's
// own diagram is small and is drawn when its page is shown.
TEST(RenderPage, ALargeModelsDiagramWaitsForTheReader) {
    PageInput input;
    input.dialects = dialects({});
    for (int i = 0; i < 36; ++i) {
        input.models.push_back(model("entity: E" + std::to_string(i) +
                                     "\nrelationships:\n  - {entity: E" + std::to_string(i + 1) +
                                     "}\n"));
    }
    const std::string page = render_page(input, k_no_scripts);
    EXPECT_EQ(between(page, "<div class=\"content-page\" id=\"erd\">", "\nerDiagram"),
              R"html(<div class="content-page" id="erd">
<h2>Entity Relationship Diagram</h2>
<div class="diagram-size"><p>The model has 36 entities and 36 relationships. Drawing the whole diagram may take long, and the page does not respond until it is done.</p><button type="button" onclick="drawOnRequest(this)">Draw the whole diagram</button></div>
<div class="mermaid" data-on-request>
erDiagram)html");
    EXPECT_EQ(between(page, "<h3>Diagram</h3>", "\nerDiagram"),
              "<h3>Diagram</h3>\n<div class=\"entity-diagram\">\nerDiagram");
}

TEST(CheckShownValues, RefusesValuesThatAreNotTextNamingTheFileAndTheEntry) {
    struct Case {
        std::string_view model;
        std::string_view message;  // empty: accepted
    };
    const Case cases[] = {
        {"entity: E\ndescription:\nattributes:\n  - {name: a, description: ~}\n", ""},
        {"entity: E\ndescription: \"\"\nattributes:\n  - {name: a, description: \"\"}\n", ""},
        {"entity: E\ndescription: 5\n",
         "models/e.yaml:2:14: 'description' is the number 5, not text; quote it in the model file"},
        {"entity: E\ndescription: No\n",
         "models/e.yaml:2:14: 'description' is the boolean false (written \"No\"), not text; quote "
         "it "
         "in the model file"},
        {"entity: E\nattributes:\n  - {name: a}\n  - {name: 2024}\n",
         "models/e.yaml:4:12: attribute 2: 'name' is the number 2024, not text; quote it in the "
         "model "
         "file"},
        {"entity: E\nattributes:\n  - name:\n",
         "models/e.yaml:3:10: attribute 1: 'name' is an empty value, not text; give it a value in "
         "the "
         "model file"},
        {"entity: E\nattributes:\n  - {name: a, type: yes}\n",
         "models/e.yaml:3:21: attribute 1: 'type' is the boolean true (written \"yes\"), not text; "
         "quote it in the model file"},
        {"entity: E\nattributes:\n  - name: a\n    type:\n",
         "models/e.yaml:4:10: attribute 1: 'type' is an empty value, not text; give it a value in "
         "the "
         "model file"},
        {"entity: E\nattributes:\n  - {name: a, description: 2024-01-31}\n",
         "models/e.yaml:3:28: attribute 1: 'description' is the date 2024-01-31, not text; quote "
         "it in "
         "the model file"},
        {"entity: E\nrelationships:\n  - {entity: [F]}\n",
         "models/e.yaml:3:14: relationship 1: 'entity' is a list, not text; quote it in the model "
         "file"},
        {"entity: E\nrelationships:\n  - {entity: F, type: ~}\n",
         "models/e.yaml:3:23: relationship 1: 'type' is an empty value, not text; give it a value "
         "in "
         "the model file"},
        {"entity: E\nrelationships:\n  - {entity: F}\n  - {entity: F, type: {a: b}}\n",
         "models/e.yaml:4:23: relationship 2: 'type' is a mapping, not text; quote it in the model "
         "file"},
    };
    for (const Case& c : cases) {
        const std::vector<ModelEntry> models = {model("entity: Fine\n", "models/a.yaml"),
                                                model(c.model, "models/e.yaml")};
        if (c.message.empty()) {
            EXPECT_NO_THROW(check_shown_values(models)) << c.model;
            continue;
        }
        EXPECT_THROW_MSG(check_shown_values(models), Error, c.message);
        PageInput input;
        input.dialects = dialects({});
        input.models = models;
        EXPECT_THROW_MSG(render_page(input, k_no_scripts), Error, c.message);
    }
}

}  // namespace
}  // namespace morvane::docs
