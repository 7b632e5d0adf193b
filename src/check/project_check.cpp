/*
 * Gathers a project's findings in one State, where a file is known by its index in a list. The
 * constructor fills the first places of that list, the configuration file and then the type
 * standard when there is one, and reports problems in the settings themselves. Models and failed
 * files are then appended one by one, each bringing its findings and counts. finish() adds the
 * checks that need every model, then sorts the findings and hands them out.
 */
#include "check/project_check.hpp"

#include <algorithm>
#include <cstdint>

#include "check/index.hpp"
#include "generators/registry.hpp"

namespace morvane::check {

ProjectCheck::ProjectCheck(const Settings& settings, Keep keep) : m(std::make_unique<State>()) {
    m->settings = settings;
    m->keep = keep;
    // Index 0 is the configuration file from here on; the add(0, ...) calls below and in finish()
    // depend on it.
    m->files.push_back(settings.config_file);
    for (const Dialect* d : settings.dialects) {
        if (std::find(m->dialects.begin(), m->dialects.end(), d) != m->dialects.end())
            continue;
        m->dialects.push_back(d);
    }
    // A row of bits is as wide as the selection without repeats, so the width is set after the
    // loop above.
    m->absent.dialects = m->dialects.size();
    m->naming = generators::Naming(settings.abbreviations, settings.naming);
    for (const Dialect* d : m->dialects) {
        m->versions.push_back(settings.targets.version(*d));
        m->statements.emplace_back(*d, settings.types, m->versions.back());
    }
    if (settings.types) {
        // With a type standard the list holds the configuration file at 0 and the standard at 1,
        // so models start at 2. finish() compares the list's size with that start to tell whether
        // a model file came.
        m->types_file = static_cast<std::uint32_t>(m->files.size());
        m->files.push_back(settings.types_file);
        m->first_model_file = static_cast<std::uint32_t>(m->files.size());
        m->check_type_standard();
    }
    if (m->dialects.empty()) {
        m->add(0, place_of(settings.dialects_mark), rule::no_dialect,
               "no dialect is selected, so build writes no scripts; list them under dialects (" +
                   generators::dialect_keys() + ")");
    }
    for (const yaml::Value& key : settings.unknown_config_keys) {
        std::string message = "unknown key '" + key.scalar + "' in " + settings.config_file;
        const std::string_view close = closest(key.scalar, settings.config_keys);
        if (!close.empty()) {
            message += ": did you mean '" + std::string(close) + "'?";
        } else {
            std::string known;
            for (std::size_t i = 0; i < settings.config_keys.size(); ++i) {
                if (i != 0)
                    known += i + 1 == settings.config_keys.size() ? " and " : ", ";
                known += settings.config_keys[i];
            }
            message += "; the keys read there are " + known;
        }
        m->add(0, place_of(key.mark), rule::unknown_config_key, std::move(message));
    }
}

ProjectCheck::~ProjectCheck() = default;

void ProjectCheck::add_failure(std::string file, const Error& failure) {
    // Taken before the push, so it is the place that the file is about to get. A failed file
    // counts as a model file too, so finish() does not call the folder empty because of it.
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(file));
    m->add(index, place_of(yaml::Mark{failure.line, failure.column}), rule::invalid_model,
           failure.what());
}

void ProjectCheck::add_model(std::string file, const parser::LogicalModel& model) {
    add_model(prepare(std::move(file), model));
}

void ProjectCheck::add_facts(std::string file, Facts facts) {
    // No findings go in, but the counts held in the facts are still added to the totals.
    add_model({std::move(file), {}, 0, std::move(facts)});
}

void ProjectCheck::add_model(Prepared prepared) {
    const auto index = static_cast<std::uint32_t>(m->files.size());
    m->files.push_back(std::move(prepared.file));
    m->errors += prepared.facts.errors;
    m->warnings += prepared.facts.warnings;
    // With five findings and clash_at 2, findings 0 and 1 go in first, then whatever add_table()
    // adds, then 2 to 4. Moving the elements leaves the vector's size alone, so `split` stays
    // valid for the second insert.
    const auto split = prepared.findings.begin() + static_cast<std::ptrdiff_t>(prepared.clash_at);
    m->findings.insert(m->findings.end(), std::make_move_iterator(prepared.findings.begin()),
                       std::make_move_iterator(split));
    if (!m->dialects.empty())
        m->add_table(index, prepared.facts);
    m->findings.insert(m->findings.end(), std::make_move_iterator(split),
                       std::make_move_iterator(prepared.findings.end()));
}

ProjectCheck::Result ProjectCheck::finish() {
    const Settings& s = m->settings;
    if (!s.models_dir_problem.empty()) {
        m->add(0, place_of(s.models_dir_mark), rule::models_folder,
               "the models folder " + s.models_dir + " " + s.models_dir_problem);
    } else if (m->files.size() == m->first_model_file) {
        m->add(0, place_of(s.models_dir_mark), rule::no_models,
               "the models folder " + s.models_dir + " holds no model files (*.y*ml)");
    }
    m->check_links();
    m->check_cycles();
    m->check_cascade_paths();
    m->check_schema_namespaces();
    // The findings leave the state here, so this has to follow the last check that adds one.
    Result result{std::move(m->findings), m->errors, m->warnings};
    sort_findings(result.findings);
    return result;
}

std::vector<Finding> check_models(const Settings& settings, const std::vector<ModelFile>& models) {
    ProjectCheck check(settings);
    for (const ModelFile& m : models)
        check.add_model(m.file, m.model);
    return check.finish().findings;
}

}  // namespace morvane::check
