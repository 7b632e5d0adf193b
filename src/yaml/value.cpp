#include "yaml/value.hpp"

#include "error.hpp"

namespace morvane::yaml {

Value Value::make_null() { return Value{}; }
Value Value::make_text(std::string text) {
    Value v;
    v.kind = Kind::text;
    v.scalar = std::move(text);
    return v;
}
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
    if (kind == Kind::sequence) return items ? items->size() : 0;
    if (kind == Kind::mapping) return entries ? entries->size() : 0;
    return 0;
}

const Value* Value::find(std::string_view key) const {
    if (kind != Kind::mapping || !entries) return nullptr;
    for (const Entry& e : *entries) {
        if (e.key.kind == Kind::text && e.key.scalar == key) return &e.value;
    }
    return nullptr;
}

bool is_truthy(const Value&) { throw Error("is_truthy is not implemented yet"); }
std::string describe(const Value&) { throw Error("describe is not implemented yet"); }

}  // namespace morvane::yaml
