// The I/O that `morvane build` and `morvane docs` cannot avoid, and nothing else: read the
// project's config, standards and model files once and write files of the sizes that the real
// run wrote, to the same paths: the scripts of every model, then the install scripts. Its time is
// the floor that the real commands are measured against.
//
//   morvane_floor record PROJECT LAYOUT SIZES   after a real build and docs: note output sizes
//   morvane_floor build PROJECT SIZES [--dialects LIST] [--atomic] [--jobs N]
//   morvane_floor docs PROJECT SIZES [--atomic] [--with-scripts] [--jobs N]
//
// --atomic writes each file to a temporary file in the same folder and renames it over the
// target, as morvane does, to show what the safe write costs on its own. --with-scripts makes the
// docs floor also read back every recorded script, as the physical pages do. --jobs N spreads
// the same reads and writes over N threads, each taking the next model (then the next install
// script) as it is done: the floor of a command that runs on N threads.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

// One file to write again, known by its length alone: record() keeps no content, and build() fills
// the bytes with 'x'.
struct Output {
    std::size_t size = 0;
    std::string path;  // relative to target/
};

// One model file with the scripts that were found for it. The list is empty when no script existed
// at recording time; the model is still read then.
struct ModelOutputs {
    std::string model;  // relative to the project folder
    std::vector<Output> outputs;
};

// The parsed sizes file. The order of its lines is kept, because check_listing compares models by
// position and build() writes in this order.
struct Sizes {
    std::vector<ModelOutputs> models;
    std::vector<Output> installs;  // target/<dialect>.sql, written after every model's scripts
    // Byte count of documentation/index.html. It stays 0 when the recording found no page, and
    // docs() then writes an empty one.
    std::size_t page = 0;
};

// Adds the text of errno to the message, so it belongs directly after a failed system call, before
// another call can overwrite errno. main prints the exception and returns 1.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Reads the whole file into `buffer`, reusing its memory.
void read_whole(const std::string& path, std::string& buffer) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open " + path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail("cannot stat " + path);
    }
    // Shrinking a string keeps its capacity, so a buffer passed from file to file grows only when
    // a larger file than before turns up. An empty file leaves nothing to do and skips the loop.
    buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // read may deliver fewer bytes than asked for, so each round continues at `done` until the
    // size that fstat gave is reached.
    while (done < buffer.size()) {
        ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too: the loop still expects bytes here, so the file has become
        // shorter since fstat.
        if (n <= 0) {
            fail("cannot read " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// For files that a project may lack; the buffer then keeps its former content. The test is for
// existence alone, so a file that is there but cannot be opened still throws.
void read_if_present(const std::string& path, std::string& buffer) {
    if (::access(path.c_str(), F_OK) == 0) {
        read_whole(path, buffer);
    }
}

// Writes the bytes to `path`, replacing an existing file. With `atomic`, a failure before the
// rename leaves the former target as it was; without it, the target is truncated as soon as it is
// opened.
void write_whole(const std::string& path, std::string_view bytes, bool atomic) {
    // rename works within one file system, which a suffix on the same path provides.
    const std::string target = atomic ? path + ".floor-tmp" : path;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("cannot create " + target);
    }
    std::size_t done = 0;
    // write may take only part of the data, so the loop moves on by what was accepted. An empty
    // view skips it and still leaves a file of length 0.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("cannot write " + target);
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that was held back until now, so its result is checked before
    // the rename puts the file in place.
    if (::close(fd) != 0) {
        fail("cannot close " + target);
    }
    if (atomic && ::rename(target.c_str(), path.c_str()) != 0) {
        fail("cannot rename " + target);
    }
}

// The model files as `build` finds them: every entry of models/ whose name ends in "ml" with ".y"
// before that, in byte order.
std::vector<std::string> list_models(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        fail("cannot list " + dir);
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        // "a.yaml" without its last two characters is "a.ya", which contains ".y", so it is taken;
        // "a.html" leaves "a.ht" and is not. The length test comes first, so that the subtraction
        // cannot go below zero.
        if (name.size() >= 4 && name.ends_with("ml") &&
            name.substr(0, name.size() - 2).find(".y") != std::string_view::npos) {
            names.emplace_back(name);
        }
    }
    ::closedir(d);
    // readdir promises no order, while check_listing compares the names one position at a time.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads what record() wrote, one tab-separated line at a time. An "M" line opens a model and the
// "S" lines after it are its scripts; "I" lines are install scripts and "P" is the page. Lines
// with another start are passed over.
Sizes read_sizes(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path + "; run `morvane_floor record` first");
    }
    Sizes sizes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("M\t")) {
            sizes.models.push_back({line.substr(2), {}});
        } else if (line.starts_with("S\t") && !sizes.models.empty()) {
            // The search starts after "S" and its tab. In "S\t120\toracle/a.sql" it finds index 5,
            // so characters 2 to 4 give 120 and the rest from 6 on is the path.
            std::size_t tab = line.find('\t', 2);
            sizes.models.back().outputs.push_back(
                {std::stoul(line.substr(2, tab - 2)), line.substr(tab + 1)});
        } else if (line.starts_with("I\t")) {
            std::size_t tab = line.find('\t', 2);
            sizes.installs.push_back({std::stoul(line.substr(2, tab - 2)), line.substr(tab + 1)});
        } else if (line.starts_with("P\t")) {
            sizes.page = std::stoul(line.substr(2));
        }
    }
    return sizes;
}

