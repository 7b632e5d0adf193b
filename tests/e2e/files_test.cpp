// The commands on project folders whose entries are not what they seem: FIFOs and devices where
// files should be, links that lead out of the project, runs that are killed or hit the file-size
// limit, names made of terminal escapes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

using Files = Project::Files;

// Case-sensitive search. An empty `part` would be found in any text, so the calls here pass a text
// that is not empty.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A model of `n` attributes and one relationship, so that each script has several statements.
std::string model_of(const std::string& name, int n) {
    // `name` goes into the YAML without quotes, so it has to be a plain scalar, such as Order/Line
    // or Entity 3. With n = 2 the model has three attributes: id, field 0 and field 1.
    std::string text = "entity: " + name + "\ndescription: The " + name + " of a shop\n";
    text += "attributes:\n  - {name: id, type: identifier, primary_key: true, required: true}\n";
    for (int i = 0; i < n; ++i) {
        text += "  - {name: field " + std::to_string(i) + ", type: text, description: 'Field " +
                std::to_string(i) + " of " + name + "'}\n";
    }
    // The relationship starts from field 0, which exists only when `n` is at least 1; the callers
    // pass 2, 20 and 40.
    text += "relationships:\n  - {entity: Country, source_attribute: field 0}\n";
    return text;
}

// Each case puts a FIFO or an endless device where the command expects a file. Opening a FIFO for
// reading blocks until a writer comes, and /dev/zero never reaches its end, so a command that just
// opened and read the entry would not return. The type has to be checked before any content is
// read.
TEST(HostileFiles, WhatIsNotARegularFileFailsNamingItInsteadOfHanging) {
    enum class Kind { fifo, dev_zero };
    struct Case {
        std::string command;
        std::string entry;  // in the project
        Kind kind;
        std::string why;
    };
    // The text names the type that was found. A device is reached through a link here, so the type
    // reported is that of the link's target.
    const std::string fifo = ": it is a FIFO, not a file";
    const std::string device = ": it is a character device, not a file";
    const Case cases[] = {
        {"build", "models/zz.yaml", Kind::fifo, fifo},
        {"docs", "models/zz.yaml", Kind::fifo, fifo},
        {"build", "morvane.yml", Kind::fifo, fifo},
        {"docs", "morvane.yml", Kind::fifo, fifo},
        {"build", "standards/abbreviations.yml", Kind::fifo, fifo},
        {"docs", "standards/glossary.yml", Kind::fifo, fifo},
        {"docs", "target/postgres/a.sql", Kind::fifo, fifo},
        {"build", "models/zz.yaml", Kind::dev_zero, device},
        {"docs", "models/zz.yaml", Kind::dev_zero, device},
    };
    for (const Case& c : cases) {
        Project p("dialects: [postgres]\n", {{"models/a.yaml", "entity: A\n"}});
        // The folder of the entry may not exist yet, and mkfifo and create_symlink both fail when
        // the name is taken. Removing a name that is not there is no error, so the same steps
        // serve every case.
        stdfs::create_directories((p.root / c.entry).parent_path());
        stdfs::remove(p.root / c.entry);
        if (c.kind == Kind::fifo) {
            ASSERT_EQ(::mkfifo((p.root / c.entry).c_str(), 0644), 0);
        } else {
            // A link does the work of a device node, which an ordinary user may not create. The
            // message still has to give the path inside the project, not /dev/zero.
            stdfs::create_symlink("/dev/zero", p.root / c.entry);
        }
        const RunResult r = run_morvane({c.command, p.root.string()});
        // The trailing newline is part of the match, so nothing may follow the reason on its line;
        // other text may stand before it.
        const std::string want = "Cannot read " + (p.root / c.entry).string() + c.why + "\n";
        EXPECT_TRUE(contains(r.err, want)) << c.command << " " << c.entry << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.command << " " << c.entry;
        EXPECT_EQ(r.status, 1) << c.command << " " << c.entry;
        // A docs run that cannot read one of its inputs has to fail before it leaves a page
        // behind.
        EXPECT_FALSE(stdfs::exists(p.page())) << c.command << " " << c.entry;
    }

    // validate keeps its one usage line, and returns.
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "zz.yaml").c_str(), 0644), 0);
    const RunResult r = run_morvane({"validate", "zz.yaml"}, dir.path());
    // Only the beginning is compared, so more text after the usage line would pass. The status is
    // 2, as for wrong usage, not the 1 of the failed reads above.
    EXPECT_TRUE(r.err.starts_with(
        "Error: Please specify the path, for example: morvane validate models/customer.yaml\n"))
        << r.err;
    EXPECT_EQ(r.status, 2);
}

