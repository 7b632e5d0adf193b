#include "cli/record.hpp"

#include <algorithm>
#include <charconv>

namespace morvane::cli {

namespace {

constexpr std::string_view k_first_line = "morvane build record 1";

// A field of a line: tabs, line breaks, backslashes and other control characters escaped.
void put_text(std::string& out, std::string_view s) {
    static constexpr char k_hex[] = "0123456789abcdef";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += k_hex[u >> 4];
            out += k_hex[u & 15];
        } else {
            out += c;
        }
    }
}

void put_number(std::string& out, std::uint64_t n) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

void put_signed(std::string& out, std::int64_t n) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

void put_stamp(std::string& out, const fs::FileStamp& s) {
    if (s.kind != fs::FileStamp::Kind::present) {
        out += s.kind == fs::FileStamp::Kind::absent ? '-' : '?';
        return;
    }
    put_number(out, s.size);
    out += ',';
    put_signed(out, s.modified_ns);
    out += ',';
    put_signed(out, s.changed_ns);
    out += ',';
    put_number(out, s.inode);
}

void put_output(std::string& out, const BuildRecord::Output& o) {
    out += '\t';
    put_stamp(out, o.stamp);
    out += '\t';
    char buffer[17];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, o.hash, 16).ptr;
    out.append(buffer, end);
}

// Reads the fields of a record's lines; every failure makes the whole record none.
class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool ok() const { return m_ok; }
    bool at_end() const { return m_at >= m_text.size(); }

    // The next line, which must begin with `tag` and a tab (or be `tag` alone).
    bool line(std::string_view tag) {
        // The fields of the line before must all have been read.
        if (!m_done || !m_ok)
            return fail();
        const std::size_t end = m_text.find('\n', m_at);
        if (end == std::string_view::npos)
            return fail();
        m_line = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        if (m_line == tag) {
            m_line = {};
            m_done = true;
            return true;
        }
        if (!m_line.starts_with(tag) || m_line.size() == tag.size() || m_line[tag.size()] != '\t')
            return fail();
        m_line.remove_prefix(tag.size() + 1);
        m_done = false;
        return true;
    }
    // Whether the next line begins with `tag`.
    bool next_is(std::string_view tag) const {
        const std::string_view rest = m_text.substr(m_at);
        return rest.starts_with(tag) && rest.size() > tag.size() &&
               (rest[tag.size()] == '\t' || rest[tag.size()] == '\n');
    }
    bool line_done() const { return m_done || !m_ok; }

    std::string_view field() {
        if (m_done)
            return fail(), std::string_view{};
        const std::size_t tab = m_line.find('\t');
        const std::string_view f = m_line.substr(0, tab);
        if (tab == std::string_view::npos) {
            m_line = {};
            m_done = true;
        } else {
            m_line.remove_prefix(tab + 1);
        }
        return f;
    }
    std::string text() {
        const std::string_view f = field();
        std::string out;
        out.reserve(f.size());
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (f[i] != '\\') {
                out += f[i];
                continue;
            }
            if (i + 1 < f.size() && f[i + 1] == '\\') {
                out += '\\';
                ++i;
            } else if (i + 3 < f.size() && f[i + 1] == 'x') {
                unsigned value = 0;
                const auto r = std::from_chars(f.data() + i + 2, f.data() + i + 4, value, 16);
                if (r.ptr != f.data() + i + 4)
                    return fail(), std::string{};
                out += static_cast<char>(value);
                i += 3;
            } else {
                return fail(), std::string{};
            }
        }
        return out;
    }
    template <class T>
    T number(std::string_view f, int base = 10) {
        T value{};
        const auto r = std::from_chars(f.data(), f.data() + f.size(), value, base);
        if (f.empty() || r.ec != std::errc{} || r.ptr != f.data() + f.size())
            fail();
        return value;
    }
    template <class T>
    T number() {
        return number<T>(field());
    }
    fs::FileStamp stamp() {
        const std::string_view f = field();
        if (f == "-")
            return {};
        if (f == "?")
            return {.kind = fs::FileStamp::Kind::unknown};
        fs::FileStamp s{.kind = fs::FileStamp::Kind::present};
        std::string_view rest = f;
        const auto part = [&] {
            const std::size_t comma = rest.find(',');
            const std::string_view p = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            return p;
        };
        s.size = number<std::uint64_t>(part());
        s.modified_ns = number<std::int64_t>(part());
        s.changed_ns = number<std::int64_t>(part());
        s.inode = number<std::uint64_t>(part());
        if (!rest.empty())
            fail();
        return s;
    }
    BuildRecord::Output output() {
        BuildRecord::Output o;
        o.stamp = stamp();
        o.hash = number<std::uint64_t>(field(), 16);
        return o;
    }

    bool fail() {
        m_ok = false;
        m_done = true;
        return false;
    }

  private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::string_view m_line;
    bool m_done = true;
    bool m_ok = true;
};

