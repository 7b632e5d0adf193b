/*
 * Reads morvane.yml and the standards files of a project into one ProjectSettings value that
 * commands then work from. Both public loaders go through load, which checks that the folder and
 * config exist, parses the config once, hands that parsed value to one reader per setting and
 * stamps each file just before it is read. A bad value stops the loading with an error placed at
 * its line and column where the file has one. Two findings do not stop it: unknown config keys and
 * an unusable models folder are recorded in the result, and require_model_files turns the latter
 * into an error when a caller needs the files.
 */
#include "cli/project.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "error.hpp"
#include "fs/files.hpp"
#include "fs/stamp.hpp"
#include "generators/registry.hpp"
#include "text/closest.hpp"
#include "text/utf8.hpp"
#include "yaml/loader.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view k_config_name = "morvane.yml";
constexpr std::string_view k_models_dir = "models_dir";
constexpr std::string_view k_standards_dir = "standards_dir";
constexpr std::string_view k_dialects = "dialects";
constexpr std::string_view k_versions = "versions";
constexpr std::string_view k_ignore = "ignore";
constexpr std::string_view k_title = "title";
// Serves both config_keys() and the search for unknown keys at the end of load, so a key that a
// reader above starts to use must be added here too, or it is reported as unknown.
constexpr std::string_view k_config_keys[] = {k_models_dir, k_standards_dir, k_dialects,
                                              k_versions,   k_ignore,        k_title};

// The order of the rows matters twice: standards_files() promises it to callers, and the
// references below pick their rows by index. The last field is empty for the two files that do not
// go through load_text_map, the one place here that puts it into messages.
constexpr StandardsFile k_standards[] = {
    {"abbreviations.yml", "abbreviations", "abbreviation"},
    {"glossary.yml", "terms", "description"},
    {"naming.yml", "naming", {}},
    {"types.yml", "types", {}},
};
constexpr const StandardsFile& k_abbreviations = k_standards[0];
constexpr const StandardsFile& k_glossary = k_standards[1];
constexpr const StandardsFile& k_naming = k_standards[2];
constexpr const StandardsFile& k_types = k_standards[3];

// About `value`, where the file has it.
[[noreturn]] void fail(const stdfs::path& file, const yaml::Value& value,
                       std::string_view message) {
    throw Error(std::string(message), file.string(), value.mark.line, value.mark.column);
}

// The file rule: one YAML document whose root is a mapping; an empty or false root counts as an
// empty mapping.
yaml::Value read_mapping_file(const stdfs::path& file) {
    const std::string text = fs::read_text(file);
    const yaml::Value root = in_file(file.string(), [&] { return yaml::load(text); });
    // Tested before the mapping check, because an empty document has a null root, which is no
    // mapping and would be refused there. The readers then find no keys and fall back to their
    // defaults.
    if (!yaml::is_truthy(root))
        return yaml::Value::make_mapping({});
    if (!root.is_mapping()) {
        fail(
            file, root,
            "the document must be a mapping of keys at its top level, not " + yaml::describe(root));
    }
    return root;
}

// Whether the folder holds an entry of that name, of any kind; a dangling link counts, so that
// reading it reports the broken link instead of passing over it.
bool has_entry(const stdfs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, not at its target. A path that cannot be examined,
    // for instance for lack of permission, has a type other than not_found and so counts as
    // present, which leaves the error to the read that follows.
    return stdfs::symlink_status(path, ec).type() != stdfs::file_type::not_found;
}

// Joins a folder value to the project folder. Links and ".." are left to the file system, since
// resolving them by hand would disagree with it when a link points elsewhere; empty parts and "."
// parts are dropped so that messages show a tidy path.
stdfs::path join_folder(const stdfs::path& project, const stdfs::path& value) {
    // An absolute value starts from its own root and ignores the project folder. With project
    // /w/shop, "./models/" gives /w/shop/models: the "." part and the empty part after the last
    // slash are dropped. "../shared" gives /w/shop/../shared, with the ".." kept.
    stdfs::path result = value.is_absolute() ? value.root_path() : project;
    for (const stdfs::path& part : value.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        result /= part;
    }
    return result;
}

