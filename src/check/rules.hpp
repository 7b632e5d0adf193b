/*
 * Defines the catalogue of what a check can find: one constant per rule, with its id, a sentence
 * for tool listings, its severity and whether it stops a build. Checks pass these constants along
 * when they add a finding, as ProjectCheck does for problems of the configuration and the models
 * folder, and the SARIF report lists them all. Lookups go by id, so two rules must not share one.
 * An Ignore names a rule by the same id, for the whole project or for some files.
 */
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::check {

// The check counts errors and warnings separately, and the reports write every value but error as
// "warning", so a third value would need changes in both places.
enum class Severity { error, warning };

// What a finding is about, under an id that stays the same when its message is reworded, so that
// a project may ignore it and CI tools may group by it.
struct Rule {
    // A view, not a copy: the constants below point it at string literals, which last as long as
    // the program.
    std::string_view id;
    std::string_view description;  // one sentence, for SARIF's rule list
    // The defaults suit an error that lets the build go on. The rules below that set stops_build
    // are all errors.
    Severity severity = Severity::error;
    // Whether `build` refuses the whole project for it: such a rule cannot be ignored.
    bool stops_build = false;
};

namespace rule {

// ProjectCheck::add_failure() reports this at the failure's own line and column. Being inline,
// each constant here is one object in the whole program, so pointers to it from different source
// files are equal.
inline constexpr Rule invalid_model{
    "invalid-model", "The model file cannot be read or is not a model.", Severity::error, true};
// finish() reports this in place of no-models, since a folder that cannot be listed says nothing
// about what it holds.
inline constexpr Rule models_folder{"models-folder", "The models folder cannot be listed.",
                                    Severity::error, true};
// Decided by whether a file was added after the fixed ones, so a folder whose only model was
// rejected gets invalid-model and not this.
inline constexpr Rule no_models{"no-models", "The models folder holds no model files.",
                                Severity::warning};
// The models are still taken without a dialect, but their tables are not indexed for the checks
// across models.
inline constexpr Rule no_dialect{"no-dialect", "No dialect is selected, so no script is written.",
                                 Severity::warning};
// One finding for each such key, with the closest known key as a suggestion, or the list of known
// keys when none is close.
inline constexpr Rule unknown_config_key{"unknown-config-key",
                                         "morvane.yml holds a key that the program does not read.",
                                         Severity::warning};
inline constexpr Rule unknown_key{
    "unknown-key", "A model holds a key that the reader does not read.", Severity::warning};
inline constexpr Rule not_boolean{
    "not-boolean", "A flag is written as something other than true or false.", Severity::warning};
// Only a warning, because the column still gets a type; undefined-type, where a type standard sets
// the types, is an error.
inline constexpr Rule unknown_type{"unknown-type",
                                   "An attribute's type is not a logical type; it becomes text.",
                                   Severity::warning};
inline constexpr Rule size_ignored{"size-ignored",
                                   "No script reads an attribute's length, precision or scale.",
                                   Severity::warning};
inline constexpr Rule bad_size{"bad-size",
                               "An attribute's length, precision or scale is not a whole number "
                               "that the type takes.",
                               Severity::error};
inline constexpr Rule size_short{
    "size-short",
    "An attribute gives fewer sizes than its type reads, so the column "
    "gets the type's other form.",
    Severity::warning};
inline constexpr Rule undefined_type{
    "undefined-type", "An attribute's type is not one of the type standard's.", Severity::error};
inline constexpr Rule type_missing{"type-missing",
                                   "A logical type of the type standard has no type for a dialect.",
                                   Severity::error};
inline constexpr Rule physical_type{
    "physical-type", "A physical type is one that the database refuses.", Severity::error};
// The milder partner of physical-type: here the database may still take the type, or the check
// cannot tell.
inline constexpr Rule physical_type_note{
    "physical-type-note",
    "A physical type that the database cuts, that older releases refuse, or that the check does "
    "not know.",
    Severity::warning};
inline constexpr Rule column_count{
    "column-count", "An entity has no attributes, or more than a table takes.", Severity::error};
inline constexpr Rule comment_too_long{"comment-too-long",
                                       "A description is longer than the database's comments take.",
                                       Severity::error};
inline constexpr Rule unknown_relationship_type{
    "unknown-relationship-type", "A relationship's type is not one that the diagram knows.",
    Severity::warning};
inline constexpr Rule unmapped_type{
    "unmapped-type", "A dialect's type map lacks the type, so it becomes text.", Severity::warning};
inline constexpr Rule script_name{"script-name", "The entity name cannot name a script file.",
                                  Severity::error, true};
// Needs two models to show, so it cannot come from prepare(), which sees one; Prepared::clash_at
// keeps its place among the model's other findings.
inline constexpr Rule script_clash{"script-clash", "Two entities write the same script file.",
                                   Severity::error, true};
inline constexpr Rule name_refused{
    "name-refused", "A physical name cannot be made, or would need quotes.", Severity::error, true};
inline constexpr Rule reserved_word{"reserved-word", "A physical name is a reserved word.",
                                    Severity::error};
// The unit differs by database: rules_of() counts Oracle's 128 in bytes and SQL Server's 128 in
// characters. A name of 100 two-byte letters is 200 bytes, too long for the first but not for the
// second.
inline constexpr Rule name_too_long{
    "name-too-long", "A physical name is over the database's length limit.", Severity::error};
// Snowflake is the one dialect for which rules_of() sets ascii_only.
inline constexpr Rule name_letters{"name-letters",
                                   "A physical name holds letters outside A-Z that the database "
                                   "refuses without quotes.",
                                   Severity::error};
// Concerns PostgreSQL, the one dialect with folds_ascii_only: an unquoted name in capitals has A-Z
// lowered, while a letter such as 'É' may stay as written.
inline constexpr Rule unfolded_letters{"unfolded-letters",
                                       "A physical name holds letters outside A-Z that the "
                                       "database does not fold to lower case.",
                                       Severity::warning};
// An 'é' can be written as 'e' followed by U+0301; the second code point is such a mark, though
// the two look like one letter.
inline constexpr Rule combining_mark{"combining-mark",
                                     "A physical name holds a combining mark that the database may "
                                     "refuse.",
                                     Severity::warning};
// Among the dialects of rules_of(), only Oracle has starts_with_letter set.
inline constexpr Rule leading_underscore{
    "leading-underscore", "A physical name begins with an underscore.", Severity::error};
inline constexpr Rule duplicate_column{
    "duplicate-column", "Two attributes of an entity become the same column.", Severity::error};
inline constexpr Rule duplicate_table{"duplicate-table", "Two entities become the same table.",
                                      Severity::error};
// What shares a namespace depends on the dialect. On SQL Server a foreign key may not have the
// name of a table in its schema, while on PostgreSQL it may.
inline constexpr Rule name_clash{
    "name-clash", "A physical name is taken by another in the same namespace.", Severity::error};
// In the facts of a model, such a column has UINT32_MAX as its place among the table's columns.
inline constexpr Rule missing_source_column{
    "missing-source-column", "A relationship's source column is not a column of its table.",
    Severity::error};
inline constexpr Rule source_is_primary_key{
    "source-is-primary-key", "A relationship's column is the table's own primary key.",
    Severity::warning};
inline constexpr Rule unknown_entity{
    "unknown-entity", "A relationship refers to an entity that no model defines.", Severity::error};
inline constexpr Rule missing_target_column{
    "missing-target-column", "A foreign key refers to a column that its table lacks.",
    Severity::error};
// A foreign key must point at one row at most, which only a primary or unique key ensures.
inline constexpr Rule target_not_key{"target-not-key",
                                     "A foreign key refers to columns that are neither the primary "
                                     "key nor a unique key.",
                                     Severity::error};
inline constexpr Rule entity_case{
    "entity-case", "A relationship writes an entity in another case than its model file.",
    Severity::warning};
// Columns pair up by position, so two source columns against one target leave the second without a
// partner.
inline constexpr Rule key_column_count{
    "key-column-count",
    "A foreign key's source and target attributes name different numbers of columns.",
    Severity::error};
// The facts keep an empty column list for a unique key with a missing column, so code that reads
// the list must not take it for a key.
inline constexpr Rule missing_key_column{
    "missing-key-column", "A unique key or an index names an attribute that the entity lacks.",
    Severity::error};
// Snowflake is an example: its rules set creates_indexes to false.
inline constexpr Rule index_left_out{
    "index-left-out", "A dialect's script leaves out an index of the model.", Severity::warning};
inline constexpr Rule unknown_delete_rule{
    "unknown-delete-rule", "A relationship's on_delete is not a delete rule.", Severity::error};
// This and the next two grade one problem: no form at all is an error, while a close form or one
// that is recorded but not applied is a warning.
inline constexpr Rule delete_rule_missing{"delete-rule-missing",
                                          "A database has no form of a relationship's delete rule.",
                                          Severity::error};
inline constexpr Rule delete_rule_approximated{
    "delete-rule-approximated", "A database writes a delete rule as the closest one it has.",
    Severity::warning};
inline constexpr Rule delete_rule_not_enforced{
    "delete-rule-not-enforced", "A database records a delete rule without applying it.",
    Severity::warning};
// Deleting the row referred to would write null into a column that refuses it, so the delete
// fails.
inline constexpr Rule set_null_required{
    "set-null-required", "A delete rule sets a required column to null.", Severity::warning};
inline constexpr Rule value_does_not_fit{
    "value-does-not-fit", "A default or an allowed value does not fit the column's type.",
    Severity::error};
inline constexpr Rule allowed_values_not_list{
    "allowed-values-not-list", "An attribute's allowed_values is not a list of values.",
    Severity::error};
inline constexpr Rule identity_refused{
    "identity-refused",
    "An identity column is no whole number, has a default, or is for a release without them.",
    Severity::error};
inline constexpr Rule identity_twice{
    "identity-twice", "A table has a second identity column where the database takes one.",
    Severity::error};
inline constexpr Rule key_type_refused{"key-type-refused",
                                       "A foreign-key column's type differs from the column it "
                                       "refers to, and the database refuses the key.",
                                       Severity::error};
// The same difference as in key-type-refused, for databases that accept the key all the same.
inline constexpr Rule type_mismatch{"type-mismatch",
                                    "A foreign-key column's type differs from the column it "
                                    "refers to.",
                                    Severity::warning};
// If deleting from A cascades to B and to C, and deleting from B also cascades to C, then C is
// reached twice.
inline constexpr Rule cascade_paths{
    "cascade-paths",
    "Delete rules that act on other rows reach a table twice, or in a cycle, where the database "
    "takes one path.",
    Severity::error};
// If A refers to B and B to A, whichever script runs first names a table that does not exist yet.
inline constexpr Rule foreign_key_cycle{
    "foreign-key-cycle", "Foreign keys form a cycle, so the per-entity scripts have no order.",
    Severity::warning};

}  // namespace rule

// A rule that a project does not hold its models to: everywhere, or in the files that match one
// of `files`, glob patterns relative to the project folder ("models/legacy/*.yaml"; '*' and '?'
// do not cross a '/').
struct Ignore {
    // Also a view, so the text behind it has to outlive the Ignore; the id of a constant above
    // does.
    std::string_view rule;
    std::vector<std::string> files;  // empty: every file
};

// Whether `ignored` holds the rule `rule` for the file `file`, as findings name it.
bool is_ignored(const std::vector<Ignore>& ignored, std::string_view rule, std::string_view file);

// Every rule, in the order above; a new rule is added here and in rule:: alike.
std::span<const Rule* const> rules();

// The rule of that id; nullptr when there is none.
const Rule* find_rule(std::string_view id);

}  // namespace morvane::check
