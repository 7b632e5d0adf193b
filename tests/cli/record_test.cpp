/*
 * Checks that a build's record reads back as it was written, on one thread and on several, and
 * that a text which was cut, changed or extended is refused. The tests of the whole record start
 * from sample(), turn it into text and compare what parse_record makes of that text or of an
 * edited copy. rehashed() mends the size and hashes of such a copy, so that the edit itself has to
 * be the cause of a refusal. The last tests cover the facts and pieces of a model, which have
 * formats of their own, and the rule by which two file stamps prove a file unchanged.
 */
#include "cli/record.hpp"

#include <gtest/gtest.h>

#include "text/hash.hpp"

#include <string>
#include <string_view>

namespace morvane::cli {
namespace {

using Kind = fs::FileStamp::Kind;

// Both times get the same value and the inode is fixed, so stamps of one size differ by ns alone;
// a test that needs the times apart sets changed_ns itself. In the record's text at(500) reads
// 10,500,500,7.
fs::FileStamp at(std::int64_t ns, std::uint64_t size = 10) {
    return {.kind = Kind::present, .size = size, .modified_ns = ns, .changed_ns = ns, .inode = 7};
}

// Holds values that are hard to keep: a path with a tab, a backslash and a line break, stamps that
// are present, default and unknown, and hashes from 0 to the largest 64-bit value. Each model has
// two scripts because there are two dialects. Later tests search the text for these exact values,
// so a change here has to be followed there.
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
    // As format_facts and format_pieces write them, which the record keeps as they are.
    r.models[0].facts = "0\t1\tCustomer\t1,9";
    // The first model has facts but no pieces and the second pieces but no facts, so an empty one
    // of each is written and read too.
    r.models[1].pieces = "ia\t0\t10";
    return r;
}

// The text with the head's size and the hashes that end its three parts made anew, as if the
// program had written it so.
std::string rehashed(std::string text) {
    // Gives 16 digits, highest first and with leading zeros, so 0xfeed becomes 000000000000feed
    // and a new hash takes exactly the room of the old one.
    const auto hex = [](std::uint64_t hash) {
        std::string out;
        for (int shift = 60; shift >= 0; shift -= 4)
            out += "0123456789abcdef"[(hash >> shift) & 15];
        return out;
    };
    const std::size_t head_line = text.find("\nhead\t") + 1;
    const std::size_t tail = text.find('\n', head_line) + 1;
    std::string size = std::to_string(tail - k_record_first_line);
    // The size is padded to 12 digits, 345 to 000000000345, so no later offset moves. It has to be
    // put in before the next hash is taken, because that hash covers all the text before the head
    // line, the size included.
    text.replace(23, 12, std::string(12 - size.size(), '0') + size);
    text.replace(head_line + 5, 16, hex(text::hash64(std::string_view(text).substr(0, head_line))));
    // Each part's hash is that of the lines between the line before it and its own.
    const auto rehash = [&](std::size_t start, std::string_view tag) {
        const std::size_t line = text.find(tag, start) + 1;
        // The tag's length counts the line break before the line, hence the -1: the tag of the end
        // line has 5 characters, so its digits start 4 past the start of the line.
        text.replace(line + tag.size() - 1, 16,
                     hex(text::hash64(std::string_view(text).substr(start, line - start))));
        return text.find('\n', line) + 1;
    };
    // The inner call runs first and returns the start of the line after facts_end, from where the
    // hash of the last part is taken.
    rehash(rehash(tail, "\nfacts_end\t"), "\nend\t");
    return text;
}

TEST(BuildRecord, ReadsBackWhatItWrites) {
    const BuildRecord r = sample();
    const std::string text = format_record(r);
    EXPECT_EQ(parse_record(text), r);
    // Shows that rehashed() computes what format_record writes. Without this, a refusal in the
    // tests below could come from a wrong hash instead of the edit.
    EXPECT_EQ(rehashed(text), text);
    EXPECT_EQ(parse_record(format_record(BuildRecord{})), BuildRecord{});
}

// A record of many models is made and read in runs on several threads, as it is on one.
TEST(BuildRecord, ManyModelsReadBackOnSeveralThreads) {
    BuildRecord r = sample();
    const BuildRecord::Model first = r.models[0];
    r.models.clear();
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back(std::to_string(i).insert(0, 1, 'm'));
    for (const std::string& name : names) {
        BuildRecord::Model m = first;
        m.file = name + ".yaml";
        m.script = name + ".sql";
        // The name and the stamp, 1000 plus the model's place, differ from model to model, so runs
        // joined in the wrong order cannot compare equal.
        m.stamp = at(1000 + static_cast<std::int64_t>(r.models.size()));
        r.models.push_back(m);
    }
    std::string text;
    // The callback only appends and takes no lock, so the pieces have to reach it in order and one
    // at a time even with 4 threads.
    write_record_text(
        r, [&text](std::string_view piece) { text += piece; }, 4);
    EXPECT_EQ(text, format_record(r));
    EXPECT_EQ(parse_record(text, 4), r);
    // A fault in the last run of lines is seen as in the first.
    for (const std::string_view name : {"\tm0.sql", "\tm2999.sql"}) {
        std::string changed = text;
        // The hashes are made anew after this, so it has to be the path with .. in it that is
        // refused, by whichever run reads that line.
        changed.replace(changed.find(name), name.size(), "\t../m.sql");
        EXPECT_EQ(parse_record(rehashed(changed), 4), std::nullopt) << name;
    }
}

// A record that is not whole and of this form is none, so that the build does all its work.
TEST(BuildRecord, WhatIsNotAWholeRecordIsNone) {
    const std::string text = format_record(sample());
    // The head alone is a record without the models' facts and pieces, which a build with
    // nothing changed does not read.
    const std::size_t head = record_head_size(text);
    BuildRecord without = sample();
    for (BuildRecord::Model& m : without.models)
        m.facts = m.pieces = {};
    // Tries every shorter text, from the empty one to the one that lacks a single byte.
    for (std::size_t size = 0; size < text.size(); ++size) {
        if (size == head) {
            EXPECT_EQ(parse_record(text.substr(0, size)), without);
        } else {
            EXPECT_EQ(parse_record(text.substr(0, size)), std::nullopt) << size;
        }
    }
    // Changes the first match only and then mends the size and hashes, so the changed field itself
    // has to be refused. The new text may be longer or shorter, except in the first line, since
    // rehashed() writes the size at a fixed offset.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string changed = text;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return rehashed(changed.replace(at, from.size(), to));
    };
    struct Case {
        std::string_view name;
        std::string text;
    };
    // The four cases made without with() keep their old hashes: kustomer.sql is still a
    // well-formed name, so it is the hash that shows the change. The others have matching hashes
    // and break a rule of the form. Cutting the last script of line.yaml, for example, leaves one
    // script for the two dialects.
    const Case cases[] = {
        {"another form", with("morvane build record 2", "morvane build record 3")},
        {"text after the end", text + "model\t-\ta.yaml\ta.sql\t-\t0\t-\t0\n"},
        {"a byte changed since it was written",
         std::string(text).replace(text.find("customer.sql"), 1, "k")},
        {"a byte of the facts changed", std::string(text).replace(text.find("Customer"), 1, "K")},
        {"a byte of the pieces changed", std::string(text).replace(text.find("ia\t0"), 1, "a")},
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

// What the check takes of a model and where its table lies in the install scripts read back as
// they were written; texts that are not of that form are none.
TEST(BuildRecord, ReadsBackTheFactsAndPiecesOfAModel) {
    using Facts = check::ProjectCheck::Facts;
    // The entity's name holds a tab, which also parts the fields of the text, so it reads back
    // only if it is written in another form.
    Facts f;
    f.entity = "Order\tLine";
    f.entity_mark = {3, 9};
    f.errors = 1;
    f.warnings = 4;
    f.script = "order/line.sql";
    f.table =
        generators::TableNames{.table_name = "ORDER_LINE",
                               .columns = {"ID", "ORDER_ID"},
                               .primary_keys = {"ID"},
                               .primary_key_name = "PK_ORDER_LINE",
                               .foreign_keys = {{"FK_LINE_ORDER",
                                                 {"ORDER_ID", "ID"},
                                                 "ORDERS",
                                                 {"ID", "NO"},
                                                 generators::DeleteRule::cascade}},
                               .unique_keys = {{"UQ_ORDER_LINE_ORDER_ID", {"ORDER_ID"}}},
                               .check_names = {"", "CK_ORDER_LINE_ORDER_ID"},
                               .default_names = {"", ""},
                               .indexes = {{"IX_LINE_ORDER", "ORDER_LINE", {"ORDER_ID", "ID"}},
                                           {"IX_ORDER_LINE_ID", "ORDER_LINE", {"ID"}, true}}};
    f.attributes = {{{"BIGINT", "NUMBER(19)"}, true, {4, 5}},
                    {{"TEXT", "VARCHAR2(4000)"}, false, {5, 5}}};
    f.relationships = {{"Orders", {7, 5}, {0, 0}, false, {{8, 7}, {8, 12}}, {1, 0}}};
    f.unique_marks = {{5, 5}};
    f.unique_columns = {{1}};
    f.index_marks = {{12, 5}};
    f.index_absent = {2, {false, true, false, false, true, false}};
    EXPECT_EQ(read_facts(format_facts(f)), f);
    EXPECT_EQ(read_facts(format_facts(Facts{})), Facts{});
    const std::string text = format_facts(f);
    for (std::size_t size = 0; size < text.size(); ++size) {
        // Cuts fall just before a tab, so that whole fields are missing; a cut within a number
        // could leave a shorter number that still reads.
        if (text[size] == '\t') {
            EXPECT_EQ(read_facts(text.substr(0, size)), std::nullopt) << size;
        }
    }
    Facts short_of_columns = f;
    // The table still has its two columns, ID and ORDER_ID, but one attribute is left, and the two
    // counts have to agree.
    short_of_columns.attributes.pop_back();
    EXPECT_EQ(read_facts(format_facts(short_of_columns)), std::nullopt);
    Facts short_of_types = f;
    // The first attribute keeps two types and the second now has one.
    short_of_types.attributes[1].types.pop_back();
    EXPECT_EQ(read_facts(format_facts(short_of_types)), std::nullopt);

    const InstallPieces pieces{{schema::KeyPlace::in_table, schema::KeyPlace::after_tables,
                                schema::KeyPlace::outside_project},
                               {{{10, 100}, {200, 30}, {300, 40}, {0, 0}, {500, 33}},
                                {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}}};
    // The count passed in has to equal the number of range lists in the text, here 2; with 1 or 3
    // the same text is refused.
    EXPECT_EQ(read_pieces(format_pieces(pieces), 2), pieces);
    EXPECT_EQ(read_pieces(format_pieces(pieces), 1), std::nullopt);
    EXPECT_EQ(read_pieces(format_pieces(pieces), 3), std::nullopt);
    EXPECT_EQ(read_pieces("x" + format_pieces(pieces), 2), std::nullopt);
}

// A file written again within the same clock step can keep its stamp, so equal stamps prove
// nothing until they are older than that step.
TEST(BuildRecord, OnlyAnOldEnoughStampThatIsTheSameProvesAFileUnchanged) {
    BuildRecord r;
    r.step_ns = 4'000'000;
    r.written_ns = 1'000'000'000'500'000'000;
    // 10 ms before the record is more than the step of 4 ms, so the cases with this stamp turn on
    // the comparison alone. The half second in written_ns keeps it off a whole second, for which a
    // coarser rule holds at the end of the test.
    const std::int64_t old = r.written_ns - 10'000'000;
    struct Case {
        std::string_view name;
        fs::FileStamp recorded;
        fs::FileStamp now;
        bool unchanged;
    };
    fs::FileStamp inode_changed = at(old);
    // Size, modification time and inode stay equal, as when a file is rewritten and its
    // modification time set back; the change time still tells.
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
    // step_ns is still 4 ms, yet one second back is not enough for a stamp on a whole second;
    // three seconds back is.
    EXPECT_FALSE(unchanged(r, at(r.written_ns - 1'000'000'000), at(r.written_ns - 1'000'000'000)));
    EXPECT_TRUE(unchanged(r, at(r.written_ns - 3'000'000'000), at(r.written_ns - 3'000'000'000)));
}

}  // namespace
}  // namespace morvane::cli
