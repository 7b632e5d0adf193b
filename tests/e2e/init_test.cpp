// `morvane init` run as a user runs it, and the template it copies checked against the commands
// that a new project is made for.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

namespace stdfs = std::filesystem;

// Files only, in byte order: the dot comes first, then the capital of README.md, then the small
// letters. One test compares this list directly with a folder listing, so a new template file has
// to be entered at its sorted place.
const std::vector<std::string> k_template_files = {
    ".morvane/schemas/abbreviations.schema.json",
    ".morvane/schemas/glossary.schema.json",
    ".morvane/schemas/model.schema.json",
    ".morvane/schemas/morvane.schema.json",
    ".morvane/schemas/naming.schema.json",
    ".morvane/schemas/types.schema.json",
    "README.md",
    "models/country.yaml",
    "models/customer.yaml",
    "models/order.yaml",
    "morvane.yml",
    "standards/abbreviations.yml",
    "standards/glossary.yml",
    "standards/naming.yml",
    "standards/types.yml",
    "target/oracle/country.sql",
    "target/oracle/customer.sql",
    "target/oracle/order.sql",
    "target/postgres/country.sql",
    "target/postgres/customer.sql",
    "target/postgres/order.sql",
};

// The same scripts as the target entries of the list above; the two have to be changed together.
const char* const k_scripts[] = {
    "target/oracle/country.sql",   "target/oracle/customer.sql",   "target/oracle/order.sql",
    "target/postgres/country.sql", "target/postgres/customer.sql", "target/postgres/order.sql",
};

// The template beside the built program, as the program finds it.
stdfs::path built_template() {
    // For a program at /x/bin/morvane this gives /x/share/morvane/templates/project.
    return stdfs::path(MORVANE_BINARY).parent_path().parent_path() /
           "share/morvane/templates/project";
}

// The template in the source tree. File contents are compared with this one, so a built copy that
// is out of date fails; permissions and times are compared with the built one, which init copies
// from.
stdfs::path committed_template() {
    return stdfs::path(MORVANE_SOURCE_DIR) / "templates/project";
}

// The tree that init leaves in an empty folder, with `extra` entries of the folder's own added.
std::vector<std::string> project_tree(std::vector<std::string> extra = {}) {
    // Folders end in a slash, as list_tree gives them.
    std::vector<std::string> tree = {
        ".morvane/", ".morvane/schemas/", "models/",          "standards/",
        "target/",   "target/oracle/",    "target/postgres/",
    };
    tree.insert(tree.end(), k_template_files.begin(), k_template_files.end());
    tree.insert(tree.end(), extra.begin(), extra.end());
    // Sorting lets `extra` come in any order and yields the order of list_tree.
    std::sort(tree.begin(), tree.end());
    return tree;
}

// A folder that exists, given as its real path so that messages can be compared with it.
stdfs::path make_folder(const TempDir& dir, const stdfs::path& relative) {
    // Missing parents are made too. This has to come first, because canonical fails on a path that
    // does not exist.
    stdfs::create_directories(dir.path() / relative);
    return stdfs::canonical(dir.path() / relative);
}

// The prompt ends without a newline. Typed input is not echoed into captured output, so whatever
// the program prints next follows on the same line.
std::string question(const stdfs::path& path) {
    return path.string() + " is not empty. Continue? [y/N]: ";
}

std::string closing_line(const stdfs::path& path) {
    return "Initialized morvane project in " + path.string() + "\n";
}

// Every entry of the project that came from the template has its source's permission bits and
// modification time, to the nanosecond; the project folder itself included.
void expect_metadata_of_template(const stdfs::path& project) {
    // The empty entry stands for the project folder itself, which list_tree does not give.
    std::vector<std::string> entries = {""};
    for (const std::string& entry : list_tree(built_template()))
        entries.push_back(entry);
    for (const std::string& entry : entries) {
        struct stat want {
        }, got{};
        // A failed ASSERT leaves this function only; the calling test goes on.
        ASSERT_EQ(::stat((built_template() / entry).c_str(), &want), 0) << entry;
        ASSERT_EQ(::stat((project / entry).c_str(), &got), 0) << entry;
        // The mask leaves the file type out and compares the permission bits with set-user-id,
        // set-group-id and sticky.
        EXPECT_EQ(got.st_mode & 07777, want.st_mode & 07777) << entry;
        EXPECT_EQ(got.st_mtim.tv_sec, want.st_mtim.tv_sec) << entry;
        EXPECT_EQ(got.st_mtim.tv_nsec, want.st_mtim.tv_nsec) << entry;
    }
}

