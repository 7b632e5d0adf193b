/*
 * Checks how parse_text turns YAML text into a LogicalModel: defaults, the truth rule, the order
 * of checks, and the messages and positions of failures. Most tests walk a table of inputs and
 * compare strings: failure turns a thrown Error into its formatted message, and the show overloads
 * print a field together with its kind. Where a message depends on the loader, the expected text
 * is built from yaml::load, so those tests follow the loader's wording. The last two tests pass
 * the parsed model on to check_text_fields, which judges subject areas separately from parsing.
 */
#include "parser/model_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "error.hpp"
#include "parser/text_field.hpp"
#include "support/support.hpp"
#include "yaml/loader.hpp"

namespace morvane::parser {
namespace {

constexpr std::string_view k_entity = "Model must include a non-empty 'entity' field";
constexpr std::string_view k_attribute = "Each attribute must be a mapping";
constexpr std::string_view k_relationship = "Each relationship must be a mapping";

LogicalModel parse(std::string_view text) {
    return parse_text(text);
}

// The message parse_text fails with, or "" when it succeeds.
std::string failure(std::string_view text) {
    // Catches only Error; an exception of another type leaves the helper, and the test framework
    // reports it as a failure of the calling test.
    try {
        parse(text);
    } catch (const Error& e) {
        return format_error(e);
    }
    return "";
}

// A value with its kind, so that a number 42 and the text "42" read differently.
std::string show(const yaml::Value& v) {
    switch (v.kind) {
        case yaml::Kind::null:
            return "null";
        case yaml::Kind::text:
            // The text is put between quotes without escaping, so a line break inside it appears
            // as a real line break in the expected strings.
            return '"' + v.scalar + '"';
        case yaml::Kind::boolean:
            return v.boolean ? "boolean true" : "boolean false";
        case yaml::Kind::integer:
            // Numbers and timestamps print the scalar text stored in the value, not a converted
            // number, so the expected strings hold the spelling from the YAML.
            return "integer " + v.scalar;
        case yaml::Kind::floating:
            return "floating " + v.scalar;
        case yaml::Kind::timestamp:
            return "timestamp " + v.scalar;
        case yaml::Kind::binary:
            return "binary";
        case yaml::Kind::sequence:
            // Collections show only their size: [a, b] reads as "sequence of 2", whatever its
            // entries are.
            return "sequence of " + std::to_string(v.size());
        case yaml::Kind::mapping:
            return "mapping of " + std::to_string(v.size());
    }
    // Reached only when kind matches none of the cases above; the switch has no default, so
    // compilers can warn about an enumerator that is added but not handled.
    return "?";
}

// required and primary_key are plain bools by now and print bare, while the other fields are still
// YAML values and go through show, which keeps null, "" and 42 apart. The mark is not printed, so
// tests that care about positions check it themselves.
std::string show(const Attribute& a) {
    return "name=" + show(a.name) + " type=" + show(a.type) +
           " required=" + (a.required ? "true" : "false") + " length=" + show(a.length) +
           " primary_key=" + (a.primary_key ? "true" : "false") +
           " description=" + show(a.description);
}

std::string show(const Relationship& r) {
    return "entity=" + show(r.entity) + " type=" + show(r.type) +
           " source_attribute=" + show(r.source_attribute) +
           " target_attribute=" + show(r.target_attribute);
}

// Both members only refer to text owned elsewhere. The tables fill them from string literals,
// which live as long as the program; a string built on the spot would leave them dangling.
struct Case {
    std::string_view in;
    std::string_view want;
};

TEST(ParseText, EmptyOrFalseDocumentsReadAsAnEmptyMapping) {
    const std::string_view cases[] = {
        "", "# only a comment\n", "---\n", "~", "null", "false", "0", "0.0", "\"\"", "[]", "{}",
    };
    // The whole message is compared with the bare text: a document that counts as empty gives no
    // line and column before it, unlike the mapping without an entity in a later test.
    for (std::string_view in : cases)
        EXPECT_EQ(failure(in), k_entity) << in;
}

TEST(ParseText, DocumentThatIsNoMappingFailsWithItsOwnMessage) {
    // A number or boolean fails here only when it counts as true: 5 and true are refused as
    // non-mappings, while 0 and false belong to the test above and are read as an empty mapping.
    const std::string_view cases[] = {"[Customer]", "Customer", "5", "true", "2024-01-31"};
    for (std::string_view in : cases) {
        const std::string want =
            "1:1: The model must be a mapping of keys such as 'entity' and "
            "'attributes', not " +
            yaml::describe(yaml::load(in));
        EXPECT_EQ(failure(in), want) << in;
    }
}

TEST(ParseText, EntityIsKeptExactlyAsWritten) {
    // Keeping the value as written includes outer spaces and the final line break of a block text.
    // The number-like 2024 passes only because quotes or !!str make it a text; keys are
    // case-sensitive, so Entity does not compete with entity.
    const Case cases[] = {
        {"entity: Customer", "Customer"},
        {"entity: \"  Customer \"", "  Customer "},
        {"entity: \"2024\"", "2024"},
        {"entity: !!str 2024", "2024"},
        {"entity: |\n  Customer\n", "Customer\n"},
        {"entity: \"\\u200BCustomer\"", "\u200BCustomer"},  // zero width space is no white space
        {"entity: Kunde\nentity: Customer", "Customer"},    // the last value wins
        {"Entity: Kunde\nentity: Customer", "Customer"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            got = parse(c.in).entity_name;
        } catch (const Error& e) {
            // The error text becomes the result, so the comparison below fails with a readable
            // reason and the remaining cases still run.
            got = "error: " + format_error(e);
        }
        EXPECT_EQ(got, c.want) << c.in;
    }
}

// At the entity's value, or where the mapping that lacks it starts.
TEST(ParseText, EntityMustBeTextThatIsNotBlank) {
    const Case cases[] = {
        {"description: no entity", "1:1"},
        {"# the entity\n\nEntity: Customer", "3:1"},
        {"entity:", "1:8"},
        {"entity: ~", "1:9"},
        {"entity: \"\"", "1:9"},
        {"entity: \"   \"", "1:9"},
        {"entity: \"\\t\\n\\r\"", "1:9"},
        {"entity: \"\\u3000\\u2028\\u0085\"",
         "1:9"},  // ideographic space, line separator, next line
        {"entity: \"\\x1C\\x1D\\x1E\\x1F\"", "1:9"},
        {"entity: 2024", "1:9"},
        {"entity: 1.5", "1:9"},
        {"entity: yes", "1:9"},
        {"entity: 2024-01-31", "1:9"},
        {"entity: [Customer]", "1:9"},
        {"entity: {name: Customer}", "1:9"},
        {"entity: Customer\nentity:", "2:8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.in), std::string(c.want) + ": " + std::string(k_entity)) << c.in;
}

TEST(ParseText, EntityAloneGivesAnEmptyModel) {
    // The unread key does not make the parse fail, and lists that are absent come out empty.
    const LogicalModel m = parse("entity: Customer\nnotes: ignored\n");
    EXPECT_EQ(m.entity_name, "Customer");
    EXPECT_EQ(show(m.description), "null");
    EXPECT_TRUE(m.attributes.empty());
    EXPECT_TRUE(m.relationships.empty());
}

TEST(ParseText, AttributeFieldsTakeDefaultsOnlyWhenTheKeyIsAbsent) {
    // An absent type becomes "text" but "type: ~" stays null, and an absent name is "" while a
    // null one is null. Values of the wrong kind, such as a number as name or a list as length,
    // are kept rather than refused; only the two flags are reduced to true or false.
    const Case cases[] = {
        {"{}",
         "name=\"\" type=\"text\" required=false length=null primary_key=false description=null"},
        {"{name: id, type: identifier, required: true, length: 10, primary_key: yes, "
         "description: The key}",
         "name=\"id\" type=\"identifier\" required=true length=integer 10 primary_key=true "
         "description=\"The key\""},
        {"{name: ~, type: ~, required: ~, length: ~, primary_key: ~, description: ~}",
         "name=null type=null required=false length=null primary_key=false description=null"},
        {"{name: '', type: ''}",
         "name=\"\" type=\"\" required=false length=null primary_key=false description=null"},
        {"{name: 42, type: yes, length: short, description: 2024-01-31}",
         "name=integer 42 type=boolean true required=false length=\"short\" primary_key=false "
         "description=timestamp 2024-01-31"},
        {"{name: [a, b], type: {x: 1}, length: [1, 2]}",
         "name=sequence of 2 type=mapping of 1 required=false length=sequence of 2 "
         "primary_key=false description=null"},
        {"{Name: id, nullable: false, required: false}",
         "name=\"\" type=\"text\" required=false length=null primary_key=false description=null"},
    };
    for (const Case& c : cases) {
        // Each input is a flow mapping placed after the dash, so it forms the single entry of the
        // list.
        const std::string text = "entity: E\nattributes:\n  - " + std::string(c.in) + "\n";
        const LogicalModel m = parse(text);
        ASSERT_EQ(m.attributes.size(), 1u) << c.in;
        EXPECT_EQ(show(m.attributes[0]), c.want) << c.in;
    }
}

TEST(ParseText, AttributeKeyWithoutValueIsNull) {
    // The block form of a null: both keys are present with nothing after the colon, so the default
    // "text" must not be used for type.
    const LogicalModel m = parse("entity: E\nattributes:\n  - name:\n    type:\n");
    ASSERT_EQ(m.attributes.size(), 1u);
    EXPECT_EQ(show(m.attributes[0]),
              "name=null type=null required=false length=null primary_key=false "
              "description=null");
}

TEST(ParseText, RequiredAndPrimaryKeyFollowTheTruthRule) {
    struct TruthCase {
        std::string_view in;
        bool want;
    };
    // False are null, the boolean false, zero in any of the listed spellings, and empty texts,
    // lists and mappings; the other inputs are true. So a quoted "false" is true because it is a
    // text that is not empty, and n is true because it reads as text, whereas no and off read as
    // booleans.
    const TruthCase cases[] = {
        {"true", true},   {"yes", true},   {"On", true},     {"\"false\"", true},
        {"\"no\"", true}, {"'0'", true},   {"n", true},      {"N", true},
        {"2", true},      {"-1", true},    {"0.5", true},    {".nan", true},
        {".inf", true},   {"[x]", true},   {"{a: 1}", true}, {"2024-01-31", true},
        {"false", false}, {"no", false},   {"off", false},   {"OFF", false},
        {"0", false},     {"-0", false},   {"00", false},    {"0x0", false},
        {"0.0", false},   {"\"\"", false}, {"[]", false},    {"{}", false},
        {"~", false},     {"", false},
    };
    for (const TruthCase& c : cases) {
        const std::string v(c.in);
        // The same value goes into both flags, so one pass checks that they follow one rule. An
        // empty input leaves the key without a value, which is null and thus false.
        const LogicalModel m =
            parse("entity: E\nattributes:\n  - required: " + v + "\n    primary_key: " + v + "\n");
        ASSERT_EQ(m.attributes.size(), 1u) << c.in;
        EXPECT_EQ(m.attributes[0].required, c.want) << c.in;
        EXPECT_EQ(m.attributes[0].primary_key, c.want) << c.in;
    }
}

TEST(ParseText, RelationshipFieldsTakeDefaultsOnlyWhenTheKeyIsAbsent) {
    // Defaults differ by field: entity falls back to "", type to "one-to-many", and the two
    // attribute names to null. As with attributes, an explicit null replaces the default, and the
    // unread key cardinality does not disturb the entry.
    const Case cases[] = {
        {"{}", "entity=\"\" type=\"one-to-many\" source_attribute=null target_attribute=null"},
        {"{entity: Customer}",
         "entity=\"Customer\" type=\"one-to-many\" source_attribute=null target_attribute=null"},
        {"{entity: Customer, type: ~}",
         "entity=\"Customer\" type=null source_attribute=null target_attribute=null"},
        {"{entity: Order, type: many-to-one, source_attribute: order_id, target_attribute: id}",
         "entity=\"Order\" type=\"many-to-one\" source_attribute=\"order_id\" "
         "target_attribute=\"id\""},
        {"{entity: ~, type: '', source_attribute: 7, target_attribute: [id], cardinality: 1}",
         "entity=null type=\"\" source_attribute=integer 7 target_attribute=sequence of 1"},
    };
    for (const Case& c : cases) {
        const std::string text = "entity: E\nrelationships:\n  - " + std::string(c.in) + "\n";
        const LogicalModel m = parse(text);
        ASSERT_EQ(m.relationships.size(), 1u) << c.in;
        EXPECT_EQ(show(m.relationships[0]), c.want) << c.in;
    }
}

// attributes and relationships are walked by the same rules, each with its own message.
struct ListKey {
    std::string_view key;
    // Expected when an entry is not a mapping, or when the value in place of the list is a text or
    // a mapping that is not empty.
    std::string_view message;
    // The singular word that the message about values that cannot be walked uses for one entry.
    std::string_view entry_name;
};
const ListKey k_list_keys[] = {
    {"attributes", k_attribute, "attribute"},
    {"relationships", k_relationship, "relationship"},
};

TEST(ParseText, EmptyOrFalseListsGiveNoEntries) {
    // These are the values the truth rule counts as false, so even 0 or an empty mapping stands
    // for an empty list instead of raising an error about its kind.
    const std::string_view values[] = {"", "~", "[]", "{}", "\"\"", "false", "no", "0", "0.0"};
    for (const ListKey& k : k_list_keys) {
        for (std::string_view v : values) {
            const std::string text = "entity: E\n" + std::string(k.key) + ": " + std::string(v);
            const LogicalModel m = parse(text);
            // Both lists are checked for either key, as the one that is not named must be empty
            // too.
            EXPECT_TRUE(m.attributes.empty()) << text;
            EXPECT_TRUE(m.relationships.empty()) << text;
        }
    }
}

// At the first entry that is not a mapping, or at the value in place of the list.
TEST(ParseText, EntriesThatAreNoMappingFail) {
    struct Value {
        std::string_view value;
        std::size_t line;
        std::size_t column;  // on line 2, counted from the end of the key
    };
    // A text or mapping in place of the list is reported at its own start, while a bad entry is
    // reported where that entry starts. Good entries before it are passed over: in "[{}, 5]" the
    // position is that of the 5. Null entries count as bad too, and one with nothing after its
    // dash is placed just behind the dash.
    const Value values[] = {
        {"[id]", 2, 3},         {"id", 2, 2},
        {"\" \"", 2, 2},        {"{id: {type: identifier}}", 2, 2},
        {"\n  -\n", 3, 4},      {"\n  - {name: a}\n  - b\n", 4, 5},
        {"[{}, [name]]", 2, 7}, {"[{}, 5]", 2, 7},
        {"[~]", 2, 3},          {"[yes]", 2, 3},
    };
    for (const ListKey& k : k_list_keys) {
        for (const Value& v : values) {
            const std::string text =
                "entity: E\n" + std::string(k.key) + ": " + std::string(v.value);
            const std::size_t column = v.line == 2 ? k.key.size() + 1 + v.column : v.column;
            EXPECT_EQ(failure(text), std::to_string(v.line) + ":" + std::to_string(column) + ": " +
                                         std::string(k.message))
                << text;
        }
    }
}

TEST(ParseText, ListValuesThatCannotBeWalkedFailWithTheirOwnMessage) {
    // These are numbers, a boolean and a date that count as true, so they are neither taken for an
    // empty list nor given the message for a bad entry, as a text such as id is.
    const std::string_view values[] = {"5", "-0.5", ".inf", "true", "2024-01-31"};
    for (const ListKey& k : k_list_keys) {
        for (std::string_view v : values) {
            const std::string value(v);
            const std::string text = "entity: E\n" + std::string(k.key) + ": " + value;
            const std::string want =
                "2:" + std::to_string(k.key.size() + 3) + ": '" + std::string(k.key) +
                "' must be a list of " + std::string(k.entry_name) + " mappings, one per " +
                std::string(k.entry_name) + ", not " + yaml::describe(yaml::load(value));
            EXPECT_EQ(failure(text), want) << text;
        }
    }
}

TEST(ParseText, ChecksRunInTheirOrder) {
    struct Case {
        std::string_view in;
        // Owns its text, unlike the Case outside this test, because the expected messages are
        // joined at run time and a view of such a temporary would dangle.
        std::string want;
    };
    const std::string entity = "1:1: " + std::string(k_entity);
    const Case cases[] = {
        {"attributes: [id]\nrelationships: [x]\n", entity},
        {"relationships: [x]\nattributes: [id]\nentity: E\n", "2:14: " + std::string(k_attribute)},
        {"entity: E\nattributes: [{name: id}]\nrelationships: [x]\n",
         "3:17: " + std::string(k_relationship)},
        {"entity: ''\nattributes: 5\n", "1:9: " + std::string(k_entity)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.in), c.want) << c.in;
}

TEST(ParseText, YamlErrorsKeepTheLoadersMessage) {
    const std::string_view cases[] = {
        "entity: A\n---\nentity: B\n",
        "entity: [Customer\n",
        "entity: Customer\n  bad: indent\n",
        "entity: \x01\n",
        "? [a]\n: b\n",
        "entity: !!nosuchtype x\n",
    };
    for (std::string_view in : cases) {
        // Stays in place if the loader accepts the text, so the final check exposes a case that no
        // longer tests an error.
        std::string want = "no error from the loader";
        try {
            yaml::load(in);
        } catch (const Error& e) {
            want = format_error(e);
        }
        EXPECT_EQ(failure(in), want) << in;
        EXPECT_NE(want, "no error from the loader") << in;
    }
}

TEST(ParseText, KeepsFileOrderAndTheDescription) {
    // The keys stand in an unusual order, with relationships first and the entity after the
    // description, to show that the order of root keys does not matter while entries keep theirs.
    const LogicalModel m = parse(R"(
relationships:
  - entity: Customer
  - entity: Product
    type: many-to-one
description: Orders placed by customers
entity: Order
attributes:
  - name: order_id
    primary_key: true
  - name: customer_id
  - name: placed_at
    type: timestamp
    required: yes
)");
    EXPECT_EQ(m.entity_name, "Order");
    EXPECT_EQ(show(m.description), "\"Orders placed by customers\"");
    ASSERT_EQ(m.attributes.size(), 3u);
    EXPECT_EQ(show(m.attributes[0].name), "\"order_id\"");
    EXPECT_TRUE(m.attributes[0].primary_key);
    EXPECT_EQ(show(m.attributes[1].name), "\"customer_id\"");
    EXPECT_EQ(show(m.attributes[2]),
              "name=\"placed_at\" type=\"timestamp\" required=true length=null "
              "primary_key=false description=null");
    ASSERT_EQ(m.relationships.size(), 2u);
    EXPECT_EQ(show(m.relationships[0].entity), "\"Customer\"");
    EXPECT_EQ(show(m.relationships[1]),
              "entity=\"Product\" type=\"many-to-one\" source_attribute=null "
              "target_attribute=null");
}

TEST(ParseText, AnchorsAndMergeKeysFeedTheEntries) {
    const LogicalModel m = parse(R"(
entity: Order
attributes:
  - &key {name: id, type: identifier, primary_key: true}
  - <<: *key
    name: other_id
    primary_key: false
)");
    ASSERT_EQ(m.attributes.size(), 2u);
    // The second entry takes only type from the merged mapping; its own name and primary_key win
    // over the merged ones, so it is not a primary key although the first entry is.
    EXPECT_EQ(show(m.attributes[1]),
              "name=\"other_id\" type=\"identifier\" required=false length=null "
              "primary_key=false description=null");
}

TEST(ParseText, RootDescriptionIsKeptAsRead) {
    // The root description may be of any kind here, and a null, a date or a list is stored without
    // conversion. The block text keeps both line breaks, which show prints as they are.
    const Case cases[] = {
        {"entity: E\ndescription:", "null"},
        {"entity: E\ndescription: 2024-01-31", "timestamp 2024-01-31"},
        {"entity: E\ndescription: [a]", "sequence of 1"},
        {"entity: E\ndescription: |\n  two\n  lines\n", "\"two\nlines\n\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(parse(c.in).description), c.want) << c.in;
}

TEST(ParseText, NotesKeysItDoesNotReadAndTruthValuesThatAreNoBooleans) {
    const LogicalModel m = parse(R"(entity: A
colour: blue
attributes:
  - {name: a, lenght: 2, required: maybe, primary_key: true}
  - {name: b, required: 0, primary_key: "no"}
  - {name: c, required: ~, 5: x}
relationships:
  - {entity: B, target: id}
)");
    std::string notes;
    for (const ReaderNote& n : m.notes) {
        notes += n.kind == ReaderNote::Kind::unknown_key ? "key " : "truth ";
        // The section prints as the number of its enumerator, so reordering the enum would change
        // the expected text. In the results 0 goes with root keys, 1 with attributes and 2 with
        // relationships, followed by the entry's index counted from 0.
        notes += std::to_string(static_cast<int>(n.section)) + "/" + std::to_string(n.index) + " " +
                 std::string(n.field) + (n.field.empty() ? "" : "=") + show(n.value) + " at " +
                 std::to_string(n.value.mark.line) + ":" + std::to_string(n.value.mark.column) +
                 "\n";
    }
    // For an unknown key the noted value is the key itself, at its own position, and field is
    // empty. Within an entry, unknown keys come before truth values: in the third attribute the
    // key at column 28 is listed ahead of the null at column 25. A real boolean such as
    // "primary_key: true" leaves no note, whereas 0 does, though both can be judged by the truth
    // rule.
    EXPECT_EQ(notes,
              "key 0/0 \"colour\" at 2:1\n"
              "key 1/0 \"lenght\" at 4:15\n"
              "truth 1/0 required=\"maybe\" at 4:36\n"
              "truth 1/1 required=integer 0 at 5:25\n"
              "truth 1/1 primary_key=\"no\" at 5:41\n"
              "key 1/2 integer 5 at 6:28\n"
              "truth 1/2 required=null at 6:25\n"
              "key 2/0 \"target\" at 8:17\n");
    // Entries keep where they start, for messages about keys that they leave out.
    EXPECT_EQ(m.attributes[1].mark.line, 5u);
    // Column 5 is the opening brace after the dash, not the dash itself.
    EXPECT_EQ(m.attributes[1].mark.column, 5u);
    EXPECT_EQ(m.relationships[0].mark.line, 8u);
    // With known keys and real booleans only, the list of notes stays empty.
    EXPECT_EQ(parse("entity: A\nattributes: [{name: a, required: true}]\n").notes.size(), 0u);
}

// A model names its subject areas by one text or a list of them; the reader keeps the value as
// written, notes no unknown key, and the documentation takes each area once.
TEST(ParseText, ReadsTheSubjectAreasAsWritten) {
    const Case cases[] = {
        {"entity: A\n", ""},
        {"entity: A\nsubject_area:\n", ""},
        {"entity: A\nsubject_area: Sales\n", "Sales;"},
        {"entity: A\nsubject_area: [Sales, Billing, Sales, \"\"]\n", "Sales;Billing;"},
        {"entity: A\nsubject_area:\n  - Human Resources\n  - \"Sales & Marketing\"\n",
         "Human Resources;Sales & Marketing;"},
    };
    for (const Case& c : cases) {
        const LogicalModel m = parse(c.in);
        EXPECT_TRUE(m.notes.empty()) << c.in;
        // Asking for the subject area check must not throw for an absent or null value, for one
        // text, or for a list of texts, even if an entry is empty or repeated.
        EXPECT_NO_THROW(check_text_fields(m, {.subject_areas = true})) << c.in;
        // Areas are joined with a semicolon after each, so order and count show in one string:
        // Sales, Billing, Sales and "" give "Sales;Billing;", with the repeat and the empty text
        // dropped.
        std::string areas;
        for (std::string_view area : subject_areas(m))
            areas.append(area).append(";");
        EXPECT_EQ(areas, c.want) << c.in;
    }
}

TEST(CheckTextFields, RefusesSubjectAreasThatAreNotTextWhereAsked) {
    const Case cases[] = {
        {"entity: A\nsubject_area: 5\n",
         "2:15: 'subject_area' is the number 5, not text; quote it in the model file"},
        {"entity: A\nsubject_area: {a: b}\n",
         "2:15: 'subject_area' is a mapping, not text; quote it in the model file"},
        {"entity: A\nsubject_area: [Sales, 2024]\n",
         "2:23: an entry of 'subject_area' is the number 2024, not text; write each "
         "subject area as a text"},
    };
    for (const Case& c : cases) {
        const LogicalModel m = parse(c.in);
        // Parsing accepted these values, and the check without the flag lets them pass too; only a
        // caller that sets subject_areas gets the error.
        EXPECT_NO_THROW(check_text_fields(m, {})) << c.in;
        try {
            check_text_fields(m, {.subject_areas = true});
            // Runs only if the call above did not throw. It marks the test as failed without
            // ending it, so the other cases are still tried.
            ADD_FAILURE() << "no error for " << c.in;
        } catch (const Error& e) {
            // A single wrong value is reported at its own place, 2:15, and a wrong list entry at
            // the entry: 2024 stands at column 23, after the bracket and "Sales, ".
            EXPECT_EQ(format_error(e), c.want) << c.in;
        }
    }
}

}  // namespace
}  // namespace morvane::parser
