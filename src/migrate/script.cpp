/*
 * Turns the differences between two revisions into an SQL script, with warnings that carry the
 * script line they belong to. Planner's constructor compares the revisions and plans every changed
 * table; run then lets one method after another append statements to sections, and assemble writes
 * the sections that are not empty in a fixed order. Dropping comes first, both in the script and
 * in run, because it records which unchanged keys and indexes were removed and must be made again
 * later. Section text lives in stores that the caller supplies, so a large script need not be held
 * in memory.
 */
#include "migrate/script.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "schema/install.hpp"
#include "schema/order.hpp"
#include "schema/table.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace morvane::migrate {

namespace {

using generators::CheckInfo;
using generators::ColumnInfo;
using generators::Conversion;
using generators::Dialect;
using generators::ForeignKeyInfo;
using generators::IndexInfo;
using generators::Statements;
using generators::TableInfo;
using generators::UniqueKeyInfo;
using Names = std::unordered_set<std::string>;

// Counts line ends, not lines: text after the last '\n' is not counted, so the line numbers of
// warnings rely on statements that end with one.
std::size_t line_count(std::string_view s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// A message as the sentence of a comment line.
std::string comment_line(std::string_view message) {
    std::string out = "-- ";
    out += message;
    // Index 3 is the first character after "-- "; the size test covers an empty message. "dropping
    // the table T" becomes "-- Dropping the table T." and a line end.
    if (out.size() > 3)
        out[3] = text::ascii_upper(out[3]);
    out += ".\n";
    return out;
}

// A section kept in memory.
class Held final : public schema::Deferred {
  public:
    void append(std::string_view text) override { m_text += text; }
    void drain(const schema::Sink& out) override {
        out(m_text);
        // Swapping with an empty string releases the buffer, which clear() need not do, so each
        // section's memory is freed as soon as it is written.
        std::string().swap(m_text);
    }

  private:
    std::string m_text;
};

// A run of statements of the script, with the warnings about them.
struct Section {
    std::string heading;  // comment lines before the statements, or empty
    std::unique_ptr<schema::Deferred> text;
    std::size_t bytes = 0;  // of `text`
    std::size_t lines = 0;
    std::vector<Warning> warnings;  // lines counted from the first of `text`

    // Every addition goes through here so that bytes and lines match the stored text. An empty
    // statement leaves no trace, which lets callers pass on whatever a dialect returns and lets
    // assemble recognise a section without content by its zero bytes.
    void add(std::string_view statements) {
        if (statements.empty())
            return;
        text->append(statements);
        bytes += statements.size();
        lines += line_count(statements);
    }
    void note(std::string_view message) { add(comment_line(message)); }
    void warn(std::string message) {
        warnings.push_back({lines + 1, message});
        note(message);
    }
};

// The database's NOT NULL: a primary key makes its columns NOT NULL too.
bool not_null(const ColumnInfo& c) {
    return !c.nullable || c.primary_key;
}

// Compares whole records, so a key that keeps its name but changes its columns is not held.
template <class T>
bool holds(const std::vector<T>& items, const T& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// A column list as one key, for telling lists apart.
std::string list_key(const std::vector<std::string>& columns) {
    // Ending each name with a NUL keeps {"AB", "C"} apart from {"A", "BC"}. The order of the
    // columns counts as well.
    std::string out;
    for (const std::string& c : columns) {
        out += c;
        out += '\0';
    }
    return out;
}

// How a column gets its new type.
enum class Method {
    unchanged,
    in_place,  // ALTER converts the values
    rebuild,   // renamed aside, added anew, values copied with CAST, the old one dropped
    replace,   // dropped and added: the database converts no value of the one type to the other
};

// The defaults describe a column whose type stays, even if its nullability, default, identity or
// comment changes.
struct ColumnPlan {
    Method method = Method::unchanged;
    Conversion conversion = Conversion::widening;
};

// Picks the least drastic method that the dialect allows. Types are compared as written; a pair
// without any conversion is settled before the dialect's rule is asked, so a rebuild is chosen
// only where the values can be copied with a cast.
ColumnPlan plan_column(const Dialect& dialect, const ColumnInfo& from, const ColumnInfo& to) {
    if (from.type == to.type)
        return {};
    ColumnPlan plan{Method::in_place, generators::conversion(dialect, from.type, to.type)};
    if (plan.conversion == Conversion::none) {
        plan.method = Method::replace;
    } else if (dialect.type_changes == generators::TypeChangeRule::in_place_widening &&
               !generators::widens_in_kind(dialect, from.type, to.type)) {
        plan.method = Method::rebuild;
    }
    return plan;
}

// Finds the change of a column by name; nullptr means that the column is unchanged or was added.
// The pointer leads into `change`.
const ColumnChange* changed_column(const TableChange& change, std::string_view name) {
    for (const ColumnChange& c : change.changed_columns) {
        if (c.to.name == name)
            return &c;
    }
    return nullptr;
}

// What a table that both revisions hold needs beyond its own changes.
struct TablePlan {
    // Points into the planner's diff, whose list of changes must not grow or shrink once plans
    // exist.
    const TableChange* change = nullptr;
    std::unordered_map<std::string, ColumnPlan> columns;  // of the changed columns, by name
    Names in_the_way;  // columns whose keys and indexes are dropped before they change
    // Both flags are set when an unchanged key has to make way for a change of one of its columns
    // and come back afterwards.
    bool primary_key_dropped = false;
    bool primary_key_added = false;
    Names dropped_indexes;
    std::vector<UniqueKeyInfo> dropped_unique_keys;  // in the order of the deployed table
    Names dropped_unique_columns;                    // list_key of each of their column lists
    std::vector<CheckInfo> dropped_checks;           // in the order of the deployed table
    Names dropped_defaults;  // columns whose named default is dropped before they change

    bool in_the_way_any(const std::vector<std::string>& columns) const {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const std::string& c) { return in_the_way.contains(c); });
    }
};

std::string qualified(std::string_view table, std::string_view column) {
    std::string out(table);
    out += '.';
    out += column;
    return out;
}

// A name for a column set aside while its replacement is made, that the table has in neither
// revision.
std::string spare_column_name(const TableChange& change) {
    // Both revisions are searched because, when the spare name is needed, the table may hold old
    // columns as well as new ones.
    const auto taken = [&](const std::string& name) {
        const auto named = [&](const ColumnInfo& c) { return c.name == name; };
        return std::any_of(change.from->columns.begin(), change.from->columns.end(), named) ||
               std::any_of(change.to->columns.begin(), change.to->columns.end(), named);
    };
    // Tries MORVANE_OLD, then MORVANE_OLD_2, MORVANE_OLD_3 and so on. The loop ends because a
    // table has finitely many columns.
    std::string name = "MORVANE_OLD";
    for (std::size_t n = 2; taken(name); ++n)
        name = "MORVANE_OLD_" + std::to_string(n);
    return name;
}

// The added column that a dropped one most likely became: the first of its type, or nullptr.
const ColumnInfo* likely_rename(const ColumnInfo& dropped, const std::vector<ColumnInfo>& added) {
    for (const ColumnInfo& a : added) {
        if (a.type == dropped.type)
            return &a;
    }
    return nullptr;
}

// A column that becomes NOT NULL on a table that may hold rows: the database refuses the statement
// where a row has no value in it, and the script stops half-way.
std::string added_required(std::string_view where) {
    return "adding " + std::string(where) +
           " as required stops the script where the table holds rows; add it as optional, fill "
           "it, then make it required";
}

std::string made_required(std::string_view where) {
    return "making " + std::string(where) +
           " required stops the script where a row holds no value in it; fill those rows first";
}

std::string rename_hint(std::string_view from, const std::string* to) {
    // Without a candidate the hint is empty, so callers can append it to their warning
    // unconditionally.
    if (to == nullptr)
        return {};
    return "; if " + std::string(from) + " became " + *to + ", edit the script to rename instead";
}

// Holds the state that the steps of the script share: the diff, the plans, and the record of what
// was dropped. It refers to the statements and tables of the caller, which must outlive it. run is
// meant to be called once, since assembling drains the stores and moves the warnings out.
class Planner {
  public:
    Planner(const Statements& statements, std::span<const TableInfo> from,
            std::span<const TableInfo> to, const PutAside& put_aside)
        : m_statements(statements),
          m_dialect(statements.dialect()),
          m_from(from),
          m_to(to),
          m_diff(compare(from, to)) {
        // Section::add writes through this pointer, so every section gets its store before any
        // step runs.
        for (Section* s : sections())
            s->text = put_aside();
        // try_emplace keeps the first table of a repeated name, the same one that compare takes.
        for (const TableInfo& t : from)
            m_old.try_emplace(t.table_name, &t);
        for (const TableInfo& t : to)
            m_new.try_emplace(t.table_name, &t);
        for (const TableInfo* t : m_diff.dropped)
            m_dropped_tables.insert(t->table_name);
        // All plans are complete before the first statement is written, because whether a foreign
        // key of one table can stay depends on the plan of the table that it references, which may
        // come later in the list.
        for (const TableChange& c : m_diff.changed)
            plan_table(c);
    }

