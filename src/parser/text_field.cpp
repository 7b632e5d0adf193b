/*
 * Makes sure that the fields a caller wants to use as text really are text. check_text_fields
 * walks the model in file order and hands each field to require_text together with a rule for
 * null; the first field that breaks its rule ends the walk with an Error from fail_not_text, so
 * later ones go unreported.
 */
#include "parser/text_field.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"

namespace morvane::parser {

namespace {

// Decides about null alone; a number, a list or another kind that is not text fails under both.
enum class Null { allowed, refused };

// `what` is "attribute" or "relationship" with the 0-based `index`, or empty for the entity itself.
[[noreturn]] void fail_not_text(const yaml::Value& value, std::string_view what, std::size_t index,
                                std::string_view field) {
    // Positions count from 0 in the model but from 1 in the message, so index 0 gives
    // "relationship 1: ". With an empty `what` the index is ignored and the message starts at the
    // field name.
    std::string message;
    if (!what.empty()) {
        message += what;
        message += ' ';
        message += std::to_string(index + 1);
        message += ": ";
    }
    message += '\'';
    message += field;
    message += "' is ";
    message += yaml::describe(value);
    // Quoting turns a number, a date or a boolean written "no" into text; an empty value needs one.
    message += value.is_null() ? ", not text; give it a value in the model file"
                               : ", not text; quote it in the model file";
    throw Error(message);
}

void require_text(const yaml::Value& value, Null null, std::string_view what, std::size_t index,
                  std::string_view field) {
    if (!value.is_text() && !(null == Null::allowed && value.is_null()))
        fail_not_text(value, what, index, field);
}

}  // namespace

void check_text_fields(const LogicalModel& model, TextFields fields) {
    require_text(model.description, Null::allowed, "", 0, "description");
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const Attribute& a = model.attributes[i];
        require_text(a.name, Null::refused, "attribute", i, "name");
        if (fields.types)
            require_text(a.type, Null::refused, "attribute", i, "type");
        require_text(a.description, Null::allowed, "attribute", i, "description");
    }
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const Relationship& r = model.relationships[i];
        require_text(r.entity, Null::refused, "relationship", i, "entity");
        if (fields.types)
            require_text(r.type, Null::refused, "relationship", i, "type");
        // Null passes here because parse_text stores null when a relationship leaves these keys
        // out.
        if (fields.columns) {
            require_text(r.source_attribute, Null::allowed, "relationship", i, "source_attribute");
            require_text(r.target_attribute, Null::allowed, "relationship", i, "target_attribute");
        }
    }
}

}  // namespace morvane::parser
