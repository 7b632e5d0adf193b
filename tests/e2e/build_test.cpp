/*
 * Runs the morvane command on temporary projects and compares its exit status, both output streams
 * and the target folder with exact expectations. A Project writes its config and files, build()
 * runs the command, and target() lists what is there afterwards. The cases separate three
 * outcomes: status 0, where findings of the check are at most a warning; status 1 for project
 * content that cannot be used; and status 2 for a bad path or an unknown dialect. Standards and
 * models are read before anything is written, so their errors leave the target folder as it was,
 * while a write that fails midway keeps what came before it.
 */
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

using Files = Project::Files;

// The name goes into the YAML as it stands, so a caller has to bring its own quotes where YAML
// needs them. The model has no attributes and its table no columns, which some dialects count as
// an error without stopping the build.
std::string entity(std::string_view name) {
    return "entity: " + std::string(name) + "\n";
}

TEST(BuildCommand, WritesEveryModelInEverySelectedDialect) {
    // Both endings, .yaml and .yml, count as models and .txt does not. The standards change the
    // expected names: "number: nbr" turns "customer number" into CUSTOMER_NBR, and the suffix
    // "_ref" gives FK_CUSTOMER_COUNTRY_REF. The file already in target shows later whether a build
    // clears the folder.
    Project p("dialects: [postgres, oracle]\n",
              {{"models/customer.yaml", R"(entity: Customer
description: A person's account
attributes:
  - name: customer number
    type: identifier
    required: true
    primary_key: true
  - name: country code
relationships:
  - entity: Country
    source_attribute: country code
    target_attribute: code
)"},
               {"models/cust.yml", entity("Sales Order")},
               {"models/line.yaml", entity("Order/Line")},
               {"models/i.yaml", entity("\"\xc4\xb0stanbul Stra\xc3\x9f"
                                        "e\"")},
               {"models/notes.txt", "not a model"},
               // A slash has no place in a table name, but the script finds its subfolder.
               {"standards/abbreviations.yml",
                "abbreviations:\n  number: nbr\n  Order/Line: order_line\n"},
               {"standards/naming.yml", "naming:\n  foreign_key: {prefix: fk_, suffix: _ref}\n"},
               {"target/oracle/stale.sql", "kept\n"}});
    const RunResult r = p.build();
    // What the check finds that databases would refuse (no model defines Country, and Oracle
    // takes no table without columns) does not stop the build; the name with letters outside A-Z
    // is a warning for PostgreSQL.
    EXPECT_EQ(r.err,
              "warning: 4 errors and 1 warning that the databases would reject; run \"morvane "
              "check\" to list them\n");
    EXPECT_EQ(r.out, "Build complete for " + p.root.string() + "\n");
    EXPECT_EQ(r.status, 0);
    // The file name is the entity name lower-cased by the full mapping, blanks and all.
    const std::vector<std::string> want = {
        "oracle.sql",
        "oracle/",
        "oracle/customer.sql",
        "oracle/i\xcc\x87stanbul stra\xc3\x9f"
        "e.sql",
        "oracle/order/",
        "oracle/order/line.sql",
        "oracle/sales order.sql",
        "oracle/stale.sql",
        "postgres.sql",
        "postgres/",
        "postgres/customer.sql",
        "postgres/i\xcc\x87stanbul stra\xc3\x9f"
        "e.sql",
        "postgres/order/",
        "postgres/order/line.sql",
        "postgres/sales order.sql",
    };
    EXPECT_EQ(p.target(), want);
    // An attribute without a type becomes TEXT here, and the apostrophe of the description is
    // doubled for SQL. The foreign key is written although no model defines COUNTRY.
    EXPECT_EQ(read_file(p.root / "target/postgres/customer.sql"), R"(CREATE TABLE CUSTOMER (
    CUSTOMER_NBR BIGINT NOT NULL,
    COUNTRY_CODE TEXT,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (CUSTOMER_NBR),
    CONSTRAINT FK_CUSTOMER_COUNTRY_REF FOREIGN KEY (COUNTRY_CODE) REFERENCES COUNTRY(CODE)
);
COMMENT ON TABLE CUSTOMER IS 'A person''s account';
CREATE INDEX IX_CUSTOMER_COUNTRY ON CUSTOMER(COUNTRY_CODE);
)");
    EXPECT_EQ(read_file(p.root / "target/oracle/sales order.sql"),
              "CREATE TABLE SALES_ORDER (\n);\n");
    EXPECT_EQ(read_file(p.root / "target/oracle/stale.sql"), "kept\n");

    // A second run writes the same scripts again.
    const std::string first = read_file(p.root / "target/postgres/customer.sql");
    // Runs over the files of the first build, so it also shows that existing scripts do not get in
    // the way.
    EXPECT_EQ(p.build().status, 0);
    EXPECT_EQ(read_file(p.root / "target/postgres/customer.sql"), first);
    EXPECT_EQ(p.target(), want);
}

