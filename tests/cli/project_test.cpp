/*
 * Checks how a project folder becomes ProjectSettings: the config morvane.yml, the standards files
 * and the list of model files. The fixture Project writes these into a temporary folder, and its
 * load() runs load_project_settings on it; the tests then compare the fields, or the exact error
 * text with its file and place. Two kinds of failure are kept apart: a UsageError points at no
 * place in a file, while other errors do, or give the reason of a failed read. The load goes in a
 * fixed order, config, standards, then dialect names, which decides the fault that is reported
 * first.
 */
#include "cli/project.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "error.hpp"
#include "support/support.hpp"
#include "yaml/loader.hpp"

namespace morvane::cli {
namespace {

namespace stdfs = std::filesystem;
using testing::TempDir;

// Puts a semicolon after each key, so that order and repeats show in the text and an empty
// selection gives an empty string.
std::string keys_of(const std::vector<const generators::Dialect*>& chosen) {
    std::string out;
    for (const generators::Dialect* d : chosen)
        out += std::string(d->key) + ";";
    return out;
}

// Follows the order in which the map hands out its entries, so a comparison covers the order as
// well as the content.
std::string entries_of(const text::OrderedMap& map) {
    std::string out;
    for (const auto& [key, value] : map.entries())
        out += key + "=" + value + ";";
    return out;
}

// A project folder with a config file; `files` are written relative to it.
struct Project {
    TempDir tmp;
    // Free of symbolic links, because the loaded settings give resolved paths. Comparing them with
    // tmp.path() as it stands would fail wherever the temporary folder is reached through a link.
    stdfs::path root;