TEST(InitCommand, CopiesTheTemplateIntoAnEmptyFolderWithoutAsking) {
    TempDir dir;
    const stdfs::path project = make_folder(dir, "shop");

    // No PATH: the current folder.
    const RunResult r = run_morvane({"init"}, project);

    EXPECT_EQ(r.err, "");
    // The closing line is the whole output, so no question was asked.
    EXPECT_EQ(r.out, closing_line(project));
    EXPECT_EQ(r.status, 0);
    // The trees must be equal, so an extra entry, such as a temporary file left behind, fails as
    // well as a missing one.
    EXPECT_EQ(list_tree(project), project_tree());
    for (const std::string& file : k_template_files)
        EXPECT_EQ(read_file(project / file), read_file(committed_template() / file)) << file;
    expect_metadata_of_template(project);
}

TEST(InitCommand, TheBuiltTemplateHoldsExactlyTheCommittedFiles) {
    std::vector<std::string> files;
    for (const std::string& entry : list_tree(built_template())) {
        // Folders are told by their final slash and dropped, since the list holds files only.
        if (entry.back() != '/')
            files.push_back(entry);
    }
    // Works in both directions: a file missing from the built template fails, and so does one left
    // there after it was taken out of the sources.
    EXPECT_EQ(files, k_template_files);
}

// A folder that holds only .git still counts as not empty, so init has to ask.
TEST(InitCommand, AsksAboutAFolderWithOnlyHiddenEntriesAndDoesNothingWithoutYes) {
    struct Case {
        std::string_view input;
        std::string_view after_question;
    };
    // At the end of input nobody has pressed Enter, so the program ends the question's line
    // itself. After n the newline belongs to the answer and is not in the output.
    const Case cases[] = {
        {"n\n", ""}, {"no\n", ""}, {"", "\n"},  // end of input
    };
    for (const Case& c : cases) {
        TempDir dir;
        const stdfs::path project = make_folder(dir, "shop");
        dir.write("shop/.git/HEAD", "ref: refs/heads/main\n");

        const RunResult r = run_morvane({"init", "shop"}, dir.path(), c.input);

        EXPECT_EQ(r.out, question(project) + std::string(c.after_question)) << c.input;
        EXPECT_EQ(r.err, "Aborted!\n") << c.input;
        EXPECT_EQ(r.status, 1) << c.input;
        // The folder holds what it held before; not even an empty template folder was made.
        EXPECT_EQ(list_tree(project), (std::vector<std::string>{".git/", ".git/HEAD"})) << c.input;
    }
}

