#include "parser/model_parser.hpp"

#include <string>

#include "error.hpp"
#include "text/unicode.hpp"
#include "yaml/loader.hpp"

namespace morvane::parser {

namespace {

constexpr std::string_view k_entity_message = "Model must include a non-empty 'entity' field";
constexpr std::string_view k_attribute_message = "Each attribute must be a mapping";
constexpr std::string_view k_relationship_message = "Each relationship must be a mapping";

// Our own messages point at the offending node the way the loader's do.
std::string at(const yaml::Value& value, std::string_view problem) {
    std::string message;
    if (value.mark.line != 0) {
        message = "line " + std::to_string(value.mark.line) + ", column " +
                  std::to_string(value.mark.column) + ": ";
    }
    message += problem;
    return message;
}

yaml::Value field(const yaml::Value& entry, std::string_view key, const yaml::Value& absent) {
    const yaml::Value* value = entry.find(key);
    return value != nullptr ? *value : absent;
}

bool truth(const yaml::Value& entry, std::string_view key) {
    const yaml::Value* value = entry.find(key);
    return value != nullptr && yaml::is_truthy(*value);
}

// The entries of the list under `key`. Empty and false values stand for no entries. A mapping or a
// text in place of the list would be walked key by key or character by character, and none of
// those is a mapping, so they fail like a bad entry does.
const yaml::Sequence* entries_of(const yaml::Value& root, std::string_view key,
                                 std::string_view not_a_mapping, std::string_view entry_name) {
    const yaml::Value* value = root.find(key);
    if (value == nullptr || !yaml::is_truthy(*value))
        return nullptr;
    if (value->is_sequence()) {
        for (const yaml::Value& item : *value->items) {
            if (!item.is_mapping())
                throw Error(std::string(not_a_mapping));
        }
        return value->items.get();
    }
    if (value->is_mapping() || value->is_text() || value->kind == yaml::Kind::binary) {
        throw Error(std::string(not_a_mapping));
    }
    throw Error(at(*value, "'" + std::string(key) + "' must be a list of " +
                               std::string(entry_name) + " mappings, one per " +
                               std::string(entry_name) + ", not " + yaml::describe(*value)));
}

}  // namespace

LogicalModel ModelParser::parse_text(std::string_view text) const {
    static const yaml::Value k_null;
    static const yaml::Value k_empty_text = yaml::Value::make_text("");
    static const yaml::Value k_default_attribute_type = yaml::Value::make_text("text");
    static const yaml::Value k_default_relationship_type = yaml::Value::make_text("one-to-many");

    const yaml::Value root = yaml::load(text);
    // An empty or false document counts as an empty mapping, which then lacks the entity.
    const bool empty_root = !yaml::is_truthy(root);
    if (!empty_root && !root.is_mapping()) {
        throw Error(at(root,
                       "The model must be a mapping of keys such as 'entity' and 'attributes', "
                       "not " +
                           yaml::describe(root)));
    }

    const yaml::Value* entity = root.find("entity");
    if (entity == nullptr || !entity->is_text() || text::is_blank(entity->scalar)) {
        throw Error(std::string(k_entity_message));
    }

    LogicalModel model;
    model.entity_name = entity->scalar;
    model.entity_mark = entity->mark;

    if (const yaml::Sequence* items =
            entries_of(root, "attributes", k_attribute_message, "attribute")) {
        model.attributes.reserve(items->size());
        for (const yaml::Value& item : *items) {
            model.attributes.push_back(Attribute{
                .name = field(item, "name", k_empty_text),
                .type = field(item, "type", k_default_attribute_type),
                .required = truth(item, "required"),
                .length = field(item, "length", k_null),
                .primary_key = truth(item, "primary_key"),
                .description = field(item, "description", k_null),
            });
        }
    }

    if (const yaml::Sequence* items =
            entries_of(root, "relationships", k_relationship_message, "relationship")) {
        model.relationships.reserve(items->size());
        for (const yaml::Value& item : *items) {
            model.relationships.push_back(Relationship{
                .entity = field(item, "entity", k_empty_text),
                .type = field(item, "type", k_default_relationship_type),
                .source_attribute = field(item, "source_attribute", k_null),
                .target_attribute = field(item, "target_attribute", k_null),
            });
        }
    }

    model.description = field(root, "description", k_null);
    return model;
}

}  // namespace morvane::parser
