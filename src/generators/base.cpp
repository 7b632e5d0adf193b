#include "generators/base.hpp"

#include <cstdint>
#include <unordered_set>

#include "error.hpp"
#include "fs/files.hpp"
#include "parser/text_field.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

namespace {

void append_ascii_upper(std::string& out, std::string_view s) {
    const std::size_t at = out.size();
    out.resize(at + s.size());
    char* p = out.data() + at;
    for (char c : s)
        *p++ = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void append_upper(std::string& out, std::string_view s) {
    if (text::is_ascii(s)) {
        append_ascii_upper(out, s);
    } else {
        out += text::to_upper(s);
    }
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    append_upper(out, s);
    return out;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

bool is_ascii_id_token(std::string_view token) {
    return ascii_equal_ignoring_case(token, "id") || ascii_equal_ignoring_case(token, "identifier");
}

bool is_id_token(std::string_view token) {
    if (text::is_ascii(token))
        return is_ascii_id_token(token);
    const std::string lower = text::to_lower(token);
    return lower == "id" || lower == "identifier";
}

bool is_upper(char32_t c) {
    return c < 0x80 ? (c >= 'A' && c <= 'Z') : text::is_uppercase(c);
}
bool is_lower(char32_t c) {
    return c < 0x80 ? (c >= 'a' && c <= 'z') : text::is_lowercase(c);
}

std::size_t utf8_length(char32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

// Which characters end a token besides the underscore: none when splitting a text as it is, the
// blank and the hyphen too when splitting a name that is yet to be normalised, which gives the
// tokens of its normalised form without making that text.
enum class Separators { underscore, normalising };

template <Separators separators>
bool is_separator(char32_t c) {
    if constexpr (separators == Separators::normalising) {
        return c == U'_' || c == U' ' || c == U'-';
    } else {
        return c == U'_';
    }
}

// Calls `emit` with each token of `s`, a view into `s`. Tokens are contiguous, so a token's last
// character is always the one just before the current position.
template <Separators separators, class Emit>
void for_each_token(std::string_view s, bool ascii, Emit&& emit) {
    constexpr std::size_t none = std::string_view::npos;
    std::size_t start = none;
    if (ascii) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (is_separator<separators>(static_cast<unsigned char>(c))) {
                if (start != none)
                    emit(s.substr(start, i - start));
                start = none;
            } else if (start == none) {
                start = i;
            } else if (c >= 'A' && c <= 'Z' && s[i - 1] >= 'a' && s[i - 1] <= 'z') {
                emit(s.substr(start, i - start));
                start = i;
            }
        }
    } else {
        std::size_t pos = 0;
        bool last_is_lower = false;
        for (char32_t c : text::decode_utf8(s)) {
            if (is_separator<separators>(c)) {
                if (start != none)
                    emit(s.substr(start, pos - start));
                start = none;
            } else if (start == none) {
                start = pos;
            } else if (last_is_lower && is_upper(c)) {
                emit(s.substr(start, pos - start));
                start = pos;
            }
            last_is_lower = is_lower(c);
            pos += utf8_length(c);
        }
    }
    if (start != none)
        emit(s.substr(start));
}

std::string normalise(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == ' ' || c == '-')
            c = '_';
    }
    return out;
}

using parser::Null;
using parser::require_text;

// Run first by every operation that takes a model, so that all of them fail alike.
void check_fields(const parser::LogicalModel& model) {
    require_text(model.description, Null::allowed, "", 0, "description");
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        require_text(a.name, Null::refused, "attribute", i, "name");
        require_text(a.description, Null::allowed, "attribute", i, "description");
    }
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        require_text(r.entity, Null::refused, "relationship", i, "entity");
        require_text(r.source_attribute, Null::allowed, "relationship", i, "source_attribute");
        require_text(r.target_attribute, Null::allowed, "relationship", i, "target_attribute");
    }
}

// A present, non-empty description after check_fields; nullptr when there is no comment to write.
const std::string* comment_of(const yaml::Value& description) {
    return description.is_text() && !description.scalar.empty() ? &description.scalar : nullptr;
}

std::vector<std::string> key_names(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns) {
        if (c.primary_key)
            names.push_back(c.name);
    }
    return names;
}

void append_comment(std::string& out, std::string_view value) {
    for (std::size_t quote = value.find('\''); quote != std::string_view::npos;
         quote = value.find('\'')) {
        out.append(value.substr(0, quote + 1));
        out += '\'';
        value.remove_prefix(quote + 1);
    }
    out.append(value);
}

}  // namespace