TEST(InitCommand, OnYesReplacesTheTemplateFilesAndKeepsTheProjectsOwn) {
    TempDir dir;
    const stdfs::path project = make_folder(dir, "shop");
    dir.write("shop/.git/HEAD", "ref: refs/heads/main\n");

    // The first run fills a folder that holds only .git; the second, further down, goes over a
    // project already worked on.
    RunResult r = run_morvane({"init", "shop"}, dir.path(), "y\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, question(project) + closing_line(project));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(list_tree(project), project_tree({".git/", ".git/HEAD"}));

    // Work done in the project since: template files edited, files of its own added.
    const char* const edited[] = {
        "models/customer.yaml",         "morvane.yml",
        "standards/naming.yml",         "target/oracle/order.sql",
        "target/postgres/customer.sql",
    };
    for (const char* file : edited)
        dir.write(stdfs::path("shop") / file, "edited\n");
    // One file lies in a folder that the template has too, the others in folders below target that
    // it lacks. Init has to merge into the first and leave the others alone.
    const std::pair<const char*, const char*> own[] = {
        {"models/invoice.yaml", "entity: Invoice\n"},
        {"target/snowflake/customer.sql", "CREATE TABLE CUSTOMER ();\n"},
        {"target/documentation/index.html", "<html></html>\n"},
    };
    for (const auto& [file, content] : own)
        dir.write(stdfs::path("shop") / file, content);

    // The full word yes is taken as well as y.
    r = run_morvane({"init", "shop"}, dir.path(), "yes\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, question(project) + closing_line(project));
    ASSERT_EQ(r.status, 0);

    // The result is the union of the template and the project's own files, with the two new
    // folders below target.
    EXPECT_EQ(list_tree(project),
              project_tree({".git/", ".git/HEAD", "models/invoice.yaml", "target/documentation/",
                            "target/documentation/index.html", "target/snowflake/",
                            "target/snowflake/customer.sql"}));
    // A yes replaces edited template files with the template's content, so the edits are gone.
    for (const char* file : edited)
        EXPECT_EQ(read_file(project / file), read_file(committed_template() / file)) << file;
    for (const auto& [file, content] : own)
        EXPECT_EQ(read_file(project / file), content) << file;
    EXPECT_EQ(read_file(project / ".git/HEAD"), "ref: refs/heads/main\n");
}

// For scripts and CI: no question, nothing read from standard input, and the project's own files
// kept as after a typed yes.
TEST(InitCommand, YesGoesOnInAFolderThatIsNotEmptyWithoutAsking) {
    for (const char* yes : {"--yes", "-y"}) {
        TempDir dir;
        const stdfs::path project = make_folder(dir, "shop");
        dir.write("shop/notes.txt", "mine\n");

        // The waiting input says n. Had it been read as an answer the run would have aborted, so
        // success shows that it was not.
        const RunResult r = run_morvane({"init", yes, "shop"}, dir.path(), "n\n");

        EXPECT_EQ(r.err, "") << yes;
        EXPECT_EQ(r.out, closing_line(project)) << yes;
        EXPECT_EQ(r.status, 0) << yes;
        EXPECT_EQ(list_tree(project), project_tree({"notes.txt"})) << yes;
        EXPECT_EQ(read_file(project / "notes.txt"), "mine\n") << yes;
    }
}

// The link is replaced by its target, and ".." climbs from where the link leads.
TEST(InitCommand, NamesTheResolvedPath) {
    // The path tells two ways of resolving apart. Removing link/.. as text would give shop in the
    // temporary folder, which does not exist. Following the link first gives real/shop, then real,
    // then real/shop again.
    TempDir dir;
    const stdfs::path real = make_folder(dir, "real/shop");
    dir.write("real/shop/notes.txt", "mine\n");
    stdfs::create_directory_symlink(real, dir.path() / "link");

    const RunResult r = run_morvane({"init", "link/../shop/."}, dir.path(), "y\n");

    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, question(real) + closing_line(real));
    EXPECT_EQ(r.status, 0);
    // Init wrote into the folder that the path leads to and left the link as it was.
    EXPECT_TRUE(stdfs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(list_tree(real), project_tree({"notes.txt"}));
}

TEST(InitCommand, RejectsAPathThatIsNoFolderBeforeAsking) {
    TempDir dir;
    // Taken as the real path, because the messages print resolved paths.
    const stdfs::path root = stdfs::canonical(dir.path());
    dir.write("notes.txt", "mine\n");
    struct Case {
        std::string path;
        int status;
        std::string err;
    };
    // The two failures differ in status: a path that does not exist gives 2, while a file where a
    // folder should be gives 1 with the system's reason.
    const Case cases[] = {
        {"missing", 2, "Error: Project path does not exist: " + (root / "missing").string() + "\n"},
        {"notes.txt", 1,
         "Error: Cannot list " + (root / "notes.txt").string() + ": Not a directory\n"},
    };
    for (const Case& c : cases) {
        // --yes answers the question only: it never makes the folder.
        for (const std::string yes : {"", "--yes"}) {
            // The option goes between the command and the path, giving init --yes missing; without
            // it the arguments are just init missing.
            std::vector<std::string> args = {"init", c.path};
            if (!yes.empty())
                args.insert(args.begin() + 1, yes);
            const RunResult r = run_morvane(args, dir.path(), "y\n");
            // An answer was waiting on standard input, yet nothing was printed, so the path was
            // rejected before the question.
            EXPECT_EQ(r.out, "") << c.path << yes;
            EXPECT_EQ(r.err, c.err) << c.path << yes;
            EXPECT_EQ(r.status, c.status) << c.path << yes;
        }
    }
    // Nothing was made: no project folder, no target.
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"notes.txt"}));
}