    explicit Project(std::string_view config,
                     std::vector<std::pair<std::string, std::string>> files = {}) {
        // canonical needs a path that exists, so p is joined on afterwards; that folder comes into
        // being only with the write below.
        root = stdfs::canonical(tmp.path()) / "p";
        tmp.write("p/morvane.yml", config);
        for (const auto& [path, content] : files)
            tmp.write(stdfs::path("p") / path, content);
    }
    // Reads the files anew on each call, so a test can change them between two loads. The glossary
    // is left unread by default; a test that depends on glossary.yml has to pass Glossary::yes.
    ProjectSettings load(Glossary glossary = Glossary::no) const {
        return load_project_settings(root, glossary);
    }
};

TEST(ModelFilePattern, MatchesTheWholeNameCaseSensitively) {
    struct Case {
        std::string_view name;
        bool want;
    };
    // The results agree with the pattern *.y*ml over the whole name: a .y somewhere, and ml at the
    // very end. order.yaml.html is taken, as .y is followed by aml.ht and then ml;
    // customer.yml.bak has the wrong end, and a.ml has no .y.
    const Case cases[] = {
        {"customer.yaml", true},
        {"customer.yml", true},
        {".yml", true},
        {"order.yaml.html", true},
        {"a.y.xml", true},
        {"notes.y-ml", true},
        {".y.ml", true},
        {"customer.YAML", false},
        {"Customer.Yml", false},
        {"customer.yml.bak", false},
        {"customer.yaml~", false},
        {"customer.txt", false},
        {"yml", false},
        {".ym", false},
        {"a.ml", false},
        {"ayml", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_model_file_name(c.name), c.want) << c.name;
}

TEST(ListModelFiles, TakesEveryMatchingEntryInCodePointOrder) {
    TempDir tmp;
    const stdfs::path models = tmp.path() / "models";
    // Written in mixed order. The expected list goes by code point: the dot, capitals, small
    // letters, then the accented name, whose UTF-8 starts with byte 0xC3. a.yaml stands before
    // a.yml because a is less than m.
    for (const char* name : {"b.yaml", "country.yaml", "a.yml", "Order.yaml", "A.yml", "a.yaml",
                             ".hidden.yml", "notes.txt", "b.yaml.bak", "\xc3\xa9t\xc3\xa9.yml"}) {
        tmp.write(stdfs::path("models") / name, "entity: X\n");
    }
    // A folder and a link are listed like files; what lies in a subfolder is not.
    stdfs::create_directory(models / "old.yaml");
    tmp.write("models/sub/inner.yaml", "entity: X\n");
    stdfs::create_symlink("nowhere", models / "gone.yml");

    std::vector<std::string> names;
    for (const stdfs::path p : list_model_files(models)) {
        EXPECT_EQ(p.parent_path(), models);
        names.push_back(p.filename().string());
    }
    const std::vector<std::string> want = {
        ".hidden.yml", "A.yml",        "Order.yaml", "a.yaml",   "a.yml",
        "b.yaml",      "country.yaml", "gone.yml",   "old.yaml", "\xc3\xa9t\xc3\xa9.yml"};
    EXPECT_EQ(names, want);
}

// A folder that is missing, is a plain file or cannot be opened gives an empty list, the same as a
// folder without models. The list alone does not tell these apart; ProjectSettings has
// models_dir_problem for that.
TEST(ListModelFiles, IsEmptyWhenTheFolderCannotBeListed) {
    TempDir tmp;
    tmp.write("file.yaml", "entity: X\n");
    EXPECT_TRUE(list_model_files(tmp.path() / "missing").empty());
    EXPECT_TRUE(list_model_files(tmp.path() / "file.yaml").empty());
    if (geteuid() != 0) {  // root reads any folder
        tmp.write("locked/a.yaml", "entity: X\n");
        chmod((tmp.path() / "locked").c_str(), 0);
        EXPECT_TRUE(list_model_files(tmp.path() / "locked").empty());
    }
}

// An empty document, ~, false, 0, [] and an empty text all count as a config without keys. Other
// values that are not mappings fail, such as [oracle] or the text dialects in
// ConfigAndStandardsRootsMustBeMappings. A key that the loader does not know is ignored.
TEST(LoadProjectSettings, EmptyConfigsGiveTheDefaults) {
    for (std::string_view config : {"", "# only a comment\n", "{}\n", "~\n", "false\n", "0\n",
                                    "[]\n", "\"\"\n", "other: ignored\n"}) {
        Project p(config);
        const ProjectSettings s = p.load();
        EXPECT_EQ(s.path, p.root) << config;
        EXPECT_EQ(s.models_dir, p.root / "models") << config;
        EXPECT_EQ(s.standards_dir, p.root / "standards") << config;
        EXPECT_EQ(s.title, "") << config;
        EXPECT_EQ(keys_of(s.dialects), "oracle;snowflake;postgres;sqlserver;") << config;
        EXPECT_EQ(s.dialects_mark.line, 0u) << config;
        EXPECT_TRUE(s.abbreviations.empty()) << config;
        EXPECT_TRUE(s.glossary.empty()) << config;
        EXPECT_EQ(s.naming, generators::NamingStandard{}) << config;
        EXPECT_TRUE(s.model_files.empty()) << config;
        // A missing models folder does not stop the load; the reason is kept as text beside the
        // empty model_files.
        EXPECT_EQ(s.models_dir_problem, "does not exist") << config;
    }
}

TEST(LoadProjectSettings, ResolvesThePathArgument) {
    Project p("");
    stdfs::create_directory_symlink(p.root, p.tmp.path() / "link");
    // The current folder belongs to the whole process. The destructor puts it back even when a
    // load throws, so that later tests do not run in a temporary folder.
    struct InFolder {
        stdfs::path saved = stdfs::current_path();
        explicit InFolder(const stdfs::path& p) { stdfs::current_path(p); }
        ~InFolder() { stdfs::current_path(saved); }
    };
    ProjectSettings s, via_link;
    {
        InFolder in(p.tmp.path());
        // Seen from the temporary folder, link/.. leads back to that folder and p/./ into the
        // project. Both arguments have to end at p.root, with neither the link nor the dots left
        // in the path.
        s = load_project_settings("link/../p/./", Glossary::no);
        via_link = load_project_settings("link", Glossary::no);
    }
    EXPECT_EQ(s.path, p.root);
    EXPECT_EQ(via_link.path, p.root);
    EXPECT_EQ(via_link.models_dir, p.root / "models");
}

TEST(LoadProjectSettings, UsageErrorsNameTheResolvedPath) {
    TempDir tmp;
    const stdfs::path root = stdfs::canonical(tmp.path());
    tmp.write("file", "x");
    stdfs::create_directory(root / "empty");
    stdfs::create_symlink("nowhere", root / "dangling");
    stdfs::create_symlink("nowhere", root / "empty" / "morvane.yml");
    // missing does not exist, so missing/../x cannot be followed on disk. It is shortened to x as
    // text, and the message names that path.
    EXPECT_THROW_MSG(load_project_settings(root / "missing" / ".." / "x", Glossary::no), UsageError,
                     "Project path does not exist: " + (root / "x").string());
    EXPECT_THROW_MSG(load_project_settings(root / "dangling", Glossary::no), UsageError,
                     "Project path does not exist: " + (root / "dangling").string());
    // A plain file passes the test for existence and fails only when morvane.yml is looked for
    // below it.
    EXPECT_THROW_MSG(load_project_settings(root / "file", Glossary::yes), UsageError,
                     "Missing project config: " + (root / "file" / "morvane.yml").string());
    EXPECT_THROW_MSG(load_project_settings(root / "empty", Glossary::no), UsageError,
                     "Missing project config: " + (root / "empty" / "morvane.yml").string());
}

// Only nothing at all is a missing config; what cannot be looked at fails with its reason.
TEST(LoadProjectSettings, AConfigThatCannotBeLookedAtIsNoMissingOne) {
    TempDir tmp;
    const stdfs::path root = stdfs::canonical(tmp.path());
    stdfs::create_directory(root / "p");
    // A link to itself. The system gives up following it, which does not show that no config is
    // there, so an Error with the system's reason is expected and not the UsageError for a missing
    // config.
    stdfs::create_symlink("morvane.yml", root / "p" / "morvane.yml");
    const std::string config = (root / "p" / "morvane.yml").string();
    try {
        load_project_settings(root / "p", Glossary::no);
        ADD_FAILURE() << "no error";
    } catch (const UsageError& e) {
        // UsageError is a kind of Error, so this clause has to stand before the general one, which
        // would otherwise take it.
        ADD_FAILURE() << "a usage error: " << e.what();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot read " + config + ": Too many levels of symbolic links");
    }
}

TEST(LoadProjectSettings, ListsTheModelFilesOnce) {
    Project p(
        "models_dir: data\n",
        {{"data/b.yaml", "entity: B\n"}, {"data/a.yml", "entity: A\n"}, {"data/notes.txt", ""}});
    const ProjectSettings s = p.load();
    EXPECT_EQ(s.model_files, (std::vector<std::string>{(p.root / "data/a.yml").string(),
                                                       (p.root / "data/b.yaml").string()}));
    EXPECT_EQ(s.models_dir_problem, "");
    // The same address shows that the list made by the load is handed back, not a copy or a second
    // reading of the folder.
    EXPECT_EQ(&require_model_files(s), &s.model_files);
}

TEST(LoadProjectSettings, FolderValuesAreTakenAsWritten) {
    struct Case {
        std::string_view value;
        std::string_view want;  // relative to the project, or absolute
    };
    // Relative values are joined to the project folder, absolute ones stand alone. Doubled
    // slashes, a single dot and a slash at the end are dropped, but .. stays in the path, and ~
    // and $HOME are plain names. The quoted "2024" is text and so a folder name; without quotes it
    // is a number and fails.
    const Case cases[] = {
        {"data/models", "data/models"},
        {"\"\"", ""},
        {".", ""},
        {"./", ""},
        {"data//models/./", "data/models"},
        {"../shared/models", "../shared/models"},
        {"~/models", "~/models"},
        {"$HOME/models", "$HOME/models"},
        {"/srv/shared/models", "/srv/shared/models"},
        {"//srv///shared/", "/srv/shared"},
        {"\"2024\"", "2024"},
    };
    for (const Case& c : cases) {
        Project p("models_dir: " + std::string(c.value) +
                  "\nstandards_dir: " + std::string(c.value) + "\n");
        // An empty want gives p.root itself. Joining an empty path would add a slash at the end,
        // and the two paths would not compare equal.
        const stdfs::path want = stdfs::path(c.want).is_absolute()
                                     ? stdfs::path(c.want)
                                     : (c.want.empty() ? p.root : p.root / c.want);
        const ProjectSettings s = p.load();
        EXPECT_EQ(s.models_dir, want) << c.value;
        EXPECT_EQ(s.standards_dir, want) << c.value;
    }
}

TEST(LoadProjectSettings, FolderValuesThatAreNotTextFail) {
    struct Case {
        std::string_view config;
        std::string_view place;  // in the config file, of the value
        std::string_view want;
    };
    // The key models_dir with its colon and space takes 12 characters, so 2024 is at 1:13, while a
    // missing value is placed right after the colon, at 1:12. In the fourth case both folders are
    // wrong, and models_dir is reported though it comes second in the file: the order of the
    // checks decides, not that of the lines.
    const Case cases[] = {
        {"models_dir:\n", "1:12",
         "models_dir is an empty value, not a folder name; write a quoted folder name, as in "
         "models_dir: \"models\""},
        {"models_dir: 2024\n", "1:13",
         "models_dir is the number 2024, not a folder name; write a quoted folder name, as in "
         "models_dir: \"models\""},
        {"models_dir: m\nstandards_dir: No\n", "2:16",
         "standards_dir is the boolean false (written \"No\"), not a folder name; write a quoted "
         "folder name, as in standards_dir: \"standards\""},
        {"standards_dir: [a]\nmodels_dir: 2024-01-31\n", "2:13",
         "models_dir is the date 2024-01-31, not a folder name; write a quoted folder name, as in "
         "models_dir: \"models\""},
        {"standards_dir: {a: b}\n", "1:16",
         "standards_dir is a mapping, not a folder name; write a quoted folder name, as in "
         "standards_dir: \"standards\""},
        {"models_dir: \"a\\0b\"\n", "1:13",
         "models_dir holds a NUL character; write a plain folder name"},
    };
    for (const Case& c : cases) {
        Project p(c.config);
        EXPECT_THROW_MSG(p.load(), Error,
                         (p.root / "morvane.yml").string() + ":" + std::string(c.place) + ": " +
                             std::string(c.want));
    }
}

TEST(LoadProjectSettings, TheTitleIsTextOrLeftOut) {
    struct Case {
        std::string_view config;
        std::string_view title;
        std::string_view error;  // after the file and the place; empty when loaded
    };
    // Unlike a folder name, a title without a value is allowed and gives the empty default. Text
    // is kept as written, with its spaces and its <b>, so whatever puts it into a page receives it
    // unescaped.
    const Case cases[] = {
        {"title: Sales & Billing\n", "Sales & Billing", ""},
        {"title: \"  <b>2024</b>  \"\n", "  <b>2024</b>  ", ""},
        {"title:\n", "", ""},
        {"title: 2024\n", "",
         "1:8: title is the number 2024, not text; write the page's title in quotes, as in title: "
         "\"Sales data model\""},
        {"title: [a]\n", "",
         "1:8: title is a list, not text; write the page's title in quotes, as in title: "
         "\"Sales data model\""},
    };
    for (const Case& c : cases) {
        Project p(c.config);
        if (c.error.empty()) {
            EXPECT_EQ(p.load().title, c.title) << c.config;
            continue;
        }
        EXPECT_THROW_MSG(p.load(), Error,
                         (p.root / "morvane.yml").string() + ":" + std::string(c.error));
    }
}

TEST(LoadProjectSettings, ConfigAndStandardsRootsMustBeMappings) {
    struct Case {
        std::string file;
        std::string_view content;
        std::string_view want;
    };
    const Case cases[] = {
        {"morvane.yml", "[oracle]\n",
         "the document must be a mapping of keys at its top level, not a list"},
        {"morvane.yml", "dialects\n",
         "the document must be a mapping of keys at its top level, not the text \"dialects\""},
        {"standards/abbreviations.yml", "5\n",
         "the document must be a mapping of keys at its top level, not the number 5"},
        {"standards/naming.yml", "true\n",
         "the document must be a mapping of keys at its top level, not the boolean true"},
        {"standards/glossary.yml", "2024-01-31\n",
         "the document must be a mapping of keys at its top level, not the date 2024-01-31"},
    };
    for (const Case& c : cases) {
        Project p("", {{"standards/keep", ""}});
        // Written after the constructor has run, so in the first two cases it replaces the empty
        // config, and in the others it adds a standards file.
        p.tmp.write(stdfs::path("p") / c.file, c.content);
        EXPECT_THROW_MSG(p.load(Glossary::yes), Error,
                         (p.root / c.file).string() + ":1:1: " + std::string(c.want));
    }
}

TEST(LoadProjectSettings, UnreadableAndMalformedFilesFailNamingTheFile) {
    struct Case {
        std::string file;
        std::string content;
        std::string want;  // <file> stands for the file's path
    };
    const Case cases[] = {
        {"morvane.yml", "models_dir: [a\n",
         "<file>:2:1: did not find expected ',' or ']' (while parsing a flow "
         "sequence starting at line 1, column 13)"},
        {"standards/glossary.yml", "terms: {}\n---\nterms: {}\n",
         "<file>:2:1: a second document starts here, but the file can hold only "
         "one; remove it or move it to a file of its own"},
        {"standards/abbreviations.yml", "abbreviations:\n  a: \xff\n",
         "<file>:2:6: the file is not valid UTF-8: invalid byte 0xFF at byte offset 20; save it "
         "as UTF-8"},
        // An entry of the looked-for name that cannot be read is reported, not passed over.
        {"standards/naming.yml/x", "", "Cannot read <file>: Is a directory"},
        {"standards/abbreviations.yml/x", "", "Cannot read <file>: Is a directory"},
    };
    for (const Case& c : cases) {
        Project p("", {{c.file, c.content}});
        std::string want = c.want;
        // A case that ends in /x makes a folder under the standards file's name by writing a file
        // into it. The error names the folder, so the last part is cut off.
        const stdfs::path file =
            c.file.ends_with("/x") ? stdfs::path(c.file).parent_path() : stdfs::path(c.file);
        want.replace(want.find("<file>"), 6, (p.root / file).string());
        EXPECT_THROW_MSG(p.load(Glossary::yes), Error, want);
    }
    // A link to nothing among the standards is an error, while the same under the name morvane.yml
    // counts as a missing config.
    Project dangling("");
    stdfs::create_directory(dangling.root / "standards");
    stdfs::create_symlink("nowhere", dangling.root / "standards/abbreviations.yml");
    EXPECT_THROW_MSG(dangling.load(), Error,
                     "Cannot read " + (dangling.root / "standards/abbreviations.yml").string() +
                         ": No such file or directory");
}

TEST(LoadProjectSettings, StandardsMapsKeepTheirFileOrder) {
    Project p(
        "", {{"standards/abbreviations.yml",
              "abbreviations:\n  number: nbr\n  customer: cust\n  number: num\n"
              "  Order Date: ord_dt\nother: [ignored]\n"},
             {"standards/glossary.yml", "terms:\n  Customer: A person who buys\n  Order: \"No\"\n"},
             {"standards/abbreviations.yaml", "abbreviations: {never: read}\n"}});
    // number appears twice: the later value, num, wins but keeps the place of the first, ahead of
    // customer. The key other is ignored although its value is a list, and so is the .yaml file
    // beside the .yml one.
    EXPECT_EQ(entries_of(p.load().abbreviations), "number=num;customer=cust;Order Date=ord_dt;");
    EXPECT_TRUE(p.load().glossary.empty());
    const ProjectSettings docs = p.load(Glossary::yes);
    EXPECT_EQ(entries_of(docs.glossary), "Customer=A person who buys;Order=No;");
    EXPECT_EQ(entries_of(docs.abbreviations), "number=num;customer=cust;Order Date=ord_dt;");
}

TEST(LoadProjectSettings, EmptyStandardsValuesGiveEmptyMaps) {
    // The values that count as empty for a whole config do so for a single key too. They mean no
    // entries, or the default names for naming, and not a fault.
    for (std::string_view value : {"", "~", "false", "0", "\"\"", "[]", "{}"}) {
        const std::string v(value);
        Project p("", {{"standards/abbreviations.yml", "abbreviations: " + v + "\n"},
                       {"standards/glossary.yml", "terms: " + v + "\n"},
                       {"standards/naming.yml", "naming: " + v + "\n"}});
        const ProjectSettings s = p.load(Glossary::yes);
        EXPECT_TRUE(s.abbreviations.empty()) << value;
        EXPECT_TRUE(s.glossary.empty()) << value;
        EXPECT_EQ(s.naming, generators::NamingStandard{}) << value;
    }
}

TEST(LoadProjectSettings, AMissingStandardsFolderGivesEmptyMaps) {
    // The second config names a plain file as the folder, and looking below it counts as finding
    // nothing. The abbreviations in the default folder show that it is not used as a fallback.
    for (std::string_view config : {"standards_dir: nowhere\n", "standards_dir: morvane.yml\n"}) {
        Project p(config, {{"standards/abbreviations.yml", "abbreviations: {a: b}\n"}});
        const ProjectSettings s = p.load(Glossary::yes);
        EXPECT_TRUE(s.abbreviations.empty()) << config;
        EXPECT_TRUE(s.glossary.empty()) << config;
        EXPECT_EQ(s.naming, generators::NamingStandard{}) << config;
    }
}

TEST(LoadProjectSettings, NamingYmlWinsOverNamingYaml) {
    const std::string yml = "naming:\n  primary_key: {prefix: yml_}\n";
    const std::string yaml = "naming:\n  primary_key: {prefix: yaml_}\n";
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::string_view want;  // the primary-key prefix
    };
    // naming.yml wins by being there, not by what it holds. Empty, or without the key naming, it
    // still hides naming.yaml, and the prefix is the default PK_ and not yaml_.
    const Case cases[] = {
        {{{"standards/naming.yml", yml}, {"standards/naming.yaml", yaml}}, "yml_"},
        {{{"standards/naming.yaml", yaml}}, "yaml_"},
        {{{"standards/naming.yml", ""}, {"standards/naming.yaml", yaml}}, "PK_"},
        {{{"standards/naming.yml", "other: 1\n"}, {"standards/naming.yaml", yaml}}, "PK_"},
    };
    for (const Case& c : cases) {
        Project p("", c.files);
        const generators::NamingStandard naming = p.load().naming;
        EXPECT_EQ(naming.primary_key.prefix, c.want) << c.files.size();
        if (c.want == "PK_") {
            EXPECT_EQ(naming, generators::NamingStandard{});
        }
    }
    // A naming value of another kind gives the defaults.
    Project text("", {{"standards/naming.yml", "naming: plain\n"}});
    EXPECT_EQ(text.load().naming, generators::NamingStandard{});
}

TEST(LoadProjectSettings, StandardsEntriesMustBeText) {
    struct Case {
        std::string file;
        std::string_view content;
        std::string_view place;  // of the value at fault
        std::string_view want;
    };
    // YAML reads No, Yes and On without quotes as booleans, 2024 as a number and 2024-01-31 as a
    // date, so the message repeats the spelling from the file. The place is the value's, as 3:11
    // for No, or the key's where the key is at fault, as 2:3 for On. A single value gets the
    // advice to quote it; a list or an empty value gets advice of its own.
    const Case cases[] = {
        {"abbreviations.yml", "abbreviations:\n  Customer: cust\n  Number: No\n", "3:11",
         "the abbreviation of \"Number\" is the boolean false (written \"No\"), not text; quote "
         "it: \"No\""},
        {"abbreviations.yml", "abbreviations:\n  Year: 2024\n", "2:9",
         "the abbreviation of \"Year\" is the number 2024, not text; quote it: \"2024\""},
        {"abbreviations.yml", "abbreviations:\n  Day: 2024-01-31\n", "2:8",
         "the abbreviation of \"Day\" is the date 2024-01-31, not text; quote it: \"2024-01-31\""},
        {"abbreviations.yml", "abbreviations:\n  Number:\n", "2:10",
         "the abbreviation of \"Number\" is an empty value, not text; write the text in quotes "
         "after the colon"},
        {"abbreviations.yml", "abbreviations:\n  Number: [nbr]\n", "2:11",
         "the abbreviation of \"Number\" is a list, not text; write it as one quoted text"},
        {"abbreviations.yml", "abbreviations:\n  On: active\n", "2:3",
         "a term is the boolean true (written \"On\"), not text; quote it: \"On\""},
        {"abbreviations.yml", "abbreviations: [Number, nbr]\n", "1:16",
         "the value of abbreviations is a list, not a mapping; write one \"term: abbreviation\" "
         "line per entry under it"},
        {"abbreviations.yml", "abbreviations: nbr\n", "1:16",
         "the value of abbreviations is the text \"nbr\", not a mapping; write one \"term: "
         "abbreviation\" line per entry under it"},
        {"glossary.yml", "terms:\n  Customer: Yes\n", "2:13",
         "the description of \"Customer\" is the boolean true (written \"Yes\"), not text; quote "
         "it: \"Yes\""},
        {"glossary.yml", "terms:\n  1.5: ratio\n", "2:3",
         "a term is the number 1.5, not text; quote it: \"1.5\""},
        {"glossary.yml", "terms: 7\n", "1:8",
         "the value of terms is the number 7, not a mapping; write one \"term: description\" "
         "line per entry under it"},
    };
    for (const Case& c : cases) {
        Project p("", {{"standards/" + c.file, std::string(c.content)}});
        EXPECT_THROW_MSG(p.load(Glossary::yes), Error,
                         (p.root / "standards" / c.file).string() + ":" + std::string(c.place) +
                             ": " + std::string(c.want));
    }
    // Quoting fixes it; and the glossary is judged only when it is loaded.
    Project quoted("", {{"standards/abbreviations.yml", "abbreviations:\n  Number: \"No\"\n"},
                        {"standards/glossary.yml", "terms:\n  Customer: Yes\n"}});
    EXPECT_EQ(entries_of(quoted.load().abbreviations), "Number=No;");
}

// The releases that morvane.yml names, each one of its dialect's, and the others' defaults.
TEST(LoadProjectSettings, VersionsNameEachDialectsRelease) {
    // The releases stand without quotes, so YAML sees 12.2 and 9.6 as numbers, yet they come back
    // as text just as written. Snowflake, left out here, has an empty release.
    const ProjectSettings s =
        Project("versions:\n  oracle: 12.2\n  sqlserver: 2019\n  postgres: 9.6\n").load();
    const auto release = [&](std::string_view key) {
        return std::string(s.targets.release(*generators::find_dialect(key)));
    };
    EXPECT_EQ(release("oracle"), "12.2");
    EXPECT_EQ(release("sqlserver"), "2019");
    EXPECT_EQ(release("postgres"), "9.6");
    EXPECT_EQ(release("snowflake"), "");
    EXPECT_EQ(std::string(Project("").load().targets.release(*generators::find_dialect("oracle"))),
              "19c");

    struct Case {
        std::string_view config;
        std::string_view want;  // after the config file's path
    };
    // An unknown release and one of the wrong kind both bring the list of valid ones. snowflake is
    // a proper dialect key, so the fault is placed at its value, 2:14, and not at the key as for
    // orcl.
    const Case cases[] = {
        {"versions: 19c\n",
         ":1:11: versions is the text \"19c\", not a mapping; write one \"dialect: release\" line "
         "per dialect, as in oracle: 19c"},
        {"versions:\n  orcl: 19c\n",
         ":2:3: each key of versions must be a dialect key (oracle, snowflake, postgres, "
         "sqlserver), not the text \"orcl\""},
        {"versions:\n  oracle: 20c\n",
         ":2:11: the release of oracle is the text \"20c\", not one of its releases: 11g, 12c, "
         "12.1, 12.2, 18c, 19c, 21c, 23ai, 26ai"},
        {"versions:\n  sqlserver: [2019]\n",
         ":2:14: the release of sqlserver is a list, not one of its releases: 2012, 2014, 2016, "
         "2017, 2019, 2022, 2025"},
        {"versions:\n  snowflake: 2024\n",
         ":2:14: snowflake runs one release for every account; leave it out of versions"},
    };
    for (const Case& c : cases) {
        Project p(c.config);
        EXPECT_THROW_MSG(p.load(), Error, (p.root / "morvane.yml").string() + std::string(c.want));
    }
}

// The type standard is read from types.yml, else types.yaml, and refused at its fault's place.
TEST(LoadProjectSettings, TheTypeStandardIsReadWithTheStandards) {
    // Without a types file the pointer is null, which tells a project with no type standard from
    // one that has it.
    EXPECT_EQ(Project("").load().types, nullptr);
    const std::string text = "types:\n  text:\n    postgres: TEXT\n";
    const ProjectSettings yaml = Project("", {{"standards/types.yaml", text}}).load();
    ASSERT_NE(yaml.types, nullptr);
    EXPECT_EQ(yaml.types->types.size(), 1u);
    EXPECT_EQ(statements(yaml, *generators::find_dialect("postgres"))
                  .column_type({.name = yaml::Value::make_text("a"),
                                .type = yaml::Value::make_text("text")}),
              "TEXT");
    // A fault in types.yml stops the load even with a good types.yaml beside it; the second name
    // does not stand in for a broken first one.
    Project bad("", {{"standards/types.yml", "types:\n  text:\n    postgre: TEXT\n"},
                     {"standards/types.yaml", text}});
    EXPECT_THROW_MSG(bad.load(), Error,
                     (bad.root / "standards/types.yml").string() +
                         ":3:5: \"postgre\" is not a dialect key; did you mean \"postgres\"?");
}

TEST(LoadProjectSettings, TheFirstFailingStepIsReported) {
    const std::string bad = "key: [\n";
    // Each step of the load has a fault of its own here. The test mends the one reported and loads
    // again, so the faults come out in the order of the steps: the folder names in the config,
    // abbreviations, the glossary if asked for, naming, and the dialect names last.
    Project p("models_dir: 5\ndialects: [mysql]\n", {{"standards/abbreviations.yml", bad},
                                                     {"standards/glossary.yml", bad},
                                                     {"standards/naming.yml", bad}});
    auto first_failure = [&](Glossary g) {
        try {
            p.load(g);
        } catch (const Error& e) {
            // A usage error names no file.
            return e.file.empty() ? std::string(e.what()) : e.file;
        }
        return std::string("no failure");
    };
    const std::string standards = (p.root / "standards").string();
    EXPECT_EQ(first_failure(Glossary::no), (p.root / "morvane.yml").string());
    p.tmp.write("p/morvane.yml", "dialects: [mysql]\n");
    EXPECT_EQ(first_failure(Glossary::no), standards + "/abbreviations.yml");
    EXPECT_EQ(first_failure(Glossary::yes), standards + "/abbreviations.yml");
    p.tmp.write("p/standards/abbreviations.yml", "");
    EXPECT_EQ(first_failure(Glossary::no), standards + "/naming.yml");
    EXPECT_EQ(first_failure(Glossary::yes), standards + "/glossary.yml");
    p.tmp.write("p/standards/glossary.yml", "");
    EXPECT_EQ(first_failure(Glossary::yes), standards + "/naming.yml");
    p.tmp.write("p/standards/naming.yml", "");
    EXPECT_TRUE(first_failure(Glossary::no).starts_with("Unknown dialect(s): mysql"));
    EXPECT_TRUE(first_failure(Glossary::yes).starts_with("Unknown dialect(s): mysql"));
}

TEST(SelectedDialects, KeepTheOrderAndRepeatsOfTheSelection) {
    struct Case {
        std::string_view selection;
        std::string_view want;
    };
    // The selection is neither sorted nor made unique, so postgres given twice stays twice. A key
    // without brackets is a list of one. [] selects nothing, whereas leaving the key out selects
    // all four.
    const Case cases[] = {
        {"[oracle, snowflake, postgres, sqlserver]", "oracle;snowflake;postgres;sqlserver;"},
        {"[sqlserver, oracle]", "sqlserver;oracle;"},
        {"[postgres, oracle, postgres]", "postgres;oracle;postgres;"},
        {"postgres", "postgres;"},
        {"[]", ""},
    };
    for (const Case& c : cases) {
        Project p("\ndialects: " + std::string(c.selection) + "\n");
        for (Glossary g : {Glossary::no, Glossary::yes}) {
            const ProjectSettings s = p.load(g);
            EXPECT_EQ(keys_of(s.dialects), c.want) << c.selection;
            EXPECT_EQ(s.dialects_mark.line, 2u) << c.selection;
            // Pointers into the one registry, so that a dialect is known by its address.
            for (const generators::Dialect* d : s.dialects)
                EXPECT_EQ(d, generators::find_dialect(d->key)) << c.selection;
        }
    }
}

TEST(SelectedDialects, ListEveryEntryThatIsNotADialectKeyWithTheLikelyKey) {
    const std::string keys = "; the dialects are oracle, snowflake, postgres and sqlserver";
    struct Case {
        std::string_view selection;
        std::string_view want;  // before `keys`
    };
    // Entries are compared exactly: " postgres" with its space is unknown, and "oracle, postgres"
    // is one entry, not split at the comma. Valid keys are left out of the message, and repeats
    // stay, as foo does. Oracle, one letter off, gets a suggestion; POSTGRES, with all eight
    // letters different, gets none. The empty text is an unknown key, unlike [], which is allowed.
    const Case cases[] = {
        {"[postgresql, mssql]", "Unknown dialect(s): postgresql (did you mean postgres?), mssql"},
        {"[oracle, Oracle, foo, foo]",
         "Unknown dialect(s): Oracle (did you mean oracle?), foo, foo"},
        {"[snowflak, sql server, orcale]",
         "Unknown dialect(s): snowflak (did you mean snowflake?), sql server (did you mean "
         "sqlserver?), orcale (did you mean oracle?)"},
        {"\"oracle, postgres\"", "Unknown dialect(s): oracle, postgres"},
        {"[\"oracle, postgres\"]", "Unknown dialect(s): oracle, postgres"},
        {"\"\"", "Unknown dialect(s): "},
        {"[\" postgres\", POSTGRES]",
         "Unknown dialect(s):  postgres (did you mean postgres?), POSTGRES"},
    };
    for (const Case& c : cases) {
        Project p("dialects: " + std::string(c.selection) + "\n");
        EXPECT_THROW_MSG(p.load(), UsageError, std::string(c.want) + keys);
        EXPECT_THROW_MSG(p.load(Glossary::yes), UsageError, std::string(c.want) + keys);
    }
}

TEST(SelectedDialects, ASelectionThatIsNotAListOfTextsFails) {
    const std::string keys = "(oracle, snowflake, postgres, sqlserver)";
    struct Case {
        std::string_view selection;
        std::string_view place;  // of the value at fault, in the selection's own text
        std::string want;
    };
    // The key with its colon and space takes 10 characters, so a single value is at 1:11. In [foo,
    // oracle, no] the bracket is at 11 and no at 25; that entry is reported although the unknown
    // key foo comes first.
    const Case cases[] = {
        {"", "1:10",
         "dialects must be a dialect key or a list of them " + keys + ", not an empty value"},
        {"5", "1:11",
         "dialects must be a dialect key or a list of them " + keys + ", not the number 5"},
        {"yes", "1:11",
         "dialects must be a dialect key or a list of them " + keys +
             ", not the boolean true (written \"yes\")"},
        {"{oracle: yes}", "1:11",
         "dialects must be a dialect key or a list of them " + keys + ", not a mapping"},
        // The kind of every entry is tested before any entry is looked up.
        {"[foo, oracle, no]", "1:25",
         "each entry of dialects must be a dialect key " + keys +
             ", not the boolean false (written \"no\")"},
        {"[oracle, 5]", "1:20",
         "each entry of dialects must be a dialect key " + keys + ", not the number 5"},
        {"[[oracle]]", "1:12",
         "each entry of dialects must be a dialect key " + keys + ", not a list"},
    };
    for (const Case& c : cases) {
        Project p("dialects: " + std::string(c.selection) + "\n");
        EXPECT_THROW_MSG(
            p.load(), Error,
            (p.root / "morvane.yml").string() + ":" + std::string(c.place) + ": " + c.want);
    }
}

TEST(LoadRevision, TakesTheDialectsGivenAndLeavesItsOwnSelectionUnread) {
    Project p("dialects: [mysql, 5]\n", {{"models/a.yaml", "entity: A\n"}});
    // The config's own selection, mysql and 5, would make load_project_settings fail. Here the
    // dialects passed in take its place, while the models are still listed from the project's
    // folder.
    const ProjectSettings s = load_revision(p.root, {generators::find_dialect("postgres")});
    EXPECT_EQ(keys_of(s.dialects), "postgres;");
    EXPECT_EQ(s.model_files, std::vector<std::string>{(p.root / "models/a.yaml").string()});
    EXPECT_TRUE(s.glossary.empty());
}

}  // namespace
}  // namespace morvane::cli
