/*
 * Checks how Naming turns a logical model into the names of a table, its columns, keys and
 * indexes, and which models it refuses. Models come either from the fixture builders, when only
 * the names or the wording of an error matter, or from YAML text, when the error must also give a
 * line and column. Abbreviations and the naming standard are passed to the constructor, and
 * names() then does the work for one model. Refusals are expected as an Error whose message tells
 * the user what to change.
 */
#include "generators/naming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error.hpp"
#include "generators/fixture.hpp"
#include "generators/postgres.hpp"
#include "support/support.hpp"
#include "support/tables.hpp"

namespace morvane::generators {
namespace {

using namespace fixture;

// Compares the whole struct, so an unexpected extra name fails as well. The camel-case fullName
// becomes FULL_NAME, and the blank and the hyphen in "email address" and "is-active" become
// underscores. The Segment relationship gives no target, so its foreign key refers to ID.
TEST(Naming, WorkedExampleNames) {
    // The check and default names are lists of seven empty strings, one place for each attribute,
    // not empty lists. The unique keys are left out of the initialiser and are therefore expected
    // to be empty.
    const TableNames want{
        .table_name = "CUSTOMER",
        .columns = {"CUSTOMER_ID", "FULL_NAME", "EMAIL_ADDRESS", "IS_ACTIVE", "COUNTRY_CODE",
                    "SEGMENT_ID", "CREATED_AT"},
        .primary_keys = {"CUSTOMER_ID"},
        .primary_key_name = "PK_CUSTOMER",
        .foreign_keys = {{"FK_CUSTOMER_COUNTRY", {"COUNTRY_CODE"}, "COUNTRY", {"CODE"}},
                         {"FK_CUSTOMER_SEGMENT", {"SEGMENT_ID"}, "SEGMENT", {"ID"}}},
        .check_names = std::vector<std::string>(7),
        .default_names = std::vector<std::string>(7),
        .indexes = {{"IX_CUSTOMER_COUNTRY", "CUSTOMER", {"COUNTRY_CODE"}},
                    {"IX_CUSTOMER_SEGMENT", "CUSTOMER", {"SEGMENT_ID"}}},
    };
    EXPECT_EQ(Naming().names(customer_model()), want);
}

// Without a standard the prefixes are PK_, FK_ and IX_, with no suffix. The foreign key and the
// index share the middle part, made of the table and the related table.
TEST(Naming, DefaultNaming) {
    const TableNames names = Naming().names(customer_to_country());
    EXPECT_EQ(names.primary_key_name, "PK_CUSTOMER");
    EXPECT_EQ(names.foreign_keys[0].name, "FK_CUSTOMER_COUNTRY");
    EXPECT_EQ(names.indexes[0].name, "IX_CUSTOMER_COUNTRY");
}

// Goes through the finished PostgreSQL script, which shows that the names reach the statements
// too. Affixes are upper-cased with the rest: idx_, CUSTOMER_COUNTRY and _i give
// IDX_CUSTOMER_COUNTRY_I.
TEST(Naming, NamingStandard) {
    const NamingStandard naming{
        .primary_key = {"pk_", ""}, .foreign_key = {"FK_", "_fk"}, .index = {"idx_", "_i"}};
    EXPECT_EQ(testing::script_of(k_postgres, customer_to_country(), Naming({}, naming)),
              R"(CREATE TABLE CUSTOMER (
    CUSTOMER_ID BIGINT NOT NULL,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_ID),
    CONSTRAINT FK_CUSTOMER_COUNTRY_FK FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE)
);
CREATE INDEX IDX_CUSTOMER_COUNTRY_I ON CUSTOMER(COUNTRY_CODE);
)");
}

