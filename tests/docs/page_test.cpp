/*
 * Renders small projects, written as YAML text, into the documentation page and compares the HTML
 * with what is expected. A test fills a PageInput with models, dialects and whatever else it
 * needs, then hands it to render_page or write_page together with a ScriptReader, which stands in
 * for the built scripts on disk. The result is checked as a whole, as a slice cut out between two
 * markers, or by searching for one line. An entity gets a physical page in a dialect when the
 * reader returns a script for it, so tests that pass the reader without scripts see the logical
 * side alone. The last test feeds badly typed values to check_shown_values and expects the same
 * error from render_page.
 */
#include "docs/page.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "docs/diagram.hpp"
#include "docs/fixture.hpp"
#include "docs/frame.hpp"
#include "docs/settings.hpp"
#include "error.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"

namespace morvane::docs {
namespace {

// Answers that no script exists, whatever the path. A project rendered with it has no physical
// pages, even with a dialect selected.
const ScriptReader k_no_scripts = [](const std::string&) { return std::nullopt; };

// The logo, the one line of the frame that starts with "<svg".
std::string logo() {
    // The view covers the frame constant without copying it; the copy is made on return.
    const std::string_view frame = k_frame_html;
    // The search includes the newline so that it matches at the start of a line alone; the + 1
    // then steps over that newline to the "<" itself.
    const std::size_t start = frame.find("\n<svg ") + 1;
    return std::string(frame.substr(start, frame.find('\n', start) - start));
}

// The text between the first `from` and the next `to` after it, both included.
std::string between(const std::string& page, std::string_view from, std::string_view to) {
    // Just the first match counts. A caller that wants a later part of the page has to pass a
    // `from` long enough to be unique up to there.
    const std::size_t start = page.find(from);
    // Without this check, substr would throw out_of_range for a start of npos. The text returned
    // instead names the missing marker, so the comparison in the test fails with a readable
    // reason.
    if (start == std::string::npos)
        return "<" + std::string(from) + " not found>";
    // The search starts behind `from`, because `from` may itself contain `to`. With
    // "<tr><td>total</td><td></td><td>" and "</td>", a search from the start would stop inside the
    // marker and never reach the cell.
    const std::size_t end = page.find(to, start + from.size());
    if (end == std::string::npos)
        return "<" + std::string(to) + " not found>";
    // The length runs from the first character of `from` to the last of `to`, so the expected
    // strings have to repeat both markers.
    return page.substr(start, end + to.size() - start);
}

// The page with its behaviour, the script of page.js, left out: the browser tests show what that
// does.
std::string without_behaviour(const std::string& page) {
    // The script is found by its full text, so this also shows that the page holds it unchanged.
    const std::size_t start = page.find(k_page_js);
    // The prefix makes any comparison with an expected page fail and says why, where a page
    // returned as it is would show just a long difference.
    if (start == std::string::npos)
        return "<no behaviour script> " + page;
    // The dots take the place of the script alone; the tags around it stay, which is why the
    // expected page reads "<script>...</script>".
    return page.substr(0, start) + "..." + page.substr(start + k_page_js.size());
}

// The whole page of a project without models, lexicon or dialects: the frame alone, the diagram
// library at its end.
TEST(RenderPage, FrameHoldsTheFourFolderHeadingsTheDiagramPageAndTheLibrary) {
    // Nothing is set but an empty list of dialects and the library text, so what appears is the
    // part of the page that does not depend on a project.
    PageInput input;
    input.dialects = dialects({});
    // These are 21 bytes, seven groups of three, which give the 28 characters near the end of the
    // expected page without any "=" padding.
    input.diagram_library = "window.mermaid = {};\n";  // in base64 below
    // The integrity values, the stylesheet and the logo are spliced in from the constants, so they
    // can change without an edit here. The markup around them is compared character by character,
    // line breaks included.
    const std::string want = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8"/>
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src ')html" +
                             std::string(k_page_js_integrity) + "' '" +
                             std::string(k_mermaid_integrity) +
                             R"html('; style-src 'unsafe-inline'"/>
<title>Schema Documentation</title>
<style>
)html" + std::string(k_page_css) +
                             R"html(</style>
<script>...</script>
<script type="application/json" id="diagram-options">{"startOnLoad": false}</script>
</head>
<body>
<div class="header">
)html" + logo() + R"html(
<h1>Schema Documentation</h1>
</div>
<div class="container">
<nav class="sidebar" aria-label="Pages">
<input type="search" class="filter" placeholder="Filter entities" aria-label="Filter entities"/>
<a class="folder" href="#erd">Entity Relationship Diagram</a>
<div class="folder">Lexicon</div>
<div class="folder">Logical Entities</div>
<div class="folder">Physical Entities</div>
</nav>
<main class="content" tabindex="0">
<div class="content-page" id="erd">
<h2>Entity Relationship Diagram</h2>
<div class="mermaid">
erDiagram
</div>
</div>
</main>
</div>
<script type="text/x-mermaid-library" id="diagram-library">d2luZG93Lm1lcm1haWQgPSB7fTsK</script>
</body>
</html>
)html";
    EXPECT_EQ(without_behaviour(render_page(input, k_no_scripts).html), want);
}

