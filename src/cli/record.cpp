/*
 * Writes what a build keeps of itself as lines of tab-separated fields, reads it back, and judges
 * from file stamps whether a recorded file may have changed. The text has a head, with the
 * settings, outputs and a line for each model, and a tail with the models' facts and pieces, each
 * part closed by a hash. The put functions and Reader mirror each other, so a field added or moved
 * on one side must be so on the other. The models read from the head tell how many lines the tail
 * must have, and their facts and pieces stay unparsed views until read_facts and read_pieces.
 */
#include "cli/record.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

#include "parallel/ordered.hpp"
#include "text/hash.hpp"

namespace morvane::cli {

namespace {

// These 22 characters, a tab, 12 digits and a line break make the 36 bytes of k_record_first_line.
// record_head_size refuses text that begins otherwise, so a new layout of the fields needs a new
// text here, or a record of the old layout would be read by the new rules.
constexpr std::string_view k_first_line = "morvane build record 2";

// A field of a line: tabs, line breaks, backslashes and other control characters escaped.
void put_text(std::string& out, std::string_view s) {
    static constexpr char k_hex[] = "0123456789abcdef";
    for (char c : s) {
        // Where char is signed, a byte of 0x80 or more, as in UTF-8 text, would be negative: it
        // would pass for a control character and index k_hex out of range.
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
    // The longest results, 18446744073709551615 and, in put_signed, -9223372036854775808, take 20
    // characters, so to_chars has room enough and cannot fail.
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

// The tab goes before the value, so the first field of a line is written without put_field, either
// after a tag and its tab or, in format_facts, with put_number.
void put_field(std::string& out, std::string_view s) {
    out += '\t';
    put_text(out, s);
}

void put_field(std::string& out, std::uint64_t n) {
    out += '\t';
    put_number(out, n);
}

void put_field(std::string& out, yaml::Mark m) {
    out += '\t';
    put_number(out, m.line);
    out += ',';
    put_number(out, m.column);
}

// Reads the fields of a record's lines; every failure makes the whole record none.
class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // A reader of the fields of one line, without its tag and line break.
    static Reader of_line(std::string_view fields) {
        // Opens the line by hand, since line() would refuse text without a tag and a line break.
        // m_text stays empty, so this reader has no line after this one.
        Reader in({});
        in.m_line = fields;
        in.m_done = false;
        return in;
    }
    // The rest of the line as it stands, unread.
    std::string_view rest() {
        if (m_done)
            return {};
        // Counts the line as read, so that the next line() accepts it. The facts and pieces pass
        // through here still escaped.
        m_done = true;
        return m_line;
    }
    // The next field, which must be `0` or `1`.
    bool flag() {
        const std::string_view f = field();
        if (f != "0" && f != "1")
            fail();
        return f == "1";
    }
    yaml::Mark mark() {
        const std::string_view f = field();
        const std::size_t comma = f.find(',');
        if (comma == std::string_view::npos)
            return fail(), yaml::Mark{};
        return {number<std::size_t>(f.substr(0, comma)), number<std::size_t>(f.substr(comma + 1))};
    }
    // A count of items that follow, each at least one field, no more than the line can hold.
    std::size_t count() {
        const auto n = number<std::size_t>();
        // n fields need at least n - 1 tabs between them, so with "a", a tab and "b" left, 3
        // characters, a count above 4 cannot be true. This keeps a damaged count from driving a
        // long loop, and the 0 given after a failure ends the callers' loops at once.
        if (n > m_line.size() + 1)
            fail();
        return m_ok ? n : 0;
    }

    bool ok() const { return m_ok; }
    bool at_end() const { return m_at >= m_text.size(); }
    // Where the next line begins.
    std::size_t at() const { return m_at; }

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
        // A bare tag has no field at all, so a field() after it fails; a tag followed by only a
        // tab has one empty field.
        if (m_line == tag) {
            m_line = {};
            m_done = true;
            return true;
        }
        // The tab is checked too, so that a longer tag with the same beginning, such as facts_end
        // for facts, is not taken for this one.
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
    // Also true after a failure, so whoever wants to know that the line was read properly must ask
    // ok() as well.
    bool line_done() const { return m_done || !m_ok; }

    // Gives the field as it stands, still escaped, as a view of the text. The line is done only
    // when a field with no tab after it is taken, so a line that ends in a tab still gives an
    // empty last field.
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
    // Undoes put_text: a doubled backslash becomes one, and \x09 a tab. A backslash followed by
    // anything else, or cut off by the end of the field, is a failure.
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
        // from_chars would read 12 from "12ab" and report success, hence the check of where it
        // stopped. A value too large for T, such as 300 for a std::uint8_t, comes back as an
        // error.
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
        // Cuts the next part off `rest`. When the commas run out it gives empty views, which
        // number() refuses, so "120,5000" fails at its third part.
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

    // A failure lasts: nothing sets m_ok back, and with m_done set every later field() is empty
    // and every later line() refuses. Callers can thus read on and ask ok() at the end, but a loop
    // steered by the text must test it on each turn.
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
    // The length is given because a string_view made from the literal alone would end before the
    // NUL and leave that character out of the search.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A path that stays inside the folder it is joined to: plain names parted by "/".
bool relative_path(std::string_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        // For the last part `slash` is npos and the count is huge, which substr cuts to the end of
        // the path. An empty part is no plain name, so "/a", "a//b", "a/" and the empty path are
        // all refused.
        if (!plain_name(path.substr(start, slash - start)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace

// Makes one line without its tag and line break, which write_record_text adds. Fields have no
// names, so lists come after their length and optional parts after a 0 or 1; read_facts knows what
// a field is only by its position.
std::string format_facts(const check::ProjectCheck::Facts& f) {
    std::string out;
    put_number(out, f.errors);
    put_field(out, f.warnings);
    put_field(out, f.entity);
    put_field(out, f.entity_mark);
    put_field(out, f.script ? 1 : 0);
    if (f.script)
        put_field(out, *f.script);
    put_field(out, f.table ? 1 : 0);
    if (f.table) {
        const generators::TableNames& t = *f.table;
        put_field(out, t.table_name);
        put_field(out, t.primary_key_name);
        put_field(out, t.columns.size());
        for (const std::string& c : t.columns)
            put_field(out, c);
        put_field(out, t.primary_keys.size());
        for (const std::string& c : t.primary_keys)
            put_field(out, c);
        const auto put_list = [&out](const std::vector<std::string>& items) {
            put_field(out, items.size());
            for (const std::string& item : items)
                put_field(out, item);
        };
        put_field(out, t.foreign_keys.size());
        for (const generators::ForeignKeyInfo& k : t.foreign_keys) {
            put_field(out, k.name);
            put_list(k.columns);
            put_field(out, k.reference_table);
            put_list(k.reference_columns);
            // The rule is kept as its number, so reordering the enumeration would change the
            // meaning of records already on disk.
            put_field(out, static_cast<std::uint64_t>(k.on_delete));
        }
        put_field(out, t.unique_keys.size());
        for (const generators::UniqueKeyInfo& k : t.unique_keys) {
            put_field(out, k.name);
            put_list(k.columns);
        }
        put_list(t.check_names);
        put_list(t.default_names);
        put_field(out, t.indexes.size());
        for (const generators::IndexInfo& i : t.indexes) {
            put_field(out, i.name);
            put_field(out, i.table);
            put_list(i.columns);
            put_field(out, i.unique ? 1 : 0);
        }
    }
    put_field(out, f.attributes.size());
    for (const check::ProjectCheck::Facts::Attribute& a : f.attributes) {
        put_field(out, a.primary_key ? 1 : 0);
        put_field(out, a.mark);
        put_field(out, a.types.size());
        for (const std::string& t : a.types)
            put_field(out, t);
    }
    put_field(out, f.relationships.size());
    for (const check::ProjectCheck::Facts::Relationship& r : f.relationships) {
        put_field(out, r.entity);
        put_field(out, r.entity_mark);
        put_field(out, r.target_mark);
        put_field(out, r.target_given ? 1 : 0);
        put_field(out, r.sources.size());
        for (std::size_t c = 0; c < r.sources.size(); ++c) {
            put_field(out, r.sources[c]);
            // A source without a mark gets a default one, since read_facts takes a number and a
            // mark for each source and would otherwise lose its place in the line.
            put_field(out, c < r.source_marks.size() ? r.source_marks[c] : yaml::Mark{});
        }
    }
    put_field(out, f.unique_marks.size());
    for (std::size_t k = 0; k < f.unique_marks.size(); ++k) {
        put_field(out, f.unique_marks[k]);
        const std::vector<std::uint32_t>& columns = f.unique_columns[k];
        put_field(out, columns.size());
        for (std::uint32_t c : columns)
            put_field(out, c);
    }
    put_field(out, f.index_marks.size());
    for (const yaml::Mark& m : f.index_marks)
        put_field(out, m);
    put_field(out, f.index_absent.dialects);
    // All bits share one field, a character for each. With no bits the line ends in a tab, which
    // field() gives back as an empty last field.
    std::string bits;
    for (bool b : f.index_absent.bits)
        bits += b ? '1' : '0';
    put_field(out, bits);
    return out;
}

// Takes the fields in the order format_facts wrote them. After a failure the rest of `f` is filled
// with empty and zero values, which the check at the end throws away.
std::optional<check::ProjectCheck::Facts> read_facts(std::string_view text) {
    Reader in = Reader::of_line(text);
    check::ProjectCheck::Facts f;
    f.errors = in.number<std::size_t>();
    f.warnings = in.number<std::size_t>();
    f.entity = in.text();
    f.entity_mark = in.mark();
    if (in.flag())
        f.script = in.text();
    if (in.flag()) {
        generators::TableNames& t = f.table.emplace();
        t.table_name = in.text();
        t.primary_key_name = in.text();
        for (std::size_t n = in.count(); n > 0 && in.ok(); --n)
            t.columns.push_back(in.text());
        for (std::size_t n = in.count(); n > 0 && in.ok(); --n)
            t.primary_keys.push_back(in.text());
        const auto read_list = [&in](std::vector<std::string>& items) {
            for (std::size_t n = in.count(); n > 0 && in.ok(); --n)
                items.push_back(in.text());
        };
        for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
            generators::ForeignKeyInfo& k = t.foreign_keys.emplace_back();
            k.name = in.text();
            read_list(k.columns);
            k.reference_table = in.text();
            read_list(k.reference_columns);
            const auto rule = in.number<std::uint8_t>();
            // A number above set_default fails the whole line, so the cast below never reaches a
            // caller with such a value.
            if (rule > static_cast<std::uint8_t>(generators::DeleteRule::set_default))
                in.fail();
            k.on_delete = static_cast<generators::DeleteRule>(rule);
        }
        for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
            generators::UniqueKeyInfo& k = t.unique_keys.emplace_back();
            k.name = in.text();
            read_list(k.columns);
        }
        read_list(t.check_names);
        read_list(t.default_names);
        for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
            generators::IndexInfo& i = t.indexes.emplace_back();
            i.name = in.text();
            i.table = in.text();
            read_list(i.columns);
            i.unique = in.flag();
        }
    }
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
        check::ProjectCheck::Facts::Attribute& a = f.attributes.emplace_back();
        a.primary_key = in.flag();
        a.mark = in.mark();
        for (std::size_t t = in.count(); t > 0 && in.ok(); --t)
            a.types.push_back(in.text());
    }
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
        check::ProjectCheck::Facts::Relationship& r = f.relationships.emplace_back();
        r.entity = in.text();
        r.entity_mark = in.mark();
        r.target_mark = in.mark();
        r.target_given = in.flag();
        for (std::size_t c = in.count(); c > 0 && in.ok(); --c) {
            r.sources.push_back(in.number<std::uint32_t>());
            r.source_marks.push_back(in.mark());
        }
    }
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n) {
        f.unique_marks.push_back(in.mark());
        std::vector<std::uint32_t>& columns = f.unique_columns.emplace_back();
        for (std::size_t c = in.count(); c > 0 && in.ok(); --c)
            columns.push_back(in.number<std::uint32_t>());
    }
    for (std::size_t n = in.count(); n > 0 && in.ok(); --n)
        f.index_marks.push_back(in.mark());
    f.index_absent.dialects = in.number<std::size_t>();
    for (char c : in.field()) {
        if (c != '0' && c != '1')
            in.fail();
        f.index_absent.bits.push_back(c == '1');
    }
    // The checks across models index the names and types of each column and relationship.
    const auto of_each_dialect = [&](const auto& a) {
        return a.types.size() == f.index_absent.dialects;
    };
    // Each count was read on its own, so the lists may disagree even when every field parsed. With
    // 2 relationships and 1 index mark a table must have 3 indexes, and with 2 dialects (3 + 1) *
    // 2 = 8 bits. Without a table these sizes are not compared.
    const bool whole =
        !f.table ||
        (f.table->columns.size() == f.attributes.size() &&
         f.table->foreign_keys.size() == f.relationships.size() &&
         f.table->indexes.size() == f.relationships.size() + f.index_marks.size() &&
         f.table->unique_keys.size() == f.unique_marks.size() &&
         f.table->check_names.size() == f.attributes.size() &&
         f.table->default_names.size() == f.attributes.size() &&
         std::all_of(f.attributes.begin(), f.attributes.end(), of_each_dialect) &&
         f.index_absent.bits.size() == (f.table->indexes.size() + 1) * f.index_absent.dialects);
    if (!in.ok() || !in.line_done() || !whole)
        return std::nullopt;
    return f;
}

// The keys make one field of a letter each, then every dialect adds ten numbers, the offset and
// size of five spans: "ia", 0, 120 and so on for two keys. The number of dialects is not written,
// so read_pieces must be told it; with a wrong one the fields run out or are left over, and it
// returns nothing.
std::string format_pieces(const InstallPieces& pieces) {
    std::string out;
    for (schema::KeyPlace k : pieces.keys) {
        out += k == schema::KeyPlace::in_table       ? 'i'
               : k == schema::KeyPlace::after_tables ? 'a'
                                                     : 'o';
    }
    for (const schema::PieceSpans& s : pieces.spans) {
        for (const schema::PieceSpans::Span& span :
             {s.create_table, s.cycle_keys, s.comments, s.indexes, s.outside_keys}) {
            put_field(out, span.offset);
            put_field(out, span.size);
        }
    }
    return out;
}

std::optional<InstallPieces> read_pieces(std::string_view text, std::size_t dialects) {
    Reader in = Reader::of_line(text);
    InstallPieces pieces;
    for (char c : in.field()) {
        if (c != 'i' && c != 'a' && c != 'o')
            return std::nullopt;
        pieces.keys.push_back(c == 'i'   ? schema::KeyPlace::in_table
                              : c == 'a' ? schema::KeyPlace::after_tables
                                         : schema::KeyPlace::outside_project);
    }
    for (std::size_t d = 0; d < dialects && in.ok(); ++d) {
        schema::PieceSpans& s = pieces.spans.emplace_back();
        // The spans stand in the same order as in format_pieces. As the numbers have no names, a
        // swap in only one of the two lists would still parse and mix up the spans.
        for (schema::PieceSpans::Span* span :
             {&s.create_table, &s.cycle_keys, &s.comments, &s.indexes, &s.outside_keys}) {
            span->offset = in.number<std::uint64_t>();
            span->size = in.number<std::uint64_t>();
        }
    }
    if (!in.ok() || !in.line_done())
        return std::nullopt;
    return pieces;
}

std::filesystem::path record_file(const std::filesystem::path& project) {
    return project / "target" / ".morvane-build";
}

namespace {

// The width is fixed so that the size can be filled in once the head is made, without moving any
// byte. k_record_first_line counts these digits and must change with them.
constexpr std::size_t k_size_digits = 12;

void put_hash(std::string& out, std::uint64_t hash) {
    static constexpr char k_hex[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += k_hex[(hash >> shift) & 15];
}

}  // namespace

// Builds the head whole, since its size and hash must be known before it is handed out, then sends
// the tail in pieces. `r` needs an install for each dialect and, in each model, a script output
// for each dialect, as the lines hold no count of them. The text behind the models' views and
// facts_text must stay alive until this returns.
void write_record_text(const BuildRecord& r, const std::function<void(std::string_view)>& out,
                       unsigned jobs) {
    std::string head(k_first_line);
    head.reserve(k_record_first_line + 256 + r.models.size() * (64 + r.dialects.size() * 80));
    head += '\t';
    head.append(k_size_digits, '0');
    head += '\n';
    const std::size_t head_start = head.size();
    head += "program\t";
    put_text(head, r.program);
    head += '\t';
    put_stamp(head, r.program_stamp);
    head += "\nproject\t";
    put_text(head, r.project);
    head += "\nstep\t";
    put_signed(head, r.step_ns);
    head += "\ncounts\t";
    put_number(head, r.errors);
    head += '\t';
    put_number(head, r.warnings);
    for (const BuildRecord::Input& i : r.inputs) {
        head += "\ninput\t";
        put_stamp(head, i.stamp);
        head += '\t';
        put_text(head, i.path);
    }
    head += "\nmodels_dir\t";
    put_text(head, r.models_dir);
    for (std::size_t d = 0; d < r.dialects.size(); ++d) {
        head += "\ndialect\t";
        put_text(head, r.dialects[d]);
        put_output(head, r.installs[d]);
    }
    for (const BuildRecord::Input& f : r.folders) {
        head += "\nfolder\t";
        put_stamp(head, f.stamp);
        head += '\t';
        put_text(head, f.path);
    }
    // The models' lines, most of the head, are made in runs on the threads.
    constexpr std::size_t k_run = 512;
    // The number of runs is rounded up: 1000 models make two, 0 to 511 and 512 to 999, and no
    // models make none. The results are simply appended, so they must arrive in the order of the
    // runs, whichever thread ends first, or the models would change places.
    parallel::for_each_ordered((r.models.size() + k_run - 1) / k_run, jobs,
                               [&](std::size_t run) {
                                   std::string lines;
                                   for (std::size_t i = run * k_run;
                                        i < std::min(r.models.size(), (run + 1) * k_run); ++i) {
                                       const BuildRecord::Model& m = r.models[i];
                                       lines += "\nmodel\t";
                                       put_stamp(lines, m.stamp);
                                       lines += '\t';
                                       put_text(lines, m.file);
                                       lines += '\t';
                                       put_text(lines, m.script);
                                       for (const BuildRecord::Output& o : m.scripts)
                                           put_output(lines, o);
                                   }
                                   return lines;
                               },
                               [&](std::size_t, std::string lines) { head += lines; });
    head += '\n';
    // The first line gives the size of the head, which is all that a build with nothing changed
    // reads; each part ends in the hash of what comes before it, since a record that parses but
    // was changed on disk would lead a rebuild astray, not just slow it.
    const std::string size = std::to_string(head.size() - head_start + 22);
    // Overwrites the last of the zeros: a size of 1234 turns them into 000000001234. This must
    // come before the hash is taken, since the hash covers the first line too.
    head.replace(head_start - 1 - size.size(), size.size(), size);
    const std::uint64_t head_hash = text::hash64(head);
    head += "head\t";
    put_hash(head, head_hash);
    head += '\n';
    out(head);
    // The facts and pieces, most of the record, go out as they are, each part ending in its own
    // hash, so that facts that did not change go out as the record held them.
    const auto put_lines = [&](std::string_view tag, std::string_view BuildRecord::Model::*field,
                               std::string_view end_tag) {
        // Fed piece by piece as the text goes out, while parse_record_tail hashes the same bytes
        // in one call, so the two ways must give the same value. The end line is not part of the
        // hash it carries.
        text::Hash64 hash;
        std::string tag_tab(tag);
        tag_tab += '\t';
        for (const BuildRecord::Model& m : r.models) {
            for (std::string_view text :
                 {std::string_view(tag_tab), m.*field, std::string_view("\n")}) {
                // An empty view may have no bytes behind it at all.
                if (text.empty())
                    continue;
                hash.add(text);
                out(text);
            }
        }
        std::string end(end_tag);
        end += '\t';
        put_hash(end, hash.value());
        end += '\n';
        out(end);
    };
    // facts_text already ends in its facts_end line, so nothing is added to it. It must hold one
    // line for each of r.models in the same order, since the tail is matched to the models by
    // position alone.
    if (r.facts_text.empty())
        put_lines("facts", &BuildRecord::Model::facts, "facts_end");
    else
        out(r.facts_text);
    put_lines("pieces", &BuildRecord::Model::pieces, "end");
}

std::string format_record(const BuildRecord& r) {
    std::string text;
    write_record_text(r, [&text](std::string_view piece) { text += piece; });
    return text;
}

// The result counts from the start of the text: 000000001234 in the first line gives 36 + 1234 =
// 1270. Only the form of that line is checked, so the caller must still compare the result with
// the length of the text it has.
std::size_t record_head_size(std::string_view start) {
    const std::size_t size_at = k_first_line.size() + 1;
    if (!start.starts_with(k_first_line) || start.size() < size_at + k_size_digits + 1 ||
        start[k_first_line.size()] != '\t' || start[size_at + k_size_digits] != '\n')
        return 0;
    std::size_t size = 0;
    const char* first = start.data() + size_at;
    const auto r = std::from_chars(first, first + k_size_digits, size);
    if (r.ec != std::errc{} || r.ptr != first + k_size_digits)
        return 0;
    return size_at + k_size_digits + 1 + size;
}

// Checks the head's hash before reading its fields, then takes the lines in the order
// write_record_text made them. Text beyond the head must be a whole tail, or there is no record at
// all, even though the head was good.
std::optional<BuildRecord> parse_record(std::string_view text, unsigned jobs) {
    const std::size_t head_size = record_head_size(text);
    if (head_size == 0 || head_size > text.size() || head_size < 22)
        return std::nullopt;
    // The hash of the head is that of all before its last line.
    const std::string_view head = text.substr(0, head_size);
    Reader check(head.substr(head_size - 22));
    check.line("head");
    const auto head_hash = check.number<std::uint64_t>(check.field(), 16);
    if (!check.ok() || !check.at_end() || text::hash64(head.substr(0, head_size - 22)) != head_hash)
        return std::nullopt;

    const std::string_view body = head.substr(0, head_size - 22);
    Reader in(body);
    BuildRecord r;
    in.line(k_first_line);
    // record_head_size has already used this size. It is taken here because line() refuses to
    // leave a line with unread fields.
    in.field();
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
    // These lines have no count; the first other tag ends the loop. The ok() test is needed
    // because after a failure line() no longer moves on, so next_is() could stay true forever.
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
    if (!in.ok())
        return std::nullopt;
    // The models' lines, most of the head, are read in runs on the threads, each run a whole
    // number of lines.
    const std::string_view lines = body.substr(in.at());
    // The model lines go to other readers, so no further line() call on this one would notice
    // fields left unread in the line before them.
    if (!lines.empty() && !in.line_done())
        return std::nullopt;
    std::vector<std::size_t> starts{0};
    // At most four runs for each job, and about 64 KiB or more in each: 200000 bytes with 2 jobs
    // give min(8, 3 + 1) = 4 runs.
    const std::size_t runs =
        std::min<std::size_t>(std::max(1u, jobs) * 4, lines.size() / 65536 + 1);
    for (std::size_t k = 1; k < runs; ++k) {
        // Moves each cut to the end of the line it falls in. Searching from the last start at the
        // earliest keeps the starts in order when one line is longer than a run.
        const std::size_t end = lines.find('\n', std::max(starts.back(), k * lines.size() / runs));
        if (end == std::string_view::npos)
            break;
        starts.push_back(end + 1);
    }
    // The last run may be empty, when there are no models or a cut fell in the last line. It then
    // reads no model and counts as whole.
    starts.push_back(lines.size());
    bool whole = true;
    parallel::for_each_ordered(
        starts.size() - 1, jobs,
        [&](std::size_t k) {
            Reader run(lines.substr(starts[k], starts[k + 1] - starts[k]));
            std::vector<BuildRecord::Model> models;
            while (run.ok() && !run.at_end()) {
                run.line("model");
                BuildRecord::Model& m = models.emplace_back();
                m.stamp = run.stamp();
                m.file = run.text();
                m.script = run.text();
                m.scripts.reserve(r.dialects.size());
                // The number of scripts comes from the dialects in the head. Too few fail at the
                // missing field, too many at the next line() or, in the run's last line, at the
                // line_done() below.
                for (std::size_t d = 0; d < r.dialects.size(); ++d)
                    m.scripts.push_back(run.output());
                if (!plain_name(m.file) || !relative_path(m.script))
                    run.fail();
            }
            return std::make_pair(run.ok() && run.line_done(), std::move(models));
        },
        [&](std::size_t, std::pair<bool, std::vector<BuildRecord::Model>> run) {
            whole = whole && run.first;
            r.models.insert(r.models.end(), std::make_move_iterator(run.second.begin()),
                            std::make_move_iterator(run.second.end()));
        });
    if (!whole)
        return std::nullopt;
    if (text.size() == head_size || parse_record_tail(r, text))
        return r;
    return std::nullopt;
}

// The number of models read from the head sets the number of lines in each part. Both parts are
// gathered in local lists and copied to the record only after both hashes match, so no failure
// leaves it half filled.
bool parse_record_tail(BuildRecord& record, std::string_view text) {
    const std::size_t head_size = record_head_size(text);
    if (head_size == 0 || head_size > text.size())
        return false;
    const std::string_view tail = text.substr(head_size);
    Reader in(tail);
    std::vector<std::string_view> facts(record.models.size());
    std::vector<std::string_view> pieces(record.models.size());
    // One part: a line of each model, then one of the hash of those lines.
    const auto part = [&](std::string_view tag, std::vector<std::string_view>& lines,
                          std::string_view end_tag) {
        const std::size_t start = in.at();
        for (std::string_view& line : lines) {
            in.line(tag);
            line = in.rest();
        }
        // Taken before the end line is read, so that the hashed bytes are the models' lines alone,
        // as when the hash was written.
        const std::size_t end = in.at();
        in.line(end_tag);
        const auto hash = in.number<std::uint64_t>(in.field(), 16);
        return in.ok() && text::hash64(tail.substr(start, end - start)) == hash;
    };
    if (!part("facts", facts, "facts_end"))
        return false;
    // Reaches through the facts_end line, so write_record_text can hand it out again as it stands.
    // It must be taken here, before the pieces move in.at() on.
    const std::string_view facts_text = tail.substr(0, in.at());
    if (!part("pieces", pieces, "end") || !in.at_end())
        return false;
    for (std::size_t m = 0; m < record.models.size(); ++m) {
        record.models[m].facts = facts[m];
        record.models[m].pieces = pieces[m];
    }
    record.facts_text = facts_text;
    return true;
}

bool unchanged(const BuildRecord& record, const fs::FileStamp& recorded, const fs::FileStamp& now) {
    // Two unknown stamps may be equal and still prove nothing.
    if (recorded != now || recorded.kind == fs::FileStamp::Kind::unknown)
        return false;
    if (recorded.kind == fs::FileStamp::Kind::absent)
        return true;
    // A file system that keeps whole seconds moves in steps of one or two.
    std::int64_t step = record.step_ns;
    if (record.written_ns % 1'000'000'000 == 0)
        step = std::max<std::int64_t>(step, 2'000'000'000);
    // With a record written at exactly 100 s and a step of 10 ms, the step becomes 2 s and
    // racy_from 98 s: a file stamped 97.9 s counts as unchanged, one stamped 98 s does not. The
    // caller must set written_ns, which parse_record leaves at 0; racy_from would then be
    // negative, and any present file with a time after the epoch would count as changed.
    const std::int64_t racy_from = record.written_ns - step;
    return recorded.modified_ns < racy_from && recorded.changed_ns < racy_from;
}

}  // namespace morvane::cli