// Open addressing over a power-of-two table, and a mask of the term lengths that turns away most
// tokens before any hashing: a name is looked up three or more times, and most lookups miss.
class BaseGenerator::Terms {
  public:
    explicit Terms(const text::OrderedMap& abbreviations) {
        std::size_t capacity = 8;
        while (capacity < 2 * abbreviations.size())
            capacity *= 2;
        m_slots.assign(capacity, k_empty);
        m_entries.reserve(abbreviations.size());
        for (const auto& [term, abbreviation] : abbreviations.entries()) {
            std::size_t slot = hash(term) & (capacity - 1);
            while (m_slots[slot] != k_empty)
                slot = (slot + 1) & (capacity - 1);
            m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
            m_entries.push_back({term, upper(abbreviation)});
            m_lengths |= length_bit(term.size());
            if (term.find('_') != std::string::npos)
                m_underscored_lengths |= length_bit(term.size());
        }
    }

    // The upper-cased abbreviation of `term`, or nullptr.
    const std::string* find(std::string_view term) const {
        if ((m_lengths & length_bit(term.size())) == 0)
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash(term) & mask; m_slots[slot] != k_empty;
             slot = (slot + 1) & mask) {
            const Entry& e = m_entries[m_slots[slot]];
            if (e.term == term)
                return &e.abbreviation;
        }
        return nullptr;
    }

    // Whether a term of this length holds an underscore, as the normalised form of a name with a
    // blank or a hyphen does.
    bool may_hold_underscored(std::size_t length) const {
        return (m_underscored_lengths & length_bit(length)) != 0;
    }

  private:
    struct Entry {
        std::string term;
        std::string abbreviation;
    };
    static constexpr std::uint32_t k_empty = UINT32_MAX;

    static std::uint64_t length_bit(std::size_t length) {
        return std::uint64_t{1} << (length < 63 ? length : 63);
    }
    static std::size_t hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<Entry> m_entries;
    std::uint64_t m_lengths = 0;
    std::uint64_t m_underscored_lengths = 0;
};

BaseGenerator::BaseGenerator(text::OrderedMap abbreviations_, yaml::Value naming_)
    : abbreviations(std::move(abbreviations_)),
      naming(std::move(naming_)),
      primary_key_prefix(get_naming_value("primary_key", "prefix", "PK_")),
      primary_key_suffix(get_naming_value("primary_key", "suffix", "")),
      foreign_key_prefix(get_naming_value("foreign_key", "prefix", "FK_")),
      foreign_key_suffix(get_naming_value("foreign_key", "suffix", "")),
      index_prefix(get_naming_value("index", "prefix", "IX_")),
      index_suffix(get_naming_value("index", "suffix", "")) {
    m_terms = std::make_shared<const Terms>(abbreviations);
    m_default_column = format_identifier("id");
}

std::filesystem::path BaseGenerator::generate(const parser::LogicalModel& model,
                                              const std::filesystem::path& output_path) const {
    fs::write_text(output_path, script(model));
    return output_path;
}

