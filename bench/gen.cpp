// Writes a synthetic morvane project for benchmarks, and optionally the same schema in the peer
// converter's language and the list of scripts that `build` will write.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "synthetic.hpp"

namespace {

namespace stdfs = std::filesystem;

// The defaults named in this text are only words: main sets none of its own, so they must agree
// with the initial values in ProjectOptions. The text goes to standard output for --help and to
// standard error after a command-line error.
constexpr std::string_view k_usage =
    "Usage: morvane_benchgen --out DIR [--entities N] [--attributes K] [--dialects LIST]\n"
    "                        [--seed S] [--no-cycles] [--mutate S] [--dbml FILE]\n"
    "                        [--layout FILE] [--catalog FILE] [--types FILE] [--areas N]\n"
    "                        [--keys]\n"
    "  --out DIR         project folder to create; must not exist or be empty\n"
    "  --entities N      number of entities (default 1000)\n"
    "  --attributes K    attributes per entity, key and foreign-key columns included (default 12)\n"
    "  --dialects LIST   comma-separated dialect keys, or \"all\" (default all)\n"
    "  --seed S          seed of the pseudo-random choices (default 1)\n"
    "  --no-cycles       relate each entity only to entities before it, so that no foreign keys\n"
    "                    form a cycle\n"
    "  --mutate S        write a later revision of that project instead: attributes,\n"
    "                    descriptions, relationships and entities added, dropped and changed\n"
    "                    at random by seed S\n"
    "  --dbml FILE       also write the equivalent schema for the peer converter\n"
    "  --layout FILE     also write one line per model: its file in models/, a tab, its script "
    "name\n"
    "  --catalog FILE    also write the rows that PostgreSQL's catalog holds once the tables\n"
    "                    exist, as \"<kind>|<row>\" lines in the form of "
    "tests/postgres/catalog.sql\n"
    "  --types FILE      write FILE, the shipped type standard, as standards/types.yml, and give\n"
    "                    the attributes every logical type of it, with lengths, precisions and\n"
    "                    scales\n"
    "  --areas N         put each run of N entities into a subject area of its own, with most\n"
    "                    relationships within it\n"
    "  --keys            give the models identities, unique keys, defaults, allowed values, "
    "roles,\n"
    "                    delete rules and indexes of their own (not with --catalog)\n";

// Replaces a file that is already there, but creates no folder, so the parent must exist. Binary
// mode keeps the bytes the same on every platform.
void write_file(const stdfs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The flush pushes out buffered bytes so that a full disk shows up here; the destructor would
    // drop such an error silently. A failed open ends here too, because the stream stays in its
    // failed state.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The whole value must be consumed by the number: for "12x" stoull stops after 2 of 3 characters,
// and the mismatch is refused. Zero passes, since the lower limits are checked by make_project.
std::size_t parse_count(std::string_view option, const std::string& value) {
    std::size_t used = 0;
    unsigned long long n = 0;
    try {
        n = std::stoull(value, &used);
    } catch (const std::exception&) {
        // Covers both text that is no number and a number too large for the type. A count of 0
        // cannot equal the size of a non-empty value, so the check below refuses it.
        used = 0;
    }
    // stoull accepts "-1" and wraps it round to the largest unsigned value, hence the separate
    // test for a leading minus.
    if (used != value.size() || value.empty() || value[0] == '-') {
        throw std::invalid_argument(std::string(option) + " needs a whole number, not \"" + value +
                                    "\"");
    }
    return static_cast<std::size_t>(n);
}

// Splits at commas without trimming or checking; make_project compares each name with the known
// dialects and throws on a stranger.
std::vector<std::string> parse_dialects(const std::string& value) {
    if (value == "all") {
        return morvane::bench::ProjectOptions{}.dialects;
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    // The comparison includes the end so that the piece after the last comma is kept even when
    // empty: "oracle," has size 7, start becomes 7 after the first piece, and a second, empty
    // piece is added.
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) {
            comma = value.size();
        }
        out.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

}  // namespace

// Works in two stages with their own exit codes. The first only reads arguments and checks them,
// and ends with 2 and the usage text; the second generates and writes, and ends with 1. Nothing is
// written during the first stage.
int main(int argc, char** argv) {
    morvane::bench::ProjectOptions options;
    stdfs::path out_dir, dbml_path, layout_path, catalog_path, types_path;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            if (arg == "-h" || arg == "--help") {
                std::cout << k_usage;
                return 0;
            }
            if (arg == "--no-cycles") {
                options.no_cycles = true;
                continue;
            }
            if (arg == "--keys") {
                options.keys = true;
                continue;
            }
            // Options without a value must be handled above this point, because everything below
            // takes the next argument. That argument is taken as it stands, so "--out --keys"
            // names a folder "--keys".
            if (i + 1 >= argc) {
                throw std::invalid_argument("unknown option or missing value: " + std::string(arg));
            }
            std::string value = argv[++i];
            if (arg == "--out") {
                out_dir = value;
            } else if (arg == "--entities") {
                options.entities = parse_count(arg, value);
            } else if (arg == "--attributes") {
                options.attributes = parse_count(arg, value);
            } else if (arg == "--dialects") {
                options.dialects = parse_dialects(value);
            } else if (arg == "--seed") {
                options.seed = parse_count(arg, value);
            } else if (arg == "--mutate") {
                options.mutation_seed = parse_count(arg, value);
            } else if (arg == "--dbml") {
                dbml_path = value;
            } else if (arg == "--layout") {
                layout_path = value;
            } else if (arg == "--catalog") {
                catalog_path = value;
            } else if (arg == "--types") {
                types_path = value;
                // One option has two effects: the file is copied into the project later, and the
                // generator switches to the types of that standard. Both are needed for the models
                // and standards/types.yml to agree.
                options.all_types = true;
            } else if (arg == "--areas") {
                options.area_size = parse_count(arg, value);
            } else {
                throw std::invalid_argument("unknown option: " + std::string(arg));
            }
        }
        if (out_dir.empty()) {
            throw std::invalid_argument("--out DIR is required");
        }
        // Tested after the loop so that the order of the two options on the command line makes no
        // difference.
        if (options.keys && !catalog_path.empty()) {
            throw std::invalid_argument(
                "--catalog derives no keys beyond primary and foreign "
                "keys; leave out --keys");
        }
        // An empty folder that already exists is accepted. Errors from these file system calls
        // derive from std::exception, so they end in the handler below as well.
        if (stdfs::exists(out_dir) && !stdfs::is_empty(out_dir)) {
            throw std::invalid_argument(out_dir.string() +
                                        " exists and is not empty; remove it or choose another");
        }
    } catch (const std::exception& e) {
        std::cerr << "morvane_benchgen: " << e.what() << "\n" << k_usage;
        return 2;
    }