// One project that reaches the logical, diagram, lexicon and physical pages at once. "R&D" and the
// quotes, tags and ampersands in the descriptions show that project text is escaped in headings,
// cells, ids and diagrams, and percent-encoded in links.
TEST(RenderPage, ShowsEveryKindOfPageInOrderWithProjectTextEscaped) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.abbreviations.set("Number", "NUM");
    input.abbreviations.set("R&D", "R_AND_D");
    input.glossary.set("Customer", "One who \"buys\"");
    // The relationship names neither a type nor attributes, so the page shows the defaults:
    // one-to-many, and ID on both sides. That makes id a foreign key too, hence "PK, FK" in the
    // diagram. Full Name has no type either and is shown as text, not required.
    input.models.push_back(model(R"(entity: Customer
description: A <b>buyer</b>
attributes:
  - {name: id, type: integer, primary_key: true, required: true}
  - {name: Full Name, description: "Given & family name"}
relationships:
  - {entity: R&D}
)"));
    // The opposite direction of the same pair. The table keeps the spelling Many-To-One, while the
    // diagram reads it whatever its case and draws Customer on the "one" side, so both
    // relationships give the same line but for the label.
    input.models.push_back(
        model("entity: R&D\nrelationships:\n  - {entity: Customer, type: Many-To-One}\n"));
    // Records the paths in the order of the calls, which is checked at the end of the test.
    std::vector<std::string> asked;
    const ScriptReader read = [&asked](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        // Customer alone has a script, so R&D gets a logical page but neither a physical page nor
        // a sidebar item under Postgres. The text starts with blanks to show that they are dropped
        // inside the pre element, and it does not match the model, which brings up the
        // stale-script notice.
        if (path == "postgres/customer.sql")
            return std::string("\n  CREATE TABLE 'x';\n");
        return std::nullopt;
    };
    const std::string page = render_page(input, read).html;
    // Compares from the sidebar to the end of the page; the head is covered by the test of the
    // bare frame. The sidebar puts the whole diagram first, whereas in the content it follows the
    // logical pages. The physical page sits in a script element of type text/html, which a browser
    // does not parse as markup.
    EXPECT_EQ(page.substr(page.find("<nav class=\"sidebar\"")),
              R"html(<nav class="sidebar" aria-label="Pages">
<input type="search" class="filter" placeholder="Filter entities" aria-label="Filter entities"/>
<a class="folder" href="#erd">Entity Relationship Diagram</a>
<div class="folder">Lexicon</div>
<a class="nav-item" href="#abbreviations">Abbreviations</a>
<a class="nav-item" href="#glossary">Glossary</a>
<div class="folder">Logical Entities</div>
<a class="nav-item" href="#logical-customer">Customer</a>
<a class="nav-item" href="#logical-r%26d">R&amp;D</a>
<div class="folder">Physical Entities</div>
<div class="folder-sub">Postgres</div>
<a class="nav-item nav-indent" href="#postgres-customer">Customer</a>
</nav>
<main class="content" tabindex="0">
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
        integer id PK, FK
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
        integer id PK, FK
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
<div class="content-page" id="postgres-customer"><script type="text/html" class="deferred-page">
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
<p class="stale-script">target/postgres/customer.sql was built from an older model: run morvane build</p>
<pre>CREATE TABLE &#x27;x&#x27;;
</pre>
</script></div>
</main>
</div>
<script type="text/x-mermaid-library" id="diagram-library"></script>
</body>
</html>
)html");
    // One request per model, in the order of the models. The file name is the entity's name in
    // lower case with its "&" kept, unlike the table name, which takes the abbreviation R_AND_D.
    EXPECT_EQ(asked, (std::vector<std::string>{"postgres/customer.sql", "postgres/r&d.sql"}));
}