// A role names the foreign key and its index in place of a number; without one, a second key to
// the same table is still numbered.
TEST(Naming, RolesNameTheKeysToOneTable) {
    // The two relationships with roles do not count towards the numbering. The third key to
    // Address is the first without a role and gets the plain name, and the fourth gets _2. The
    // role "delivery address" is normalised like any other name, to DELIVERY_ADDRESS.
    const LogicalModel m = read_model(R"(entity: Invoice
relationships:
  - {entity: Address, source_attribute: billing_address_id, role: billing}
  - {entity: Address, source_attribute: delivery_address_id, role: delivery address}
  - {entity: Address, source_attribute: other_address_id}
  - {entity: Address, source_attribute: last_address_id}
)");
    const TableNames names = Naming().names(m);
    std::vector<std::string> got;
    // Relies on names() listing one index for each foreign key in the same order; joining the two
    // names shows that both end in the same role or number.
    for (std::size_t i = 0; i < names.foreign_keys.size(); ++i)
        got.push_back(names.foreign_keys[i].name + " " + names.indexes[i].name);
    EXPECT_EQ(got,
              (std::vector<std::string>{"FK_INVOICE_ADDRESS_BILLING IX_INVOICE_ADDRESS_BILLING",
                                        "FK_INVOICE_ADDRESS_DELIVERY_ADDRESS "
                                        "IX_INVOICE_ADDRESS_DELIVERY_ADDRESS",
                                        "FK_INVOICE_ADDRESS IX_INVOICE_ADDRESS",
                                        "FK_INVOICE_ADDRESS_2 IX_INVOICE_ADDRESS_2"}));
    // The position 3:23 is the opening quote of the role's value, and the message calls the result
    // a name part because a role never becomes a full name by itself.
    EXPECT_THROW_MSG(
        Naming().names(read_model("entity: A\nrelationships:\n"
                                  "  - {entity: B, role: \"x (y)\"}\n")),
        Error,
        "3:23: the role \"x (y)\" becomes the name part X_(Y), which no database accepts "
        "without quotes: \"(\" and \")\" are not allowed; rename the role or give it "
        "an abbreviation");
}

// A relationship without columns uses id on both sides, and that default passes through the
// abbreviations like a written name. With id shortened to key, both columns become KEY.
TEST(Naming, DefaultColumnTakesTheAbbreviationOfId) {
    LogicalModel m;
    m.entity_name = "Line";
    m.relationships = {relationship("Order")};
    EXPECT_EQ(Naming(abbreviation_map({{"id", "key"}})).names(m).foreign_keys,
              (std::vector<ForeignKeyInfo>{{"FK_LINE_ORDER", {"KEY"}, "ORDER", {"KEY"}}}));
}

// Passes the empty values explicitly, as a model file with null columns would, and expects ID on
// both sides just as when they are left out.
TEST(Naming, NullColumnsOfARelationshipTakeTheDefault) {
    LogicalModel m;
    m.entity_name = "Line";
    m.relationships = {relationship("Order", Value{}, Value{})};
    EXPECT_EQ(Naming().names(m).foreign_keys,
              (std::vector<ForeignKeyInfo>{{"FK_LINE_ORDER", {"ID"}, "ORDER", {"ID"}}}));
}

// Upper-casing follows Unicode: ß becomes SS, 名前 has no case and stays as it is, and the combining
// accent after cafe remains a separate character. The outer underscores of _x_ are dropped, and a
// digit is accepted because it does not come first.
TEST(Naming, LettersOfAnyScriptNeedNoQuotes) {
    const LogicalModel m = read_model(
        "entity: Straße\nattributes:\n  - name: 名前\n  - name: \"cafe\\u0301\"\n  - name: _x_\n"
        "  - name: Αθήνα2\n");
    const TableNames names = Naming().names(m);
    EXPECT_EQ(names.table_name, "STRASSE");
    EXPECT_EQ(names.columns, (std::vector<std::string>{"名前", "CAFE\u0301", "X", "ΑΘΉΝΑ2"}));
}

