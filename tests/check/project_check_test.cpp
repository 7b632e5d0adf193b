/*
 * Runs small projects, written as YAML text, through the project check and compares the printed
 * findings as whole strings, so wording, place, severity, dialect list and order are pinned
 * together. A model text is parsed and paired with a path, the settings choose the dialects, and
 * the findings are joined one per line; an empty string means no finding. Places in the expected
 * strings depend on the exact layout of the YAML, so a line added to a text moves the numbers
 * after it. One test drives the checker object by hand, to see its counts and what stops a build.
 */
#include "check/project_check.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "generators/oracle.hpp"
#include "parser/model_parser.hpp"

namespace morvane::check {
namespace {

ModelFile model(std::string file, std::string_view text) {
    return {std::move(file), parser::parse_text(text)};
}

Settings selecting(std::initializer_list<std::string_view> keys) {
    Settings s;
    for (std::string_view key : keys)
        s.dialects.push_back(generators::find_dialect(key));
    return s;
}

// The findings as the command prints them, one per line.
std::string report(const Settings& settings, const std::vector<ModelFile>& models) {
    std::string out;
    // The findings are joined in the order in which the check gives them, without sorting here, so
    // the expected strings also hold the check to its order.
    for (const Finding& f : check_models(settings, models))
        out += format_finding(f) + "\n";
    return out;
}

// PostgreSQL alone, for tests whose rule does not depend on the dialect or concerns that one. A
// finding tied to a dialect then names [postgres], and rules of the other three stay silent.
std::string report(const std::vector<ModelFile>& models) {
    return report(selecting({"postgres"}), models);
}

// A model file with a key column ID, and more lines under `attributes:` and `relationships:`.
std::string entity(std::string_view name, std::string_view attributes = "",
                   std::string_view relationships = "") {
    std::string text = "entity: " + std::string(name) +
                       "\nattributes:\n  - {name: id, type: identifier, primary_key: true}\n" +
                       std::string(attributes);
    // Without relationships the heading is left out too, so the text ends after the attributes and
    // a caller can append another top-level key such as indexes.
    if (!relationships.empty())
        text += "relationships:\n" + std::string(relationships);
    return text;
}

TEST(ProjectCheck, ThePlainModelsOfAProjectPass) {
    // country_id has the type of Country's id, and the target defaults to that primary key, so the
    // foreign key holds in the four dialects. The empty result also shows that no warning comes
    // for a correct project.
    const std::vector<ModelFile> models = {
        model("models/country.yaml", entity("Country", "  - {name: name, type: text}\n")),
        model("models/customer.yaml",
              entity("Customer", "  - {name: country_id, type: identifier}\n",
                     "  - {entity: Country, type: many-to-one, source_attribute: country_id}\n")),
    };
    EXPECT_EQ(report(selecting({"oracle", "snowflake", "postgres", "sqlserver"}), models), "");
}

// The mistakes that a modeller makes in one file, each found at its key or value.
TEST(ProjectCheck, WarnsOfWhatTheReaderLetsPass) {
    struct Case {
        std::string_view attributes;  // after the key attribute, from line 4 on
        std::string_view want;        // findings in models/a.yaml, without "models/a.yaml:"
    };
    // A bad value is marked at the value and an unknown key at the key: in {name: code, type:
    // Text} the value starts at column 24, while lenght in the same spot starts at 18. The boolean
    // cases follow the truth rule: the quoted "false" is non-empty text and counts as true, and 0
    // counts as false. The words no and off draw no finding, since YAML 1.1 reads them as
    // booleans. An unknown key close to a known one brings a suggestion; nullable, which is near
    // none, brings the list of keys instead.
    const Case cases[] = {
        {"  - name: code\n    type: strng\n",
         "5:11: warning: the type \"strng\" is not one of identifier, text, boolean, integer, "
         "date and datetime, so the column gets each dialect's text type [unknown-type]\n"},
        {"  - {name: code, type: Text}\n",
         "4:24: warning: the type \"Text\" is not one of identifier, text, boolean, integer, date "
         "and datetime, so the column gets each dialect's text type; did you mean \"text\"? "
         "[unknown-type]\n"},
        {"  - {name: code, type: }\n",
         "4:24: warning: the type is an empty value, not one of identifier, text, boolean, "
         "integer, date and datetime, so the column gets each dialect's text type "
         "[unknown-type]\n"},
        {"  - {name: code, lenght: 20}\n",
         "4:18: warning: unknown key 'lenght' in an attribute: did you mean 'length'? "
         "[unknown-key]\n"},
        {"  - {name: code, requird: true}\n",
         "4:18: warning: unknown key 'requird' in an attribute: did you mean 'required'? "
         "[unknown-key]\n"},
        {"  - {name: code, nullable: true}\n",
         "4:18: warning: unknown key 'nullable' in an attribute; the keys read there are name, "
         "type, required, length, precision, scale, primary_key, description, unique, identity, "
         "default and allowed_values [unknown-key]\n"},
        {"  - {name: code, required: maybe}\n",
         "4:28: warning: 'required' is the text \"maybe\", which counts as true; write true or "
         "false [not-boolean]\n"},
        {"  - {name: code, required: \"false\"}\n",
         "4:28: warning: 'required' is the text \"false\", which counts as true; write true or "
         "false [not-boolean]\n"},
        {"  - {name: code, primary_key: 0}\n",
         "4:31: warning: 'primary_key' is the number 0, which counts as false; write true or "
         "false [not-boolean]\n"},
        {"  - {name: code, required: no, primary_key: off}\n", ""},
        {"  - {name: code, length: 20}\n",
         "4:26: warning: no script reads 'length': a text column gets its dialect's text type "
         "whatever the length [size-ignored]\n"},
    };
    for (const Case& c : cases) {
        std::string want;
        // Puts the file name before each line of want. Every line, the last included, must end in
        // a newline: otherwise find gives npos, adding 1 wraps end to 0, and the loop would stop
        // advancing.
        for (std::string_view rest = c.want; !rest.empty();) {
            const std::size_t end = rest.find('\n') + 1;
            want += "models/a.yaml:" + std::string(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        EXPECT_EQ(report({model("models/a.yaml", entity("A", c.attributes))}), want)
            << c.attributes;
    }

    EXPECT_EQ(report({model("models/a.yaml", "entity: A\nEntity: B\nattribute: []\n")}),
              "models/a.yaml:2:1: warning: unknown key 'Entity' in the model: did you mean "
              "'entity'? [unknown-key]\n"
              "models/a.yaml:3:1: warning: unknown key 'attribute' in the model: did you mean "
              "'attributes'? [unknown-key]\n");
    EXPECT_EQ(report({model("models/b.yaml", entity("B")),
                      model("models/a.yaml",
                            entity("A", "  - {name: b_id, type: identifier}\n",
                                   "  - {entity: B, source_attribute: b_id, type: Many-To-One}\n"
                                   "  - {entity: B, source_attribute: b_id, type: one-to-money}\n"
                                   "  - {entity: B, source_attribute: b_id, target: id}\n"))}),
              "models/a.yaml:7:47: warning: the relationship type \"one-to-money\" is not one of "
              "one-to-many, many-to-one, one-to-one and many-to-many, so the diagram draws it as "
              "one-to-many; did you mean \"one-to-many\"? [unknown-relationship-type]\n"
              "models/a.yaml:8:41: warning: unknown key 'target' in a relationship; the keys read "
              "there are entity, type, source_attribute, target_attribute, on_delete and role "
              "[unknown-key]\n");
}

TEST(ProjectCheck, FindsTheColumnsOfATableThatCannotBe) {
    // The duplicate is reported at the later attribute and names the line of the earlier one:
    // customer id and customerId both become CUSTOMER_ID. country_code has no type and so becomes
    // TEXT, which cannot refer to the BIGINT of COUNTRY.ID; that finding carries [postgres]
    // because column types differ by dialect. The misspelt country_cod gives one finding and no
    // second one about types, as there is no column to compare. The last relationship falls back
    // to the source ID, which exists as the primary key, so it is a warning.
    const std::string a = entity("Customer",
                                 "  - name: customer id\n"
                                 "    type: identifier\n"
                                 "  - name: customerId\n"
                                 "  - name: country_code\n",
                                 "  - entity: Country\n"
                                 "    source_attribute: country_cod\n"
                                 "  - entity: Country\n"
                                 "    source_attribute: country_code\n"
                                 "  - entity: Customer\n");
    EXPECT_EQ(
        report({model("models/country.yaml", entity("Country")), model("models/customer.yaml", a)}),
        "models/customer.yaml:6:11: error: the attribute \"customerId\" becomes the column "
        "CUSTOMER_ID, as the attribute \"customer id\" at line 4 does; rename one of them "
        "[duplicate-column]\n"
        "models/customer.yaml:10:23: error: the source column COUNTRY_COD is not a column of "
        "CUSTOMER; did you mean \"country_code\"? [missing-source-column]\n"
        "models/customer.yaml:12:23: error: the column COUNTRY_CODE is TEXT, but COUNTRY.ID, "
        "which it refers to, is BIGINT: the database refuses the foreign key; give both "
        "attributes one type and size [postgres] [key-type-refused]\n"
        "models/customer.yaml:13:5: warning: the relationship gives no source_attribute, so its "
        "column is ID, the table's own primary key; name the column that holds the reference "
        "[source-is-primary-key]\n");
    // A has no columns, so the defaults at both ends point at a missing ID. With nothing written
    // to mark, both errors are placed at the start of the relationship, 3:5, the source first.
    EXPECT_EQ(report({model("models/a.yaml", "entity: A\nrelationships:\n  - entity: A\n")}),
              "models/a.yaml:3:5: error: the relationship gives no source_attribute, so its "
              "column is ID, which A lacks; name the column that holds the reference "
              "[missing-source-column]\n"
              "models/a.yaml:3:5: error: the relationship gives no target_attribute, so its "
              "foreign key refers to ID, which A lacks; name the referenced column "
              "[missing-target-column]\n");
}

TEST(ProjectCheck, FindsWhatARelationshipRefersTo) {
    // Sources are typed to match their targets, so that type findings do not mix in: product_id is
    // an identifier like Product's id, and code is untyped like Product's name, Pair's a and
    // Loose's id.
    const std::vector<ModelFile> models = {
        model("models/product.yaml", entity("Product", "  - {name: name}\n")),
        model("models/pair.yaml",
              "entity: Pair\nattributes:\n"
              "  - {name: a, primary_key: true}\n"
              "  - {name: b, primary_key: true}\n"),
        model("models/loose.yaml", "entity: Loose\nattributes: [{name: id}]\n"),
        model("models/line.yaml",
              entity("Line",
                     "  - {name: product_id, type: identifier}\n"
                     "  - {name: code}\n",
                     "  - {entity: Ghost, source_attribute: product_id}\n"
                     "  - {entity: product, source_attribute: product_id}\n"
                     "  - {entity: Product, source_attribute: code, target_attribute: name}\n"
                     "  - {entity: Product, source_attribute: code, target_attribute: nam}\n"
                     "  - {entity: Pair, source_attribute: code, target_attribute: a}\n"
                     "  - {entity: Loose, source_attribute: code}\n")),
    };
    EXPECT_EQ(
        report(selecting({"postgres", "snowflake"}), models),
        "models/line.yaml:7:14: error: no model defines the entity \"Ghost\" that this "
        "relationship refers to [unknown-entity]\n"
        "models/line.yaml:8:14: warning: no model defines the entity \"product\", but "
        "\"Product\" at models/product.yaml:1:9 differs only in case: the scripts refer to its "
        "table, whose name is upper-cased, while the diagram draws two entities; write it as its "
        "model file does [entity-case]\n"
        "models/line.yaml:9:65: error: the primary key of PRODUCT is ID, not NAME: a foreign key "
        "must refer to the primary key or a unique key [postgres] [target-not-key]\n"
        "models/line.yaml:9:65: warning: the primary key of PRODUCT is ID, not NAME: a foreign "
        "key must refer to the primary key or a unique key (the database does not enforce keys) "
        "[snowflake] [target-not-key]\n"
        "models/line.yaml:10:65: error: PRODUCT has no column NAM for the foreign key to refer "
        "to; did you mean NAME? [missing-target-column]\n"
        "models/line.yaml:11:62: error: the primary key of PAIR has 2 columns (A, B), so a "
        "foreign key cannot refer to A alone [postgres] [target-not-key]\n"
        "models/line.yaml:11:62: warning: the primary key of PAIR has 2 columns (A, B), so a "
        "foreign key cannot refer to A alone (the database does not enforce keys) "
        "[snowflake] [target-not-key]\n"
        "models/line.yaml:12:5: error: LOOSE has no primary key, so no foreign key can refer to "
        "ID [postgres] [target-not-key]\n"
        "models/line.yaml:12:5: warning: LOOSE has no primary key, so no foreign key can refer "
        "to ID (the database does not enforce keys) [snowflake] [target-not-key]\n");
}

// What the keys of a model get wrong, each at its place in models/a.yaml, beside a model Pair
// whose primary key is (A, B) and whose CODE is unique.
TEST(ProjectCheck, FindsWhatTheKeysGetWrong) {
    struct Case {
        std::string_view text;  // models/a.yaml
        std::string_view want;  // its findings, without "models/a.yaml:"
    };
    // x and y repeat the types of a and b, identifier and integer, so a key on either pair can be
    // tried with the same source columns. The list under unique makes X and Y a key together;
    // neither is one alone, which one of the cases relies on.
    const std::string_view pair =
        "entity: Pair\nattributes:\n"
        "  - {name: a, type: identifier, primary_key: true}\n"
        "  - {name: b, type: integer, primary_key: true}\n"
        "  - {name: code, unique: true}\n"
        "  - {name: x, type: identifier}\n"
        "  - {name: y, type: integer}\n"
        "unique:\n  - [x, y]\n";
    // Source and target columns pair by position, not by name: [q, p] against [y, x] sets the
    // integer q against y and the identifier p against x, so the types agree. Being a key depends
    // on the set of columns, so the order [y, x] still matches the unique key [x, y]. A key must
    // match whole: [a, x] takes one column from each and fails. Where a list is written, the mark
    // points into it: z in [p, z] is at column 42, and the second allowed date at 56, while the
    // first date passes.
    const Case cases[] = {
        {"entity: A\nattributes:\n  - {name: id, primary_key: true}\n  - {name: name}\n"
         "unique:\n  - [id, nam]\n",
         "6:10: error: the unique key's column NAM is not a column of A; did you mean \"name\"? "
         "[missing-key-column]\n"},
        // A whole unique key, in another order, and the whole primary key: both are keys.
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\n  - {name: q, type: integer}\n"
         "  - {name: c}\nrelationships:\n"
         "  - {entity: Pair, source_attribute: [p, q], target_attribute: [a, b]}\n"
         "  - {entity: Pair, source_attribute: [q, p], target_attribute: [y, x]}\n"
         "  - {entity: Pair, source_attribute: c, target_attribute: code}\n",
         ""},
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\nrelationships:\n"
         "  - {entity: Pair, source_attribute: [p], target_attribute: [a, b]}\n",
         "5:61: error: the source_attribute names 1 column and the target_attribute 2; a foreign "
         "key pairs them in order, so name as many on each side [key-column-count]\n"},
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\n"
         "  - {name: q, type: identifier}\nrelationships:\n"
         "  - {entity: Pair, source_attribute: [p, q], target_attribute: [a, x]}\n",
         "6:64: error: PAIR has no primary key or unique key of the columns A, X, so no foreign "
         "key can refer to it; mark the attribute unique or list the columns under the model's "
         "unique [postgres] [target-not-key]\n"},
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\nrelationships:\n"
         "  - {entity: Pair, source_attribute: p, target_attribute: x}\n",
         "5:59: error: PAIR has no primary key or unique key of the column X, so no foreign key "
         "can refer to it; mark the attribute unique or list the columns under the model's "
         "unique [postgres] [target-not-key]\n"},
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\n  - {name: q, type: text}\n"
         "relationships:\n"
         "  - {entity: Pair, source_attribute: [p, q], target_attribute: [a, b]}\n",
         "6:42: error: the column Q is TEXT, but PAIR.B, which it refers to, is INTEGER: the "
         "database refuses the foreign key; give both attributes one type and size [postgres] "
         "[key-type-refused]\n"},
        {"entity: A\nattributes:\n  - {name: n, type: integer, default: ten}\n",
         "3:39: error: the default does not fit the INTEGER column N, so the script leaves it "
         "out: the text \"ten\" is not a number [postgres] [value-does-not-fit]\n"},
        {"entity: A\nattributes:\n  - {name: d, type: date, allowed_values: [2024-01-31, "
         "2024-02-03T10:00:00]}\n",
         "3:56: error: the allowed value does not fit the DATE column D, so the script leaves it "
         "out: a date column holds no time of day, but 2024-02-03T10:00:00 has one [postgres] "
         "[value-does-not-fit]\n"},
        {"entity: A\nattributes:\n  - {name: s, allowed_values: open}\n",
         "3:31: error: allowed_values must be a list of the values that S may hold, not the text "
         "\"open\"; the script makes no check of it [allowed-values-not-list]\n"},
        {"entity: A\nattributes:\n  - {name: n, type: integer, identity: true, default: 1}\n",
         "3:55: error: the identity column N takes its values from the database and no default; "
         "remove one of them [identity-refused]\n"},
        {"entity: A\nattributes:\n  - {name: id, primary_key: true}\n  - {name: name}\n"
         "indexes:\n  - {columns: [name, id]}\n  - {columns: nme}\n",
         "7:15: error: the index's column NME is not a column of A; did you mean \"name\"? "
         "[missing-key-column]\n"},
        {"entity: A\nattributes:\n  - {name: p, type: identifier}\nrelationships:\n"
         "  - {entity: Pair, source_attribute: [p, z], target_attribute: [a, b]}\n",
         "5:42: error: the source column Z is not a column of A; did you mean \"p\"? "
         "[missing-source-column]\n"},
    };
    // a.yaml comes before pair.yaml, so these cases also need relationships to be checked once
    // both models are known rather than as each arrives.
    for (const Case& c : cases) {
        const std::string got =
            report({model("models/a.yaml", c.text), model("models/pair.yaml", pair)});
        std::string want;
        for (std::size_t at = 0; at < c.want.size();) {
            const std::size_t end = c.want.find('\n', at) + 1;
            want += "models/a.yaml:" + std::string(c.want.substr(at, end - at));
            at = end;
        }
        EXPECT_EQ(got, want) << c.text;
    }
}

