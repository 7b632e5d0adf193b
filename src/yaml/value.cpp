/*
 * Builds nodes of plain data and answers questions about them. The factory functions start from a
 * default null Value and fill only the fields that belong to the new kind. The readers look at
 * that kind first, so a field belonging to another kind has no effect. Numbers are judged by their
 * written form, through the zero tests of scalar_types.hpp, and are not converted here.
 */
#include "yaml/value.hpp"

#include "text/utf8.hpp"
#include "yaml/scalar_types.hpp"

namespace morvane::yaml {

Value Value::make_null() {
    return Value{};
}
Value Value::make_text(std::string text) {
    Value v;
    v.kind = Kind::text;
    v.scalar = std::move(text);
    return v;
}
// Fills in the spelling as well as the flag, so that describe() meets the plain form and adds no
// "(written ...)" note.
Value Value::make_boolean(bool value) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = value;
    v.scalar = value ? "true" : "false";
    return v;
}
Value Value::make_sequence(Sequence items) {
    Value v;
    v.kind = Kind::sequence;
    v.items = std::make_shared<const Sequence>(std::move(items));
    return v;
}
Value Value::make_mapping(Mapping entries) {
    Value v;
    v.kind = Kind::mapping;
    v.entries = std::make_shared<const Mapping>(std::move(entries));
    return v;
}

std::size_t Value::size() const {
    // A collection whose pointer was never set counts as empty, so a Value given only its kind is
    // still false in is_truthy().
    if (kind == Kind::sequence)
        return items ? items->size() : 0;
    if (kind == Kind::mapping)
        return entries ? entries->size() : 0;
    return 0;
}

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::mapping || !entries)
        return nullptr;
    // Keys of other kinds are passed over: the integer key 1 does not answer to "1". The pointer
    // returned leads into the shared mapping and lasts only while some Value still holds those
    // entries.
    for (const Entry& e : *entries) {
        if (e.key.kind == Kind::text && e.key.scalar == key)
            return &e.value;
    }
    return nullptr;
}

bool is_truthy(const Value& value) {
    switch (value.kind) {
        case Kind::null:
            return false;
        case Kind::boolean:
            return value.boolean;
        case Kind::integer:
            return !is_zero_integer(value.scalar);
        case Kind::floating:
            return !is_zero_floating(value.scalar);
        case Kind::timestamp:
            return true;
        case Kind::text:
        case Kind::binary:
            return !value.scalar.empty();
        case Kind::sequence:
        case Kind::mapping:
            return value.size() != 0;
    }
    return false;
}

std::string describe(const Value& value) {
    switch (value.kind) {
        case Kind::null:
            return "an empty value";
        case Kind::boolean: {
            std::string out = value.boolean ? "the boolean true" : "the boolean false";
            const std::string_view plain = value.boolean ? "true" : "false";
            if (!value.scalar.empty() && value.scalar != plain)
                out += " (written " + text::quoted(value.scalar) + ")";
            return out;
        }
        case Kind::integer:
        case Kind::floating:
            return "the number " + value.scalar;
        case Kind::timestamp:
            // Only the date-only form is exactly ten characters long.
            return (value.scalar.size() == 10 ? "the date " : "the timestamp ") + value.scalar;
        case Kind::text:
            return "the text " + text::quoted(value.scalar);
        case Kind::binary:
            return "binary data";
        case Kind::sequence:
            return "a list";
        case Kind::mapping:
            return "a mapping";
    }
    return "a value";
}

}  // namespace morvane::yaml