    // The dropping step has to run first, since it fills m_dropped_keys and the plans'
    // dropped_indexes, which the later steps read. The order of the script itself is decided by
    // sections(), not by these calls.
    Migration run(const Revisions& revisions, const schema::Sink& out) {
        drop_keys_and_indexes();
        drop_tables();
        change_columns();
        add_primary_keys();
        create_tables();
        add_foreign_keys();
        change_comments();
        create_indexes();
        return assemble(revisions, out);
    }

  private:
    // Collects the columns in the way first, then derives from them which keys, checks and
    // defaults must go. Indexes are decided later, in drop_keys_and_indexes, from the same set.
    void plan_table(const TableChange& change) {
        TablePlan& plan = m_plans[change.to->table_name];
        plan.change = &change;
        for (const ColumnInfo& c : change.dropped_columns)
            plan.in_the_way.insert(c.name);
        for (const ColumnChange& c : change.changed_columns) {
            const ColumnPlan column = plan_column(m_dialect, c.from, c.to);
            plan.columns[c.to.name] = column;
            // A changed comment or default alone leaves the column's keys in place. A change of
            // nullability disturbs them only in a dialect that demands an unused column, and it is
            // judged with not_null, so membership in the primary key counts.
            const bool alters =
                column.method != Method::unchanged ||
                (m_dialect.altered_column_must_be_unused && not_null(c.from) != not_null(c.to));
            if (alters)
                plan.in_the_way.insert(c.to.name);
        }
        const std::vector<std::string>& old_key = change.from->primary_keys;
        // A key goes if it changed itself or if one of its columns is in the way: with an
        // unchanged key (A, B) and a new type for A, both this flag and primary_key_added become
        // true.
        plan.primary_key_dropped =
            !old_key.empty() &&
            (change.primary_key_changed ||
             std::any_of(old_key.begin(), old_key.end(),
                         [&](const std::string& c) { return plan.in_the_way.contains(c); }));
        plan.primary_key_added =
            !change.to->primary_keys.empty() && (plan.primary_key_dropped || old_key.empty());
        for (const UniqueKeyInfo& k : change.from->unique_keys) {
            // An unchanged key over a column in the way is listed too; add_primary_keys finds it
            // there and makes it again. The column list is remembered separately because foreign
            // keys refer to columns, not to the key's name.
            if (!holds(change.to->unique_keys, k) || plan.in_the_way_any(k.columns)) {
                plan.dropped_unique_keys.push_back(k);
                plan.dropped_unique_columns.insert(list_key(k.columns));
            }
        }
        for (const CheckInfo& k : change.from->checks) {
            if (!holds(change.to->checks, k) || plan.in_the_way.contains(k.column))
                plan.dropped_checks.push_back(k);
        }
        // A named default stands in the way of a change of its column, as a key does; PostgreSQL
        // refuses to cast a default to a new type (as a boolean's to an integer), so it goes
        // before the type changes and the new one comes after.
        for (const ColumnInfo& c : change.from->columns) {
            if (c.default_value.empty())
                continue;
            // The plan has entries for changed columns only, so the lookup fails for unchanged and
            // for dropped ones. A dropped column can still lose its named default through
            // in_the_way.
            const auto column = plan.columns.find(c.name);
            const bool retyped_in_place =
                column != plan.columns.end() && column->second.method == Method::in_place &&
                m_dialect.column_changes == generators::ColumnChangeForm::alter_type_using;
            if ((!c.default_name.empty() && plan.in_the_way.contains(c.name)) || retyped_in_place)
                plan.dropped_defaults.insert(c.name);
        }
    }