// Department and Employee reference each other, Employee also itself and a table no model defines.
const Files k_cycle = {
    {"models/department.yaml", R"(entity: Department
description: A unit of the company
attributes:
  - name: id
    type: identifier
    required: true
    primary_key: true
  - name: head_id
    type: identifier
    description: The employee who runs it
relationships:
  - entity: Employee
    source_attribute: head_id
)"},
    {"models/employee.yaml", R"(entity: Employee
description: Someone on the payroll
attributes:
  - name: id
    type: identifier
    required: true
    primary_key: true
  - name: department_id
    type: identifier
  - name: mentor_id
    type: identifier
  - name: site_code
    type: text
relationships:
  - entity: Department
    source_attribute: department_id
  - entity: Employee
    source_attribute: mentor_id
  - entity: Site
    source_attribute: site_code
    target_attribute: code
)"},
    {"models/badge.yaml", "entity: Badge\nrelationships: [{entity: Employee}]\n"},
};

// The order of creation differs from that of the files: badge.yaml is listed first, but BADGE
// comes last because it refers to EMPLOYEE. DEPARTMENT and EMPLOYEE need each other, so one of the
// two keys has to wait until both tables exist. The key from EMPLOYEE to itself can stay inside
// its table. The repeated postgres gives one script.
TEST(BuildCommand, WritesOneInstallScriptPerDialectInCreationOrder) {
    Project p("dialects: [postgres, sqlserver, postgres]\n", k_cycle);
    const RunResult r = p.build();
    // Site is outside the project, Badge lacks the column of its foreign key and has no column
    // for SQL Server, all for check to list; they do not stop the build, nor does the cycle.
    EXPECT_EQ(r.err,
              "warning: 3 errors and 1 warning that the databases would reject; run \"morvane "
              "check\" to list them\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(p.target(),
              (std::vector<std::string>{"postgres.sql", "postgres/", "postgres/badge.sql",
                                        "postgres/department.sql", "postgres/employee.sql",
                                        "sqlserver.sql", "sqlserver/", "sqlserver/badge.sql",
                                        "sqlserver/department.sql", "sqlserver/employee.sql"}));
    const std::string script = read_file(p.root / "target/postgres.sql");
    // The order of the parts matters when the script is run: tables, then the key that closes the
    // cycle, then comments and indexes. The key to SITE comes last since it may fail, and by then
    // everything else has been created. BADGE names no attributes in its relationship, so both
    // sides of its key fall back to ID.
    EXPECT_EQ(
        script,
        R"(-- Install script of the project "shop" for postgres, written by morvane. Run it on an empty schema.
-- Tables: 3. Foreign keys added after the tables to close cycles: 1. Foreign keys to tables outside the project: 1.

CREATE TABLE DEPARTMENT (
    ID BIGINT NOT NULL,
    HEAD_ID BIGINT,
    CONSTRAINT PK_DEPARTMENT PRIMARY KEY (ID)
);
CREATE TABLE EMPLOYEE (
    ID BIGINT NOT NULL,
    DEPARTMENT_ID BIGINT,
    MENTOR_ID BIGINT,
    SITE_CODE TEXT,
    CONSTRAINT PK_EMPLOYEE PRIMARY KEY (ID),
    CONSTRAINT FK_EMPLOYEE_DEPARTMENT FOREIGN KEY (DEPARTMENT_ID) REFERENCES DEPARTMENT(ID),
    CONSTRAINT FK_EMPLOYEE_EMPLOYEE FOREIGN KEY (MENTOR_ID) REFERENCES EMPLOYEE(ID)
);
CREATE TABLE BADGE (
    CONSTRAINT FK_BADGE_EMPLOYEE FOREIGN KEY (ID) REFERENCES EMPLOYEE(ID)
);

-- Foreign keys that close a cycle of references, added once every table exists.
ALTER TABLE DEPARTMENT ADD CONSTRAINT FK_DEPARTMENT_EMPLOYEE FOREIGN KEY (HEAD_ID) REFERENCES EMPLOYEE(ID);

COMMENT ON TABLE DEPARTMENT IS 'A unit of the company';
COMMENT ON COLUMN DEPARTMENT.HEAD_ID IS 'The employee who runs it';
COMMENT ON TABLE EMPLOYEE IS 'Someone on the payroll';

CREATE INDEX IX_DEPARTMENT_EMPLOYEE ON DEPARTMENT(HEAD_ID);
CREATE INDEX IX_EMPLOYEE_DEPARTMENT ON EMPLOYEE(DEPARTMENT_ID);
CREATE INDEX IX_EMPLOYEE_EMPLOYEE ON EMPLOYEE(MENTOR_ID);
CREATE INDEX IX_EMPLOYEE_SITE ON EMPLOYEE(SITE_CODE);
CREATE INDEX IX_BADGE_EMPLOYEE ON BADGE(ID);

-- Foreign keys to tables that are not in this project: they fail unless those tables exist.
ALTER TABLE EMPLOYEE ADD CONSTRAINT FK_EMPLOYEE_SITE FOREIGN KEY (SITE_CODE) REFERENCES SITE(CODE);
)");
    // SQL Server declares its schema variable once, before the first comment of any table.
    const std::string sqlserver = read_file(p.root / "target/sqlserver.sql");
    const std::string declare = "DECLARE @schema sysname = SCHEMA_NAME();\n";
    // The first and the last occurrence are the same when there is exactly one, but also when
    // there is none, as both are npos then. The next line rules that out: npos is the largest
    // value and cannot be less than another position.
    EXPECT_EQ(sqlserver.find(declare), sqlserver.rfind(declare));
    EXPECT_LT(sqlserver.find(declare), sqlserver.find("EXEC sys.sp_addextendedproperty"));
    EXPECT_NE(sqlserver.find("@level1name = N'EMPLOYEE'"), std::string::npos);
    // The per-entity scripts keep every key inside CREATE TABLE.
    EXPECT_NE(read_file(p.root / "target/postgres/department.sql")
                  .find("CONSTRAINT FK_DEPARTMENT_EMPLOYEE FOREIGN KEY (HEAD_ID)"),
              std::string::npos);

    // The same model gives the same bytes: built again, and built in another folder of the same
    // name.
    ASSERT_EQ(p.build().status, 0);
    EXPECT_EQ(read_file(p.root / "target/postgres.sql"), script);
    // Selects postgres alone, so equal bytes also show that neither the other selected dialects
    // nor the project's path leave a trace in the script.
    Project elsewhere("dialects: [postgres]\n", k_cycle);
    ASSERT_EQ(elsewhere.build().status, 0);
    EXPECT_EQ(read_file(elsewhere.root / "target/postgres.sql"), script);
}