stdfs::path folder_setting(const yaml::Value& config, const stdfs::path& config_file,
                           std::string_view key, std::string_view default_value,
                           const stdfs::path& project) {
    const yaml::Value* value = config.find(key);
    // Only an absent key takes the default, which is joined to the project folder like a written
    // value. Unlike in title_setting, a null value is not treated as absent.
    if (value == nullptr)
        return join_folder(project, default_value);
    if (!value->is_text()) {
        fail(config_file, *value,
             std::string(key) + " is " + yaml::describe(*value) +
                 ", not a folder name; write a quoted folder name, as in " + std::string(key) +
                 ": \"" + std::string(default_value) + "\"");
    }
    // The operating system would cut the name at the NUL and read another folder.
    if (value->scalar.find('\0') != std::string::npos) {
        fail(config_file, *value,
             std::string(key) + " holds a NUL character; write a plain folder name");
    }
    return join_folder(project, value->scalar);
}

// The title of the documentation page, which a config may leave out.
std::string title_setting(const yaml::Value& config, const stdfs::path& config_file) {
    const yaml::Value* value = config.find(k_title);
    // A key with nothing after the colon counts as no title, the same as a missing key, and gives
    // the empty string.
    if (value == nullptr || value->is_null())
        return {};
    if (!value->is_text()) {
        fail(config_file, *value,
             "title is " + yaml::describe(*value) +
                 ", not text; write the page's title in quotes, as in title: "
                 "\"Sales data model\"");
    }
    return value->scalar;
}

// Writes a scalar back as a double-quoted YAML text, the form that keeps it text.
std::string yaml_quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Only the quote and the backslash get a backslash in front, as they would otherwise end
        // the text or start an escape: a"b\c becomes "a\"b\\c".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// How to make a value text in the file.
std::string text_hint(const yaml::Value& value) {
    switch (value.kind) {
        case yaml::Kind::boolean:
        case yaml::Kind::integer:
        case yaml::Kind::floating:
        case yaml::Kind::timestamp:
            return "quote it: " + yaml_quoted(value.scalar);
        case yaml::Kind::null:
            // A null can be spelled out, as in ~, and then the hint shows that spelling in quotes.
            // With an empty scalar nothing was written, and the hint asks for a text instead of
            // suggesting an empty pair of quotes.
            if (!value.scalar.empty())
                return "quote it: " + yaml_quoted(value.scalar);
            return "write the text in quotes after the colon";
        // Reached by kinds that have no single scalar to quote back, such as a list or a mapping,
        // so the advice stays general.
        default:
            return "write it as one quoted text";
    }
}

// A standards map from term to text. Entries that are not text could not serve as terms or
// values later, so they are rejected here, where the file and the entry can still be named.
text::OrderedMap load_text_map(const stdfs::path& file, const StandardsFile& standard) {
    text::OrderedMap map;
    // A missing file, a missing key and a falsy value all give an empty map, so each standards map
    // is optional. Only a value that is present and of the wrong shape is an error.
    if (!has_entry(file))
        return map;
    const yaml::Value root = read_mapping_file(file);
    const yaml::Value* value = root.find(standard.key);
    if (value == nullptr || !yaml::is_truthy(*value))
        return map;
    if (!value->is_mapping()) {
        fail(file, *value,
             "the value of " + std::string(standard.key) + " is " + yaml::describe(*value) +
                 ", not a mapping; write one \"term: " + std::string(standard.value) +
                 "\" line per entry under it");
    }
    for (const yaml::Entry& entry : *value->entries) {
        if (!entry.key.is_text()) {
            fail(file, entry.key,
                 "a term is " + yaml::describe(entry.key) + ", not text; " + text_hint(entry.key));
        }
        if (!entry.value.is_text()) {
            fail(file, entry.value,
                 "the " + std::string(standard.value) + " of " + yaml_quoted(entry.key.scalar) +
                     " is " + yaml::describe(entry.value) + ", not text; " +
                     text_hint(entry.value));
        }
        map.set(entry.key.scalar, entry.value.scalar);
    }
    return map;
}

// naming.yml wins when both spellings exist; naming.yaml is tried only in its absence. With
// neither file, or without the naming key, the result is a default NamingStandard. load stamps
// both names, so a change to this lookup needs the same change there.
generators::NamingStandard load_naming(const stdfs::path& standards_dir) {
    stdfs::path file = standards_dir / k_naming.name;
    if (!has_entry(file))
        file = standards_dir / "naming.yaml";
    if (!has_entry(file))
        return {};
    const yaml::Value root = read_mapping_file(file);
    const yaml::Value* value = root.find(k_naming.key);
    return value == nullptr ? generators::NamingStandard{}
                            : generators::read_naming_standard(*value);
}

