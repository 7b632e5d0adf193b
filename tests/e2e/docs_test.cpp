/*
 * Checks the docs command, which turns a project's models and the scripts of its last build into
 * one HTML page. A typical test creates a project from a list of files, runs build, runs docs, and
 * then looks for fragments in the page or compares it with the earlier one. The order matters:
 * docs shows the scripts it finds below target, so without a build there are none, and after a
 * change to a model they are out of date. Failing runs are checked for their message and for
 * leaving the target folder as it was.
 */
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "error.hpp"
#include "fs/files.hpp"
#include "support/support.hpp"
#include "yaml/scalar_types.hpp"

namespace morvane::testing {
namespace {

using Files = Project::Files;

// The line that a successful run prints, with the path of the page. Warnings go to standard error,
// so this text stays the same when there are some.
std::string done(const Project& p) {
    return "Documentation generated at " + p.page().string() + "\n";
}

// Shared by several tests, with a trap in each part: markup in the description has to be escaped,
// the space in Sales Order has to work in file names, page ids and the diagram, and the glossary
// has a term that matches an entity.
const Files k_shop = {
    {"models/customer.yaml", R"(entity: Customer
description: A <b>buyer</b>
attributes:
  - {name: id, type: integer, primary_key: true, required: true}
relationships:
  - {entity: Sales Order}
)"},
    {"models/order.yaml", "entity: Sales Order\nattributes:\n  - {name: id, type: integer}\n"},
    {"standards/glossary.yml", "terms:\n  Customer: One who buys\n"},
};

TEST(DocsCommand, WritesOnePageWithEveryBuiltTableAndSaysWhere) {
    Project p("dialects: [postgres]\ntitle: Shop & Co\n", k_shop);
    // docs reads the scripts and does not make them, so build has to come first for the page to
    // have physical tables.
    ASSERT_EQ(p.build().status, 0);
    const RunResult run = p.docs();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, done(p));
    EXPECT_EQ(run.err, "");
    // Script files keep the entity's name in lower case, space included, while the ids in the page
    // use a hyphen in its place.
    EXPECT_EQ(p.target(), (std::vector<std::string>{
                              "documentation/", "documentation/index.html", "postgres.sql",
                              "postgres/", "postgres/customer.sql", "postgres/sales order.sql"}));
    const std::string page = read_file(p.page());
    // Text from the project is escaped on its way into the page: the ampersand of the title
    // becomes &amp; and the tag in the description is shown as text. The ids join a prefix,
    // logical or the dialect, to the name, so one entity can have several pages. In the diagram a
    // name with a space needs quotes, and these are escaped too.
    for (std::string_view part : {"<title>Shop &amp; Co</title>", "<h1>Shop &amp; Co</h1>",
                                  "<p>A &lt;b&gt;buyer&lt;/b&gt;</p>", "<td>One who buys</td>",
                                  "<div class=\"content-page\" id=\"logical-sales-order\">",
                                  "<div class=\"content-page\" id=\"postgres-customer\">",
                                  "<div class=\"content-page\" id=\"postgres-sales-order\">",
                                  "    Customer ||--o{ &quot;Sales Order&quot; : places\n"})
        EXPECT_NE(page.find(part), std::string::npos) << part;

    // From inside the project, without a path, and again: the same page.
    const RunResult again = run_morvane({"docs"}, p.root);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, done(p));
    // Equal bytes from a second run mean that the page holds nothing that changes from run to run,
    // such as the time, and that its content does not depend on how the project path was given.
    EXPECT_EQ(read_file(p.page()), page);
}

TEST(DocsCommand, WithoutModelsOrScriptsWritesThePageAlone) {
    // The notes file is there so that the models folder exists, for a missing one is an error. It
    // is not read as a model. The empty config is valid and selects all four dialects, as the
    // navigation below shows.
    Project p("", {{"models/notes.txt", "no model here\n"}});
    const RunResult run = p.docs();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, done(p));
    EXPECT_EQ(p.target(), (std::vector<std::string>{"documentation/", "documentation/index.html"}));
    const std::string page = read_file(p.page());
    // The diagram keeps its heading with no entities under it.
    EXPECT_NE(page.find("<div class=\"mermaid\">\nerDiagram\n</div>"), std::string::npos);
    // Each dialect keeps its heading without any table below it, and the closing tag of the
    // navigation right after the last one proves that no entries follow.
    EXPECT_NE(page.find("<div class=\"folder\">Physical Entities</div>\n"
                        "<div class=\"folder-sub\">Oracle</div>\n"
                        "<div class=\"folder-sub\">Snowflake</div>\n"
                        "<div class=\"folder-sub\">Postgres</div>\n"
                        "<div class=\"folder-sub\">Sqlserver</div>\n</nav>"),
              std::string::npos);
}

