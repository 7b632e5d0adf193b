/*
 * Checks the diff command, which compares two revisions of a project and writes a migration script
 * for each dialect of the newer one. The tests lay out a deployed revision and a current project
 * side by side in a temporary folder, run the program on the pair, and compare its messages and
 * the scripts below target/migrations. The failing cases also check that scripts of an earlier run
 * survive and that no new ones appear. Paths are resolved before they are put into expected texts,
 * because the program prints them in that form.
 */
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

// Differs from the next version in each way that the migration test needs: email is dropped, phone
// is not there yet, name is still optional and the description is another.
constexpr std::string_view k_customer_v1 = R"(entity: Customer
description: A buyer
attributes:
  - name: id
    type: identifier
    primary_key: true
    required: true
  - name: name
    type: text
  - name: email
    type: text
    description: Where invoices go
)";

// The current state of the same entity. Giving both revisions this text makes them equal, which
// the other tests use as a starting point.
constexpr std::string_view k_customer = R"(entity: Customer
description: A person or company that buys
attributes:
  - name: id
    type: identifier
    primary_key: true
    required: true
  - name: name
    type: text
    required: true
  - name: phone
    type: text
)";

// The space in the name becomes an underscore in the table, SALES_ORDER. The source_attribute
// turns the relationship into a foreign key on CUSTOMER_ID, with an index on that column.
constexpr std::string_view k_order = R"(entity: Sales Order
attributes:
  - name: id
    type: identifier
    primary_key: true
  - name: customer_id
    type: identifier
relationships:
  - entity: Customer
    source_attribute: customer_id
)";

// The deployed revision v1 and the project shop beside it, in one temporary folder.
struct Revisions {
    // Members are initialized in the order of their declaration: the folder must exist before root
    // resolves it, and v1 and shop are built from root. Moving a line would read a path that is
    // not set yet.
    TempDir tmp;
    // A temporary folder may be reached through a symbolic link. Resolving it here keeps the
    // expected paths equal to those that the program prints.
    stdfs::path root = stdfs::canonical(tmp.path());
    stdfs::path v1 = root / "v1";
    stdfs::path shop = root / "shop";

    // Takes a full path below root, so that the tests can use the same expression to write a file
    // and to expect it in a message. TempDir takes paths relative to its own folder, hence the
    // conversion.
    void write(const stdfs::path& path, std::string_view content) const {
        tmp.write(stdfs::relative(path, root), content);
    }
    // The older revision comes first; swapped, the migration would run backwards. The status,
    // output and errors are left to the caller to check.
    RunResult diff() const { return run_morvane({"diff", v1.string(), shop.string()}); }
};

