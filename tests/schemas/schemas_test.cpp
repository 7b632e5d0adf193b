// The JSON Schemas that editors read for the project's files, against what the program reads: each
// schema names exactly the keys that the reader of its file reads, in the same order, closes the
// values that the program closes, and every template file names its schema on its first line.
#include <algorithm>
#include <initializer_list>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/rules.hpp"
#include "cli/project.hpp"
#include "generators/naming_standard.hpp"
#include "generators/registry.hpp"
#include "generators/type_standard.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"
#include "text/ascii.hpp"
#include "yaml/loader.hpp"

namespace morvane {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path k_template = stdfs::path(MORVANE_SOURCE_DIR) / "templates/project";
const stdfs::path k_schemas = k_template / ".morvane/schemas";

// JSON is YAML's flow style, so the program's own loader reads the schemas.
yaml::Value load_schema(std::string_view name) {
    return yaml::load(testing::read_file(k_schemas / name));
}

// The value at `path` below `root`; null, with a failure, when a step is missing.
yaml::Value at(const yaml::Value& root, std::initializer_list<std::string_view> path) {
    const yaml::Value* value = &root;
    std::string walked;
    for (std::string_view step : path) {
        walked += '/';
        walked += step;
        value = value->find(step);
        if (value == nullptr) {
            ADD_FAILURE() << "the schema has no " << walked;
            return {};
        }
    }
    return *value;
}

std::vector<std::string> keys_of(const yaml::Value& mapping) {
    std::vector<std::string> keys;
    if (mapping.is_mapping()) {
        for (const yaml::Entry& e : *mapping.entries)
            keys.push_back(e.key.scalar);
    }
    return keys;
}

std::vector<std::string> texts_of(const yaml::Value& sequence) {
    std::vector<std::string> texts;
    if (sequence.is_sequence()) {
        for (const yaml::Value& item : *sequence.items)
            texts.push_back(item.scalar);
    }
    return texts;
}

template <typename Range>
std::vector<std::string> strings(const Range& words) {
    return {words.begin(), words.end()};
}

// The name of the schema of a standards file: "naming.yml" has "naming.schema.json".
std::string schema_name(std::string_view file) {
    return std::string(file.substr(0, file.find('.'))) + ".schema.json";
}

// A mapping of keys, closed as the reader's are: a key that it does not read is reported.
void expect_keys(const yaml::Value& schema, std::initializer_list<std::string_view> path,
                 const std::vector<std::string>& want) {
    const yaml::Value object = at(schema, path);
    EXPECT_EQ(keys_of(at(object, {"properties"})), want);
    const yaml::Value closed = at(object, {"additionalProperties"});
    EXPECT_TRUE(closed.kind == yaml::Kind::boolean && !closed.boolean);
}

TEST(SchemasTest, ModelFileNamesTheReadersKeys) {
    const yaml::Value schema = load_schema("model.schema.json");
    struct Case {
        parser::Section section;
        std::initializer_list<std::string_view> path;
    };
    const Case cases[] = {
        {parser::Section::model, {}},
        {parser::Section::attribute, {"$defs", "attribute"}},
        {parser::Section::relationship, {"$defs", "relationship"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.section));
        expect_keys(schema, c.path, strings(parser::known_keys(c.section)));
    }
    EXPECT_EQ(texts_of(at(schema, {"required"})), std::vector<std::string>{"entity"});
}

TEST(SchemasTest, ModelFileClosesTheTypes) {
    const yaml::Value schema = load_schema("model.schema.json");
    // The types of the shipped standard, which check holds the template's attributes to; the
    // type maps' types are among them.
    const std::vector<std::string> offered =
        texts_of(at(schema, {"$defs", "attribute", "properties", "type", "enum"}));
    std::vector<std::string> shipped;
    for (const generators::LogicalType& t :
         generators::read_type_standard(testing::read_file(k_template / "standards/types.yml"),
                                        "types.yml")
             .types)
        shipped.push_back(t.name);
    EXPECT_EQ(offered, shipped);
    for (std::string_view t : generators::logical_types())
        EXPECT_NE(std::find(offered.begin(), offered.end(), t), offered.end()) << t;

    // The relationship types are offered as written and accepted in any case, as check reads them.
    const yaml::Value any_of = at(schema, {"$defs", "relationship", "properties", "type", "anyOf"});
    ASSERT_EQ(any_of.size(), 2u);
    EXPECT_EQ(texts_of(at((*any_of.items)[0], {"enum"})), strings(parser::relationship_types()));
    const std::regex pattern(at((*any_of.items)[1], {"pattern"}).scalar);
    for (std::string_view type : parser::relationship_types()) {
        std::string mixed(type);
        mixed[0] = text::ascii_upper(mixed[0]);
        for (const std::string& written : {std::string(type), mixed, text::ascii_upper(type)})
            EXPECT_TRUE(std::regex_search(written, pattern)) << written;
    }
    for (const char* wrong : {"one-to-few", "one_to_many", "one-to-many ", "xone-to-one", ""})
        EXPECT_FALSE(std::regex_search(std::string(wrong), pattern)) << wrong;
}

TEST(SchemasTest, ConfigNamesTheReadersKeysAndTheDialects) {
    const yaml::Value schema = load_schema("morvane.schema.json");
    expect_keys(schema, {}, strings(cli::config_keys()));
    std::vector<std::string> keys;
    for (const generators::Dialect& d : generators::dialects())
        keys.emplace_back(d.key);
    EXPECT_EQ(texts_of(at(schema, {"$defs", "dialect", "enum"})), keys);
    // The rules that a project may ignore: all but those that stop a build.
    std::vector<std::string> rules;
    for (const check::Rule* r : check::rules()) {
        if (!r->stops_build)
            rules.emplace_back(r->id);
    }
    EXPECT_EQ(texts_of(at(schema, {"$defs", "rule", "enum"})), rules);
}

TEST(SchemasTest, EachStandardsFileHasOneNamingItsKey) {
    for (const cli::StandardsFile& file : cli::standards_files()) {
        SCOPED_TRACE(file.name);
        expect_keys(load_schema(schema_name(file.name)), {}, {std::string(file.key)});
    }
    const yaml::Value naming = load_schema("naming.schema.json");
    expect_keys(naming, {"properties", "naming"}, strings(generators::naming_sections()));
    expect_keys(naming, {"$defs", "affixes"}, strings(generators::affix_keys()));
}

// Every key, at any depth, tells what it is for: editors show the text as the key is typed.
void expect_descriptions(const yaml::Value& node, const std::string& where) {
    if (node.is_sequence()) {
        for (std::size_t i = 0; i < node.size(); ++i)
            expect_descriptions((*node.items)[i], where + "/" + std::to_string(i));
    }
    if (!node.is_mapping())
        return;
    for (const yaml::Entry& e : *node.entries) {
        const std::string here = where + "/" + e.key.scalar;
        if (e.key.scalar == "properties") {
            for (const yaml::Entry& p : *e.value.entries) {
                EXPECT_NE(p.value.find("description"), nullptr) << here << "/" << p.key.scalar;
            }
        }
        if (e.key.scalar == "additionalProperties" && e.value.is_mapping()) {
            EXPECT_NE(e.value.find("description"), nullptr) << here;
        }
        expect_descriptions(e.value, here);
    }
}

TEST(SchemasTest, EveryKeyHasADescription) {
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(k_schemas)) {
        const std::string name = entry.path().filename().string();
        const yaml::Value schema = load_schema(name);
        EXPECT_EQ(at(schema, {"$schema"}).scalar, "https://json-schema.org/draft/2020-12/schema")
            << name;
        EXPECT_NE(schema.find("description"), nullptr) << name;
        expect_descriptions(schema, name);
    }
}