// Splits at commas and keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty value gives
// one empty piece.
std::vector<std::string> split_list(std::string_view value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The end of the text counts as a last comma. For "oracle,postgres", 15 characters long, the
    // cuts are at 6 and 15, and the next start of 16 ends the loop.
    while (start <= value.size()) {
        std::size_t comma = std::min(value.find(',', start), value.size());
        out.emplace_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// The dialects that record() looks for and that build() writes by default. Their order here is the
// order of the script lines in the sizes file, and so the order of the writes.
constexpr std::string_view k_dialects[] = {"oracle", "snowflake", "postgres", "sqlserver"};

// Turns the layout, one "model file, tab, script name" line per model, into the sizes file by
// looking up the lengths of the scripts under target/. The text is collected in memory and written
// at the end, so an unreadable layout leaves an earlier sizes file alone.
int record(const std::string& project, const std::string& layout_path,
           const std::string& sizes_path) {
    std::ifstream layout(layout_path);
    if (!layout) {
        throw std::runtime_error("cannot read " + layout_path);
    }
    std::ostringstream out;
    std::string line;
    std::size_t scripts = 0;
    while (std::getline(layout, line)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        // Written even when no script of the model is found, since check_listing expects a line
        // for each file in models/.
        out << "M\t" << line.substr(0, tab) << "\n";
        for (std::string_view dialect : k_dialects) {
            std::string rel = std::string(dialect) + "/" + line.substr(tab + 1);
            std::error_code ec;
            // The error_code form does not throw for a missing file. A dialect that was not built
            // therefore just gets no line.
            auto size = stdfs::file_size(project + "/target/" + rel, ec);
            if (!ec) {
                out << "S\t" << size << "\t" << rel << "\n";
                ++scripts;
            }
        }
    }
    for (std::string_view dialect : k_dialects) {
        const std::string rel = std::string(dialect) + ".sql";
        std::error_code ec;
        auto size = stdfs::file_size(project + "/target/" + rel, ec);
        if (!ec) {
            out << "I\t" << size << "\t" << rel << "\n";
            ++scripts;
        }
    }
    std::error_code ec;
    auto page = stdfs::file_size(project + "/target/documentation/index.html", ec);
    out << "P\t" << (ec ? 0 : page) << "\n";
    std::ofstream(sizes_path) << out.str();
    std::cout << "recorded " << scripts << " scripts and a page of " << (ec ? 0 : page)
              << " bytes\n";
    return 0;
}

// Reads what both commands read before the models: the config and the standards files.
void read_settings(const std::string& project, bool glossary, std::string& buffer) {
    // The config must exist, or the run fails; the standards files are optional.
    read_whole(project + "/morvane.yml", buffer);
    read_if_present(project + "/standards/abbreviations.yml", buffer);
    read_if_present(project + "/standards/naming.yml", buffer);
    if (glossary) {
        read_if_present(project + "/standards/glossary.yml", buffer);
    }
}

// Both lists must agree in length and order, so the recorded models have to be in byte order as
// well. Otherwise the floor would read or write a different amount of work than the run it stands
// beside.
void check_listing(const std::vector<std::string>& listed, const Sizes& sizes) {
    bool same = listed.size() == sizes.models.size();
    // Testing `same` first stops at the first difference and keeps the index inside both lists
    // when their lengths differ.
    for (std::size_t i = 0; same && i < listed.size(); ++i) {
        same = "models/" + listed[i] == sizes.models[i].model;
    }
    if (!same) {
        throw std::runtime_error(
            "the models folder does not match the recorded sizes; record again");
    }
}

// Runs work(i) for every i in [0, count) on `jobs` threads, each taking the next i as it is done.
// The first failure is rethrown once every thread has ended.
template <class Work>
void spread(std::size_t count, unsigned jobs, Work work) {
    if (jobs <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < count;) {
                try {
                    work(i);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    failure = std::current_exception();
                    next = count;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

int build(const std::string& project, const Sizes& sizes, const std::vector<std::string>& dialects,
          bool atomic, unsigned jobs) {
    std::string buffer;
    read_settings(project, false, buffer);
    check_listing(list_models(project + "/models"), sizes);
    std::size_t largest = 0;
    for (const auto& m : sizes.models) {
        for (const auto& o : m.outputs) {
            largest = std::max(largest, o.size);
        }
    }
    for (const auto& o : sizes.installs) {
        largest = std::max(largest, o.size);
    }
    const std::string bytes(largest, 'x');
    for (const auto& d : dialects) {
        stdfs::create_directories(project + "/target/" + d);
    }
    const auto selected = [&](std::string_view dialect) {
        return std::find(dialects.begin(), dialects.end(), dialect) != dialects.end();
    };
    spread(sizes.models.size(), jobs, [&](std::size_t i) {
        thread_local std::string model;
        const ModelOutputs& m = sizes.models[i];
        read_whole(project + "/" + m.model, model);
        for (const auto& o : m.outputs) {
            if (selected(std::string_view(o.path).substr(0, o.path.find('/')))) {
                write_whole(project + "/target/" + o.path,
                            std::string_view(bytes).substr(0, o.size), atomic);
            }
        }
    });
    spread(sizes.installs.size(), jobs, [&](std::size_t i) {
        const Output& o = sizes.installs[i];
        if (selected(std::string_view(o.path).substr(0, o.path.find('.')))) {
            write_whole(project + "/target/" + o.path, std::string_view(bytes).substr(0, o.size),
                        atomic);
        }
    });
    return 0;
}

int docs(const std::string& project, const Sizes& sizes, bool atomic, bool with_scripts,
         unsigned jobs) {
    std::string buffer;
    read_settings(project, true, buffer);
    check_listing(list_models(project + "/models"), sizes);
    spread(sizes.models.size(), jobs, [&](std::size_t i) {
        thread_local std::string text;
        read_whole(project + "/" + sizes.models[i].model, text);
    });
    if (with_scripts) {
        spread(sizes.models.size(), jobs, [&](std::size_t i) {
            thread_local std::string text;
            for (const auto& o : sizes.models[i].outputs) {
                read_whole(project + "/target/" + o.path, text);
            }
        });
    }
    stdfs::create_directories(project + "/target/documentation");
    const std::string page(sizes.page, 'x');
    write_whole(project + "/target/documentation/index.html", page, atomic);
    return 0;
}

constexpr std::string_view k_usage =
    "Usage: morvane_floor record PROJECT LAYOUT SIZES\n"
    "       morvane_floor build PROJECT SIZES [--dialects LIST] [--atomic] [--jobs N]\n"
    "       morvane_floor docs PROJECT SIZES [--atomic] [--with-scripts] [--jobs N]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 4 && args[0] == "record") {
            return record(args[1], args[2], args[3]);
        }
        if (args.size() >= 3 && (args[0] == "build" || args[0] == "docs")) {
            std::vector<std::string> dialects(std::begin(k_dialects), std::end(k_dialects));
            bool atomic = false;
            bool with_scripts = false;
            unsigned jobs = 1;
            for (std::size_t i = 3; i < args.size(); ++i) {
                if (args[i] == "--atomic") {
                    atomic = true;
                } else if (args[i] == "--with-scripts" && args[0] == "docs") {
                    with_scripts = true;
                } else if (args[i] == "--jobs" && i + 1 < args.size()) {
                    jobs = static_cast<unsigned>(std::max(1UL, std::stoul(args[++i])));
                } else if (args[i] == "--dialects" && i + 1 < args.size()) {
                    dialects = split_list(args[++i]);
                } else {
                    std::cerr << k_usage;
                    return 2;
                }
            }
            const Sizes sizes = read_sizes(args[2]);
            return args[0] == "build" ? build(args[1], sizes, dialects, atomic, jobs)
                                      : docs(args[1], sizes, atomic, with_scripts, jobs);
        }
        std::cerr << k_usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "morvane_floor: " << e.what() << "\n";
        return 1;
    }
}