TEST(BuildCommand, UsageErrorsNameTheResolvedPath) {
    TempDir tmp;
    // Messages show resolved paths, while the temporary folder may be reached through a symbolic
    // link. Without canonical() the expected texts could differ from the real ones on such a
    // system.
    const stdfs::path root = stdfs::canonical(tmp.path());
    tmp.write("file.txt", "x");
    stdfs::create_directory(root / "empty");
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    // "missing/../gone" is resolved to "gone" although "missing" does not exist. A plain file
    // passes as an existing path and fails one step later, at its config. Without a path argument
    // the working folder is the project.
    const Case cases[] = {
        {{"build", "missing/../gone"}, "Project path does not exist: " + (root / "gone").string()},
        {{"build", "file.txt"},
         "Missing project config: " + (root / "file.txt/morvane.yml").string()},
        {{"build", "./empty/"}, "Missing project config: " + (root / "empty/morvane.yml").string()},
        {{"build"}, "Missing project config: " + (root / "morvane.yml").string()},
    };
    for (const Case& c : cases) {
        const RunResult r = run_morvane(c.args, root);
        EXPECT_EQ(r.err, "Error: " + c.want + "\n") << c.args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 2);
    }
    // A command that fails on its path must leave nothing behind, not even a target folder.
    EXPECT_EQ(list_tree(root), (std::vector<std::string>{"empty/", "file.txt"}));
}

