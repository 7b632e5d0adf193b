/*
 * Turns a logical model into SQL text for one dialect. get_table does the shared work: it checks
 * the model, formats every name, refuses names that would need quotes, and returns a TableInfo
 * from which the statement methods build their text. Those methods do not check names again, so a
 * TableInfo from elsewhere must already hold valid ones. script() joins the statements into one
 * text and generate() writes it; the dialect and naming standard given to the constructor decide
 * the forms and names used.
 */
#include "generators/base.hpp"

#include <unordered_set>

#include "error.hpp"
#include "fs/files.hpp"
#include "parser/text_field.hpp"
#include "text/utf8.hpp"

namespace morvane::generators {

namespace {

// Run first by every operation that takes a model, so that all of them fail alike.
void check_fields(const parser::LogicalModel& model) {
    parser::check_text_fields(model, {.columns = true});
}

// The logical name of a relationship's column after check_fields: "id" when it is left out.
std::string_view column_name(const yaml::Value& name) {
    // The rule for a missing name must match the one in format_column, or a message would name
    // another column than the one that was formatted.
    return name.is_null() || name.scalar.empty() ? std::string_view("id") : name.scalar;
}

// A present, non-empty description after check_fields; nullptr when there is no comment to write.
const std::string* comment_of(const yaml::Value& description) {
    return description.is_text() && !description.scalar.empty() ? &description.scalar : nullptr;
}

// Keeps the order of the columns, which becomes the order of the columns in the PRIMARY KEY
// clause.
std::vector<std::string> key_names(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns) {
        if (c.primary_key)
            names.push_back(c.name);
    }
    return names;
}

// Appends `value` with its special characters escaped but without the enclosing quotes. For it's,
// the first find gives 2: "it'" is appended, then a second quote, and the remaining "s" follows
// after the loop, giving it''s.
void append_escaped(std::string& out, std::string_view value, LiteralForm form) {
    // Whole runs of ordinary characters at a time: most descriptions hold no character to escape.
    const auto next_special = [form](std::string_view v) {
        // In a standard literal only the quote is special, so a backslash passes through as it is.
        // The other two forms must stop at backslashes as well.
        if (form == LiteralForm::standard)
            return v.find('\'');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\'' || v[i] == '\\')
                return i;
        }
        return std::string_view::npos;
    };
    for (std::size_t at = next_special(value); at != std::string_view::npos;
         at = next_special(value)) {
        out.append(value.substr(0, at + 1));
        if (value[at] == '\'') {
            out += '\'';
        } else if (form == LiteralForm::backslash_escapes) {
            // A database that reads backslash escapes would otherwise take the backslash together
            // with the character after it: a\b is written as a\\b.
            out += '\\';
        } else if (at + 1 < value.size() && (value[at + 1] == '\n' || value[at + 1] == '\r')) {
            // T-SQL drops a backslash and the line break after it. A second backslash and a line
            // break of our own give it a pair to drop, and the text's own pair stays.
            out += "\\\n";
        }
        // Only the input is scanned, not what was added to `out`, so an added quote or backslash
        // is not escaped again. In the T-SQL case the text's own line break stays in `value` and
        // is copied by the next append.
        value.remove_prefix(at + 1);
    }
    out.append(value);
}

void append_literal(std::string& out, std::string_view value, LiteralForm form) {
    // The N prefix makes it a Unicode literal in T-SQL; without it, characters outside the
    // database's code page would be lost.
    if (form == LiteralForm::national_with_continuations)
        out += 'N';
    out += '\'';
    append_escaped(out, value, form);
    out += '\'';
}

// Where a message points: the name's line and column, or the number of its attribute or
// relationship when it has none (a default, or a model made in code).
struct Where {
    // A reference into the model, so a Where must not outlive the model it points to.
    const yaml::Mark& mark;
    std::string_view item = {};
    std::size_t index = 0;
};

// Where a value is written, or where its attribute or relationship starts when the file leaves the
// key out.
const yaml::Mark& mark_of(const yaml::Value& value, const yaml::Mark& entry) {
    // A line of 0 means that the value has no position of its own.
    return value.mark.line != 0 ? value.mark : entry;
}

