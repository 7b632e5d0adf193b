/*
 * Keeps the one table of SQL dialects and answers questions about it: lookup by key, joined keys,
 * logical types, and the target release of each dialect. dialects() builds the table once, and the
 * other dialect functions walk it in that order, which also indexes the releases in Targets.
 * select_dialects() sorts a settings list into known and unknown keys through find_dialect(),
 * while script_file_name() works on its own, turning an entity name into a relative path.
 */
#include "generators/registry.hpp"

#include <algorithm>

#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "text/unicode.hpp"

namespace morvane::generators {

std::span<const Dialect> dialects() {
    static const Dialect table[] = {k_oracle, k_snowflake, k_postgres, k_sqlserver};
    return table;
}

const std::vector<std::string_view>& logical_types() {
    static const std::vector<std::string_view> types = [] {
        std::vector<std::string_view> out;
        for (const Dialect& d : dialects()) {
            for (const TypeName& t : d.types) {
                if (std::find(out.begin(), out.end(), t.logical) == out.end())
                    out.push_back(t.logical);
            }
        }
        return out;
    }();
    return types;
}

const Dialect* find_dialect(std::string_view key) {
    for (const Dialect& d : dialects()) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}

std::string dialect_keys(std::string_view separator, std::string_view last_separator) {
    const std::span<const Dialect> all = dialects();
    std::string keys;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With four keys, i of 1 and 2 puts `separator` before the key and i of 3 puts
        // `last_separator`.
        if (i > 0)
            keys += i + 1 == all.size() ? last_separator : separator;
        keys += all[i].key;
    }
    return keys;
}

namespace {

std::size_t place_of(const Dialect& dialect) {
    const std::span<const Dialect> all = dialects();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Compares keys, not addresses: the table holds copies, so k_oracle and its table entry
        // are different objects.
        if (all[i].key == dialect.key)
            return i;
    }
    return 0;
}

}  // namespace

Targets::Targets() {
    for (const Dialect& d : dialects())
        m_releases.push_back(d.default_release);
}

void Targets::set(const Dialect& dialect, std::string_view release) {
    // The profile's own text, which lives as long as the program.
    for (std::string_view r : dialect.releases) {
        // A release that the dialect does not list matches nothing, and the earlier one stays.
        if (r == release)
            m_releases[place_of(dialect)] = r;
    }
}

std::string_view Targets::release(const Dialect& dialect) const {
    return m_releases[place_of(dialect)];
}

Version Targets::version(const Dialect& dialect) const {
    return parse_version(release(dialect)).value_or(Version{});
}

DialectSelection select_dialects(const yaml::Value& selection) {
    DialectSelection result;
    if (!selection.is_sequence()) {
        result.not_a_list = &selection;
        return result;
    }
    // Checks every entry before any is sorted, so a later non-text entry cannot leave `chosen` or
    // `unknown` half filled.
    for (const yaml::Value& entry : *selection.items) {
        if (!entry.is_text()) {
            result.not_a_key = &entry;
            return result;
        }
    }
    for (const yaml::Value& entry : *selection.items) {
        if (const Dialect* dialect = find_dialect(entry.scalar))
            result.chosen.push_back(dialect);
        else
            result.unknown.push_back(entry.scalar);
    }
    return result;
}

ScriptFileName script_file_name(std::string_view entity_name) {
    std::string name = text::to_lower(entity_name);
    if (name.find('\0') != std::string::npos)
        return {"", "it holds a NUL character"};
    if (name.starts_with('/'))
        return {"", "it begins with a slash"};
    // Only a whole part counts: "a/../b" is refused at its second part, "a..b" passes.
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (std::string_view(name).substr(start, end - start) == "..")
            return {"", "it holds a \"..\" part, which would lead out of the dialect folder"};
        start = end + 1;
    }
    // Added after the checks, since a final ".." would otherwise read "...sql" and pass.
    name += ".sql";
    return {name, ""};
}

}  // namespace morvane::generators