// Each delete rule against the four dialects, at the rule in models/a.yaml.
TEST(ProjectCheck, FindsDeleteRulesThatADialectLacks) {
    struct Case {
        std::string_view rule;
        std::string_view want;  // without "models/a.yaml:6:"
    };
    // One relationship is tried with a different rule each time, and the dialects answer apart.
    // Snowflake warns for the four valid rules here because it does not enforce keys; Oracle lacks
    // set default altogether, which is an error; restrict has a near equivalent in Oracle and SQL
    // Server, so it is a warning. The set null case adds a finding without a dialect, since it
    // follows from the model: B_ID is required and cannot be emptied. A misspelt rule gives a
    // single error, and no dialect then speaks of a rule.
    const Case cases[] = {
        {"cascade",
         "52: warning: the database does not enforce foreign keys: the delete rule of FK_A_B is "
         "recorded, never applied [snowflake] [delete-rule-not-enforced]\n"},
        {"set default",
         "52: error: Oracle has no ON DELETE SET DEFAULT, so the script writes the foreign key "
         "FK_A_B without a delete rule [oracle] [delete-rule-missing]\n"
         "models/a.yaml:6:52: warning: the database does not enforce foreign keys: the delete "
         "rule of FK_A_B is recorded, never applied [snowflake] [delete-rule-not-enforced]\n"},
        {"restrict",
         "52: warning: Oracle has no ON DELETE RESTRICT: without a rule it refuses the delete as "
         "NO ACTION does, at the end of the statement [oracle] [delete-rule-approximated]\n"
         "models/a.yaml:6:52: warning: the database does not enforce foreign keys: the delete "
         "rule of FK_A_B is recorded, never applied [snowflake] [delete-rule-not-enforced]\n"
         "models/a.yaml:6:52: warning: SQL Server has no ON DELETE RESTRICT: the script writes NO "
         "ACTION, which refuses the delete as well, at the end of the statement [sqlserver] "
         "[delete-rule-approximated]\n"},
        {"set null",
         "52: warning: the database does not enforce foreign keys: the delete rule of FK_A_B is "
         "recorded, never applied [snowflake] [delete-rule-not-enforced]\n"
         "models/a.yaml:6:52: warning: on_delete set null empties the referring columns, but B_ID "
         "is required: a delete that reaches its rows fails [set-null-required]\n"},
        {"cascde",
         "52: error: the delete rule \"cascde\" is not one of no action, restrict, cascade, set "
         "null and set default, so the foreign key gets none; did you mean \"cascade\"? "
         "[unknown-delete-rule]\n"},
    };
    for (const Case& c : cases) {
        const std::string a = entity(
            "A", "  - {name: b_id, type: identifier, required: true}\n",
            "  - {entity: B, source_attribute: b_id, on_delete: " + std::string(c.rule) + "}\n");
        EXPECT_EQ(report(selecting({"oracle", "snowflake", "postgres", "sqlserver"}),
                         {model("models/b.yaml", entity("B")), model("models/a.yaml", a)}),
                  "models/a.yaml:6:" + std::string(c.want))
            << c.rule;
    }
}