std::string position(const Where& where) {
    // With a known line the Error carries the position itself, and the entity has no item to
    // count, so both give no prefix. Otherwise the index is counted from 1: item "attribute" with
    // index 0 gives "attribute 1: ".
    if (where.mark.line != 0 || where.item.empty())
        return {};
    return std::string(where.item) + " " + std::to_string(where.index + 1) + ": ";
}

// The Error of the generator's header, for an identifier with a `problem`.
[[noreturn]] void refuse(const Where& where, std::string_view subject, std::string_view kind,
                         std::string_view identifier, std::string_view problem,
                         std::string_view fix) {
    // The subject says which logical name is at fault and the rest what it turned into, so that
    // the user can find it in the model. An empty identifier gets its own wording, since there is
    // nothing to show.
    std::string message = position(where);
    message += subject;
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
    // An empty problem text means that the identifier can stand without quotes.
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

}  // namespace

BaseGenerator::BaseGenerator(const Dialect& dialect, const text::OrderedMap& abbreviations,
                             const NamingStandard& naming)
    : m_dialect(dialect), m_naming(naming), m_terms(abbreviations) {
    // The default goes through the same formatting as a written name, so a relationship that
    // leaves the key out refers to the same column as one that says "id". It needs m_terms, which
    // is set by then.
    m_default_column = format_identifier("id", m_terms);
}

std::filesystem::path BaseGenerator::generate(const parser::LogicalModel& model,
                                              const std::filesystem::path& output_path) const {
    // The script is built whole before write_text is called, so a model that is refused leaves the
    // file at output_path as it was.
    fs::write_text(output_path, script(model));
    return output_path;
}

std::string BaseGenerator::script(const parser::LogicalModel& model) const {
    const TableInfo table = get_table(model);
    std::string out = create_table_statement(table, table.foreign_keys);
    // The comments are built first to learn whether there are any: the preamble is written only
    // when a statement follows that can use it. Comments and indexes come after CREATE TABLE
    // because they refer to the table.
    const std::string comments = comment_statements(table);
    if (!comments.empty()) {
        out += comment_preamble();
        out += comments;
    }
    out += index_statements(table);
    return out;
}

// The foreign keys are an argument of their own rather than taken from `table`, so that a caller
// can leave them out here and add them with add_foreign_key_statement, for instance when the
// referenced table does not exist yet.
std::string BaseGenerator::create_table_statement(
    const TableInfo& table, std::span<const ForeignKeyInfo> foreign_keys) const {
    std::string out = "CREATE TABLE ";
    out += table.table_name;
    out += " (\n";
    bool first = true;
    // Columns, primary key and foreign keys form one comma-separated list. The comma is written
    // before each line but the first, so none trails, whichever of the three parts is empty.
    const auto begin_body_line = [&] {
        if (!first)
            out += ",\n";
        first = false;
        out += "    ";
    };
    for (const ColumnInfo& c : table.columns) {
        begin_body_line();
        out += c.name;
        out += ' ';
        out += c.type;
        if (!c.nullable)
            out += " NOT NULL";
    }
    if (!table.primary_keys.empty()) {
        begin_body_line();
        out += "CONSTRAINT ";
        out += table.primary_key_name;
        out += " PRIMARY KEY (";
        for (std::size_t i = 0; i < table.primary_keys.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += table.primary_keys[i];
        }
        out += ')';
    }
    for (const ForeignKeyInfo& k : foreign_keys) {
        begin_body_line();
        out += "CONSTRAINT ";
        out += k.name;
        out += " FOREIGN KEY (";
        out += k.column;
        out += ") REFERENCES ";
        out += k.reference_table;
        out += '(';
        out += k.reference_column;
        out += ')';
    }
    // Ends the last body line. With no lines at all, the break after the opening parenthesis
    // already serves.
    if (!first)
        out += '\n';
    out += ");\n";
    return out;
}

// The constraint has the same name and columns as the one written inside CREATE TABLE, so a table
// gets the same key either way. The referenced table must exist when this statement runs.
std::string BaseGenerator::add_foreign_key_statement(const TableInfo& table,
                                                     const ForeignKeyInfo& foreign_key) const {
    return "ALTER TABLE " + table.table_name + " ADD CONSTRAINT " + foreign_key.name +
           " FOREIGN KEY (" + foreign_key.column + ") REFERENCES " + foreign_key.reference_table +
           "(" + foreign_key.reference_column + ");\n";
}

