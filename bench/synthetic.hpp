#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::bench {

inline constexpr std::string_view k_all_dialects[] = {"oracle", "snowflake", "postgres",
                                                      "sqlserver"};

struct ProjectOptions {
    std::size_t entities = 1000;
    // Attributes per entity, the key and the foreign-key columns included; at least 4 so that
    // every entity can hold its key and up to three foreign-key columns.
    std::size_t attributes = 12;
    std::vector<std::string> dialects = {"oracle", "snowflake", "postgres", "sqlserver"};
    std::uint64_t seed = 1;
    // Relationships only to entities written before, so that no foreign keys form a cycle.
    bool no_cycles = false;
    // Not 0: a later revision of the same project, with random changes picked by this seed.
    std::uint64_t mutation_seed = 0;
    // The attributes take every logical type of the shipped type standard, most with a length,
    // a precision and a scale, for a project that has that standard.
    bool all_types = false;
    // Not 0: each run of this many entities, in file order, forms one subject area ("Area 01",
    // "Area 02", ...), and most relationships stay within their area, as in a model that its
    // modellers split by subject. 0 leaves the project as without the option.
    std::size_t area_size = 0;
    // The models use the keys beyond primary and foreign keys: identities, unique keys, defaults,
    // allowed values, roles, delete rules and indexes of their own. Not with the catalog.
    bool keys = false;
};

struct ModelFile {
    std::string file_name;    // in models/, e.g. "000017_customer_order.yaml"
    std::string script_name;  // the entity name lower-cased + ".sql"
    std::string text;
};

// The texts of one synthetic project. Every run with the same options gives the same texts.
struct Project {
    std::string config;         // morvane.yml
    std::string abbreviations;  // standards/abbreviations.yml
    std::string naming;         // standards/naming.yml
    std::string glossary;       // standards/glossary.yml
    std::vector<ModelFile> models;
    // The same tables in the peer converter's schema language, with PostgreSQL types and the
    // physical names that morvane derives, so that both tools do the same work.
    std::string dbml;
    // What the PostgreSQL catalog holds once the project's tables exist, derived from the model
    // by this generator alone: one row per column, constraint, index and comment, each as
    // "<kind>|<row as tests/postgres/catalog.sql prints it>", in no particular order.
    std::string catalog;
};

// Throws std::invalid_argument when the options cannot make a project.
Project make_project(const ProjectOptions& options);

// The physical identifier of a logical name under `abbreviations` (term, abbreviation pairs), by
// generators::Naming's rule; ASCII names only, which is all a synthetic project holds.
std::string physical_name(std::string_view logical,
                          const std::vector<std::pair<std::string, std::string>>& abbreviations);

}  // namespace morvane::bench