// An identity holds whole numbers, Oracle and SQL Server take one per table, and Oracle has them
// from 12.1 on.
TEST(ProjectCheck, FindsIdentitiesThatCannotBe) {
    const std::string a = entity("A",
                                 "  - {name: code, type: text, identity: true}\n"
                                 "  - {name: n, type: integer, identity: true}\n",
                                 "");
    EXPECT_EQ(report(selecting({"oracle", "postgres", "sqlserver"}), {model("models/a.yaml", a)}),
              "models/a.yaml:4:24: error: the column CODE is an identity, whose values are whole "
              "numbers, but its type is VARCHAR2(255); make it identifier or integer [oracle] "
              "[identity-refused]\n"
              "models/a.yaml:4:24: error: the column CODE is an identity, whose values are whole "
              "numbers, but its type is TEXT; make it identifier or integer [postgres] "
              "[identity-refused]\n"
              "models/a.yaml:4:24: error: the column CODE is an identity, whose values are whole "
              "numbers, but its type is VARCHAR(255); make it identifier or integer [sqlserver] "
              "[identity-refused]\n"
              "models/a.yaml:5:12: error: the table A has an identity column already, CODE at line "
              "4, and the database allows one [oracle, sqlserver] [identity-twice]\n");
    // The target release decides here: 11g is older than 12.1, so an otherwise valid integer
    // identity is refused. The report above, with Oracle's default target, has no such error for
    // its integer column.
    Settings old = selecting({"oracle"});
    old.targets.set(generators::k_oracle, "11g");
    EXPECT_EQ(
        report(old, {model("models/b.yaml",
                           entity("B", "  - {name: n, type: integer, identity: true}\n", ""))}),
        "models/b.yaml:4:21: error: an identity column needs release 12.1 or later, and the "
        "scripts are for an older one [oracle] [identity-refused]\n");
}