std::string BaseGenerator::script(const parser::LogicalModel& model) const {
    // The fixed pieces as views, whose lengths are known when compiling: a script is made of
    // some fifty of them, and a build writes thousands of scripts.
    using namespace std::string_view_literals;
    check_fields(model);
    const std::string table = format_identifier(model.entity_name);
    const std::vector<ColumnInfo> columns = make_columns(model);
    const std::vector<Link> links = make_links(model, table);

    std::size_t size = 64 + 3 * table.size();
    for (const ColumnInfo& c : columns)
        size += 2 * c.name.size() + c.type.size() + 48;
    for (const Link& l : links) {
        size += 80 + 2 * l.foreign_key.name.size() + 2 * l.foreign_key.column.size() +
                l.foreign_key.reference_table.size() + l.foreign_key.reference_column.size();
    }
    if (const std::string* d = comment_of(model.description))
        size += d->size() + 32;
    for (const parser::Attribute& a : model.attributes) {
        if (const std::string* d = comment_of(a.description))
            size += d->size() + 32;
    }
    std::string out;
    out.reserve(size);

    out += "CREATE TABLE "sv;
    out += table;
    out += " (\n"sv;
    bool first = true;
    const auto begin_body_line = [&] {
        if (!first)
            out += ",\n"sv;
        first = false;
        out += "    "sv;
    };
    bool has_key = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        begin_body_line();
        out += columns[i].name;
        out += ' ';
        out += columns[i].type;
        if (model.attributes[i].required)
            out += " NOT NULL"sv;
        has_key = has_key || columns[i].primary_key;
    }
    if (has_key) {
        begin_body_line();
        out += "CONSTRAINT "sv;
        out += get_primary_key_name(table);
        out += " PRIMARY KEY ("sv;
        bool first_key = true;
        for (const ColumnInfo& c : columns) {
            if (!c.primary_key)
                continue;
            if (!first_key)
                out += ", "sv;
            first_key = false;
            out += c.name;
        }
        out += ')';
    }
    for (const Link& l : links) {
        begin_body_line();
        out += "CONSTRAINT "sv;
        out += l.foreign_key.name;
        out += " FOREIGN KEY ("sv;
        out += l.foreign_key.column;
        out += ") REFERENCES "sv;
        out += l.foreign_key.reference_table;
        out += '(';
        out += l.foreign_key.reference_column;
        out += ')';
    }
    if (!first)
        out += '\n';
    out += ");\n"sv;

    if (const std::string* d = comment_of(model.description)) {
        out += "COMMENT ON TABLE "sv;
        out += table;
        out += " IS '"sv;
        append_comment(out, *d);
        out += "';\n"sv;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string* d = comment_of(model.attributes[i].description);
        if (d == nullptr)
            continue;
        out += "COMMENT ON COLUMN "sv;
        out += table;
        out += '.';
        out += columns[i].name;
        out += " IS '"sv;
        append_comment(out, *d);
        out += "';\n"sv;
    }
    for (const Link& l : links) {
        out += "CREATE INDEX "sv;
        out += l.index_name;
        out += " ON "sv;
        out += table;
        out += '(';
        out += l.foreign_key.column;
        out += ");\n"sv;
    }
    return out;
}

std::string BaseGenerator::get_naming_value(std::string_view section, std::string_view key,
                                            std::string_view default_value) const {
    if (const yaml::Value* s = naming.find(section)) {
        if (const yaml::Value* v = s->find(key);
            v != nullptr && v->is_text() && !v->scalar.empty()) {
            return v->scalar;
        }
    }
    return std::string(default_value);
}

std::string BaseGenerator::build_constraint_name(std::string_view prefix, std::string_view suffix,
                                                 std::string_view base_name) {
    std::string name;
    name.reserve(prefix.size() + base_name.size() + suffix.size());
    if (text::is_ascii(prefix) && text::is_ascii(base_name) && text::is_ascii(suffix)) {
        append_ascii_upper(name, prefix);
        append_ascii_upper(name, base_name);
        append_ascii_upper(name, suffix);
        return name;
    }
    name += prefix;
    name += base_name;
    name += suffix;
    return text::to_upper(name);
}

std::string BaseGenerator::escape_comment(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    append_comment(out, value);
    return out;
}

std::string BaseGenerator::format_identifier(std::string_view value) const {
    const Terms& terms = *m_terms;
    if (const std::string* a = terms.find(value))
        return *a;
    bool ascii = true;
    bool normalising = false;
    for (char c : value) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        normalising = normalising || c == ' ' || c == '-';
    }
    if (normalising && terms.may_hold_underscored(value.size())) {
        if (const std::string* a = terms.find(normalise(value)))
            return *a;
    }

    std::string out;
    out.reserve(value.size() + 4);
    bool any_token = false;
    for_each_token<Separators::normalising>(value, ascii, [&](std::string_view token) {
        if (any_token)
            out += '_';
        any_token = true;
        if (const std::string* a = terms.find(token)) {
            out += *a;
        } else if (ascii) {
            if (is_ascii_id_token(token)) {
                out += "ID";
            } else {
                append_ascii_upper(out, token);
            }
        } else if (is_id_token(token)) {
            out += "ID";
        } else {
            append_upper(out, token);
        }
    });
    // Without tokens the name holds underscores, blanks and hyphens only, and its normalised form
    // is a run of underscores, which upper-casing leaves as it is.
    if (!any_token)
        return normalise(value);
    return out;
}

std::vector<std::string> BaseGenerator::split_tokens(std::string_view value) {
    std::vector<std::string> tokens;
    for_each_token<Separators::underscore>(
        value, text::is_ascii(value), [&](std::string_view token) { tokens.emplace_back(token); });
    return tokens;
}

