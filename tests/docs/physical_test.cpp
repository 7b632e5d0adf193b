/*
 * Renders physical pages from models and scripts held in memory and compares the navigation, the
 * pages and the count of stale scripts with exact text. The renderer asks a reader for a script
 * path by path, and the answer decides the page: no value gives no page, a text is shown under the
 * tables, and a ScriptFile with a reason gives a page with that reason. The tables come from the
 * model and the DDL part from the script, so a test can make the two disagree. The paths that the
 * reader noted show what was looked up and in what order.
 */
#include "docs/physical.hpp"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "docs/fixture.hpp"
#include "error.hpp"
#include "generators/naming.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"

namespace morvane::docs {
namespace {

// Hands out the scripts it holds, by path, and notes every path asked for.
struct Scripts {
    // Keys are written as the renderer asks for them: dialect key, slash, lower-cased entity name
    // with its blanks, then ".sql", as in "postgres/order line.sql".
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;

    // The returned reader holds a pointer to this object, so the object must stay alive and in
    // place for as long as the reader is used. Scripts added to files later are still found.
    ScriptReader reader() {
        return [this](const std::string& path) -> std::optional<std::string> {
            // Noted before the lookup, so a path without a script is in the list as well; the
            // tests use that to see which models were tried.
            asked.push_back(path);
            const auto found = files.find(path);
            // No value means that there is no script, and the model then gets no page in that
            // dialect. An empty text is a different answer: it counts as a script and does bring a
            // page.
            if (found == files.end())
                return std::nullopt;
            return found->second;
        };
    }
};

// The content pages one after another, as the page writes them.
std::string all_pages(const PhysicalPages& pages) {
    std::string out;
    for (const std::string& page : pages.pages)
        out += page;
    return out;
}

// The script on purpose does not match the model: it has one column X where the model has three
// attributes. Tables that show ORDER_NUMBER, LINE_NUMBER and NOTE therefore prove that they come
// from the model, and the notice above the script follows from the same difference.
TEST(PhysicalPages, ShowTheTablesBesideTheScriptWithoutItsLeadingWhiteSpace) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.models.push_back(model(R"(entity: Order Line
description: One 'line' of an order
attributes:
  - {name: order number, type: integer, primary_key: true, required: true}
  - {name: line number, type: integer, primary_key: true, required: true}
  - {name: note, type: string, description: free text}
relationships:
  - {entity: Order, source_attribute: order number, target_attribute: number}
)"));
    Scripts scripts;
    // The blank lines and the tab before CREATE are to go, while the empty line at the end is to
    // stay, so the expected block still ends with a blank line before its closing tag.
    scripts.files["postgres/order line.sql"] =
        "\n \t\nCREATE TABLE ORDER_LINE (\n    X INTEGER\n);\n"
        "COMMENT ON TABLE ORDER_LINE IS 'One ''line'' of an order';\n\n";
    const PhysicalPages got = render_physical_pages(input, scripts.reader());
    // The blank of "order line" becomes a hyphen in the id and the link, though the script path
    // keeps it.
    EXPECT_EQ(got.navigation, R"x(<div class="folder-sub">Postgres</div>
<a class="nav-item nav-indent" href="#postgres-order-line">Order Line</a>
)x");
    // NOTE is not required and so shows NULL. The index is named after the table and the table it
    // refers to. Quotes are escaped for HTML after SQL has doubled them, so a doubled quote
    // appears as two entities in a row.
    EXPECT_EQ(
        all_pages(got),
        R"x(<div class="content-page" id="postgres-order-line"><script type="text/html" class="deferred-page">
<h2>Order Line (Postgres)</h2>
<h3>Table</h3>
<p><b>Name:</b> ORDER_LINE</p>
<h3>Columns</h3>
<table>
<tr><th>Name</th><th>Type</th><th>Nullable?</th></tr>
<tr><td>ORDER_NUMBER</td><td>INTEGER</td><td>NOT NULL</td></tr>
<tr><td>LINE_NUMBER</td><td>INTEGER</td><td>NOT NULL</td></tr>
<tr><td>NOTE</td><td>TEXT</td><td>NULL</td></tr>
</table>
<h3>Primary Key</h3>
<p>ORDER_NUMBER, LINE_NUMBER</p>
<h3>Foreign Keys</h3>
<table>
<tr><th>Referenced Entity</th><th>Relationship</th></tr>
<tr><td>ORDER_NUMBER</td><td>ORDER (NUMBER)</td></tr>
</table>
<h3>Indexes</h3>
<table>
<tr><th>Name</th><th>Column</th></tr>
<tr><td>IX_ORDER_LINE_ORDER</td><td>ORDER_NUMBER</td></tr>
</table>
<h3>DDL</h3>
<p class="stale-script">target/postgres/order line.sql was built from an older model: run morvane build</p>
<pre>CREATE TABLE ORDER_LINE (
    X INTEGER
);
COMMENT ON TABLE ORDER_LINE IS &#x27;One &#x27;&#x27;line&#x27;&#x27; of an order&#x27;;

</pre>
</script></div>
)x");
}

// Three selected dialects and two models give six lookups but two pages, since one script exists
// and its dialect is selected twice.
TEST(PhysicalPages, FollowTheSelectionAndShowOnlyModelsWhoseScriptExists) {
    PageInput input;
    input.dialects = dialects({"oracle", "sqlserver", "oracle"});
    input.models.push_back(model("entity: Customer\n"));
    input.models.push_back(model("entity: Country\n"));
    Scripts scripts;
    scripts.files["oracle/customer.sql"] = "CREATE TABLE CUSTOMER ();\n";
    const PhysicalPages got = render_physical_pages(input, scripts.reader());
    const std::string item =
        R"x(<a class="nav-item nav-indent" href="#oracle-customer">Customer</a>
)x";
    // A dialect whose scripts are all absent keeps its heading without any link under it, as
    // Sqlserver does here, and the repeated Oracle brings its heading and link again.
    EXPECT_EQ(got.navigation, "<div class=\"folder-sub\">Oracle</div>\n" + item +
                                  "<div class=\"folder-sub\">Sqlserver</div>\n"
                                  "<div class=\"folder-sub\">Oracle</div>\n" +
                                  item);
    // An ASSERT, because the lines below index the vector: after a failed EXPECT the test would go
    // on and read past its end.
    ASSERT_EQ(got.pages.size(), 2u);
    const std::string& page = got.pages[0];
    EXPECT_EQ(got.pages[1], page);
    EXPECT_TRUE(
        page.starts_with("<div class=\"content-page\" id=\"oracle-customer\"><script "
                         "type=\"text/html\" class=\"deferred-page\">\n"
                         "<h2>Customer (Oracle)</h2>\n"))
        << page;
    // Dialects form the outer loop and models the inner one, both in input order. The second
    // oracle entry asks for its paths again instead of reusing the first answers.
    EXPECT_EQ(scripts.asked,
              (std::vector<std::string>{"oracle/customer.sql", "oracle/country.sql",
                                        "sqlserver/customer.sql", "sqlserver/country.sql",
                                        "oracle/customer.sql", "oracle/country.sql"}));