// After a model changed and before the next build, the page shows the model's columns beside its
// old scripts: it says so on exactly those pages, and docs says how many there are.
TEST(DocsCommand, SaysWhichScriptsAnOlderModelBuilt) {
    Project p("dialects: [postgres, oracle]\n", k_shop);
    ASSERT_EQ(p.build().status, 0);
    // Straight after a build the scripts and models agree, so there must be no warning. This
    // guards against a check that reports each script as old.
    RunResult run = p.docs();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(p.page()).find("<p class=\"stale-script\">"), std::string::npos);

    // Adds a column and drops the description of Customer alone. Sales Order is not touched, so
    // its scripts must not be reported.
    p.write("models/customer.yaml", R"(entity: Customer
attributes:
  - {name: id, type: integer, primary_key: true, required: true}
  - {name: loyalty points, type: integer}
relationships:
  - {entity: Sales Order}
)");
    run = p.docs();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, done(p));
    // One changed model times two dialects makes 2 scripts. It is a warning and not an error: the
    // page is written and the status stays 0.
    EXPECT_EQ(run.err,
              "warning: 2 scripts were built from an older model; run \"morvane build\" to bring "
              "them up to date\n");
    const std::string page = read_file(p.page());
    std::vector<std::string> stale;
    // Collects each notice from its opening tag up to the end of its line. The next search starts
    // one character further on, or it would find the same notice for ever.
    for (std::size_t at = page.find("<p class=\"stale-script\">"); at != std::string::npos;
         at = page.find("<p class=\"stale-script\">", at + 1))
        stale.push_back(page.substr(at, page.find('\n', at) - at));
    // The order is that of the config, postgres before oracle, and the full list shows that the
    // pages of Sales Order carry no notice.
    EXPECT_EQ(stale, (std::vector<std::string>{
                         "<p class=\"stale-script\">target/postgres/customer.sql was built from an "
                         "older model: run morvane build</p>",
                         "<p class=\"stale-script\">target/oracle/customer.sql was built from an "
                         "older model: run morvane build</p>",
                     }));
    // The columns are the model's; the script is the old one.
    EXPECT_NE(page.find("<td>LOYALTY_POINTS</td>"), std::string::npos);

    // Building again brings the scripts up to date, and both the warning and the notices go away.
    ASSERT_EQ(p.build().status, 0);
    run = p.docs();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(p.page()).find("<p class=\"stale-script\">"), std::string::npos);
}

// What build refuses, docs refuses too, with the same messages and before it makes anything: a page
// of two entities whose scripts would be one file would show one of them under both names.
TEST(DocsCommand, RefusesWhatBuildRefuses) {
    struct Case {
        std::string name;
        Files files;
    };
    // Customer and customer are different entities, but the script name is in lower case, so both
    // would be customer.sql. In the second case the abbreviations give the tables the plain names
    // x and y, which leaves the entity names as the problem: used as paths, they would lead out of
    // the dialect's folder.
    const Case cases[] = {
        {"one script for two entities",
         {{"models/a.yaml", "entity: Customer\n"}, {"models/b.yaml", "entity: customer\n"}}},
        {"names that cannot name a script",
         {{"models/a.yaml", "entity: ../x\n"},
          {"models/b.yaml", "entity: /tmp/y\n"},
          {"standards/abbreviations.yml", "abbreviations: {../x: x, /tmp/y: y}\n"},
          // Were these read, their bytes would fail the command otherwise.
          {"target/x.sql", "\xff"},
          {"target/postgres/x.sql", "\xff"}}},
        {"no models folder", {}},
    };
    for (const Case& c : cases) {
        Project p("dialects: [postgres]\n", c.files);
        // The second case starts with files below target, so the later check compares with this
        // listing and not with an empty one.
        const std::vector<std::string> before = p.target();
        const RunResult build = p.build();
        const RunResult docs = p.docs();
        EXPECT_EQ(build.status, 1) << c.name;
        // Without this check, two commands that both failed silently would pass the comparison of
        // their messages below.
        EXPECT_NE(build.err, "") << c.name;
        EXPECT_EQ(docs.status, 1) << c.name;
        EXPECT_EQ(docs.out, "") << c.name;
        EXPECT_EQ(docs.err, build.err) << c.name;
        EXPECT_EQ(p.target(), before) << c.name;
    }
}

