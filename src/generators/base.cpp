#include "generators/base.hpp"

#include "error.hpp"

namespace morvane::generators {

BaseGenerator::BaseGenerator(text::OrderedMap abbreviations_, yaml::Value naming_)
    : abbreviations(std::move(abbreviations_)), naming(std::move(naming_)) {}

std::filesystem::path BaseGenerator::generate(const parser::LogicalModel&,
                                              const std::filesystem::path&) const {
    throw Error("generate is not implemented yet");
}
std::string BaseGenerator::script(const parser::LogicalModel&) const {
    throw Error("script is not implemented yet");
}
std::string BaseGenerator::get_table_name(const parser::LogicalModel&) const {
    throw Error("get_table_name is not implemented yet");
}
std::vector<ColumnInfo> BaseGenerator::get_columns(const parser::LogicalModel&) const {
    throw Error("get_columns is not implemented yet");
}
std::vector<std::string> BaseGenerator::get_primary_keys(const parser::LogicalModel&) const {
    throw Error("get_primary_keys is not implemented yet");
}
std::vector<ForeignKeyInfo> BaseGenerator::get_foreign_keys(const parser::LogicalModel&) const {
    throw Error("get_foreign_keys is not implemented yet");
}
std::vector<IndexInfo> BaseGenerator::get_indexes(const parser::LogicalModel&) const {
    throw Error("get_indexes is not implemented yet");
}

}  // namespace morvane::generators
