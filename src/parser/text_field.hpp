#pragma once

#include <string_view>
#include <vector>

#include "parser/model.hpp"

namespace morvane::parser {

// The fields that a reader of a model uses as text, beside the description, the attributes'
// names and descriptions and the relationships' entities and roles, which every reader uses.
struct TextFields {
    bool types = false;  // the attributes' and the relationships' `type`
    // The relationships' `source_attribute` and `target_attribute`, each a name or a list of
    // names, the model's `unique` keys, each a name or a list of names, and the `columns` of its
    // `indexes`.
    bool columns = false;
    bool subject_areas = false;  // `subject_area`: a text or a list of texts, or null
};

// Fails unless each of those fields of `model` is text, or null where a default stands in for it
// (a description, a source or target attribute), and unless the descriptions, which the scripts
// write as literals, are free of NUL characters. Checked in the order of the model file: the
// description and the subject areas, then each attribute's name, type and description, then each
// relationship's entity, role, type, source and target attribute, then the unique keys and the
// indexes. Throws Error at the value's line and column, such as "attribute 2: 'name' is the number
// 2024, not text; quote it in the model file" (for a null:
// "...; give it a value in the model file") or "attribute 2: 'description' holds a NUL character,
// which no script can carry to the database; remove it".
void check_text_fields(const LogicalModel& model, TextFields fields);

// The subject areas that the model names, each once, in the order written, without empty ones;
// none when it names none. `subject_area` is expected to pass check_text_fields.
std::vector<std::string_view> subject_areas(const LogicalModel& model);

}  // namespace morvane::parser
