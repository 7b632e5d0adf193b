/*
 * Checks how text is escaped for HTML, for a JavaScript string, and for a script call inside an
 * HTML attribute. Each test runs a table of inputs against exact output. The last one combines
 * both kinds of escaping, where their order matters.
 */
#include "docs/html.hpp"

#include <gtest/gtest.h>

namespace morvane::docs {
namespace {

struct Case {
    std::string_view in;
    std::string_view want;
};

TEST(EscapeHtml, ReplacesTheFiveCharactersOnlyAndOnce) {
    // The row with &amp; shows that text which looks escaped is escaped again, so the reader sees
    // exactly what was written.
    const Case cases[] = {
        {"", ""},
        {"Sales Order_2-b", "Sales Order_2-b"},
        {"&", "&amp;"},
        {"<b>", "&lt;b&gt;"},
        {"\"x\" 'y'", "&quot;x&quot; &#x27;y&#x27;"},
        {"&amp;", "&amp;amp;"},
        {"'<&>\"", "&#x27;&lt;&amp;&gt;&quot;"},
        {"R&D <tag attr=\"v\">", "R&amp;D &lt;tag attr=&quot;v&quot;&gt;"},
        {"Straße\r\n\\", "Straße\r\n\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_html(c.in), c.want) << c.in;
        // Starting from "x" proves that the text already in the buffer is kept.
        std::string appended = "x";
        append_html(appended, c.in);
        EXPECT_EQ(appended, std::string("x").append(c.want)) << c.in;
    }
}

TEST(ScriptString, EscapesWhatWouldEndOrChangeTheString) {
    // Markup characters stay as they are, so the result still needs HTML escaping inside an
    // attribute. The separators U+2028 and U+2029 are escaped because older JavaScript ends a line
    // at them.
    const Case cases[] = {
        {"", "''"},
        {"logical-customer", "'logical-customer'"},
        {"o'brien", R"('o\'brien')"},
        {R"(back\slash)", R"('back\\slash')"},
        {"block\n", R"('block\n')"},
        {"a\rb", R"('a\rb')"},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         R"('a\u2028b\u2029')"},
        {"\"&<>\t", "'\"&<>\t'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script_string(c.in), c.want) << c.in;
}

// The id attribute and the onclick argument of one id must reach the browser as the same text.
TEST(IdAttributes, EscapeForTheAttributeAndForTheScriptInside) {
    struct IdCase {
        std::string_view id;
        std::string_view attribute;
        std::string_view onclick;
    };
    // The script escape comes first and the HTML escape second, because the browser undoes them in
    // reverse: o'brien becomes o\'brien, then o\&#x27;brien. A carriage return in the id is
    // written as &#13;, since an HTML parser turns a raw one into a line feed and the ids would
    // differ.
    const IdCase cases[] = {
        {"logical-sales order", "logical-sales order", "showContent('logical-sales order')"},
        {"logical-r&d", "logical-r&amp;d", "showContent('logical-r&amp;d')"},
        {"logical-o'brien", "logical-o&#x27;brien", R"(showContent('logical-o\&#x27;brien'))"},
        {"logical-say \"hi\"", "logical-say &quot;hi&quot;",
         "showContent('logical-say &quot;hi&quot;')"},
        {R"(logical-a\b)", R"(logical-a\b)", R"(showContent('logical-a\\b'))"},
        {"logical-<x>", "logical-&lt;x&gt;", "showContent('logical-&lt;x&gt;')"},
        {"logical-block\n", "logical-block\n", R"(showContent('logical-block\n'))"},
        {"logical-a\rb", "logical-a&#13;b", R"(showContent('logical-a\rb'))"},
    };
    for (const IdCase& c : cases) {
        std::string attribute;
        append_id_attribute(attribute, c.id);
        EXPECT_EQ(attribute, c.attribute) << c.id;
        std::string onclick;
        append_show_content(onclick, c.id);
        EXPECT_EQ(onclick, c.onclick) << c.id;
    }
}

}  // namespace
}  // namespace morvane::docs
