#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

// Enough models that many wait in the pool's window at once, related in cycles, to tables
// outside the project and by keys whose names repeat, with descriptions for the comments.
Project::Files models(std::size_t count) {
    Project::Files files;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        std::string text = "entity: Thing " + n + "\ndescription: Thing " + n +
                           ", the one's 'own' text\nattributes:\n"
                           "  - {name: id, type: identifier, primary_key: true, required: true}\n"
                           "  - {name: label, description: \"What it is called\"}\n"
                           "  - {name: next id, type: identifier}\n"
                           "  - {name: when, type: date}\n"
                           "relationships:\n"
                           "  - {entity: Thing " +
                           std::to_string((i * 7 + 3) % count) +
                           ", type: many-to-one, source_attribute: next id}\n";
        if (i % 9 == 0)
            text += "  - {entity: Outside, type: many-to-one, source_attribute: next id}\n";
        files.push_back({"models/thing" + n + ".yaml", text});
    }
    return files;
}

// Every file below `root` with its bytes.
std::map<std::string, std::string> contents(const stdfs::path& root) {
    std::map<std::string, std::string> out;
    if (!stdfs::exists(root))
        return out;
    for (const std::string& entry : list_tree(root)) {
        if (!entry.ends_with('/') && entry != k_build_record)
            out[entry] = read_file(root / entry);
    }
    return out;
}