TEST(DiffCommand, WritesAMigrationForEachDialectThatTheProjectSelects) {
    Revisions r;
    // The deployed revision's own selection plays no part.
    r.write(r.v1 / "morvane.yml", "dialects: [oracle]\n");
    r.write(r.v1 / "models/customer.yaml", k_customer_v1);
    // postgres is named twice, yet it gives one script and one set of warnings.
    r.write(r.shop / "morvane.yml", "dialects: [postgres, sqlserver, postgres]\n");
    r.write(r.shop / "models/customer.yaml", k_customer);
    r.write(r.shop / "models/order.yaml", k_order);
    // A script from an earlier run is in the way, so the comparison of the whole file below also
    // proves that the old text is replaced and not added to.
    r.write(r.shop / "target/migrations/postgres.sql", "an older and much longer script\n");

    const RunResult got = r.diff();
    EXPECT_EQ(got.status, 0) << got.err;
    // SALES_ORDER is the table added and CUSTOMER the one changed. Several changes to one table
    // count once.
    EXPECT_EQ(got.out, "Migration from " + r.v1.string() + " written for " + r.shop.string() +
                           ": 1 table added, 0 dropped, 1 changed\n");
    const std::string dropped =
        ": warning: dropping the column CUSTOMER.EMAIL destroys its values; if EMAIL became "
        "PHONE, edit the script to rename instead\n";
    const std::string required =
        ": warning: making CUSTOMER.NAME required stops the script where a row holds no value in "
        "it; fill those rows first\n";
    EXPECT_EQ(got.err, "target/migrations/postgres.sql:4" + dropped +
                           "target/migrations/postgres.sql:6" + required +
                           "target/migrations/sqlserver.sql:4" + dropped +
                           "target/migrations/sqlserver.sql:6" + required);
    EXPECT_EQ(list_tree(r.shop / "target/migrations"),
              (std::vector<std::string>{"postgres.sql", "sqlserver.sql"}));
    // Tables that exist are altered first, then new ones are created, then comments and indexes
    // follow. The new foreign key and index refer to tables that the earlier statements have put
    // in place. ID of SALES_ORDER has no NOT NULL because the order model does not mark it as
    // required.
    EXPECT_EQ(
        read_file(r.shop / "target/migrations/postgres.sql"),
        R"(-- Migration for postgres, written by morvane, from the schema that the install script of "v1" made to that of "shop". Review it before it runs.
-- Tables added: 1. Tables dropped: 0. Tables changed: 1.

-- Dropping the column CUSTOMER.EMAIL destroys its values; if EMAIL became PHONE, edit the script to rename instead.
ALTER TABLE CUSTOMER DROP COLUMN EMAIL;
-- Making CUSTOMER.NAME required stops the script where a row holds no value in it; fill those rows first.
ALTER TABLE CUSTOMER ALTER COLUMN NAME SET NOT NULL;
ALTER TABLE CUSTOMER ADD PHONE TEXT;

CREATE TABLE SALES_ORDER (
    ID BIGINT,
    CUSTOMER_ID BIGINT,
    CONSTRAINT PK_SALES_ORDER PRIMARY KEY (ID),
    CONSTRAINT FK_SALES_ORDER_CUSTOMER FOREIGN KEY (CUSTOMER_ID) REFERENCES CUSTOMER(ID)
);

COMMENT ON TABLE CUSTOMER IS 'A person or company that buys';

CREATE INDEX IX_SALES_ORDER_CUSTOMER ON SALES_ORDER(CUSTOMER_ID);
)");
}

TEST(DiffCommand, SaysSoWhenNothingDiffers) {
    Revisions r;
    for (const stdfs::path& project : {r.v1, r.shop}) {
        r.write(project / "morvane.yml", "dialects: [snowflake]\n");
        r.write(project / "models/customer.yaml", k_customer);
    }
    // The current folder is the project when PATH is left out.
    const RunResult got = run_morvane({"diff", "../v1"}, r.shop);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    // The older revision was given as ../v1 and the project was not given at all, yet both are
    // named by their full paths.
    EXPECT_EQ(got.out, "Migration from " + r.v1.string() + " written for " + r.shop.string() +
                           ": nothing differs\n");
    // A script is written even when there is nothing to do, so a script from an earlier run cannot
    // be mistaken for the current result. It holds comments alone.
    EXPECT_EQ(read_file(r.shop / "target/migrations/snowflake.sql"),
              "-- Migration for snowflake, written by morvane, from the schema that the install "
              "script of \"v1\" made to that of \"shop\". Review it before it runs.\n"
              "-- Nothing differs: the schema of \"v1\" is already that of \"shop\".\n");
}

// Names are compared as generators::Naming makes them: an abbreviation that changes renames
// columns.
TEST(DiffCommand, ComparesThePhysicalNamesOfEachRevision) {
    Revisions r;
    for (const stdfs::path& project : {r.v1, r.shop}) {
        r.write(project / "morvane.yml", "dialects: [postgres]\n");
        r.write(project / "models/customer.yaml", k_customer);
    }
    // The models of both revisions are the same; the abbreviation alone turns the column PHONE
    // into TEL. The comparison therefore sees one column dropped and another added, and the
    // warning about lost values points to the rename.
    r.write(r.shop / "standards/abbreviations.yml", "abbreviations:\n  phone: tel\n");
    const RunResult got = r.diff();
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err,
              "target/migrations/postgres.sql:4: warning: dropping the column CUSTOMER.PHONE "
              "destroys its values; if PHONE became TEL, edit the script to rename instead\n");
}

