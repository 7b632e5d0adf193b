/*
 * Checks reading, writing and looking up paths against real files, links, FIFOs, sockets and
 * folders. The tests lay out a temporary folder, run a table of cases over it and compare results
 * or error messages word for word, so a changed wording fails here. Writing is tested along two
 * paths, write_text and a comparing AtomicFile fed in small pieces, which must agree on when a
 * file stays untouched. The current folder and the file mask belong to the whole process, so what
 * changes them puts them back.
 */
#include "fs/files.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "support/support.hpp"

namespace morvane::fs {
namespace {

using testing::list_tree;
using testing::read_file;
using testing::TempDir;

// The effective id is the one that counts for file access. Root passes over permission bits, so
// tests that wait for "Permission denied" skip themselves.
bool running_as_root() {
    return ::geteuid() == 0;
}

// Leaves out the file type: 0100640 becomes 0640. It follows links, so a link shows the mode of
// its target.
mode_t mode_of(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs a test body in another current folder and goes back afterwards.
class CurrentFolder {
  public:
    // The old folder is noted before the change. If the change throws, the object was not built,
    // its destructor does not run, and the current folder is still the old one.
    explicit CurrentFolder(const stdfs::path& path) : m_previous(stdfs::current_path()) {
        stdfs::current_path(path);
    }
    // The earlier folder must still be there, as an exception leaving a destructor ends the
    // program.
    ~CurrentFolder() { stdfs::current_path(m_previous); }
    // A copy would go back a second time, possibly after another folder had been entered.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    stdfs::path m_previous;
};

TEST(ReadText, ReturnsTheBytesUnchanged) {
    TempDir dir;
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // after it: written together, the "e" of "entity" would join "\xbf". The text also has a
    // two-byte character, a CRLF and a blank last line, which a reader that tidies its input would
    // change.
    const std::string text =
        "\xef\xbb\xbf"
        "entity: Caf\xc3\xa9\r\nname: x\n\n";
    EXPECT_EQ(read_text(dir.write("order.yaml", text)), text);
    EXPECT_EQ(read_text(dir.write("empty.yaml", "")), "");
}

TEST(ReadText, NamesThePathAndTheReason) {
    TempDir dir;
    const stdfs::path folder = dir.path() / "models";
    stdfs::create_directory(folder);
    stdfs::create_symlink(dir.path() / "nowhere.yaml", dir.path() / "dangling.yaml");
    const stdfs::path bad = dir.write("bad.yaml", "entity: x\n\xff");
    const stdfs::path file = dir.write("file.yaml", "x");

    struct Case {
        stdfs::path in;
        std::string want;
    };
    const Case cases[] = {
        {dir.path() / "missing.yaml",
         "Cannot read " + (dir.path() / "missing.yaml").string() + ": No such file or directory"},
        {folder, "Cannot read " + folder.string() + ": Is a directory"},
        {dir.path() / "dangling.yaml",
         "Cannot read " + (dir.path() / "dangling.yaml").string() + ": No such file or directory"},
        {file / "x", "Cannot read " + (file / "x").string() + ": Not a directory"},
        {bad, bad.string() +
                  ":2:1: the file is not valid UTF-8: invalid byte 0xFF at byte offset 10; save "
                  "it as UTF-8"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_MSG(read_text(c.in), Error, c.want);
}

// None of these may be opened in a way that waits (a FIFO without a writer) or reads forever.
TEST(ReadText, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const stdfs::path fifo = dir.path() / "zz.yaml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const stdfs::path zero = dir.path() / "zero.yaml";
    // A link, so the kind must be judged by what it leads to. Reading this device would not come
    // to an end.
    stdfs::create_symlink("/dev/zero", zero);
    const stdfs::path socket_file = dir.path() / "socket.yaml";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array. Strictly less leaves room for the closing zero that strcpy
    // writes, and ASSERT stops the test before the copy if the temporary folder's path is too
    // long.
    ASSERT_LT(socket_file.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_file.c_str());
    // Binding is what makes the socket file; nobody needs to listen on it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        stdfs::path in;
        std::string want;
    };
    const Case cases[] = {
        {fifo, "Cannot read " + fifo.string() + ": it is a FIFO, not a file"},
        {zero, "Cannot read " + zero.string() + ": it is a character device, not a file"},
        {socket_file, "Cannot read " + socket_file.string() + ": it is a socket, not a file"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_MSG(read_text(c.in), Error, c.want);
    ::close(listener);
}

TEST(ReadText, RefusesAFileOverTheLimit) {
    TempDir dir;
    // Twelve bytes at first, then stretched to one byte over the limit, the smallest size that
    // must be refused.
    const stdfs::path file = dir.write("big.yaml", "entity: Big\n");
    // Sparse: no disk is used, and the size alone refuses it.
    stdfs::resize_file(file, k_max_read_size + 1);
    EXPECT_THROW_MSG(read_text(file), Error,
                     "Cannot read " + file.string() +
                         ": it is larger than 64 MiB, the limit for a file that morvane reads");
}

TEST(ReadText, UnreadableFile) {
    if (running_as_root())
        GTEST_SKIP() << "root reads files whatever their permissions";
    TempDir dir;
    const stdfs::path file = dir.write("secret.yaml", "entity: x\n");
    // The test can still remove the file afterwards, since deleting depends on the folder's
    // permissions and not on the file's.
    stdfs::permissions(file, stdfs::perms::none);
    EXPECT_THROW_MSG(read_text(file), Error,
                     "Cannot read " + file.string() + ": Permission denied");
}

TEST(WriteText, CreatesParentsAndWritesTheExactBytes) {
    TempDir dir;
    const stdfs::path target = dir.path() / "target" / "oracle" / "customer.sql";
    const std::string text = "CREATE TABLE CAF\xc3\x89 (\n);\n";
    write_text(target, text);
    EXPECT_EQ(read_file(target), text);
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"target/", "target/oracle/",
                                                               "target/oracle/customer.sql"}));

    // Setting the mask is the only way to read it, so it is put back at once. A mask of 022 makes
    // the expected mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666 & ~mask);
}

TEST(WriteText, ReplacesTheWholeFileAndKeepsItsPermissions) {
    TempDir dir;
    const stdfs::path target = dir.write("order.sql", "a much longer earlier text\n");
    stdfs::permissions(target, stdfs::perms(0640));
    // The new text is shorter than the old, so a write over the old bytes without cutting the file
    // would leave a tail.
    write_text(target, "new\n");
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(mode_of(target), 0640u);
    write_text(target, "");
    EXPECT_EQ(read_file(target), "");
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"order.sql"}));
}