// The page holds the diagram library that the program ships, byte for byte, so that it draws
// without the network. A program whose data folder lacks the library, or holds a file of another
// size, fails before it makes anything.
TEST(DocsCommand, HoldsTheShippedDiagramLibraryAndRefusesAnother) {
    Project p("dialects: []\n", k_shop);
    ASSERT_EQ(p.docs().status, 0);
    const std::string library =
        read_file(stdfs::path(MORVANE_SOURCE_DIR) / "third_party/mermaid/mermaid.min.js");
    const std::string page = read_file(p.page());
    // The library is stored as base64, whose alphabet has no angle bracket, so nothing in it can
    // close the script element early. The type is not one that a browser runs.
    const std::string start = "<script type=\"text/x-mermaid-library\" id=\"diagram-library\">";
    const std::string end = "</script>\n</body>\n</html>\n";
    ASSERT_NE(page.find(start), std::string::npos);
    ASSERT_TRUE(page.ends_with(end));
    // Points at the first character after the opening tag. The encoded text runs from there to the
    // fixed ending of the page, so its length is the page size less the ending and less this
    // position.
    const std::size_t at = page.find(start) + start.size();
    EXPECT_EQ(yaml::decode_base64(page.substr(at, page.size() - end.size() - at)), library);

    TempDir dir;
    // The program finds its data folder from its own place: a copy in opt/bin looks in
    // opt/share/morvane. This lets the test take the library away without touching the real one.
    const stdfs::path bin = dir.path() / "opt" / "bin";
    stdfs::create_directories(bin);
    stdfs::copy_file(MORVANE_BINARY, bin / "morvane");
    const stdfs::path shipped = dir.path() / "opt/share/morvane/mermaid/mermaid.min.js";
    const RunOptions copy{.program = bin / "morvane"};
    // Removes the page of the successful run above, so that the last check of the test speaks for
    // the two failing runs.
    stdfs::remove_all(p.root / "target");
    RunResult run = run_morvane({"docs", p.root.string()}, ".", "", copy);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: Cannot read " + shipped.string() + ": No such file or directory\n");
    // Leaves out the first byte. The file exists and can be read, but it is one byte shorter than
    // the size in the message.
    dir.write("opt/share/morvane/mermaid/mermaid.min.js", library.substr(1));
    run = run_morvane({"docs", p.root.string()}, ".", "", copy);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: " + shipped.string() +
                           " is not the diagram library that morvane was built with (Mermaid "
                           "10.9.8, " +
                           std::to_string(library.size()) + " bytes); install morvane again\n");
    EXPECT_FALSE(stdfs::exists(p.root / "target"));
}

TEST(DocsCommand, FailsBeforeMakingAnythingWhenTheProjectCannotBeRead) {
    TempDir tmp;
    const stdfs::path base = stdfs::canonical(tmp.path());
    tmp.write("file.txt", "not a project");
    // The files are written below the folder p. A case without files leaves p out and points its
    // path somewhere else.
    struct Case {
        std::string name;
        std::string path;
        Files files;
        int status;
        std::string err;
    };
    const std::string models = (base / "p" / "models").string();
    // A path that does not exist and one that is no project give status 2; a fault inside a model
    // gives 1. For file.txt the config is looked for below the file, as if it were a folder, and
    // is reported as missing. The columns point at the offending value: "attributes: [" is 13
    // characters, so id is at column 14.
    const Case cases[] = {
        {"missing path",
         (base / "nowhere").string(),
         {},
         2,
         "Error: Project path does not exist: " + (base / "nowhere").string() + "\n"},
        {"a file",
         (base / "file.txt").string(),
         {},
         2,
         "Error: Missing project config: " + (base / "file.txt" / "morvane.yml").string() + "\n"},
        {"bad model",
         (base / "p").string(),
         {{"morvane.yml", ""},
          {"models/a.yaml", "entity: A\n"},
          {"models/b.yaml", "entity: B\nattributes: [id]\n"}},
         1,
         "Error: " + models + "/b.yaml:2:14: Each attribute must be a mapping\n"},
        {"value not text",
         (base / "p").string(),
         {{"morvane.yml", ""},
          {"models/a.yaml", "entity: A\nattributes:\n  - {name: a, type: 5}\n"}},
         1,
         "Error: " + models +
             "/a.yaml:3:21: attribute 1: 'type' is the number 5, not text; quote it in the model "
             "file\n"},
    };
    for (const Case& c : cases) {
        // The cases share the folder p, so what the one before left there must go first; b.yaml of
        // the bad model would otherwise fail the next case too.
        stdfs::remove_all(base / "p");
        for (const auto& [path, content] : c.files)
            tmp.write(stdfs::path("p") / path, content);
        const RunResult run = run_morvane({"docs", c.path});
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_FALSE(stdfs::exists(base / "p" / "target")) << c.name;
    }
    // A failed run must not create the path it was given, nor change a file that stood in its
    // place.
    EXPECT_FALSE(stdfs::exists(base / "nowhere"));
    EXPECT_EQ(read_file(base / "file.txt"), "not a project");
}