    // The list of asked paths grows over several renderings, so it is emptied before checking that
    // an empty selection looks for nothing.
    input.dialects = dialects({});
    scripts.asked.clear();
    const PhysicalPages none = render_physical_pages(input, scripts.reader());
    EXPECT_EQ(none.navigation, "");
    EXPECT_TRUE(none.pages.empty());
    EXPECT_TRUE(scripts.asked.empty());
}

// A script that differs from what the model gives now, in any byte, was built from an older model:
// its page says so above it, and the count says how many pages do; the same script of the same
// model in another dialect does not count. A script not read is neither.
TEST(PhysicalPages, SayWhichScriptsAnOlderModelBuilt) {
    PageInput input;
    input.dialects = dialects({"postgres", "oracle", "postgres"});
    input.models = {model("entity: Customer\nattributes:\n  - {name: id, type: integer}\n"),
                    model("entity: Country\nattributes:\n  - {name: code, type: text}\n")};
    // Built from the same abbreviations and naming rules that the renderer receives; other rules
    // could give other names, and a current script would then count as stale.
    const generators::Naming naming(input.abbreviations, input.naming);
    // Gives the script that model i has now in the dialect. The lookup result is dereferenced
    // unchecked, so the key must be a known one.
    const auto now = [&](std::string_view key, std::size_t i) {
        const generators::Statements statements(*generators::find_dialect(key));
        return statements.script(
            statements.table(input.models[i].model, naming.names(input.models[i].model)));
    };
    Scripts scripts;
    // Both customer scripts are current. The postgres country script has one line break too many,
    // and the oracle one holds the postgres text, which would be current in the other folder.
    scripts.files["postgres/customer.sql"] = now("postgres", 0);
    scripts.files["postgres/country.sql"] = now("postgres", 1) + "\n";
    scripts.files["oracle/customer.sql"] = now("oracle", 0);
    scripts.files["oracle/country.sql"] = now("postgres", 1);
    PhysicalPages got = render_physical_pages(input, scripts.reader());
    // The postgres country page twice, as the selection repeats it, and oracle's.
    EXPECT_EQ(got.stale_scripts, 3u);
    const std::string notice = "<p class=\"stale-script\">target/";
    const std::string pages = all_pages(got);
    std::vector<std::string> stale;
    // Searching on from one character past the last hit finds the next notice and ends at npos
    // after the last.
    for (std::size_t at = pages.find(notice); at != std::string::npos;
         at = pages.find(notice, at + 1)) {
        // The notice ends with the seven characters of "target/", so stepping back 7 makes the
        // path start there. It runs to the next blank, which works because these entity names hold
        // none; "order line.sql" would be cut after "order".
        const std::size_t start = at + notice.size() - 7;
        stale.push_back(pages.substr(start, pages.find(' ', start) - start));
    }
    EXPECT_EQ(stale,
              (std::vector<std::string>{"target/postgres/country.sql", "target/oracle/country.sql",
                                        "target/postgres/country.sql"}));

    // A ScriptReader may be made from a function giving a plain string, as above, or a ScriptFile,
    // whose second value is the reason for not reading.
    const ScriptReader refusing = [](const std::string&) -> std::optional<ScriptFile> {
        return ScriptFile({}, "it leads out");
    };
    got = render_physical_pages(input, refusing);
    EXPECT_EQ(got.stale_scripts, 0u);
    EXPECT_EQ(all_pages(got).find("<p class=\"stale-script\">"), std::string::npos);
}

// A file the reader would not read still gets its page, which says why in place of the script.
TEST(PhysicalPages, SayWhyAScriptWasNotRead) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.models.push_back(model("entity: Customer\n"));
    const ScriptReader refusing = [](const std::string&) -> std::optional<ScriptFile> {
        // The angle brackets test that the reason is escaped on its way into the page. The full
        // stop after it comes from the page, not from the reader.
        return ScriptFile({}, "target/postgres/customer.sql leads <out>");
    };
    const PhysicalPages got = render_physical_pages(input, refusing);
    EXPECT_TRUE(got.navigation.ends_with(
        "<a class=\"nav-item nav-indent\" href=\"#postgres-customer\">Customer</a>\n"))
        << got.navigation;
    const std::string pages = all_pages(got);
    EXPECT_TRUE(pages.ends_with(
        "<h3>DDL</h3>\n"
        "<p>The script was not read: target/postgres/customer.sql leads &lt;out&gt;.</p>\n"
        "</script></div>\n"))
        << pages;
    EXPECT_EQ(pages.find("<pre>"), std::string::npos);
}