TEST(WriteText, ReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    const stdfs::path elsewhere = dir.write("elsewhere.sql", "keep\n");
    const stdfs::path link = dir.path() / "order.sql";
    stdfs::create_symlink(elsewhere, link);
    write_text(link, "new\n");
    EXPECT_FALSE(stdfs::is_symlink(link));
    EXPECT_EQ(read_file(link), "new\n");
    // Writing through the link would have changed this file.
    EXPECT_EQ(read_file(elsewhere), "keep\n");
}

// Tells whether a file was left alone. Putting a new file in its place changes the inode, and
// writing into the old one changes the time, so both are needed to catch either way.
struct Identity {
    ino_t inode = 0;
    struct timespec modified {};
};

// lstat describes a link itself, not the file behind it.
Identity identity_of(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mtim};
}

// Compares the time down to the nanosecond, as a test can write twice within one second.
bool same_file(const Identity& a, const Identity& b) {
    return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// Both ways of writing a file: whole, or streamed piece by piece and compared as it comes.
void write_both_ways(const stdfs::path& path, std::string_view text, bool streamed) {
    if (!streamed) {
        write_text(path, text);
        return;
    }
    // Comparing is asked for here because without it the streamed way could not be expected to
    // leave an equal file untouched.
    AtomicFile file(path, AtomicFile::Compare::yes);
    // Three bytes at a time: the 16 bytes of "CREATE TABLE A;\n" go in as five full pieces and a
    // last one of a single byte, as substr stops at the end. An empty text appends nothing and
    // goes straight to commit.
    for (std::size_t at = 0; at < text.size(); at += 3)
        file.append(text.substr(at, 3));
    file.commit();
}

TEST(WriteText, LeavesAFileThatHoldsTheTextUntouchedAndReplacesAnyOther) {
    struct Case {
        std::string_view before;
        std::string_view text;
        bool untouched;
    };
    // The prefix cases are the ones a piecewise comparison can miss. With "X" at the end of the
    // old file, every piece of the new text matches, and only the length shows the difference.
    const Case cases[] = {
        {"CREATE TABLE A;\n", "CREATE TABLE A;\n", true},   {"", "", true},
        {"CREATE TABLE A;\n", "CREATE TABLE B;\n", false},   // same size, other bytes
        {"CREATE TABLE A;\n", "CREATE TABLE A;\nX", false},  // the old text is a prefix
        {"CREATE TABLE A;\nX", "CREATE TABLE A;\n", false},  // the new text is a prefix
    };
    for (const bool streamed : {false, true}) {
        for (const Case& c : cases) {
            TempDir dir;
            const stdfs::path file = dir.write("order.sql", c.before);
            // Taken before the write, as the old inode cannot be looked up by name once the file
            // is replaced.
            const Identity before = identity_of(file);
            write_both_ways(file, c.text, streamed);
            EXPECT_EQ(read_file(file), c.text);
            EXPECT_EQ(same_file(identity_of(file), before), c.untouched)
                << c.before << " -> " << c.text << (streamed ? ", streamed" : "");
            EXPECT_EQ(list_tree(dir.path()), std::vector<std::string>{"order.sql"});
        }
    }
}

// Equal text alone is not enough to leave the name untouched: a link has to become a file of its
// own, in both ways of writing.
TEST(WriteText, ReplacesALinkToTheSameText) {
    for (const bool streamed : {false, true}) {
        TempDir dir;
        const stdfs::path elsewhere = dir.write("elsewhere.sql", "same\n");
        const stdfs::path link = dir.path() / "order.sql";
        stdfs::create_symlink(elsewhere, link);
        write_both_ways(link, "same\n", streamed);
        EXPECT_FALSE(stdfs::is_symlink(link));
        EXPECT_EQ(read_file(link), "same\n");
    }
}

TEST(WriteText, FailuresNameThePathAndLeaveNoTemporaryFile) {
    TempDir dir;
    const stdfs::path file = dir.write("file", "x");
    const stdfs::path folder = dir.path() / "folder";
    stdfs::create_directory(folder);

    struct Case {
        stdfs::path in;
        std::string want;
    };
    // In the last two cases a regular file stands where a folder is needed, first as the direct
    // parent and then one level higher, where sub would have to be made. The message names the
    // path asked for, not the part that failed.
    const Case cases[] = {
        {folder, "Cannot write " + folder.string() + ": Is a directory"},
        {file / "x.sql", "Cannot write " + (file / "x.sql").string() + ": Not a directory"},
        {file / "sub" / "x.sql",
         "Cannot write " + (file / "sub" / "x.sql").string() + ": Not a directory"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_MSG(write_text(c.in, "text"), Error, c.want);
    // A temporary left behind by any of the failures would appear in this list.
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"file", "folder/"}));
    EXPECT_EQ(read_file(file), "x");
}