    try {
        // The whole project is built in memory before the first folder is made, so options that
        // make_project refuses leave nothing on disk.
        const morvane::bench::Project project = morvane::bench::make_project(options);
        // Creates the project folder and any missing parents along with it. The files named by
        // --dbml, --layout and --catalog get no such help: their folders must exist.
        stdfs::create_directories(out_dir / "models");
        stdfs::create_directories(out_dir / "standards");
        write_file(out_dir / "morvane.yml", project.config);
        write_file(out_dir / "standards" / "abbreviations.yml", project.abbreviations);
        write_file(out_dir / "standards" / "naming.yml", project.naming);
        write_file(out_dir / "standards" / "glossary.yml", project.glossary);
        if (!types_path.empty()) {
            std::ifstream in(types_path, std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot read " + types_path.string());
            // The extra parentheses around the first iterator keep the statement from being read
            // as the declaration of a function.
            const std::string standard((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            write_file(out_dir / "standards" / "types.yml", standard);
        }
        // Lines follow the order of the models, whose names begin with zero-padded numbers. The
        // `record` command of bench/floor.cpp splits each at its first tab, and its later check
        // against the sorted folder listing depends on that order.
        std::string layout;
        for (const auto& m : project.models) {
            write_file(out_dir / "models" / m.file_name, m.text);
            layout += "models/" + m.file_name + "\t" + m.script_name + "\n";
        }
        if (!dbml_path.empty()) {
            write_file(dbml_path, project.dbml);
        }
        if (!layout_path.empty()) {
            write_file(layout_path, layout);
        }
        if (!catalog_path.empty()) {
            write_file(catalog_path, project.catalog);
        }
    } catch (const std::exception& e) {
        std::cerr << "morvane_benchgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