// A name that would lead out of the dialect folder names no script, so none is looked for.
TEST(PhysicalPages, LookForScriptsOnlyInsideTheDialectFolder) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    // Table names without the slashes and dots, which no table name may hold.
    input.abbreviations.set("Order/Line", "order_line");
    input.abbreviations.set("../shared/x", "x");
    input.abbreviations.set("/etc/passwd", "passwd");
    input.abbreviations.set("a/../../b", "b");
    // Three of these six names are never asked for: "../shared/x" and "a/../../b" climb out of the
    // folder, and "/etc/passwd" is absolute. "Order/Line" is asked for, since a slash alone leads
    // into a subfolder.
    for (std::string_view name :
         {"Order/Line", "../shared/x", "/etc/passwd", "a/../../b", "Customer", "CUSTOMER"})
        input.models.push_back(model("entity: " + std::string(name) + "\n"));
    Scripts scripts;
    scripts.files["postgres/customer.sql"] = "CREATE TABLE CUSTOMER ();\n";
    scripts.files["postgres/order/line.sql"] = "CREATE TABLE ORDER_LINE ();\n";
    const PhysicalPages got = render_physical_pages(input, scripts.reader());
    EXPECT_EQ(scripts.asked,
              (std::vector<std::string>{"postgres/order/line.sql", "postgres/customer.sql",
                                        "postgres/customer.sql"}));
    // Names that differ only in case share the script, which build refuses; each gets its page,
    // under an id of its own.
    EXPECT_EQ(got.navigation, R"x(<div class="folder-sub">Postgres</div>
<a class="nav-item nav-indent" href="#postgres-order%2Fline">Order/Line</a>
<a class="nav-item nav-indent" href="#postgres-customer">Customer</a>
<a class="nav-item nav-indent" href="#postgres-customer-2">CUSTOMER</a>
)x");
}

