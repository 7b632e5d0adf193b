#include "check/finding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvane::check {
namespace {

TEST(Finding, ReadsAsCompilersWriteIt) {
    Finding f{.file = "models/order.yaml",
              .mark = {12, 11},
              .message = "the index name IX_A is taken",
              .dialects = "oracle, postgres"};
    EXPECT_EQ(format_finding(f),
              "models/order.yaml:12:11: error: the index name IX_A is taken [oracle, postgres]");
    f.mark = {};
    f.severity = Severity::warning;
    f.dialects.clear();
    EXPECT_EQ(format_finding(f), "models/order.yaml: warning: the index name IX_A is taken");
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

TEST(Finding, LocationsAreSplitOffAndPutBack) {
    struct Case {
        std::string_view message;
        yaml::Mark mark;
        std::string_view rest;
    };
    const Case cases[] = {
        {"line 3, column 1: found a tab", {3, 1}, "found a tab"},
        {"line 12, column 140: x: y", {12, 140}, "x: y"},
        {"Each attribute must be a mapping", {}, "Each attribute must be a mapping"},
        {"line 3: no column", {}, "line 3: no column"},
        {"line 0, column 0: none", {}, "line 0, column 0: none"},
        {"line x, column 1: odd", {}, "line x, column 1: odd"},
    };
    for (const Case& c : cases) {
        const Located at = split_location(c.message);
        EXPECT_EQ(at.mark.line, c.mark.line) << c.message;
        EXPECT_EQ(at.mark.column, c.mark.column) << c.message;
        EXPECT_EQ(at.message, c.rest) << c.message;
        if (c.mark.line != 0) {
            EXPECT_EQ(with_location(at.mark, at.message), c.message);
        }
    }
}

}  // namespace
}  // namespace morvane::check
