// The tree copy behind `init`. It is file-system work through and through, so these tests use a
// temporary folder.
#include "fs/copy_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::fs {
namespace {

using testing::list_tree;
using testing::read_file;
using testing::TempDir;
namespace stdfs = std::filesystem;

// Kept in the order utimensat takes them, access time first.
struct Times {
    timespec atime;
    timespec mtime;
};

struct Stat {
    mode_t mode;
    timespec atime;
    timespec mtime;
};

// Follows links, so a link yields the values of what it leads to. The mask drops the file type and
// keeps the permission, set-ID and sticky bits, which lets a mode be compared with a plain octal
// number such as 01750.
Stat stat_of(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {static_cast<mode_t>(info.st_mode & 07777), info.st_atim, info.st_mtim};
}

// Returns void because ASSERT_EQ needs that. A failure here ends the helper but not the test that
// called it.
void set_times(const stdfs::path& path, const Times& t) {
    const timespec times[2] = {t.atime, t.mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Gives nullopt on any error, which includes a missing attribute and a value longer than the 256
// bytes of the buffer.
std::optional<std::string> xattr_of(const stdfs::path& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

// An access time later than the modification time and less than a day old, so that reading the
// source during the copy does not move it on a file system mounted with relatime.
Times distinct_times(std::time_t now, long nanoseconds) {
    // The modification time gets one nanosecond more than the access time, so the two differ in
    // both fields and a copy that swapped them or cut them to whole seconds would be noticed.
    return {{now - 3600, nanoseconds}, {1'600'000'000, nanoseconds + 1}};
}

bool same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Gives every source entry its own attribute value, mode and nanoseconds, copies the tree over an
// existing empty folder, and then checks the copies against the same table.
TEST(CopyTree, CopiesContentModesTimesAndAttributesOfEveryEntry) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    dir.write("template/a.txt", "alpha\n");
    dir.write("template/sub/run.sh", "#!/bin/sh\n");
    stdfs::create_directories(source / "sub/empty");
    stdfs::create_directories(destination);

    struct Entry {
        stdfs::path relative;
        mode_t mode;
        // Separate from the mode set on the source because 04755 must arrive as 0755, while the
        // sticky bit of 01750 is kept.
        mode_t want_mode;
        // Different for each entry, so times taken from the wrong entry do not pass.
        long nanoseconds;
    };
    // Listed from the leaves up, since writing into a folder moves its times.
    const Entry entries[] = {
        {"a.txt", 0640, 0640, 111111111},
        {"sub/run.sh", 04755, 0755, 222222222},  // the set-user-ID bit is not taken over
        {"sub/empty", 0700, 0700, 333333333},
        {"sub", 01750, 01750, 444444444},
        {"", 0755, 0755, 555555555},
    };
    // Read once and used again after the copy, so the expected access times are rebuilt from the
    // same second.
    const std::time_t now = std::time(nullptr);
    // Cleared when the file system of the temporary folder has no user attributes; the attribute
    // check is then left out and the rest of the test still counts.
    bool has_xattrs = true;
    for (const Entry& e : entries) {
        const stdfs::path path = source / e.relative;
        const std::string value = "from " + e.relative.string();
        if (::setxattr(path.c_str(), "user.morvane", value.data(), value.size(), 0) != 0) {
            // Lack of support is the one accepted reason; any other error ends the test.
            ASSERT_EQ(errno, ENOTSUP);
            has_xattrs = false;
        }
        ASSERT_EQ(::chmod(path.c_str(), e.mode), 0);
        set_times(path, distinct_times(now, e.nanoseconds));
    }

    EXPECT_EQ(copy_tree(source, destination), std::vector<CopyFailure>{});

    // Metadata first: reading the copies would move their access times.
    for (const Entry& e : entries) {
        const stdfs::path path = destination / e.relative;
        const Stat got = stat_of(path);
        const Times want = distinct_times(now, e.nanoseconds);
        EXPECT_EQ(got.mode, e.want_mode) << path;
        EXPECT_TRUE(same(got.mtime, want.mtime)) << path;
        EXPECT_TRUE(same(got.atime, want.atime)) << path;
        if (has_xattrs) {
            EXPECT_EQ(xattr_of(path, "user.morvane"), "from " + e.relative.string()) << path;
        }
    }
    // Folders end in a slash, and the empty one must be there too, so folders are copied in their
    // own right and not just as parents of files.
    EXPECT_EQ(list_tree(destination),
              (std::vector<std::string>{"a.txt", "sub/", "sub/empty/", "sub/run.sh"}));
    EXPECT_EQ(read_file(destination / "a.txt"), "alpha\n");
    EXPECT_EQ(read_file(destination / "sub/run.sh"), "#!/bin/sh\n");
}

// Covers the three meetings of template and project: a file in both, a file in one of them, and a
// link where the template has a file.
TEST(CopyTree, MergesIntoAnExistingTreeAndKeepsWhatTheTemplateLacks) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    dir.write("template/a.txt", "new a\n");
    dir.write("template/sub/b.txt", "new b\n");
    // Longer than its replacement, so a copy that wrote over it without cutting it short would
    // leave a tail behind.
    dir.write("project/a.txt", "old a, longer than the new one\n");
    dir.write("project/keep.txt", "mine\n");
    dir.write("project/sub/keep.txt", "mine too\n");
    // A link at the destination that stays inside it is replaced; the file it leads to stays.
    dir.write("project/keep/b.txt", "kept\n");
    // A relative link starts from the folder it is in, here project/sub, so this one leads to
    // project/keep/b.txt.
    stdfs::create_symlink("../keep/b.txt", destination / "sub/b.txt");

    EXPECT_EQ(copy_tree(source, destination), std::vector<CopyFailure>{});

    EXPECT_EQ(list_tree(destination),
              (std::vector<std::string>{"a.txt", "keep.txt", "keep/", "keep/b.txt", "sub/",
                                        "sub/b.txt", "sub/keep.txt"}));
    EXPECT_EQ(read_file(destination / "a.txt"), "new a\n");
    EXPECT_EQ(read_file(destination / "keep.txt"), "mine\n");
    EXPECT_EQ(read_file(destination / "sub/keep.txt"), "mine too\n");
    // A copy written through the link would pass the content check on sub/b.txt, so the link
    // itself and the file it led to are checked as well.
    EXPECT_FALSE(stdfs::is_symlink(destination / "sub/b.txt"));
    EXPECT_EQ(read_file(destination / "sub/b.txt"), "new b\n");
    EXPECT_EQ(read_file(destination / "keep/b.txt"), "kept\n");
}

// A link in the destination that leads out of it is neither written through nor replaced, and
// what it leads to keeps its content, mode and times; links that stay inside are used.
TEST(CopyTree, LeavesLinksThatLeadOutOfTheDestinationAlone) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    const stdfs::path outside = dir.path() / "outside";
    dir.write("template/README.md", "template\n");
    dir.write("template/models/country.yaml", "entity: Country\n");
    dir.write("template/standards/naming.yml", "naming: {}\n");
    dir.write("template/target/oracle/country.sql", "CREATE TABLE COUNTRY ();\n");
    dir.write("outside/country.yaml", "entity: Theirs\n");
    dir.write("outside/README.md", "theirs\n");
    // A mode and times unlike those of the template's models folder, which would show up here if
    // the copy followed the link and applied its metadata.
    ASSERT_EQ(::chmod(outside.c_str(), 0700), 0);
    const Times times = distinct_times(std::time(nullptr), 5);
    // Comes after the files are written, because adding them moves the folder's modification time.
    set_times(outside, times);
    stdfs::create_directories(destination / "real-standards");
    stdfs::create_directory_symlink(outside, destination / "models");
    stdfs::create_symlink(outside / "README.md", destination / "README.md");
    // Leads to a folder inside the destination, so the template's standards/naming.yml is expected
    // in real-standards and no failure is listed for it.
    stdfs::create_directory_symlink("real-standards", destination / "standards");
    // Dangling, and leading out once the missing part is taken as written.
    stdfs::create_directory_symlink("../outside/missing/target", destination / "target");

    // Builds the expected reason from resolved paths, since the temporary folder may itself be
    // reached through a link. The last part is appended after canonical, which would throw on the
    // missing outside/missing/target.
    const auto outside_of = [&](const char* link) {
        return "it is a link to " + (stdfs::canonical(dir.path()) / link).string() + ", outside " +
               stdfs::canonical(destination).string() + ", so it is left alone";
    };
    // The comparison includes the order, which is by name. A refused folder gives one failure for
    // itself and none for the files below it, so models/country.yaml does not appear.
    const std::vector<CopyFailure> want = {
        {source / "README.md", destination / "README.md", outside_of("outside/README.md")},
        {source / "models", destination / "models", outside_of("outside")},
        {source / "target", destination / "target", outside_of("outside/missing/target")},
    };
    EXPECT_EQ(copy_tree(source, destination), want);

    EXPECT_EQ(list_tree(outside), (std::vector<std::string>{"README.md", "country.yaml"}));
    EXPECT_EQ(read_file(outside / "country.yaml"), "entity: Theirs\n");
    EXPECT_EQ(read_file(outside / "README.md"), "theirs\n");
    const Stat after = stat_of(outside);
    EXPECT_EQ(after.mode, 0700);
    EXPECT_TRUE(same(after.mtime, times.mtime));
    EXPECT_TRUE(stdfs::is_symlink(destination / "README.md"));
    EXPECT_TRUE(stdfs::is_symlink(destination / "models"));
    EXPECT_EQ(read_file(destination / "real-standards/naming.yml"), "naming: {}\n");
}

// Links in the template are replaced by what they lead to, a file through a relative link and a
// folder through an absolute one, so the copy holds no links and does not depend on the template's
// surroundings.
TEST(CopyTree, FollowsLinksInTheSource) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    dir.write("elsewhere/shared/c.txt", "shared\n");
    dir.write("template/a.txt", "alpha\n");
    stdfs::create_symlink("a.txt", source / "same.txt");
    stdfs::create_symlink(dir.path() / "elsewhere/shared", source / "shared");
    // The copy must take this mode from the folder behind the link, not from the link.
    ASSERT_EQ(::chmod((dir.path() / "elsewhere/shared").c_str(), 0711), 0);

    EXPECT_EQ(copy_tree(source, destination), std::vector<CopyFailure>{});

    EXPECT_EQ(list_tree(destination),
              (std::vector<std::string>{"a.txt", "same.txt", "shared/", "shared/c.txt"}));
    EXPECT_FALSE(stdfs::is_symlink(destination / "same.txt"));
    EXPECT_FALSE(stdfs::is_symlink(destination / "shared"));
    EXPECT_EQ(read_file(destination / "same.txt"), "alpha\n");
    EXPECT_EQ(read_file(destination / "shared/c.txt"), "shared\n");
    EXPECT_EQ(stat_of(destination / "shared").mode, 0711);
}

// Mixes entries that fail with entries that succeed. m.txt and z.txt sort after some of the
// failing ones, so their copies show that the walk goes on after a failure.
TEST(CopyTree, CollectsEveryFailedEntryAndCopiesTheRest) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    dir.write("template/a.txt", "alpha\n");
    dir.write("template/m.txt", "middle\n");
    dir.write("template/sub/b.txt", "beta\n");
    dir.write("template/z.txt", "last\n");
    stdfs::create_symlink("nowhere", source / "dangling");
    // Opening a FIFO for reading would wait for a writer, so the copy has to recognise it by its
    // type or the test would hang.
    ASSERT_EQ(::mkfifo((source / "pipe").c_str(), 0644), 0);
    // A file's place taken by a non-empty folder, and a folder's place taken by a file.
    dir.write("project/a.txt/inside.txt", "mine\n");
    dir.write("project/sub", "a file\n");

    // In order of name, with one failure for the folder sub and none for sub/b.txt, which has no
    // folder to go into.
    const std::vector<CopyFailure> want = {
        {source / "a.txt", destination / "a.txt", "Is a directory"},
        {source / "dangling", destination / "dangling", "No such file or directory"},
        {source / "pipe", destination / "pipe", "not a regular file or folder"},
        {source / "sub", destination / "sub", "Not a directory"},
    };
    EXPECT_EQ(copy_tree(source, destination), want);

    // What was in the way stays as it was: a.txt is still a folder and sub still a file. The
    // dangling link and the pipe leave nothing behind.
    EXPECT_EQ(list_tree(destination),
              (std::vector<std::string>{"a.txt/", "a.txt/inside.txt", "m.txt", "sub", "z.txt"}));
    EXPECT_EQ(read_file(destination / "a.txt/inside.txt"), "mine\n");
    EXPECT_EQ(read_file(destination / "m.txt"), "middle\n");
    EXPECT_EQ(read_file(destination / "sub"), "a file\n");
    EXPECT_EQ(read_file(destination / "z.txt"), "last\n");
}

// The link sub/up leads to the template folder itself, so following it would give sub/up/sub/up
// and so on without end. The copy must stop at the first meeting and report it once.
TEST(CopyTree, StopsALinkThatLeadsBackUp) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    dir.write("template/sub/b.txt", "beta\n");
    stdfs::create_symlink("..", source / "sub/up");

