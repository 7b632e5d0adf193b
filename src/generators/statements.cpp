/*
 * Renders SQL text from plain records, with the differences between databases read from a Dialect
 * profile. A logical model first goes through table, which settles types, literals, checks and
 * indexes into a TableInfo; the rendering methods then work from that record and not from the
 * model. The append_ helpers write fragments without a final semicolon, shared by CREATE TABLE and
 * ALTER TABLE, so that both spell a column or constraint alike. A name that stands as an
 * identifier is written as given, unquoted, so it must already be valid in the dialect. The
 * methods only return text, and no call changes the object.
 */
#include "generators/statements.hpp"

#include <unordered_set>

#include "generators/literal.hpp"

namespace morvane::generators {

namespace {

// The text of a description; nullptr when there is no comment to write (null or empty).
const std::string* comment_of(const yaml::Value& description) {
    return description.is_text() && !description.scalar.empty() ? &description.scalar : nullptr;
}

// Serves literals as well as column names: append_check passes values that are already written as
// SQL.
void append_list(std::string& out, const std::vector<std::string>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += columns[i];
    }
}

// A column list as one key, for telling lists apart.
std::string list_key(const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns) {
        out += c;
        // The NUL after each name keeps the borders visible: the lists (a, bc) and (ab, c) would
        // otherwise both join to "abc". Order counts too, so (a, b) and (b, a) give different
        // keys.
        out += '\0';
    }
    return out;
}

// The two column lists are matched by position in SQL, so neither may be reordered without the
// other.
void append_foreign_key(std::string& out, const ForeignKeyInfo& k, const Dialect& dialect) {
    out += "CONSTRAINT ";
    out += k.name;
    out += " FOREIGN KEY (";
    append_list(out, k.columns);
    out += ") REFERENCES ";
    out += k.reference_table;
    out += '(';
    append_list(out, k.reference_columns);
    out += ')';
    // A null form writes nothing after the reference list. The clause is appended without a
    // separator, so its text has to bring its own leading space.
    if (const DeleteRuleForm* rule = delete_rule_form(dialect, k.on_delete))
        out += rule->clause;
}

// Needs at least one value, since an empty list would give IN (). The values are written as they
// come, quotes included: column state with 'A' and 'B' ends in CHECK (state IN ('A', 'B')).
void append_check(std::string& out, const CheckInfo& c) {
    out += "CONSTRAINT ";
    out += c.name;
    out += " CHECK (";
    out += c.column;
    out += " IN (";
    append_list(out, c.values);
    out += "))";
}

void append_unique_key(std::string& out, const UniqueKeyInfo& k) {
    out += "CONSTRAINT ";
    out += k.name;
    out += " UNIQUE (";
    append_list(out, k.columns);
    out += ')';
}

}  // namespace

// Keeps the address of `dialect`, which must therefore outlive this object and its copies. A null
// `standard` leaves m_types null, and column_type then goes straight to the dialect's type map.
Statements::Statements(const Dialect& dialect, const std::shared_ptr<const TypeStandard>& standard,
                       Version target)
    : m_dialect(&dialect) {
    if (standard)
        m_types = std::make_shared<const ColumnTypes>(standard, dialect, target);
}

std::string Statements::column_type(const parser::Attribute& attribute) const {
    if (m_types) {
        if (std::optional<ColumnTypes::Resolved> r = m_types->resolve(attribute))
            return std::move(r->type);
    }
    return std::string(physical_type(*m_dialect, attribute.type));
}

