/*
 * Loads short YAML texts and compares the resulting values, marks and error messages with the
 * expected ones. Most tests are tables: load_dump turns a text into one line, either the picture
 * that dump draws of the value or the formatted error, and the loop compares that line with the
 * wanted one. A change to the form dump writes therefore touches the expectations of many tests at
 * once. Tests of marks, shared collections, truth and descriptions call the loader directly,
 * because the picture does not show those things.
 */
#include "yaml/loader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "error.hpp"
#include "support/support.hpp"

namespace morvane::yaml {
namespace {

// A compact picture of a value: texts in quotes, other scalars with their kind and the form
// written, collections in flow style.
std::string dump(const Value& v) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when Kind gains one. The return after the switch is reached only by a value that no
    // case names.
    switch (v.kind) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            // Both the value and its spelling are shown, so `No` gives `false(No)` and a lost
            // spelling fails a test.
            return std::string(v.boolean ? "true" : "false") + "(" + v.scalar + ")";
        case Kind::integer:
            return "int " + v.scalar;
        case Kind::floating:
            return "float " + v.scalar;
        case Kind::timestamp:
            return "time " + v.scalar;
        case Kind::text:
            return "\"" + v.scalar + "\"";
        case Kind::binary:
            return "binary " + v.scalar;
        case Kind::sequence: {
            std::string out = "[";
            // `out` starts with the bracket, so a size of 1 means that no item has been added and
            // no comma is due. An aliased list is written out in full wherever it is reached; the
            // picture cannot tell sharing from copying.
            for (const Value& item : *v.items)
                out += (out.size() > 1 ? ", " : "") + dump(item);
            return out + "]";
        }
        case Kind::mapping: {
            std::string out = "{";
            for (const Entry& e : *v.entries)
                out += (out.size() > 1 ? ", " : "") + dump(e.key) + ": " + dump(e.value);
            return out + "}";
        }
    }
    return "?";
}

// An error becomes text too, so one table loop serves both good and bad input. No picture from
// dump starts with `error: `, so a value cannot pass for a failure. Exceptions of other types are
// not caught and fail the test.
std::string load_dump(std::string_view text) {
    try {
        return dump(load(text));
    } catch (const Error& e) {
        return "error: " + format_error(e);
    }
}

// Both members are views, so they must refer to text that outlives the table, as string literals
// do.
struct Case {
    std::string_view in;
    std::string_view want;
};

