#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parser/model.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

struct ColumnInfo {
    std::string name;
    std::string type;  // never with " NOT NULL"
    bool nullable = true;
    bool primary_key = false;

    bool operator==(const ColumnInfo&) const = default;
};

struct ForeignKeyInfo {
    std::string name;
    std::string column;
    std::string reference_table;
    std::string reference_column;

    bool operator==(const ForeignKeyInfo&) const = default;
};

struct IndexInfo {
    std::string name;
    std::string table;
    std::string column;

    bool operator==(const IndexInfo&) const = default;
};

// What the five metadata operations give for one model, together.
struct TableInfo {
    std::string table_name;
    std::vector<ColumnInfo> columns;
    std::vector<std::string> primary_keys;
    std::vector<ForeignKeyInfo> foreign_keys;
    std::vector<IndexInfo> indexes;

    bool operator==(const TableInfo&) const = default;
};

// Turns one logical entity into the physical table of one dialect: the DDL script and the same
// facts as metadata. All logic lives here; a dialect only supplies map_type.
//
// Every operation that takes a model throws the same Error for the same model when a field that
// must be text holds something else: a null or non-text attribute `name` or relationship `entity`,
// or a non-text `description`, `source_attribute` or `target_attribute`. The message names the
// attribute or relationship by its 1-based position, the field and the value, e.g.
// "attribute 2: 'name' is the number 2024, not text; quote it in the model file".
//
// Foreign-key and index names are made unique within a model: a relationship whose foreign-key
// name repeats an earlier one gets "_2", "_3", ... after its base name (FK_CUSTOMER_COUNTRY, then
// FK_CUSTOMER_COUNTRY_2), and its index the same number.
class BaseGenerator {
  public:
    // `naming` is the value under the naming standard's `naming` key, normally a mapping; anything
    // else, or a missing or non-text entry, yields the defaults.
    explicit BaseGenerator(text::OrderedMap abbreviations = {}, yaml::Value naming = {});
    virtual ~BaseGenerator() = default;

    // Writes script(model) to `output_path`, creating missing folders, and returns the path.
    std::filesystem::path generate(const parser::LogicalModel& model,
                                   const std::filesystem::path& output_path) const;
    // The whole script text, ending in a line feed. Throws Error when a field that must be text
    // holds another kind of value.
    std::string script(const parser::LogicalModel& model) const;

    std::string get_table_name(const parser::LogicalModel& model) const;
    std::vector<ColumnInfo> get_columns(const parser::LogicalModel& model) const;
    std::vector<std::string> get_primary_keys(const parser::LogicalModel& model) const;
    std::vector<ForeignKeyInfo> get_foreign_keys(const parser::LogicalModel& model) const;
    std::vector<IndexInfo> get_indexes(const parser::LogicalModel& model) const;
    // The values of the five operations above in one pass, which formats each identifier once:
    // for a caller that needs several of them.
    TableInfo get_table(const parser::LogicalModel& model) const;
    // The name of the primary-key constraint of the table `table_name` (whether it has one or not).
    std::string get_primary_key_name(std::string_view table_name) const;

    const text::OrderedMap abbreviations;
    const yaml::Value naming;
    const std::string primary_key_prefix;
    const std::string primary_key_suffix;
    const std::string foreign_key_prefix;
    const std::string foreign_key_suffix;
    const std::string index_prefix;
    const std::string index_suffix;

  protected:
    std::string get_naming_value(std::string_view section, std::string_view key,
                                 std::string_view default_value) const;
    static std::string build_constraint_name(std::string_view prefix, std::string_view suffix,
                                             std::string_view base_name);
    static std::string escape_comment(std::string_view value);
    // The dialect's type text for a logical type; a null or non-text type takes the default.
    virtual std::string map_type(const yaml::Value& logical_type) const = 0;
    std::string format_identifier(std::string_view value) const;
    static std::vector<std::string> split_tokens(std::string_view value);
    static bool is_primary_key(const parser::Attribute& attribute);

  private:
    struct Link {
        ForeignKeyInfo foreign_key;
        std::string index_name;
    };
    // These take a model that check_fields let through.
    std::vector<ColumnInfo> make_columns(const parser::LogicalModel& model) const;
    std::vector<Link> make_links(const parser::LogicalModel& model, std::string_view table) const;
    std::string format_column(const yaml::Value& name) const;

    // The abbreviations upper-cased once, in a table made for the many lookups of each name.
    class Terms;
    std::shared_ptr<const Terms> m_terms;
    std::string m_default_column;  // the identifier of "id"
};

}  // namespace morvane::generators
