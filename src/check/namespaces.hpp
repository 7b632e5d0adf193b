#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/index.hpp"
#include "generators/dialect.hpp"

namespace morvane::check {

std::string_view kind_name(Kind kind);

// The bytes to which the dialect cuts a longer name; 0 when it refuses it instead.
std::size_t cut_bytes(const Dialect& d);

// The name as a database that cuts long names keeps it: at most `bytes` bytes, never half a
// character; the whole name when `bytes` is 0.
std::string_view cut(std::string_view name, std::size_t bytes);

// "the foreign-key name FK_A_B".
std::string the_name(Kind kind, std::string_view name);

// Adds to `out`, under its position in `names`, a finding for each name that repeats an earlier
// one in a namespace of the dialect of that scope (per table or per schema), compared as the
// dialect keeps names (cut, for PostgreSQL). With `cut_only`, names equal before the cut are
// passed over, since a comparison without the cut has found them already. A name that
// `left_out(name, d)` tells the script does not make takes no room.
template <class Entry, class TextOf, class Describe, class LeftOutOf>
void collide(const Dialect& dialect, std::size_t d, std::span<const Entry> names, bool per_table,
             bool cut_only, TextOf text_of, Describe where, LeftOutOf left_out,
             std::map<std::size_t, Gather>& out) {
    const std::size_t bytes = cut_bytes(dialect);
    // The names of one table are few: looked through in a list, they cost no allocation each,
    // as a hash table's nodes would. The first to take a key keeps it either way.
    const bool few = names.size() <= 64;
    std::vector<std::pair<std::string_view, std::size_t>> listed;
    std::unordered_map<std::string_view, std::size_t> taken;
    const auto take = [&](std::string_view key, std::size_t i) -> std::pair<std::size_t, bool> {
        if (!few) {
            const auto [it, inserted] = taken.try_emplace(key, i);
            return {it->second, inserted};
        }
        for (const auto& [k, at] : listed) {
            if (k == key)
                return {at, false};
        }
        listed.emplace_back(key, i);
        return {i, true};
    };
    if (few)
        listed.reserve(names.size());
    for (const generators::Namespace& ns : dialect.namespaces) {
        if (ns.per_table != per_table)
            continue;
        listed.clear();
        taken.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Entry& n = names[i];
            if ((ns.kinds & static_cast<std::uint8_t>(n.kind)) == 0)
                continue;
            if (left_out(n, d))
                continue;
            const std::string_view name = text_of(n);
            const std::string_view key = cut(name, bytes);
            const auto [at, inserted] = take(key, i);
            if (inserted)
                continue;
            const Entry& first = names[at];
            const std::string_view first_name = text_of(first);
            // Two tables or two columns of one name collide in every dialect alike; they are
            // reported once for all of them.
            const bool same_everywhere =
                first.kind == n.kind && (n.kind == Kind::table || n.kind == Kind::column);
            if (first_name == name && (same_everywhere || cut_only))
                continue;
            std::string message = the_name(n.kind, name);
            if (first_name == name) {
                message += " is taken by the " + std::string(kind_name(first.kind)) + " at " +
                           where(first, n);
            } else {
                message += " becomes " + std::string(key) + " when cut to " +
                           std::to_string(bytes) + " bytes, as does " +
                           the_name(first.kind, first_name) + " at " + where(first, n);
            }
            out[i].add(dialect.key, rule::name_clash, std::move(message));
        }
    }
}

}  // namespace morvane::check
