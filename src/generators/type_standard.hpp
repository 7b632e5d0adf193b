#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generators/dialect.hpp"
#include "parser/model.hpp"
#include "yaml/value.hpp"

namespace morvane::generators {

// The type standard of a project, read once from standards/types.yml:
//
//   types:
//     text:
//       oracle: VARCHAR2({length} CHAR)
//       postgres: VARCHAR({length})
//       otherwise:
//         oracle: VARCHAR2(4000 CHAR)
//         postgres: TEXT
//     boolean:
//       oracle: NUMBER(1)
//       oracle 23ai: BOOLEAN
//       postgres: BOOLEAN
//
// Each logical type gives each dialect one physical type. {length}, {precision} and {scale} stand
// for the attribute's own values; a type that needs one the attribute does not give is replaced
// by the one under `otherwise`. A scale that is left out is 0 where the precision is given. A key
// with a release after the dialect ("oracle 23ai") holds from that release on, in place of the
// key without one.

// One physical type of the standard.
struct TypeForm {
    const Dialect* dialect = nullptr;
    std::string release;  // from this release on; empty for every release
    std::string type;     // as written, with its placeholders
    yaml::Mark mark;      // where the type is written
    bool otherwise = false;

    bool operator==(const TypeForm&) const = default;
};

struct LogicalType {
    std::string name;
    yaml::Mark mark;
    std::vector<TypeForm> forms;  // in the order of the file

    bool operator==(const LogicalType&) const = default;
};

struct TypeStandard {
    std::string file;  // as messages name it
    std::vector<LogicalType> types;

    bool operator==(const TypeStandard&) const = default;
};

// Reads the text of a type standard file, named `file` in errors. Throws Error at the place of the
// first fault, the file named: a document that is not a mapping, a key other than `types`, a
// logical type that is not a mapping of dialect keys to texts, a key that is not a dialect key or
// names a release the dialect does not have, a type that is not text, a placeholder other than
// {length}, {precision} and {scale}, a type with a placeholder whose dialect has no `otherwise`
// type, or an `otherwise` type with a placeholder.
TypeStandard read_type_standard(std::string_view text, const std::string& file);

// The placeholders that a type reads, among "length", "precision" and "scale", in that order.
std::vector<std::string_view> placeholders(std::string_view type);

// The text of a whole number of an attribute, such as its length: digits without a sign or a
// leading zero (which YAML 1.1 would read as octal); nullopt for anything else.
std::optional<std::string> whole_number(const yaml::Value& value);

// The types of one dialect at its target release, as a type standard gives them.
class ColumnTypes {
  public:
    ColumnTypes(std::shared_ptr<const TypeStandard> standard, const Dialect& dialect,
                Version target);

    const Dialect& dialect() const { return *m_dialect; }
    const TypeStandard& standard() const { return *m_standard; }

    // What the standard gives one logical type in this dialect at this release.
    struct Choice {
        const TypeForm* form = nullptr;       // nullptr when it gives none
        const TypeForm* otherwise = nullptr;  // nullptr when it gives none
    };
    // nullptr when the standard does not name the logical type.
    const Choice* choice(std::string_view logical) const;

    struct Resolved {
        std::string type;
        const TypeForm* form = nullptr;  // the one taken
    };
    // The column type of `attribute`; nullopt when its type is not text, or the standard names no
    // such logical type, or gives it no form for this dialect at this release.
    std::optional<Resolved> resolve(const parser::Attribute& attribute) const;

  private:
    std::shared_ptr<const TypeStandard> m_standard;
    const Dialect* m_dialect;
    std::unordered_map<std::string_view, Choice> m_choices;
};

}  // namespace morvane::generators
