/*
 * Runs the writing of files through temporaries against a real folder made anew for each test. An
 * AtomicFile gathers its text in a temporary beside the target, and commit puts that in the
 * target's place; destroying it without commit takes the temporary away again. The checks
 * therefore look at two things: the text at the target and the full listing of the folder, where a
 * forgotten temporary would show up. The last part covers Spool and the names of temporaries,
 * whose process id and start time let a later clean-up tell a live run's files from those of an
 * ended one.
 */
#include "fs/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "support/support.hpp"

namespace morvane::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::list_tree;
using testing::read_file;
using testing::TempDir;

// Keeps the permission bits with set-user-id, set-group-id and sticky, and drops the file type:
// 0100640 becomes 0640. stat follows a link, so a link gives the mode of the file it leads to.
mode_t mode_of(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

mode_t new_file_mode() {
    // The mask can be read only by setting it, so it is zero until the second call puts it back.
    // No other thread may make a file between the two calls.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0666 & ~022 = 0644.
    return 0666 & ~mask;
}

// The entries of `folder` that are temporary files.
std::vector<std::string> temporaries_in(const stdfs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : list_tree(folder)) {
        if (is_temporary_name(name))
            names.push_back(name);
    }
    return names;
}

// The start time of a process as its /proc/<pid>/stat gives it: field 22, the 20th after the
// command name in parentheses.
std::string start_of(pid_t pid) {
    // The command name may itself hold spaces and parentheses, so the text is cut after the last
    // ")" and not split from its start. What follows begins with field 3, the state.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    // Each read overwrites the one before, so the 20th stays: field 3 + 19 = 22.
    for (int i = 0; i < 20; ++i)
        fields >> field;
    return field;
}

// Spells a name as the program would for any process: id 4711, start 98765 and count 7 give
// ".morvane-tmp-4711-98765-7". This lets a test leave files in the name of processes other than
// its own.
std::string temporary_name_of(pid_t pid, const std::string& start, int count) {
    return ".morvane-tmp-" + std::to_string(pid) + "-" + start + "-" + std::to_string(count);
}

TEST(AtomicFile, WritesWhatIsAppendedOneAfterTheOther) {
    // Small parts, empty ones, and parts around the size at which gathering them stops.
    const std::string big(3 << 19, 'b'), almost((1 << 20) - 3, 'a');
    // The first three parts come to 8 bytes, and almost adds 1,048,573, which makes 1,048,581:
    // just past 1 MiB (1,048,576). big is 1.5 MiB and so is over that size by itself. The views
    // point into big and almost, which must outlive them.
    const std::vector<std::string_view> parts = {"-- one\n", "", "x", almost, "yz", big, "end\n"};
    std::string want;
    for (std::string_view p : parts)
        want += p;
    for (const AtomicFile::Compare compare : {AtomicFile::Compare::no, AtomicFile::Compare::yes}) {
        TempDir dir;
        // The target starts as the wanted text less its last byte. A comparing writer thus finds
        // everything equal up to the very end and must still notice that one byte is to be added.
        const stdfs::path target = dir.write("all.sql", want.substr(0, want.size() - 1));
        AtomicFile file(target, compare);
        for (std::string_view p : parts)
            file.append(p);
        file.commit();
        EXPECT_EQ(read_file(target), want);
        // A commit with nothing appended must empty the file. When comparing, no piece ever
        // differs here, so the length left over in the old file has to count as a difference.
        AtomicFile empty(target, compare);
        empty.commit();
        EXPECT_EQ(read_file(target), "");
        EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"all.sql"});
    }
}

TEST(AtomicFile, LeavesTheTargetAsItWasWithoutCommit) {
    TempDir dir;
    const stdfs::path file = dir.write("install.sql", "old\n");
    {
        // Two ways to fill a file: piece by piece with append, or whole through the constructor.
        // Neither is committed, so both destructors must clean up at the end of the block.
        AtomicFile streamed(file);
        streamed.append("new\n");
        AtomicFile whole(file, "new\n");
        // Both aim at the same target at the same time, yet each has a temporary of its own.
        EXPECT_EQ(temporaries_in(dir.path()).size(), 2u);
    }
    EXPECT_EQ(read_file(file), "old\n");
    EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"install.sql"});
}