// The dialects that leave out an index of the model say so at the index.
TEST(ProjectCheck, SaysWhereAScriptLeavesOutAnIndexOfTheModel) {
    const std::string a =
        entity("A", "  - {name: code}\n", "") + "indexes:\n  - [id]\n  - [code]\n";
    // Oracle objects to [id] alone, because the primary key has indexed that column already, and
    // takes [code]. Snowflake leaves out both. PostgreSQL gives no finding for either, though it
    // is selected, since it allows a second index on the same columns.
    EXPECT_EQ(
        report(selecting({"oracle", "snowflake", "postgres"}), {model("models/a.yaml", a)}),
        "models/a.yaml:6:5: warning: the columns of the index IX_A_ID are indexed already, "
        "by a key or an earlier index, and the database refuses a second index on them, so "
        "the script leaves it out [oracle] [index-left-out]\n"
        "models/a.yaml:6:5: warning: the database creates no indexes on the tables the "
        "scripts make, so the script leaves out the index IX_A_ID [snowflake] [index-left-out]\n"
        "models/a.yaml:7:5: warning: the database creates no indexes on the tables the "
        "scripts make, so the script leaves out the index IX_A_CODE [snowflake] "
        "[index-left-out]\n");
}

TEST(ProjectCheck, TwoModelsCannotShareAScriptOrATable) {
    Settings settings = selecting({"postgres"});
    // Works the checker directly: models and failures are added one at a time, and finish is
    // called last, when it has seen them together. The path is an argument of add_model, so the
    // helper's own path stays empty and just its model is used. The order of adding decides who is
    // at fault in a clash: the later model is reported and the earlier one named.
    ProjectCheck check(settings);
    check.add_model("models/a.yaml", model("", "entity: Customer\n").model);
    check.add_model("models/b.yaml", model("", "entity: Customer\n").model);
    check.add_model("models/c.yaml", model("", "entity: CUSTOMER\n").model);
    check.add_model("models/d.yaml", model("", "entity: Sales Order\n").model);
    check.add_model("models/e.yaml", model("", "entity: sales_order\n").model);
    check.add_model("models/f.yaml", model("", "entity: ../x\n").model);
    // The error carries an absolute path, but the finding shows the path given to add_failure and
    // keeps the error's line and column.
    check.add_failure("models/g.yaml", Error("found a tab character", "/p/models/g.yaml", 3, 1));
    check.add_model("models/h.yaml", model("", "entity: A\nattributes: [{type: text}]\n").model);
    const ProjectCheck::Result result = check.finish();
    std::string out;
    // stops_build is not part of a finding's printed form, so it is added here. Two models writing
    // customer.sql must stop the build, since one would overwrite the other. Sales Order and
    // sales_order share a table but not a script, so that error does not stop it. Both b.yaml and
    // c.yaml are measured against a.yaml, the first to claim the name, and their shared table name
    // is not reported on top.
    for (const Finding& f : result.findings)
        out += format_finding(f) + (f.stops_build ? " (stops build)\n" : "\n");
    EXPECT_EQ(
        out,
        "models/b.yaml:1:9: error: the entity \"Customer\" writes the script customer.sql, as "
        "the entity \"Customer\" at models/a.yaml:1:9 does, and one would overwrite the other; "
        "rename one of them [script-clash] (stops build)\n"
        "models/c.yaml:1:9: error: the entity \"CUSTOMER\" writes the script customer.sql, as "
        "the entity \"Customer\" at models/a.yaml:1:9 does, and one would overwrite the other; "
        "rename one of them [script-clash] (stops build)\n"
        "models/e.yaml:1:9: error: the entity \"sales_order\" becomes the table SALES_ORDER, as "
        "the entity \"Sales Order\" at models/d.yaml:1:9 does; rename one of them or give one "
        "an abbreviation [duplicate-table]\n"
        "models/f.yaml:1:9: error: the entity name \"../x\" cannot name a script file: it holds "
        "a \"..\" part, which would lead out of the dialect folder; rename the entity "
        "[script-name] (stops "
        "build)\n"
        "models/g.yaml:3:1: error: found a tab character [invalid-model] (stops "
        "build)\n"
        "models/h.yaml:2:14: error: the attribute name \"\" becomes an empty column name, which "
        "no database accepts; rename the attribute or give it an abbreviation [name-refused] "
        "(stops build)\n");
    // One each for b, c, e, f, g and h; a and d are the first holders of their names and have
    // none.
    EXPECT_EQ(result.errors, 6u);
    EXPECT_EQ(result.warnings, 0u);

    // Build keeps only what stops it, and counts the rest alike.
    ProjectCheck counting(settings, ProjectCheck::Keep::refusals);
    // Sales Order and sales_order clash as tables, which does not stop a build, and lenght is an
    // unknown key, a mere warning. Under Keep::refusals neither is kept as a finding, which leaves
    // the failure of g.yaml.
    counting.add_model("models/d.yaml", model("", "entity: Sales Order\n").model);
    counting.add_model("models/e.yaml", model("", "entity: sales_order\nlenght: 1\n").model);
    counting.add_failure("models/g.yaml", Error("Model must include a non-empty 'entity' field"));
    const ProjectCheck::Result counted = counting.finish();
    ASSERT_EQ(counted.findings.size(), 1u);
    EXPECT_EQ(
        format_finding(counted.findings[0]),
        "models/g.yaml: error: Model must include a non-empty 'entity' field [invalid-model]");
    // The two errors are the table clash and the failure, and the one warning is lenght, so the
    // counts include findings that were dropped.
    EXPECT_EQ(counted.errors, 2u);
    EXPECT_EQ(counted.warnings, 1u);
}