// The project's title, escaped, in the browser's title bar and as the heading; the default
// without one.
TEST(RenderPage, TakesItsTitleFromTheProject) {
    // The first case leaves the title empty, which counts as having none.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "Schema Documentation"},
        {"Sales & <Billing>", "Sales &amp; &lt;Billing&gt;"},
    };
    for (const auto& [title, shown] : cases) {
        PageInput input;
        input.dialects = dialects({});
        input.title = title;
        const std::string page = render_page(input, k_no_scripts).html;
        // Title and heading are checked apart, since they are two places in the page that both
        // have to be filled and escaped.
        EXPECT_EQ(between(page, "<title>", "</title>"),
                  "<title>" + std::string(shown) + "</title>");
        EXPECT_EQ(between(page, "<h1>", "</h1>"), "<h1>" + std::string(shown) + "</h1>");
    }
}

// An empty abbreviation list or glossary must leave no trace: neither an item in the sidebar that
// leads nowhere nor a page that no item leads to.
TEST(RenderPage, ListsOnlyTheLexiconPagesThatHaveEntries) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> abbreviations;
        std::vector<std::pair<std::string, std::string>> glossary;
        // The links expected between the Lexicon heading and the next one; empty when the project
        // has neither kind of entry.
        std::string_view items;
    };
    const Case cases[] = {
        {{}, {}, ""},
        {{{"Number", "NUM"}},
         {},
         "<a class=\"nav-item\" href=\"#abbreviations\">Abbreviations</a>\n"},
        {{}, {{"Customer", "Buyer"}}, "<a class=\"nav-item\" href=\"#glossary\">Glossary</a>\n"},
    };
    for (const Case& c : cases) {
        PageInput input;
        input.dialects = dialects({});
        for (const auto& [k, v] : c.abbreviations)
            input.abbreviations.set(k, v);
        for (const auto& [k, v] : c.glossary)
            input.glossary.set(k, v);
        const std::string page = render_page(input, k_no_scripts).html;
        // The slice spans everything from one folder heading to the next, so a link too many fails
        // as well as a missing one.
        EXPECT_EQ(between(page, "Lexicon</div>\n", "<div class=\"folder\">Logical"),
                  "Lexicon</div>\n" + std::string(c.items) + "<div class=\"folder\">Logical")
            << c.items;
        // Both sides are booleans: the page has to exist exactly when there are entries, so the
        // case without entries checks its absence.
        EXPECT_EQ(page.find("id=\"abbreviations\"") != std::string::npos, !c.abbreviations.empty());
        EXPECT_EQ(page.find("id=\"glossary\"") != std::string::npos, !c.glossary.empty());
    }
}