std::string BaseGenerator::comment_preamble() const {
    // SCHEMA_NAME() without an argument is the caller's default schema, where the unqualified
    // CREATE TABLE put the table.
    if (m_dialect.comments == CommentForm::extended_property)
        return "DECLARE @schema sysname = SCHEMA_NAME();\n";
    return {};
}

// Appends the one statement that turns `old_comment` into `new_comment`, where an empty text
// stands for no comment. A null `column` means the table itself. The names must already be
// formatted: the COMMENT form writes them as bare identifiers, the extended-property form as
// string literals.
void BaseGenerator::append_comment_statement(std::string& out, std::string_view table,
                                             const std::string* column,
                                             std::string_view old_comment,
                                             std::string_view new_comment) const {
    using namespace std::string_view_literals;
    // This also covers a table or column without a comment in a new table, where both texts are
    // empty and nothing is written.
    if (old_comment == new_comment)
        return;
    const LiteralForm form = m_dialect.literals;
    if (m_dialect.comments == CommentForm::extended_property) {
        // A property is added where there is none and updated where there is one: each of the
        // two procedures fails on the other case.
        if (new_comment.empty()) {
            out += "EXEC sys.sp_dropextendedproperty @name = N'MS_Description'"sv;
        } else {
            out += old_comment.empty() ? "EXEC sys.sp_addextendedproperty"sv
                                       : "EXEC sys.sp_updateextendedproperty"sv;
            out += " @name = N'MS_Description', @value = "sv;
            append_literal(out, new_comment, form);
        }
        // @schema is the variable that comment_preamble declares. T-SQL variables last for one
        // batch, so the preamble must come earlier in the same batch as this statement.
        out +=
            ", @level0type = N'SCHEMA', @level0name = @schema, @level1type = N'TABLE', "
            "@level1name = "sv;
        append_literal(out, table, form);
        if (column != nullptr) {
            out += ", @level2type = N'COLUMN', @level2name = "sv;
            append_literal(out, *column, form);
        }
    } else {
        out += column != nullptr ? "COMMENT ON COLUMN "sv : "COMMENT ON TABLE "sv;
        out += table;
        if (column != nullptr) {
            out += '.';
            out += *column;
        }
        // The empty text removes a comment: Oracle reads it as null, PostgreSQL drops a comment
        // set to it.
        out += " IS "sv;
        append_literal(out, new_comment, form);
    }
    out += ";\n"sv;
}

std::string BaseGenerator::comment_statements(const TableInfo& table) const {
    std::string out;
    // A new table has no comments yet, so the old text is empty and the extended-property form
    // always adds rather than updates.
    append_comment_statement(out, table.table_name, nullptr, "", table.comment);
    for (const ColumnInfo& c : table.columns)
        append_comment_statement(out, table.table_name, &c.name, "", c.comment);
    return out;
}

// Returns an empty text when the comments are equal. The preamble is not included: in the
// extended-property form the caller must put comment_preamble once before such statements in the
// batch.
std::string BaseGenerator::change_comment_statement(std::string_view table,
                                                    const std::string* column,
                                                    std::string_view old_comment,
                                                    std::string_view new_comment) const {
    std::string out;
    append_comment_statement(out, table, column, old_comment, new_comment);
    return out;
}

std::string BaseGenerator::index_statements(const TableInfo& table) const {
    std::string out;
    for (const IndexInfo& i : table.indexes)
        out += create_index_statement(i);
    return out;
}

std::string BaseGenerator::create_index_statement(const IndexInfo& index) const {
    return "CREATE INDEX " + index.name + " ON " + index.table + "(" + index.column + ");\n";
}

std::string BaseGenerator::drop_index_statement(const IndexInfo& index) const {
    // Some databases, SQL Server among them, look an index up by its table and need the ON part;
    // others, such as PostgreSQL, find it by its own name and do not take one.
    if (m_dialect.drop_index == DropIndexForm::on_table)
        return "DROP INDEX " + index.name + " ON " + index.table + ";\n";
    return "DROP INDEX " + index.name + ";\n";
}

std::string BaseGenerator::drop_table_statement(std::string_view table) const {
    return "DROP TABLE " + std::string(table) + ";\n";
}