// The type standard of the project: types.yml, else types.yaml, in the standards folder; nullptr
// when neither exists.
std::shared_ptr<const generators::TypeStandard> load_types(const stdfs::path& standards_dir) {
    stdfs::path file = standards_dir / k_types.name;
    if (!has_entry(file))
        file = standards_dir / "types.yaml";
    if (!has_entry(file))
        return nullptr;
    // Read as raw text and not through read_mapping_file, because read_type_standard does its own
    // parsing; it gets the file name along with the text.
    const std::string text = fs::read_text(file);
    return std::make_shared<const generators::TypeStandard>(
        generators::read_type_standard(text, file.string()));
}

// The releases that `versions` names: a mapping of dialect keys to releases.
generators::Targets read_targets(const yaml::Value& config, const stdfs::path& config_path) {
    generators::Targets targets;
    const yaml::Value* versions = config.find(k_versions);
    if (versions == nullptr || !yaml::is_truthy(*versions))
        return targets;
    if (!versions->is_mapping()) {
        fail(config_path, *versions,
             "versions is " + yaml::describe(*versions) +
                 ", not a mapping; write one \"dialect: release\" line per dialect, as in "
                 "oracle: 19c");
    }
    for (const yaml::Entry& e : *versions->entries) {
        // A key that is not text never reaches find_dialect. It becomes nullptr just like an
        // unknown name, so one message covers both.
        const generators::Dialect* dialect =
            e.key.is_text() ? generators::find_dialect(e.key.scalar) : nullptr;
        if (dialect == nullptr) {
            fail(config_path, e.key,
                 "each key of versions must be a dialect key (" + generators::dialect_keys() +
                     "), not " + yaml::describe(e.key));
        }
        // A release written without quotes, such as 15 or 8.0, is parsed as a number. These kinds
        // are let through because the check below and the stored target use the scalar's text, not
        // a numeric value.
        const bool scalar = e.value.is_text() || e.value.kind == yaml::Kind::integer ||
                            e.value.kind == yaml::Kind::floating;
        // Has to come before the release check: with an empty list of releases, that message would
        // end in "not one of its releases:" and name none.
        if (dialect->releases.empty()) {
            fail(config_path, e.value,
                 std::string(dialect->key) +
                     " runs one release for every account; leave it out of versions");
        }
        if (!scalar || !generators::release_version(*dialect, e.value.scalar)) {
            std::string releases;
            for (std::size_t i = 0; i < dialect->releases.size(); ++i)
                releases += (i == 0 ? "" : ", ") + std::string(dialect->releases[i]);
            fail(config_path, e.value,
                 "the release of " + std::string(dialect->key) + " is " + yaml::describe(e.value) +
                     ", not one of its releases: " + releases);
        }
        targets.set(*dialect, e.value.scalar);
    }
    return targets;
}

// "Unknown dialect(s): postgresql (did you mean postgres?), mssql; the dialects are ...".
std::string unknown_dialects_message(const std::vector<std::string>& entries) {
    std::vector<std::string_view> keys;
    for (const generators::Dialect& d : generators::dialects())
        keys.push_back(d.key);
    std::string message = "Unknown dialect(s): ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            message += ", ";
        message += entries[i];
        // An empty result means that no key is near enough, and the entry is then listed without a
        // suggestion.
        const std::string_view close = text::closest(entries[i], keys);
        if (!close.empty())
            message += " (did you mean " + std::string(close) + "?)";
    }
    return message + "; the dialects are " + generators::dialect_keys(", ", " and ");
}

