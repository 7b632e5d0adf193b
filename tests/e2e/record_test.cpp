/*
 * Checks that a rebuild guided by the record of the last build leaves the files that a full build
 * of the same project would. Two of the tests build the project of project_files(), change it,
 * build again and compare contents() with those of a second project that got the same change
 * before its first build. identities() serves the other half, that a build with nothing to write,
 * or one that is refused, leaves every file and the record untouched. The steps share no state but
 * the project folder on disk, so the first build must come before the change whose effect is
 * tested.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

using Files = Project::Files;

// Two dialects, so a model that goes away leaves two stale scripts. The line break at the end lets
// a case append another key.
const std::string k_config = "dialects: [oracle, postgres]\n";

// The cases edit this text by searching for pieces of it, such as "it is" and "entity: Thing 7",
// so rewording it here makes edit() fail there.
std::string thing(int n) {
    const std::string name = "Thing " + std::to_string(n);
    return "entity: " + name + "\ndescription: The " + name +
           "\nattributes:\n"
           "  - {name: id, type: identifier, primary_key: true, required: true}\n"
           "  - {name: country code, description: Where it is}\n"
           "relationships:\n  - {entity: Country, source_attribute: country code}\n";
}

// Models enough for the threads to share, one of them with a script in a folder of its own.
Files project_files() {
    // These two models and the 24 below make 26, the number that the case of the removed dialect
    // counts on.
    Files files = {
        {"models/country.yaml",
         "entity: Country\nattributes:\n  - {name: country code, primary_key: true}\n"},
        {"models/line.yaml", "entity: Order/Line\nattributes:\n  - {name: line number}\n"},
        {"standards/abbreviations.yml",
         "abbreviations:\n  number: nbr\n  Order/Line: order_line\n"},
    };
    // Takes the numbers 0 to 23, which leaves 50 and 99 free for the tests that add a model.
    for (int i = 0; i < 24; ++i)
        files.push_back({"models/thing" + std::to_string(i) + ".yaml", thing(i)});
    return files;
}

// Every file below target/ with its bytes, the record apart.
std::map<std::string, std::string> contents(const Project& p) {
    std::map<std::string, std::string> out;
    // Folders end with a slash in the listing and are passed over, so two targets that differ only
    // in an empty folder compare equal.
    for (const std::string& entry : p.target()) {
        if (!entry.ends_with('/'))
            out[entry] = read_file(p.root / "target" / entry);
    }
    return out;
}

// The inode and times of every file below target/, the record with them.
std::map<std::string, std::string> identities(const Project& p) {
    std::map<std::string, std::string> out;
    for (const std::string& entry : list_tree(p.root / "target")) {
        struct stat info {};
        if (entry.ends_with('/') || ::lstat((p.root / "target" / entry).c_str(), &info) != 0)
            continue;
        // A file replaced by a new one shows in its inode, one rewritten in place in its times.
        // The change time is there because setting the modification time back does not restore it.
        out[entry] = std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_nsec) +
                     " " + std::to_string(info.st_ctim.tv_nsec);
    }
    return out;
}

// A fatal assertion leaves only this helper, not the test that called it, so the test goes on
// after a failure here.
void remove(const Project& p, const std::string& path) {
    ASSERT_TRUE(stdfs::remove(p.root / path)) << path;
}

// Replaces the first occurrence only. A text that is not found is a failure, since otherwise the
// case would go on with a project that never changed.
void edit(const Project& p, const std::string& path, const std::string& from,
          const std::string& to) {
    std::string text = read_file(p.root / path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << ": " << from;
    p.write(path, text.replace(at, from.size(), to));
}

// Empty `jobs` passes no thread count from here; any other value is handed to -j as it is.
RunResult build(const Project& p, const std::string& jobs) {
    return jobs.empty() ? p.build() : run_morvane({"build", "-j", jobs, p.root.string()});
}

// The exact line a build must print: nothing in brackets for 0, "(1 stale script removed)" for 1,
// "(27 stale scripts removed)" for 27.
std::string complete(const Project& p, std::size_t stale) {
    std::string out = "Build complete for " + p.root.string();
    if (stale == 1)
        out += " (1 stale script removed)";
    else if (stale != 0)
        out += " (" + std::to_string(stale) + " stale scripts removed)";
    return out + "\n";
}

// Each kind of change since the last build, and a rebuild after it: the target folder holds
// exactly what a build of the changed project into an empty one writes, the scripts that no
// model makes any more are removed and counted, what the record does not list stays, and the
// build after that touches nothing.
TEST(BuildRecord, ARebuildAfterAnyChangeWritesWhatAFullBuildWrites) {
    // `project` is applied to the rebuilt project and to the fresh one it is compared with,
    // `target` to the rebuilt one alone. What `target` does must therefore be undone by the
    // rebuild or be listed in `kept`.
    struct Case {
        std::string name;
        std::function<void(const Project&)> project;  // the change of the project
        std::function<void(const Project&)> target;   // what else happens to target/ before
        // Counts scripts over all dialects: a removed model gives 2, one for each dialect, and
        // dropping postgres gives 26 + 1, the scripts of the 26 models and the install script.
        std::size_t stale = 0;
        // Files that stay in target/ beside what the full build writes.
        Files kept{};
    };
    const auto none = [](const Project&) {};
    const std::vector<Case> cases = {
        {"nothing changed", none, none},
        {"a model edited", [](const Project& p) { edit(p, "models/thing3.yaml", "it is", "all"); },
         none},
        {"a model edited to the same size, its modification time put back",
         [](const Project& p) {
             // The time is read before the edit and put back after it, and both texts have 11
             // characters, so neither size nor modification time gives the change away.
             const stdfs::path file = p.root / "models/thing4.yaml";
             const auto time = stdfs::last_write_time(file);
             edit(p, "models/thing4.yaml", "Where it is", "Where it as");
             stdfs::last_write_time(file, time);
         },
         none},
        // The check finds what it found, from the facts as they were; the table gains comments.
        {"a description added after the attributes, which keeps their places",
         [](const Project& p) {
             p.write("models/country.yaml",
                     "entity: Country\nattributes:\n  - {name: country code, primary_key: true}\n"
                     "description: Where things are\n");
         },
         none},
        {"a model added", [](const Project& p) { p.write("models/thing99.yaml", thing(99)); },
         none},
        {"a model removed", [](const Project& p) { remove(p, "models/thing5.yaml"); }, none, 2},
        {"a model whose script lies in a folder of its own removed",
         [](const Project& p) { remove(p, "models/line.yaml"); }, none, 2},
        {"a model file renamed",
         [](const Project& p) {
             // Scripts are named after the entity, not the model file, so nothing goes stale here.
             stdfs::rename(p.root / "models/thing6.yaml", p.root / "models/renamed.yml");
         },
         none},
        {"an entity renamed",
         [](const Project& p) {
             // The scripts of Gadget are new, and the two of Thing 7 are left without a model.
             edit(p, "models/thing7.yaml", "entity: Thing 7", "entity: Gadget");
         },
         none, 2},
        {"a standards file edited",
         [](const Project& p) {
             // Changes the columns made from "country code" and "line number", but keeps the entry
             // for Order/Line, so no script changes its name.
             p.write("standards/abbreviations.yml",
                     "abbreviations:\n  code: cd\n  Order/Line: order_line\n");
         },
         none},
        {"a standards file added",
         [](const Project& p) {
             p.write("standards/naming.yml", "naming:\n  foreign_key: {prefix: R_}\n");
         },
         none},
        {"the type standard copied from the template",
         [](const Project& p) {
             p.write("standards/types.yml", read_file(stdfs::path(MORVANE_SOURCE_DIR) /
                                                      "templates/project/standards/types.yml"));
         },
         none},
        {"a dialect added",
         [](const Project& p) {
             p.write("morvane.yml", "dialects: [oracle, postgres, sqlserver]\n");
         },
         none},
        {"a dialect removed",
         [](const Project& p) { p.write("morvane.yml", "dialects: [oracle]\n"); }, none, 26 + 1},
        {"the models folder moved",
         [](const Project& p) {
             // The folder and the setting that names it must change together for the build to find
             // the models.
             stdfs::rename(p.root / "models", p.root / "entities");
             p.write("morvane.yml", k_config + "models_dir: entities\n");
         },
         none},
        {"another version of the program", none,
         [](const Project& p) { edit(p, "target/.morvane-build", "\tmorvane ", "\tmorvane 0."); }},
        {"a script edited by hand", none,
         [](const Project& p) { edit(p, "target/oracle/thing 8.sql", "THING_8", "THING_9"); }},
        {"a script removed", none,
         [](const Project& p) { remove(p, "target/postgres/thing 9.sql"); }},
        {"an install script edited by hand", none,
         [](const Project& p) { edit(p, "target/postgres.sql", "CREATE", "create"); }},
        {"the record removed", none, [](const Project& p) { remove(p, "target/.morvane-build"); }},
        {"the record cut short", none,
         [](const Project& p) {
             // Half of the record is still there, so the build meets a file that begins as a
             // record should and then breaks off.
             const std::string text = read_file(p.root / "target/.morvane-build");
             p.write("target/.morvane-build", text.substr(0, text.size() / 2));
         }},
        {"files that the record does not list, and a model removed",
         [](const Project& p) { remove(p, "models/thing10.yaml"); },
         [](const Project& p) {
             p.write("target/oracle/mine.sql", "-- kept\n");
             p.write("target/notes.txt", "kept\n");
             // Has the file name of a script that goes stale but lies in another folder, so
             // removal has to go by the whole path.
             p.write("target/postgres/more/thing 10.sql", "-- kept\n");
         },
         2,
         {{"oracle/mine.sql", "-- kept\n"},
          {"notes.txt", "kept\n"},
          {"postgres/more/thing 10.sql", "-- kept\n"}}},
        {"the record removed, and a model removed: its scripts are not known to be build's",
         [](const Project& p) { remove(p, "models/thing11.yaml"); },
         [](const Project& p) { remove(p, "target/.morvane-build"); },
         0,
         {{"oracle/thing 11.sql", ""}, {"postgres/thing 11.sql", ""}}},
    };
    for (const Case& c : cases) {
        for (const std::string jobs : {"1", ""}) {
            const std::string name = c.name + (jobs.empty() ? "" : ", -j 1");
            // A new project for each case and thread setting, so that no change carries over to
            // the next.
            Project p(k_config, project_files());
            const RunResult first = p.build();
            ASSERT_EQ(first.status, 0) << name << ": " << first.err;
            // Kept from the first build, for the scripts that only the record knows as build's.
            const std::map<std::string, std::string> built = contents(p);
            c.project(p);
            c.target(p);
            const RunResult r = build(p, jobs);
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            EXPECT_EQ(r.out, complete(p, c.stale)) << name;

            // Has no target folder from an earlier build, so what it writes owes nothing to a
            // record.
            Project fresh(k_config, project_files());
            c.project(fresh);
            ASSERT_EQ(fresh.build().status, 0) << name;
            std::map<std::string, std::string> want = contents(fresh);
            // An empty text stands for the bytes of the first build, as for thing 11.sql, whose
            // model is gone from both projects by now. A path that the first build did not write
            // makes at() throw and fails the test.
            for (const auto& [path, text] : c.kept)
                want[path] = text.empty() ? built.at(path) : text;
            EXPECT_TRUE(contents(p) == want) << name;

            const auto before = identities(p);
            const RunResult again = build(p, jobs);
            EXPECT_EQ(again.out, complete(p, 0)) << name;
            // The messages must come again although nothing is written, so warnings do not vanish
            // once a build has let them pass.
            EXPECT_EQ(again.err, r.err) << name;
            EXPECT_TRUE(identities(p) == before) << name << ": the build after it touched files";
        }
    }
}

// With --strict, a build lists what the check finds and writes nothing, whatever the record says:
// nothing changed since a build that found warnings is no reason to pass them over.
TEST(BuildRecord, AStrictBuildChecksWhatTheLastBuildLetPass) {
    Project p(k_config, project_files());
    const RunResult first = p.build();
    ASSERT_EQ(first.status, 0);
    // Without a warning here, the strict builds below would have nothing to refuse.
    ASSERT_NE(first.err, "");
    const auto before = identities(p);
    // The second round shows that a refused strict build does not make the next one pass.
    for (int round = 0; round < 2; ++round) {
        const RunResult strict = run_morvane({"build", "--strict", p.root.string()});
        EXPECT_EQ(strict.status, 1);
        EXPECT_NE(strict.err.find("with --strict, build writes nothing"), std::string::npos)
            << strict.err;
    }
    EXPECT_TRUE(identities(p) == before);
}

// Builds killed at any moment after a change leave a record, old or new, that the next build
// takes for what it is: it writes what a full build writes and removes what went stale.
TEST(BuildRecord, AKilledBuildLeavesWhatTheNextBuildMends) {
    // Edits, removes and adds a model, so that a killed build may have scripts to rewrite, to
    // delete and to create.
    const auto change = [](const Project& p) {
        edit(p, "models/thing1.yaml", "it is", "it was");
        remove(p, "models/thing2.yaml");
        p.write("models/thing50.yaml", thing(50));
    };
    Project fresh(k_config, project_files());
    change(fresh);
    ASSERT_EQ(fresh.build().status, 0);
    // Times a build that finds nothing changed, as a measure of how long a run takes on this
    // machine.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(fresh.build().status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    std::mt19937 random(29);
    // The delay scales with the measured time: if that was 5,000 microseconds, the kill comes
    // after 0 to 10,000, so it can fall early or late in the run.
    std::uniform_int_distribution<long> moment(0, 2 * took.count());
    for (int round = 0; round < 8; ++round) {
        Project p(k_config, project_files());
        ASSERT_EQ(p.build().status, 0);
        change(p);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            // Keeps the output of the killed build out of the test's own.
            for (int fd : {1, 2})
                ::dup2(null, fd);
            const std::string root = p.root.string();
            ::execl(MORVANE_BINARY, MORVANE_BINARY, "build", root.c_str(), nullptr);
            // Reached only if execl fails. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process.
            _exit(127);
        }
        // Must stand before the kill: a failed fork gives -1, and kill with -1 signals every
        // process the user may signal.
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        // Waits until the killed build is gone, so that it cannot write while the next one runs.
        // Its status is ignored, as it may have finished before the signal.
        ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
        const RunResult r = p.build();
        // The count of stale scripts is not compared, because the killed build may already have
        // removed some.
        EXPECT_EQ(r.status, 0) << round << ": " << r.err;
        EXPECT_TRUE(contents(p) == contents(fresh)) << "round " << round;
    }
}

}  // namespace
}  // namespace morvane::testing
