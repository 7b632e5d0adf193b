/*
 * Turns a model's logical names into the table, column, constraint and index names that scripts
 * use. The work runs through names(): it settles the table and column names first, because the
 * constraint and index names are built from them, then names the keys, the checks and defaults,
 * and last the model's own indexes. The helpers above it pair an identifier with the place its
 * logical name was written, so that an identifier which would need quotes ends in an Error
 * pointing there. Numbers that tell repeated names apart come from sets local to one call, so they
 * start afresh for each model.
 */
#include "generators/naming.hpp"

#include <algorithm>
#include <unordered_set>

#include "error.hpp"
#include "parser/text_field.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

namespace {

// The logical names of a relationship's columns after check_text_fields, each with the value it
// is written in: "id" when they are left out.
std::vector<const yaml::Value*> column_names(const yaml::Value& names) {
    // Static because the result holds pointers: they lead to this value or into `names`, which
    // must therefore outlive the result. An empty list gives no columns; "id" stands in only for a
    // null or an empty scalar.
    static const yaml::Value k_id = yaml::Value::make_text("id");
    std::vector<const yaml::Value*> out;
    if (names.is_sequence()) {
        for (const yaml::Value& name : *names.items)
            out.push_back(&name);
    } else {
        out.push_back(names.is_null() || names.scalar.empty() ? &k_id : &names);
    }
    return out;
}

std::string joined(const std::vector<std::string>& words, char separator) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty())
            out += separator;
        out += w;
    }
    return out;
}

// Where a message points: the name's line and column, or the number of its attribute or
// relationship when it has none (a default, or a model made in code).
struct Where {
    // A reference, so the mark must outlive this object; names() binds it to marks held by the
    // model.
    const yaml::Mark& mark;
    std::string_view item = {};
    std::size_t index = 0;
};

// Where a value is written, or where its attribute or relationship starts when the file leaves the
// key out.
const yaml::Mark& mark_of(const yaml::Value& value, const yaml::Mark& entry) {
    return value.mark.line != 0 ? value.mark : entry;
}

// Gives a prefix only when there is no line to report and an item is set. The index counts from 0
// and the message from 1, so "attribute" with index 2 gives "attribute 3: ". The entity name sets
// no item and gets no prefix.
std::string position(const Where& where) {
    if (where.mark.line != 0 || where.item.empty())
        return {};
    return std::string(where.item) + " " + std::to_string(where.index + 1) + ": ";
}

// The Error of Naming's header, for an identifier with a `problem`.
[[noreturn]] void refuse(const Where& where, std::string_view subject, std::string_view kind,
                         std::string_view identifier, std::string_view problem,
                         std::string_view fix) {
    std::string message = position(where);
    message += subject;
    // An empty identifier has nothing to display, so this wording leaves out both the identifier
    // and `problem`.
    if (identifier.empty()) {
        message += " becomes an empty ";
        message += kind;
        message += " name, which no database accepts; ";
    } else {
        message += " becomes the ";
        message += kind;
        message += ' ';
        message += text::escape_for_message(identifier);
        message += ", which no database accepts without quotes: ";
        message += problem;
        message += "; ";
    }
    message += fix;
    throw Error(message, {}, where.mark.line, where.mark.column);
}

// For an identifier made from a logical name: `what` is "the attribute name" and the like.
void require_unquoted(std::string_view identifier, std::string_view kind, std::string_view what,
                      std::string_view name, const Where& where, std::string_view fix) {
    // An empty problem means that the identifier can stand without quotes. Otherwise the message
    // starts from the logical name, which is what the user can find in the model, and goes on to
    // the identifier made from it.
    const std::string problem = unquoted_identifier_problem(identifier);
    if (!problem.empty())
        refuse(where, std::string(what) + " " + text::quoted(name), kind, identifier, problem, fix);
}