// A name of one entry of a folder.
bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A path that stays inside the folder it is joined to: plain names parted by "/".
bool relative_path(std::string_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!plain_name(path.substr(start, slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace

std::filesystem::path record_file(const std::filesystem::path& project) {
    return project / "target" / ".morvane-build";
}

std::string format_record(const BuildRecord& r) {
    std::string out;
    out.reserve(256 + r.models.size() * (64 + r.dialects.size() * 80));
    out += k_first_line;
    out += "\nprogram\t";
    put_text(out, r.program);
    out += '\t';
    put_stamp(out, r.program_stamp);
    out += "\nproject\t";
    put_text(out, r.project);
    out += "\nstep\t";
    put_signed(out, r.step_ns);
    out += "\ncounts\t";
    put_number(out, r.errors);
    out += '\t';
    put_number(out, r.warnings);
    for (const BuildRecord::Input& i : r.inputs) {
        out += "\ninput\t";
        put_stamp(out, i.stamp);
        out += '\t';
        put_text(out, i.path);
    }
    out += "\nmodels_dir\t";
    put_text(out, r.models_dir);
    for (std::size_t d = 0; d < r.dialects.size(); ++d) {
        out += "\ndialect\t";
        put_text(out, r.dialects[d]);
        put_output(out, r.installs[d]);
    }
    for (const BuildRecord::Input& f : r.folders) {
        out += "\nfolder\t";
        put_stamp(out, f.stamp);
        out += '\t';
        put_text(out, f.path);
    }
    for (const BuildRecord::Model& m : r.models) {
        out += "\nmodel\t";
        put_stamp(out, m.stamp);
        out += '\t';
        put_text(out, m.file);
        out += '\t';
        put_text(out, m.script);
        for (const BuildRecord::Output& o : m.scripts)
            put_output(out, o);
    }
    out += "\nend\n";
    return out;
}

std::optional<BuildRecord> parse_record(std::string_view text) {
    Reader in(text);
    BuildRecord r;
    if (!in.line(k_first_line))
        return std::nullopt;
    in.line("program");
    r.program = in.text();
    r.program_stamp = in.stamp();
    in.line("project");
    r.project = in.text();
    in.line("step");
    r.step_ns = in.number<std::int64_t>();
    in.line("counts");
    r.errors = in.number<std::size_t>();
    r.warnings = in.number<std::size_t>();
    while (in.ok() && in.next_is("input")) {
        in.line("input");
        BuildRecord::Input i;
        i.stamp = in.stamp();
        i.path = in.text();
        r.inputs.push_back(std::move(i));
    }
    in.line("models_dir");
    r.models_dir = in.text();
    while (in.ok() && in.next_is("dialect")) {
        in.line("dialect");
        r.dialects.push_back(in.text());
        r.installs.push_back(in.output());
        if (!plain_name(r.dialects.back()))
            in.fail();
    }
    while (in.ok() && in.next_is("folder")) {
        in.line("folder");
        BuildRecord::Input f;
        f.stamp = in.stamp();
        f.path = in.text();
        if (!relative_path(f.path))
            in.fail();
        r.folders.push_back(std::move(f));
    }
    while (in.ok() && in.next_is("model")) {
        in.line("model");
        BuildRecord::Model m;
        m.stamp = in.stamp();
        m.file = in.text();
        m.script = in.text();
        m.scripts.reserve(r.dialects.size());
        for (std::size_t d = 0; d < r.dialects.size(); ++d)
            m.scripts.push_back(in.output());
        if (!plain_name(m.file) || !relative_path(m.script))
            in.fail();
        r.models.push_back(std::move(m));
    }
    in.line("end");
    if (!in.ok() || !in.line_done() || !in.at_end())
        return std::nullopt;
    return r;
}

bool unchanged(const BuildRecord& record, const fs::FileStamp& recorded, const fs::FileStamp& now) {
    if (recorded != now || recorded.kind == fs::FileStamp::Kind::unknown)
        return false;
    if (recorded.kind == fs::FileStamp::Kind::absent)
        return true;
    // A file system that keeps whole seconds moves in steps of one or two.
    std::int64_t step = record.step_ns;
    if (record.written_ns % 1'000'000'000 == 0)
        step = std::max<std::int64_t>(step, 2'000'000'000);
    const std::int64_t racy_from = record.written_ns - step;
    return recorded.modified_ns < racy_from && recorded.changed_ns < racy_from;
}

}  // namespace morvane::cli
