#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalog/schema.hpp"
#include "generators/naming_standard.hpp"
#include "generators/statements.hpp"
#include "generators/table.hpp"
#include "parser/model.hpp"
#include "text/ordered_map.hpp"

namespace morvane::importer {

// The kinds of what a database holds and the model does not, in the order the summary counts
// them.
enum class Kind {
    table,  // a table whose name the scripts cannot give back
    partitioned_table,
    partition,
    view,
    materialized_view,
    foreign_table,
    function,
    trigger,
    sequence,
    enum_type,
    domain,
    other_type,
    column,  // a column whose name the scripts cannot give back
    column_type,
    default_value,
    identity,
    generated_column,
    primary_key,
    unique_constraint,
    check_constraint,
    exclusion_constraint,
    foreign_key,
    delete_rule,
    update_rule,
    deferrable_key,
    index,
    name,  // a constraint or index name that the naming standard does not give
};

struct Skipped {
    Kind kind;
    std::string table;  // the table it belongs to; empty for what belongs to the schema
    std::string what;   // one line that names it, e.g. "view active_customer"
};

// One table as a model, with what the database calls its keys, for a migration from it.
struct ImportedTable {
    std::string file_name;  // in the models folder: the table's name and ".yaml"
    parser::LogicalModel model;
    generators::TableNames names;  // the names that build gives the model
    // The database's own names of the primary key, of each relationship's foreign key and of the
    // index on each relationship's column (empty where it has none).
    std::string primary_key_name;
    std::vector<std::string> foreign_key_names;
    std::vector<std::string> index_names;
    // The database's names of the unique keys, the checks of allowed values and the model's own
    // indexes, by their columns as the catalog holds them (the check's column alone).
    std::map<std::vector<std::string>, std::string> unique_names;
    std::map<std::string, std::string> check_names;
    std::map<std::vector<std::string>, std::string> own_index_names;
    // The type of each attribute's column as the database writes it, upper-cased, where build
    // writes another; empty where it writes the same.
    std::vector<std::string> database_types;
    // What the database holds of this table and the model does not, and what building it adds.
    std::vector<std::string> skipped;
    std::vector<std::string> added;
};

struct ImportedSchema {
    std::string schema;
    // Terms that keep a name as it is where the naming rules would change it ("identifier" would
    // become ID); empty for most databases.
    text::OrderedMap abbreviations;
    // The prefixes and suffixes that most of the database's constraint and index names follow.
    generators::NamingStandard naming;
    std::vector<ImportedTable> tables;  // by name
    std::vector<Skipped> skipped;       // the schema's first, then each table's in table order
};

// The project of `schema`: one model per table, whose build gives back its table, column and
// constraint names, types, nullability, keys, relationships and comments as far as the model
// holds them; everything else listed in `skipped`. The logical types are those that give the
// columns' types back through the column types of `statements`, PostgreSQL's with the type
// standard that the project will hold, or with none. The tables are mapped on `jobs` threads;
// with `on_table`, each table is handed to it as soon as it is whole, on the thread that made it
// and in no set order, so that what is done with it (writing its file) overlaps the making of the
// others.
ImportedSchema import_schema(const catalog::Schema& schema,
                             const generators::Statements& statements, unsigned jobs = 1,
                             const std::function<void(const ImportedTable&)>& on_table = {});

// The tables of the live schema as a migration from it compares them, in the dialect of
// `statements` (PostgreSQL's): each imported model's table, with the database's own names of its
// keys and indexes where build would name them otherwise, the database's own type where build
// would write another, and only the relationship indexes that the database has.
std::vector<generators::TableInfo> live_tables(const ImportedSchema& schema,
                                               const generators::Statements& statements);

// The texts of the imported project's files: a model file (its opening comment lists what the
// table holds beyond the model), the naming standard, the abbreviations, and morvane.yml, which
// selects postgres and lists in a comment what the schema itself holds beyond the model.
std::string model_text(const ImportedTable& table);
std::string naming_text(const generators::NamingStandard& naming);
std::string abbreviations_text(const text::OrderedMap& abbreviations);
std::string config_text(const ImportedSchema& schema);

// "skipped: 2 partitions, 1 view, 3 check constraints", or "nothing skipped".
std::string summary(std::span<const Skipped> skipped);

}  // namespace morvane::importer