// For a constraint or index name: its table identifiers passed, so the naming standard is to blame.
void require_unquoted_name(std::string_view name, std::string_view kind, std::string_view section,
                           std::string_view table, const Where& where) {
    const std::string problem = unquoted_identifier_problem(name);
    if (!problem.empty()) {
        refuse(where,
               "the table " + text::escape_for_message(table) + ", with the naming standard's " +
                   std::string(section) + " prefix and suffix,",
               kind, name, problem,
               "change the " + std::string(section) + " prefix or suffix in the naming standard");
    }
}

constexpr std::string_view k_fix_entity = "rename the entity or give it an abbreviation";
constexpr std::string_view k_fix_attribute = "rename the attribute or give it an abbreviation";

// read_delete_rule turns a position here into a DeleteRule by adding 1, so the order must stay
// that of the enum, with DeleteRule::none before the first word. A word added or moved here
// without the enum would silently select another rule.
constexpr std::string_view k_delete_rule_words[] = {"no action", "restrict", "cascade", "set null",
                                                    "set default"};

}  // namespace

std::span<const std::string_view> delete_rule_words() {
    return k_delete_rule_words;
}

// Keeps "left out" (DeleteRule::none) apart from "not understood" (nullopt), so a caller can
// report the second.
std::optional<DeleteRule> read_delete_rule(const yaml::Value& written) {
    if (written.is_null())
        return DeleteRule::none;
    if (!written.is_text())
        return std::nullopt;
    std::string words = text::ascii_lower(written.scalar);
    // "SET_NULL" is lowered to "set_null", becomes "set null" here and matches at position 3,
    // giving the DeleteRule of value 4. Blanks are not trimmed or merged, so two blanks between
    // the words do not match.
    std::replace(words.begin(), words.end(), '_', ' ');
    for (std::size_t i = 0; i < std::size(k_delete_rule_words); ++i) {
        if (words == k_delete_rule_words[i])
            return static_cast<DeleteRule>(i + 1);
    }
    return std::nullopt;
}

Naming::Naming(const text::OrderedMap& abbreviations, const NamingStandard& naming)
    : m_standard(naming), m_terms(abbreviations) {
    // "id" goes through the same terms as written names, so a relationship that leaves its
    // attribute out gets the same column as one that writes "id".
    m_default_column = format_identifier("id", m_terms);
}