TEST(ProjectCheck, NamesCollideInTheNamespacesOfEachDialect) {
    // Both relationships make IX_CUSTOMER_ORDER_TYPE and FK_CUSTOMER_ORDER_TYPE, in two tables.
    const std::vector<ModelFile> models = {
        model("models/customer.yaml",
              entity("Customer", "  - {name: order_type_id, type: identifier}\n",
                     "  - {entity: Order Type, source_attribute: order_type_id}\n")),
        model("models/customer_order.yaml",
              entity("Customer Order", "  - {name: type_id, type: identifier}\n",
                     "  - {entity: Type, source_attribute: type_id}\n")),
        model("models/order_type.yaml", entity("Order Type")),
        model("models/type.yaml", entity("Type")),
        // The table PK_TYPE takes the name of Type's primary key.
        model("models/pk_type.yaml", entity("PK Type")),
    };
    // CUSTOMER joined with ORDER_TYPE and CUSTOMER_ORDER joined with TYPE give the same name.
    // Which dialects object depends on how far a name must be unique: PostgreSQL keeps constraint
    // names per table, so the foreign keys pass there but the indexes, which are unique in a
    // schema, do not; SQL Server is the other way round. The table PK_TYPE meets the key of Type
    // in PostgreSQL, where the key's index shares the tables' namespace, and in SQL Server, where
    // constraints are objects of the schema. Snowflake has no findings here.
    EXPECT_EQ(
        report(selecting({"oracle", "snowflake", "postgres", "sqlserver"}), models),
        "models/customer_order.yaml:6:14: error: the foreign-key name FK_CUSTOMER_ORDER_TYPE is "
        "taken by the foreign key at models/customer.yaml:6:14 [oracle, sqlserver] [name-clash]\n"
        "models/customer_order.yaml:6:14: error: the index name IX_CUSTOMER_ORDER_TYPE is taken "
        "by the index at models/customer.yaml:6:14 [oracle, postgres] [name-clash]\n"
        "models/pk_type.yaml:1:9: error: the table name PK_TYPE is taken by the primary key at "
        "models/type.yaml:1:9 [postgres, sqlserver] [name-clash]\n");
}

