/*
 * These tests drive StagingFolder through its ways of ending: a commit, an exception or kill
 * before the commit, and a commit onto a target that already exists. Each test works in its own
 * TempDir and compares the directory listing afterwards, so a leftover temporary shows up as
 * surely as a missing file. Files are written first and become visible under the target name when
 * commit is called.
 */
#include "fs/staging_folder.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "support/support.hpp"

namespace morvane::fs {
namespace {

namespace stdfs = std::filesystem;
using testing::list_tree;
using testing::read_file;
using testing::TempDir;

TEST(StagingFolder, FilesAppearAtTheTargetOnlyOnCommit) {
    TempDir dir;
    const stdfs::path target = dir.path() / "models";
    {
        StagingFolder staging(target);
        staging.write("customer.yaml", "entity: customer\n");
        staging.write("empty.yaml", "");
        // Nothing at the target yet: the folder beside it is a temporary's.
        const std::vector<std::string> entries = list_tree(dir.path());
        // The three entries are the temporary folder and its two files. The folder sorts first and
        // ends in a slash, so parent_path strips that slash and leaves the bare name to check.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_TRUE(is_temporary_name(stdfs::path(entries[0]).parent_path().string()))
            << entries[0];
        staging.commit();
    }
    EXPECT_EQ(list_tree(dir.path()),
              (std::vector<std::string>{"models/", "models/customer.yaml", "models/empty.yaml"}));
    EXPECT_EQ(read_file(target / "customer.yaml"), "entity: customer\n");
}

// Whatever stops a run before commit, a failure or the process being killed, leaves nothing at
// the target; a kill leaves one folder that is marked as a temporary.
TEST(StagingFolder, AnUnfinishedRunLeavesNoTarget) {
    TempDir dir;
    const stdfs::path target = dir.path() / "models";
    try {
        StagingFolder staging(target);
        staging.write("customer.yaml", "entity: customer\n");
        // The repeated name throws, and unwinding destroys the staging folder before the listing
        // below.
        staging.write("customer.yaml", "entity: customer\n");
        ADD_FAILURE() << "a second file of the same name was written";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find((target / "customer.yaml").string()),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(list_tree(dir.path()).empty());

    const pid_t child = ::fork();
    // SIGKILL runs no destructors, so the child's folder and its one file stay behind for the
    // parent to count.
    if (child == 0) {
        StagingFolder staging(target);
        staging.write("customer.yaml", "entity: customer\n");
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> entries = list_tree(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(is_temporary_name(stdfs::path(entries[0]).parent_path().string())) << entries[0];
}

TEST(StagingFolder, CommitLeavesAFolderThatAppearedMeanwhileAsItIs) {
    TempDir dir;
    const stdfs::path target = dir.path() / "models";
    std::optional<StagingFolder> staging(std::in_place, target);
    staging->write("customer.yaml", "entity: customer\n");
    dir.write("models/order.yaml", "entity: order\n");
    EXPECT_THROW(staging->commit(), Error);
    // Destroying the object removes its temporary folder, which would otherwise appear in the
    // listing.
    staging.reset();
    EXPECT_EQ(list_tree(dir.path()), (std::vector<std::string>{"models/", "models/order.yaml"}));
}

}  // namespace
}  // namespace morvane::fs
