#pragma once

#include <string>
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
};

struct Relationship {
    yaml::Value entity;
    yaml::Value type;
    yaml::Value source_attribute{};
    yaml::Value target_attribute{};
};

struct LogicalModel {
    std::string entity_name;  // exactly as written, untrimmed; never blank after reading
    yaml::Mark entity_mark{};  // where the name is written; line 0 for a model made in code
    yaml::Value description{};
    std::vector<Attribute> attributes{};
    std::vector<Relationship> relationships{};
};

}  // namespace morvane::parser