    // Returns nullptr for a table that did not change as well as for one that was added or
    // dropped, or that neither revision defines; callers that must tell these apart check the name
    // maps.
    const TablePlan* plan_of(const std::string& table) const {
        const auto found = m_plans.find(table);
        return found == m_plans.end() ? nullptr : &found->second;
    }

    // The table is part of the id because two tables may use the same key name; the NUL keeps the
    // two names from running into each other.
    static std::string key_id(std::string_view table, std::string_view name) {
        std::string id(table);
        id += '\0';
        id += name;
        return id;
    }

    // Whether what the deployed foreign key `key` references stays as it is.
    bool reference_stays(const ForeignKeyInfo& key) const {
        // A dropped table has no plan, so it must be ruled out before a missing plan is taken to
        // mean that nothing changes.
        if (m_dropped_tables.contains(key.reference_table))
            return false;
        const TablePlan* referenced = plan_of(key.reference_table);
        // Once the primary key goes, every foreign key to the table is treated as affected, even
        // one that references a unique key. Unique keys need the test by column list because one
        // may be dropped while its columns stay untouched, as when only its name changes.
        return referenced == nullptr ||
               (!referenced->primary_key_dropped &&
                !referenced->in_the_way_any(key.reference_columns) &&
                !referenced->dropped_unique_columns.contains(list_key(key.reference_columns)));
    }