// No DEFAULT is written, so PostgreSQL, for one, accepts a NOT NULL column here only while the
// table holds no rows. For a filled table the column has to be added as nullable, filled, and then
// changed with alter_column_statements.
std::string BaseGenerator::add_column_statement(std::string_view table,
                                                const ColumnInfo& column) const {
    return "ALTER TABLE " + std::string(table) + " ADD " + column.name + " " + column.type +
           (column.nullable ? "" : " NOT NULL") + ";\n";
}

std::string BaseGenerator::drop_column_statement(std::string_view table,
                                                 std::string_view column) const {
    return "ALTER TABLE " + std::string(table) + " DROP COLUMN " + std::string(column) + ";\n";
}

std::string BaseGenerator::rename_column_statement(std::string_view table, std::string_view from,
                                                   std::string_view to) const {
    return "ALTER TABLE " + std::string(table) + " RENAME COLUMN " + std::string(from) + " TO " +
           std::string(to) + ";\n";
}

// Without a WHERE, this converts the value in every row, so the column `to` must already exist.
// The explicit CAST makes conversions possible that an assignment would not do by itself; a value
// that cannot be converted makes the statement fail.
std::string BaseGenerator::copy_column_statement(std::string_view table, std::string_view from,
                                                 const ColumnInfo& to) const {
    return "UPDATE " + std::string(table) + " SET " + to.name + " = CAST(" + std::string(from) +
           " AS " + to.type + ");\n";
}

// Brings an existing column to the type and nullability in `column`; `alteration` says which of
// the two differ from what the database holds. Depending on the dialect the result is one
// statement or up to two.
std::string BaseGenerator::alter_column_statements(std::string_view table, const ColumnInfo& column,
                                                   Alteration alteration) const {
    const std::string head = "ALTER TABLE " + std::string(table);
    // Each flag excludes only the opposite single change, so an alteration that is neither `type`
    // nor `nullability` alone sets both.
    const bool type = alteration != Alteration::nullability;
    const bool nullability = alteration != Alteration::type;
    const std::string_view not_null = column.nullable ? " NULL" : " NOT NULL";
    switch (m_dialect.column_changes) {
        case ColumnChangeForm::modify:
            // Only what changes is named, since Oracle refuses a MODIFY that sets the nullability
            // which a column already has. A change of type alone gives "MODIFY price NUMBER", one
            // of nullability alone "MODIFY price NOT NULL".
            return head + " MODIFY " + column.name + (type ? " " + column.type : "") +
                   (nullability ? std::string(not_null) : "") + ";\n";
        case ColumnChangeForm::alter_definition:
            // `alteration` plays no part here: T-SQL takes the type and nullability together, and
            // leaving out NOT NULL could make the column nullable, so both are always restated.
            return head + " ALTER COLUMN " + column.name + " " + column.type +
                   std::string(not_null) + ";\n";
        case ColumnChangeForm::alter_type_using:
        case ColumnChangeForm::set_data_type:
            break;
    }
    std::string out;
    // These dialects change type and nullability in separate statements. When both change, the
    // type comes first, so the check for nulls runs on the converted values.
    if (type) {
        out += head + " ALTER COLUMN " + column.name;
        if (m_dialect.column_changes == ColumnChangeForm::alter_type_using) {
            // Without USING, PostgreSQL converts only where an assignment cast exists, and text
            // to a number has none.
            out +=
                " TYPE " + column.type + " USING CAST(" + column.name + " AS " + column.type + ")";
        } else {
            out += " SET DATA TYPE " + column.type;
        }
        out += ";\n";
    }
    if (nullability) {
        out += head + " ALTER COLUMN " + column.name +
               (column.nullable ? " DROP NOT NULL" : " SET NOT NULL") + ";\n";
    }
    return out;
}

// Expects at least one key column. For a table without any, get_table leaves primary_key_name
// empty, and this would give a statement with neither a name nor columns.
std::string BaseGenerator::add_primary_key_statement(const TableInfo& table) const {
    std::string out = "ALTER TABLE " + table.table_name + " ADD CONSTRAINT " +
                      table.primary_key_name + " PRIMARY KEY (";
    for (std::size_t i = 0; i < table.primary_keys.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += table.primary_keys[i];
    }
    return out + ");\n";
}