// Gives the message of an Error as text, so that a test can expect the same words from the
// program. Where nothing is thrown it returns a text that will not match, and the comparison fails
// visibly. Exceptions of other types pass through.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return format_error(e);
    }
    return "no error";
}

// The page is written last, in one go: a failure on the way leaves the earlier page as it was.
TEST(DocsCommand, LeavesTheEarlierPageWhenItFailsAfterMakingTheFolder) {
    Project p("dialects: [postgres]\n", k_shop);
    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(p.docs().status, 0);
    const std::string earlier = read_file(p.page());
    const std::string config = (p.root / "morvane.yml").string();
    const stdfs::path script = p.root / "target" / "postgres" / "sales order.sql";

    // Two empty strings have a meaning: no script leaves the built one in place, and no err means
    // that the expected message is worked out at run time from the script itself.
    struct Case {
        std::string config;
        std::string script;
        std::string err;
        int status = 1;
    };
    // The first two cases fail on the config. The last restores a valid one and breaks a script
    // instead, since the byte FF never occurs in UTF-8, so that run fails later, while it gathers
    // the page's content.
    const Case cases[] = {
        {"dialects: [postgres, Oracle]\n", "",
         "Error: Unknown dialect(s): Oracle (did you mean oracle?); the dialects are oracle, "
         "snowflake, postgres and sqlserver\n",
         2},
        {"dialects: 5\n", "",
         "Error: " + config +
             ":1:11: dialects must be a dialect key or a list of them (oracle, snowflake, "
             "postgres, sqlserver), not the number 5\n"},
        {"dialects: [postgres]\n", "CREATE \xff\n", ""},
    };
    for (const Case& c : cases) {
        p.write("morvane.yml", c.config);
        if (!c.script.empty())
            p.write("target/postgres/sales order.sql", c.script);
        // Reads the broken script with the project's own function and expects its message. This
        // has to come after the write above, or the read would succeed and return "no error".
        const std::string err =
            c.err.empty() ? "Error: " + error_of([&] { fs::read_text(script); }) + "\n" : c.err;
        const RunResult run = p.docs();
        EXPECT_EQ(run.status, c.status) << c.config;
        EXPECT_EQ(run.out, "") << c.config;
        EXPECT_EQ(run.err, err) << c.config;
        EXPECT_EQ(read_file(p.page()), earlier) << c.config;
        // The page is the only file in the folder, so a failed run leaves no partly written or
        // temporary file beside it.
        EXPECT_EQ(list_tree(p.root / "target" / "documentation"),
                  (std::vector<std::string>{"index.html"}));
    }
}

// A script past the reading limit, which build writes for a huge model, fails its own page alone.
// Sparse files: the size alone refuses them. One is reached through a link within its folder.
TEST(DocsCommand, ShowsAScriptTooLargeToReadAsNotRead) {
    Files files = k_shop;
    // The slash in the name puts the script in a subfolder, order/line.sql. The abbreviation is
    // needed because a slash cannot stand in a table name without quotes.
    files.push_back({"models/line.yaml", "entity: Order/Line\n"});
    files.push_back({"standards/abbreviations.yml", "abbreviations:\n  Order/Line: order_line\n"});
    Project p("dialects: [postgres]\n", files);
    ASSERT_EQ(p.build().status, 0);
    const stdfs::path scripts = p.root / "target" / "postgres";
    // One byte over the limit is enough to be refused. Growing a file this way adds zeros without
    // writing them out, so the test stays quick.
    stdfs::resize_file(scripts / "sales order.sql", fs::k_max_read_size + 1);
    stdfs::rename(scripts / "order" / "line.sql", scripts / "line-copy.sql");
    stdfs::resize_file(scripts / "line-copy.sql", fs::k_max_read_size + 1);
    // Resolved from the folder order, the target is line-copy.sql one level up, still within the
    // postgres folder. The size that counts is that of the file behind the link, not of the link
    // itself.
    stdfs::create_symlink("../line-copy.sql", scripts / "order" / "line.sql");

    const RunResult run = p.docs();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, done(p));
    EXPECT_EQ(run.err, "");
    const std::string page = read_file(p.page());
    for (const std::string script : {"sales order.sql", "order/line.sql"}) {
        // The notice takes the place of the script under the same heading and names the path that
        // docs looked for, order/line.sql, not the file that the link leads to.
        EXPECT_NE(page.find("<h3>DDL</h3>\n<p>The script was not read: target/postgres/" + script +
                            " is larger than 64 MiB, the limit for a file that morvane "
                            "reads.</p>\n</script></div>"),
                  std::string::npos)
            << script;
    }
    // The script within the limit is shown as ever.
    EXPECT_NE(page.find("<h3>DDL</h3>\n<pre>CREATE TABLE CUSTOMER ("), std::string::npos);
}

}  // namespace
}  // namespace morvane::testing