// The id attribute and the link's fragment must reach the browser as the same text, whatever the
// entity name holds, and the id must be valid HTML: ids that are keep their old form.
TEST(RenderPage, WritesEntityIdsSoThatTheSidebarFindsThePage) {
    struct Case {
        std::string_view entity;  // as a YAML scalar
        std::string_view item;
        std::string_view page;
    };
    // The two spellings of one id differ: in the link it is percent-encoded, in the id attribute
    // HTML-escaped. The name O'Brien&<Sons> becomes the id o'brien&<sons>, written as
    // o%27brien%26%3Csons%3E in the link and as o&#x27;brien&amp;&lt;sons&gt; in the attribute. In
    // the raw strings, \n and \r reach YAML as two characters, and its double quotes turn them
    // into a real line break, which the id replaces by a hyphen.
    const Case cases[] = {
        {"Customer", R"x(<a class="nav-item" href="#logical-customer">Customer</a>)x",
         R"x(<div class="content-page" id="logical-customer">)x"},
        {"Sales Order", R"x(<a class="nav-item" href="#logical-sales-order">Sales Order</a>)x",
         R"x(<div class="content-page" id="logical-sales-order">)x"},
        {"STRASSE Ärger",
         R"x(<a class="nav-item" href="#logical-strasse-%C3%A4rger">STRASSE Ärger</a>)x",
         R"x(<div class="content-page" id="logical-strasse-ärger">)x"},
        {R"x("O'Brien&<Sons>")x",
         R"x(<a class="nav-item" href="#logical-o%27brien%26%3Csons%3E">O&#x27;Brien&amp;&lt;Sons&gt;</a>)x",
         R"x(<div class="content-page" id="logical-o&#x27;brien&amp;&lt;sons&gt;">)x"},
        {R"x('Say "Hi" \ bye')x",
         R"x(<a class="nav-item" href="#logical-say-%22hi%22-%5C-bye">Say &quot;Hi&quot; \ bye</a>)x",
         R"x(<div class="content-page" id="logical-say-&quot;hi&quot;-\-bye">)x"},
        {R"x("Block\n")x", "<a class=\"nav-item\" href=\"#logical-block-\">Block\n</a>",
         R"x(<div class="content-page" id="logical-block-">)x"},
        {R"x("A\rB")x", "<a class=\"nav-item\" href=\"#logical-a-b\">A\rB</a>",
         R"x(<div class="content-page" id="logical-a-b">)x"},
    };
    for (const Case& c : cases) {
        PageInput input;
        input.dialects = dialects({});
        input.models.push_back(model("entity: " + std::string(c.entity) + "\n"));
        const std::string page = render_page(input, k_no_scripts).html;
        // The added newline checks that the element ends its line, so nothing may follow the
        // closing tag.
        EXPECT_NE(page.find(std::string(c.item) + "\n"), std::string::npos) << c.entity;
        EXPECT_NE(page.find(std::string(c.page) + "\n"), std::string::npos) << c.entity;
    }
}

// Names that differ only in their blanks and hyphens keep pages of their own, in every dialect,
// and the name whose id was valid keeps it.
TEST(RenderPage, GivesNamesThatMeetOnceBlanksAreReplacedPagesOfTheirOwn) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    // In lower case these are "sales order" and "sales-order", which meet once the blank becomes a
    // hyphen. The name with the blank comes first on purpose: it still has to give way and take
    // the suffix -2.
    input.models = {model("entity: Sales Order\n"), model("entity: Sales-Order\n")};
    // A script for every path, because without one there would be no physical pages whose ids
    // could be checked.
    const ScriptReader read = [](const std::string&) -> std::optional<ScriptFile> {
        return ScriptFile("CREATE TABLE x;\n");
    };
    const std::string page = render_page(input, read).html;
    for (
        std::string_view want : {
            R"(<a class="nav-item" href="#logical-sales-order-2">Sales Order</a>)",
            R"(<a class="nav-item" href="#logical-sales-order">Sales-Order</a>)",
            R"(<a class="nav-item nav-indent" href="#postgres-sales-order-2">Sales Order</a>)",
            R"(<a class="nav-item nav-indent" href="#postgres-sales-order">Sales-Order</a>)",
            R"(<div class="content-page" id="logical-sales-order-2">)",
            R"(<div class="content-page" id="logical-sales-order">)",
            R"(<div class="content-page" id="postgres-sales-order-2"><script type="text/html" class="deferred-page">)",
            R"(<div class="content-page" id="postgres-sales-order"><script type="text/html" class="deferred-page">)",
        }) {
        // Links and ids are both in the list, since a suffix on one side alone would send the
        // reader to the other entity's page.
        EXPECT_NE(page.find(std::string(want) + "\n"), std::string::npos) << want;
    }
}

// Mermaid refuses a diagram text longer than its maxTextSize, 50000 characters by default, and
// shows an error in its place. The options therefore have to raise the limit once a project's
// diagram is longer.
TEST(RenderPage, RaisesMermaidsTextLimitForALongDiagram) {
    std::string text = "entity: Wide\nattributes:\n";
    // An attribute takes a diagram line of at least 35 characters: 8 of indent, "varchar", a
    // blank, the 18 or more of the name and the newline. 2000 of them make over 70000, well past
    // the default limit.
    for (int i = 0; i < 2000; ++i)
        text += "  - {name: attribute_number_" + std::to_string(i) + ", type: varchar}\n";
    PageInput input;
    input.dialects = dialects({});
    input.models.push_back(model(text));
    // Measured on the same diagram text that the page is made from, so the expected limit follows
    // any change in how diagrams are written.
    const std::size_t length = make_diagrams(input.models).whole.text.size();
    // Guards the premise: with a shorter text the limit would not be raised. An ASSERT ends the
    // test here, as the comparison below would then mean nothing.
    ASSERT_GT(length, 50000u);
    // The limit is one more than the length of the text. A short diagram leaves the entry out, as
    // the options in the test of the bare frame show.
    EXPECT_EQ(
        between(render_page(input, k_no_scripts).html, "id=\"diagram-options\">", "</script>"),
        "id=\"diagram-options\">{\"startOnLoad\": false, \"maxTextSize\": " +
            std::to_string(length + 1) + "}</script>");
}