TEST(HostileFiles, DocsReadsAScriptOnlyInsideItsDialectFolder) {
    // The slash in Order/Line puts its script into a subfolder, order/line.sql, which gives the
    // test a script and a folder to link below the dialect folder.
    const Files models = {
        {"models/a.yaml", "entity: A\n"},
        {"models/b.yaml", "entity: B\n"},
        {"models/c.yaml", "entity: Order/Line\n"},
        {"standards/abbreviations.yml", "abbreviations:\n  Order/Line: order_line\n"}};
    // Written into the files outside the project; if it turns up in the page, docs has read
    // through a link that leads out.
    const std::string secret = "SECRET-OUTSIDE-THE-PROJECT";
    // Cuts out what follows the DDL heading of one page section, up to the first closing script
    // tag after it. The 13 is the length of the heading with its newline: 4 for the opening tag, 3
    // for DDL, 5 for the closing tag and 1 for the newline.
    auto page_of = [](const Project& p, const std::string& id) {
        const std::string page = read_file(p.page());
        const std::size_t start = page.find("<div class=\"content-page\" id=\"" + id + "\">");
        // Gives a failure that names the id, where going on would cut a slice at positions taken
        // from failed searches.
        if (start == std::string::npos)
            return "<no page " + id + ">";
        const std::size_t ddl = page.find("<h3>DDL</h3>\n", start);
        return page.substr(ddl + 13, page.find("</script></div>", ddl) - ddl - 13);
    };
    auto not_read = [](const std::string& reason) {
        return "<p>The script was not read: " + reason + " through a link.</p>\n";
    };

    // Links of single scripts: out of the project, into the project but out of the dialect
    // folder, and within it.
    {
        Project p("dialects: [postgres]\n", models);
        // The scripts must exist before some of them are swapped for links.
        ASSERT_EQ(p.build().status, 0);
        p.tmp.write("secret/a.sql", secret + "\n");
        p.tmp.write("secret/line.sql", secret + "\n");
        const stdfs::path scripts = p.root / "target/postgres";
        stdfs::remove(scripts / "a.sql");
        stdfs::create_symlink(p.tmp.path() / "secret/a.sql", scripts / "a.sql");
        stdfs::remove(scripts / "b.sql");
        // A relative link is resolved from its own folder: ../../models/b.yaml seen from
        // target/postgres is models/b.yaml. That is still in the project, yet refused, because the
        // limit is the dialect folder.
        stdfs::create_symlink("../../models/b.yaml", scripts / "b.sql");
        // The script moves up one folder and its old name becomes a link to it. The resolved path
        // stays below target/postgres, so this one is read.
        stdfs::rename(scripts / "order/line.sql", scripts / "line-copy.sql");
        stdfs::create_symlink("../line-copy.sql", scripts / "order/line.sql");

        const RunResult r = p.docs();
        // A refused script does not fail the command or print a warning; the reason appears only
        // in the page, in the script's place.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "Documentation generated at " + p.page().string() + "\n");
        EXPECT_FALSE(contains(read_file(p.page()), secret));
        EXPECT_EQ(page_of(p, "postgres-a"),
                  not_read("target/postgres/a.sql leads out of the folder target/postgres"));
        EXPECT_EQ(page_of(p, "postgres-b"),
                  not_read("target/postgres/b.sql leads out of the folder target/postgres"));
        EXPECT_EQ(page_of(p, "postgres-order/line"),
                  "<pre>" + read_file(scripts / "line-copy.sql") + "</pre>\n");
    }

    // Links of the folders: a dialect folder kept outside, a subfolder that leads out, and a
    // target folder that is a link within the project.
    {
        // Two dialects, so that one can have its whole folder outside while the other has only a
        // subfolder outside.
        Project p("dialects: [postgres, oracle]\n", models);
        ASSERT_EQ(p.build().status, 0);
        p.tmp.write("elsewhere/a.sql", secret + "\n");
        p.tmp.write("elsewhere/b.sql", secret + "\n");
        p.tmp.write("elsewhere/line.sql", secret + "\n");
        stdfs::rename(p.root / "target", p.root / "out");
        // The link target is relative, so target leads to out in the same project. Docs has to
        // accept this one, or the oracle scripts below would be refused too.
        stdfs::create_directory_symlink("out", p.root / "target");
        stdfs::remove_all(p.root / "out/postgres");
        // The files in elsewhere have the names of real scripts, so following the link would find
        // them and show the secret.
        stdfs::create_directory_symlink(p.tmp.path() / "elsewhere", p.root / "out/postgres");
        stdfs::remove_all(p.root / "out/oracle/order");
        stdfs::create_directory_symlink(p.tmp.path() / "elsewhere", p.root / "out/oracle/order");

        const RunResult r = p.docs();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(contains(read_file(p.page()), secret));
        // When the dialect folder itself leads out, the reason names that folder; when only
        // something below it does, as for oracle further down, it names the script.
        EXPECT_EQ(page_of(p, "postgres-a"),
                  not_read("the folder target/postgres leads out of the project"));
        // A has no attributes, so its table is empty. Seeing the script at all shows that docs
        // went through the target link.
        EXPECT_EQ(page_of(p, "oracle-a"), "<pre>CREATE TABLE A (\n);\n</pre>\n");
        EXPECT_EQ(page_of(p, "oracle-order/line"),
                  not_read("target/oracle/order/line.sql leads out of the folder target/oracle"));
    }
}