bool BaseGenerator::is_primary_key(const parser::Attribute& attribute) {
    return attribute.primary_key;
}

std::string BaseGenerator::get_table_name(const parser::LogicalModel& model) const {
    check_fields(model);
    return format_identifier(model.entity_name);
}

std::vector<ColumnInfo> BaseGenerator::get_columns(const parser::LogicalModel& model) const {
    check_fields(model);
    return make_columns(model);
}

std::vector<std::string> BaseGenerator::get_primary_keys(const parser::LogicalModel& model) const {
    return key_names(get_columns(model));
}

std::vector<ForeignKeyInfo> BaseGenerator::get_foreign_keys(
    const parser::LogicalModel& model) const {
    return get_table(model).foreign_keys;
}

std::vector<IndexInfo> BaseGenerator::get_indexes(const parser::LogicalModel& model) const {
    return get_table(model).indexes;
}

TableInfo BaseGenerator::get_table(const parser::LogicalModel& model) const {
    check_fields(model);
    TableInfo t;
    t.table_name = format_identifier(model.entity_name);
    t.columns = make_columns(model);
    t.primary_keys = key_names(t.columns);
    std::vector<Link> links = make_links(model, t.table_name);
    t.foreign_keys.reserve(links.size());
    t.indexes.reserve(links.size());
    for (Link& l : links) {
        t.indexes.push_back({std::move(l.index_name), t.table_name, l.foreign_key.column});
        t.foreign_keys.push_back(std::move(l.foreign_key));
    }
    return t;
}

std::vector<ColumnInfo> BaseGenerator::make_columns(const parser::LogicalModel& model) const {
    std::vector<ColumnInfo> columns;
    columns.reserve(model.attributes.size());
    for (const parser::Attribute& a : model.attributes) {
        columns.push_back(
            {format_identifier(a.name.scalar), map_type(a.type), !a.required, is_primary_key(a)});
    }
    return columns;
}

std::string BaseGenerator::get_primary_key_name(std::string_view table_name) const {
    return build_constraint_name(primary_key_prefix, primary_key_suffix, table_name);
}

std::vector<BaseGenerator::Link> BaseGenerator::make_links(const parser::LogicalModel& model,
                                                           std::string_view table) const {
    std::vector<Link> links;
    links.reserve(model.relationships.size());
    // Two relationships to one entity would give two constraints and two indexes of one name,
    // which every database rejects; later ones are numbered instead. The test is on the final
    // foreign-key name, and an index name repeats exactly when its foreign-key name does, since
    // both put fixed texts around the same base.
    // A scan of the earlier names is quickest for the few relationships of an entity; the set
    // keeps one with very many from taking quadratic time. Its views stay valid since `links`
    // never reallocates.
    const bool use_set = model.relationships.size() > 32;
    std::unordered_set<std::string_view> names;
    const auto taken = [&](const std::string& name) {
        if (use_set)
            return names.contains(name);
        for (const Link& earlier : links) {
            if (earlier.foreign_key.name == name)
                return true;
        }
        return false;
    };
    for (const parser::Relationship& r : model.relationships) {
        Link l;
        l.foreign_key.column = format_column(r.source_attribute);
        l.foreign_key.reference_table = format_identifier(r.entity.scalar);
        l.foreign_key.reference_column = format_column(r.target_attribute);
        std::string base;
        base.reserve(table.size() + 1 + l.foreign_key.reference_table.size() + 4);
        base += table;
        base += '_';
        base += l.foreign_key.reference_table;
        l.foreign_key.name = build_constraint_name(foreign_key_prefix, foreign_key_suffix, base);
        const std::size_t plain_size = base.size();
        for (std::size_t n = 2; taken(l.foreign_key.name); ++n) {
            base.resize(plain_size);
            base += '_';
            base += std::to_string(n);
            l.foreign_key.name =
                build_constraint_name(foreign_key_prefix, foreign_key_suffix, base);
        }
        l.index_name = build_constraint_name(index_prefix, index_suffix, base);
        links.push_back(std::move(l));
        if (use_set)
            names.insert(links.back().foreign_key.name);
    }
    return links;
}

std::string BaseGenerator::format_column(const yaml::Value& name) const {
    if (name.is_null() || name.scalar.empty())
        return m_default_column;
    return format_identifier(name.scalar);
}

}  // namespace morvane::generators
