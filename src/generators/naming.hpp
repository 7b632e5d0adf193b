#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "generators/identifier.hpp"
#include "generators/naming_standard.hpp"
#include "generators/table.hpp"
#include "parser/model.hpp"
#include "text/ordered_map.hpp"

namespace morvane::generators {

// The delete rule that `written` names, in any case and with a blank or an underscore between its
// words: "cascade", "set null", "set default", "restrict" or "no action"; DeleteRule::none for
// null, nullopt for anything else.
std::optional<DeleteRule> read_delete_rule(const yaml::Value& written);

// The words of the delete rules, in the order of DeleteRule, for messages.
std::span<const std::string_view> delete_rule_words();

// Turns the logical names of a model into its physical names, which are the same in every
// dialect: a caller that writes several dialects names each model once.
//
// names() throws Error when a field that must be text holds something else: a null or non-text
// attribute `name` or relationship `entity`, or a non-text `description`, `role`,
// `source_attribute` or `target_attribute` (each of the last two a name or a list of names), a
// `unique` or `indexes` that is not a list of names or lists of names, or a description with a NUL
// character. The message names the attribute or relationship by its 1-based position, the field
// and the value, e.g. "attribute 2: 'name' is the number 2024, not text; quote it in the model
// file".
//
// It throws Error too when a table, column, constraint or index identifier could not be written
// without quotes (unquoted_identifier_problem): scripts never quote names, and a name that would
// need it would change what the script does. The error has the name's line and column in the
// model file, e.g. `the attribute name "size (cm)" becomes the column SIZE_(CM), which no
// database accepts without quotes: "(" and ")" are not allowed; rename the attribute or give it
// an abbreviation` (led by "attribute 3: " when the model has no place for it).
//
// A delete rule that read_delete_rule does not know is left out of the key; the check reports it.
//
// A relationship's role follows the two tables in its foreign-key and index names
// (FK_CUSTOMER_COUNTRY_BILLING). Foreign-key and index names are made unique within a model: a
// relationship whose foreign-key name repeats an earlier one gets "_2", "_3", ... after its base
// name (FK_CUSTOMER_COUNTRY, then FK_CUSTOMER_COUNTRY_2), and its index the same number. Unique
// keys are named after their table and columns (UQ_CUSTOMER_EMAIL), numbered alike, and so are the
// model's own indexes (IX_CUSTOMER_EMAIL).
class Naming {
  public:
    explicit Naming(const text::OrderedMap& abbreviations = {}, const NamingStandard& naming = {});

    TableNames names(const parser::LogicalModel& model) const;

  private:
    // The columns of relationship `index`'s source or target attribute (`field`), a name or a
    // list of names; "id" when it is left out. Refuses a column that needs quotes.
    std::vector<std::string> format_columns(const yaml::Value& names, const yaml::Mark& entry,
                                            std::size_t index, std::string_view field) const;

    NamingStandard m_standard;
    Terms m_terms;
    std::string m_default_column;  // the identifier of "id"
};

}  // namespace morvane::generators
