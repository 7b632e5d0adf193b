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

TEST(AppendBase64, WritesEachGroupOfThreeBytesAsFourCharacters) {
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x01", "//4B"},
        {"\xc2\x85\xef\xbf\xbf", "woXvv78="},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        append_base64(out, c.in);
        EXPECT_EQ(out, std::string("x").append(c.want)) << c.in;
    }
}

// Valid ids stay as they are, so that links to them keep working; the others lose their blanks
// and stay distinct from every id of the page.
TEST(ValidIds, ReplaceWhitespaceAndKeepEveryIdDistinct) {
    struct IdsCase {
        std::vector<std::string> in;
        std::vector<std::string> want;
    };
    const IdsCase cases[] = {
        {{}, {}},
        {{"customer", "r&d", "straße", "o'brien", "a\\b", "<x>"},
         {"customer", "r&d", "straße", "o'brien", "a\\b", "<x>"}},
        {{"sales order", "block\n", "a\rb", "tab\there", "form\ffeed", "  "},
         {"sales-order", "block-", "a-b", "tab-here", "form-feed", "--"}},
        // The valid id keeps its name wherever it stands; the changed ones count up past it.
        {{"a b", "a-b", "a\tb", "a-b-2"}, {"a-b-3", "a-b", "a-b-4", "a-b-2"}},
        // A repeated id is changed like an invalid one.
        {{"a", "a", "a-2", "a"}, {"a", "a-3", "a-2", "a-4"}},
        // Non-breaking and other Unicode blanks are allowed in an id.
        {{"a\u00A0b", "a\u3000b"}, {"a\u00A0b", "a\u3000b"}},
    };
    for (const IdsCase& c : cases)
        EXPECT_EQ(valid_ids(c.in), c.want) << ::testing::PrintToString(c.in);
}

TEST(AppendLink, PercentEncodesTheFragmentAndEscapesTheLabel) {
    struct LinkCase {
        std::string_view id;
        std::string_view label;
        std::string_view want;
    };
    const LinkCase cases[] = {
        {"logical-customer", "Customer",
         R"(<a class="nav-item" href="#logical-customer">Customer</a>)"},
        {"logical-r&d", "R&D", R"(<a class="nav-item" href="#logical-r%26d">R&amp;D</a>)"},
        {"logical-o'brien", "O'Brien",
         R"(<a class="nav-item" href="#logical-o%27brien">O&#x27;Brien</a>)"},
        {"logical-straße", "Straße",
         R"(<a class="nav-item" href="#logical-stra%C3%9Fe">Straße</a>)"},
        {"logical-100%_a.b~c", "100%",
         R"(<a class="nav-item" href="#logical-100%25_a.b~c">100%</a>)"},
        {"logical-<\"#/?>", "<\"#/?>",
         R"(<a class="nav-item" href="#logical-%3C%22%23%2F%3F%3E">&lt;&quot;#/?&gt;</a>)"},
    };
    for (const LinkCase& c : cases) {
        std::string out;
        append_link(out, "nav-item", c.id, c.label);
        EXPECT_EQ(out, std::string(c.want) + "\n") << c.id;
    }
}

}  // namespace
}  // namespace morvane::docs