// The columns are those of the scripts, which a project without a selected dialect does not have.
TEST(RenderPage, ShowsRelationshipColumnsOnlyWhenADialectIsSelected) {
    PageInput input;
    input.models.push_back(model(
        "entity: Line\nrelationships:\n  - {entity: Sales Order, source_attribute: order_ref}\n"));
    // Ends where the Columns cell begins, so what follows it in the slice is that cell alone.
    const std::string row = "<tr><td>Sales Order</td><td>one-to-many</td><td>";
    input.dialects = dialects({"sqlserver", "oracle"});
    // Two dialects still give the columns once. Both names are in their physical form, and the
    // target, which the model does not name, is ID.
    EXPECT_EQ(between(render_page(input, k_no_scripts).html, row, "</tr>"),
              row + "ORDER_REF \u2192 SALES_ORDER.ID</td></tr>");
    // The same input rendered again without dialects: the row stays and the cell is empty.
    input.dialects = dialects({});
    EXPECT_EQ(between(render_page(input, k_no_scripts).html, row, "</tr>"), row + "</td></tr>");
}

// The keys beyond the primary and foreign keys: a Constraints table on the logical page and on
// each physical page, in each dialect's form; a role beside its entity and as the diagram's label;
// a key of two columns pair by pair.
TEST(RenderPage, ShowsConstraintsAndRoles) {
    PageInput input;
    input.dialects = dialects({"sqlserver"});
    // One attribute or more for each kind of constraint. Status has two, a default and allowed
    // values, and so takes two rows in the table.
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
    const std::string page = render_page(input, k_no_scripts).html;
    // The "Attributes" column heading is part of the marker to pick the logical page's table. Rows
    // follow the attributes in their order, then the unique keys of the entity, then its unique
    // indexes. A key of several attributes is shown in brackets, a single attribute without.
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
    // The two lists are matched by position: a goes with x and b with y. The role stands in
    // brackets behind the entity.
    EXPECT_EQ(between(page, "<tr><td>Address (billing)", "</tr>"),
              "<tr><td>Address (billing)</td><td>one-to-many</td><td>A \u2192 ADDRESS.X, "
              "B \u2192 ADDRESS.Y</td></tr>");
    // The role takes the place of the label that a relationship without one would get.
    EXPECT_NE(page.find("Invoice ||--o{ Address : billing"), std::string::npos);
}

// With a type standard, the logical page shows the sizes that it reads; without one, the type as
// it always has, whatever sizes the attribute gives.
TEST(RenderPage, ShowsTheSizesThatATypeStandardReads) {
    // The same models are rendered twice, first without and then with a type standard, so nothing
    // but the standard can account for the difference.
    PageInput input;
    input.models.push_back(
        model("entity: Order\nattributes:\n"
              "  - {name: total, type: decimal, precision: 12, scale: 2}\n"
              "  - {name: count, type: decimal, precision: 9}\n"
              "  - {name: code, type: text, length: 20}\n"
              "  - {name: note, type: text, length: '20'}\n"));
    // Captures the input by reference and renders on each call, so the second call sees the
    // standard that was set in between.
    const auto types_of = [&] {
        const std::string page = render_page(input, k_no_scripts).html;
        std::string out;
        for (const std::string_view name : {"total", "count", "code", "note"}) {
            const std::string row = "<tr><td>" + std::string(name) + "</td><td></td><td>";
            const std::string cell = between(page, row, "</td>");
            // Cuts the marker off the front and the 5 characters of "</td>" off the end, leaving
            // the text of the Type cell, such as "decimal".
            out += cell.substr(row.size(), cell.size() - row.size() - 5) + ";";
        }
        return out;
    };
    EXPECT_EQ(types_of(), "decimal;decimal;text;text;");
    // The standard lists decimal alone, yet text shows its length below: having a standard is what
    // counts, not an entry for the type.
    input.types = std::make_shared<const generators::TypeStandard>(
        generators::read_type_standard("types:\n  decimal:\n    postgres: NUMERIC\n", "t.yml"));
    // Precision and scale give (12,2), precision alone gives (9) and a length gives (20). The
    // quoted '20' is a text and not a number, so that attribute shows no size.
    EXPECT_EQ(types_of(), "decimal(12,2);decimal(9);text(20);text;");
}