// Stops at the first identifier that is refused, so a caller gets either a full set of names or an
// Error. The steps depend on their order: t.columns must be filled, one entry per attribute,
// before the unique keys, checks and defaults read it by index.
TableNames Naming::names(const parser::LogicalModel& model) const {
    // First, so that a field that is not text fails alike whatever else is wrong.
    parser::check_text_fields(model, {.columns = true});
    const NamingStandard& s = m_standard;
    TableNames t;
    t.table_name = format_identifier(model.entity_name, m_terms);
    const std::string& table = t.table_name;
    const Where entity{model.entity_mark};
    require_unquoted(table, "table", "the entity name", model.entity_name, entity, k_fix_entity);

    t.columns.reserve(model.attributes.size());
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const std::string& column =
            t.columns.emplace_back(format_identifier(a.name.scalar, m_terms));
        require_unquoted(column, "column", "the attribute name", a.name.scalar,
                         {mark_of(a.name, a.mark), "attribute", i}, k_fix_attribute);
        if (a.primary_key)
            t.primary_keys.push_back(column);
    }
    // Without a primary-key attribute the constraint name stays empty.
    if (!t.primary_keys.empty()) {
        t.primary_key_name =
            build_constraint_name(s.primary_key.prefix, s.primary_key.suffix, table);
        require_unquoted_name(t.primary_key_name, "primary-key name", "primary_key", table, entity);
    }

    // Two relationships to one entity would give two constraints and two indexes of one name,
    // which every database rejects; later ones are numbered instead. The test is on the final
    // foreign-key name, and an index name repeats exactly when its foreign-key name does, since
    // both put fixed texts around the same base.
    std::unordered_set<std::string> taken;
    t.foreign_keys.reserve(model.relationships.size());
    t.indexes.reserve(model.relationships.size());
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        ForeignKeyInfo k;
        k.reference_table = format_identifier(r.entity.scalar, m_terms);
        const Where at_entity{mark_of(r.entity, r.mark), "relationship", i};
        require_unquoted(k.reference_table, "table", "the related entity", r.entity.scalar,
                         at_entity, k_fix_entity);
        k.columns = format_columns(r.source_attribute, r.mark, i, "source_attribute");
        k.reference_columns = format_columns(r.target_attribute, r.mark, i, "target_attribute");
        k.on_delete = read_delete_rule(r.on_delete).value_or(DeleteRule::none);
        // CUSTOMER referring to COUNTRY gives CUSTOMER_COUNTRY, and the role "billing" makes it
        // CUSTOMER_COUNTRY_BILLING. The role is checked by itself first, so that an error blames
        // the role and not the naming standard.
        std::string base = table + '_' + k.reference_table;
        if (r.role.is_text() && !r.role.scalar.empty()) {
            const std::string role = format_identifier(r.role.scalar, m_terms);
            require_unquoted(role, "name part", "the role", r.role.scalar,
                             {mark_of(r.role, r.mark), "relationship", i},
                             "rename the role or give it an abbreviation");
            base += '_';
            base += role;
        }
        k.name = build_constraint_name(s.foreign_key.prefix, s.foreign_key.suffix, base);
        // Remembers where the unnumbered base ends, so each try replaces the last number: a third
        // relationship gets CUSTOMER_COUNTRY_3, not CUSTOMER_COUNTRY_2_3. Testing each candidate
        // also covers a table that is itself called COUNTRY_2, whose key may already hold the name
        // ending in "_2".
        const std::size_t plain_size = base.size();
        for (std::size_t n = 2; taken.contains(k.name); ++n) {
            base.resize(plain_size);
            base += '_';
            base += std::to_string(n);
            k.name = build_constraint_name(s.foreign_key.prefix, s.foreign_key.suffix, base);
        }
        // Built after the loop, from the base with its number, so that the index carries the same
        // number as its key. It copies the columns, so it must also come before `k` is moved away.
        IndexInfo index{build_constraint_name(s.index.prefix, s.index.suffix, base), table,
                        k.columns};
        require_unquoted_name(k.name, "foreign-key name", "foreign_key", table, at_entity);
        require_unquoted_name(index.name, "index name", "index", table, at_entity);
        taken.insert(k.name);
        t.foreign_keys.push_back(std::move(k));
        t.indexes.push_back(std::move(index));
    }

    // The unique keys of single attributes, then those of the model, named after their columns;
    // a name that repeats an earlier one is numbered as the foreign keys are.
    std::unordered_set<std::string> unique_names;
    // Takes the columns by value and moves them into the key, which is why the base is joined from
    // them first. A second key on EMAIL in CUSTOMER finds UQ_CUSTOMER_EMAIL taken and becomes
    // UQ_CUSTOMER_EMAIL_2.
    const auto add_unique = [&](std::vector<std::string> columns, const Where& where) {
        std::string base = table + '_' + joined(columns, '_');
        UniqueKeyInfo key{build_constraint_name(s.unique_key.prefix, s.unique_key.suffix, base),
                          std::move(columns)};
        for (std::size_t n = 2; unique_names.contains(key.name); ++n) {
            key.name = build_constraint_name(s.unique_key.prefix, s.unique_key.suffix,
                                             base + '_' + std::to_string(n));
        }
        require_unquoted_name(key.name, "unique-key name", "unique_key", table, where);
        unique_names.insert(key.name);
        t.unique_keys.push_back(std::move(key));
    };
    // Keys of single attributes come first and so keep the plain name; a key in the model's list
    // that repeats one gets the number.
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        if (a.unique)
            add_unique({t.columns[i]}, {mark_of(a.name, a.mark), "attribute", i});
    }
    if (model.unique.is_sequence()) {
        for (std::size_t i = 0; i < model.unique.items->size(); ++i) {
            const yaml::Value& entry = (*model.unique.items)[i];
            std::vector<std::string> columns;
            for (const yaml::Value* name : column_names(entry)) {
                std::string& column =
                    columns.emplace_back(format_identifier(name->scalar, m_terms));
                require_unquoted(column, "column", "the unique key's attribute", name->scalar,
                                 {mark_of(*name, entry.mark), "unique key", i}, k_fix_attribute);
            }
            add_unique(std::move(columns), {entry.mark, "unique key", i});
        }
    }

    // The check constraints of allowed values and the default constraints, after their columns.
    t.check_names.resize(model.attributes.size());
    // Both lists run parallel to the attributes. An empty string marks an attribute without that
    // constraint, so entries must not be skipped or removed.
    t.default_names.resize(model.attributes.size());
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        const Where at{mark_of(a.name, a.mark), "attribute", i};
        const std::string base = table + '_' + t.columns[i];
        if (!a.allowed_values.is_null()) {
            t.check_names[i] = build_constraint_name(s.check.prefix, s.check.suffix, base);
            require_unquoted_name(t.check_names[i], "check-constraint name", "check", table, at);
        }
        if (!a.default_value.is_null()) {
            t.default_names[i] =
                build_constraint_name(s.default_value.prefix, s.default_value.suffix, base);
            require_unquoted_name(t.default_names[i], "default-constraint name", "default", table,
                                  at);
        }
    }

    // The model's own indexes, after those of the relationships, named after their columns.
    if (model.indexes.is_sequence()) {
        // Starts with the relationships' index names, since both kinds share one prefix and
        // suffix. In CUSTOMER, an index on the column COUNTRY would be IX_CUSTOMER_COUNTRY, just
        // as the index of a relationship to COUNTRY is, so it becomes IX_CUSTOMER_COUNTRY_2.
        std::unordered_set<std::string> index_names;
        for (const IndexInfo& i : t.indexes)
            index_names.insert(i.name);
        for (std::size_t i = 0; i < model.indexes.items->size(); ++i) {
            const yaml::Value& entry = (*model.indexes.items)[i];
            const yaml::Value& names = entry.is_mapping() ? *entry.find("columns") : entry;
            // Only the mapping form can ask for a unique index; a bare name or list gives a plain
            // one, as does a mapping without this key.
            const yaml::Value* unique = entry.is_mapping() ? entry.find("unique") : nullptr;
            // The name stays empty until the columns are known, because it is built from them.
            IndexInfo index{{}, table, {}, unique != nullptr && yaml::is_truthy(*unique)};
            for (const yaml::Value* name : column_names(names)) {
                std::string& column =
                    index.columns.emplace_back(format_identifier(name->scalar, m_terms));
                require_unquoted(column, "column", "the index's attribute", name->scalar,
                                 {mark_of(*name, entry.mark), "index", i}, k_fix_attribute);
            }
            const std::string base = table + '_' + joined(index.columns, '_');
            index.name = build_constraint_name(s.index.prefix, s.index.suffix, base);
            for (std::size_t n = 2; index_names.contains(index.name); ++n) {
                index.name = build_constraint_name(s.index.prefix, s.index.suffix,
                                                   base + '_' + std::to_string(n));
            }
            require_unquoted_name(index.name, "index name", "index", table,
                                  {entry.mark, "index", i});
            index_names.insert(index.name);
            t.indexes.push_back(std::move(index));
        }
    }
    return t;
}

std::vector<std::string> Naming::format_columns(const yaml::Value& names, const yaml::Mark& entry,
                                                std::size_t index, std::string_view field) const {
    std::vector<std::string> columns;
    // The list test comes first so that a list is not mistaken for a left-out value. A null or
    // empty scalar takes the column prepared in the constructor instead of formatting "id" again.
    if (!names.is_sequence() && (names.is_null() || names.scalar.empty())) {
        columns.push_back(m_default_column);
        return columns;
    }
    for (const yaml::Value* name : column_names(names)) {
        std::string& column = columns.emplace_back(format_identifier(name->scalar, m_terms));
        require_unquoted(column, "column", "the " + std::string(field), name->scalar,
                         {mark_of(*name, entry), "relationship", index}, k_fix_attribute);
    }
    return columns;
}

}  // namespace morvane::generators