// A file made ready on one thread and put in place on another is moved between them.
TEST(AtomicFile, AMovedFileIsPutInPlaceOnceAndRemovedOnce) {
    TempDir dir;
    const stdfs::path target = dir.path() / "order.sql";
    // Held in an optional so that the moved-from object can be destroyed at a chosen point, with
    // reset.
    std::optional<AtomicFile> ready;
    {
        AtomicFile made(target, "new\n");
        // made dies at the end of this block after giving its temporary away. The count of one
        // below shows that its destructor left the file to the new owner.
        ready.emplace(std::move(made));
    }
    EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);
    AtomicFile later(dir.path() / "other.sql", "other\n");
    // later already owns a temporary for other.sql. Being assigned to must remove that one before
    // or while taking over the other, so the count goes from two to one and other.sql is not
    // written.
    later = std::move(*ready);
    EXPECT_EQ(temporaries_in(dir.path()).size(), 1u);
    later.commit();
    // Destroying the moved-from object after the commit must not touch the file now in place.
    ready.reset();
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"order.sql"});
}

// One look at the path decides: nothing is made for a file that holds the text already or for a
// missing folder; otherwise the committed file holds the text, with the bits of the one replaced.
TEST(AtomicFile, ReadyMakesAFileOnlyWhereWritingChangesSomething) {
    using State = ReadyFile::State;
    struct Case {
        std::string_view there;
        State want;
    };
    const Case cases[] = {
        {"nothing", State::made},        {"the same text", State::same},
        {"another text", State::made},   {"a link to the same text", State::made},
        {"no folder", State::no_folder},
    };
    {
        // A folder at the name fails at once, as putting the file in place would.
        TempDir dir;
        stdfs::create_directories(dir.path() / "order.sql" / "inside");
        EXPECT_THROW_MSG(
            AtomicFile::ready(dir.path() / "order.sql", "text\n"), Error,
            "Cannot write " + (dir.path() / "order.sql").string() + ": Is a directory");
        // The refusal leaves the folder with its contents, and no temporary beside it.
        EXPECT_EQ(list_tree(dir.path()),
                  (std::vector<std::string>{"order.sql/", "order.sql/inside/"}));
    }
    for (const Case& c : cases) {
        TempDir dir;
        const stdfs::path target = dir.path() / "postgres" / "order.sql";
        if (c.there != "no folder")
            stdfs::create_directory(target.parent_path());
        if (c.there == "the same text" || c.there == "another text") {
            std::ofstream(target) << (c.there == "the same text" ? "text\n" : "other\n");
            // 0640 differs from what a new file gets under the common mask 022, which is 0644, so
            // the mode check below can tell bits carried over from bits newly given.
            stdfs::permissions(target, stdfs::perms(0640));
        } else if (c.there == "a link to the same text") {
            // Reading through this link would give the wanted text, but the name itself is a link
            // and not a file, so the state is made and the commit replaces it.
            std::ofstream(dir.path() / "elsewhere.sql") << "text\n";
            stdfs::create_symlink(dir.path() / "elsewhere.sql", target);
        }
        ReadyFile ready = AtomicFile::ready(target, "text\n");
        EXPECT_EQ(ready.state, c.want) << c.there;
        // The optional holds a file in the state made and in no other, so a caller may test either
        // one.
        EXPECT_EQ(ready.file.has_value(), c.want == State::made) << c.there;
        if (ready.file)
            ready.file->commit();
        // ready reports a missing folder instead of making it, and there is nothing to commit.
        if (c.want == State::no_folder) {
            EXPECT_FALSE(stdfs::exists(target.parent_path())) << c.there;
            continue;
        }
        EXPECT_EQ(list_tree(target.parent_path()), std::vector<std::string>{"order.sql"})
            << c.there;
        EXPECT_FALSE(stdfs::is_symlink(target)) << c.there;
        EXPECT_EQ(read_file(target), "text\n") << c.there;
        // A replaced link counts as a new file: the mode comes from the mask, not from the file
        // the link led to.
        const bool replaced = c.there == "the same text" || c.there == "another text";
        EXPECT_EQ(mode_of(target), replaced ? 0640u : new_file_mode()) << c.there;
    }
}