TEST(ProjectCheck, PostgresCutsLongNamesToTheSameName) {
    const std::string long_name =
        "A very long entity name that goes on and on until it reaches seventy";
    const std::vector<ModelFile> models = {
        model("models/long.yaml", entity(long_name,
                                         "  - {name: a_id, type: identifier}\n"
                                         "  - {name: b_id, type: identifier}\n"
                                         "  - {name: " +
                                             long_name +
                                             " column 1}\n"
                                             "  - {name: " +
                                             long_name + " column 2}\n",
                                         "  - {entity: A, source_attribute: a_id}\n"
                                         "  - {entity: B, source_attribute: b_id}\n")),
        model("models/a.yaml", entity("A")),
        model("models/b.yaml", entity("B")),
    };
    // The first 63 letters of this are what both column names are cut to. With FK_ or IX_ in
    // front, three bytes are used up, so 60 letters of it remain and the endings _A and _B are
    // lost.
    const std::string upper =
        "A_VERY_LONG_ENTITY_NAME_THAT_GOES_ON_AND_ON_UNTIL_IT_REACHES_SEVENTY";
    EXPECT_EQ(report(models),
              "models/long.yaml:7:12: error: the column name " + upper + "_COLUMN_2 becomes " +
                  upper.substr(0, 63) + " when cut to 63 bytes, as does the column name " + upper +
                  "_COLUMN_1 at line 6 [postgres] [name-clash]\n"
                  "models/long.yaml:10:14: error: the foreign-key name FK_" +
                  upper + "_B becomes FK_" + upper.substr(0, 60) +
                  " when cut to 63 bytes, as does the foreign-key name FK_" + upper +
                  "_A at line 9 [postgres] [name-clash]\n"
                  "models/long.yaml:10:14: error: the index name IX_" +
                  upper + "_B becomes IX_" + upper.substr(0, 60) +
                  " when cut to 63 bytes, as does the index name IX_" + upper +
                  "_A at line 9 [postgres] [name-clash]\n");
}

TEST(ProjectCheck, ReservedWordsAreRefusedWhereTheDialectReservesThem) {
    // Names are compared whole and in upper case: USER_ID passes although USER is reserved in
    // several databases, and Level is caught as LEVEL. GROUP is reserved in the four dialects and
    // so gives one finding with four names, while COMMENT and LEVEL concern Oracle alone.
    const std::vector<ModelFile> models = {
        model("models/group.yaml",
              "entity: Group\nattributes:\n"
              "  - {name: comment}\n"
              "  - {name: Level}\n"
              "  - {name: user_id}\n"),
    };
    EXPECT_EQ(report(selecting({"oracle", "snowflake", "postgres", "sqlserver"}), models),
              "models/group.yaml:1:9: error: the table name GROUP is a reserved word; rename the "
              "entity or give it an abbreviation [oracle, snowflake, postgres, sqlserver] "
              "[reserved-word]\n"
              "models/group.yaml:3:12: error: the column name COMMENT is a reserved word; rename "
              "the attribute or give it an abbreviation [oracle] [reserved-word]\n"
              "models/group.yaml:4:12: error: the column name LEVEL is a reserved word; rename the "
              "attribute or give it an abbreviation [oracle] [reserved-word]\n");
    // A naming standard can make a constraint name reserved.
    Settings naming = selecting({"postgres"});
    // The prefix is joined to the table name without a separator, so ORD and ER make ORDER. The
    // remedy in the message then names the naming standard as well as the entity, as neither ORD
    // nor ER is reserved by itself.
    naming.naming.primary_key.prefix = "ORD";
    EXPECT_EQ(report(naming, {model("models/er.yaml",
                                    "entity: Er\nattributes:\n"
                                    "  - {name: id, primary_key: true}\n")}),
              "models/er.yaml:1:9: error: the primary-key name ORDER is a reserved word; rename "
              "the entity or change the prefix or suffix in the naming standard [postgres] "
              "[reserved-word]\n");
}

