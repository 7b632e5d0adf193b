#pragma once

#include <filesystem>
#include <string_view>

#include "fs/atomic_file.hpp"
#include "schema/install.hpp"

namespace morvane::cli {

// A section of a script that waits for its place, in memory up to a mebibyte and on disk past
// that: the install scripts' comments and indexes and a migration's sections grow with the model,
// and held in memory they would pass what a build or a diff may take.
class SpooledSection final : public schema::Deferred {
  public:
    explicit SpooledSection(const std::filesystem::path& folder) : m_spool(folder, 1 << 20) {}
    void append(std::string_view text) override { m_spool.append(text); }
    void drain(const schema::Sink& out) override { m_spool.drain(out); }

  private:
    fs::Spool m_spool;
};

}  // namespace morvane::cli