// The lists in `names` run parallel to model.attributes and are read by the same position i
// without a bounds test, so `names` must come from this very model.
TableInfo Statements::table(const parser::LogicalModel& model, const TableNames& names) const {
    TableInfo t;
    t.table_name = names.table_name;
    t.columns.reserve(model.attributes.size());
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        // An identity column is never nullable, even when its attribute is not marked required.
        // The reference c holds only until the next emplace_back, so it must not be kept beyond
        // this pass of the loop.
        ColumnInfo& c = t.columns.emplace_back(
            ColumnInfo{names.columns[i], column_type(a),
                       !a.required && !a.identity, a.primary_key});
        c.identity = a.identity;
        // A value that does not fit the column is left out; the check reports it.
        if (!a.default_value.is_null() && !a.identity) {
            // The literal is written for the physical type, so c.type must be settled before this
            // call.
            Literal value =
                column_literal(*m_dialect, c.type, a.default_value, ValueUse::default_value);
            if (!value.text.empty()) {
                // The name is set only together with a value: append_column_definition looks at
                // default_name only after it has found a default.
                c.default_value = std::move(value.text);
                if (m_dialect->named_defaults)
                    c.default_name = names.default_names[i];
            }
        }
        // Values without a literal are skipped one by one. If the second of three values gives an
        // empty text, the check lists the first and the third; if all three do, no check is added,
        // because IN () is not valid SQL.
        if (a.allowed_values.is_sequence()) {
            CheckInfo check{names.check_names[i], c.name, {}};
            for (const yaml::Value& v : *a.allowed_values.items) {
                Literal value = column_literal(*m_dialect, c.type, v, ValueUse::allowed_value);
                if (!value.text.empty())
                    check.values.push_back(std::move(value.text));
            }
            if (!check.values.empty())
                t.checks.push_back(std::move(check));
        }
        if (const std::string* d = comment_of(a.description))
            c.comment = *d;
    }
    t.primary_keys = names.primary_keys;
    t.foreign_keys = names.foreign_keys;
    t.unique_keys = names.unique_keys;
    t.indexes = created_indexes(names);
    t.primary_key_name = names.primary_key_name;
    if (const std::string* d = comment_of(model.description))
        t.comment = *d;
    return t;
}

// Under every_relationship the list passes through untouched, duplicates included. Under the
// remaining rule an index is kept only if its exact column list, in the same order, is not yet
// covered.
std::vector<IndexInfo> Statements::created_indexes(const TableNames& names) const {
    if (m_dialect->indexes == IndexRule::every_relationship)
        return names.indexes;
    std::vector<IndexInfo> indexes;
    if (m_dialect->indexes == IndexRule::none)
        return indexes;
    // The column lists that the primary key, a unique key or an earlier index covers.
    std::unordered_set<std::string> covered;
    // A table without a key inserts the empty key here, which matches no index that has columns.
    covered.insert(list_key(names.primary_keys));
    for (const UniqueKeyInfo& k : names.unique_keys)
        covered.insert(list_key(k.columns));
    for (const IndexInfo& i : names.indexes) {
        // The insert both tests and records: second is false for a list already covered. With
        // primary key (id) and indexes on (id), (a, b), (a, b) and (b, a), the third and... only
        // the first (a, b) and (b, a) remain.
        if (covered.insert(list_key(i.columns)).second)
            indexes.push_back(i);
    }
    return indexes;
}

std::string Statements::script(const TableInfo& table) const {
    std::string out = create_table_statement(table, table.foreign_keys);
    // Built before anything is appended, so that the preamble is written only when a comment
    // statement follows it.
    const std::string comments = comment_statements(table);
    if (!comments.empty()) {
        out += comment_preamble();
        out += comments;
    }
    out += index_statements(table);
    return out;
}

// Which foreign keys go inline is the caller's choice. Any left out, for example because two
// tables refer to each other, can follow through add_foreign_key_statement once both tables exist.
std::string Statements::create_table_statement(const TableInfo& table,
                                               std::span<const ForeignKeyInfo> foreign_keys) const {
    std::string out = "CREATE TABLE ";
    out += table.table_name;
    out += " (\n";
    bool first = true;
    // Puts the comma before each line but the first, so the body never ends in one, whichever of
    // the groups below are empty.
    const auto begin_body_line = [&] {
        if (!first)
            out += ",\n";
        first = false;
        out += "    ";
    };
    for (const ColumnInfo& c : table.columns) {
        begin_body_line();
        append_column_definition(out, c);
    }
    // Without key columns the constraint is skipped as a whole; primary_key_name is empty in that
    // case.
    if (!table.primary_keys.empty()) {
        begin_body_line();
        out += "CONSTRAINT ";
        out += table.primary_key_name;
        out += " PRIMARY KEY (";
        append_list(out, table.primary_keys);
        out += ')';
    }
    for (const UniqueKeyInfo& k : table.unique_keys) {
        begin_body_line();
        append_unique_key(out, k);
    }
    for (const CheckInfo& c : table.checks) {
        begin_body_line();
        append_check(out, c);
    }
    for (const ForeignKeyInfo& k : foreign_keys) {
        begin_body_line();
        append_foreign_key(out, k, *m_dialect);
    }
    // An empty body has no last line to end, so the parenthesis then closes directly under the
    // opening one.
    if (!first)
        out += '\n';
    out += ");\n";
    return out;
}