const std::string k_beyond_bmp = "\xf0\xa0\x80\x80";  // U+20000, a letter: 4 bytes, 2 UTF-16 units

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(ProjectCheck, HoldsIdentifiersToEachDialectsRules) {
    const std::string ae = "\xc3\x84";  // Ä, two bytes
    std::string wide;                   // 20 characters, 40 bytes
    for (int i = 0; i < 20; ++i)
        wide += ae;
    const std::string long_name(129, 'X');
    struct Case {
        std::string_view dialect;
        // Owned strings, because the cases join them from temporaries; a string_view would be left
        // pointing at freed text.
        std::string attribute;          // line 4 of models/a.yaml
        std::string want;               // after "models/a.yaml:4:"
        std::string_view release = {};  // the target; the dialect's default when empty
    };
    // One attribute is tested against one dialect per case. The character beyond U+FFFF takes 4
    // bytes and 2 UTF-16 units, so 64 of them are exactly 128 units and pass in SQL Server, while
    // 100 make 200 and fail. PostgreSQL has no finding for 129 letters, as it cuts names rather
    // than refuse them. Oracle takes the 40 bytes of the wide name by default and refuses them for
    // 11g, whose limit is 30. For x the mark moves to column 21, where the type is written, since
    // the type map is the cause and not the name.
    const Case cases[] = {
        {"oracle", "{name: " + long_name + "}",
         "12: error: the column name " + long_name +
             " is 129 bytes long, over the limit of 128 bytes; rename the attribute or give it an "
             "abbreviation [oracle] [name-too-long]\n"},
        // Before 12.2 Oracle takes 30 bytes; 12c is 12.1.
        {"oracle", "{name: " + long_name + "}",
         "12: error: the column name " + long_name +
             " is 129 bytes long, over the limit of 30 bytes of Oracle before 12.2; rename the "
             "attribute or give it an abbreviation [oracle] [name-too-long]\n",
         "12c"},
        {"oracle", "{name: " + long_name + "}",
         "12: error: the column name " + long_name +
             " is 129 bytes long, over the limit of 128 bytes; rename the attribute or give it an "
             "abbreviation [oracle] [name-too-long]\n",
         "12.2"},
        {"sqlserver", "{name: " + long_name + "}",
         "12: error: the column name " + long_name +
             " is 129 UTF-16 code units long, over the limit of 128 UTF-16 code units; rename the "
             "attribute or give it an abbreviation [sqlserver] [name-too-long]\n"},
        // sysname holds UTF-16: a character beyond U+FFFF takes two of its 128 units.
        {"sqlserver", "{name: \"" + repeated(k_beyond_bmp, 100) + "\"}",
         "12: error: the column name " + repeated(k_beyond_bmp, 100) +
             " is 200 UTF-16 code units long, over the limit of 128 UTF-16 code units; rename the "
             "attribute or give it an abbreviation [sqlserver] [name-too-long]\n"},
        {"sqlserver", "{name: \"" + repeated(k_beyond_bmp, 64) + "\"}", ""},
        {"snowflake", "{name: \"" + repeated(k_beyond_bmp, 100) + "\"}",
         "12: error: the column name " + repeated(k_beyond_bmp, 100) +
             " holds letters outside A-Z, which a name without quotes cannot hold here; rename "
             "the attribute or give it an abbreviation [snowflake] [name-letters]\n"},
        {"snowflake", "{name: " + long_name + "}", ""},
        {"postgres", "{name: " + long_name + "}", ""},
        {"sqlserver", "{name: \"" + wide + "\"}", ""},
        {"snowflake", "{name: \"" + wide + "\"}",
         "12: error: the column name " + wide +
             " holds letters outside A-Z, which a name without quotes cannot hold here; rename "
             "the attribute or give it an abbreviation [snowflake] [name-letters]\n"},
        {"postgres", "{name: \"" + wide + "\"}",
         "12: warning: the column name " + wide +
             " holds letters outside A-Z, which the database does not fold to lower case: a query "
             "must write them exactly as the script does [postgres] [unfolded-letters]\n"},
        {"oracle", "{name: \"" + wide + "\"}", ""},
        {"oracle", "{name: \"" + wide + "\"}",
         "12: error: the column name " + wide +
             " is 40 bytes long, over the limit of 30 bytes of Oracle before 12.2; rename the "
             "attribute or give it an abbreviation [oracle] [name-too-long]\n",
         "11g"},
        {"oracle", "{name: x, type: date}",
         "21: warning: the date column X becomes VARCHAR2(255), a text column: the type map has "
         "no date type [oracle] [unmapped-type]\n"},
        {"oracle", "{name: x, type: datetime}",
         "21: warning: the datetime column X becomes VARCHAR2(255), a text column: the type map "
         "has no datetime type [oracle] [unmapped-type]\n"},
        {"postgres", "{name: x, type: date}", ""},
        // An abbreviation can bring an underscore to the front, where Oracle wants a letter.
        {"oracle", "{name: y}",
         "12: error: the column name _Y begins with an underscore, but a name without quotes must "
         "begin with a letter; rename the attribute or give it an abbreviation [oracle] "
         "[leading-underscore]\n"},
        {"postgres", "{name: y}", ""},
        // A Devanagari vowel sign is a combining mark, which some vendors' rules leave out.
        {"oracle", "{name: नाम}",
         "12: warning: the column name नाम holds the combining mark \"ा\", which the database's "
         "rule for names without quotes leaves out: it may refuse the script; rename the "
         "attribute or give it an abbreviation [oracle] [combining-mark]\n"},
        {"sqlserver", "{name: किताब}",
         "12: warning: the column name किताब holds the combining marks \"ि\" and \"ा\", which "
         "the database's rule for names without quotes leaves out: it may refuse the script; "
         "rename the attribute or give it an abbreviation [sqlserver] [combining-mark]\n"},
        {"snowflake", "{name: नाम}",
         "12: error: the column name नाम holds letters outside A-Z, which a name without quotes "
         "cannot hold here; rename the attribute or give it an abbreviation [snowflake] "
         "[name-letters]\n"},
        {"postgres", "{name: नाम}",
         "12: warning: the column name नाम holds letters outside A-Z, which the database does not "
         "fold to lower case: a query must write them exactly as the script does [postgres] "
         "[unfolded-letters]\n"},
    };
    for (const Case& c : cases) {
        Settings settings = selecting({c.dialect});
        // Affects the cases named y, whose column becomes _Y; the rest have other names, so it can
        // be set for the whole loop.
        settings.abbreviations.set("y", "_y");
        if (!c.release.empty())
            settings.targets.set(*generators::find_dialect(c.dialect), c.release);
        const std::string want = c.want.empty() ? "" : "models/a.yaml:4:" + c.want;
        EXPECT_EQ(
            report(settings, {model("models/a.yaml", entity("A", "  - " + c.attribute + "\n"))}),
            want)
            << c.dialect << " " << c.release << " " << c.attribute;
    }
}

// The shorter limit of older releases is counted in its own unit, not always in bytes.
TEST(ProjectCheck, CountsTheOlderLimitInItsOwnUnit) {
    generators::Dialect in_characters = generators::k_oracle;
    in_characters.older_limit.unit = generators::LengthUnit::characters;
    Settings settings;
    // The settings hold a pointer to the local copy, which must live until the last report has
    // run. The release is set for the same object, and 12.1 brings the older limit of 30 into
    // force.
    settings.dialects = {&in_characters};
    settings.targets.set(in_characters, "12.1");
    const std::string ae = "\xc3\x84";  // Ä, two bytes
    struct Case {
        int letters;
        std::string want;  // after "models/a.yaml:4:"
    };
    // With a two-byte letter the units give different answers: 20 letters are 40 bytes and would
    // fail if bytes were counted, 30 letters sit exactly on the limit and 31 are one over.
    const Case cases[] = {
        {20, ""},  // 40 bytes
        {30, ""},
        {31, "12: error: the column name " + repeated(ae, 31) +
                 " is 31 characters long, over the limit of 30 characters of Oracle before 12.2; "
                 "rename the attribute or give it an abbreviation [oracle] [name-too-long]\n"},
    };
    for (const Case& c : cases) {
        const std::string want = c.want.empty() ? "" : "models/a.yaml:4:" + c.want;
        EXPECT_EQ(report(settings,
                         {model("models/a.yaml",
                                entity("A", "  - {name: \"" + repeated(ae, c.letters) + "\"}\n"))}),
                  want)
            << c.letters;
    }
}