TEST(BuildCommand, ABadSelectionReadsNoModelAndWritesNothing) {
    const std::string keys = "(oracle, snowflake, postgres, sqlserver)";
    const std::string hint = "; the dialects are oracle, snowflake, postgres and sqlserver";
    // The status is part of the case because the two kinds of mistake differ: a text that is no
    // known key gives 2, and a value of an unsuitable type gives 1.
    struct Case {
        std::string config;
        std::string want;
        int status;
    };
    // Keys are compared with their case, so "Oracle" is unknown and just gets a suggestion, and a
    // repeated unknown key is listed twice. The text "oracle, postgres" is one key and is not
    // split at the comma. In "dialects: [oracle, 2024]" the number starts at column 20, which the
    // message gives as 1:20.
    const Case cases[] = {
        {"dialects: [oracle, Oracle, foo, foo]\n",
         "Unknown dialect(s): Oracle (did you mean oracle?), foo, foo" + hint, 2},
        {"dialects: \"oracle, postgres\"\n", "Unknown dialect(s): oracle, postgres" + hint, 2},
        {"dialects: \"\"\n", "Unknown dialect(s): " + hint, 2},
        {"dialects:\n",
         "<config>:1:10: dialects must be a dialect key or a list of them " + keys +
             ", not an empty value",
         1},
        {"dialects: [oracle, 2024]\n",
         "<config>:1:20: each entry of dialects must be a dialect key " + keys +
             ", not the number 2024",
         1},
    };
    for (const Case& c : cases) {
        // The malformed model would fail the command if it were read.
        Project p(c.config, {{"models/a.yaml", entity("A")}, {"models/b.yaml", "entity: [\n"}});
        std::string want = c.want;
        // The project's path is known once the Project exists, so the table holds a placeholder of
        // 8 characters at the start of the text. Messages without a position have none and stay as
        // they are.
        if (want.starts_with("<config>")) {
            want.replace(0, 8, (p.root / "morvane.yml").string());
        }
        const RunResult r = p.build();
        EXPECT_EQ(r.err, "Error: " + want + "\n") << c.config;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(stdfs::exists(p.root / "target")) << c.config;
    }
}

TEST(BuildCommand, NoScriptToWriteCreatesNoFolder) {
    struct Case {
        std::string config;
        Files files;
    };
    // Three ways to have nothing to write: a folder without models, files whose names merely
    // resemble model files, such as a.yaml.bak, and an empty selection. All three are successful
    // builds.
    const Case cases[] = {
        {"", {{"models/.keep", ""}}},
        {"", {{"models/notes.txt", "x"}, {"models/a.yaml.bak", "x"}}},
        {"dialects: []\n", {{"models/a.yaml", entity("A")}}},
    };
    for (const Case& c : cases) {
        Project p(c.config, c.files);
        const RunResult r = p.build();
        EXPECT_EQ(r.out, "Build complete for " + p.root.string() + "\n") << c.config;
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(stdfs::exists(p.root / "target")) << c.config;
    }
    // With no dialect selected every model is still read.
    Project p("dialects: []\n", {{"models/a.yaml", "attributes: []\n"}});
    const RunResult r = p.build();
    // The position is 1:1, the start of the document, because there is no entity field to point
    // at.
    EXPECT_EQ(r.err, "Error: " + p.model("a.yaml") +
                         ":1:1: Model must include a non-empty 'entity' field\n");
    EXPECT_EQ(r.status, 1);
}