// Prepares the file first and commits later, so that the name can change hands in between.
// Whatever stands there at commit is replaced as a whole, and a link is not written through: the
// final listing would show nowhere.sql if it were.
TEST(AtomicFile, PutsANewFileInPlaceWholeWhateverTookTheNameMeanwhile) {
    for (const std::string_view there : {"nothing", "a file made meanwhile", "a dangling link"}) {
        TempDir dir;
        const stdfs::path target = dir.path() / "order.sql";
        if (there == "a dangling link")
            stdfs::create_symlink(dir.path() / "nowhere.sql", target);
        AtomicFile file(target);
        file.append("new\n");
        // Closing ends the writing but does not put the file in place; only the commit further
        // down does.
        file.close();
        if (there == "a file made meanwhile") {
            dir.write("order.sql", "other\n");
        } else if (there == "nothing") {
            // Only the temporary file, which no listing of scripts picks up.
            EXPECT_EQ(list_tree(dir.path()), temporaries_in(dir.path()));
            EXPECT_EQ(list_tree(dir.path()).size(), 1u);
        }
        file.commit();
        EXPECT_FALSE(stdfs::is_symlink(target)) << there;
        EXPECT_EQ(read_file(target), "new\n") << there;
        EXPECT_EQ(mode_of(target), new_file_mode()) << there;
        EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"order.sql"}) << there;
    }
}

// Another process of the same id and start time (in another process namespace) may have left
// the names that this one would give next.
TEST(AtomicFile, PassesOverATemporaryNameThatIsTaken) {
    TempDir dir;
    // Asking for a name uses up a count, so the next file made by this process would get the one
    // after it. If this name ends in -4, the files below take -5 and -6, and AtomicFile has to go
    // on to a later count.
    const std::string name = temporary_path(dir.path()).filename().string();
    const std::size_t dash = name.rfind('-');
    const int next = std::stoi(name.substr(dash + 1)) + 1;
    const std::vector<std::string> taken = {name.substr(0, dash + 1) + std::to_string(next),
                                            name.substr(0, dash + 1) + std::to_string(next + 1)};
    for (const std::string& t : taken)
        dir.write(t, "theirs\n");
    AtomicFile(dir.path() / "order.sql", "mine\n").commit();
    EXPECT_EQ(read_file(dir.path() / "order.sql"), "mine\n");
    // A taken name must be neither written over nor removed afterwards, since its file belongs to
    // another process.
    for (const std::string& t : taken)
        EXPECT_EQ(read_file(dir.path() / t), "theirs\n");
}

