#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "error.hpp"

namespace morvane::testing {

namespace stdfs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const stdfs::path& path() const { return m_path; }
    // Writes `content` to `relative` under the folder, creating parent folders; returns the path.
    stdfs::path write(const stdfs::path& relative, std::string_view content) const;

  private:
    stdfs::path m_path;
};

std::string read_file(const stdfs::path& path);

struct RunResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

struct RunOptions {
    // The largest file the run may write, as `ulimit -f` sets it, in bytes; 0 for no limit.
    unsigned long file_size_limit = 0;
    // How many descriptors the run may have open, as `ulimit -n` sets it; 0 for no limit.
    unsigned long open_files_limit = 0;
    // Whether file permissions hold for the run even when it runs as root: the capabilities that
    // let root read and write any file are dropped.
    bool permissions_hold = false;
    // A run that takes longer is killed, so that a run that hangs fails its test instead of
    // stopping the suite.
    unsigned timeout_seconds = 120;
    // The program to run in place of the built morvane, such as a copy of it elsewhere.
    stdfs::path program{};
};

// Runs the built morvane with `args` in folder `cwd`, feeding `input` to its standard input.
RunResult run_morvane(const std::vector<std::string>& args, const stdfs::path& cwd = ".",
                      std::string_view input = "", const RunOptions& options = {});

// A project folder "shop" in a temporary folder; `root` is its resolved path, as messages print it.
struct Project {
    using Files = std::vector<std::pair<std::string, std::string>>;

    TempDir tmp;
    stdfs::path root;

    explicit Project(std::string_view config, const Files& files = {});
    void write(const std::string& path, std::string_view content) const;
    RunResult build() const { return run_morvane({"build", root.string()}); }
    RunResult docs() const { return run_morvane({"docs", root.string()}); }
    std::string model(std::string_view name) const { return (root / "models" / name).string(); }
    stdfs::path page() const { return root / "target" / "documentation" / "index.html"; }
    // Every path below target/ but the build record, or nothing when it does not exist.
    std::vector<std::string> target() const;
};

// The record that build keeps of itself in target/. Its stamps differ in every run, so the
// listings of target/ below leave it out; the tests of the record look at it on their own.
inline constexpr std::string_view k_build_record = ".morvane-build";

// Every path below `root`, relative and sorted, folders with a trailing slash.
std::vector<std::string> list_tree(const stdfs::path& root);

// How a failure is printed: format_error's form for our errors, what() for others.
inline std::string printed(const Error& e) {
    return format_error(e);
}
inline std::string printed(const std::exception& e) {
    return e.what();
}

}  // namespace morvane::testing

// Expects `stmt` to throw `type` whose printed form is exactly `msg`.
#define EXPECT_THROW_MSG(stmt, type, msg)                                  \
    do {                                                                   \
        try {                                                              \
            stmt;                                                          \
            ADD_FAILURE() << "expected " #type " with message: " << (msg); \
        } catch (const type& e) {                                          \
            EXPECT_EQ(morvane::testing::printed(e), std::string(msg));     \
        }                                                                  \
    } while (0)