    const std::vector<CopyFailure> want = {
        {source / "sub/up", destination / "sub/up", "Too many levels of symbolic links"},
    };
    EXPECT_EQ(copy_tree(source, destination), want);
    // The refused link leaves no empty folder named up in the copy.
    EXPECT_EQ(list_tree(destination), (std::vector<std::string>{"sub/", "sub/b.txt"}));
}

// The destination lies inside the source. Entering template/sub would copy the destination into
// itself, starting with sub/sub, so that folder is reported and skipped while a.txt is still
// copied.
TEST(CopyTree, DoesNotWalkIntoItsOwnDestination) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = source / "sub";
    dir.write("template/a.txt", "alpha\n");
    dir.write("template/sub/b.txt", "beta\n");

    // The destination path is where the folder would have gone; the listing below shows that it
    // was not created.
    const std::vector<CopyFailure> want = {
        {source / "sub", destination / "sub", "it is a folder of the copy's own destination"},
    };
    EXPECT_EQ(copy_tree(source, destination), want);
    EXPECT_EQ(list_tree(source),
              (std::vector<std::string>{"a.txt", "sub/", "sub/a.txt", "sub/b.txt"}));
}

// A missing root is reported like a failed entry, as a pair of the two roots, and not by an
// exception. The destination stays empty.
TEST(CopyTree, ReportsAMissingSource) {
    TempDir dir;
    const stdfs::path source = dir.path() / "template";
    const stdfs::path destination = dir.path() / "project";
    stdfs::create_directories(destination);

    const std::vector<CopyFailure> want = {{source, destination, "No such file or directory"}};
    EXPECT_EQ(copy_tree(source, destination), want);
    EXPECT_EQ(list_tree(destination), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvane::fs