// The inode and modification time of every file below `root`.
std::map<std::string, std::pair<ino_t, long long>> identities(const stdfs::path& root) {
    std::map<std::string, std::pair<ino_t, long long>> out;
    for (const std::string& entry : list_tree(root)) {
        struct stat info {};
        if (entry.ends_with('/') || entry == k_build_record ||
            ::lstat((root / entry).c_str(), &info) != 0)
            continue;
        out[entry] = {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
    }
    return out;
}

struct Outcome {
    RunResult result;
    std::map<std::string, std::string> target;
};

// Runs the command on one thread and on eight, each on the project as `files` make it, and
// expects the same messages, status and files; returns what the run on one thread gave.
Outcome expect_same_whatever_the_jobs(const Project::Files& files, const std::string& command,
                                      const RunOptions& options = {}) {
    std::vector<Outcome> outcomes;
    for (const std::string jobs : {"1", "8"}) {
        Project p("dialects: [oracle, postgres, sqlserver]\n", files);
        const RunResult r = run_morvane({command, "-j", jobs, p.root.string()}, ".", "", options);
        // The project folder is the same path in each run but its temporary parent.
        auto strip = [&](std::string s) {
            for (std::size_t at; (at = s.find(p.root.string())) != std::string::npos;)
                s.replace(at, p.root.string().size(), "<project>");
            return s;
        };
        outcomes.push_back({{r.status, strip(r.out), strip(r.err)}, contents(p.root / "target")});
    }
    const Outcome& one = outcomes[0];
    const Outcome& eight = outcomes[1];
    EXPECT_EQ(one.result.status, eight.result.status) << command;
    EXPECT_EQ(one.result.out, eight.result.out) << command;
    EXPECT_EQ(one.result.err, eight.result.err) << command;
    EXPECT_TRUE(one.target == eight.target) << command;
    return one;
}

TEST(Jobs, OutputIsTheSameWhateverTheNumberOfThreads) {
    const Project::Files project = models(150);
    for (const std::string command : {"build", "check"})
        expect_same_whatever_the_jobs(project, command);

    // The page shows the scripts of the build before it.
    std::vector<std::string> pages;
    for (const std::string jobs : {"1", "8"}) {
        Project p("dialects: [oracle, postgres, sqlserver]\n", project);
        ASSERT_EQ(run_morvane({"build", "-j", jobs, p.root.string()}).status, 0);
        const RunResult r = run_morvane({"docs", "-j", jobs, p.root.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        pages.push_back(read_file(p.page()));
    }
    EXPECT_TRUE(pages[0] == pages[1]);
}

TEST(Jobs, MigrationsAreTheSameWhateverTheNumberOfThreads) {
    const Project::Files deployed = models(150);
    // Models changed, dropped, renamed and added, so that every section of the scripts has
    // statements.
    Project::Files project(deployed.begin() + 10, deployed.end());
    for (std::size_t i = 0; i < 30; ++i) {
        std::string& text = project[i].second;
        text.insert(text.find("attributes:\n") + 12,
                    "  - {name: note " + std::to_string(i) + ", type: date, required: true}\n");
    }
    for (std::size_t i = 30; i < 40; ++i) {
        std::string& text = project[i].second;
        text.replace(text.find("Thing"), 5, "Item");
    }
    for (std::size_t i = 150; i < 170; ++i)
        project.push_back(models(i + 1).back());
    std::vector<Outcome> outcomes;
    for (const std::string jobs : {"1", "8"}) {
        Project old("dialects: [postgres]\n", deployed);
        Project p("dialects: [oracle, postgres, sqlserver]\n", project);
        const RunResult r = run_morvane({"diff", "-j", jobs, old.root.string(), p.root.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        outcomes.push_back({r, contents(p.root / "target" / "migrations")});
    }
    EXPECT_NE(outcomes[0].result.out.find("30 tables added, 20 dropped, 30 changed"),
              std::string::npos)
        << outcomes[0].result.out;
    EXPECT_EQ(outcomes[0].result.err, outcomes[1].result.err);
    EXPECT_EQ(outcomes[0].target.size(), 3u);
    EXPECT_TRUE(outcomes[0].target == outcomes[1].target);
}

TEST(Jobs, FailuresAreTheSameWhateverTheNumberOfThreads) {
    // Refusals spread over the files: every one is listed, in file order.
    Project::Files refused = models(120);
    refused[7].second = "entity: [not, a, name]\n";
    refused[40].second = "entity: Thing 40\nattributes:\n  - name: size (cm)\n";
    refused[41].second = "entity: Thing 40\n";
    refused[90].second = "entity: \"unclosed\n";
    refused.push_back({"models/zz.yaml/inside", "a folder where a model file was"});
    for (const std::string command : {"build", "check", "docs"}) {
        const Outcome one = expect_same_whatever_the_jobs(refused, command);
        EXPECT_EQ(one.result.status, 1) << command;
        EXPECT_TRUE(one.target.empty()) << command;
    }
    EXPECT_EQ(
        expect_same_whatever_the_jobs(refused, "build").result.err,
        "Error: <project>/models/thing40.yaml:3:11: the attribute name \"size (cm)\" "
        "becomes the column SIZE_(CM), which no database accepts without quotes: \"(\" and \")\" "
        "are not allowed; rename the attribute or give it an abbreviation\n"
        "Error: <project>/models/thing41.yaml:1:9: the entity \"Thing 40\" writes "
        "the script thing 40.sql, as the entity \"Thing 40\" at models/thing40.yaml:1:9 does, and "
        "one would overwrite the other; rename one of them\n"
        "Error: <project>/models/thing7.yaml:1:9: Model must include a non-empty 'entity' field\n"
        "Error: <project>/models/thing90.yaml:1:9: the quoted text that starts here "
        "is never closed; end it with the same quote mark\n"
        "Error: Cannot read <project>/models/zz.yaml: Is a directory\n");

    // A failure while writing leaves the scripts written before it, in the same order: a file
    // where a dialect's folder would be, or a folder where a script would be, past the first
    // models, whose scripts are written by the time its turn comes.
    for (const std::string_view in_the_way :
         {"target/postgres", "target/postgres/thing 90.sql/x"}) {
        Project::Files blocked = models(120);
        blocked.push_back({std::string(in_the_way), "a file in the way"});
        const Outcome one = expect_same_whatever_the_jobs(blocked, "build");
        EXPECT_EQ(one.result.status, 1) << in_the_way;
        EXPECT_GT(one.target.size(), 1u) << in_the_way;
    }
}

TEST(Jobs, ModelsBeyondOneBlockAreCheckedAsOnOneThread) {
    // More models than eight threads read in one block, so that the check adds one block while
    // the next is read: a clash with a model of the first block, found from the last, and
    // refusals in both come out as on one thread. The file names sort thing999 last.
    Project::Files project = models(2100);
    project[5].second = "entity: [not, a, name]\n";
    project[998].second = "entity: \"unclosed\n";
    project[999].second = "entity: Thing 40\n";
    for (const std::string command : {"build", "check", "docs"}) {
        const Outcome one = expect_same_whatever_the_jobs(project, command);
        EXPECT_EQ(one.result.status, 1) << command;
        // check lists its findings on standard output, build and docs their refusals on error.
        const std::string shown = one.result.out + one.result.err;
        for (const std::string file :
             {"thing5.yaml:1:9:", "thing998.yaml:1:9:", "thing999.yaml:1:9:"})
            EXPECT_NE(shown.find(file), std::string::npos) << command << ": " << file;
        EXPECT_NE(shown.find("as the entity \"Thing 40\" at models/thing40.yaml:1:9 does"),
                  std::string::npos)
            << command;
    }
}

// Each thread holds a descriptor only briefly and waits for one when they run short, so that a
// limit that one thread works within works for eight, and one too low for one fails alike.
TEST(Jobs, ALowDescriptorLimitDoesNotDependOnTheNumberOfThreads) {
    const Project::Files fresh = models(150);
    // The install scripts of an earlier build are compared as the new ones are written.
    Project::Files rebuilt = fresh;
    for (const std::string dialect : {"oracle", "postgres", "sqlserver"})
        rebuilt.push_back({"target/" + dialect + ".sql", "-- an earlier build\n"});
    std::vector<unsigned long> limits = {16};
    // The sanitizers check memory through a pipe of their own, which eight threads at once find
    // no descriptors for under the lowest limit.
#ifndef __SANITIZE_ADDRESS__
    limits.push_back(8);
#endif
    for (const unsigned long limit : limits) {
        const RunOptions options{.open_files_limit = limit};
        for (const Project::Files& files : {fresh, rebuilt}) {
            const Outcome one = expect_same_whatever_the_jobs(files, "build", options);
            if (limit == 16) {
                EXPECT_EQ(one.result.status, 0) << one.result.err;
            }
        }
        for (const std::string command : {"check", "docs"}) {
            const Outcome one = expect_same_whatever_the_jobs(fresh, command, options);
            if (limit == 16) {
                EXPECT_EQ(one.result.status, command == "check" ? 1 : 0) << one.result.err;
                EXPECT_EQ(one.result.err.find("Too many open files"), std::string::npos)
                    << one.result.err;
            }
        }
    }
}

TEST(Jobs, ARebuildTouchesOnlyTheScriptsThatChanged) {
    const Project::Files files = models(40);
    Project p("dialects: [oracle, postgres]\n", files);
    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(p.docs().status, 0);
    const auto built = identities(p.root / "target");
    ASSERT_EQ(built.size(), 2 * 40 + 2 + 1);

    ASSERT_EQ(p.build().status, 0);
    ASSERT_EQ(p.docs().status, 0);
    EXPECT_TRUE(identities(p.root / "target") == built);

    p.write("models/thing5.yaml", "entity: Thing 5\ndescription: Changed\n");
    ASSERT_EQ(p.build().status, 0);
    const auto rebuilt = identities(p.root / "target");
    std::vector<std::string> changed;
    for (const auto& [path, identity] : rebuilt) {
        if (built.at(path) != identity)
            changed.push_back(path);
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"oracle.sql", "oracle/thing 5.sql", "postgres.sql",
                                                 "postgres/thing 5.sql"}));
}

}  // namespace
}  // namespace morvane::testing
