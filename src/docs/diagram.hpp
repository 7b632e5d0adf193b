#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docs/page.hpp"

namespace morvane::docs {

// Mermaid 10 draws a notice in place of a diagram whose text is longer than this (maxTextSize).
inline constexpr std::size_t k_mermaid_default_max_text_size = 50000;

struct Diagram {
    std::string text;  // erDiagram text, lines joined by line feeds
    std::size_t entities = 0;
    std::size_t attributes = 0;  // the rows of the entity blocks
    std::size_t relationships = 0;
};

// A subject area and its diagram: "erDiagram", the entity blocks of its models in model order,
// then every line of the whole diagram that has one of them on either side, in the same order and
// words; the entities outside the area at their other ends appear by name, as boxes without
// attributes. Counts the distinct names, the attributes of its models and the lines.
struct AreaDiagram {
    std::string name;
    std::vector<std::size_t> models;  // its models' positions, in model order
    Diagram diagram;
};

struct Diagrams {
    // "erDiagram", one entity block per model in model order, then one line per relationship,
    // model by model. Counts the models, their attributes and their relationships.
    Diagram whole;
    // Per model, its neighbourhood: "erDiagram", the model's entity block, then every line of the
    // whole diagram that has the model's entity on either side, in the same order and words; the
    // entities at the other ends appear by name. Counts the distinct names, the model's attributes
    // and the lines.
    std::vector<Diagram> of_model;
    // The subject areas that the models name (see parser::subject_areas), in code-point order of
    // their names.
    std::vector<AreaDiagram> of_area;
};

// The diagrams of the models. A many-to-one relationship puts the related entity on the left.
// `optional_keys[m][k]` says whether the k-th relationship of model m references the related
// entity through a column that may be null, which draws that entity's end as zero-or-one where it
// would be exactly one; a missing entry counts as not. Where two entities have more than one line
// between them, each line's label gives the relationship's source attribute ("has
// (billing_address)"), numbered where that repeats, since Mermaid draws lines of one label as
// one. Text fields are expected to be text (see check_shown_values); a relationship type that is
// null or empty counts as "one-to-many".
// `key_columns[m][a]` marks the a-th attribute of model m as a column of a foreign key
// (k_foreign_key_column) or of a unique key (k_unique_key_column), which the diagram writes FK
// and UK after PK; a missing entry marks none.
inline constexpr std::uint8_t k_foreign_key_column = 1;
inline constexpr std::uint8_t k_unique_key_column = 2;
// The diagrams are made on `jobs` threads, the same whatever their number.
Diagrams make_diagrams(const std::vector<ModelEntry>& models,
                       const std::vector<std::vector<bool>>& optional_keys = {},
                       const std::vector<std::vector<std::uint8_t>>& key_columns = {},
                       unsigned jobs = 1);

// Whether the page draws a diagram of this size as soon as it is shown: at most 600 entities,
// attributes and relationships together. A larger one waits for the reader to ask, since the
// browser does nothing else while Mermaid lays it out.
bool draws_quickly(const Diagram& diagram);

// An entity name or edge label as the diagram writes it. Bare when Mermaid reads it as one name:
// ASCII letters, digits, underscores and hyphens, beginning with a letter or underscore, and not
// one of its words (one, many, to, u, erDiagram, before a hyphen or alone; accTitle, accDescr).
// Otherwise in double quotes, inside which # " % \ and : are written as Mermaid's character codes
// (#35; #34; #37; #92; #58;), so that the diagram shows them as written, line breaks as _, and the
// empty name as "_".
std::string diagram_name(std::string_view name);

// An attribute name or type as the diagram writes it. Bare when Mermaid reads it as one word
// (an ASCII letter, underscore or * first, then letters, digits, _ - [ ] ( ), and not PK, FK or UK
// in any case). Otherwise, since Mermaid has no quoting there, an ASCII spelling of it: each
// character that is still refused becomes _, and a _ goes in front when it still cannot stand
// first or would read as a key word.
std::string diagram_word(std::string_view word);

// The options for mermaid.initialize, as JSON: {"startOnLoad": false} (the page draws each diagram
// itself, when it is shown), with maxTextSize raised above the length of `diagram` (in UTF-16
// units, as the browser counts) when Mermaid's default would refuse it.
std::string mermaid_options(std::string_view diagram);

}  // namespace morvane::docs