// The fragment starts with CONSTRAINT and the key's name, so it can stand directly after ADD.
std::string Statements::add_foreign_key_statement(const TableInfo& table,
                                                  const ForeignKeyInfo& foreign_key) const {
    std::string out = "ALTER TABLE " + table.table_name + " ADD ";
    append_foreign_key(out, foreign_key, *m_dialect);
    return out + ";\n";
}

std::string Statements::add_unique_key_statement(std::string_view table,
                                                 const UniqueKeyInfo& key) const {
    std::string out = "ALTER TABLE " + std::string(table) + " ADD ";
    append_unique_key(out, key);
    return out + ";\n";
}

// The variable lives for one T-SQL batch, and declaring it twice in a batch is an error. A script
// therefore holds this once, in the same batch as the comment statements that read @schema.
std::string Statements::comment_preamble() const {
    // SCHEMA_NAME() without an argument is the caller's default schema, where the unqualified
    // CREATE TABLE put the table.
    if (m_dialect->comments == CommentForm::extended_property)
        return "DECLARE @schema sysname = SCHEMA_NAME();\n";
    return {};
}

// A null `column` means the table's own comment. An empty old or new comment means there is none,
// and that pair alone decides between adding, updating and removing.
void Statements::append_comment_statement(std::string& out, std::string_view table,
                                          const std::string* column, std::string_view old_comment,
                                          std::string_view new_comment) const {
    using namespace std::string_view_literals;
    // Covers two empty comments as well, so below this point at least one of them has text.
    if (old_comment == new_comment)
        return;
    if (m_dialect->comments == CommentForm::extended_property) {
        // A property is added where there is none and updated where there is one: each of the
        // two procedures fails on the other case.
        if (new_comment.empty()) {
            // Dropping takes no @value argument; the arguments that locate the table or column are
            // the same as for the other two procedures.
            out += "EXEC sys.sp_dropextendedproperty @name = N'MS_Description'"sv;
        } else {
            out += old_comment.empty() ? "EXEC sys.sp_addextendedproperty"sv
                                       : "EXEC sys.sp_updateextendedproperty"sv;
            out += " @name = N'MS_Description', @value = "sv;
            out += string_literal(*m_dialect, new_comment);
        }
        out +=
            ", @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', "
            "@level1name = "sv;
        // The procedure takes names as string arguments, so table and column are written as
        // literals here and not as identifiers.
        out += string_literal(*m_dialect, table);
        if (column != nullptr) {
            out += ", @level2type = N'COLUMN', @level2name = "sv;
            out += string_literal(*m_dialect, *column);
        }
    } else if (new_comment.empty() && m_dialect->comment_removal == CommentRemoval::unset) {
        out += "ALTER TABLE "sv;
        out += table;
        if (column != nullptr) {
            out += " ALTER COLUMN "sv;
            out += *column;
        }
        out += " UNSET COMMENT"sv;
    } else {
        // Also reached for an empty new comment where the dialect's removal form is not unset; the
        // comment is then overwritten with the literal for an empty text.
        out += column != nullptr ? "COMMENT ON COLUMN "sv : "COMMENT ON TABLE "sv;
        out += table;
        if (column != nullptr) {
            out += '.';
            out += *column;
        }
        out += " IS "sv;
        out += string_literal(*m_dialect, new_comment);
    }
    out += ";\n"sv;
}

// A new table has no comments yet, so the old comment is passed as empty. Columns without a
// description then compare equal and produce no statement.
std::string Statements::comment_statements(const TableInfo& table) const {
    std::string out;
    append_comment_statement(out, table.table_name, nullptr, "", table.comment);
    for (const ColumnInfo& c : table.columns)
        append_comment_statement(out, table.table_name, &c.name, "", c.comment);
    return out;
}

std::string Statements::change_comment_statement(std::string_view table, const std::string* column,
                                                 std::string_view old_comment,
                                                 std::string_view new_comment) const {
    std::string out;
    append_comment_statement(out, table, column, old_comment, new_comment);
    return out;
}