std::string BaseGenerator::drop_constraint_statement(std::string_view table,
                                                     std::string_view name) const {
    return "ALTER TABLE " + std::string(table) + " DROP CONSTRAINT " + std::string(name) + ";\n";
}

std::string BaseGenerator::string_literal(std::string_view value) const {
    std::string out;
    append_literal(out, value, m_dialect.literals);
    return out;
}

std::string BaseGenerator::map_type(const yaml::Value& logical_type) const {
    if (logical_type.is_text()) {
        // The first entry whose logical name matches exactly, case included, wins. An unknown
        // name, or a value that is not text, falls through to the dialect's default type rather
        // than raising an error.
        for (const TypeName& t : m_dialect.types) {
            if (t.logical == logical_type.scalar)
                return std::string(t.physical);
        }
    }
    return std::string(m_dialect.default_type);
}

std::string BaseGenerator::get_table_name(const parser::LogicalModel& model) const {
    // This and the getters below build the whole table and return one part. They therefore throw
    // for a problem anywhere in the model, such as a bad column name when only the table name is
    // asked for. A caller that needs several parts does better to call get_table once.
    return get_table(model).table_name;
}

std::vector<ColumnInfo> BaseGenerator::get_columns(const parser::LogicalModel& model) const {
    return get_table(model).columns;
}

std::vector<std::string> BaseGenerator::get_primary_keys(const parser::LogicalModel& model) const {
    return get_table(model).primary_keys;
}

std::vector<ForeignKeyInfo> BaseGenerator::get_foreign_keys(
    const parser::LogicalModel& model) const {
    return get_table(model).foreign_keys;
}

std::vector<IndexInfo> BaseGenerator::get_indexes(const parser::LogicalModel& model) const {
    return get_table(model).indexes;
}

// The order matters: the fields are checked before they are read, the table name is needed for the
// constraint and index names, and the key names are taken from the finished columns. The first
// problem found throws, so a returned TableInfo has passed all the checks.
TableInfo BaseGenerator::get_table(const parser::LogicalModel& model) const {
    check_fields(model);
    TableInfo t;
    t.table_name = format_identifier(model.entity_name, m_terms);
    const Where entity{model.entity_mark};
    require_unquoted(t.table_name, "table", "the entity name", model.entity_name, entity,
                     k_fix_entity);
    if (const std::string* d = comment_of(model.description))
        t.comment = *d;
    t.columns = make_columns(model);
    t.primary_keys = key_names(t.columns);
    // The name is made and checked only when there is a key, so a table without one is not refused
    // over the primary_key prefix or suffix.
    if (!t.primary_keys.empty()) {
        t.primary_key_name = build_constraint_name(m_naming.primary_key.prefix,
                                                   m_naming.primary_key.suffix, t.table_name);
        require_unquoted_name(t.primary_key_name, "primary-key name", "primary_key", t.table_name,
                              entity);
    }
    std::vector<Link> links = make_links(model, t.table_name);
    // Must run before the loop below: it reads each link's foreign-key column, which the loop
    // moves away. It takes the index names out of the links, which are not used again.
    t.indexes = created_indexes(t, links);
    t.foreign_keys.reserve(links.size());
    for (Link& l : links)
        t.foreign_keys.push_back(std::move(l.foreign_key));
    return t;
}

std::vector<ColumnInfo> BaseGenerator::make_columns(const parser::LogicalModel& model) const {
    std::vector<ColumnInfo> columns;
    columns.reserve(model.attributes.size());
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const parser::Attribute& a = model.attributes[i];
        // The flag is turned round: a required attribute gives a column that is not nullable.
        ColumnInfo c{format_identifier(a.name.scalar, m_terms), map_type(a.type), !a.required,
                     a.primary_key};
        // The message points at the name where it has a position, else at the start of its
        // attribute, and failing that gives the attribute's number.
        require_unquoted(c.name, "column", "the attribute name", a.name.scalar,
                         {mark_of(a.name, a.mark), "attribute", i}, k_fix_attribute);
        if (const std::string* d = comment_of(a.description))
            c.comment = *d;
        columns.push_back(std::move(c));
    }
    return columns;
}

