/*
 * Turns the text of one model file into a LogicalModel. parse_text loads the YAML, settles the
 * entity first, then walks the attributes and the relationships, and copies the remaining root
 * values last. The helpers share the model's notes vector: they append to it what is let pass,
 * while what is not let pass throws, so a caller gets either a whole model or an exception. The
 * kind of most values is not judged here; they are copied as loaded.
 */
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

// The key lists decide only what is noted as unknown; parse_text fetches each value by a key of
// its own. A new key has to go into both, or it is either noted although it is read, or dropped
// without a note.
constexpr std::string_view k_model_keys[] = {
    "entity", "description", "subject_area", "attributes", "relationships", "unique", "indexes"};
constexpr std::string_view k_attribute_keys[] = {
    "name",        "type",        "required", "length",   "precision", "scale",
    "primary_key", "description", "unique",   "identity", "default",   "allowed_values"};
constexpr std::string_view k_relationship_keys[] = {
    "entity", "type", "source_attribute", "target_attribute", "on_delete", "role"};
constexpr std::string_view k_relationship_types[] = {"one-to-many", "many-to-one", "one-to-one",
                                                     "many-to-many"};

// Our own messages point at the offending node the way the loader's do.
[[noreturn]] void fail(const yaml::Value& value, std::string_view problem) {
    throw Error(std::string(problem), {}, value.mark.line, value.mark.column);
}

// Only a missing key gives `absent`. A key written without a value is found and comes back as the
// null it holds, so an empty `type:` stays null and does not become the default type.
yaml::Value field(const yaml::Value& entry, std::string_view key, const yaml::Value& absent) {
    const yaml::Value* value = entry.find(key);
    return value != nullptr ? *value : absent;
}

// Notes every key of `mapping` that its section does not read.
void note_unknown_keys(const yaml::Value& mapping, Section section, std::size_t index,
                       std::vector<ReaderNote>& notes) {
    // The entries are dereferenced unchecked, so `mapping` must be one: parse_text passes the root
    // only after finding the entity in it, and items only after entries_of has checked them.
    const std::span<const std::string_view> known = known_keys(section);
    for (const yaml::Entry& entry : *mapping.entries) {
        bool is_known = false;
        // A key that is not text, such as the number 1, can match no known key and is noted as
        // well.
        if (entry.key.is_text()) {
            for (std::string_view k : known)
                is_known = is_known || entry.key.scalar == k;
        }
        if (!is_known) {
            notes.push_back({.kind = ReaderNote::Kind::unknown_key,
                             .section = section,
                             .index = index,
                             .value = entry.key});
        }
    }
}

// A missing key is false without a note, but a key written without a value is noted, since null is
// not a boolean. `required: 1` is noted and still reads as true. The note keeps `key` as a view,
// so it must outlive the notes; the callers pass literals.
bool truth(const yaml::Value& entry, std::string_view key, Section section, std::size_t index,
           std::vector<ReaderNote>& notes) {
    const yaml::Value* value = entry.find(key);
    if (value == nullptr)
        return false;
    if (value->kind != yaml::Kind::boolean) {
        notes.push_back({.kind = ReaderNote::Kind::not_boolean,
                         .section = section,
                         .index = index,
                         .value = *value,
                         .field = key});
    }
    return yaml::is_truthy(*value);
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
        // Every entry is checked before the caller reads the first, so the caller may treat each
        // item as a mapping.
        for (const yaml::Value& item : *value->items) {
            if (!item.is_mapping())
                fail(item, not_a_mapping);
        }
        // The list still belongs to `root`, which the caller must keep alive while walking it.
        return value->items.get();
    }
    if (value->is_mapping() || value->is_text() || value->kind == yaml::Kind::binary)
        fail(*value, not_a_mapping);
    // What is left here is a truthy scalar such as a number or true. `attributes: 5` gives
    // "'attributes' must be a list of attribute mappings, one per attribute, not " and the
    // description of the value.
    std::string message = "'";
    message += key;
    message += "' must be a list of " + std::string(entry_name) + " mappings, one per " +
               std::string(entry_name) + ", not " + yaml::describe(*value);
    fail(*value, message);
}

}  // namespace

// The spans view constant arrays of this file, so they stay valid for the whole run.
std::span<const std::string_view> known_keys(Section section) {
    switch (section) {
        case Section::attribute:
            return k_attribute_keys;
        case Section::relationship:
            return k_relationship_keys;
        case Section::model:
            break;
    }
    return k_model_keys;
}