// Above the size that draws quickly, the diagram waits behind its size and a button; an entity's
// own diagram is small and is drawn when its page is shown.
TEST(RenderPage, ALargeModelsDiagramWaitsForTheReader) {
    PageInput input;
    input.dialects = dialects({});
    // Few entities, but of many attributes, which cost as much to draw.
    for (int i = 0; i < 3; ++i) {
        // 3 entities of 201 attributes each make the 603 that the notice on the page has to name.
        std::string text = "entity: E" + std::to_string(i) + "\nattributes:\n";
        for (int a = 0; a < 201; ++a)
            text += "  - {name: a" + std::to_string(a) + "}\n";
        // Each entity but the first refers to the one before it, which makes 2 relationships.
        if (i > 0)
            text += "relationships:\n  - {entity: E" + std::to_string(i - 1) + "}\n";
        input.models.push_back(model(text));
    }
    const std::string page = render_page(input, k_no_scripts).html;
    // The slice stops at the start of the diagram text, so it holds the size notice, the button
    // and the data-on-request attribute that marks the diagram as waiting.
    EXPECT_EQ(between(page, "<div class=\"content-page\" id=\"erd\">", "\nerDiagram"),
              R"html(<div class="content-page" id="erd">
<h2>Entity Relationship Diagram</h2>
<div class="diagram-size"><p>The model has 3 entities, 603 attributes and 2 relationships. Drawing the whole diagram may take long, and the page does not respond until it is done.</p><button type="button">Draw the whole diagram</button></div>
<div class="mermaid" data-on-request>
erDiagram)html");
    // The first such heading belongs to the logical page of E0. Nothing stands between it and the
    // diagram: no notice, no button and no data-on-request.
    EXPECT_EQ(between(page, "<h3>Diagram</h3>", "\nerDiagram"),
              "<h3>Diagram</h3>\n<div class=\"entity-diagram\">\nerDiagram");
}

// The areas lead the sidebar after the diagram, each to a page that lists its entities, linked, and
// draws its diagram; an entity's page links to its areas, in the order its file names them.
TEST(RenderPage, GivesEachSubjectAreaAPageAndLinksTheEntitiesToIt) {
    PageInput input;
    input.dialects = dialects({});
    // subject_area may be a list or a single text. Customer names Sales before Human Resources,
    // which lets the checks below tell the file's order from the alphabetical one.
    input.models = {model("entity: Customer\nsubject_area: [Sales, Human Resources]\n"),
                    model("entity: Order Line\nsubject_area: Sales\n"), model("entity: Product\n")};
    const std::string page = render_page(input, k_no_scripts).html;
    // In the sidebar the areas are sorted by name, so Human Resources comes first although the
    // model names it last.
    EXPECT_EQ(between(page, "Entity Relationship Diagram</a>\n", "<div class=\"folder\">Lexicon"),
              R"html(Entity Relationship Diagram</a>
<div class="folder">Subject Areas</div>
<a class="nav-item" href="#area-human-resources">Human Resources</a>
<a class="nav-item" href="#area-sales">Sales</a>
<div class="folder">Lexicon)html");
    // The two closing tags in a row end the diagram and then the page, which makes the slice the
    // whole area page. The entities appear in the diagram without attributes, and Product, which
    // has no area, is absent.
    EXPECT_EQ(between(page, "<div class=\"content-page\" id=\"area-sales\">", "</div>\n</div>"),
              R"html(<div class="content-page" id="area-sales">
<h2>Sales</h2>
<p>The entities of the subject area, and in the diagram, without their attributes, the entities outside it that they relate to.</p>
<ul class="area-entities">
<li><a href="#logical-customer">Customer</a></li>
<li><a href="#logical-order-line">Order Line</a></li>
</ul>
<h3>Diagram</h3>
<div class="area-diagram">
erDiagram
    Customer {
    }
    &quot;Order Line&quot; {
    }
</div>
</div>)html");
    // Here the areas keep the order of the model file, Sales first. The wording changes with the
    // number: "Subject areas" for two, "Subject area" for one.
    EXPECT_EQ(between(page, "<h2>Customer</h2>", "<h3>"),
              "<h2>Customer</h2>\n<p></p>\n<p>Subject areas: <a href=\"#area-sales\">Sales</a>, <a "
              "href=\"#area-human-resources\">Human Resources</a></p>\n<h3>");
    EXPECT_EQ(between(page, "<h2>Order Line</h2>", "<h3>"),
              "<h2>Order Line</h2>\n<p></p>\n<p>Subject area: <a "
              "href=\"#area-sales\">Sales</a></p>\n<h3>");
    // Without an area there is no such line at all, not an empty one.
    EXPECT_EQ(between(page, "<h2>Product</h2>", "<h3>"), "<h2>Product</h2>\n<p></p>\n<h3>");
    // Without areas, no group.
    input.models = {model("entity: Product\n")};
    EXPECT_EQ(render_page(input, k_no_scripts).html.find("Subject Areas"), std::string::npos);
}