// Writes table.indexes as they stand; created_indexes has already applied the dialect's rule when
// table built the record.
std::string Statements::index_statements(const TableInfo& table) const {
    std::string out;
    for (const IndexInfo& i : table.indexes)
        out += create_index_statement(i);
    return out;
}

std::string Statements::create_index_statement(const IndexInfo& index) const {
    std::string out = index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
    out += index.name + " ON " + index.table + "(";
    append_list(out, index.columns);
    return out + ");\n";
}

// The on_table form names the table as well, as databases need whose index names are unique only
// within a table.
std::string Statements::drop_index_statement(const IndexInfo& index) const {
    if (m_dialect->drop_index == DropIndexForm::on_table)
        return "DROP INDEX " + index.name + " ON " + index.table + ";\n";
    return "DROP INDEX " + index.name + ";\n";
}

// Has neither IF EXISTS nor CASCADE. A missing table is an error, and in PostgreSQL, for example,
// so is a table that foreign keys of other tables still refer to, so those constraints go first.
std::string Statements::drop_table_statement(std::string_view table) const {
    return "DROP TABLE " + std::string(table) + ";\n";
}

std::string Statements::add_column_statement(std::string_view table,
                                             const ColumnInfo& column) const {
    std::string out = "ALTER TABLE " + std::string(table) + " ADD ";
    append_column_definition(out, column);
    return out + ";\n";
}

// The order of the parts matters: Oracle takes DEFAULT only ahead of inline constraints such as
// NOT NULL. A column with a default of 0 reads "price NUMBER(10,2) DEFAULT 0 NOT NULL", with
// CONSTRAINT and a name before DEFAULT where the default is named.
void Statements::append_column_definition(std::string& out, const ColumnInfo& c) const {
    out += c.name;
    out += ' ';
    out += c.type;
    if (!c.default_value.empty()) {
        if (!c.default_name.empty()) {
            out += " CONSTRAINT ";
            out += c.default_name;
        }
        out += " DEFAULT ";
        out += c.default_value;
    }
    // Appended without a separator, so the profile's clause has to start with a space.
    if (c.identity)
        out += m_dialect->identity_clause;
    if (!c.nullable)
        out += " NOT NULL";
}

std::string Statements::drop_column_statement(std::string_view table,
                                              std::string_view column) const {
    return "ALTER TABLE " + std::string(table) + " DROP COLUMN " + std::string(column) + ";\n";
}

std::string Statements::rename_column_statement(std::string_view table, std::string_view from,
                                                std::string_view to) const {
    return "ALTER TABLE " + std::string(table) + " RENAME COLUMN " + std::string(from) + " TO " +
           std::string(to) + ";\n";
}

// Has no WHERE, so it rewrites each row of the table. The target column must exist already, and a
// value that cannot be cast makes the statement fail.
std::string Statements::copy_column_statement(std::string_view table, std::string_view from,
                                              const ColumnInfo& to) const {
    return "UPDATE " + std::string(table) + " SET " + to.name + " = CAST(" + std::string(from) +
           " AS " + to.type + ");\n";
}

// Two flags are derived from `alteration`, and both are true for type_and_nullability. The modify
// and alter_definition forms return one statement from inside the switch; the other two forms fall
// out of it and write up to two.
std::string Statements::alter_column_statements(std::string_view table, const ColumnInfo& column,
                                                Alteration alteration) const {
    const std::string head = "ALTER TABLE " + std::string(table);
    const bool type = alteration != Alteration::nullability;
    const bool nullability = alteration != Alteration::type;
    const std::string_view not_null = column.nullable ? " NULL" : " NOT NULL";
    switch (m_dialect->column_changes) {
        case ColumnChangeForm::modify:
            // Writes only what changes. Oracle, which has this syntax, raises an error when a
            // column that is already NOT NULL is set to NOT NULL again, so a pure type change must
            // leave the nullability out.
            return head + " MODIFY " + column.name + (type ? " " + column.type : "") +
                   (nullability ? std::string(not_null) : "") + ";\n";
        case ColumnChangeForm::alter_definition:
            // Ignores the flags, because SQL Server makes a column nullable when ALTER COLUMN
            // leaves out NOT NULL. `column` must therefore carry the right type and nullability
            // even if only one of them changes.
            return head + " ALTER COLUMN " + column.name + " " + column.type +
                   std::string(not_null) + ";\n";
        case ColumnChangeForm::alter_type_using:
        case ColumnChangeForm::set_data_type:
            break;
    }
    std::string out;
    if (type) {
        out += head + " ALTER COLUMN " + column.name;
        if (m_dialect->column_changes == ColumnChangeForm::alter_type_using) {
            // Without USING, PostgreSQL converts only where an assignment cast exists, and text
            // to a number has none.
            out +=
                " TYPE " + column.type + " USING CAST(" + column.name + " AS " + column.type + ")";
        } else {
            out += " SET DATA TYPE " + column.type;
        }
        out += ";\n";
    }
    // Comes after the type change as a statement of its own, because these dialects alter the two
    // properties separately.
    if (nullability) {
        out += head + " ALTER COLUMN " + column.name +
               (column.nullable ? " DROP NOT NULL" : " SET NOT NULL") + ";\n";
    }
    return out;
}

