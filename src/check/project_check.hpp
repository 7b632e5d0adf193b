#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.hpp"
#include "error.hpp"
#include "generators/naming_standard.hpp"
#include "generators/registry.hpp"
#include "generators/table.hpp"
#include "generators/type_standard.hpp"
#include "parser/model.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

namespace morvane::check {

// What a project check needs of the project's settings. Places are as findings name them.
struct Settings {
    std::vector<const generators::Dialect*> dialects;  // the selection; repeats are checked once
    generators::Targets targets;
    text::OrderedMap abbreviations;
    generators::NamingStandard naming;
    // The type standard and its file, as findings name it; nullptr when the project has none.
    std::shared_ptr<const generators::TypeStandard> types{};
    std::string types_file = "standards/types.yml";
    std::string config_file = "morvane.yml";
    yaml::Mark dialects_mark;  // where the selection is written; line 0 when it is the default
    std::string models_dir = "models";
    yaml::Mark models_dir_mark;      // where the models folder is written; line 0 for the default
    std::string models_dir_problem;  // why the folder cannot be listed; empty when it can
    std::vector<Ignore> ignored;     // the rules that the project is not held to
    // The keys of the config file that the program does not read, with their places, and those
    // it reads, for suggestions.
    std::vector<yaml::Value> unknown_config_keys;
    std::vector<std::string_view> config_keys;
};

// For each of a list of names, one bit per dialect of the selection without repeats: whether that
// dialect's script leaves the name out. It is as wide as the selection, however many dialects the
// registry holds.
struct LeftOut {
    std::size_t dialects = 0;
    std::vector<bool> bits;  // name r and dialect d at r * dialects + d

    bool test(std::size_t r, std::size_t d) const { return bits[r * dialects + d]; }
    void set(std::size_t r, std::size_t d) { bits[r * dialects + d] = true; }

    bool operator==(const LeftOut&) const = default;
};

// Checks a project one model at a time, as its files are read, and the models against each other
// at the end. It keeps an index of the names and columns of each model, not the models. It reads
// no file: the caller reads them and hands on the results.
class ProjectCheck {
  public:
    // With Keep::refusals only the findings that stop a build are kept and the others counted,
    // which is all that build needs of them.
    enum class Keep { all, refusals };
    explicit ProjectCheck(const Settings& settings, Keep keep = Keep::all);
    ~ProjectCheck();
    ProjectCheck(const ProjectCheck&) = delete;
    ProjectCheck& operator=(const ProjectCheck&) = delete;

    // A model file that could not be read or that the reader rejected: the finding has the
    // failure's message and place; the file is `file`, as findings name it.
    void add_failure(std::string file, const Error& failure);
    // What the check works out of one model alone, which is most of its work: the findings about
    // that model, in the order the check makes them, and what the checks across models need of
    // it. prepare() may run on other threads while the check takes other models, which is why
    // the findings are made there rather than in file order.
    // What the checks across models take of one model: prepare() makes it, and a caller may keep
    // it to add the model again later without reading it (a build keeps it in its record).
    struct Facts {
        std::string entity;  // the entity name
        yaml::Mark entity_mark;
        std::size_t errors = 0;  // of the findings about the model alone, kept or not
        std::size_t warnings = 0;
        std::optional<std::string> script;            // the script file name, when it has one
        std::optional<generators::TableNames> table;  // when its names could be made
        struct Attribute {
            std::vector<std::string> types;  // its column type in each dialect, in order
            bool primary_key = false;
            yaml::Mark mark;  // where its name is written, or else the attribute

            bool operator==(const Attribute&) const = default;
        };
        std::vector<Attribute> attributes{};  // only with `table`
        struct Relationship {
            std::string entity;      // the text of its entity value
            yaml::Mark entity_mark;  // where each value is written, or else the relationship
            yaml::Mark target_mark;
            bool target_given = false;
            // Of each source column: where it is written, and its place among the table's
            // columns, UINT32_MAX when it is not one of them.
            std::vector<yaml::Mark> source_marks{};
            std::vector<std::uint32_t> sources{};

            bool operator==(const Relationship&) const = default;
        };
        std::vector<Relationship> relationships{};  // only with `table`
        // Of each unique key of the table: where it is written, and its columns among the table's,
        // empty when one is missing.
        std::vector<yaml::Mark> unique_marks{};
        std::vector<std::vector<std::uint32_t>> unique_columns{};
        std::vector<yaml::Mark> index_marks{};  // of each of the model's own indexes
        // Per index, those of the relationships and the model's own, whether dialect d makes none
        // for it; then one row more, whether dialect d gives defaults no name.
        LeftOut index_absent{};

        bool operator==(const Facts&) const = default;
    };
    struct Prepared {
        std::string file;
        std::vector<Finding> findings;  // those kept
        std::size_t clash_at = 0;       // where a finding that another model writes its script goes
        Facts facts;
    };
    // The model that the reader accepted from the file `file`.
    Prepared prepare(std::string file, const parser::LogicalModel& model) const;

    // A model that the reader accepted, from the file `file`.
    void add_model(std::string file, const parser::LogicalModel& model);
    // The same with what prepare() made of it.
    void add_model(Prepared prepared);
    // A model of the file `file` that an earlier check took, by the facts that it made then, as
    // add_model takes it: what it adds to the counts, and what the checks across models need.
    void add_facts(std::string file, Facts facts);
    struct Result {
        std::vector<Finding> findings;  // sorted
        std::size_t errors = 0;         // kept or not
        std::size_t warnings = 0;
    };
    // Every finding, those across models included; call once, after the last model.
    Result finish();

  private:
    struct State;
    std::unique_ptr<State> m;
};

struct ModelFile {
    std::string file;
    parser::LogicalModel model;
};

// The check of a whole project whose models are at hand: finish() after add_model of each.
std::vector<Finding> check_models(const Settings& settings, const std::vector<ModelFile>& models);

}  // namespace morvane::check
