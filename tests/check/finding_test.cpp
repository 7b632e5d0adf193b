/*
 * Fixes the exact text of the check's output and the order in which findings are listed. Findings
 * and errors are built by hand, passed to the formatting and sorting functions, and compared as
 * whole strings. The cases for errors also format an equal finding, since both share one layout:
 * file, place, then message. The last test throws errors through in_file and catches them again to
 * see which file they name.
 */
#include "check/finding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace morvane::check {
namespace {

TEST(Finding, ReadsAsCompilersWriteIt) {
    Finding f{.file = "models/order.yaml",
              .mark = {12, 11},
              .message = "the index name IX_A is taken",
              .rule = rule::name_clash.id,
              .dialects = "oracle, postgres"};
    EXPECT_EQ(format_finding(f),
              "models/order.yaml:12:11: error: the index name IX_A is taken [oracle, postgres] "
              "[name-clash]");
    f.mark = {};
    f.severity = Severity::warning;
    f.dialects.clear();
    EXPECT_EQ(format_finding(f),
              "models/order.yaml: warning: the index name IX_A is taken [name-clash]");
}

TEST(Finding, SummaryCountsInTheSingularAndPlural) {
    EXPECT_EQ(format_summary(2, 3, 41), "2 errors, 3 warnings in 41 model files");
    EXPECT_EQ(format_summary(1, 1, 1), "1 error, 1 warning in 1 model file");
    EXPECT_EQ(format_summary(0, 0, 0), "0 errors, 0 warnings in 0 model files");
}

TEST(Finding, SortsByFileThenPlaceAndKeepsTheOrderOfEquals) {
    const auto at = [](std::string file, yaml::Mark mark, std::string message) {
        Finding f;
        f.file = std::move(file);
        f.mark = mark;
        f.message = std::move(message);
        return f;
    };
    std::vector<Finding> findings = {
        at("models/b.yaml", {1, 1}, "b"),          at("models/a.yaml", {10, 2}, "a10"),
        at("models/a.yaml", {9, 30}, "a9 first"),  at("morvane.yml", {}, "config"),
        at("models/a.yaml", {9, 30}, "a9 second"), at("models/a.yaml", {}, "a whole"),
    };
    sort_findings(findings);
    std::vector<std::string> order;
    for (const Finding& f : findings)
        order.push_back(f.message);
    EXPECT_EQ(order,
              (std::vector<std::string>{"a whole", "a9 first", "a9 second", "a10", "b", "config"}));
}

// A failure is printed in the findings' form, so that editors jump to either alike.
TEST(Finding, FailuresPrintTheirPlaceAsFindingsDo) {
    struct Case {
        Error error;
        std::string_view want;
    };
    const Case cases[] = {
        {Error("found a tab", "models/a.yaml", 3, 1), "models/a.yaml:3:1: found a tab"},
        {Error("x: y", "models/a.yaml", 12, 140), "models/a.yaml:12:140: x: y"},
        {Error("Is a directory", "models/a.yaml"), "models/a.yaml: Is a directory"},
        {Error("found a tab", {}, 3, 1), "3:1: found a tab"},
        {Error("Cannot write to standard output."), "Cannot write to standard output."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_error(c.error), c.want) << c.want;
        if (!c.error.file.empty() && c.error.line != 0) {
            Finding f;
            f.file = c.error.file;
            f.mark = {c.error.line, c.error.column};
            f.message = c.error.what();
            // The two forms differ in the severity: "3:1: found a tab" becomes "3:1: error: found
            // a tab". The first ": " is the one after the place, because no colon inside the place
            // is followed by a space.
            EXPECT_EQ(format_finding(f),
                      std::string(c.want).insert(c.want.find(": ") + 2, "error: "));
        }
    }
}

// The file is added on the way up where the error does not name one, its place kept.
TEST(Finding, InFileNamesTheFileOfErrorsThatNameNone) {
    const auto fail = [](Error e) { return [e] { throw e; }; };
    struct Case {
        Error thrown;
        std::string_view want;
    };
    const Case cases[] = {
        {Error("found a tab", {}, 3, 1), "models/a.yaml:3:1: found a tab"},
        {Error("not valid UTF-8", "models/b.yaml", 1, 2), "models/b.yaml:1:2: not valid UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            in_file("models/a.yaml", fail(c.thrown));
            ADD_FAILURE() << c.want;
        } catch (const Error& e) {
            EXPECT_EQ(format_error(e), c.want);
        }
    }
    // The wrapper leaves the type of a UsageError intact and hands back what the callable returns.
    EXPECT_THROW(in_file("x", [] { throw UsageError("u"); }), UsageError);
    EXPECT_EQ(in_file("x", [] { return 7; }), 7);
}

}  // namespace
}  // namespace morvane::check