TEST(AtomicFile, MakesMissingFoldersAndSaysWhyOneCannotBeMade) {
    TempDir dir;
    const stdfs::path file = dir.write("file", "x");
    stdfs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    // A link to itself, which makes any lookup through it fail with too many levels of links.
    stdfs::create_symlink("loop", dir.path() / "loop");

    AtomicFile(dir.path() / "a/b/c.sql", "made\n").commit();
    EXPECT_EQ(read_file(dir.path() / "a/b/c.sql"), "made\n");

    struct Case {
        stdfs::path in;
        std::string reason;
    };
    // For a dangling link the reason names the link and where it leads, even when the folder asked
    // for lies further down, as in dangling/sub. A bare "No such file or directory" would not show
    // which part of the path is at fault.
    const Case cases[] = {
        {file / "sub/x.sql", "Not a directory"},
        {dir.path() / "dangling/x.sql", (dir.path() / "dangling").string() + " is a link to " +
                                            (dir.path() / "nowhere").string() +
                                            ", which does not exist"},
        {dir.path() / "dangling/sub/x.sql", (dir.path() / "dangling").string() + " is a link to " +
                                                (dir.path() / "nowhere").string() +
                                                ", which does not exist"},
        {dir.path() / "loop/x.sql", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        // Construction and commit stand in one statement, so the check holds whichever of them
        // throws.
        EXPECT_THROW_MSG(AtomicFile(c.in, "text").commit(), Error,
                         "Cannot write " + c.in.string() + ": " + c.reason);
        const stdfs::path folder = c.in.parent_path();
        EXPECT_THROW_MSG(create_folders(folder), Error,
                         "Cannot create the folder " + folder.string() + ": " + c.reason);
    }
    // Nothing was made where the dangling link leads, nor anywhere else.
    stdfs::remove(dir.path() / "loop");
    EXPECT_EQ(list_tree(dir.path()),
              (std::vector<std::string>{"a/", "a/b/", "a/b/c.sql", "dangling", "file"}));
    // A folder that is there already is no error.
    create_folders(dir.path() / "a/b");
}

TEST(Spool, GivesBackWhatWasAppendedInOrderWhereverItWasKept) {
    // Pieces below, at and over the memory limit, so that some wait on disk.
    const std::vector<std::string> pieces = {"abc", "",           "defghij", std::string(25, 'x'),
                                             "k",   "lmnopqrstu", "v"};
    // The pieces add up to 3, 3, 10, 35, 36, 46 and 47 bytes. Limit 0 is passed by the first
    // piece, 10 is met exactly by the third and passed by the fourth, and 1000 is not reached.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{1000}}) {
        TempDir dir;
        Spool spool(dir.path(), limit);
        std::string want;
        for (const std::string& piece : pieces) {
            spool.append(piece);
            want += piece;
        }
        // Even with pieces on disk the folder lists nothing, so there is no name that would have
        // to be cleaned up.
        EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{}) << limit;
        std::string got;
        spool.drain([&](std::string_view text) { got += text; });
        EXPECT_EQ(got, want) << limit;
        got.clear();
        // Draining empties the spool: a second drain hands out nothing.
        spool.drain([&](std::string_view text) { got += text; });
        EXPECT_EQ(got, "") << limit;
    }
}

TEST(Spool, AFolderThatCannotTakeItsFileIsNamed) {
    TempDir dir;
    const stdfs::path missing = dir.path() / "missing";
    // The folder is not looked at until it is needed. With limit 1, "a" fits in memory and passes;
    // "bc" makes 3 bytes, and only then does the missing folder matter.
    Spool spool(missing, 1);
    spool.append("a");
    EXPECT_THROW_MSG(
        spool.append("bc"), Error,
        "Cannot write a temporary file in " + missing.string() + ": No such file or directory");
}