TEST(WriteText, UnwritableFolder) {
    if (running_as_root())
        GTEST_SKIP() << "root writes files whatever their permissions";
    TempDir dir;
    const stdfs::path folder = dir.path() / "locked";
    stdfs::create_directory(folder);
    // Reading and entering stay allowed, but no new entry can be made, so not even a temporary
    // file fits in. The folder is empty and can still be removed by way of its parent.
    stdfs::permissions(folder, stdfs::perms(0555));
    EXPECT_THROW_MSG(write_text(folder / "x.sql", "text"), Error,
                     "Cannot write " + (folder / "x.sql").string() + ": Permission denied");
}

TEST(Resolve, FollowsLinksThroughTheExistingPartAndKeepsTheRest) {
    TempDir dir;
    // The temporary folder may itself be reached through links, and resolved paths have none, so
    // the wanted values are built on its real path.
    const stdfs::path base = stdfs::canonical(dir.path());
    stdfs::create_directories(base / "real" / "sub");
    dir.write("real/sub/model.yaml", "");
    stdfs::create_directory_symlink(base / "real" / "sub", base / "link");
    // A relative link is read from the folder that holds it, here base, not from the current
    // folder.
    stdfs::create_directory_symlink("real/sub", base / "relative_link");
    stdfs::create_symlink(base / "nowhere", base / "dangling");

    struct Case {
        std::string_view in;
        stdfs::path want;
    };
    // An empty path stands for the current folder, and trailing slashes and dots drop out. A part
    // that does not exist is kept as a name, and a ".." after it takes it away again, after which
    // links are followed as before: missing/../link ends in real/sub. A dangling link is kept
    // under its own name.
    const Case cases[] = {
        {"", base},
        {".", base},
        {"./", base},
        {"real", base / "real"},
        {"real/", base / "real"},
        {"real/.", base / "real"},
        {"./real//sub/./", base / "real" / "sub"},
        {"real/sub/..", base / "real"},
        {"link", base / "real" / "sub"},
        {"relative_link/model.yaml", base / "real" / "sub" / "model.yaml"},
        // ".." after a link climbs from where the link leads.
        {"link/..", base / "real"},
        {"link/missing/more.yaml", base / "real" / "sub" / "missing" / "more.yaml"},
        {"missing/", base / "missing"},
        {"missing/.", base / "missing"},
        {"missing/../real", base / "real"},
        {"missing/../link", base / "real" / "sub"},
        {"dangling", base / "dangling"},
        {"dangling/x", base / "dangling" / "x"},
        {"real/sub/model.yaml/x", base / "real" / "sub" / "model.yaml" / "x"},
    };
    // Gives the relative cases base as their starting point. It is declared after dir, so it goes
    // back before the temporary folder is removed.
    CurrentFolder in_base(base);
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.in), c.want) << c.in;
        EXPECT_EQ(resolve(base / c.in), c.want) << c.in;
    }
    // The root is its own parent, so climbing from it stays there.
    EXPECT_EQ(resolve("/.."), "/");
    EXPECT_EQ(resolve(dir.path() / "link"), base / "real" / "sub");
}