// Chooses which of the links get an index, by the dialect's rule. Index names are moved out of
// `links`, so it can be called only once for the same links; the foreign keys stay intact for the
// caller.
std::vector<IndexInfo> BaseGenerator::created_indexes(const TableInfo& table,
                                                      std::vector<Link>& links) const {
    std::vector<IndexInfo> indexes;
    if (m_dialect.indexes == IndexRule::none)
        return indexes;
    const bool skip_covered = m_dialect.indexes == IndexRule::unless_already_indexed;
    // The columns that the single-column primary key or an earlier index covers.
    std::unordered_set<std::string> covered;
    // A key of several columns is left out because its index has a different column list from an
    // index on one of them.
    if (table.primary_keys.size() == 1)
        covered.insert(table.primary_keys[0]);
    for (Link& l : links) {
        // insert both tests and records the column. With primary key id and links on customer_id,
        // customer_id and id, only the first gets an index: the second repeats it and the third is
        // covered by the key. Under the other rule the test is skipped and each link gets its own.
        if (skip_covered && !covered.insert(l.foreign_key.column).second)
            continue;
        indexes.push_back({std::move(l.index_name), table.table_name, l.foreign_key.column});
    }
    return indexes;
}

std::vector<BaseGenerator::Link> BaseGenerator::make_links(const parser::LogicalModel& model,
                                                           std::string_view table) const {
    std::vector<Link> links;
    // Two relationships to one entity would give two constraints and two indexes of one name,
    // which every database rejects; later ones are numbered instead. The test is on the final
    // foreign-key name, and an index name repeats exactly when its foreign-key name does, since
    // both put fixed texts around the same base.
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const parser::Relationship& r = model.relationships[i];
        Link l;
        l.foreign_key.column = format_column(r.source_attribute);
        l.foreign_key.reference_table = format_identifier(r.entity.scalar, m_terms);
        l.foreign_key.reference_column = format_column(r.target_attribute);
        const Where at_entity{mark_of(r.entity, r.mark), "relationship", i};
        require_unquoted(l.foreign_key.reference_table, "table", "the related entity",
                         r.entity.scalar, at_entity, k_fix_entity);
        require_unquoted(l.foreign_key.column, "column", "the source_attribute",
                         column_name(r.source_attribute),
                         {mark_of(r.source_attribute, r.mark), "relationship", i}, k_fix_attribute);
        require_unquoted(l.foreign_key.reference_column, "column", "the target_attribute",
                         column_name(r.target_attribute),
                         {mark_of(r.target_attribute, r.mark), "relationship", i}, k_fix_attribute);
        // For the table orders and the related table customers the base is orders_customers. The
        // prefixes and suffixes for the foreign key and the index are both put around it.
        std::string base = std::string(table) + '_' + l.foreign_key.reference_table;
        l.foreign_key.name =
            build_constraint_name(m_naming.foreign_key.prefix, m_naming.foreign_key.suffix, base);
        const std::size_t plain_size = base.size();
        // The first repeat gets _2. A third relationship finds _2 taken, cuts the base back to its
        // plain size and tries _3, giving orders_customers_3 rather than orders_customers_2_3.
        // Each numbered name is tested as well, since a table that is itself called customers_2
        // may have taken it.
        for (std::size_t n = 2; taken.contains(l.foreign_key.name); ++n) {
            base.resize(plain_size);
            base += '_';
            base += std::to_string(n);
            l.foreign_key.name = build_constraint_name(m_naming.foreign_key.prefix,
                                                       m_naming.foreign_key.suffix, base);
        }
        // Built from the final base, so the index carries the same number as its foreign key.
        l.index_name = build_constraint_name(m_naming.index.prefix, m_naming.index.suffix, base);
        require_unquoted_name(l.foreign_key.name, "foreign-key name", "foreign_key", table,
                              at_entity);
        // The index name is checked for every relationship, even where created_indexes later
        // leaves the index out, so a bad index prefix or suffix is reported whatever the dialect's
        // rule.
        require_unquoted_name(l.index_name, "index name", "index", table, at_entity);
        // The name has to be copied into the set before the next line moves the link away.
        taken.insert(l.foreign_key.name);
        links.push_back(std::move(l));
    }
    return links;
}

// Source and target columns share this, so a relationship that leaves out both joins the default
// column on each side.
std::string BaseGenerator::format_column(const yaml::Value& name) const {
    if (name.is_null() || name.scalar.empty())
        return m_default_column;
    return format_identifier(name.scalar, m_terms);
}

}  // namespace morvane::generators