// The dialects that the config file selects: all of them when it names none.
std::vector<const generators::Dialect*> resolve_dialects(const yaml::Value& config,
                                                         const stdfs::path& config_path) {
    const yaml::Value* value = config.find(k_dialects);
    // Only a missing key selects every dialect, in registry order. The pointers refer to the
    // registry's entries, so the settings own no dialect.
    if (value == nullptr) {
        std::vector<const generators::Dialect*> all;
        for (const generators::Dialect& d : generators::dialects())
            all.push_back(&d);
        return all;
    }
    // A lone text is wrapped, so "dialects: postgres" is handled as the one-item list [postgres].
    // The value stays in a named variable because `chosen` holds pointers to values that are still
    // read below.
    const yaml::Value selection = value->is_text() ? yaml::Value::make_sequence({*value}) : *value;
    const generators::DialectSelection chosen = generators::select_dialects(selection);
    const std::string keys = " (" + generators::dialect_keys() + "), not ";
    if (chosen.not_a_list != nullptr) {
        fail(config_path, *chosen.not_a_list,
             "dialects must be a dialect key or a list of them" + keys +
                 yaml::describe(*chosen.not_a_list));
    }
    if (chosen.not_a_key != nullptr) {
        fail(config_path, *chosen.not_a_key,
             "each entry of dialects must be a dialect key" + keys +
                 yaml::describe(*chosen.not_a_key));
    }
    // Comes after both shape checks, so the entries here are texts that match no dialect. They are
    // reported all at once as a UsageError, while the shape errors point at one place in the file.
    if (!chosen.unknown.empty())
        throw UsageError(unknown_dialects_message(chosen.unknown));
    return chosen.chosen;
}

// Looks up the rule that one `ignore` item names, for the short and the long form alike. It
// returns a rule only if the id is text, is known and does not stop the build; otherwise it throws
// at the position of the id.
const check::Rule& ignored_rule(const stdfs::path& config_path, const yaml::Value& id) {
    if (!id.is_text())
        fail(config_path, id, "the rule to ignore is " + yaml::describe(id) + ", not a rule id");
    const check::Rule* rule = check::find_rule(id.scalar);
    if (rule == nullptr) {
        std::vector<std::string_view> ids;
        for (const check::Rule* r : check::rules())
            ids.push_back(r->id);
        std::string message = "no rule is called " + text::quoted(id.scalar);
        const std::string_view close = text::closest(id.scalar, ids);
        if (!close.empty())
            message += "; did you mean " + std::string(close) + "?";
        fail(config_path, id, message);
    }
    // Such a rule is refused outright, since accepting the entry would suggest that a build could
    // go on in spite of it.
    if (rule->stops_build) {
        fail(config_path, id,
             "the rule " + std::string(rule->id) +
                 " cannot be ignored: build writes nothing while it holds");
    }
    return *rule;
}

// `ignore`: a list of rule ids, or of {rule: ID, files: PATTERN or [PATTERN, ...]}.
std::vector<check::Ignore> resolve_ignored(const yaml::Value& config,
                                           const stdfs::path& config_path) {
    std::vector<check::Ignore> ignored;
    const yaml::Value* value = config.find(k_ignore);
    if (value == nullptr || value->is_null())
        return ignored;
    const std::string shape = "write each item as a rule id or as {rule: ID, files: [PATTERN]}";
    if (!value->is_sequence())
        fail(config_path, *value, "ignore must be a list of rules; " + shape);
    for (const yaml::Value& item : *value->items) {
        // Whatever is not a mapping is taken as a bare rule id, so a number or a nested list is
        // refused by ignored_rule. The entry gets an empty `files`, the same as a mapping that has
        // no files key.
        if (!item.is_mapping()) {
            ignored.push_back({ignored_rule(config_path, item).id, {}});
            continue;
        }
        check::Ignore entry;
        const yaml::Value* rule = item.find("rule");
        if (rule == nullptr)
            fail(config_path, item, "an item of ignore names no rule; " + shape);
        entry.rule = ignored_rule(config_path, *rule).id;
        // Runs after the rule lookup, so an item such as {rul: ID} is reported as naming no rule,
        // not as having an unknown key.
        for (const yaml::Entry& e : *item.entries) {
            if (e.key.scalar != "rule" && e.key.scalar != "files")
                fail(config_path, e.key,
                     "unknown key '" + e.key.scalar + "' in an item of ignore; " + shape);
        }
        if (const yaml::Value* files = item.find("files")) {
            // One pattern may stand without a list: files: "models/a.yaml" is handled as a list of
            // that single pattern. The loop then checks both forms alike, and an empty pattern is
            // refused like one that is not text.
            const yaml::Sequence patterns =
                files->is_sequence() ? *files->items : yaml::Sequence{*files};
            for (const yaml::Value& pattern : patterns) {
                if (!pattern.is_text() || pattern.scalar.empty())
                    fail(config_path, pattern,
                         "each of files must be a file pattern, as in "
                         "\"models/legacy/*.yaml\"");
                entry.files.push_back(pattern.scalar);
            }
        }
        ignored.push_back(std::move(entry));
    }
    return ignored;
}

