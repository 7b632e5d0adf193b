/*
 * Drives confirm with string streams in place of a terminal, and checks which answers let it
 * return and which make it throw Aborted, what it prints and how much input it consumes.
 */
#include "cli/confirm.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

namespace morvane::cli {
namespace {

struct Answer {
    std::string_view input;
    bool goes_on;
};

TEST(ConfirmTest, OnlyYesGoesOn) {
    // Letter case and blanks around the answer do not matter, but the whole word must be y or yes.
    // "\nyes\n" is refused because its empty first line is already the answer.
    const Answer cases[] = {
        {"y\n", true},        {"Y\n", true},      {"yes\n", true},   {"YeS\n", true},
        {"  yes \t\n", true}, {"y\r\n", true},    {"y", true},       {"yes\nno\n", true},
        {"n\n", false},       {"no\n", false},    {"\n", false},     {"", false},
        {"yess\n", false},    {"ye\n", false},    {"y es\n", false}, {"1\n", false},
        {"true\n", false},    {"\nyes\n", false},
    };
    for (const Answer& c : cases) {
        std::istringstream in{std::string(c.input)};
        std::ostringstream out;
        // Stays false when confirm throws, so returning and aborting can be compared through one
        // flag.
        bool went_on = false;
        try {
            confirm("Overwrite?", in, out);
            went_on = true;
        } catch (const Aborted&) {
        }
        EXPECT_EQ(went_on, c.goes_on) << c.input;
        // A typed answer ends its own line; at the end of input the question's line is closed.
        const std::string want = c.input.empty() ? "Overwrite? [y/N]: \n" : "Overwrite? [y/N]: ";
        EXPECT_EQ(out.str(), want) << c.input;
    }
}

TEST(ConfirmTest, ReadsOneLineOnly) {
    std::istringstream in("yes\nrest\n");
    std::ostringstream out;
    confirm("Go on?", in, out);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "rest");
}

}  // namespace
}  // namespace morvane::cli