TEST(ProjectCheck, ForeignKeyCyclesAreFoundOncePerGroupOfTables) {
    const std::string column = "  - {name: other_id, type: identifier}\n";
    const auto to = [](std::string_view target) {
        return "  - {entity: " + std::string(target) + ", source_attribute: other_id}\n";
    };
    const std::vector<ModelFile> models = {
        // Department and Employee refer to each other; Employee also to itself, which runs inline.
        model("models/department.yaml", entity("Department", column, to("Employee"))),
        model("models/employee.yaml",
              entity("Employee", column, to("Employee") + to("Department"))),
        // A, B and C form one group in which A -> B -> A is the shortest way back to A.
        model("models/a.yaml", entity("A", column, to("C") + to("B"))),
        model("models/b.yaml", entity("B", column, to("A"))),
        model("models/c.yaml", entity("C", column, to("B"))),
        model("models/d.yaml", entity("D", column, to("A"))),
    };
    EXPECT_EQ(report(models),
              "models/a.yaml:7:14: warning: the foreign keys A \u2192 B \u2192 A form a cycle: the "
              "per-entity scripts of these tables cannot run one after another in any order (3 "
              "tables are bound together by such cycles); the install script "
              "target/<dialect>.sql adds such foreign keys after the tables [foreign-key-cycle]\n"
              "models/department.yaml:6:14: warning: the foreign keys Department \u2192 Employee "
              "\u2192 Department form a cycle: the per-entity scripts of these tables cannot run "
              "one after another in any order; the install script target/<dialect>.sql adds such "
              "foreign keys after the tables [foreign-key-cycle]\n");
}

// SQL Server takes one path of delete rules that act on rows to each table; PostgreSQL takes any.
TEST(ProjectCheck, FindsDeleteRulesThatReachATableTwice) {
    const auto to = [](std::string_view target, std::string_view column, std::string_view rule) {
        return "  - {entity: " + std::string(target) +
               ", source_attribute: " + std::string(column) + ", on_delete: " + std::string(rule) +
               "}\n";
    };
    const std::string columns =
        "  - {name: x_id, type: identifier}\n"
        "  - {name: y_id, type: identifier}\n";
    struct Case {
        const char* what;
        std::vector<ModelFile> models;
        std::string want;
    };
    const std::string remedy =
        "; make one of these delete rules no action or restrict (Msg 1785) [sqlserver] "
        "[cascade-paths]\n";
    const Case cases[] = {
        {"two keys to one table",
         {model("models/p.yaml", entity("P")),
          model("models/c.yaml",
                entity("C", columns, to("P", "x_id", "cascade") + to("P", "y_id", "set null")))},
         "models/c.yaml:8:14: error: a delete of a row of P reaches C by two paths of delete "
         "rules, P \u2192 C and P \u2192 C, which the database refuses" +
             remedy},
        {"a diamond",
         {model("models/a.yaml", entity("A")),
          model("models/b.yaml", entity("B", columns, to("A", "x_id", "cascade"))),
          model("models/c.yaml", entity("C", columns, to("A", "x_id", "cascade"))),
          model("models/d.yaml",
                entity("D", columns, to("B", "x_id", "cascade") + to("C", "y_id", "cascade")))},
         "models/d.yaml:8:14: error: a delete of a row of A reaches D by two paths of delete "
         "rules, A \u2192 B \u2192 D and A \u2192 C \u2192 D, which the database refuses" +
             remedy},
        {"a cycle",
         {model("models/a.yaml", entity("A", columns, to("B", "x_id", "cascade"))),
          model("models/b.yaml", entity("B", columns, to("A", "x_id", "set default")))},
         "models/a.yaml:7:14: error: the delete rules of A \u2192 B \u2192 A act in a cycle, "
         "which the database refuses" +
             remedy},
        {"a table that refers to itself",
         {model("models/a.yaml", entity("A", columns, to("A", "x_id", "cascade")))},
         "models/a.yaml:7:14: error: the delete rule of this relationship of A to itself acts on "
         "the table whose row is deleted, which the database refuses" +
             remedy},
        {"two roots, no rule on one path, or restrict",
         {model("models/a.yaml", entity("A")), model("models/b.yaml", entity("B")),
          model("models/c.yaml",
                entity("C", columns, to("A", "x_id", "cascade") + to("B", "y_id", "cascade"))),
          model("models/d.yaml",
                entity("D", columns, to("C", "x_id", "cascade") + to("A", "y_id", "restrict"))),
          model("models/e.yaml",
                entity("E", columns, to("C", "x_id", "no action") + to("A", "y_id", "cascade")))},
         ""},
    };
    // The findings of this rule alone: a cycle is also one of foreign keys, and restrict is
    // approximated.
    const auto of_rule = [](const std::string& all) {
        std::string out;
        // Goes through the report line by line. Each finding ends in a newline, which find relies
        // on, and end is assigned in the body before its first use in each round.
        for (std::size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            const std::string line = all.substr(at, end - at + 1);
            if (line.find("[cascade-paths]") != std::string::npos)
                out += line;
        }
        return out;
    };
    for (const Case& c : cases) {
        // Both dialects are selected at once, so a finding for PostgreSQL would show up as an
        // extra name or line; the second call checks it alone and expects silence even where SQL
        // Server refuses the tables.
        EXPECT_EQ(of_rule(report(selecting({"postgres", "sqlserver"}), c.models)), c.want)
            << c.what;
        EXPECT_EQ(of_rule(report(selecting({"postgres"}), c.models)), "") << c.what;
    }
}

TEST(ProjectCheck, TheProjectItselfCanBeAtFault) {
    Settings none = selecting({});
    none.dialects_mark = {3, 11};
    EXPECT_EQ(report(none, {model("models/a.yaml", "entity: A\n")}),
              "morvane.yml:3:11: warning: no dialect is selected, so build writes no scripts; list "
              "them under dialects (oracle, snowflake, postgres, sqlserver) [no-dialect]\n");
    // A single empty argument picks the overload for models, so this is a project with PostgreSQL
    // selected and no model files.
    EXPECT_EQ(report({}),
              "morvane.yml: warning: the models folder models holds no model files (*.y*ml) "
              "[no-models]\n");
    Settings missing = selecting({"postgres"});
    missing.models_dir = "modles";
    missing.models_dir_mark = {1, 13};
    // The text goes into the message as it is, after the folder's name. It makes an error of the
    // empty project, and the warning about a folder without model files is not given as well.
    missing.models_dir_problem = "does not exist";
    EXPECT_EQ(report(missing, {}),
              "morvane.yml:1:13: error: the models folder modles does not exist [models-folder]\n");
}

}  // namespace
}  // namespace morvane::check
