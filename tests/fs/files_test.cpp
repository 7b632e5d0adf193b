#include "fs/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "support/support.hpp"

namespace morvane::fs {
namespace {

using testing::list_tree;
using testing::read_file;
using testing::TempDir;

bool running_as_root() {
    return ::geteuid() == 0;
}

mode_t mode_of(const stdfs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs a test body in another current folder and goes back afterwards.
class CurrentFolder {
  public:
    explicit CurrentFolder(const stdfs::path& path) : m_previous(stdfs::current_path()) {
        stdfs::current_path(path);
    }
    ~CurrentFolder() { stdfs::current_path(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    stdfs::path m_previous;
};

TEST(ReadText, ReturnsTheBytesUnchanged) {
    TempDir dir;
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
                  " is not valid UTF-8: invalid byte 0xFF at line 2, column 1 (byte offset 10); "
                  "save the file as UTF-8"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_MSG(read_text(c.in), Error, c.want);
}

TEST(ReadText, UnreadableFile) {
    if (running_as_root())
        GTEST_SKIP() << "root reads files whatever their permissions";
    TempDir dir;
    const stdfs::path file = dir.write("secret.yaml", "entity: x\n");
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

    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), 0666 & ~mask);
}

TEST(WriteText, WritesPartsOneAfterTheOther) {
    TempDir dir;
    const stdfs::path target = dir.path() / "all.sql";
    // Small parts, empty ones, and parts around the size at which writing them gathered stops.
    const std::string big(3 << 19, 'b'), almost((1 << 20) - 3, 'a');
    const std::vector<std::string_view> parts = {"-- one\n", "", "x", almost, "yz", big, "end\n"};
    write_text(target, parts);
    std::string want;
    for (std::string_view p : parts)
        want += p;
    EXPECT_EQ(read_file(target), want);
    write_text(target, std::vector<std::string_view>{});
    EXPECT_EQ(read_file(target), "");
}

TEST(WriteText, ReplacesTheWholeFileAndKeepsItsPermissions) {
    TempDir dir;
    const stdfs::path target = dir.write("order.sql", "a much longer earlier text\n");
    stdfs::permissions(target, stdfs::perms(0640));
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
    EXPECT_EQ(read_file(elsewhere), "keep\n");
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
    const Case cases[] = {
        {folder, "Cannot write " + folder.string() + ": Is a directory"},
        {file / "x.sql", "Cannot write " + (file / "x.sql").string() + ": Not a directory"},
        {file / "sub" / "x.sql",
         "Cannot write " + (file / "sub" / "x.sql").string() + ": Not a directory"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_MSG(write_text(c.in, "text"), Error, c.want);
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"file", "folder/"}));
    EXPECT_EQ(read_file(file), "x");
}

TEST(WriteText, UnwritableFolder) {
    if (running_as_root())
        GTEST_SKIP() << "root writes files whatever their permissions";
    TempDir dir;
    const stdfs::path folder = dir.path() / "locked";
    stdfs::create_directory(folder);
    stdfs::permissions(folder, stdfs::perms(0555));
    EXPECT_THROW_MSG(write_text(folder / "x.sql", "text"), Error,
                     "Cannot write " + (folder / "x.sql").string() + ": Permission denied");
}

TEST(Resolve, FollowsLinksThroughTheExistingPartAndKeepsTheRest) {
    TempDir dir;
    const stdfs::path base = stdfs::canonical(dir.path());
    stdfs::create_directories(base / "real" / "sub");
    dir.write("real/sub/model.yaml", "");
    stdfs::create_directory_symlink(base / "real" / "sub", base / "link");
    stdfs::create_directory_symlink("real/sub", base / "relative_link");
    stdfs::create_symlink(base / "nowhere", base / "dangling");

    struct Case {
        std::string_view in;
        stdfs::path want;
    };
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
    CurrentFolder in_base(base);
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.in), c.want) << c.in;
        EXPECT_EQ(resolve(base / c.in), c.want) << c.in;
    }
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
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(c.in), c.want) << c.in;
}

TEST(DataDir, IsShareBesideTheProgramsBinFolder) {
    // The test program is built into the same bin folder as morvane.
    EXPECT_EQ(data_dir(), stdfs::path(MORVANE_BINARY).parent_path().parent_path() / "share");
    EXPECT_TRUE(stdfs::is_directory(data_dir() / "morvane" / "templates" / "project"));
}

}  // namespace
}  // namespace morvane::fs
