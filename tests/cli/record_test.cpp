#include "cli/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace morvane::cli {
namespace {

using Kind = fs::FileStamp::Kind;

fs::FileStamp at(std::int64_t ns, std::uint64_t size = 10) {
    return {.kind = Kind::present, .size = size, .modified_ns = ns, .changed_ns = ns, .inode = 7};
}

BuildRecord sample() {
    BuildRecord r;
    r.program = "morvane 9.9";
    r.program_stamp = at(100);
    r.project = "/home/ada/shop\twith a tab\\ and a line\nbreak";
    r.step_ns = 4'000'000;
    r.errors = 2;
    r.warnings = 31;
    r.inputs = {{"/home/ada/shop/morvane.yml", at(200)},
                {"/home/ada/shop/standards/naming.yml", {}},
                {"/home/ada/shop/models", {.kind = Kind::unknown}}};
    r.models_dir = "/home/ada/shop/models";
    r.dialects = {"oracle", "postgres"};
    r.installs = {{at(300, 5000), 0}, {at(301, 4000), 0}};
    r.folders = {{"oracle", at(302)}, {"oracle/order", at(303)}, {"postgres", at(304)}};
    r.models = {{"customer.yaml", at(400), "customer.sql", {{at(500), 0xfeedULL}, {{}, 1}}},
                {"line.yaml", at(401), "order/line.sql", {{at(501), ~0ULL}, {at(502), 0}}}};
    return r;
}

TEST(BuildRecord, ReadsBackWhatItWrites) {
    const BuildRecord r = sample();
    const std::string text = format_record(r);
    EXPECT_EQ(parse_record(text), r);
    EXPECT_EQ(parse_record(format_record(BuildRecord{})), BuildRecord{});
}

// A record that is not whole and of this form is none, so that the build does all its work.
TEST(BuildRecord, WhatIsNotAWholeRecordIsNone) {
    const std::string text = format_record(sample());
    for (std::size_t size = 0; size < text.size(); ++size)
        EXPECT_EQ(parse_record(text.substr(0, size)), std::nullopt) << size;
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string changed = text;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    struct Case {
        std::string_view name;
        std::string text;
    };
    const Case cases[] = {
        {"another form", with("morvane build record 1", "morvane build record 2")},
        {"text after the end", text + "model\t-\ta.yaml\ta.sql\t-\t0\t-\t0\n"},
        {"a field too many", with("counts\t2\t31", "counts\t2\t31\t4")},
        {"a number that is none", with("counts\t2\t31", "counts\t2\tmany")},
        {"a stamp cut short", with("\t10,500,500,7\tfeed", "\t10,500,500\tfeed")},
        {"a script for one dialect of two", with("\t10,502,502,7\t0\n", "\n")},
        {"a broken escape", with("\\x09", "\\q")},
        {"a script out of its folder", with("customer.sql", "../customer.sql")},
        {"a script at an absolute path", with("customer.sql", "/etc/customer.sql")},
        {"an empty part of a script's path", with("order/line.sql", "order//line.sql")},
        {"a model file in another folder", with("customer.yaml", "../customer.yaml")},
        {"a dialect out of the target folder", with("dialect\toracle", "dialect\t..")},
        {"a folder out of the target folder", with("oracle/order", "oracle/../..")},
        {"a line of no known kind", with("models_dir", "model_dir")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_record(c.text), std::nullopt) << c.name;
}

TEST(BuildRecord, OnlyAnOldEnoughStampThatIsTheSameProvesAFileUnchanged) {
    BuildRecord r;
    r.step_ns = 4'000'000;
    r.written_ns = 1'000'000'000'500'000'000;
    const std::int64_t old = r.written_ns - 10'000'000;
    struct Case {
        std::string_view name;
        fs::FileStamp recorded;
        fs::FileStamp now;
        bool unchanged;
    };
    fs::FileStamp inode_changed = at(old);
    inode_changed.changed_ns = old + 1;
    fs::FileStamp other_inode = at(old);
    other_inode.inode = 8;
    const Case cases[] = {
        {"the same", at(old), at(old), true},
        {"absent then and now", {}, {}, true},
        {"written since", at(old), at(old + 1), false},
        {"another size", at(old), at(old, 11), false},
        {"its inode changed alone", at(old), inode_changed, false},
        {"replaced by another file", at(old), other_inode, false},
        {"removed", at(old), {}, false},
        {"made", {}, at(old), false},
        {"cannot be looked at", {.kind = Kind::unknown}, {.kind = Kind::unknown}, false},
        {"within the step before the record", at(r.written_ns - 3'000'000),
         at(r.written_ns - 3'000'000), false},
        {"after the record", at(r.written_ns + 1), at(r.written_ns + 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unchanged(r, c.recorded, c.now), c.unchanged) << c.name;

    // A file system that keeps whole seconds gives no finer proof than two of them.
    r.written_ns = 1'000'000'002'000'000'000;
    EXPECT_FALSE(unchanged(r, at(r.written_ns - 1'000'000'000), at(r.written_ns - 1'000'000'000)));
    EXPECT_TRUE(unchanged(r, at(r.written_ns - 3'000'000'000), at(r.written_ns - 3'000'000'000)));
}

}  // namespace
}  // namespace morvane::cli
