#pragma once

#include <filesystem>
#include <string>

#include "cli/init.hpp"

namespace morvane::cli {

// The body of `morvane import CONNECTION PATH`: reads the schema `schema` of the PostgreSQL
// database at `connection` (a libpq connection string or URI), then, asking first as init does
// when the existing folder PATH is not empty, writes the project of its tables there: morvane.yml
// selecting postgres, the standards, one model file per table. Prints what it imported and the
// summary of what it skipped. Throws UsageError when PATH does not exist and Error when the
// connection fails, the schema does not exist or holds no table, all before anything is written.
// The model files are made and written on `jobs` threads.
void run_import(const std::string& connection, const std::filesystem::path& path,
                const std::string& schema, Question question, unsigned jobs);

}  // namespace morvane::cli
