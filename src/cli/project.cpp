#include "cli/project.hpp"

#include "error.hpp"

namespace morvane::cli {

ProjectSettings load_project_settings(const std::filesystem::path&, Glossary) {
    throw Error("load_project_settings is not implemented yet");
}
std::vector<std::filesystem::path> list_model_files(const std::filesystem::path&) {
    throw Error("list_model_files is not implemented yet");
}

}  // namespace morvane::cli
