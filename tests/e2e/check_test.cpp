#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

RunResult check(const Project& p) {
    return run_morvane({"check", p.root.string()});
}

TEST(CheckCommand, TheTemplatePasses) {
    TempDir dir;
    const stdfs::path project = stdfs::canonical(dir.path());
    ASSERT_EQ(run_morvane({"init"}, project).status, 0);
    const RunResult r = run_morvane({"check"}, project);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Its type standard reads every length, precision and scale, and gives Oracle its dates.
    EXPECT_EQ(r.out, "0 errors, 0 warnings in 3 model files\n");
}

// The mistakes that pass a build unnoticed today, each found at its file, line and column.
TEST(CheckCommand, FindsWhatTheDatabasesWouldRefuse) {
    Project p(
        "dialects: [oracle, postgres]\n",
        {{"models/customer.yaml", R"(entity: Customer
attributes:
  - name: id
    type: identifier
    primary_key: true
  - name: customer id
    type: strng
    lenght: 20
  - name: customerId
    requird: true
    required: maybe
  - name: country_code
relationships:
  - entity: Ghost
    source_attribute: country_code
  - entity: Country
    source_attribute: country_cod
  - entity: Product
    source_attribute: country_code
    target_attribute: name
  - entity: Order Type
    source_attribute: id
)"},
         {"models/customer_copy.yaml", "entity: Customer\n"},
         {"models/country.yaml", "entity: Country\nattributes: [{name: id, primary_key: true}]\n"},
         {"models/product.yaml",
          "entity: Product\nattributes:\n  - {name: id, primary_key: true}\n  - {name: name}\n"},
         {"models/order_type.yaml",
          "entity: Order Type\nattributes: [{name: id, type: identifier, primary_key: true}]\n"},
         {"models/type.yaml",
          "entity: Type\nattributes: [{name: id, type: identifier, primary_key: true}]\n"},
         {"models/customer_order.yaml", R"(entity: Customer Order
attributes:
  - {name: type_id, type: identifier}
relationships:
  - {entity: Type, source_attribute: type_id}
)"},
         {"models/broken.yaml", "entity: Broken\nattributes:\n\t- name: x\n"}});
    const RunResult r = check(p);
    EXPECT_EQ(
        r.out,
        "models/broken.yaml:3:1: error: found a tab character where indentation is "
        "expected; indent with spaces\n"
        "models/customer.yaml:7:11: warning: the type \"strng\" is not one of identifier, "
        "text, boolean, integer, date and datetime, so the column gets each dialect's text "
        "type\n"
        "models/customer.yaml:8:5: warning: unknown key 'lenght' in an attribute: did you "
        "mean 'length'?\n"
        "models/customer.yaml:9:11: error: the attribute \"customerId\" becomes the column "
        "CUSTOMER_ID, as the attribute \"customer id\" at line 6 does; rename one of them\n"
        "models/customer.yaml:10:5: warning: unknown key 'requird' in an attribute: did you "
        "mean 'required'?\n"
        "models/customer.yaml:11:15: warning: 'required' is the text \"maybe\", which "
        "counts as true; write true or false\n"
        "models/customer.yaml:14:13: error: no model defines the entity \"Ghost\" that this "
        "relationship refers to\n"
        "models/customer.yaml:17:23: error: the source column COUNTRY_COD is not a column "
        "of CUSTOMER; did you mean \"country_code\"?\n"
        "models/customer.yaml:20:23: error: the primary key of PRODUCT is ID, not NAME: a "
        "foreign key must refer to the primary key or a unique key [oracle, postgres]\n"
        "models/customer_copy.yaml:1:9: error: the entity \"Customer\" writes the script "
        "customer.sql, as the entity \"Customer\" at models/customer.yaml:1:9 does, and one "
        "would overwrite the other; rename one of them\n"
        "models/customer_copy.yaml:1:9: error: the entity has no attributes, but a table needs at "
        "least one column [oracle]\n"
        "models/customer_order.yaml:5:14: error: the foreign-key name "
        "FK_CUSTOMER_ORDER_TYPE is taken by the foreign key at models/customer.yaml:21:13 "
        "[oracle]\n"
        "models/customer_order.yaml:5:14: error: the index name IX_CUSTOMER_ORDER_TYPE is "
        "taken by the index at models/customer.yaml:21:13 [postgres]\n");
    EXPECT_EQ(r.err, "Error: 9 errors, 4 warnings in 8 model files\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(p.target(), std::vector<std::string>{});
}

TEST(CheckCommand, ListsEveryModelFileThatCannotBeLoaded) {
    Project p("dialects: [postgres]\n", {{"models/a.yaml", "entity: A\n"},
                                         {"models/b.yaml", "entity: Caf\xe9\n"},
                                         {"models/c.yaml", "attributes: []\n"},
                                         {"models/d.yaml", "entity: D\nrelationships: [x]\n"},
                                         {"models/old.yaml/inner.yaml", "entity: E\n"}});
    const RunResult r = check(p);
    EXPECT_EQ(r.out,
              "models/b.yaml:1:12: error: the file is not valid UTF-8: incomplete sequence 0xE9 at "
              "byte offset 11; save it as UTF-8\n"
              "models/c.yaml:1:1: error: Model must include a non-empty 'entity' field\n"
              "models/d.yaml:2:17: error: Each relationship must be a mapping\n"
              "models/old.yaml: error: Cannot read " +
                  (p.root / "models/old.yaml").string() + ": Is a directory\n");
    EXPECT_EQ(r.err, "Error: 4 errors, 0 warnings in 5 model files\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, AModelsFolderThatCannotBeListedIsAnError) {
    Project typo("standards_dir: standards\nmodels_dir: modles\n",
                 {{"models/a.yaml", "entity: A\n"}});
    RunResult r = check(typo);
    EXPECT_EQ(r.out, "morvane.yml:2:13: error: the models folder modles does not exist\n");
    EXPECT_EQ(r.err, "Error: 1 error, 0 warnings in 0 model files\n");
    EXPECT_EQ(r.status, 1);

    Project empty("dialects: [postgres]\n", {{"models/notes.txt", "x"}});
    r = check(empty);
    EXPECT_EQ(r.out,
              "morvane.yml: warning: the models folder models holds no model files (*.y*ml)\n"
              "0 errors, 1 warning in 0 model files\n");
    EXPECT_EQ(r.status, 0);

    if (geteuid() != 0) {
        Project locked("", {{"models/a.yaml", "entity: A\n"}});
        stdfs::permissions(locked.root / "models", stdfs::perms::none);
        r = check(locked);
        EXPECT_EQ(r.out,
                  "morvane.yml: error: the models folder models cannot be read: Permission "
                  "denied\n");
        EXPECT_EQ(r.status, 1);
        stdfs::permissions(locked.root / "models", stdfs::perms::owner_all);
    }
}

TEST(CheckCommand, NamesFilesOutsideTheProjectInFull) {
    TempDir elsewhere;
    const stdfs::path models = stdfs::canonical(elsewhere.path());
    elsewhere.write("a.yaml", "entity: A\nattributes: [id]\n");
    Project p("dialects: [postgres]\nmodels_dir: " + models.string() + "\n");
    const RunResult r = check(p);
    EXPECT_EQ(r.out,
              (models / "a.yaml").string() + ":2:14: error: Each attribute must be a mapping\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, ShowsControlCharactersEscaped) {
    Project p("dialects: [postgres]\n",
              {{"models/\x1b]0;owned\x07.yaml", "entity: A\n\"b\\e[2J\": 1\n"},
               {"models/b.yaml", "entity: \"B\\e[31m\"\n"}});
    const RunResult r = check(p);
    EXPECT_EQ(r.out,
              "models/\\x1b]0;owned\\x07.yaml:2:1: warning: unknown key 'b\\x1b[2J' in the "
              "model; the keys read there are entity, description, attributes, relationships, "
              "unique and indexes\n"
              "models/b.yaml:1:9: error: the entity name \"B\\x1b[31m\" becomes the table "
              "B\\x1b[31M, which no database accepts without quotes: \"\\x1b\" and \"[\" are "
              "not allowed; rename the entity or give it an abbreviation\n");
}

TEST(CheckCommand, UsageErrorsAreThoseOfBuild) {
    Project p("dialects: [oracle, Oracle]\n", {{"models/a.yaml", "entity: A\n"}});
    RunResult r = check(p);
    EXPECT_EQ(r.err,
              "Error: Unknown dialect(s): Oracle (did you mean oracle?); the dialects are oracle, "
              "snowflake, postgres and sqlserver\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);

    TempDir dir;
    r = run_morvane({"check", "missing"}, dir.path());
    EXPECT_EQ(r.err, "Error: Project path does not exist: " +
                         (stdfs::canonical(dir.path()) / "missing").string() + "\n");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace morvane::testing