    // Whether the deployed foreign key `key` of `table`, a table that both revisions hold, stays
    // as it is.
    bool keeps(const std::string& table, const ForeignKeyInfo& key) const {
        // A table without a plan has not changed, yet its foreign key can still have to go because
        // of the table it references.
        if (const TablePlan* own = plan_of(table)) {
            if (!holds(own->change->to->foreign_keys, key) || own->in_the_way_any(key.columns))
                return false;
        }
        return reference_stays(key);
    }

    // Works through all tables kind by kind rather than table by table: foreign keys go before the
    // unique and primary keys that they reference, which the database would otherwise refuse to
    // drop.
    void drop_keys_and_indexes() {
        Section& s = m_drops;
        s.heading =
            "-- Foreign keys, indexes and primary keys that change, or that stand in the way of a "
            "change, dropped first.\n";
        for (const TableInfo& t : m_from) {
            if (m_old.at(t.table_name) != &t)
                continue;
            const bool dropped = m_dropped_tables.contains(t.table_name);
            for (const ForeignKeyInfo& k : t.foreign_keys) {
                // A dropped table's keys go with it, but not before the primary keys that they
                // reference, nor before another dropped table.
                const bool drop = dropped ? k.reference_table != t.table_name && !reference_stays(k)
                                          : !keeps(t.table_name, k);
                if (!drop)
                    continue;
                s.add(m_statements.drop_constraint_statement(t.table_name, k.name));
                // Remembered so that add_foreign_keys restores a key that both revisions hold and
                // that was dropped only to clear the way.
                m_dropped_keys.insert(key_id(t.table_name, k.name));
            }
        }
        for (const TableChange& c : m_diff.changed) {
            TablePlan& plan = m_plans.at(c.to->table_name);
            for (const IndexInfo& i : c.from->indexes) {
                // An index that stays the same is still dropped when one of its columns is in the
                // way; recording its name makes create_indexes build it again.
                if (holds(c.to->indexes, i) && !plan.in_the_way_any(i.columns))
                    continue;
                s.add(m_statements.drop_index_statement(i));
                plan.dropped_indexes.insert(i.name);
            }
        }
        for (const TableChange& c : m_diff.changed) {
            const TablePlan& plan = m_plans.at(c.to->table_name);
            for (const UniqueKeyInfo& k : plan.dropped_unique_keys)
                s.add(m_statements.drop_constraint_statement(c.from->table_name, k.name));
            for (const CheckInfo& k : plan.dropped_checks)
                s.add(m_statements.drop_constraint_statement(c.from->table_name, k.name));
            for (const ColumnInfo& column : c.from->columns) {
                if (!plan.dropped_defaults.contains(column.name))
                    continue;
                // The default is removed by asking for a change to the same column without one.
                // Where the dialect has no such statement the result is empty, and add ignores it.
                ColumnInfo without = column;
                without.default_value.clear();
                without.default_name.clear();
                s.add(m_statements.change_default_statement(c.from->table_name, column, without)
                          .value_or(std::string()));
            }
        }
        // A loop of its own puts the primary keys last, after every foreign key and index
        // statement above.
        for (const TableChange& c : m_diff.changed) {
            if (m_plans.at(c.to->table_name).primary_key_dropped)
                s.add(m_statements.drop_constraint_statement(c.from->table_name,
                                                             c.from->primary_key_name));
        }
    }

    void drop_tables() {
        // Built once and shared by all the dropped tables, so the added tables' columns are hashed
        // and sorted a single time.
        const RenameIndex added(m_diff.added);
        for (const TableInfo* t : m_diff.dropped) {
            const TableInfo* renamed = added.likely_rename(*t);
            // The warning is added before the statement so that its comment line stands directly
            // above what it warns about.
            m_tables.warn("dropping the table " + t->table_name + " destroys every row in it" +
                          rename_hint(t->table_name, renamed ? &renamed->table_name : nullptr));
            m_tables.add(m_statements.drop_table_statement(t->table_name));
        }
    }

