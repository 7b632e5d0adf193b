/*
 * Runs the morvane program as a child command and compares its exit status, standard output and
 * standard error with exact texts. Most tests walk a table of cases, build a temporary folder, run
 * the command inside it or on it, and then list the folder to prove that nothing was written.
 * Across the tests, status 0 is success, 2 a mistake in the arguments, a model that validate turns
 * down or an unknown dialect, and 1 a config value of the wrong kind. Because whole texts are
 * compared, a change of wording in the program has to be repeated here.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

// Compared as a whole, so the order of the subcommands, the column of the descriptions and the
// blank line at the end all count. A new subcommand or a reworded description needs the same edit
// here.
constexpr std::string_view k_help = R"(morvane CLI
Usage: morvane [OPTIONS] [SUBCOMMAND]

Options:
  -h,--help                   Print this help message and exit
  --version                   Show the installed version.

Subcommands:
  validate                    Validate a logical model YAML file.
  init                        Initialize a new morvane project directory.
  import                      Write a project from the tables of a PostgreSQL database.
  check                       Check a morvane project directory.
  build                       Build a morvane project directory.
  docs                        Generate HTML documentation for a morvane project.
  diff                        Write the migration scripts from an earlier project revision.

)";

// First line of standard error for each failure of validate that gets as far as the model file; a
// line with the cause follows it. A path left out altogether gives a different message, "path is
// required".
constexpr std::string_view k_validate_usage =
    "Error: Please specify the path, for example: morvane validate models/customer.yaml\n";

// Has three attributes, which is where the count in the validate test comes from. The last one has
// no type, and no file defines Order, yet validate accepts both: it looks at this one file and
// does not resolve relationships.
constexpr std::string_view k_customer = R"(entity: Customer
description: A person or company that buys from us
attributes:
  - name: customer_id
    type: identifier
    primary_key: true
  - name: name
    type: text
    required: true
  - name: email
relationships:
  - entity: Order
    type: one-to-many
)";

// Makes the label that a failed check prints, so that the case can be told apart in a loop. The
// separator goes before each argument once the text is no longer empty: {"build", "-j", "0"} gives
// "build -j 0".
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// The help that was not asked for still counts as success: it goes to standard output with status
// 0, not to standard error as a usage mistake.
TEST(CliTest, NoCommandPrintsTheHelp) {
    const RunResult r = run_morvane({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, k_help);
    EXPECT_EQ(r.err, "");
}

TEST(CliTest, VersionWinsOverTheNamedCommand) {
    TempDir project;
    project.write("morvane.yml", "dialects: [postgres]\n");
    project.write("models/customer.yaml", k_customer);
    // One project serves all the cases, and the listing is compared once after the loop. A file
    // left by build, docs or init in any of the runs would show up there.
    const std::vector<std::string> before = list_tree(project.path());

    // The flag stands before the command in each case. After the command it is an unexpected
    // argument, as the usage error test below shows for build. The init case would create the
    // folder fresh if the command ran.
    const std::vector<std::string> cases[] = {
        {"--version"},
        {"--version", "build"},
        {"--version", "build", "."},
        {"--version", "docs"},
        {"--version", "init", "fresh"},
        {"--version", "validate", "models/customer.yaml"},
    };
    for (const auto& args : cases) {
        const RunResult r = run_morvane(args, project.path());
        EXPECT_EQ(r.status, 0) << joined(args);
        EXPECT_EQ(r.out, "morvane 0.1.1\n") << joined(args);
        EXPECT_EQ(r.err, "") << joined(args);
    }
    EXPECT_EQ(list_tree(project.path()), before);
}

// The name is printed as the YAML parser yields it, with its outer spaces kept, and control
// characters are turned into visible escapes. An attribute counts by its place in the list,
// whatever it holds.
TEST(CliTest, ValidatePrintsTheEntityAndItsAttributeCount) {
    struct Case {
        std::string_view model;
        std::string_view want;
    };
    // Two values to trace: the block scalar keeps its final line break, which is printed as \x0a,
    // and in the quoted name YAML turns \a, \e and \t into the bytes 07, 1b and 09, which come out
    // as escapes while [31m stays plain text. For Kunde the numbers 1 and 2.5 as names and an
    // empty mapping make three attributes. The last case starts with a UTF-8 byte order mark,
    // which must not become part of the first key.
    const Case cases[] = {
        {k_customer, "Validated model: Customer\nAttributes: 3\n"},
        {"entity: Customer\n", "Validated model: Customer\nAttributes: 0\n"},
        {"entity: \"  Customer \"\nattributes: []\n",
         "Validated model:   Customer \nAttributes: 0\n"},
        // The name's own control characters do not reach the terminal; its line break and tab
        // neither, since a name is one line.
        {"entity: |\n  Customer\n", "Validated model: Customer\\x0a\nAttributes: 0\n"},
        {"entity: \"X\\a\\e[31m\\tY\"\n",
         "Validated model: X\\x07\\x1b[31m\\x09Y\nAttributes: 0\n"},
        {"entity: Kunde\nattributes:\n  - name: 1\n  - name: 2.5\n    type: 7\n  - {}\n",
         "Validated model: Kunde\nAttributes: 3\n"},
        {"\xEF\xBB\xBF"
         "entity: Straße\n",
         "Validated model: Straße\nAttributes: 0\n"},
    };
    // Each case gets a folder of its own, so the listing at the end of the loop holds the model
    // alone and shows that validate writes nothing.
    for (const Case& c : cases) {
        TempDir project;
        project.write("models/customer.yaml", c.model);
        const RunResult r = run_morvane({"validate", "models/customer.yaml"}, project.path());
        EXPECT_EQ(r.status, 0) << c.model;
        EXPECT_EQ(r.out, c.want) << c.model;
        EXPECT_EQ(r.err, "") << c.model;
        EXPECT_EQ(list_tree(project.path()),
                  (std::vector<std::string>{"models/", "models/customer.yaml"}))
            << c.model;
    }
}

TEST(CliTest, ValidateHasOneMessageForEveryFailureAndSaysWhy) {
    TempDir project;
    project.write("models/customer.yaml", k_customer);
    // The literal is split after \xDF because a hex escape takes in as many hex digits as follow,
    // and the letter e is one. In UTF-8 the byte DF opens a sequence of two bytes, so a plain e
    // after it leaves the sequence incomplete. "entity: Stra" is 12 bytes long, which gives byte
    // offset 12 and column 13.
    project.write("models/latin1.yaml",
                  "entity: Stra\xDF"
                  "e\n");
    project.write("models/syntax.yaml", "entity: [Customer\n");
    project.write("models/two.yaml", "entity: A\n---\nentity: B\n");
    project.write("models/no_entity.yaml", "attributes:\n  - name: id\n");
    project.write("models/bad_attribute.yaml", "entity: Customer\nattributes:\n  - id\n");
    project.write("models/bad_relationship.yaml", "entity: Customer\nrelationships: [Order]\n");
    project.write("models/root_list.yaml", "- entity: Customer\n");
    project.write("models/tab.yaml", "entity: Customer\nattributes:\n\t- name: id\n");

    // The usage line stays exactly as it was; the line after it says what went wrong.
    struct Case {
        std::string_view path;
        std::string_view cause;
    };
    // Positions are line and column, both counted from 1. In syntax.yaml the bracket opens at
    // column 9, after the 8 characters of "entity: ", but the error is placed at 2:1, where the
    // input ends without a closing bracket. A missing file and a folder have no position, so their
    // causes begin with "Cannot read" instead.
    const Case cases[] = {
        {"models/missing.yaml", "Cannot read models/missing.yaml: No such file or directory"},
        {"models", "Cannot read models: Is a directory"},
        {"models/latin1.yaml",
         "models/latin1.yaml:1:13: the file is not valid UTF-8: incomplete sequence 0xDF at byte "
         "offset 12; save it as UTF-8"},
        {"models/syntax.yaml",
         "models/syntax.yaml:2:1: did not find expected ',' or ']' (while parsing a "
         "flow sequence starting at line 1, column 9)"},
        {"models/two.yaml",
         "models/two.yaml:2:1: a second document starts here, but the file can "
         "hold only one; remove it or move it to a file of its own"},
        {"models/no_entity.yaml",
         "models/no_entity.yaml:1:1: Model must include a non-empty 'entity' field"},
        {"models/bad_attribute.yaml",
         "models/bad_attribute.yaml:3:5: Each attribute must be a mapping"},
        {"models/bad_relationship.yaml",
         "models/bad_relationship.yaml:2:17: Each relationship must be a mapping"},
        {"models/root_list.yaml",
         "models/root_list.yaml:1:1: The model must be a mapping of keys such as "
         "'entity' and 'attributes', not a list"},
        {"models/tab.yaml",
         "models/tab.yaml:3:1: found a tab character where indentation is "
         "expected; indent with spaces"},
        {"", "Cannot read : No such file or directory"},
    };
    for (const Case& c : cases) {
        // The empty path of the last case is still passed as an argument. It therefore satisfies
        // the required positional and fails later, when the file is opened.
        const RunResult r = run_morvane({"validate", std::string(c.path)}, project.path());
        EXPECT_EQ(r.status, 2) << c.path;
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_EQ(r.err, std::string(k_validate_usage) + "Cause: " + std::string(c.cause) + "\n");
    }
}

TEST(CliTest, CommandLineMistakesAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string_view err;
    };
    // A word after the command is no longer looked up as a command: in "validate a.yaml build" the
    // path is already filled, so build is one argument too many. For the thread count the cases
    // stand just outside the range at both ends, 0 and 1025, and include a word that is no number.
    const Case cases[] = {
        {{"validate"}, "Error: path is required\n"},
        {{"nosuch"}, "Error: The following argument was not expected: nosuch\n"},
        {{"--bogus"}, "Error: The following argument was not expected: --bogus\n"},
        {{"validate", "a.yaml", "b.yaml"},
         "Error: The following argument was not expected: b.yaml\n"},
        {{"validate", "a.yaml", "build"},
         "Error: The following argument was not expected: build\n"},
        {{"build", "--version"}, "Error: The following argument was not expected: --version\n"},
        {{"build", "a", "b"}, "Error: The following argument was not expected: b\n"},
        {{"diff"}, "Error: OLD or --database is required\n"},
        {{"diff", "--database", "dbname=shop", "a", "b"},
         "Error: --database: give OLD or --database, not both\n"},
        {{"diff", "--schema", "sales", "a"}, "Error: --schema requires --database\n"},
        {{"import"}, "Error: connection is required\n"},
        {{"--version=false"}, "Error: version was given a disallowed flag override\n"},
        {{"build", "-j", "0"},
         "Error: --jobs: '0' is not a number of threads: give a whole number from 1 to 1024\n"},
        {{"check", "--jobs", "two"},
         "Error: --jobs: 'two' is not a number of threads: give a whole number from 1 to 1024\n"},
        {{"docs", "-j", "1025"},
         "Error: --jobs: '1025' is not a number of threads: give a whole number from 1 to "
         "1024\n"},
    };
    // The folder is empty, so a.yaml and the project folders named in the cases do not exist. That
    // the messages speak of the arguments and not of missing files shows that the command line is
    // judged first.
    for (const Case& c : cases) {
        TempDir cwd;
        const RunResult r = run_morvane(c.args, cwd.path());
        EXPECT_EQ(r.status, 2) << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.err, std::string(c.err) + "Run with --help for more information.\n")
            << joined(c.args);
        EXPECT_EQ(list_tree(cwd.path()), std::vector<std::string>{}) << joined(c.args);
    }
}

// Every command judges the selection alike, once, as it loads the project: before any model is
// read (the malformed one would fail the command otherwise) and before anything is written.
TEST(CliTest, ABadDialectSelectionFailsAlikeInEveryCommand) {
    // Ends the messages about unknown keys. A value of the wrong kind has a message that lists the
    // dialects itself, in brackets.
    const std::string keys = "; the dialects are oracle, snowflake, postgres and sqlserver";
    struct Selection {
        std::string config;
        std::string want;  // <config> stands for the config file
        int status;
    };
    // Only the unknown keys are reported: sqlserver in the first list is valid and is left out of
    // the message. Keys are matched with their case, so Oracle is unknown although oracle is in
    // the same list. An unknown key gives status 2, a number where a key belongs gives 1.
    const Selection selections[] = {
        {"dialects: [postgresql, mssql, sqlserver]\n",
         "Unknown dialect(s): postgresql (did you mean postgres?), mssql" + keys, 2},
        {"dialects: [oracle, Oracle]\n", "Unknown dialect(s): Oracle (did you mean oracle?)" + keys,
         2},
        {"dialects: 5\n",
         "<config>:1:11: dialects must be a dialect key or a list of them (oracle, snowflake, "
         "postgres, sqlserver), not the number 5",
         1},
    };
    // The empty string after diff keeps a place for the deployed revision, whose folder does not
    // exist until the loop below creates it.
    const std::vector<std::string> commands[] = {{"build"}, {"check"}, {"docs"}, {"diff", ""}};
    for (const Selection& selection : selections) {
        Project p(selection.config,
                  {{"models/a.yaml", "entity: A\n"}, {"models/b.yaml", "entity: [\n"}});
        // The deployed revision is read for the dialects of the new one; its own selection is
        // not read.
        Project deployed("dialects: [mysql]\n", {{"models/a.yaml", "entity: A\n"}});
        std::string want = selection.want;
        // The placeholder is 8 characters long. The real path differs for each project because
        // each lives in its own temporary folder.
        if (want.starts_with("<config>"))
            want.replace(0, 8, (p.root / "morvane.yml").string());
        // Taken by value, since the loop fills in paths; the next selection must start from the
        // unfilled list.
        for (std::vector<std::string> args : commands) {
            if (args[0] == "diff")
                args[1] = deployed.root.string();
            // The project goes last: it is the only path for build, check and docs, and the second
            // one, the new revision, for diff.
            args.push_back(p.root.string());
            const RunResult r = run_morvane(args);
            EXPECT_EQ(r.err, "Error: " + want + "\n") << joined(args);
            EXPECT_EQ(r.out, "") << joined(args);
            EXPECT_EQ(r.status, selection.status) << joined(args);
            EXPECT_EQ(p.target(), std::vector<std::string>{}) << joined(args);
        }
    }
}

// The brackets around path in the usage line follow from the argument being optional: validate
// demands it, while build falls back to the current folder, shown as "TEXT=.".
TEST(CliTest, CommandHelpListsItsPathArgument) {
    const RunResult validate = run_morvane({"validate", "--help"});
    EXPECT_EQ(validate.status, 0);
    EXPECT_EQ(validate.out, R"(Validate a logical model YAML file.
Usage: morvane validate [OPTIONS] path

Positionals:
  path TEXT REQUIRED          The model file to check.

Options:
  -h,--help                   Print this help message and exit

)");
    const RunResult build = run_morvane({"build", "--help"});
    EXPECT_EQ(build.status, 0);
    EXPECT_EQ(build.out, R"(Build a morvane project directory.
Usage: morvane build [OPTIONS] [path]

Positionals:
  path TEXT=.                 The project folder.

Options:
  -h,--help                   Print this help message and exit
  -j,--jobs UINT:1-1024       Threads to work on; default: the cores it may use.
  --strict                    Write nothing when check finds an error or a warning.

)");
}

}  // namespace
}  // namespace morvane::testing
