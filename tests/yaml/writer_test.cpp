/*
 * Checks scalar_text from two sides: one table pins the exact output, plain or double-quoted with
 * escapes, and a second test passes the output through load and expects the same text back.
 */
#include "yaml/writer.hpp"

#include <gtest/gtest.h>

#include "yaml/loader.hpp"

namespace morvane::yaml {
namespace {

TEST(ScalarText, PlainOnlyWhereYamlReadsText) {
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    // The byte order mark entry is split into two literals because a hex escape takes every hex
    // digit after it, so the b of "bom" would join \xbf.
    const Case cases[] = {
        {"Surrogate key", "Surrogate key"},
        {"customer_id", "customer_id"},
        {"Customer's legal name (as registered)", "Customer's legal name (as registered)"},
        {"Größe", "Größe"},
        {"", R"("")"},
        {"no", R"("no")"},
        {"null", R"("null")"},
        {"12", R"("12")"},
        {"2024-01-31", R"("2024-01-31")"},
        {"1.5", R"("1.5")"},
        {"a: b", R"("a: b")"},
        {"see #3", R"("see #3")"},
        {"- item", R"("- item")"},
        {"trailing ", R"("trailing ")"},
        {" leading", R"(" leading")"},
        {"it's \"ours\"", R"("it's \"ours\"")"},
        {"two\nlines\tand\\", R"("two\nlines\tand\\")"},
        {"bell\x07", R"("bell\x07")"},
        {"next\xc2\x85line", R"("next\x85line")"},
        {"line\xe2\x80\xa8sep", R"("line\Lsep")"},
        {"para\xe2\x80\xa9sep", R"("para\Psep")"},
        {"\xef\xbb\xbf"
         "bom",
         R"("\uFEFFbom")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar_text(c.in), c.want) << c.in;
}

TEST(ScalarText, ReadsBackAsTheSameText) {
    // The last entry gives its length, 3 + 1 + 6 = 10, since a view built from the bare literal
    // would stop at the NUL.
    const std::string_view texts[] = {
        "Surrogate key",
        "",
        "yes",
        "~",
        "0x1F",
        "[a, b]",
        "{a: b}",
        "&anchor",
        "*alias",
        "!tag",
        "|",
        ">",
        "%",
        "@",
        "`",
        "a,b",
        "key:",
        "x\r\ny",
        "\x01\x1f\x7f",
        "next\xc2\x85line",
        "\xe2\x80\xa8",
        "日本語の説明",
        "CHECK ((rating >= 1))",
        std::string_view("nul\0inside", 10),
    };
    for (std::string_view text : texts) {
        const Value v = load("key: " + scalar_text(text) + "\n");
        const Value* got = v.find("key");
        // ASSERT leaves the test here, as the next checks dereference got.
        ASSERT_NE(got, nullptr) << text;
        // Comparing characters alone could miss "yes" being read as a non-text value.
        EXPECT_TRUE(got->is_text()) << text;
        EXPECT_EQ(got->scalar, text) << scalar_text(text);
    }
}

}  // namespace
}  // namespace morvane::yaml