    // For each changed table, drops the columns that are gone, then walks the new definition in
    // its own order, adding or changing as it goes. Unchanged columns match neither branch and
    // yield nothing.
    void change_columns() {
        for (const TableChange& c : m_diff.changed) {
            const std::string& table = c.to->table_name;
            const TablePlan& plan = m_plans.at(table);
            for (const ColumnInfo& d : c.dropped_columns) {
                const ColumnInfo* renamed = likely_rename(d, c.added_columns);
                m_columns.warn("dropping the column " + qualified(table, d.name) +
                               " destroys its values" +
                               rename_hint(d.name, renamed ? &renamed->name : nullptr));
                m_columns.add(m_statements.drop_column_statement(table, d.name));
            }
            for (const ColumnInfo& column : c.to->columns) {
                if (holds(c.added_columns, column)) {
                    ColumnInfo added = column;
                    // The copy carries the effective NOT NULL: a primary key column is added as
                    // required even if its own definition says nullable, so it is fit for the key
                    // that add_primary_keys makes later.
                    added.nullable = !not_null(column);
                    // A default or an identity fills the rows that the table holds.
                    if (!added.nullable && added.default_value.empty() && !added.identity)
                        m_columns.warn(added_required(qualified(table, added.name)));
                    m_columns.add(m_statements.add_column_statement(table, added));
                    continue;
                }
                if (const ColumnChange* changed = changed_column(c, column.name)) {
                    // An identity goes before the column may become nullable, and comes once
                    // it is NOT NULL.
                    const Method method = plan.columns.at(column.name).method;
                    // Covers columns whose type stays as well as those that ALTER converts. A
                    // column made anew is added from its new definition, so it needs no separate
                    // change of identity or default.
                    const bool in_place = method != Method::rebuild && method != Method::replace;
                    const bool identity_changes =
                        in_place && changed->from.identity != changed->to.identity;
                    if (identity_changes && !changed->to.identity)
                        change_identity(table, changed->to);
                    change_column(c, plan, *changed);
                    if (identity_changes && changed->to.identity)
                        change_identity(table, changed->to);
                    // Comes after the type change, so that the new default is set on a column that
                    // already has its new type.
                    if (in_place)
                        change_default(table, plan, *changed);
                }
            }
        }
    }

    // Takes one of three routes: drop and add, rebuild by way of a spare column, or a single
    // ALTER. `to` is a copy whose nullable is overwritten with the effective value, because the
    // definition alone does not tell that a primary key makes the column required.
    void change_column(const TableChange& c, const TablePlan& plan, const ColumnChange& change) {
        const std::string& table = c.to->table_name;
        const ColumnInfo& from = change.from;
        ColumnInfo to = change.to;
        const ColumnPlan& column = plan.columns.at(to.name);
        const std::string where = qualified(table, to.name);
        const bool narrows = column.conversion == Conversion::narrowing;
        if (column.method == Method::replace) {
            m_columns.warn(where + " cannot be converted from " + from.type + " to " + to.type +
                           ": it is dropped and added again, which destroys its values");
            m_columns.add(m_statements.drop_column_statement(table, to.name));
            // The column is added with its final nullability, since there are no old values to
            // copy into it first.
            to.nullable = !not_null(change.to);
            if (!to.nullable)
                m_columns.warn(added_required(where));
            m_columns.add(m_statements.add_column_statement(table, to));
            return;
        }
        if (narrows && column.method != Method::unchanged) {
            m_columns.warn("changing " + where + " from " + from.type + " to " + to.type +
                           " may lose values: one that " + to.type +
                           " cannot hold is cut or stops the statement");
        }
        if (column.method == Method::rebuild) {
            m_columns.note(std::string(m_dialect.title) + " cannot change " + where + " from " +
                           from.type + " to " + to.type +
                           " in place: the column is made anew and its values copied over");
            const std::string spare = spare_column_name(c);
            // The new column must accept NULL at first, because existing rows have no value in it
            // until the copy. For AMOUNT: it is renamed to MORVANE_OLD, a nullable AMOUNT is
            // added, the values are cast across, MORVANE_OLD is dropped, and only then is AMOUNT
            // made NOT NULL if required.
            to.nullable = true;
            m_columns.add(m_statements.rename_column_statement(table, to.name, spare));
            m_columns.add(m_statements.add_column_statement(table, to));
            m_columns.add(m_statements.copy_column_statement(table, spare, to));
            m_columns.add(m_statements.drop_column_statement(table, spare));
            if (not_null(change.to)) {
                // If the old column was already required, every row had a value to copy, so the
                // warning is left out.
                if (!not_null(from))
                    m_columns.warn(made_required(where));
                to.nullable = false;
                m_columns.add(m_statements.alter_column_statements(
                    table, to, Statements::Alteration::nullability));
            }
            return;
        }
        // Where a dropped primary key takes its NOT NULL along, the column is as its own
        // definition says by now.
        bool current = not_null(from);
        // Take a key column that its own definition calls nullable. Once the key is gone, current
        // is false where the dialect does not leave NOT NULL behind: a target of true then needs
        // an ALTER, even if the key itself comes back, and a target of false needs none.
        if (plan.primary_key_dropped && from.primary_key && !m_dialect.primary_key_leaves_not_null)
            current = !from.nullable;
        const bool target = not_null(change.to);
        const bool type = column.method == Method::in_place;
        // Reached when only the comment, default or identity differs, or when the nullability is
        // already right; other steps handle those.
        if (!type && current == target)
            return;
        if (target && !current)
            m_columns.warn(made_required(where));
        to.nullable = !target;
        // The statement is told exactly what to alter: the nullability alone, the type alone when
        // the nullability already fits, or both together.
        const auto alteration = !type               ? Statements::Alteration::nullability
                                : current == target ? Statements::Alteration::type
                                                    : Statements::Alteration::type_and_nullability;
        m_columns.add(m_statements.alter_column_statements(table, to, alteration));
    }