// A snapshot taken before a run and compared after it, to show that the run did not touch the
// entry.
struct FileState {
    std::string content;
    mode_t mode;
    timespec mtime;
};

FileState state_of(const stdfs::path& path) {
    // stat follows links, so the state is that of what the path leads to. The mask 07777 drops the
    // file type and keeps the permission bits with set-user-id, set-group-id and sticky.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {stdfs::is_regular_file(path) ? read_file(path) : "", info.st_mode & 07777,
            info.st_mtim};
}

// The access time is left out, since taking the snapshot reads the file. For a folder the content
// is empty, but its modification time changes when entries are added, removed or renamed.
void expect_unchanged(const FileState& before, const stdfs::path& path) {
    const FileState after = state_of(path);
    EXPECT_EQ(after.content, before.content) << path;
    EXPECT_EQ(after.mode, before.mode) << path;
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec) << path;
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec) << path;
}

// dest/models leads out of dest. Init must neither write through the link nor replace it, and must
// still copy the rest.
TEST(HostileFiles, InitLeavesALinkOutOfTheDestinationAlone) {
    TempDir dir;
    // The messages give resolved paths, so the expected ones are built from the real path too, in
    // case the temporary folder is reached through a link.
    const stdfs::path base = stdfs::canonical(dir.path());
    const stdfs::path outside = base / "outside";
    const stdfs::path project = base / "dest";
    dir.write("outside/country.yaml", "entity: Theirs\n");
    ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);
    // An old, fixed time makes any later change to the folder show. It is set after country.yaml
    // is written, because creating that file updates the folder's time.
    const timespec old_times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, outside.c_str(), old_times, 0), 0);
    stdfs::create_directories(project);
    stdfs::create_directory_symlink(outside, project / "models");
    const FileState folder = state_of(outside);
    const FileState country = state_of(outside / "country.yaml");

    // The models link makes dest a folder that is not empty, so init asks and needs the y.
    const RunResult r = run_morvane({"init", "dest"}, base, "y\n");
    const stdfs::path t =
        stdfs::path(MORVANE_BINARY).parent_path().parent_path() / "share/morvane/templates/project";
    // The whole models folder counts as one failed entry; the template files below it are not
    // listed one by one.
    EXPECT_EQ(r.err, "Error: Cannot copy the project template into " + project.string() +
                         "; 1 entry failed (mend them and run init again):\n  " +
                         (t / "models").string() + " -> " + (project / "models").string() +
                         ": it is a link to " + outside.string() + ", outside " + project.string() +
                         ", so it is left alone\n");
    EXPECT_EQ(r.status, 1);
    expect_unchanged(folder, outside);
    expect_unchanged(country, outside / "country.yaml");
    EXPECT_EQ(list_tree(outside), (std::vector<std::string>{"country.yaml"}));
    EXPECT_TRUE(stdfs::is_symlink(project / "models"));
    // An entry copied after the failure as well as the failure itself: the other template folders
    // still arrive.
    EXPECT_TRUE(stdfs::is_regular_file(project / "standards/naming.yml"));
}