// These models are built in memory, so the messages carry no line and column and point to an entry
// by its number instead.
TEST(Naming, ValuesThatAreNotText) {
    struct Case {
        std::string_view label;
        // A lambda without captures converts to this function pointer, so each row can hold its
        // own change to the model.
        void (*spoil)(LogicalModel&);
        std::string_view want;
    };
    // Messages count from one, so a change to attributes[1] is reported as attribute 2. The advice
    // depends on the value: one of the wrong kind should be quoted, while an empty one needs a
    // value. For a boolean, the message gives both its truth and its spelling.
    const Case cases[] = {
        {"attribute name a number",
         [](LogicalModel& m) { m.attributes[1].name = scalar(Kind::integer, "2024"); },
         "attribute 2: 'name' is the number 2024, not text; quote it in the model file"},
        {"attribute name null", [](LogicalModel& m) { m.attributes[0].name = Value{}; },
         "attribute 1: 'name' is an empty value, not text; give it a value in the model file"},
        {"attribute description a boolean",
         [](LogicalModel& m) { m.attributes[6].description = boolean(false, "No"); },
         "attribute 7: 'description' is the boolean false (written \"No\"), not text; quote it "
         "in the model file"},
        {"entity description a date",
         [](LogicalModel& m) { m.description = scalar(Kind::timestamp, "2024-01-31"); },
         "'description' is the date 2024-01-31, not text; quote it in the model file"},
        {"related entity null", [](LogicalModel& m) { m.relationships[1].entity = Value{}; },
         "relationship 2: 'entity' is an empty value, not text; give it a value in the model "
         "file"},
        {"related entity a number",
         [](LogicalModel& m) { m.relationships[0].entity = scalar(Kind::integer, "7"); },
         "relationship 1: 'entity' is the number 7, not text; quote it in the model file"},
        {"source attribute a list holding a number",
         [](LogicalModel& m) {
             // A source may be a list of columns, so each item is checked by itself: the text "a"
             // passes and the number after it is reported as item 2.
             m.relationships[0].source_attribute =
                 Value::make_sequence({txt("a"), scalar(Kind::integer, "5")});
         },
         "relationship 1: item 2 of 'source_attribute' is the number 5, not an attribute name; "
         "quote it in the model file"},
        {"source attribute an empty list",
         [](LogicalModel& m) { m.relationships[0].source_attribute = Value::make_sequence({}); },
         "relationship 1: 'source_attribute' is an empty list; name at least one attribute"},
        {"unique keys a mapping", [](LogicalModel& m) { m.unique = Value::make_mapping({}); },
         "'unique' must be a list of unique keys, each an attribute name or a list of them, not "
         "a mapping"},
        {"unique key holding a null",
         [](LogicalModel& m) {
             // The outer list holds the unique keys and the inner one the columns of a single key,
             // which is why the message needs two numbers, unique key 1 and item 2.
             m.unique = Value::make_sequence({Value::make_sequence({txt("a"), Value{}})});
         },
         "unique key 1: item 2 of 'unique' is an empty value, not an attribute name; give it a "
         "value in the model file"},
        {"target attribute a number",
         [](LogicalModel& m) { m.relationships[1].target_attribute = scalar(Kind::integer, "1"); },
         "relationship 2: 'target_attribute' is the number 1, not text; quote it in the model "
         "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case, because spoil changes the model in place and an earlier fault
        // would otherwise be reported again.
        LogicalModel m = customer_model();
        c.spoil(m);
        EXPECT_THROW_MSG(Naming().names(m), Error, c.want);
    }
}

// Names that no database takes unquoted are refused, with the place of the name, the name, what
// it became and why; nothing of the model is named.
TEST(Naming, IdentifiersThatNeedQuotesAreRefused) {
    // The last two members default to empty, so a row names them only when it needs them; the rows
    // with a naming standard pass {} for the abbreviations to reach it.
    struct Case {
        std::string_view model;
        std::string_view want;
        // An abbreviation is not split or normalised, so the blank in "zip code" survives as ZIP
        // CODE and is refused, although "postal code" alone would have become POSTAL_CODE.
        text::OrderedMap abbreviations = {};
        // Here SHOP is acceptable and only the affix spoils the result, so the message blames the
        // naming standard. The position is still that of a model name: the entity for the primary
        // key, the related entity for the index.
        NamingStandard naming = {};
    };
    // The position is where the value starts: in "  - name: size (cm)" that is column 11. Each
    // refused character is listed once, in order of first appearance, and control characters are
    // escaped so that they stay visible. The checked name is the normalised one: the hyphens
    // ending "accounts;--" turn into underscores and are dropped at the end, so only ACCOUNTS;
    // remains.
    const Case cases[] = {
        {"entity: Shop\nattributes:\n  - name: id\n  - name: size (cm)\n",
         "4:11: the attribute name \"size (cm)\" becomes the column SIZE_(CM), which "
         "no database accepts without quotes: \"(\" and \")\" are not allowed; rename the "
         "attribute or give it an abbreviation"},
        {"entity: \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\"\n",
         "1:9: the entity name \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\" becomes "
         "the table U(X\\tINT);\\nDROP\\tTABLE\\tACCOUNTS;, which no database accepts without "
         "quotes: \"(\", \"\\t\", \")\", \";\" and \"\\n\" are not allowed; rename the entity or "
         "give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: \"a\\0b\\x85\"\n",
         "3:11: the attribute name \"a\\x00b\\u0085\" becomes the column "
         "A\\x00B\\u0085, which no database accepts without quotes: \"\\x00\" and \"\\u0085\" are "
         "not allowed; rename the attribute or give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: 2nd line\n",
         "3:11: the attribute name \"2nd line\" becomes the column 2ND_LINE, which "
         "no database accepts without quotes: it begins with a digit; rename the attribute or "
         "give it an abbreviation"},
        // Without a name the message points at the attribute's entry.
        {"entity: Shop\nattributes:\n  - name: id\n  - type: text\n",
         "4:5: the attribute name \"\" becomes an empty column name, which no "
         "database accepts; rename the attribute or give it an abbreviation"},
        {"entity: Shop\nrelationships:\n  - entity: R&D\n",
         "3:13: the related entity \"R&D\" becomes the table R&D, which no database "
         "accepts without quotes: \"&\" is not allowed; rename the entity or give it an "
         "abbreviation"},
        {"entity: Shop\nrelationships:\n  - {entity: Town, source_attribute: town.id}\n",
         "3:38: the source_attribute \"town.id\" becomes the column TOWN.ID, which "
         "no database accepts without quotes: \".\" is not allowed; rename the attribute or give "
         "it an abbreviation"},
        {"entity: Shop\nrelationships:\n  - {entity: Town, target_attribute: \"say \\\"hi\\\"\"}\n",
         "3:38: the target_attribute \"say \\\"hi\\\"\" becomes the column "
         "SAY_\\\"HI\\\", which no database accepts without quotes: \"\\\"\" is not allowed; "
         "rename the attribute or give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: postal code\n",
         "3:11: the attribute name \"postal code\" becomes the column ZIP CODE, "
         "which no database accepts without quotes: \" \" is not allowed; rename the attribute "
         "or give it an abbreviation",
         abbreviation_map({{"postal code", "zip code"}})},
        {"entity: Shop\nattributes:\n  - {name: id, primary_key: true}\n",
         "1:9: the table SHOP, with the naming standard's primary_key prefix and "
         "suffix, becomes the primary-key name PK-SHOP, which no database accepts without "
         "quotes: \"-\" is not allowed; change the primary_key prefix or suffix in the naming "
         "standard",
         {},
         {.primary_key = {"pk-", ""}}},
        {"entity: Shop\nrelationships:\n  - entity: Town\n",
         "3:13: the table SHOP, with the naming standard's index prefix and suffix, "
         "becomes the index name IX_SHOP_TOWN$, which no database accepts without quotes: \"$\" "
         "is not allowed; change the index prefix or suffix in the naming standard",
         {},
         {.index = {"IX_", "$"}}},
    };
    for (const Case& c : cases) {
        // Names the model in the failure output, since the rows have no label of their own.
        SCOPED_TRACE(c.model);
        // Parsing happens inside the assertion too, so an Error thrown by the parser would be held
        // against the same expected message.
        EXPECT_THROW_MSG(Naming(c.abbreviations, c.naming).names(read_model(c.model)), Error,
                         c.want);
    }
}

}  // namespace
}  // namespace morvane::generators