TEST(DiffCommand, AFolderThatIsNoProjectIsAUsageError) {
    Revisions r;
    r.write(r.shop / "morvane.yml", "dialects: [postgres]\n");
    r.write(r.shop / "models/customer.yaml", k_customer);
    r.write(r.root / "plain/notes.txt", "not a project\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Either argument can be the folder that is no project. The last two cases put the plain
    // folder in each place and expect the same message, while a path that does not exist has a
    // message of its own.
    const Case cases[] = {
        {{"diff", (r.root / "gone").string(), r.shop.string()},
         "Error: Project path does not exist: " + (r.root / "gone").string() + "\n"},
        {{"diff", (r.root / "plain").string(), r.shop.string()},
         "Error: Missing project config: " + (r.root / "plain/morvane.yml").string() + "\n"},
        {{"diff", r.shop.string(), (r.root / "plain").string()},
         "Error: Missing project config: " + (r.root / "plain/morvane.yml").string() + "\n"},
    };
    for (const Case& c : cases) {
        const RunResult got = run_morvane(c.args);
        EXPECT_EQ(got.status, 2) << c.err;
        EXPECT_EQ(got.err, c.err);
        EXPECT_EQ(got.out, "");
    }
    EXPECT_EQ(run_morvane({"diff"}).status, 2);
    // A models folder that is missing is a failure, as for build.
    r.write(r.v1 / "morvane.yml", "models_dir: modles\n");
    // Until now v1 had no config. With one, it counts as a project and the fault moves into its
    // content, so the status changes from 2 to 1. The position is that of the value: "models_dir:
    // " takes 12 characters, so modles starts at column 13.
    const RunResult missing = r.diff();
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: " + (r.v1 / "morvane.yml").string() +
                               ":1:13: the models folder " + (r.v1 / "modles").string() +
                               " does not exist; correct models_dir to the folder that holds "
                               "the model files\n");
    r.write(r.shop / "morvane.yml", "dialects: [postgres, mysql]\n");
    // The shop stands for both revisions, which keeps the broken config of v1 out of this run. The
    // unknown dialect is a fault of the newer revision and gives status 2.
    const RunResult unknown = run_morvane({"diff", r.shop.string(), r.shop.string()});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err,
              "Error: Unknown dialect(s): mysql; the dialects are oracle, snowflake, postgres and "
              "sqlserver\n");
    // Covers all the runs above: none of them got as far as creating the output folder.
    EXPECT_FALSE(stdfs::exists(r.shop / "target"));
}

// What keeps a revision from being read, or its migrations from being written, is given as the
// system gives it, not as a missing project.
TEST(DiffCommand, AFolderThatCannotBeUsedIsNamedWithTheReason) {
    Revisions r;
    for (const stdfs::path& project : {r.v1, r.shop}) {
        r.write(project / "morvane.yml", "dialects: [postgres]\n");
        r.write(project / "models/customer.yaml", k_customer);
    }
    // Without the search permission on the folder, the config inside can be neither opened nor
    // looked up. The program must report that refusal, since it cannot know whether the config is
    // missing.
    ASSERT_EQ(::chmod(r.v1.c_str(), 0), 0);
    const RunResult unreadable =
        run_morvane({"diff", r.v1.string(), r.shop.string()}, ".", "", {.permissions_hold = true});
    // Restored before the results are checked, because the second half of the test reads v1 again.
    ASSERT_EQ(::chmod(r.v1.c_str(), 0755), 0);
    EXPECT_EQ(unreadable.err,
              "Error: Cannot read " + (r.v1 / "morvane.yml").string() + ": Permission denied\n");
    EXPECT_EQ(unreadable.status, 1);

    stdfs::create_directories(r.shop / "target");
    // A relative link is resolved from the folder that holds it, so ../nowhere in target means
    // shop/nowhere. It does not exist, and the run must neither create it nor replace the link.
    stdfs::create_symlink("../nowhere", r.shop / "target/migrations");
    const RunResult dangling = r.diff();
    EXPECT_EQ(dangling.err, "Error: Cannot write " +
                                (r.shop / "target/migrations/postgres.sql").string() + ": " +
                                (r.shop / "target/migrations").string() +
                                " is a link to ../nowhere, which does not exist\n");
    EXPECT_EQ(dangling.status, 1);
    // The link is listed without the slash that marks a folder, so it is still the link and not a
    // new folder.
    EXPECT_EQ(list_tree(r.shop / "target"), std::vector<std::string>{"migrations"});
    EXPECT_FALSE(stdfs::exists(r.shop / "nowhere"));
}