    // Gives a column that stays its new default, where the dialect can.
    void change_default(const std::string& table, const TablePlan& plan,
                        const ColumnChange& change) {
        ColumnInfo from = change.from;
        // Describes the default that the database has at this point in the script. If it was
        // dropped ahead of a type change, an unchanged default "0" now compares as "" against "0"
        // and is set again, while a column that is to have none needs no further statement.
        if (plan.dropped_defaults.contains(from.name)) {
            from.default_value.clear();
            from.default_name.clear();
        }
        const ColumnInfo& to = change.to;
        if (from.default_value == to.default_value && from.default_name == to.default_name)
            return;
        // No value means that the dialect cannot change a default in place; the script then
        // carries a warning instead of a statement.
        if (const std::optional<std::string> s =
                m_statements.change_default_statement(table, from, to)) {
            m_columns.add(*s);
            return;
        }
        m_columns.warn(std::string(m_dialect.title) + " cannot give the existing column " +
                       qualified(table, to.name) +
                       (from.default_value.empty() ? " a default" : " another default") +
                       ": the script leaves it as it is; make the column anew to change it");
    }

    // Makes a column an identity column or a plain one, where the dialect can.
    void change_identity(const std::string& table, const ColumnInfo& to) {
        // Here an empty string, not a missing value, says that the dialect has no statement for
        // the change.
        const std::string statement = m_statements.change_identity_statement(table, to);
        if (!statement.empty()) {
            m_columns.add(statement);
            return;
        }
        m_columns.warn(std::string(m_dialect.title) + " cannot make the existing column " +
                       qualified(table, to.name) +
                       (to.identity ? " an identity column" : " a plain column again") +
                       ": the script leaves it as it is; make the column anew to change it");
    }

    // The primary keys, then the unique keys, before any foreign key that may reference them.
    void add_primary_keys() {
        // Primary keys of all tables come before any unique key or check, hence the separate
        // loops.
        for (const TableChange& c : m_diff.changed) {
            if (m_plans.at(c.to->table_name).primary_key_added)
                m_keys.add(m_statements.add_primary_key_statement(*c.to));
        }
        for (const TableChange& c : m_diff.changed) {
            const TablePlan& plan = m_plans.at(c.to->table_name);
            for (const UniqueKeyInfo& k : c.to->unique_keys) {
                // The second test restores a key that did not change but was dropped to clear the
                // way; the checks below follow the same rule.
                if (!holds(c.from->unique_keys, k) || holds(plan.dropped_unique_keys, k))
                    m_keys.add(m_statements.add_unique_key_statement(c.to->table_name, k));
            }
            for (const CheckInfo& k : c.to->checks) {
                if (!holds(c.from->checks, k) || holds(plan.dropped_checks, k))
                    m_keys.add(m_statements.add_check_statement(c.to->table_name, k));
            }
        }
    }

    // A foreign key that the script adds after the tables exist: to a table of the project, or
    // else last.
    void add_key(const TableInfo& table, const ForeignKeyInfo& key) {
        // m_new knows every table of the new revision, changed or not. A key to any other table
        // goes to the section that sections() puts last, so the rest of the script comes before a
        // statement that depends on a table the project does not define.
        Section& s = m_new.contains(key.reference_table) ? m_foreign_keys : m_outside;
        s.add(m_statements.add_foreign_key_statement(table, key));
    }

