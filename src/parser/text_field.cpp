/*
 * Checks the values that the parser kept as loaded before they are used as text, and lists the
 * subject areas of a model. check_text_fields walks the model in a fixed order and throws at the
 * first value that does not fit, so a caller learns of one problem at a time. The small checks
 * build on each other: the one for names hands a single name to the one for text, and the one for
 * script text adds a search for NUL. The model itself is never changed.
 */
#include "parser/text_field.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"

namespace morvane::parser {

namespace {

// Whether a null passes: allowed where the field may be left out, refused for names, types and
// entities.
enum class Null { allowed, refused };

// "attribute 2: " for `what` "attribute" and the 0-based `index`; empty for the entity itself.
std::string item(std::string_view what, std::size_t index) {
    if (what.empty())
        return {};
    return std::string(what) + ' ' + std::to_string(index + 1) + ": ";
}

// With an empty `what` the prefix falls away and the message starts at the field, as in
// "'subject_area' is ...". It never returns, so code after a check can count on the value.
[[noreturn]] void fail_not_text(const yaml::Value& value, std::string_view what, std::size_t index,
                                std::string_view field) {
    std::string message = item(what, index);
    message += '\'';
    message += field;
    message += "' is ";
    message += yaml::describe(value);
    // Quoting turns a number, a date or a boolean written "no" into text; an empty value needs one.
    message += value.is_null() ? ", not text; give it a value in the model file"
                               : ", not text; quote it in the model file";
    throw Error(message, {}, value.mark.line, value.mark.column);
}

// An empty text passes, since only the kind is judged. Callers that need a non-empty one must test
// for it themselves.
void require_text(const yaml::Value& value, Null null, std::string_view what, std::size_t index,
                  std::string_view field) {
    if (!value.is_text() && !(null == Null::allowed && value.is_null()))
        fail_not_text(value, what, index, field);
}

// A text that the scripts write as a literal. PostgreSQL's text cannot hold a NUL, and psql reads
// a line only up to one, so the literal's end is lost and what follows it runs as statements.
void require_script_text(const yaml::Value& value, std::string_view what, std::size_t index,
                         std::string_view field) {
    require_text(value, Null::allowed, what, index, field);
    // The search covers the string by its length, so it finds a NUL in the middle, where a C
    // string function would stop.
    if (value.scalar.find('\0') != std::string::npos) {
        throw Error(item(what, index) + "'" + std::string(field) +
                        "' holds a NUL character, which no script can carry to the database; "
                        "remove it",
                    {}, value.mark.line, value.mark.column);
    }
}

// A name or a list of names, in order: a relationship's columns, a unique key's. Null stands for
// the default where `null` allows it.
void require_names(const yaml::Value& value, Null null, std::string_view what, std::size_t index,
                   std::string_view field) {
    // Anything but a list is judged as a single name, and only here can a null pass. Inside a list
    // a null is refused whatever `null` says.
    if (!value.is_sequence()) {
        require_text(value, null, what, index, field);
        return;
    }
    // Refused even where a null is allowed: leaving out `source_attribute` asks for the default,
    // while `[]` names no column at all.
    if (value.items->empty()) {
        throw Error(item(what, index) + "'" + std::string(field) +
                        "' is an empty list; name at least one attribute",
                    {}, value.mark.line, value.mark.column);
    }
    for (std::size_t i = 0; i < value.items->size(); ++i) {
        const yaml::Value& name = (*value.items)[i];
        // The error points at the entry and not at the list. For the first relationship with
        // `source_attribute: [order_id, 7]` it starts "relationship 1: item 2 of
        // 'source_attribute' is".
        if (!name.is_text()) {
            std::string message = item(what, index);
            message += "item " + std::to_string(i + 1) + " of '";
            message += field;
            message += "' is " + yaml::describe(name) + ", not an attribute name; " +
                       (name.is_null() ? "give it a value" : "quote it") + " in the model file";
            throw Error(message, {}, name.mark.line, name.mark.column);
        }
    }
}

}  // namespace

void check_text_fields(const LogicalModel& model, TextFields fields) {
    require_script_text(model.description, "", 0, "description");
    // An empty list passes, because the loop finds nothing to refuse. A null entry fails, although
    // a null in place of the whole list is allowed below.
    if (fields.subject_areas && model.subject_area.is_sequence()) {
        for (const yaml::Value& area : *model.subject_area.items) {
            if (!area.is_text()) {
                throw Error("an entry of 'subject_area' is " + yaml::describe(area) +
                                ", not text; write each subject area as a text",
                            {}, area.mark.line, area.mark.column);
            }
        }
    } else if (fields.subject_areas) {
        require_text(model.subject_area, Null::allowed, "", 0, "subject_area");
    }
    for (std::size_t i = 0; i < model.attributes.size(); ++i) {
        const Attribute& a = model.attributes[i];
        require_text(a.name, Null::refused, "attribute", i, "name");
        // Stands between name and description because the first problem found is the one reported,
        // and the header promises this order.
        if (fields.types)
            require_text(a.type, Null::refused, "attribute", i, "type");
        require_script_text(a.description, "attribute", i, "description");
    }
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const Relationship& r = model.relationships[i];
        require_text(r.entity, Null::refused, "relationship", i, "entity");
        require_text(r.role, Null::allowed, "relationship", i, "role");
        if (fields.types)
            require_text(r.type, Null::refused, "relationship", i, "type");
        // A null source or target stands for the default columns, so it passes; a list must still
        // hold only texts.
        if (fields.columns) {
            require_names(r.source_attribute, Null::allowed, "relationship", i, "source_attribute");
            require_names(r.target_attribute, Null::allowed, "relationship", i, "target_attribute");
        }
    }
    // Each entry is a key of its own: `[code, [region, number]]` is checked as one name and then
    // as a list of two. An empty outer list passes, but an empty list as an entry does not.
    if (fields.columns && !model.unique.is_null()) {
        if (!model.unique.is_sequence()) {
            throw Error(
                "'unique' must be a list of unique keys, each an attribute name or a list "
                "of them, not " +
                    yaml::describe(model.unique),
                {}, model.unique.mark.line, model.unique.mark.column);
        }
        for (std::size_t i = 0; i < model.unique.items->size(); ++i)
            require_names((*model.unique.items)[i], Null::refused, "unique key", i, "unique");
    }
    if (fields.columns && !model.indexes.is_null()) {
        if (!model.indexes.is_sequence()) {
            throw Error(
                "'indexes' must be a list of indexes, each a mapping of columns and "
                "unique, not " +
                    yaml::describe(model.indexes),
                {}, model.indexes.mark.line, model.indexes.mark.column);
        }
        for (std::size_t i = 0; i < model.indexes.items->size(); ++i) {
            const yaml::Value& entry = (*model.indexes.items)[i];
            // An entry that is not a mapping is itself the columns, so `code`, `[a, b]` and
            // `{columns: [a, b]}` are all accepted. The pointer is null only for a mapping without
            // `columns`; a null entry goes on to require_names and is refused there.
            const yaml::Value* columns = entry.is_mapping() ? entry.find("columns") : &entry;
            if (columns == nullptr) {
                throw Error(item("index", i) +
                                "the index names no columns; list them under "
                                "'columns'",
                            {}, entry.mark.line, entry.mark.column);
            }
            require_names(*columns, Null::refused, "index", i, "columns");
        }
    }
}

// The views point into the strings of `model`, so they hold only while it lives and its subject
// areas stay unchanged.
std::vector<std::string_view> subject_areas(const LogicalModel& model) {
    std::vector<std::string_view> areas;
    // Skips what is not a text, so a null `subject_area` gives no areas. Names are compared
    // exactly: "Sales" and "sales" both stay, while a second "Sales" is dropped.
    const auto add = [&areas](const yaml::Value& area) {
        if (area.is_text() && !area.scalar.empty() &&
            std::find(areas.begin(), areas.end(), area.scalar) == areas.end())
            areas.push_back(area.scalar);
    };
    if (model.subject_area.is_sequence()) {
        for (const yaml::Value& area : *model.subject_area.items)
            add(area);
    } else {
        add(model.subject_area);
    }
    return areas;
}

}  // namespace morvane::parser