// Every step of the loading but the selection, which `dialects` gives when it is not null.
ProjectSettings load(const stdfs::path& path_argument, Glossary glossary,
                     const std::vector<const generators::Dialect*>* dialects,
                     const KnownModelFiles& known = {}) {
    ProjectSettings settings;
    settings.path = fs::resolve(path_argument);
    // The folder and then the config are tested before any read, so a wrong path gives a
    // UsageError that names what is missing instead of a read error.
    if (!fs::present(settings.path)) {
        throw UsageError("Project path does not exist: " + settings.path.string());
    }
    const stdfs::path config_path = config_file(settings.path);
    if (!fs::present(config_path)) {
        throw UsageError("Missing project config: " + config_path.string());
    }
    // Must be called before the file is read. If the file changes in between, the stored stamp is
    // the older one and the change can still be noticed; a stamp taken afterwards would vouch for
    // content that was never loaded.
    const auto look = [&settings](const stdfs::path& file) {
        settings.read_files.push_back({file.string(), fs::stamp(file)});
    };
    look(config_path);
    const yaml::Value config = read_mapping_file(config_path);
    settings.models_dir =
        folder_setting(config, config_path, k_models_dir, "models", settings.path);
    // Set only when the config has the key. Otherwise the line stays 0, which require_model_files
    // takes to mean that the default folder is in use.
    if (const yaml::Value* value = config.find(k_models_dir))
        settings.models_dir_mark = value->mark;
    settings.standards_dir =
        folder_setting(config, config_path, k_standards_dir, "standards", settings.path);
    settings.title = title_setting(config, config_path);
    look(settings.standards_dir / k_abbreviations.name);
    settings.abbreviations =
        load_text_map(settings.standards_dir / k_abbreviations.name, k_abbreviations);
    // Without the glossary its file is neither read nor stamped, so it does not appear in
    // read_files.
    if (glossary == Glossary::yes) {
        look(settings.standards_dir / k_glossary.name);
        settings.glossary = load_text_map(settings.standards_dir / k_glossary.name, k_glossary);
    }
    // Both spellings are stamped although at most one is read. When naming.yaml is in use, a
    // naming.yml created later would take over, and only the stamp of the absent file can show
    // that. The same holds for the types files below.
    look(settings.standards_dir / k_naming.name);
    look(settings.standards_dir / "naming.yaml");
    settings.naming = load_naming(settings.standards_dir);
    look(settings.standards_dir / k_types.name);
    look(settings.standards_dir / "types.yaml");
    settings.types = load_types(settings.standards_dir);
    settings.targets = read_targets(config, config_path);
    // A given selection replaces the config's own, whose `dialects` entry is then not even
    // checked, and dialects_mark keeps its default. The list is copied, so the caller's vector
    // need not outlive the call.
    if (dialects != nullptr) {
        settings.dialects = *dialects;
    } else {
        settings.dialects = resolve_dialects(config, config_path);
        if (const yaml::Value* value = config.find(k_dialects))
            settings.dialects_mark = value->mark;
    }
    settings.ignored = resolve_ignored(config, config_path);
    // Unknown keys are collected and not refused. The whole key value is kept, so its position in
    // the file is still at hand for a message.
    for (const yaml::Entry& e : *config.entries) {
        if (std::find(std::begin(k_config_keys), std::end(k_config_keys), e.key.scalar) ==
            std::end(k_config_keys))
            settings.unknown_keys.push_back(e.key);
    }
    // Has to be the last stamp taken, because the call to `known` below gets its stamp from
    // read_files.back(). Another look() in between would hand over the stamp of some other file.
    look(settings.models_dir);
    // A problem is stored, not thrown, so commands that need no model files still get their
    // settings. model_files then stays empty.
    settings.models_dir_problem = models_dir_problem(settings.models_dir);
    if (settings.models_dir_problem.empty()) {
        std::optional<std::vector<std::string>> files;
        if (known)
            files = known(settings.models_dir, settings.read_files.back().stamp);
        // An empty list from `known` is still an answer and is kept as the listing; only nullopt,
        // or no `known` at all, leads to reading the folder.
        settings.model_files = files ? std::move(*files) : list_model_files(settings.models_dir);
    }
    return settings;
}

}  // namespace