    void create_tables() {
        const std::vector<const TableInfo*>& added = m_diff.added;
        // Gathers the tables that deployed foreign keys reference but the deployed revision does
        // not define. Such a table may already exist in the database, although the comparison sees
        // it as new.
        Names outside_references;
        for (const TableInfo& t : m_from) {
            for (const ForeignKeyInfo& k : t.foreign_keys) {
                if (!m_old.contains(k.reference_table))
                    outside_references.insert(k.reference_table);
            }
        }
        // The nodes are in the order of `added`, so a position returned in the creation order is
        // also an index into `added`.
        std::vector<schema::TableNode> nodes;
        nodes.reserve(added.size());
        for (const TableInfo* t : added)
            nodes.push_back(schema::table_node(t->table_name, t->foreign_keys));
        const schema::CreationOrder order = schema::creation_order(nodes);
        for (std::size_t position : order.tables) {
            const TableInfo& t = *added[position];
            std::vector<ForeignKeyInfo> in_table;
            for (std::size_t k = 0; k < t.foreign_keys.size(); ++k) {
                const ForeignKeyInfo& key = t.foreign_keys[k];
                // The places run parallel to the table's foreign keys: first by the table's
                // position in `added`, then by the key's index.
                const schema::KeyPlace place = order.keys[position][k];
                // Among the new tables alone, a table that both revisions hold is outside; it
                // exists, with its primary key, by now.
                if (place == schema::KeyPlace::in_table ||
                    (place == schema::KeyPlace::outside_project &&
                     m_new.contains(key.reference_table))) {
                    // These keys are written inside CREATE TABLE; the rest are left to add_key,
                    // which adds them after all the tables exist.
                    in_table.push_back(key);
                } else {
                    add_key(t, key);
                }
            }
            if (outside_references.contains(t.table_name)) {
                m_created.warn("foreign keys of the deployed revision reference " + t.table_name +
                               ", a table that it did not define: where that table exists, "
                               "this CREATE TABLE fails; drop the table first or the statement");
            }
            m_created.add(m_statements.create_table_statement(t, in_table));
        }
    }

    // Covers the tables that both revisions hold, since create_tables has already placed the keys
    // of added ones. It visits unchanged tables too, because one of their keys may have been
    // dropped when the referenced table changed.
    void add_foreign_keys() {
        for (const TableInfo& t : m_to) {
            const auto old = m_old.find(t.table_name);
            if (m_new.at(t.table_name) != &t || old == m_old.end())
                continue;
            for (const ForeignKeyInfo& k : t.foreign_keys) {
                if (!holds(old->second->foreign_keys, k) ||
                    m_dropped_keys.contains(key_id(t.table_name, k.name)))
                    add_key(t, k);
            }
        }
    }

    // Calls `added` with each table that the new revision adds and `changed` with each that it
    // changes and its plan, in the order of the new revision.
    template <class Added, class Changed>
    void for_each_new_table(Added added, Changed changed) const {
        // An unchanged table reaches neither callback: it has no plan, and the old revision holds
        // it.
        for (const TableInfo& t : m_to) {
            if (m_new.at(t.table_name) != &t)
                continue;
            if (const TablePlan* plan = plan_of(t.table_name)) {
                changed(t, *plan);
            } else if (!m_old.contains(t.table_name)) {
                added(t);
            }
        }
    }

    void change_comments() {
        m_comments.heading = m_statements.comment_preamble();
        for_each_new_table(
            [&](const TableInfo& t) { m_comments.add(m_statements.comment_statements(t)); },
            [&](const TableInfo& t, const TablePlan& plan) {
                const TableChange& c = *plan.change;
                // A null column name stands for the comment of the table itself.
                m_comments.add(m_statements.change_comment_statement(t.table_name, nullptr,
                                                                     c.from->comment, t.comment));
                for (const ColumnInfo& column : t.columns) {
                    // Stays empty for an added column and for one made anew, so their whole
                    // comment counts as new. An unchanged column passes the same text as old and
                    // new.
                    std::string_view old_comment;
                    if (const ColumnChange* changed = changed_column(c, column.name)) {
                        // A column made anew has no comment yet.
                        const Method method = plan.columns.at(column.name).method;
                        if (method != Method::rebuild && method != Method::replace)
                            old_comment = changed->from.comment;
                    } else if (!holds(c.added_columns, column)) {
                        old_comment = column.comment;
                    }
                    m_comments.add(m_statements.change_comment_statement(
                        t.table_name, &column.name, old_comment, column.comment));
                }
            });
    }

    void create_indexes() {
        for_each_new_table(
            [&](const TableInfo& t) { m_indexes.add(m_statements.index_statements(t)); },
            [&](const TableInfo& t, const TablePlan& plan) {
                for (const IndexInfo& i : t.indexes) {
                    // Creates an index that is new or differs, and also one that
                    // drop_keys_and_indexes removed only because of its columns.
                    if (!holds(plan.change->from->indexes, i) ||
                        plan.dropped_indexes.contains(i.name))
                        m_indexes.add(m_statements.create_index_statement(i));
                }
            });
    }