std::span<const std::string_view> relationship_types() {
    return k_relationship_types;
}

LogicalModel parse_text(std::string_view text) {
    // Built on the first call and shared by later ones; field() copies them into each model. A
    // missing name or entity becomes a text and not null, because check_text_fields refuses a null
    // there.
    static const yaml::Value k_null;
    static const yaml::Value k_empty_text = yaml::Value::make_text("");
    static const yaml::Value k_default_attribute_type = yaml::Value::make_text("text");
    static const yaml::Value k_default_relationship_type =
        yaml::Value::make_text(std::string(k_relationship_types[0]));

    const yaml::Value root = yaml::load(text);
    // An empty or false document counts as an empty mapping, which then lacks the entity.
    const bool empty_root = !yaml::is_truthy(root);
    if (!empty_root && !root.is_mapping()) {
        fail(root, "The model must be a mapping of keys such as 'entity' and 'attributes', not " +
                       yaml::describe(root));
    }

    // A missing entity is reported where the mapping that lacks it starts; an empty document
    // concerns the file as a whole.
    const yaml::Value* entity = root.find("entity");
    // An entity such as 42 fails like a missing one, only at its own position. Past this block
    // `entity` is not null and points into `root`, which the lines below rely on.
    if (entity == nullptr || !entity->is_text() || text::is_blank(entity->scalar)) {
        if (entity != nullptr)
            fail(*entity, k_entity_message);
        if (!empty_root)
            fail(root, k_entity_message);
        throw Error(std::string(k_entity_message));
    }

    LogicalModel model;
    model.entity_name = entity->scalar;
    model.entity_mark = entity->mark;
    // Comes before the attributes and relationships so that the notes keep the order LogicalModel
    // promises.
    note_unknown_keys(root, Section::model, 0, model.notes);

    // The attributes are checked in full before the relationships are looked at, so a bad
    // attribute is reported first even when the file writes the relationships above it.
    if (const yaml::Sequence* items =
            entries_of(root, "attributes", k_attribute_message, "attribute")) {
        model.attributes.reserve(items->size());
        for (const yaml::Value& item : *items) {
            const std::size_t i = model.attributes.size();
            note_unknown_keys(item, Section::attribute, i, model.notes);
            // Braced initializers are evaluated from left to right, so the truth() calls add their
            // notes in the order of the fields, after the unknown keys of the same attribute.
            model.attributes.push_back(Attribute{
                .name = field(item, "name", k_empty_text),
                .type = field(item, "type", k_default_attribute_type),
                .required = truth(item, "required", Section::attribute, i, model.notes),
                .length = field(item, "length", k_null),
                .precision = field(item, "precision", k_null),
                .scale = field(item, "scale", k_null),
                .primary_key = truth(item, "primary_key", Section::attribute, i, model.notes),
                .description = field(item, "description", k_null),
                .unique = truth(item, "unique", Section::attribute, i, model.notes),
                .identity = truth(item, "identity", Section::attribute, i, model.notes),
                .default_value = field(item, "default", k_null),
                .allowed_values = field(item, "allowed_values", k_null),
                .mark = item.mark,
            });
        }
    }

    if (const yaml::Sequence* items =
            entries_of(root, "relationships", k_relationship_message, "relationship")) {
        model.relationships.reserve(items->size());
        for (const yaml::Value& item : *items) {
            // The size is read before the push_back, so it is the 0-based position of this item.
            note_unknown_keys(item, Section::relationship, model.relationships.size(), model.notes);
            model.relationships.push_back(Relationship{
                .entity = field(item, "entity", k_empty_text),
                .type = field(item, "type", k_default_relationship_type),
                .source_attribute = field(item, "source_attribute", k_null),
                .target_attribute = field(item, "target_attribute", k_null),
                .on_delete = field(item, "on_delete", k_null),
                .role = field(item, "role", k_null),
                .mark = item.mark,
            });
        }
    }

    // Copied without a look at their kind: a value such as `unique: 5` passes here and fails in
    // check_text_fields, when a caller asks for the columns.
    model.description = field(root, "description", k_null);
    model.unique = field(root, "unique", k_null);
    model.indexes = field(root, "indexes", k_null);
    model.subject_area = field(root, "subject_area", k_null);
    return model;
}

}  // namespace morvane::parser