TEST(PhysicalPages, PassOnTheReadersErrorsAndNameTheModelFileInTheGenerators) {
    PageInput input;
    input.dialects = dialects({"postgres"});
    input.models.push_back(model("entity: Customer\n"));
    const ScriptReader failing = [](const std::string&) -> std::optional<std::string> {
        // The message has to arrive unchanged, with nothing put before it, so it must name the
        // file itself.
        throw Error("/p/target/postgres/customer.sql is not valid UTF-8 (line 1, byte 3)");
    };
    EXPECT_THROW_MSG(render_physical_pages(input, failing), Error,
                     "/p/target/postgres/customer.sql is not valid UTF-8 (line 1, byte 3)");

    // The second argument is the path that the error has to show. Its position 3:42 is that of the
    // value 5: "  - {entity: Customer, source_attribute: " takes up 41 columns of the third line.
    input.models.push_back(
        model("entity: Order\nrelationships:\n  - {entity: Customer, source_attribute: 5}\n",
              "models/order.yaml"));
    // Answers for any path, so a missing script cannot be why Order is passed over.
    const ScriptReader any = [](const std::string&) { return std::optional<std::string>("x"); };
    EXPECT_THROW_MSG(
        render_physical_pages(input, any), Error,
        "models/order.yaml:3:42: relationship 1: 'source_attribute' is the number 5, not "
        "text; quote it in the model file");
}

TEST(DialectTitle, UpperCasesTheFirstLetter) {
    // The first entry fixes the pair type and the braced ones after it follow. Just the first
    // letter changes, so "sqlserver" becomes "Sqlserver".
    for (const auto& [key, title] : {std::pair{"oracle", "Oracle"},
                                     {"snowflake", "Snowflake"},
                                     {"postgres", "Postgres"},
                                     {"sqlserver", "Sqlserver"}})
        EXPECT_EQ(dialect_title(key), title);
}

// The Constraints table of a physical page: unique keys, checks, defaults with the names that the
// dialect gives them, identities; none for a table without them.
TEST(PhysicalPages, ListTheConstraintsBesideTheKeys) {
    PageInput input;
    input.dialects = dialects({"sqlserver", "postgres"});
    input.models.push_back(model(R"(entity: Ticket
attributes:
  - {name: id, type: identifier, primary_key: true, identity: true}
  - {name: code, type: text, unique: true}
  - {name: status, type: text, default: open, allowed_values: [open, closed]}
)"));
    input.models.push_back(model("entity: Plain\nattributes:\n  - {name: id}\n"));
    Scripts scripts;
    // Empty scripts are enough to bring the pages, since the constraints are taken from the model.
    // Plain has a script for one dialect and so gets one page.
    for (const char* path : {"sqlserver/ticket.sql", "postgres/ticket.sql", "sqlserver/plain.sql"})
        scripts.files[path] = "";
    const std::string pages = all_pages(render_physical_pages(input, scripts.reader()));
    // Cuts out the part between the two headings, searching from the page's id. For a page without
    // constraints the first search runs on into a later page or to npos, both beyond the page's
    // own Indexes heading, so start < end fails and the result is empty.
    const auto table_of = [&](std::string_view id) {
        const std::size_t page = pages.find(id);
        const std::size_t start = pages.find("<h3>Constraints</h3>", page);
        const std::size_t end = pages.find("<h3>Indexes</h3>", page);
        return start < end ? pages.substr(start, end - start) : std::string();
    };
    // Rows come as unique key, check, identity, default. The identity has no name, while the
    // default of this dialect is named DF_TICKET_STATUS.
    EXPECT_EQ(table_of("id=\"sqlserver-ticket\""),
              "<h3>Constraints</h3>\n<table>\n<tr><th>Name</th><th>Kind</th><th>Definition</th>"
              "</tr>\n"
              "<tr><td>UQ_TICKET_CODE</td><td>UNIQUE</td><td>CODE</td></tr>\n"
              "<tr><td>CK_TICKET_STATUS</td><td>CHECK</td><td>STATUS IN (N&#x27;open&#x27;, "
              "N&#x27;closed&#x27;)</td></tr>\n"
              "<tr><td></td><td>IDENTITY</td><td>ID</td></tr>\n"
              "<tr><td>DF_TICKET_STATUS</td><td>DEFAULT</td><td>STATUS = N&#x27;open&#x27;</td>"
              "</tr>\n</table>\n");
    // In postgres the same default has an empty name cell, and its text lacks the N prefix.
    EXPECT_NE(table_of("id=\"postgres-ticket\"")
                  .find("<tr><td></td><td>DEFAULT</td><td>STATUS = &#x27;open&#x27;</td></tr>"),
              std::string::npos);
    EXPECT_EQ(table_of("id=\"sqlserver-plain\""), "");
}

}  // namespace
}  // namespace morvane::docs