std::string Statements::add_check_statement(std::string_view table, const CheckInfo& check) const {
    std::string out = "ALTER TABLE " + std::string(table) + " ADD ";
    append_check(out, check);
    return out + ";\n";
}

// An empty default in `to` asks for removal. An empty string in the result means that nothing has
// to run, while nullopt means that the dialect has no statement for the change.
std::optional<std::string> Statements::change_default_statement(std::string_view table,
                                                                const ColumnInfo& from,
                                                                const ColumnInfo& to) const {
    const std::string head = "ALTER TABLE " + std::string(table);
    const bool none = to.default_value.empty();
    switch (m_dialect->default_changes) {
        case DefaultChangeForm::alter_column:
            return head + " ALTER COLUMN " + to.name +
                   (none ? " DROP DEFAULT" : " SET DEFAULT " + to.default_value) + ";\n";
        case DefaultChangeForm::modify:
            // This form has no way to drop a default, so removal sets it to NULL, which is what a
            // column without a default receives anyway.
            return head + " MODIFY " + to.name + " DEFAULT " +
                   (none ? std::string("NULL") : to.default_value) + ";\n";
        case DefaultChangeForm::named_constraint: {
            std::string out;
            // The old constraint goes first because a column can hold only one default. With no
            // name in `from` nothing is dropped, and with no new default the drop is the whole
            // result.
            if (!from.default_name.empty())
                out += drop_constraint_statement(table, from.default_name);
            if (!none) {
                out += head + " ADD CONSTRAINT " + to.default_name + " DEFAULT " +
                       to.default_value + " FOR " + to.name + ";\n";
            }
            return out;
        }
        case DefaultChangeForm::drop_only:
            if (none)
                return head + " ALTER COLUMN " + to.name + " DROP DEFAULT;\n";
            // A default to be set has no form here and ends in the nullopt below.
            break;
    }
    return std::nullopt;
}

// The wanted state is read from column.identity. The drop_only form can only remove the property,
// so a request to add it falls through to the empty result.
std::string Statements::change_identity_statement(std::string_view table,
                                                  const ColumnInfo& column) const {
    const std::string head = "ALTER TABLE " + std::string(table);
    switch (m_dialect->identity_changes) {
        case IdentityChangeForm::alter_column:
            return head + " ALTER COLUMN " + column.name +
                   (column.identity ? " ADD" + std::string(m_dialect->identity_clause)
                                    : std::string(" DROP IDENTITY")) +
                   ";\n";
        case IdentityChangeForm::drop_only:
            if (!column.identity)
                return head + " MODIFY " + column.name + " DROP IDENTITY;\n";
            break;
        case IdentityChangeForm::none:
            break;
    }
    return {};
}

// Needs a table with a key: create_table_statement tests primary_keys first, this method does not,
// and an empty list would give PRIMARY KEY ().
std::string Statements::add_primary_key_statement(const TableInfo& table) const {
    std::string out = "ALTER TABLE " + table.table_name + " ADD CONSTRAINT " +
                      table.primary_key_name + " PRIMARY KEY (";
    append_list(out, table.primary_keys);
    return out + ");\n";
}

// Also used by change_default_statement, for a default that is held as a named constraint.
std::string Statements::drop_constraint_statement(std::string_view table,
                                                  std::string_view name) const {
    return "ALTER TABLE " + std::string(table) + " DROP CONSTRAINT " + std::string(name) + ";\n";
}

}  // namespace morvane::generators