TEST(TemporaryNames, CarryTheProcessAndItsStartTime) {
    const std::string own =
        ".morvane-tmp-" + std::to_string(::getpid()) + "-" + start_of(::getpid()) + "-";
    const stdfs::path first = temporary_path("/p/target/postgres");
    const stdfs::path second = temporary_path("/p/target/postgres");
    EXPECT_EQ(first.parent_path(), "/p/target/postgres");
    // Must stop the test on failure, because the count is cut out below by the length of this
    // prefix.
    ASSERT_TRUE(first.filename().string().starts_with(own)) << first;
    const int count = std::stoi(first.filename().string().substr(own.size()));
    EXPECT_EQ(second.filename().string(), own + std::to_string(count + 1));
    EXPECT_TRUE(is_temporary_name(first.filename().string()));

    struct Case {
        std::string_view name;
        bool want;
    };
    // A name counts only if the prefix is followed by exactly three runs of digits with single
    // dashes between them: no sign, no empty part, nothing after. The largest count accepted is
    // 2^64 - 1 = 18446744073709551615.
    const Case cases[] = {
        {".morvane-tmp-4711-98765-0", true},
        {".morvane-tmp-1-0-18446744073709551615", true},
        {".morvane-tmp-a1B2c3", false},
        {".morvane-tmp-4711-98765", false},
        {".morvane-tmp-4711-98765-", false},
        {".morvane-tmp-4711--98765-1", false},
        {".morvane-tmp-4711-98765-1x", false},
        {".morvane-tmp-+4711-98765-1", false},
        {"morvane-tmp-4711-98765-1", false},
        {".morvane-tmp-4711-98765-1.sql", false},
        {".morvane-tmp-1-0-18446744073709551616", false},  // past what a count can be
        {"customer.sql", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_temporary_name(c.name), c.want) << c.name;
}

// A process that runs until it is killed, and one that has ended, with their start times.
struct Processes {
    pid_t running = -1;
    std::string running_start;
    pid_t ended = -1;
    std::string ended_start;

    // Both children leave through _exit, which skips the exit handlers and the flushing of buffers
    // copied from the test program; neither may return into the test. The ended child's start time
    // has to be read before waitpid, which frees its id and its /proc entry.
    Processes() {
        running = ::fork();
        if (running == 0) {
            ::pause();
            ::_exit(0);
        }
        running_start = start_of(running);
        ended = ::fork();
        if (ended == 0)
            ::_exit(0);
        // Until it is waited for, its entry stays.
        ended_start = start_of(ended);
        ::waitpid(ended, nullptr, 0);
    }
    ~Processes() {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    }
};

TEST(RemoveStaleTemporaries, RemovesOnlyWhatARunThatHasEndedLeft) {
    TempDir dir;
    const stdfs::path folder = dir.path() / "postgres";
    // Has to live until the last clean-up below, since files of the running process are kept only
    // while it runs.
    const Processes p;
    // Every file is old: age tells nothing, since another run may be slow or waiting.
    auto make = [&](const std::string& relative) {
        const stdfs::path path = dir.write("postgres/" + relative, "half a scr");
        stdfs::last_write_time(path, stdfs::file_time_type::clock::now() - std::chrono::hours(2));
    };
    const std::string own = temporary_path(folder).filename().string();
    const std::string running = temporary_name_of(p.running, p.running_start, 7);
    const std::string ended = temporary_name_of(p.ended, p.ended_start, 7);
    // The id of a running process, given again after the one that made the file ended.
    const std::string reused = temporary_name_of(p.running, p.running_start + "1", 7);
    make(own);
    make(running);
    make(ended);
    make(reused);
    make("order/" + ended);
    make(".morvane-tmp-Old111");  // not a name that the program gives
    make("customer.sql");
    // A staging folder goes with what it holds once its run has ended; a link of such a name is
    // not the program's, nor is what a link to a folder outside leads to.
    const std::string staged = temporary_name_of(p.ended, p.ended_start, 8);
    make(staged + "/customer.yaml");
    make("order/" + temporary_name_of(p.ended, p.ended_start, 11) + "/line.yaml");
    const std::string staging = temporary_name_of(p.running, p.running_start, 10);
    make(staging + "/customer.yaml");
    // Bears the name of an ended run's temporary, so it would be deleted if the clean-up went
    // through the link "elsewhere" made below.
    const stdfs::path outside = dir.write("outside/" + ended, "theirs");
    stdfs::create_symlink(outside, folder / temporary_name_of(p.ended, p.ended_start, 9));
    stdfs::create_directory_symlink(dir.path() / "outside", folder / "elsewhere");

    // What stands after both clean-ups. The folder order/ stays although everything in it goes.
    std::vector<std::string> kept = {
        own,
        running,
        ".morvane-tmp-Old111",
        "customer.sql",
        staging + "/",
        staging + "/customer.yaml",
        temporary_name_of(p.ended, p.ended_start, 9),
        "elsewhere",
        "order/",
    };
    // The process ids in the names decide their order, so the lists are sorted here to match
    // list_tree.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> top_only = kept;
    top_only.push_back("order/" + ended);
    top_only.push_back("order/" + temporary_name_of(p.ended, p.ended_start, 11) + "/");
    top_only.push_back("order/" + temporary_name_of(p.ended, p.ended_start, 11) + "/line.yaml");
    std::sort(top_only.begin(), top_only.end());

    // The narrower clean-up runs first, because the one with subfolders would leave it nothing to
    // spare under order/.
    remove_stale_temporaries(folder, Subfolders::no);
    EXPECT_EQ(list_tree(folder), top_only);
    remove_stale_temporaries(folder, Subfolders::yes);
    EXPECT_EQ(list_tree(folder), kept);
    EXPECT_EQ(read_file(outside), "theirs");

    // A folder that is not there is nothing to clean.
    remove_stale_temporaries(dir.path() / "missing", Subfolders::yes);
}

}  // namespace
}  // namespace morvane::fs