TEST(Exists, FollowsLinksAndNeverThrows) {
    TempDir dir;
    const stdfs::path file = dir.write("file.yaml", "");
    stdfs::create_symlink(file, dir.path() / "link.yaml");
    stdfs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.yaml");
    stdfs::create_symlink("loop.yaml", dir.path() / "loop.yaml");

    struct Case {
        stdfs::path in;
        bool want;
    };
    const Case cases[] = {
        {file, true},
        {dir.path(), true},
        {dir.path() / "link.yaml", true},
        {dir.path() / "missing.yaml", false},
        {dir.path() / "dangling.yaml", false},
        {dir.path() / "loop.yaml", false},
        {file / "x", false},
        {"", false},
    };
    // The call is written with fs:: because the argument is a std::filesystem::path: a bare exists
    // would also bring in the standard function through the argument's namespace.
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(c.in), c.want) << c.in;
}

// Where exists answers false for whatever it cannot reach, present does so just when nothing is
// there. A lookup that fails for another reason, such as a loop of links, throws, so a file that
// may well exist is not passed over in silence.
TEST(Present, TellsNothingThereFromWhatCannotBeLookedAt) {
    TempDir dir;
    const stdfs::path file = dir.write("file.yaml", "");
    stdfs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.yaml");
    stdfs::create_symlink("loop.yaml", dir.path() / "loop.yaml");

    struct Case {
        stdfs::path in;
        bool want;
    };
    const Case cases[] = {
        {file, true},
        {dir.path(), true},
        {dir.path() / "missing.yaml", false},
        {dir.path() / "dangling.yaml", false},
        {file / "morvane.yml", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present(c.in), c.want) << c.in;
    // The error must come both for the loop itself and for a name below it.
    const stdfs::path loop = dir.path() / "loop.yaml";
    EXPECT_THROW_MSG(present(loop), Error,
                     "Cannot read " + loop.string() + ": Too many levels of symbolic links");
    EXPECT_THROW_MSG(
        present(loop / "morvane.yml"), Error,
        "Cannot read " + (loop / "morvane.yml").string() + ": Too many levels of symbolic links");
}

// Taking the parent twice strips the program's name and then its folder: /x/bin/morvane gives /x,
// and so /x/share.
TEST(DataDir, IsShareBesideTheProgramsBinFolder) {
    // The test program is built into the same bin folder as morvane.
    EXPECT_EQ(data_dir(), stdfs::path(MORVANE_BINARY).parent_path().parent_path() / "share");
    // The templates have to be in place beside the built programs for this to pass, not just in
    // the source tree.
    EXPECT_TRUE(stdfs::is_directory(data_dir() / "morvane" / "templates" / "project"));
}

}  // namespace
}  // namespace morvane::fs
