#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// A section of an install script that a rebuild makes mostly of an earlier script's statements:
// text that lies in `earlier` is kept as a view of it, the rest copied, in the order appended.
class BorrowedSection final : public schema::Deferred {
  public:
    explicit BorrowedSection(std::string_view earlier) : m_earlier(earlier) {}

    // Whether `text` lies within `earlier`.
    static bool within(std::string_view earlier, std::string_view text) {
        const std::less<const char*> before;
        return !text.empty() && !earlier.empty() && !before(text.data(), earlier.data()) &&
               !before(earlier.data() + earlier.size(), text.data() + text.size());
    }

    void append(std::string_view text) override {
        if (text.empty())
            return;
        if (within(m_earlier, text)) {
            const auto offset = static_cast<std::size_t>(text.data() - m_earlier.data());
            if (!m_parts.empty() && !m_parts.back().own &&
                m_parts.back().offset + m_parts.back().size == offset) {
                m_parts.back().size += text.size();
            } else {
                m_parts.push_back({false, offset, text.size()});
            }
            return;
        }
        m_parts.push_back({true, m_own.size(), text.size()});
        m_own += text;
    }
    void drain(const schema::Sink& out) override {
        for (const Part& p : m_parts)
            out(std::string_view(p.own ? m_own : m_earlier).substr(p.offset, p.size));
        m_parts = {};
        m_own = {};
    }

  private:
    struct Part {
        bool own;  // in m_own, else in m_earlier
        std::size_t offset;
        std::size_t size;
    };
    std::string_view m_earlier;
    std::string m_own;
    std::vector<Part> m_parts;
};

}  // namespace morvane::cli
