/*
 * Runs the morvane program's check command on small temporary projects and compares its exit
 * status, standard output and standard error with exact expected text. One project full of faults,
 * built by deploy_faults, serves three tests: the first pins its text output, and the other two
 * turn the JSON and workflow-command forms back into text and compare them with a fresh text run.
 * The rest cover unreadable models, config mistakes, escaping, usage errors and --strict.
 * Throughout, status 0 means no error was found, 1 means findings or config entries that fail the
 * run, and 2 a usage error.
 */
#include <unistd.h>

#include <optional>
#include <utility>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"
#include "yaml/loader.hpp"

namespace morvane::testing {
namespace {

// Passes the project root as an argument; tests that need options or a working directory call
// run_morvane themselves.
RunResult check(const Project& p) {
    return run_morvane({"check", p.root.string()});
}

// Both commands get the project as their working directory, so this also covers check without a
// path argument. The init step is an ASSERT because check would have no project to read if it
// failed.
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

// A project with the mistakes that pass a build unnoticed, found at their file, line and column.
constexpr std::string_view k_faults_config = "dialects: [oracle, postgres]\n";
Project::Files deploy_faults() {
    return {
        {"models/customer.yaml", R"(entity: Customer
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
        {"models/broken.yaml", "entity: Broken\nattributes:\n\t- name: x\n"}};
}

// The mistakes that pass a build unnoticed today, each found at its file, line and column.
TEST(CheckCommand, FindsWhatTheDatabasesWouldRefuse) {
    // The config names two dialects because some findings hold for one of them: a table without
    // columns is reported for oracle, while the clash of index names is reported for postgres.
    // Such findings list their dialects in brackets before the rule id.
    Project p(k_faults_config, deploy_faults());
    const RunResult r = check(p);
    EXPECT_EQ(
        r.out,
        "models/broken.yaml:3:1: error: found a tab character where indentation is "
        "expected; indent with spaces [invalid-model]\n"
        "models/customer.yaml:7:11: warning: the type \"strng\" is not one of identifier, "
        "text, boolean, integer, date and datetime, so the column gets each dialect's text "
        "type [unknown-type]\n"
        "models/customer.yaml:8:5: warning: unknown key 'lenght' in an attribute: did you "
        "mean 'length'? [unknown-key]\n"
        "models/customer.yaml:9:11: error: the attribute \"customerId\" becomes the column "
        "CUSTOMER_ID, as the attribute \"customer id\" at line 6 does; rename one of them "
        "[duplicate-column]\n"
        "models/customer.yaml:10:5: warning: unknown key 'requird' in an attribute: did you "
        "mean 'required'? [unknown-key]\n"
        "models/customer.yaml:11:15: warning: 'required' is the text \"maybe\", which "
        "counts as true; write true or false [not-boolean]\n"
        "models/customer.yaml:14:13: error: no model defines the entity \"Ghost\" that this "
        "relationship refers to [unknown-entity]\n"
        "models/customer.yaml:17:23: error: the source column COUNTRY_COD is not a column "
        "of CUSTOMER; did you mean \"country_code\"? [missing-source-column]\n"
        "models/customer.yaml:20:23: error: the primary key of PRODUCT is ID, not NAME: a "
        "foreign key must refer to the primary key or a unique key [oracle, postgres] "
        "[target-not-key]\n"
        "models/customer_copy.yaml:1:9: error: the entity \"Customer\" writes the script "
        "customer.sql, as the entity \"Customer\" at models/customer.yaml:1:9 does, and one "
        "would overwrite the other; rename one of them [script-clash]\n"
        "models/customer_copy.yaml:1:9: error: the entity has no attributes, but a table needs at "
        "least one column [oracle] [column-count]\n"
        "models/customer_order.yaml:5:14: error: the foreign-key name "
        "FK_CUSTOMER_ORDER_TYPE is taken by the foreign key at models/customer.yaml:21:13 "
        "[oracle] [name-clash]\n"
        "models/customer_order.yaml:5:14: error: the index name IX_CUSTOMER_ORDER_TYPE is "
        "taken by the index at models/customer.yaml:21:13 [postgres] [name-clash]\n");
    // With an error present the summary goes to standard error behind "Error: "; without one, the
    // text form ends standard output with it. The file count includes models without findings: 8
    // files here, of which 4 have any.
    EXPECT_EQ(r.err, "Error: 9 errors, 4 warnings in 8 model files\n");
    EXPECT_EQ(r.status, 1);
    // check must leave no output behind, unlike build, whose tests below expect target() to be
    // non-empty.
    EXPECT_EQ(p.target(), std::vector<std::string>{});
}

// One bad file must not hide the next: the four that fail do so for different reasons, and each
// still gets its own line.
TEST(CheckCommand, ListsEveryModelFileThatCannotBeLoaded) {
    // a.yaml has no attributes but gives no finding, since postgres is the sole dialect. In b.yaml
    // "entity: Caf" takes 11 bytes, so the lone 0xE9 is at offset 11 and column 12. The path
    // old.yaml/inner.yaml makes old.yaml a directory whose name looks like a model; it counts as
    // the fifth file, the one inside it does not count, and its finding has no line or column.
    Project p("dialects: [postgres]\n", {{"models/a.yaml", "entity: A\n"},
                                         {"models/b.yaml", "entity: Caf\xe9\n"},
                                         {"models/c.yaml", "attributes: []\n"},
                                         {"models/d.yaml", "entity: D\nrelationships: [x]\n"},
                                         {"models/old.yaml/inner.yaml", "entity: E\n"}});
    const RunResult r = check(p);
    EXPECT_EQ(
        r.out,
        "models/b.yaml:1:12: error: the file is not valid UTF-8: incomplete sequence 0xE9 at "
        "byte offset 11; save it as UTF-8 [invalid-model]\n"
        "models/c.yaml:1:1: error: Model must include a non-empty 'entity' field [invalid-model]\n"
        "models/d.yaml:2:17: error: Each relationship must be a mapping [invalid-model]\n"
        "models/old.yaml: error: Cannot read " +
            (p.root / "models/old.yaml").string() + ": Is a directory [invalid-model]\n");
    EXPECT_EQ(r.err, "Error: 4 errors, 0 warnings in 5 model files\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, AModelsFolderThatCannotBeListedIsAnError) {
    Project typo("standards_dir: standards\nmodels_dir: modles\n",
                 {{"models/a.yaml", "entity: A\n"}});
    RunResult r = check(typo);
    EXPECT_EQ(r.out,
              "morvane.yml:2:13: error: the models folder modles does not exist [models-folder]\n");
    EXPECT_EQ(r.err, "Error: 1 error, 0 warnings in 0 model files\n");
    EXPECT_EQ(r.status, 1);

    // A folder without model files is a mere warning: the status stays 0 and the summary stays on
    // standard output.
    Project empty("dialects: [postgres]\n", {{"models/notes.txt", "x"}});
    r = check(empty);
    EXPECT_EQ(
        r.out,
        "morvane.yml: warning: the models folder models holds no model files (*.y*ml) [no-models]\n"
        "0 errors, 1 warning in 0 model files\n");
    EXPECT_EQ(r.status, 0);

    // Permission bits do not stop root from listing a folder, so the expected failure could not
    // happen there.
    if (geteuid() != 0) {
        Project locked("", {{"models/a.yaml", "entity: A\n"}});
        stdfs::permissions(locked.root / "models", stdfs::perms::none);
        r = check(locked);
        EXPECT_EQ(r.out,
                  "morvane.yml: error: the models folder models cannot be read: Permission "
                  "denied [models-folder]\n");
        EXPECT_EQ(r.status, 1);
        // Gives the owner access again, without which an ordinary user could not delete the
        // folder's contents. The checks above are EXPECT, not ASSERT, so this line is reached even
        // after a mismatch.
        stdfs::permissions(locked.root / "models", stdfs::perms::owner_all);
    }
}

TEST(CheckCommand, NamesFilesOutsideTheProjectInFull) {
    TempDir elsewhere;
    // The same resolved path goes into the config and into the expected text, so a symbolic link
    // in the temporary path cannot make them differ.
    const stdfs::path models = stdfs::canonical(elsewhere.path());
    elsewhere.write("a.yaml", "entity: A\nattributes: [id]\n");
    Project p("dialects: [postgres]\nmodels_dir: " + models.string() + "\n");
    const RunResult r = check(p);
    // In "attributes: [id]" the item starts at column 14, after the bracket.
    EXPECT_EQ(r.out, (models / "a.yaml").string() +
                         ":2:14: error: Each attribute must be a mapping [invalid-model]\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, ShowsControlCharactersEscaped) {
    // Control bytes arrive by two routes: raw in the first file's name, and through the YAML
    // escape \e, which the loader turns into the byte 0x1B. Both must come out as the visible
    // characters \x1b. In the table name the letter m is upper-cased while \x1b keeps its lower
    // case, so the escaping belongs to the printing and not to the name.
    Project p("dialects: [postgres]\n",
              {{"models/\x1b]0;owned\x07.yaml", "entity: A\n\"b\\e[2J\": 1\n"},
               {"models/b.yaml", "entity: \"B\\e[31m\"\n"}});
    const RunResult r = check(p);
    EXPECT_EQ(r.out,
              "models/\\x1b]0;owned\\x07.yaml:2:1: warning: unknown key 'b\\x1b[2J' in the "
              "model; the keys read there are entity, description, subject_area, attributes, "
              "relationships, unique and indexes [unknown-key]\n"
              "models/b.yaml:1:9: error: the entity name \"B\\x1b[31m\" becomes the table "
              "B\\x1b[31M, which no database accepts without quotes: \"\\x1b\" and \"[\" are "
              "not allowed; rename the entity or give it an abbreviation [name-refused]\n");
}

TEST(CheckCommand, UsageErrorsAreThoseOfBuild) {
    // Dialect names are case-sensitive: "Oracle" is refused although "oracle" stands beside it.
    Project p("dialects: [oracle, Oracle]\n", {{"models/a.yaml", "entity: A\n"}});
    RunResult r = check(p);
    EXPECT_EQ(r.err,
              "Error: Unknown dialect(s): Oracle (did you mean oracle?); the dialects are oracle, "
              "snowflake, postgres and sqlserver\n");
    // A usage error ends the run before any finding or summary reaches standard output.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);

    TempDir dir;
    r = run_morvane({"check", "missing"}, dir.path());
    // canonical() fails on a path that does not exist, so the existing folder is resolved first
    // and "missing" is appended.
    EXPECT_EQ(r.err, "Error: Project path does not exist: " +
                         (stdfs::canonical(dir.path()) / "missing").string() + "\n");
    EXPECT_EQ(r.status, 2);
}

// The text form of a finding rebuilt from its JSON object, for comparing the two forms.
std::string as_text(const yaml::Value& f) {
    std::string out = f.find("file")->scalar;
    // A null line marks a finding about a whole file; the text form then has no position, so the
    // column is not read either.
    if (!f.find("line")->is_null())
        out += ":" + f.find("line")->scalar + ":" + f.find("column")->scalar;
    out += ": " + f.find("severity")->scalar + ": " + f.find("message")->scalar;
    std::string dialects;
    // Joins the dialects as "oracle, postgres"; an empty list must add no brackets at all, as in
    // the text form.
    for (const yaml::Value& d : *f.find("dialects")->items)
        dialects += (dialects.empty() ? "" : ", ") + d.scalar;
    if (!dialects.empty())
        out += " [" + dialects + "]";
    return out + " [" + f.find("rule")->scalar + "]\n";
}

// JSON holds every field of every finding that the text form prints, a whole-file one included.
TEST(CheckCommand, WritesTheFindingsAsJson) {
    Project::Files files = deploy_faults();
    // Makes a directory named old.yaml, which cannot be read as a model and so gives the finding
    // whose line and column are null.
    files.push_back({"models/old.yaml/x", ""});
    const Project p(k_faults_config, files);
    const RunResult text = check(p);
    const RunResult r = run_morvane({"check", "--format", "json", p.root.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, text.err);
    // JSON of this kind is also valid YAML, so the project's own loader can read it.
    const yaml::Value doc = yaml::load(r.out);
    ASSERT_TRUE(doc.is_sequence()) << r.out;
    // The 13 findings of the fault project and the one for old.yaml.
    EXPECT_EQ(doc.items->size(), 14u);
    std::string rebuilt;
    for (const yaml::Value& f : *doc.items) {
        // as_text reads exactly seven keys; the count also catches an extra one, which the rebuilt
        // text would not show.
        EXPECT_EQ(f.size(), 7u);
        rebuilt += as_text(f);
    }
    EXPECT_EQ(rebuilt, text.out);
    // Checks the raw spelling, which parsing hides: null without quotes, the order of the keys and
    // an empty dialects list.
    EXPECT_NE(r.out.find(R"({"file": "models/old.yaml", "line": null, "column": null, )"
                         R"("severity": "error", "rule": "invalid-model", "dialects": [], )"),
              std::string::npos)
        << r.out;

    // Without an error, standard output holds the document alone.
    const Project clean(
        "dialects: [postgres]\n",
        {{"models/a.yaml", "entity: A\nattributes: [{name: id, primary_key: true}]\n"}});
    const RunResult ok = run_morvane({"check", "--format", "json", clean.root.string()});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "[]\n");
    // The text form would put this summary on standard output; here it goes to standard error so
    // that the output stays parseable.
    EXPECT_EQ(ok.err, "0 errors, 0 warnings in 1 model file\n");
}

// A workflow command, "::error file=F,line=L,col=C,title=T::message", read by its grammar: the
// properties, separated by ',', are key=value with '%', CR, LF, ':' and ',' escaped; the message
// has '%', CR and LF escaped.
struct Command {
    // Holds the severity, "error" or "warning", in the commands that check writes.
    std::string name;
    // A vector of pairs keeps the order in which the properties were written, which the rebuilding
    // loop below depends on.
    std::vector<std::pair<std::string, std::string>> properties;
    std::string message;
};

// Decodes %XX in a single pass and never rescans a decoded byte: "a%2Cb" becomes "a,b", and
// "%2541" becomes "%41", not "A". A '%' with fewer than two characters after it is copied as it
// is.
std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Returns nothing when the line breaks the grammar, so that the test can fail with the line in
// hand.
std::optional<Command> parse_command(std::string_view line) {
    if (!line.starts_with("::"))
        return std::nullopt;
    line.remove_prefix(2);
    // The first "::" after the prefix ends the properties, because a ':' inside a value must be
    // escaped; the message may hold "::" itself.
    const std::size_t end = line.find("::");
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view head = line.substr(0, end);
    Command c;
    c.message = unescaped(line.substr(end + 2));
    const std::size_t space = head.find(' ');
    c.name = std::string(head.substr(0, space));
    // A command without properties is valid: the name is then the whole head.
    if (space == std::string_view::npos)
        return c;
    for (std::string_view rest = head.substr(space + 1); !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        const std::size_t eq = pair.find('=');
        // A raw ':' in a property, or a pair without '=', means that the writer did not escape or
        // format it properly.
        if (eq == std::string_view::npos || pair.find(':') != std::string_view::npos)
            return std::nullopt;
        // Values are decoded only after the split. Decoding first would turn the %2C in
        // "file=models/a%2Cb" into a comma and cut the name in two.
        c.properties.push_back({std::string(pair.substr(0, eq)), unescaped(pair.substr(eq + 1))});
        // The last pair has no comma after it, and the empty view then ends the loop.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return c;
}

// Each finding is one workflow command that says what its line of the text form says, with a
// file name that holds the grammar's own separators.
TEST(CheckCommand, WritesTheFindingsAsWorkflowCommands) {
    Project::Files files = deploy_faults();
    // The name holds ',', ':' and '%', the characters that need escaping in a property but not in
    // the text form.
    files.push_back({"models/a,b:100%.yaml", "entity: Odd\nlenght: 1\n"});
    const Project p(k_faults_config, files);
    const RunResult text = check(p);
    const RunResult r = run_morvane({"check", "--format", "github", p.root.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, text.err);
    std::string rebuilt;
    std::size_t start = 0;
    for (std::size_t nl = r.out.find('\n'); nl != std::string::npos;
         start = nl + 1, nl = r.out.find('\n', start)) {
        const std::optional<Command> c =
            parse_command(std::string_view(r.out).substr(start, nl - start));
        // Must be an ASSERT, since the lines below dereference the command.
        ASSERT_TRUE(c) << r.out.substr(start, nl - start);
        std::string file, place, rule;
        // line sets place and col appends to it, so col must come after line: 2 and 1 give ":2:1",
        // while the reverse order would lose the column and fail the comparison. Without either,
        // place stays empty, as for a whole file.
        for (const auto& [key, value] : c->properties) {
            if (key == "file")
                file = value;
            else if (key == "line")
                place = ":" + value;
            else if (key == "col")
                place += ":" + value;
            else if (key == "title")
                rule = value;
        }
        // No dialects are added here, so for a finding such as target-not-key the message itself
        // must already end in "[oracle, postgres]" for the comparison to hold.
        rebuilt += file + place + ": " + c->name + ": " + c->message + " [" + rule + "]\n";
    }
    EXPECT_EQ(rebuilt, text.out);
    // The comparison above works on decoded values; this one pins the escaped form, in which
    // "100%" is written "100%25".
    EXPECT_NE(
        r.out.find("::warning file=models/a%2Cb%3A100%25.yaml,line=2,col=1,title=unknown-key::"),
        std::string::npos)
        << r.out;
}

// Its one finding is the error reserved-word, so ignoring that rule leaves even --strict nothing
// to fail on.
constexpr std::string_view k_order =
    "entity: Order\nattributes: [{name: id, type: identifier, primary_key: true}]\n";

// The gate for CI: --strict fails on what check finds and build --strict then writes nothing;
// what morvane.yml ignores does not count, in the files it names.
TEST(CheckCommand, StrictFailsOnWhatIsNotIgnored) {
    struct Case {
        std::string_view config;
        std::string_view model;
        int check;  // the status of check, check --strict and build --strict
        int strict;
        int build_strict;
    };
    // The reserved word is an error and fails check with or without --strict. The misspelt
    // "lenght" is a warning, so check returns 0 and the two strict runs return 1.
    const Case cases[] = {
        {"dialects: [postgres]\n", k_order, 1, 1, 1},
        {"dialects: [postgres]\nignore: [reserved-word]\n", k_order, 0, 0, 0},
        {"dialects: [postgres]\nignore: [{rule: reserved-word, files: \"models/*.yaml\"}]\n",
         k_order, 0, 0, 0},
        // The pattern names other files: the rule holds here.
        {"dialects: [postgres]\nignore: [{rule: reserved-word, files: "
         "[\"models/legacy/*.yaml\"]}]\n",
         k_order, 1, 1, 1},
        {"dialects: [postgres]\n", "entity: A\nlenght: 1\n", 0, 1, 1},
        {"dialects: [postgres]\nignore: [unknown-key]\n", "entity: A\nlenght: 1\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure prints the config and model that caused it.
        SCOPED_TRACE(std::string(c.config) + std::string(c.model));
        const Project p(c.config, {{"models/a.yaml", std::string(c.model)}});
        EXPECT_EQ(check(p).status, c.check);
        EXPECT_EQ(run_morvane({"check", "--strict", p.root.string()}).status, c.strict);
        const RunResult built = run_morvane({"build", "--strict", p.root.string()});
        EXPECT_EQ(built.status, c.build_strict) << built.err;
        // A failed strict build must leave no partial output, and its message must say so.
        if (c.build_strict != 0) {
            EXPECT_EQ(p.target(), std::vector<std::string>{});
            EXPECT_TRUE(built.err.ends_with("; with --strict, build writes nothing\n"))
                << built.err;
        } else {
            EXPECT_NE(p.target(), std::vector<std::string>{});
        }
    }
    // Without --strict, build writes as before and warns.
    const Project p("dialects: [postgres]\n", {{"models/a.yaml", std::string(k_order)}});
    // The same model and config make check return 1 in the first row above.
    const RunResult built = p.build();
    EXPECT_EQ(built.status, 0);
    EXPECT_NE(p.target(), std::vector<std::string>{});
}

TEST(CheckCommand, ReportsTheConfigKeysItDoesNotRead) {
    const Project p(
        "dialect: oracle\nmodels_dir: models\n",
        {{"models/a.yaml",
          "entity: Customer\nattributes: [{name: id, type: identifier, primary_key: true}]\n"}});
    // An unknown config key is a warning, so the status stays 0. The test compares just the start
    // of the output because the summary, at least, follows.
    const RunResult r = check(p);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        r.out.starts_with("morvane.yml:1:1: warning: unknown key 'dialect' in "
                          "morvane.yml: did you mean 'dialects'? [unknown-config-key]\n"))
        << r.out;

    struct Case {
        std::string_view ignore;
        std::string_view want;  // the message after "morvane.yml:2:<column>: "
    };
    // The columns count from the start of "ignore: ", which takes 8: the value begins at 9 and the
    // first item of a list at 10. In the last row "{rule: reserved-word, " fills columns 10 to 31,
    // so the key file is at 32.
    const Case cases[] = {
        {"[reserved-words]",
         "2:10: no rule is called \"reserved-words\"; did you mean reserved-word?"},
        {"[invalid-model]",
         "2:10: the rule invalid-model cannot be ignored: build writes nothing while it holds"},
        {"reserved-word",
         "2:9: ignore must be a list of rules; write each item as a rule id or as {rule: ID, "
         "files: [PATTERN]}"},
        {"[{rule: reserved-word, file: x}]",
         "2:32: unknown key 'file' in an item of ignore; write each item as a rule id or as {rule: "
         "ID, "
         "files: [PATTERN]}"},
    };
    for (const Case& c : cases) {
        const Project bad("dialects: [postgres]\nignore: " + std::string(c.ignore) + "\n",
                          {{"models/a.yaml", "entity: A\n"}});
        // A bad ignore entry stops the run with a single message on standard error that gives the
        // full path of morvane.yml. The status is 1, not the 2 of an unknown dialect.
        const RunResult e = check(bad);
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.err, "Error: " + (bad.root / "morvane.yml").string() + ":" +
                             std::string(c.want) + "\n");
    }
}

}  // namespace
}  // namespace morvane::testing
