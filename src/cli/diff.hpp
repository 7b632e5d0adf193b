#pragma once

#include <filesystem>
#include <string>

namespace morvane::cli {

// The body of `morvane diff OLD PATH`: for every dialect that PATH's morvane.yml selects, writes
// target/migrations/<dialect>.sql into PATH, the script that turns a schema made by OLD's install
// script into the one that PATH's makes. Prints a warning per destructive change on standard
// error, then its closing line with the counts of tables added, dropped and changed. Throws
// UsageError when either folder is not a project and Error naming the revision's file when a
// model fails to load; then nothing is written. The models are read and the tables made on `jobs`
// threads; the scripts are the same whatever their number.
void run_diff(const std::filesystem::path& deployed, const std::filesystem::path& path,
              unsigned jobs);

// The body of `morvane diff --database CONNECTION PATH`: writes target/migrations/postgres.sql
// into PATH, the script that turns the schema `schema` of the PostgreSQL database at `connection`
// (a libpq connection string or URI), read as import reads it, into the one that PATH's install
// script makes, whatever dialects PATH selects. Prints as run_diff does. Throws as run_diff does
// for PATH, and Error when the connection fails or the schema does not exist; then nothing is
// written. PATH's models are read on `jobs` threads.
void run_diff_database(const std::string& connection, const std::string& schema,
                       const std::filesystem::path& path, unsigned jobs);

}  // namespace morvane::cli