// Starts morvane without waiting for it; its output goes nowhere.
pid_t start_morvane(const std::vector<std::string>& args) {
    // A failed fork returns -1, which goes to the caller to check. The caller also has to wait for
    // the child.
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened for reading and writing, because the one descriptor serves as standard input and
        // as both outputs.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        // execv wants pointers to writable characters, so the arguments are copied. The pointers
        // in argv stay good because `copy` is not changed after they are taken.
        std::vector<std::string> copy = args;
        std::vector<char*> argv = {const_cast<char*>(MORVANE_BINARY)};
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(MORVANE_BINARY, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers that the
        // child inherited from the test process; 127 is the shell's status for a command that was
        // not found.
        _exit(127);
    }
    return pid;
}

// Every file below `root` by its relative path, with its content; temporary files apart.
struct Tree {
    std::map<std::string, std::string> files;
    // Names only, in the order the iterator meets them; the tests just check that there are none.
    std::vector<std::string> temporaries;
};

Tree tree_of(const stdfs::path& root) {
    Tree tree;
    // A run may be killed before it makes target, which then counts as an empty tree.
    if (!stdfs::exists(root))
        return tree;
    for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = entry.path().lexically_relative(root).string();
        // The build record is kept out of the comparison on both sides.
        if (relative == k_build_record)
            continue;
        if (entry.path().filename().string().starts_with(".morvane-tmp-")) {
            tree.temporaries.push_back(relative);
        } else {
            tree.files[relative] = read_file(entry.path());
        }
    }
    return tree;
}

// Runs killed at random moments leave every file under target either as a clean run writes it
// or not yet written, never cut short; the next whole run removes the temporary files they left.
TEST(HostileFiles, KilledRunsLeaveNoHalfFileAndTheNextRunClearsTheirLitter) {
    Files files = {{"models/country.yaml", model_of("Country", 2)},
                   {"models/line.yaml", model_of("Order/Line", 40)},
                   {"standards/abbreviations.yml", "abbreviations:\n  Order/Line: order_line\n"}};
    for (int i = 0; i < 30; ++i)
        files.push_back({"models/m" + std::to_string(i) + ".yaml",
                         model_of("Entity " + std::to_string(i), 20)});
    const std::string config = "dialects: [oracle, postgres]\n";
    // The reference is built in a project of its own, docs after build because the page shows the
    // scripts. Comparing two projects in different folders also requires that the output not
    // contain the project's path.
    Project clean(config, files);
    ASSERT_EQ(clean.build().status, 0);
    ASSERT_EQ(clean.docs().status, 0);
    const Tree want = tree_of(clean.root / "target");
    ASSERT_TRUE(want.temporaries.empty());

    Project p(config, files);
    // A fixed seed repeats the random sequence, but the kill times still vary with the measured
    // duration and the scheduling.
    std::mt19937 random(14);
    // The whole run that ends the build pass completes the scripts, so the docs pass starts with a
    // full set.
    for (const std::string command : {"build", "docs"}) {
        // A run takes about as long as this one; the kills fall anywhere within it.
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_EQ(run_morvane({command, clean.root.string()}).status, 0);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begin);
        std::uniform_int_distribution<long> moment(0, took.count());
        // Outlives the loop, because the name of the planted temporary file needs the last process
        // id.
        pid_t killed = -1;
        for (int round = 0; round < 10; ++round) {
            const pid_t pid = killed = start_morvane({command, p.root.string()});
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(pid, SIGKILL);
            // Until it is waited for, a run that had already ended keeps its process id, so the
            // signal cannot have reached another process. Waiting also ensures that nothing writes
            // while the tree is read.
            ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
            const Tree got = tree_of(p.root / "target");
            // Goes over what exists, so files not yet written are fine; an unknown file or one
            // with other content is not.
            for (const auto& [path, content] : got.files) {
                const auto found = want.files.find(path);
                ASSERT_NE(found, want.files.end()) << path;
                ASSERT_EQ(content, found->second) << command << " round " << round << ": " << path;
            }
        }
        // A temporary file of a killed run in a folder that the command writes, however the
        // kills fell; its name carries the killed run's process id (and a start time that no
        // process of that id has now, should the id have been given again).
        // Build writes the install scripts into target/ itself.
        const std::string name = ".morvane-tmp-" + std::to_string(killed) + "-1-";
        const std::vector<std::string> litter =
            command == "build" ? std::vector<std::string>{"target/oracle/order/" + name + "0",
                                                          "target/" + name + "1"}
                               : std::vector<std::string>{"target/documentation/" + name + "0"};
        for (const std::string& file : litter) {
            p.write(file, "CREATE TAB");
            // Dated one minute back: the next run has to clear a leftover even when it is that
            // recent.
            stdfs::last_write_time(p.root / file,
                                   stdfs::file_time_type::clock::now() - std::chrono::minutes(1));
        }
        ASSERT_EQ(run_morvane({command, p.root.string()}).status, 0);
    }
    const Tree got = tree_of(p.root / "target");
    EXPECT_EQ(got.temporaries, std::vector<std::string>{});
    // Stricter than the check after each kill: now a missing file fails too.
    EXPECT_EQ(got.files, want.files);
}