// The span refers to a constant array with static storage, so callers may keep it for as long as
// the program runs. The same goes for standards_files().
std::span<const std::string_view> config_keys() {
    return k_config_keys;
}

std::span<const StandardsFile> standards_files() {
    return k_standards;
}

stdfs::path config_file(const stdfs::path& project) {
    return project / k_config_name;
}

ProjectSettings load_project_settings(const stdfs::path& path_argument, Glossary glossary,
                                      const KnownModelFiles& known) {
    return load(path_argument, glossary, nullptr, known);
}

ProjectSettings load_revision(const stdfs::path& path_argument,
                              std::vector<const generators::Dialect*> dialects) {
    // The selection is passed by address, which is what makes load skip the config's own. The
    // parameter lives until load returns, and load has copied it by then.
    return load(path_argument, Glossary::no, &dialects);
}

generators::Statements statements(const ProjectSettings& settings,
                                  const generators::Dialect& dialect) {
    return generators::Statements(dialect, settings.types, settings.targets.version(dialect));
}

bool is_model_file_name(std::string_view name) {
    // "*.y*ml" on the whole name: ends in "ml", with ".y" somewhere before that final "ml".
    if (name.size() < 4 || !name.ends_with("ml"))
        return false;
    // "orders.yml" has 10 bytes with ".y" at 6, and 6 + 2 <= 10 - 2 holds, so it matches.
    // "notes.html" ends in "ml" too but has no ".y". The first ".y" is enough to test, since a
    // later one would only stand closer to the end.
    const std::size_t dot_y = name.find(".y");
    return dot_y != std::string_view::npos && dot_y + 2 <= name.size() - 2;
}

std::vector<std::string> list_model_files(const stdfs::path& models_dir) {
    std::vector<std::string> names;
    std::error_code ec;
    stdfs::directory_iterator it(models_dir, ec);
    // increment(ec) is used because ++ would throw on a read error. On failure the iterator
    // becomes the end iterator, so the loop stops as if it were finished, and only `ec` tells the
    // two apart.
    for (; !ec && it != stdfs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_model_file_name(name))
            names.push_back(std::move(name));
    }
    // Names gathered before an error are thrown away, so a caller never takes part of a folder for
    // the whole of it.
    if (ec)
        return {};
    // std::string compares as unsigned bytes, which for UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    // Kept as plain strings: a path object also holds its parsed parts, several times the size
    // of its text, and a project of ten thousand models would carry megabytes of them.
    for (std::string& name : names)
        name = (models_dir / name).string();
    return names;
}

std::string models_dir_problem(const stdfs::path& models_dir) {
    std::error_code ec;
    const stdfs::file_status status = stdfs::status(models_dir, ec);
    // The type is tested before `ec`, because a missing path may set the error code as well and
    // would then be reported as unreadable. status follows links, so a link to a folder passes as
    // a folder and a dangling one does not exist.
    if (status.type() == stdfs::file_type::not_found)
        return "does not exist";
    if (!ec && status.type() != stdfs::file_type::directory)
        return "is not a folder";
    if (!ec) {
        // Opening the folder is the actual test: status can succeed on a folder that the user has
        // no permission to list. On failure `ec` holds the reason and control falls through to the
        // last return.
        stdfs::directory_iterator it(models_dir, ec);
        if (!ec)
            return {};
    }
    return "cannot be read: " + ec.message();
}

// Returns a reference into `settings`, which must outlive its use. An empty list is a valid result
// here: the folder could be listed but has no matching entry.
const std::vector<std::string>& require_model_files(const ProjectSettings& settings) {
    const std::string& problem = settings.models_dir_problem;
    if (problem.empty())
        return settings.model_files;
    const std::string config = config_file(settings.path).string();
    const std::string fix = " to the folder that holds the model files";
    const yaml::Mark& mark = settings.models_dir_mark;
    // Where morvane.yml names the folder, the error points there; the default one is at fault.
    if (mark.line != 0) {
        throw Error("the models folder " + settings.models_dir.string() + " " + problem +
                        "; correct models_dir" + fix,
                    config, mark.line, mark.column);
    }
    // With the default folder there is no config line to point at, so the error is placed at the
    // folder itself, and the message names the config file where models_dir could be set.
    throw Error(
        "the models folder " + problem + "; create it, or set models_dir in " + config + fix,
        settings.models_dir.string());
}

}  // namespace morvane::cli