// Each template file starts with the line that points the YAML language server at its schema,
// by a path relative to the file, and each schema serves a file the program reads.
TEST(SchemasTest, EveryTemplateFileNamesItsSchema) {
    struct Case {
        std::string file;
        std::string schema;
    };
    std::vector<Case> cases = {{"morvane.yml", ".morvane/schemas/morvane.schema.json"}};
    for (const stdfs::directory_entry& e : stdfs::directory_iterator(k_template / "models"))
        cases.push_back(
            {"models/" + e.path().filename().string(), "../.morvane/schemas/model.schema.json"});
    for (const cli::StandardsFile& file : cli::standards_files()) {
        cases.push_back({"standards/" + std::string(file.name),
                         "../.morvane/schemas/" + schema_name(file.name)});
    }
    std::set<std::string> served;
    for (const Case& c : cases) {
        const std::string text = testing::read_file(k_template / c.file);
        EXPECT_EQ(text.substr(0, text.find('\n')), "# yaml-language-server: $schema=" + c.schema)
            << c.file;
        served.insert(stdfs::path(c.schema).filename().string());
    }
    std::set<std::string> schemas;
    for (const stdfs::directory_entry& e : stdfs::directory_iterator(k_schemas))
        schemas.insert(e.path().filename().string());
    EXPECT_EQ(schemas, served);

    std::set<std::string> yaml_files;
    for (const std::string& path : testing::list_tree(k_template)) {
        if (path.ends_with(".yml") || path.ends_with(".yaml"))
            yaml_files.insert(path);
    }
    std::set<std::string> named;
    for (const Case& c : cases)
        named.insert(c.file);
    EXPECT_EQ(yaml_files, named);
}

}  // namespace
}  // namespace morvane