TEST(BuildCommand, AModelThatCannotBeBuiltStopsTheWholeBuild) {
    // Two of the five models are broken, with good ones before, between and after them, so
    // stopping at the first failure or writing the good ones would both show. The old script in
    // target must survive the failed build.
    Project p("dialects: [sqlserver, snowflake]\n",
              {{"models/a.yaml", entity("A")},
               {"models/b.yaml", entity("B")},
               {"models/c.yaml", "entity: C\nattributes:\n  - name: [x\n"},
               {"models/d.yaml", entity("D")},
               {"models/e.yaml", "entity: E\nattributes: [id]\n"},
               {"target/sqlserver/a.sql", "from the last build\n"}});
    RunResult r = p.build();
    // Every failure is listed, in the order of the files, and nothing is written.
    EXPECT_EQ(r.err, "Error: " + p.model("c.yaml") +
                         ":4:1: did not find expected ',' or ']' (while parsing a "
                         "flow sequence starting at line 3, column 11)\nError: " +
                         p.model("e.yaml") + ":2:14: Each attribute must be a mapping\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(p.target(), (std::vector<std::string>{"sqlserver/", "sqlserver/a.sql"}));
    EXPECT_EQ(read_file(p.root / "target/sqlserver/a.sql"), "from the last build\n");

    // Mended, the same project builds whole.
    p.write("models/c.yaml", entity("C"));
    p.write("models/e.yaml", entity("E"));
    r = p.build();
    // SQL Server and Snowflake take no table without columns, which check lists.
    EXPECT_EQ(r.err,
              "warning: 5 errors and 0 warnings that the databases would reject; run \"morvane "
              "check\" to list them\n");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> want;
    // The listing is sorted by name, so snowflake comes first here although sqlserver is selected
    // first.
    for (std::string dialect : {"snowflake", "sqlserver"}) {
        want.push_back(dialect + ".sql");
        want.push_back(dialect + "/");
        for (std::string name : {"a", "b", "c", "d", "e"})
            want.push_back(dialect + "/" + name + ".sql");
    }
    EXPECT_EQ(p.target(), want);
    EXPECT_EQ(read_file(p.root / "target/sqlserver/a.sql"), "CREATE TABLE A (\n);\n");
}

TEST(BuildCommand, AModelsFolderThatCannotBeListedFails) {
    struct Case {
        std::string config;
        Files files;
        std::string want;  // after "Error: "; <config> and <project> stand for their paths
    };
    // Where morvane.yml names the folder, the error points there.
    const Case cases[] = {
        {"models_dir: modles\n",
         {{"models/a.yaml", entity("A")}},
         "<config>:1:13: the models folder <project>/modles does not exist; correct models_dir "
         "to the folder that holds the model files"},
        {"dialects: [oracle]\n",
         {},
         "<project>/models: the models folder does not exist; create it, or set models_dir in "
         "<config> to the folder that holds the model files"},
        {"models_dir: notes.txt\n",
         {{"notes.txt", "x"}},
         "<config>:1:13: the models folder <project>/notes.txt is not a folder; correct "
         "models_dir to the folder that holds the model files"},
    };
    for (const Case& c : cases) {
        Project p(c.config, c.files);
        std::string want = c.want;
        // A case has to contain both placeholders: if find() gave npos, replace() would throw. One
        // occurrence of each is replaced.
        want.replace(want.find("<config>"), 8, (p.root / "morvane.yml").string());
        want.replace(want.find("<project>"), 9, p.root.string());
        const RunResult r = p.build();
        EXPECT_EQ(r.err, "Error: " + want + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(p.target(), std::vector<std::string>{}) << c.config;
    }
}

TEST(BuildCommand, ModelFailuresNameTheModelFile) {
    struct Case {
        std::string content;  // of models/b.yaml, read after a good a.yaml
        std::string want;     // after "Error: "; <file> stands for the model file's path
    };
    // Positions are those of the offending value, not of its key. In the Latin-1 case the byte
    // 0xE9 has offset 11, counted from 0, and column 12, counted from 1; it would begin a
    // three-byte sequence in UTF-8, but a line break follows. The word yes is read as a boolean,
    // so the message shows both the value and how it was written.
    const Case cases[] = {
        {"entity: B\nattributes: [id]\n", "<file>:2:14: Each attribute must be a mapping"},
        {"entity: B\nrelationships: {x: 1}\n", "<file>:2:16: Each relationship must be a mapping"},
        {"entity: \"  \"\n", "<file>:1:9: Model must include a non-empty 'entity' field"},
        {"entity: Caf\xe9\n",
         "<file>:1:12: the file is not valid UTF-8: incomplete sequence 0xE9 at byte offset 11; "
         "save it as UTF-8"},
        {"entity: B\nattributes:\n  - name: 5\n",
         "<file>:3:11: attribute 1: 'name' is the number 5, not text; quote it in the model file"},
        {"entity: B\nrelationships:\n  - entity: yes\n",
         "<file>:3:13: relationship 1: 'entity' is the boolean true (written \"yes\"), not text; "
         "quote "
         "it in the model file"},
    };
    for (const Case& c : cases) {
        // The good a.yaml is read first, so an empty target shows that no script is written until
        // the remaining models have been read.
        Project p("dialects: [oracle]\n",
                  {{"models/a.yaml", entity("A")}, {"models/b.yaml", c.content}});
        std::string want = "Error: " + c.want + "\n";
        want.replace(want.find("<file>"), 6, p.model("b.yaml"));
        const RunResult r = p.build();
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(p.target(), std::vector<std::string>{}) << c.content;
    }
    // A folder whose name matches the pattern is listed, and fails when its turn comes.
    Project folder("", {{"models/old.yaml/inner.yaml", entity("A")}});
    const RunResult r = folder.build();
    EXPECT_EQ(r.err, "Error: Cannot read " + folder.model("old.yaml") + ": Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST(BuildCommand, EntityNamesThatWouldLeaveTheDialectFolderFail) {
    const std::string dots = "it holds a \"..\" part, which would lead out of the dialect folder";
    struct Case {
        // The two spellings differ where YAML needs quotes or an escape: the NUL is written as \0
        // in the model file and shown as \x00 in the message.
        std::string_view written;  // the entity value as the model file writes it
        std::string shown;
        std::string why;
    };
    // A ".." part is refused wherever it stands, even behind a real folder name as in
    // "Sales/../../x".
    const Case cases[] = {
        {"../shared/x", "../shared/x", dots},
        {"Sales/../../x", "Sales/../../x", dots},
        {"\"..\"", "..", dots},
        {"/etc/x", "/etc/x", "it begins with a slash"},
        {"\"a\\0b\"", "a\\x00b", "it holds a NUL character"},
    };
    for (const Case& c : cases) {
        Project p("dialects: [oracle, postgres]\n",
                  {{"models/a.yaml", entity("A")}, {"models/b.yaml", entity(c.written)}});
        const RunResult r = p.build();
        EXPECT_EQ(r.err, "Error: " + p.model("b.yaml") + ":1:9: the entity name \"" + c.shown +
                             "\" cannot name a script file: " + c.why + "; rename the entity\n")
            << c.written;
        EXPECT_EQ(r.status, 1);
        // Nothing was written, inside the dialect folders or beside them.
        EXPECT_EQ(list_tree(p.tmp.path()),
                  (std::vector<std::string>{"shop/", "shop/models/", "shop/models/a.yaml",
                                            "shop/models/b.yaml", "shop/morvane.yml"}))
            << c.written;
        // Joining a folder with an absolute path drops the folder in std::filesystem, so "/etc/x"
        // could end up at this place, outside the listing above.
        EXPECT_FALSE(stdfs::exists("/etc/x.sql"));
    }
}

TEST(BuildCommand, RepeatedDialectsWriteOnceAndCaseCollisionsAreRefused) {
    // The model has a column, and each of the two projects should give the same script, whether
    // its dialect is a single key or a list that repeats it.
    const Files files = {{"models/a.yaml", "entity: Customer\nattributes: [{name: first}]\n"}};
    Project twice("dialects: [postgres, postgres]\n", files);
    Project once("dialects: postgres\n", files);
    EXPECT_EQ(twice.build().status, 0);
    EXPECT_EQ(once.build().status, 0);
    EXPECT_EQ(twice.target(),
              (std::vector<std::string>{"postgres.sql", "postgres/", "postgres/customer.sql"}));
    EXPECT_EQ(read_file(twice.root / "target/postgres/customer.sql"),
              "CREATE TABLE CUSTOMER (\n    FIRST TEXT\n);\n");
    EXPECT_EQ(read_file(once.root / "target/postgres/customer.sql"),
              read_file(twice.root / "target/postgres/customer.sql"));

    // Two entities whose names differ only in case would write one script: neither is written.
    Project clash(
        "dialects: postgres\n",
        {files[0], {"models/b.yaml", "entity: CUSTOMER\nattributes: [{name: second}]\n"}});
    const RunResult r = clash.build();
    EXPECT_EQ(r.err, "Error: " + clash.model("b.yaml") +
                         ":1:9: the entity \"CUSTOMER\" writes the script "
                         "customer.sql, as the entity \"Customer\" at models/a.yaml:1:9 does, and "
                         "one would overwrite the other; rename one of them\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(clash.target(), std::vector<std::string>{});
}

TEST(BuildCommand, AFailedWriteKeepsTheDialectsWrittenBefore) {
    // A plain file with the name of a dialect folder makes the second dialect fail, after the
    // scripts of the first have been written.
    Project p("dialects: [oracle, postgres]\n",
              {{"models/a.yaml", entity("A")}, {"target/postgres", "a file in the way"}});
    const RunResult r = p.build();
    // Oracle takes no table without columns, which check lists.
    EXPECT_EQ(r.err,
              "warning: 1 error and 0 warnings that the databases would reject; run "
              "\"morvane check\" to list them\nError: " +
                  p.model("a.yaml") + ": Cannot write " +
                  (p.root / "target/postgres/a.sql").string() + ": Not a directory\n");
    EXPECT_EQ(r.status, 1);
    // oracle/a.sql stays, since a failed write undoes nothing. There is no oracle.sql, which shows
    // that the install script had not yet been written when the postgres folder failed.
    EXPECT_EQ(p.target(), (std::vector<std::string>{"oracle/", "oracle/a.sql", "postgres"}));
}

TEST(BuildCommand, StandardsFailuresComeBeforeTheSelectionTest) {
    // Both the selection and the standards are bad. The error about the standards, with status 1,
    // must win over the unknown dialect, which would give 2. The unquoted No is a YAML boolean and
    // not the text that an abbreviation needs.
    Project bad("dialects: [nope]\n",
                {{"standards/abbreviations.yml", "abbreviations:\n  Number: No\n"}});
    const RunResult r = bad.build();
    EXPECT_EQ(r.err,
              "Error: " + (bad.root / "standards/abbreviations.yml").string() +
                  ":2:11: the abbreviation of \"Number\" is the boolean false (written \"No\"), "
                  "not text; quote it: \"No\"\n");
    EXPECT_EQ(r.status, 1);

    // The glossary is not part of a build.
    Project glossary("dialects: [oracle]\n",
                     {{"standards/glossary.yml", "terms: [\n"}, {"models/a.yaml", entity("A")}});
    EXPECT_EQ(glossary.build().status, 0);
    EXPECT_EQ(glossary.target(),
              (std::vector<std::string>{"oracle.sql", "oracle/", "oracle/a.sql"}));
}

TEST(BuildCommand, TheProjectFolderCanHoldTheModels) {
    // morvane.yml matches the model pattern and is read as a model like the others.
    Project p("models_dir: .\ndialects: [oracle]\n", {{"z.yaml", entity("Z")}});
    const RunResult r = p.build();
    EXPECT_EQ(r.err, "Error: " + (p.root / "morvane.yml").string() +
                         ":1:1: Model must include a non-empty 'entity' field\n");
    EXPECT_EQ(r.status, 1);

    // With an entity field of its own the config file passes as a model and gives config.sql; as a
    // config it is still accepted with that extra key.
    Project with_entity("models_dir: \"\"\ndialects: [oracle]\nentity: Config\n",
                        {{"z.yaml", entity("Z")}});
    EXPECT_EQ(with_entity.build().status, 0);
    EXPECT_EQ(
        with_entity.target(),
        (std::vector<std::string>{"oracle.sql", "oracle/", "oracle/config.sql", "oracle/z.sql"}));
}

// A project without a type standard builds as projects always have: the template without its
// standard writes every script and page byte for byte as the same project without any length,
// precision or scale, which no script reads then.
TEST(BuildCommand, WithoutATypeStandardSizesChangeNoScript) {
    const stdfs::path source = stdfs::path(MORVANE_SOURCE_DIR) / "templates/project";
    std::vector<std::string> outputs;
    // The first round keeps the sizes and the second strips them, so outputs[0] is the untouched
    // template and outputs[1] the one without sizes.
    for (const bool stripped : {false, true}) {
        TempDir dir;
        const stdfs::path project = dir.path() / "shop";
        stdfs::copy(source, project, stdfs::copy_options::recursive);
        stdfs::remove(project / "standards/types.yml");
        // Leftover scripts would stay through a build and enter the comparison, so both rounds
        // start without a target folder.
        stdfs::remove_all(project / "target");
        dir.write("shop/morvane.yml", "dialects: [oracle, snowflake, postgres, sqlserver]\n");
        if (stripped) {
            for (const stdfs::directory_entry& e : stdfs::directory_iterator(project / "models")) {
                std::string kept;
                std::istringstream lines(read_file(e.path()));
                // Drops the three size keys where they are indented by exactly four spaces, the
                // depth of an attribute's fields; a size written inline would stay. The file has
                // been read completely before it is written back.
                for (std::string line; std::getline(lines, line);) {
                    const bool size = line.starts_with("    length:") ||
                                      line.starts_with("    precision:") ||
                                      line.starts_with("    scale:");
                    if (!size)
                        kept += line + "\n";
                }
                // write() takes a path below the temporary folder, so the absolute path from the
                // iterator is made relative to it first.
                dir.write(stdfs::relative(e.path(), dir.path()), kept);
            }
        }
        ASSERT_EQ(run_morvane({"build"}, project).status, 0);
        // The docs run second because their physical pages show the scripts that the build has
        // just put into target.
        ASSERT_EQ(run_morvane({"docs"}, project).status, 0);
        std::string all;
        for (const std::string& file : list_tree(project / "target")) {
            // Folders are skipped since they have no content to read, and the build record since
            // the comparison is about scripts and pages. The file name goes in front of each
            // content, so a renamed or missing file shows as a difference too.
            if (!file.ends_with("/") && file != k_build_record)
                all += "== " + file + "\n" + read_file(project / "target" / file);
        }
        outputs.push_back(all);
    }
    // Makes sure that there is something to compare, as two empty texts would be equal as well.
    // The column shows the general size of 255 in Oracle.
    EXPECT_NE(outputs[0].find("TOTAL_AMT VARCHAR2(255)"), std::string::npos);
    EXPECT_EQ(outputs[0], outputs[1]);
}

}  // namespace
}  // namespace morvane::testing