// A write past the limit raises SIGXFSZ, which by default ends the process. Exit status 1 with a
// message therefore means that the program took the failed write as an error.
TEST(HostileFiles, AWriteOverTheFileSizeLimitFailsWithItsMessage) {
    struct Case {
        std::string command;
        std::string output;  // the file that cannot be written whole
    };
    const Case cases[] = {
        {"build", "target/postgres/big.sql"},
        {"docs", "target/documentation/index.html"},
    };
    for (const Case& c : cases) {
        // The 40 attributes take the output past the 1024 bytes allowed below, and the old content
        // is there to show whether a failed write damages the earlier file.
        Project p("dialects: [postgres]\n",
                  {{"models/big.yaml", model_of("Big", 40)}, {c.output, "old\n"}});
        const RunResult r =
            run_morvane({c.command, p.root.string()}, ".", "", {.file_size_limit = 1024});
        EXPECT_TRUE(
            contains(r.err, "Cannot write " + (p.root / c.output).string() + ": File too large\n"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "Error: ")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(p.root / c.output), "old\n");
        // The old file is the only entry in its folder, so the failed run also took away its
        // temporary file.
        EXPECT_EQ(list_tree((p.root / c.output).parent_path()),
                  std::vector<std::string>{(p.root / c.output).filename().string()});
    }
}

TEST(HostileFiles, MessagesShowControlCharactersEscaped) {
    Project p("dialects: [postgres]\n", {{"models/\x1b]0;owned\a.yaml", "entity: [\n"}});
    RunResult r = p.build();
    EXPECT_TRUE(r.err.starts_with("Error: " + (p.root / "models").string() +
                                  "/\\x1b]0;owned\\x07.yaml:2:1: "))
        << r.err;
    EXPECT_EQ(r.status, 1);

    // ESC [2J clears the screen. The relative path is reported joined to the working folder, with
    // ESC shown as the four characters \x1b.
    r = run_morvane({"build", "gone\x1b[2J"}, p.root);
    EXPECT_EQ(r.err, "Error: Project path does not exist: " + p.root.string() + "/gone\\x1b[2J\n");
    EXPECT_EQ(r.status, 2);

    r = run_morvane({"build", p.root.string(), "extra\x1b[2J"});
    EXPECT_TRUE(contains(r.err, "extra\\x1b[2J")) << r.err;
    // The message for a surplus argument has to be escaped as well, so no raw ESC may appear
    // anywhere in the output.
    EXPECT_FALSE(contains(r.err, "\x1b")) << r.err;
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace morvane::testing