TEST(YamlLoad, PlainScalarsTakeTheImplicitTypes) {
    // Near misses stand beside the forms they resemble, because a scalar that fits no type exactly
    // stays a text. `08` has a digit that octal lacks, `1:60` a base-60 part above 59, and `1.5e3`
    // an exponent without a sign. `0:0` is a text while `0:0.0` is a float. A date alone needs
    // two-digit months and days, so `2024-1-31` is a text, but with a time `2001-1-5 2:59:43` is
    // accepted. `<<` is special only as a key, so here it is a text.
    const Case cases[] = {
        {"~", "null"},
        {"null", "null"},
        {"Null", "null"},
        {"NULL", "null"},
        {"nULL", "\"nULL\""},
        {"[~, ]", "[null]"},
        {"a:", "{\"a\": null}"},
        {"y", "\"y\""},
        {"Y", "\"Y\""},
        {"n", "\"n\""},
        {"N", "\"N\""},
        {"tRUE", "\"tRUE\""},
        {"yES", "\"yES\""},
        {"oN", "\"oN\""},
        {"0", "int 0"},
        {"-0", "int -0"},
        {"+12", "int +12"},
        {"1_000", "int 1_000"},
        {"0b1010", "int 0b1010"},
        {"-0b1_0", "int -0b1_0"},
        {"0b12", "\"0b12\""},
        {"017", "int 017"},
        {"00", "int 00"},
        {"08", "\"08\""},
        {"0x1F", "int 0x1F"},
        {"0xff_ff", "int 0xff_ff"},
        {"0x", "\"0x\""},
        {"0xG", "\"0xG\""},
        {"190:20:30", "int 190:20:30"},
        {"-1:59", "int -1:59"},
        {"1:60", "\"1:60\""},
        {"0:0", "\"0:0\""},
        {"1234567890123456789012345678901234567890",
         "int 1234567890123456789012345678901234567890"},
        {"1.5", "float 1.5"},
        {"-1.5", "float -1.5"},
        {"1.", "float 1."},
        {".5", "float .5"},
        {"+.5", "float +.5"},
        {"1_0.0_1", "float 1_0.0_1"},
        {"1.5e+3", "float 1.5e+3"},
        {"-0.0e-3", "float -0.0e-3"},
        {"1.5e3", "\"1.5e3\""},
        {"1e+3", "\"1e+3\""},
        {".", "\".\""},
        {"1.2.3", "\"1.2.3\""},
        {"._5", "\"._5\""},
        {".inf", "float .inf"},
        {"-.Inf", "float -.Inf"},
        {"+.INF", "float +.INF"},
        {".nan", "float .nan"},
        {".NaN", "float .NaN"},
        {"-.nan", "\"-.nan\""},
        {".infinity", "\".infinity\""},
        {"190:20:30.15", "float 190:20:30.15"},
        {"0:0.0", "float 0:0.0"},
        {"2024-01-31", "time 2024-01-31"},
        {"2024-1-31", "\"2024-1-31\""},
        {"2024-01-31x", "\"2024-01-31x\""},
        {"2001-12-14t21:59:43.10-05:00", "time 2001-12-14t21:59:43.10-05:00"},
        {"2001-12-14 21:59:43.10 -5", "time 2001-12-14 21:59:43.10 -5"},
        {"2001-12-15T02:59:43.1Z", "time 2001-12-15T02:59:43.1Z"},
        {"2001-1-5 2:59:43", "time 2001-1-5 2:59:43"},
        {"2001-12-15 2:59", "\"2001-12-15 2:59\""},
        {"2001-12-15T02:59:43+", "\"2001-12-15T02:59:43+\""},
        {"Customer", "\"Customer\""},
        {"<<", "\"<<\""},
        {"=", "\"=\""},
        {"'yes'", "\"yes\""},
        {"\"12\"", "\"12\""},
        {"'~'", "\"~\""},
        {"''", "\"\""},
        {"|\n  12\n", "\"12\n\""},
        {">\n  true\n", "\"true\n\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), c.want) << c.in;
}

TEST(YamlLoad, BooleansAreExactlyTheEighteenSpellings) {
    // Nine spellings for each value make the eighteen. The single letters y and n and mixed forms
    // such as `tRUE` are absent: the table above expects them to stay texts.
    for (std::string_view word : {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON"})
        EXPECT_EQ(load_dump(word), "true(" + std::string(word) + ")") << word;
    for (std::string_view word : {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF"})
        EXPECT_EQ(load_dump(word), "false(" + std::string(word) + ")") << word;
}

TEST(YamlLoad, StandardTagsAreHonoured) {
    // A tag overrides what quotes or plain form would give: `!!int "12"` is a number and `! 12` a
    // text. Base64 may be broken over lines and may lack its padding, so `aGk` still gives `hi`. A
    // set becomes a mapping with null values. An omap also becomes a mapping, so its repeated `a`
    // keeps the first place and takes the last value, 3, whereas pairs stay a list and keep both.
    const Case cases[] = {
        {"!!str yes", "\"yes\""},
        {"!!str", "\"\""},
        {"!!str 12", "\"12\""},
        {"! 12", "\"12\""},
        {"! yes", "\"yes\""},
        {"!!int \"12\"", "int 12"},
        {"!<tag:yaml.org,2002:int> 0x10", "int 0x10"},
        {"!!float 1", "float 1"},
        {"!!float '1.5'", "float 1.5"},
        {"!!bool 'no'", "false(no)"},
        {"!!null ''", "null"},
        {"!!null ~", "null"},
        {"!!timestamp '2024-01-31'", "time 2024-01-31"},
        {"!!binary aGVsbG8=", "binary hello"},
        {"!!binary |\n  aGVs\n  bG8=\n", "binary hello"},
        {"!!binary aGk", "binary hi"},
        {"%TAG !e! tag:yaml.org,2002:\n---\n!e!int 7", "int 7"},
        {"!!seq [a]", "[\"a\"]"},
        {"!!map {a: 1}", "{\"a\": int 1}"},
        {"! [a]", "[\"a\"]"},
        {"!!set {? a, ? b, ? a}", "{\"a\": null, \"b\": null}"},
        {"!!omap [{a: 1}, {b: 2}, {a: 3}]", "{\"a\": int 3, \"b\": int 2}"},
        {"!!pairs [{a: 1}, {a: 2}]", "[{\"a\": int 1}, {\"a\": int 2}]"},
        {"{!!merge <<: {x: 1}, y: 2}", "{\"x\": int 1, \"y\": int 2}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), c.want) << c.in;
}

TEST(YamlLoad, TagErrorsSayWhatIsWrongWhere) {
    // The place is that of the node at fault, which may lie inside the tagged one: in `!!set {a:
    // 1}` it is the value at column 11, and in `!!omap [a]` the item at column 9. A single base64
    // character is refused because its 6 bits cannot fill a byte.
    const Case cases[] = {
        {"a: !foo x",
         "1:4: the tag !foo names no standard type; remove it or use a standard tag "
         "such as !!str"},
        {"!!value =",
         "1:1: the tag !!value names no standard type; remove it or use a standard "
         "tag such as !!str"},
        {"- !foo [a]",
         "1:3: the tag !foo names no standard type; remove it or use a standard tag "
         "such as !!str"},
        {"!!int abc", "1:1: \"abc\" is not a valid !!int"},
        {"!!int 1.5", "1:1: \"1.5\" is not a valid !!int"},
        {"!!float abc", "1:1: \"abc\" is not a valid !!float"},
        {"!!bool y", "1:1: \"y\" is not a valid !!bool"},
        {"!!null x", "1:1: \"x\" is not a valid !!null"},
        {"!!timestamp 2024-1-31", "1:1: \"2024-1-31\" is not a valid !!timestamp"},
        {"!!binary 'a?=='", "1:1: the !!binary value is not valid base64"},
        {"!!binary a", "1:1: the !!binary value is not valid base64"},
        {"!!binary aGk=x", "1:1: the !!binary value is not valid base64"},
        {"!!seq x", "1:1: the tag !!seq cannot be given to a scalar"},
        {"!!map [a]", "1:1: the tag !!map cannot be given to a list"},
        {"!!str {a: 1}", "1:1: the tag !!str cannot be given to a mapping"},
        {"a: !!merge <<", "1:4: the tag !!merge can only be given to a key"},
        {"!!set {a: 1}", "1:11: a !!set holds keys only, but this key is given the number 1"},
        {"!!omap [a]",
         "1:9: each item of a !!omap must be a mapping of one key to its value, not "
         "the text \"a\""},
        {"!!pairs [{a: 1, b: 2}]",
         "1:10: each item of a !!pairs must be a mapping of one key to its value, "
         "not a mapping"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), "error: " + std::string(c.want)) << c.in;
}

TEST(YamlLoad, AliasesMergeKeysAndRepeatedKeys) {
    // A repeated key keeps its first place and takes its last value. Keys written in the mapping
    // win over merged ones on either side of `<<`: both orders give y the value 3, and only the
    // order of the entries differs. In a list of merges the earlier mapping wins, so k is 1 for
    // `[*a, *b]`. Keys compare by value but show their first spelling: `1:00` is 60, and
    // 21:59:43.10 at -05:00 is 2:59:43.1 UTC on the next day. Kinds stay apart, so `"1"`, `1` and
    // `1.0` are three keys.
    const Case cases[] = {
        {"a: &x 1\nb: *x", "{\"a\": int 1, \"b\": int 1}"},
        {"a: &x [1, 2]\nb: *x", "{\"a\": [int 1, int 2], \"b\": [int 1, int 2]}"},
        {"a: &x 1\nb: &x 2\nc: *x", "{\"a\": int 1, \"b\": int 2, \"c\": int 2}"},
        // The anchor defined last wins, even inside a collection anchored with the same name.
        {"a: &x [&x 1, *x]\nb: *x", "{\"a\": [int 1, int 1], \"b\": int 1}"},
        {"a: 1\nb: 2\na: 3", "{\"a\": int 3, \"b\": int 2}"},
        {"a: 1\nb: 2\na: [x, {y: 1}]", "{\"a\": [\"x\", {\"y\": int 1}], \"b\": int 2}"},
        {"a: [x]\nb: 2\na: ", "{\"a\": null, \"b\": int 2}"},
        {"m: {a: 1, a: {b: 2, c: 3, b: 4}, d: 5}",
         "{\"m\": {\"a\": {\"b\": int 4, \"c\": int 3}, \"d\": int 5}}"},
        {"b: &b {x: 1, y: 2}\nm: {<<: *b, y: 3}",
         "{\"b\": {\"x\": int 1, \"y\": int 2}, \"m\": {\"x\": int 1, \"y\": int 3}}"},
        {"b: &b {x: 1, y: 2}\nm: {y: 3, <<: *b}",
         "{\"b\": {\"x\": int 1, \"y\": int 2}, \"m\": {\"y\": int 3, \"x\": int 1}}"},
        {"m: {<<: {x: 1}, z: 2}", "{\"m\": {\"x\": int 1, \"z\": int 2}}"},
        {"- &a {k: 1, a: 1}\n- &b {k: 2, b: 2}\n- {<<: [*a, *b]}",
         "[{\"k\": int 1, \"a\": int 1}, {\"k\": int 2, \"b\": int 2}, "
         "{\"k\": int 1, \"a\": int 1, \"b\": int 2}]"},
        // A second merge key is a repeated key: what it brings in wins over the first one.
        {"- &a {k: 1, a: 1}\n- &b {k: 2, b: 2}\n- {<<: *a, <<: *b}",
         "[{\"k\": int 1, \"a\": int 1}, {\"k\": int 2, \"b\": int 2}, "
         "{\"k\": int 2, \"a\": int 1, \"b\": int 2}]"},
        {"- &a {k: 1}\n- &b {<<: *a, j: 2}\n- {<<: *b, i: 3}",
         "[{\"k\": int 1}, {\"k\": int 1, \"j\": int 2}, {\"k\": int 1, \"j\": int 2, \"i\": int "
         "3}]"},
        {"- &a {k: 1}\n- {\"<<\": *a}", "[{\"k\": int 1}, {\"<<\": {\"k\": int 1}}]"},
        {"- &a {k: 1}\n- {<<: [], k: 2}", "[{\"k\": int 1}, {\"k\": int 2}]"},
        // Keys are the same key when they have the same kind and value.
        {"1: a\n0x1: b\n01: c\n0b1: d", "{int 1: \"d\"}"},
        {"60: a\n1:00: b", "{int 60: \"b\"}"},
        {"0: a\n-0: b\n00: c", "{int 0: \"c\"}"},
        {"yes: a\ntrue: b\nOff: c\nno: d", "{true(yes): \"b\", false(Off): \"d\"}"},
        {"~: a\nnull: b\n? \n: c", "{null: \"c\"}"},
        {"1.0: a\n1.00: b\n10.0e-1: c\n0:1.0: d", "{float 1.0: \"d\"}"},
        {".inf: a\n+.Inf: b\n-.inf: c", "{float .inf: \"b\", float -.inf: \"c\"}"},
        {"2001-12-14t21:59:43.10-05:00: a\n2001-12-15 2:59:43.1: b",
         "{time 2001-12-14t21:59:43.10-05:00: \"b\"}"},
        {"2001-12-15: a\n2001-12-15 0:00:00: b",
         "{time 2001-12-15: \"a\", time 2001-12-15 0:00:00: \"b\"}"},
        {"\"1\": a\n1: b\n1.0: c", "{\"1\": \"a\", int 1: \"b\", float 1.0: \"c\"}"},
        {"123456789012345678901234567890: a\n0x18EE90FF6C373E0EE4E3F0AD2: b",
         "{int 123456789012345678901234567890: \"b\"}"},
        {"? !!binary aGk=\n: a\n? !!binary aGk\n: b\n? hi\n: c",
         "{binary hi: \"b\", \"hi\": \"c\"}"},
        {"{a: 1, a: 2}", "{\"a\": int 2}"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890: "
         "a\n12345_67890123456789012345678901234567890123456789012345678901234567890: b",
         "{int 1234567890123456789012345678901234567890123456789012345678901234567890: \"b\"}"},
        {"&k a: 1\n*k : 2", "{\"a\": int 2}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), c.want) << c.in;
}

TEST(YamlLoad, RepeatedKeysInALargeMappingKeepFirstPlaceAndLastValue) {
    std::string text;
    constexpr int k_keys = 50000;
    for (int i = 0; i < k_keys; ++i)
        text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    // These two lines repeat keys that are already there, so the size must stay 50000. Keys were
    // written in number order, which puts key7 at index 7 and key49999 at the back; both must hold
    // the new texts in place of their numbers.
    text += "key7: last\nkey49999: final\n";
    const Value root = load(text);
    // The braces compile only because k_keys is a constant expression; an int variable would be a
    // narrowing error here.
    ASSERT_EQ(root.size(), std::size_t{k_keys});
    EXPECT_EQ(dump((*root.entries)[7].key) + ": " + dump((*root.entries)[7].value),
              "\"key7\": \"last\"");
    EXPECT_EQ(dump(root.entries->back().value), "\"final\"");
    EXPECT_EQ(dump(*root.find("key123")), "int 123");
}

TEST(YamlLoad, EmptyTextsAndByteOrderMark) {
    // A text without content loads as null instead of failing. The bytes C2 85 are a line break:
    // the first pair ends the comment, so that `a` is read as a key, and the second, inside
    // quotes, folds to a blank. The literals are split after such bytes because a following `a`
    // would be taken as one more hex digit.
    const Case cases[] = {
        {"", "null"},
        {"# only a comment\n", "null"},
        {"  \n\n", "null"},
        {"---\n", "null"},
        {"--- # comment\n...\n", "null"},
        {"\xEF\xBB\xBF"
         "a: 1",
         "{\"a\": int 1}"},
        {"\xEF\xBB\xBF", "null"},
        {"a: x\ty", "{\"a\": \"x\ty\"}"},
        {"# x\xC2\x85"
         "a: 'x\xC2\x85y'",
         "{\"a\": \"x y\"}"},
        {"%YAML 1.1\n---\na: 1\n", "{\"a\": int 1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), c.want) << c.in;
    // The byte-order mark takes up no column, so the mapping after it still starts at 1:1.
    EXPECT_EQ(load("\xEF\xBB\xBF"
                   "a: 1")
                  .mark.line,
              1u);
    EXPECT_EQ(load("\xEF\xBB\xBF"
                   "a: 1")
                  .mark.column,
              1u);
}

TEST(YamlLoad, MarksPointAtNodesAndAliases) {
    const Value root = load("a: &x [1]\nb:\n  - *x\n");
    const Value& b = *root.find("b");
    EXPECT_EQ(b.mark.line, 3u);
    EXPECT_EQ(b.mark.column, 3u);
    const Value& alias = (*b.items)[0];
    EXPECT_EQ(alias.mark.line, 3u);
    EXPECT_EQ(alias.mark.column, 5u);
    EXPECT_EQ(alias.items.get(), root.find("a")->items.get());
}

TEST(YamlLoad, ErrorsGiveLineColumnAndProblem) {
    // Columns count characters and U+2028 ends a line, so in the first case the control character
    // is at 2:4. An unclosed `[a, b` is reported past the end of its only line, at 2:1, and the
    // message adds where the list began. A fault in a merge list points at the item: `[y]` is at
    // column 18. After `...` a plain `b: 2` gives another message than `---`, which starts a
    // second document.
    const Case cases[] = {
        {"\xC3\xA9\xE2\x80\xA8\xC3\xA9: \x01",
         "2:4: control characters are not allowed (found U+0001)"},
        {"a:\n  - b\n c: d",
         "3:2: did not find expected key (while parsing a block mapping starting "
         "at line 1, column 1)"},
        {"[a, b",
         "2:1: did not find expected ',' or ']' (while parsing a flow "
         "sequence starting at line 1, column 1)"},
        {"a: 1\n---\nb: 2",
         "2:1: a second document starts here, but the file can hold only one; "
         "remove it or move it to a file of its own"},
        {"a: 1\n...\nb: 2", "3:1: did not find expected <document start>"},
        {"a: 1\n...\n--- b",
         "3:1: a second document starts here, but the file can hold only one; "
         "remove it or move it to a file of its own"},
        {"---\n---\n",
         "2:1: a second document starts here, but the file can hold only one; "
         "remove it or move it to a file of its own"},
        {"a: x\x07y", "1:5: control characters are not allowed (found U+0007)"},
        {"a: 1\r\nb: \x01", "2:4: control characters are not allowed (found U+0001)"},
        {"a: \xC3\xA9\x7F", "1:5: control characters are not allowed (found U+007F)"},
        {"a: \xC2\x80", "1:4: control characters are not allowed (found U+0080)"},
        {std::string_view("a: \0", 4), "1:4: control characters are not allowed (found U+0000)"},
        {"a: \xFF", "1:4: invalid leading UTF-8 octet (found byte 0xFF)"},
        {"? [a]\n: 1",
         "1:3: a list or a mapping cannot be used as a key; use a text, a number or "
         "another scalar"},
        {"{[a]: 1}",
         "1:2: a list or a mapping cannot be used as a key; use a text, a number or "
         "another scalar"},
        {"a: &x [1]\n*x : 2",
         "2:1: a list or a mapping cannot be used as a key; use a text, a number or "
         "another scalar"},
        {"a: *x", "1:4: the alias *x names no anchor defined before it"},
        {"a: &x [*x]",
         "1:8: the alias *x stands inside the collection that it names; a "
         "collection cannot contain itself"},
        {"a: {<<: 1}",
         "1:9: a merge key (<<) takes a mapping or a list of mappings, not the "
         "number 1"},
        {"a: {<<: }",
         "1:9: a merge key (<<) takes a mapping or a list of mappings, not an empty "
         "value"},
        {"a: {<<: [{x: 1}, [y]]}",
         "1:18: a merge key (<<) takes a mapping or a list of mappings, but this "
         "item of its list is a list"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load_dump(c.in), "error: " + std::string(c.want)) << c.in;
}

TEST(YamlLoad, CommonMistakesGetPlainWords) {
    const std::string colon =
        "found a colon that cannot start a value here: put a blank after the colon of each key "
        "(\"name: value\", not \"name:value\"), and quote a text that holds \": \"";
    const std::string tab =
        "found a tab character where indentation is expected; indent with spaces";
    const std::string unclosed =
        "the quoted text that starts here is never closed; end it with the same quote mark";
    struct Mistake {
        std::string_view in;
        // This one owns its text, unlike Case, because it is joined at run time from a place and a
        // message; a view would refer to a temporary that is gone before the loop reads it.
        std::string want;
    };
    // The place may come after the mistake. Without a blank, `entity:Customer` is a plain text
    // that runs on into the next line, so the colon reported is the one after `attributes`, at
    // 2:11. An unclosed quote is the reverse: the message points back at the opening mark, at 2:4
    // in the last case, not at the end of the text where the scan stops.
    const Mistake cases[] = {
        {"a: b: c", "1:5: " + colon},
        {"\xC3\xA9: b: c", "1:5: " + colon},
        {"entity:Customer\nattributes: []\n", "2:11: " + colon},
        {"a:\n\t- b\n", "2:1: " + tab},
        {"a:\n  - b: c\n\td: e\n", "3:1: " + tab},
        // Lines end where the scanner ends them, so the tab is found on its own line.
        {"a:\r\t- b\r", "2:1: " + tab},
        {"a:\r\n  - b: c\r\td: e\r", "3:1: " + tab},
        {"a:\xC2\x85\t- b\n", "2:1: " + tab},
        {"a:\xE2\x80\xA8  - b: c\xE2\x80\xA9\td: e\n", "3:1: " + tab},
        // A tab elsewhere keeps the parser's words.
        {"a: [b,\t\tc\n",
         "2:1: did not find expected ',' or ']' (while parsing a "
         "flow sequence starting at line 1, column 4)"},
        {"\"abc", "1:1: " + unclosed},
        {"a: 1\nb: 'x\n  y\n", "2:4: " + unclosed},
    };
    for (const Mistake& c : cases)
        EXPECT_EQ(load_dump(c.in), "error: " + c.want) << c.in;
}

TEST(YamlTruth, FollowsTheTruthRule) {
    struct TruthCase {
        std::string_view in;
        bool want;
    };
    // Null, false, zero in any numeric form and empty texts, binaries or collections are false. A
    // text is judged by its length alone, so `'false'` and `'0'` are true, and so is `0:0`, which
    // loads as a text, while the float `0:0.0` is false. `[~]` is true because it has an item.
    // `1.0e-400` is true although a double would round it to zero, so the result cannot rest on a
    // conversion to double.
    const TruthCase cases[] = {
        {"", false},      {"~", false},         {"false", false},        {"No", false},
        {"off", false},   {"0", false},         {"-0", false},           {"00", false},
        {"0x0", false},   {"0b0", false},       {"0.0", false},          {"-0.0e+3", false},
        {".0", false},    {"0:0.0", false},     {"!!float 0", false},    {"''", false},
        {"[]", false},    {"{}", false},        {"!!binary ''", false},  {"true", true},
        {"yes", true},    {"1", true},          {"0x10", true},          {"-1", true},
        {"0.5", true},    {"1:0", true},        {".inf", true},          {"-.inf", true},
        {".nan", true},   {"2024-01-31", true}, {"'false'", true},       {"'no'", true},
        {"'0'", true},    {"n", true},          {"0:0", true},           {"[x]", true},
        {"{a: 1}", true}, {"[~]", true},        {"!!binary aGk=", true}, {"1.0e-400", true},
    };
    for (const TruthCase& c : cases)
        EXPECT_EQ(is_truthy(load(c.in)), c.want) << c.in;
    // These values are built in code and never had a spelling in a file; the same rule must hold
    // for them.
    EXPECT_FALSE(is_truthy(Value::make_null()));
    EXPECT_FALSE(is_truthy(Value::make_text("")));
    EXPECT_FALSE(is_truthy(Value::make_boolean(false)));
    EXPECT_FALSE(is_truthy(Value::make_sequence({})));
    EXPECT_FALSE(is_truthy(Value::make_mapping({})));
    EXPECT_TRUE(is_truthy(Value::make_text("x")));
    EXPECT_TRUE(is_truthy(Value::make_boolean(true)));
}

TEST(YamlDescribe, NamesTheValueForAMessage) {
    // A boolean's spelling is added when it is not plain `true` or `false`, so that `No` can be
    // recognised in the file. Numbers appear as written. Dates and timestamps share one kind, and
    // the presence of a time decides the word. Texts are quoted with their control characters
    // escaped, which keeps a message on one line.
    const Case cases[] = {
        {"No", "the boolean false (written \"No\")"},
        {"ON", "the boolean true (written \"ON\")"},
        {"true", "the boolean true"},
        {"2024", "the number 2024"},
        {"-1.5e+3", "the number -1.5e+3"},
        {"2024-01-31", "the date 2024-01-31"},
        {"2024-01-31 10:00:00", "the timestamp 2024-01-31 10:00:00"},
        {"~", "an empty value"},
        {"", "an empty value"},
        {"[1]", "a list"},
        {"{a: 1}", "a mapping"},
        {"x", "the text \"x\""},
        {"'say \"hi\"\\'", "the text \"say \\\"hi\\\"\\\\\""},
        {"|\n  a\n  \tb\n", "the text \"a\\n\\tb\\n\""},
        {"\"\\x01\"", "the text \"\\x01\""},
        {"!!binary aGk=", "binary data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(load(c.in)), c.want) << c.in;
    // A boolean made in code has no spelling to report, so the part in brackets is left out.
    EXPECT_EQ(describe(Value::make_boolean(false)), "the boolean false");
}

}  // namespace
}  // namespace morvane::yaml