// A reference is optional where its column may be null: the attribute that names it, matched by
// its physical name as the scripts match it, is neither required nor a key; without a dialect too.
TEST(RenderPage, DrawsAReferenceThroughAColumnThatMayBeNullAsOptional) {
    // Four references, four cases. "customer id" and customer_id meet as one physical name, and
    // the attribute is neither required nor a key, so Customer gets the optional end |o.
    // region_code is required and number is the primary key, so both get ||. not_an_attribute
    // matches no attribute, and its reference is drawn as ||, too.
    const std::string order = R"(entity: Order
attributes:
  - {name: number, type: integer, primary_key: true, required: true}
  - {name: customer id, type: integer}
  - {name: region_code, type: text, required: true}
relationships:
  - {entity: Customer, type: many-to-one, source_attribute: customer_id}
  - {entity: Region, type: many-to-one, source_attribute: region code}
  - {entity: Batch, type: many-to-one, source_attribute: number}
  - {entity: Elsewhere, type: many-to-one, source_attribute: not_an_attribute}
)";
    // The first element spells out its type because two bare brace lists would leave the compiler
    // nothing to deduce the type of the outer list from.
    for (std::initializer_list<std::string_view> keys :
         {std::initializer_list<std::string_view>{}, {"postgres"}}) {
        PageInput input;
        input.dialects = dialects(keys);
        input.models = {model(order)};
        const std::string page = render_page(input, k_no_scripts).html;
        // The same diagram is expected in both rounds; the number of keys printed on failure tells
        // which one it was.
        EXPECT_EQ(between(page, "<div class=\"mermaid\">", "</div>"), R"html(<div class="mermaid">
erDiagram
    Order {
        integer number PK, FK
        integer customer_id FK
        text region_code FK
    }
    Customer |o--o{ Order : has
    Region ||--o{ Order : has
    Batch ||--o{ Order : has
    Elsewhere ||--o{ Order : has
</div>)html")
            << keys.size();
    }
}

// The page is made on threads in blocks of models; more models than a block, with words that
// the diagrams spell in ASCII and relationships across blocks, give the same page on any number
// of threads, and the pieces that write_page hands on are that page.
TEST(RenderPage, IsTheSameWhateverTheNumberOfThreads) {
    PageInput input;
    input.dialects = dialects({"postgres", "oracle"});
    // Multiplying by 7 spreads the references widely: Thing 200 refers to Thing 300, far from its
    // own place in the list. The remainders 3 and 7 make the models share areas and attribute
    // names, so results from different blocks have to be brought together.
    for (std::size_t i = 0; i < 1100; ++i) {
        input.models.push_back(
            model("entity: Thing " + std::to_string(i) + "\nsubject_areas: [Area " +
                  std::to_string(i % 3) +
                  "]\nattributes:\n  - {name: id, type: integer, primary_key: true}\n"
                  "  - {name: straße " +
                  std::to_string(i % 7) + ", type: text}\nrelationships:\n  - {entity: Thing " +
                  std::to_string((i * 7) % 1100) + ", source_attribute: id}\n"));
    }
    // Every other model has a script, in both dialects.
    const ScriptReader some = [](const std::string& path) -> std::optional<ScriptFile> {
        // The ".sql" ending takes the last 4 characters, so size - 5 is the one just before it.
        // The script exists when that character is an even digit and is also the last even digit
        // in the path.
        if (path.find_last_of("02468") != path.size() - 5)
            return std::nullopt;
        return ScriptFile("CREATE TABLE " + path + " ();\n");
    };
    const RenderedPage one = render_page(input, some, 1);
    // 550 even numbers in two dialects make 1100 scripts, and all count as stale because their
    // text is not what the models would give.
    EXPECT_EQ(one.stale_scripts, 1100u);
    const RenderedPage four = render_page(input, some, 4);
    EXPECT_EQ(four.stale_scripts, one.stale_scripts);
    // Compared inside EXPECT_TRUE, so a failure does not print two pages of 1100 models, as
    // EXPECT_EQ would.
    EXPECT_TRUE(four.html == one.html);
    // Makes sure that the page contains the case in question: a name with ß, which the diagram
    // writes as ss, with the blank turned into an underscore.
    EXPECT_NE(one.html.find("text strasse_0\n"), std::string::npos);

    // Joined in the order in which they arrive, the pieces have to give the page of render_page,
    // so a piece out of order or handed on twice fails.
    std::string pieces;
    std::size_t count = 0;
    // write_page returns the number of stale scripts, as the page itself has gone to the callback
    // by then.
    EXPECT_EQ(write_page(
                  input, some,
                  [&](std::string_view piece) {
                      pieces += piece;
                      ++count;
                  },
                  4),
              one.stale_scripts);
    EXPECT_TRUE(pieces == one.html);
    // Shows that the page does come in parts; a single piece holding everything would pass the
    // comparison above.
    EXPECT_GT(count, 1u);
}

// A script that cannot be read fails the page before any of it is handed on, so that a command
// that writes the pieces to a file as they come has begun none.
TEST(WritePage, HandsOnNothingWhenAScriptFails) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.models = {model("entity: Customer\n"), model("entity: Order\n")};
    // Customer's script can be read and just the second one throws, so an early success must not
    // start the output either.
    const ScriptReader failing = [](const std::string& path) -> std::optional<ScriptFile> {
        if (path == "postgres/order.sql")
            throw Error("cannot read " + path);
        return ScriptFile("x");
    };
    std::size_t pieces = 0;
    // Run on 2 threads: the error has to reach the caller with its type and message intact,
    // wherever the script was read.
    EXPECT_THROW_MSG(write_page(
                         input, failing, [&](std::string_view) { ++pieces; }, 2),
                     Error, "cannot read postgres/order.sql");
    // Holds only if all scripts are read before the first piece is handed on. Output that starts
    // while scripts are still being read would break this.
    EXPECT_EQ(pieces, 0u);
}

// YAML gives unquoted words such as 5, No or 2024-01-31 a type other than text. Values that the
// page shows are refused in that form, with the place in the file, so that the reader never sees a
// converted one.
TEST(CheckShownValues, RefusesValuesThatAreNotTextNamingTheFileAndTheEntry) {
    struct Case {
        std::string_view model;
        std::string_view message;  // empty: accepted
    };
    // A description may be empty or null, so the first two cases pass, but a name or type without
    // a value is refused. Lines, columns and entry numbers count from 1: in "description: 5" the
    // value follows 13 characters and is reported at column 14. An empty value is reported just
    // behind its colon and asks for a value; the others ask for quotes.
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
        {"entity: E\nsubject_area: [Sales, 5]\n",
         "models/e.yaml:2:23: an entry of 'subject_area' is the number 5, not text; write each "
         "subject area as a text"},
        {"entity: E\nrelationships:\n  - {entity: F}\n  - {entity: F, type: {a: b}}\n",
         "models/e.yaml:4:23: relationship 2: 'type' is a mapping, not text; quote it in the model "
         "file"},
    };
    for (const Case& c : cases) {
        // A valid model stands first, under another file name, so the message has to name the file
        // that holds the bad value and not simply the first one.
        const std::vector<ModelEntry> models = {model("entity: Fine\n", "models/a.yaml"),
                                                model(c.model, "models/e.yaml")};
        if (c.message.empty()) {
            EXPECT_NO_THROW(check_shown_values(models)) << c.model;
            // An accepted model has no error to look for, so the checks below do not apply to it.
            continue;
        }
        EXPECT_THROW_MSG(check_shown_values(models), Error, c.message);
        PageInput input;
        input.dialects = dialects({});
        input.models = models;
        // render_page makes the same check itself, with the same message, so a caller that does
        // not run the check first still gets no page from such values.
        EXPECT_THROW_MSG(render_page(input, k_no_scripts), Error, c.message);
    }
}

}  // namespace
}  // namespace morvane::docs