// The status stays -1 when the shell itself did not exit normally.
struct ShellResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `cwd` through the shell, `input` on its standard input. The paths
// come from TempDir and hold no quotes.
ShellResult run_program(const stdfs::path& program, const std::string& args, const stdfs::path& cwd,
                        const std::string& input, const TempDir& scratch) {
    // Writing the input file also makes the run folder, which the two output files need before the
    // shell can open them.
    const stdfs::path in = scratch.write("run/in", input);
    const stdfs::path out = scratch.path() / "run/out";
    const stdfs::path err = scratch.path() / "run/err";
    // The redirections are opened after cd, so their paths must be absolute. `args` is not quoted
    // and is split by the shell, so init shop becomes two arguments.
    const std::string command = "cd '" + cwd.string() + "' && '" + program.string() + "' " + args +
                                " <'" + in.string() + "' >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    ShellResult result;
    // The value from system is a wait status and has to be unpacked. A program ended by a signal
    // shows here as the shell's own exit status, 128 plus the signal number, not as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

// The program finds the template from its own location, so a copy placed elsewhere has none. The
// test starts that copy through run_program.
TEST(InitCommand, ReportsAMissingTemplateOnlyAfterTheQuestion) {
    TempDir dir;
    // A copy of the program in a bin folder that has no share folder beside it.
    const stdfs::path program = make_folder(dir, "opt/bin") / "morvane";
    stdfs::copy_file(MORVANE_BINARY, program);
    // Makes sure that the owner may execute the copy.
    stdfs::permissions(program, stdfs::perms::owner_all);
    const stdfs::path project = make_folder(dir, "shop");
    dir.write("shop/notes.txt", "mine\n");
    // A folder apart from the one under test, so that the captured input and output do not lie
    // among the files that init works on.
    TempDir scratch;

    // After n the missing template is not mentioned: the question is settled before the template
    // is looked for.
    ShellResult r = run_program(program, "init shop", dir.path(), "n\n", scratch);
    EXPECT_EQ(r.out, question(project));
    EXPECT_EQ(r.err, "Aborted!\n");
    EXPECT_EQ(r.status, 1);

    r = run_program(program, "init shop", dir.path(), "y\n", scratch);
    // For the copy at opt/bin/morvane this is opt/share/morvane/templates/project.
    const stdfs::path looked_at =
        program.parent_path().parent_path() / "share/morvane/templates/project";
    EXPECT_EQ(r.out, question(project));
    EXPECT_EQ(r.err, "Error: Template directory not found: " + looked_at.string() + "\n");
    EXPECT_EQ(r.status, 1);
    // Neither run added anything, so the missing template was found out before the first write.
    EXPECT_EQ(list_tree(project), (std::vector<std::string>{"notes.txt"}));
}

TEST(InitCommand, ListsEveryEntryThatFailsAfterCopyingTheRest) {
    TempDir dir;
    const stdfs::path project = make_folder(dir, "shop");
    // A model file's place taken by a non-empty folder, and the target folder's by a file.
    dir.write("shop/models/country.yaml/old.yaml", "entity: Old\n");
    // With a file in the place of target, nothing below it can be copied.
    dir.write("shop/target", "not a folder\n");

    const RunResult r = run_morvane({"init", "shop"}, dir.path(), "y\n");

    const stdfs::path t = built_template();
    EXPECT_EQ(r.out, question(project));
    // Two lines, not one for each file that is missing: the failed target folder stands for the
    // two dialect folders and six scripts below it. The reasons are the system's own texts.
    EXPECT_EQ(r.err, "Error: Cannot copy the project template into " + project.string() +
                         "; 2 entries failed (mend them and run init again):\n"
                         "  " +
                         (t / "models/country.yaml").string() + " -> " +
                         (project / "models/country.yaml").string() +
                         ": Is a directory\n"
                         "  " +
                         (t / "target").string() + " -> " + (project / "target").string() +
                         ": Not a directory\n");
    EXPECT_EQ(r.status, 1);
    // customer.yaml and order.yaml come after the failed country.yaml and were still copied. The
    // folder in its place keeps old.yaml, and nothing stands below target.
    EXPECT_EQ(list_tree(project),
              (std::vector<std::string>{".morvane/",
                                        ".morvane/schemas/",
                                        ".morvane/schemas/abbreviations.schema.json",
                                        ".morvane/schemas/glossary.schema.json",
                                        ".morvane/schemas/model.schema.json",
                                        ".morvane/schemas/morvane.schema.json",
                                        ".morvane/schemas/naming.schema.json",
                                        ".morvane/schemas/types.schema.json",
                                        "README.md",
                                        "models/",
                                        "models/country.yaml/",
                                        "models/country.yaml/old.yaml",
                                        "models/customer.yaml",
                                        "models/order.yaml",
                                        "morvane.yml",
                                        "standards/",
                                        "standards/abbreviations.yml",
                                        "standards/glossary.yml",
                                        "standards/naming.yml",
                                        "standards/types.yml",
                                        "target"}));
    EXPECT_EQ(read_file(project / "target"), "not a folder\n");
}

// Takes one new project through the commands in the order a user would: init, validate, build,
// docs. Each step works on what the one before left.
TEST(InitCommand, MakesAProjectThatValidatesBuildsAndDocuments) {
    TempDir dir;
    const stdfs::path project = make_folder(dir, "shop");
    ASSERT_EQ(run_morvane({"init"}, project).status, 0);

    RunResult r = run_morvane({"validate", "models/customer.yaml"}, project);
    EXPECT_EQ(r.err, "");
    // The count belongs to the template's customer model, so adding or removing an attribute there
    // means changing it here.
    EXPECT_EQ(r.out, "Validated model: Customer\nAttributes: 8\n");
    EXPECT_EQ(r.status, 0);

    // Init has already copied these scripts. Unless they are removed first, the comparison below
    // could pass on the copies without build having written anything.
    for (const char* script : k_scripts)
        stdfs::remove(project / script);
    r = run_morvane({"build"}, project);
    // Its type standard reads every length, precision and scale, and gives Oracle its dates.
    EXPECT_EQ(r.err, "");
    // With standard error empty as well, the template's models must build without a single
    // warning.
    EXPECT_EQ(r.out, "Build complete for " + project.string() + "\n");
    EXPECT_EQ(r.status, 0);
    // The template's scripts are what build writes for its models, so they never go stale. When
    // the models or standards change, write them anew with: morvane build templates/project
    for (const char* script : k_scripts)
        EXPECT_EQ(read_file(project / script), read_file(committed_template() / script)) << script;
    // Beside them, the install script of each dialect and the build's record.
    EXPECT_EQ(list_tree(project / "target"),
              (std::vector<std::string>{
                  ".morvane-build", "oracle.sql", "oracle/", "oracle/country.sql",
                  "oracle/customer.sql", "oracle/order.sql", "postgres.sql", "postgres/",
                  "postgres/country.sql", "postgres/customer.sql", "postgres/order.sql"}));

    // Runs after build, so the scripts for the page are there. No path is given, so the current
    // folder is the project.
    r = run_morvane({"docs"}, project);
    const stdfs::path page = project / "target/documentation/index.html";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Documentation generated at " + page.string() + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(stdfs::is_regular_file(page));
}

}  // namespace
}  // namespace morvane::testing
