#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "yaml/value.hpp"

namespace morvane::parser {

// Text fields hold the value as the YAML reading gives it: normally text, but null when the file
// writes the key without a value, or a value of another kind (a number, a boolean, a date, a list)
// that later steps report precisely. Fields with a default may be left out of a designated
// initializer; the others must be given.
struct Attribute {
    yaml::Value name;
    yaml::Value type;
    bool required = false;
    yaml::Value length{};  // carried only
    bool primary_key = false;
    yaml::Value description{};
    bool unique = false;  // a unique key of its own
    yaml::Mark mark{};    // where the entry starts; line 0 for an attribute made in code
};

// The source and target attributes are each a name or a list of names, in order.
struct Relationship {
    yaml::Value entity;
    yaml::Value type;
    yaml::Value source_attribute{};
    yaml::Value target_attribute{};
    yaml::Value on_delete{};  // the delete rule as written; null when there is none
    yaml::Value role{};       // what the related entity is to this one, e.g. billing; or null
    yaml::Mark mark{};        // where the entry starts; line 0 for a relationship made in code
};

// The three kinds of mapping that a model file holds.
enum class Section { model, attribute, relationship };

// Something the reader lets pass although the modeller probably meant something else: a key it
// does not read, or a truth value (`required`, `primary_key`, `unique`) that is not a boolean and
// was read by the truth rule. Kept so that a project check can point at it.
struct ReaderNote {
    enum class Kind { unknown_key, not_boolean };
    Kind kind = Kind::unknown_key;
    Section section = Section::model;
    std::size_t index = 0;  // 0-based position of the attribute or relationship
    yaml::Value value{};    // the key itself, or the truth value as written; both with their marks
    std::string_view field{};  // for not_boolean: "required", "primary_key" or "unique"
};

struct LogicalModel {
    std::string entity_name;   // exactly as written, untrimmed; never blank after reading
    yaml::Mark entity_mark{};  // where the name is written; line 0 for a model made in code
    yaml::Value description{};
    std::vector<Attribute> attributes{};
    std::vector<Relationship> relationships{};
    // The unique keys of several columns: a list whose entries are each an attribute name or a
    // list of them; null when the model has none.
    yaml::Value unique{};
    // The indexes beside those of the relationships: a list whose entries are each a mapping of
    // `columns` (an attribute name or a list of them) and optionally `unique`, or the columns
    // alone; null when the model has none.
    yaml::Value indexes{};
    // The model's own keys first, then those of each attribute and each relationship in order.
    std::vector<ReaderNote> notes{};
};

}  // namespace morvane::parser