    // The sections in the order of the script.
    std::array<Section*, 9> sections() {
        // This order is the order of the script: keys before the tables whose foreign keys may
        // need them, and foreign keys after the tables. The constructor takes its list from here
        // too, so a section missing from the array would have no store and would not be written.
        return {&m_drops,        &m_tables,   &m_columns, &m_keys,   &m_created,
                &m_foreign_keys, &m_comments, &m_indexes, &m_outside};
    }

    // Writes the header and the sections to `out` and turns the warnings' line numbers from counts
    // within a section into lines of the script. A running count of lines makes this possible
    // without keeping the text.
    Migration assemble(const Revisions& revisions, const schema::Sink& out) {
        Migration m;
        // The names end up in comment lines, where a line break would end the comment and leave
        // the rest to be read as SQL.
        const std::string deployed = text::one_line(revisions.deployed);
        const std::string project = text::one_line(revisions.project);
        const std::string from =
            revisions.live_schema.empty()
                ? "the schema that the install script of \"" + deployed + "\" made"
                : text::one_line(revisions.live_schema);
        std::string header = "-- Migration for " + std::string(m_dialect.key) +
                             ", written by morvane, from " + from + " to that of \"" + project +
                             "\". Review it before it runs.\n";
        if (m_diff.empty()) {
            const std::string deployed_schema =
                revisions.live_schema.empty() ? "the schema of \"" + deployed + "\"" : from;
            header += "-- Nothing differs: " + deployed_schema + " is already that of \"" +
                      project + "\".\n";
        } else {
            header += "-- Tables added: " + std::to_string(m_diff.added.size()) +
                      ". Tables dropped: " + std::to_string(m_diff.dropped.size()) +
                      ". Tables changed: " + std::to_string(m_diff.changed.size()) + ".\n";
        }
        out(header);
        m_outside.heading = schema::k_outside_project_heading;
        std::size_t lines = line_count(header);
        for (Section* s : sections()) {
            // A warning also adds its own comment line, so a section without bytes has no warnings
            // that could be lost here.
            if (s->bytes == 0)
                continue;
            out("\n");
            out(s->heading);
            lines += 1 + line_count(s->heading);
            for (Warning& w : s->warnings)
                m.warnings.push_back({lines + w.line, std::move(w.message)});
            s->text->drain(out);
            // Added only after the warnings are placed, since they count from the first line of
            // the section's text.
            lines += s->lines;
        }
        m.tables_added = m_diff.added.size();
        m.tables_dropped = m_diff.dropped.size();
        for (const TableChange& c : m_diff.changed)
            m.changed_tables.push_back(c.to->table_name);
        return m;
    }

    const Statements& m_statements;
    const Dialect& m_dialect;
    std::span<const TableInfo> m_from, m_to;
    // Declared after the spans but built from the constructor's parameters. Plans point into its
    // changes, so it stays untouched once they are made.
    SchemaDiff m_diff;
    // The keys are views of the table names in the caller's spans.
    std::unordered_map<std::string_view, const TableInfo*> m_old, m_new;  // the first by name
    Names m_dropped_tables;
    std::unordered_map<std::string, TablePlan> m_plans;  // of the changed tables
    Names m_dropped_keys;                                // key_id of each foreign key dropped
    Section m_drops, m_tables, m_columns, m_keys, m_created, m_foreign_keys, m_comments, m_indexes,
        m_outside;
};

}  // namespace

// Calls put_aside once for every section, then sends the finished script to `out` piece by piece.
// The returned Migration has the counts and warnings but not the script text.
Migration migration_script(const Statements& statements, std::span<const TableInfo> from,
                           std::span<const TableInfo> to, const Revisions& revisions,
                           const schema::Sink& out, const PutAside& put_aside) {
    return Planner(statements, from, to, put_aside).run(revisions, out);
}

// Runs the other overload with stores and a sink in memory, for a caller that wants the whole
// script as one string.
Migration migration_script(const Statements& statements, std::span<const TableInfo> from,
                           std::span<const TableInfo> to, const Revisions& revisions) {
    std::string script;
    Migration m = migration_script(
        statements, from, to, revisions, [&](std::string_view text) { script += text; },
        [] { return std::make_unique<Held>(); });
    // Set after the call, when the sink has received everything.
    m.script = std::move(script);
    return m;
}

}  // namespace morvane::migrate