// A model that fails in either revision fails the command with its file named, and nothing is
// written; the scripts of an earlier run stay as they were.
TEST(DiffCommand, AModelThatFailsToLoadNamesItsRevisionsFile) {
    struct Case {
        // Names the folder below root that gets the faulty file, v1 or shop, and so decides which
        // path the error must begin with.
        std::string_view revision;
        std::string_view file;
        std::string_view text;
        std::string_view error;  // after the file's path
        // The other revision fails too, which the two revisions read at once must not show: the
        // deployed revision fails first.
        bool shop_fails_too = false;
    };
    // Columns point at the value: "  - name: " is 10 characters, so the bad attribute name starts
    // at column 11. Customer_ loses its underscore on the way to a table name and so meets the
    // table of Customer, which each revision already has; that message names the other file too,
    // with {v1} in place of its folder.
    const Case cases[] = {
        {"v1", "models/broken.yaml", "entity: [unclosed\n",
         ":2:1: did not find expected ',' or ']' (while parsing a flow sequence "
         "starting at line 1, column 9)"},
        {"shop", "models/broken.yaml", "attributes: []\n",
         ":1:1: Model must include a non-empty 'entity' field"},
        {"shop", "models/size.yaml",
         "entity: Box\nattributes:\n  - name: size (cm)\n    type: integer\n",
         ":3:11: the attribute name \"size (cm)\" becomes the column SIZE_(CM), "
         "which no database accepts without quotes: \"(\" and \")\" are not allowed; rename the "
         "attribute or give it an abbreviation"},
        {"v1", "models/twin.yaml", "entity: Customer_\n",
         ":1:9: the table CUSTOMER is made by {v1}/models/customer.yaml as well, and an install "
         "script cannot create it twice; rename one of the entities or give it an "
         "abbreviation"},
        {"v1", "models/broken.yaml", "entity: [unclosed\n",
         ":2:1: did not find expected ',' or ']' (while parsing a flow sequence "
         "starting at line 1, column 9)",
         true},
    };
    for (const Case& c : cases) {
        Revisions r;
        for (const stdfs::path& project : {r.v1, r.shop}) {
            r.write(project / "morvane.yml", "dialects: [postgres]\n");
            r.write(project / "models/customer.yaml", k_customer);
        }
        // Stands for the result of an earlier run. Its text would change if a script were written
        // before both revisions had loaded.
        r.write(r.shop / "target/migrations/postgres.sql", "kept\n");
        const stdfs::path file = r.root / c.revision / c.file;
        r.write(file, c.text);
        // This fault must stay out of the message: the whole of standard error is compared, so a
        // second error, or the wrong one first, fails the case.
        if (c.shop_fails_too)
            r.write(r.shop / "models/other.yaml", "attributes: []\n");
        std::string error(c.error);
        // Most of the messages have no placeholder, so the search may find nothing; replacing at
        // npos would throw. The 4 is the length of {v1}.
        if (const std::size_t at = error.find("{v1}"); at != std::string::npos)
            error.replace(at, 4, r.v1.string());
        const RunResult got = r.diff();
        EXPECT_EQ(got.status, 1) << c.file;
        EXPECT_EQ(got.err, "Error: " + file.string() + error + "\n");
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(read_file(r.shop / "target/migrations/postgres.sql"), "kept\n");
        EXPECT_EQ(list_tree(r.shop / "target"),
                  (std::vector<std::string>{"migrations/", "migrations/postgres.sql"}));
    }
}

}  // namespace
}  // namespace morvane::testing
