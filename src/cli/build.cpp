#include "cli/build.hpp"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cli/app.hpp"
#include "cli/check.hpp"
#include "cli/project.hpp"
#include "cli/record.hpp"
#include "cli/spooled.hpp"
#include "error.hpp"
#include "fs/atomic_file.hpp"
#include "fs/files.hpp"
#include "fs/mapped_file.hpp"
#include "fs/stamp.hpp"
#include "generators/naming.hpp"
#include "generators/statements.hpp"
#include "parallel/ordered.hpp"
#include "parser/model_parser.hpp"
#include "schema/install.hpp"
#include "schema/order.hpp"
#include "schema/table.hpp"
#include "text/hash.hpp"
#include "text/terminal.hpp"
#include "text/unicode.hpp"

namespace morvane::cli {

namespace stdfs = std::filesystem;

namespace {

// One entry of the selection, worked out once: its dialect and the folder of its scripts.
struct Target {
    std::size_t dialect;  // its place among the selected dialects, each counted once
    stdfs::path folder;
};

// target/<dialect>.sql of one dialect, written as the tables come. A rebuild that takes most
// tables' statements from the script as the last build wrote it, `earlier`, keeps them there
// until their place comes, rather than copying them, and writes runs of them that lie side by
// side at once.
struct Install {
    fs::AtomicFile file;
    std::string_view earlier;
    std::unique_ptr<schema::Deferred> comments;
    std::unique_ptr<schema::Deferred> indexes;
    std::optional<schema::InstallScript> script;
    std::string_view pending;  // of `earlier`, not written yet
    int earlier_fd = -1;       // the file of `earlier`

    Install(const generators::Dialect& dialect, const stdfs::path& target,
            const fs::MappedFile* from)
        // Compared even when it is made of the earlier script's pieces: a rebuild that re-read a
        // model whose tables came out the same leaves the install script untouched.
        : file(target / (std::string(dialect.key) + ".sql"), fs::AtomicFile::Compare::yes) {
        if (from != nullptr) {
            earlier = from->text();
            earlier_fd = from->fd();
            comments = std::make_unique<BorrowedSection>(earlier);
            indexes = std::make_unique<BorrowedSection>(earlier);
        } else {
            comments = std::make_unique<SpooledSection>(target);
            indexes = std::make_unique<SpooledSection>(target);
        }
    }

    void append(std::string_view text) {
        if (!pending.empty() && text.data() == pending.data() + pending.size() &&
            BorrowedSection::within(earlier, text)) {
            pending = {pending.data(), pending.size() + text.size()};
            return;
        }
        flush();
        if (BorrowedSection::within(earlier, text))
            pending = text;
        else
            file.append(text);
    }
    void flush() {
        if (!pending.empty())
            file.append_from(earlier_fd,
                             static_cast<std::uint64_t>(pending.data() - earlier.data()),
                             pending.size());
        pending = {};
    }
};

// What a rebuild takes from the last build for the models that did not change since: their
// record (facts, scripts, pieces) and the install scripts as that build wrote them.
struct Reuse {
    std::vector<BuildRecord::Model*> models;  // by position; nullptr for a model to read
    // By position: where the last build put the model of that file name in the install scripts,
    // for a model that the record holds; nothing where it is new or the record's text is not
    // whole.
    std::vector<std::optional<InstallPieces>> pieces;
    std::vector<std::unique_ptr<fs::MappedFile>> installs;  // one per dialect
};

// What the workers make of one model, in creation order: the text of each target's script and
// the pieces of each install script.
struct BuiltModel {
    // A script made ready to be put in place. The temporary files are written on the workers and
    // only renamed in order, which takes the writing off the main thread. Neither file nor text
    // for a script whose file holds it already.
    struct Script {
        std::optional<fs::AtomicFile> file;
        std::optional<std::string> text;  // while its folder is missing, which the order makes
        std::optional<Error> error;  // why it could not be made ready; the later ones are not made
    };
    std::string name;  // the script file name
    std::vector<Script> scripts;
    std::vector<std::uint64_t> hashes;  // of its script in each dialect
    std::vector<schema::TablePieces> pieces;
    // For a model taken from the record: its pieces in each dialect's earlier install script.
    std::vector<schema::PieceTexts> borrowed;
};

// What the last build's record says of the scripts, looked up by file name.
class Earlier {
  public:
    Earlier(const BuildRecord* record, const std::vector<generators::Statements>& dialects)
        : m_record(record) {
        if (record == nullptr)
            return;
        for (std::size_t m = 0; m < record->models.size(); ++m)
            m_models.try_emplace(record->models[m].script, m);
        for (const generators::Statements& d : dialects) {
            const auto found =
                std::find(record->dialects.begin(), record->dialects.end(), d.dialect().key);
            m_dialects.push_back(found == record->dialects.end()
                                     ? k_none
                                     : static_cast<std::size_t>(found - record->dialects.begin()));
        }
    }

    // Whether the script `name` of the `dialect`-th dialect at `path` holds the text whose hash
    // is `hash`, as far as the record proves it without reading the file.
    bool holds(const std::string& name, std::size_t dialect, const stdfs::path& path,
               std::uint64_t hash) const {
        if (m_record == nullptr || m_dialects[dialect] == k_none)
            return false;
        const auto found = m_models.find(name);
        if (found == m_models.end())
            return false;
        const BuildRecord::Output& o = m_record->models[found->second].scripts[m_dialects[dialect]];
        return o.hash == hash && o.stamp.kind == fs::FileStamp::Kind::present &&
               unchanged(*m_record, o.stamp, fs::stamp(path));
    }

  private:
    static constexpr std::size_t k_none = SIZE_MAX;
    const BuildRecord* m_record;
    std::unordered_map<std::string_view, std::size_t> m_models;
    std::vector<std::size_t> m_dialects;  // by dialect built, its place in the record
};

// What write_scripts made of each model, by its place in the model files.
struct Written {
    std::string script;                 // the file name of its scripts
    std::vector<std::uint64_t> hashes;  // of its script in each dialect
    InstallPieces pieces;               // where its table lies in the install scripts
};

// The pieces of a table that `spans` find in `script`; nothing when one lies outside it.
std::optional<schema::PieceTexts> pieces_in(std::string_view script,
                                            const schema::PieceSpans& spans) {
    bool inside = true;
    const auto at = [&](const schema::PieceSpans::Span& span) {
        if (span.offset > script.size() || span.size > script.size() - span.offset) {
            inside = false;
            return std::string_view{};
        }
        return script.substr(span.offset, span.size);
    };
    schema::PieceTexts texts{at(spans.create_table), at(spans.cycle_keys), at(spans.comments),
                             at(spans.indexes), at(spans.outside_keys)};
    if (!inside)
        return std::nullopt;
    return texts;
}

// The name of a model file in its folder: the model files are listed as the folder's path and an
// entry's name, which holds no "/".
std::string_view file_name(std::string_view file) {
    return file.substr(file.rfind('/') + 1);
}

// What the scan finds out about each model for the install scripts' creation order, or the
// error that build would fail on for it.
struct Planned {
    std::optional<schema::TableNode> node;
    std::optional<Error> error;
};

// What check refuses as well, which it words for the user.
Error unnamed_script(const parser::LogicalModel& model) {
    return Error("the entity name cannot name a script file; run \"morvane check\"", {},
                 model.entity_mark.line, model.entity_mark.column);
}

// Writes the per-entity scripts of every model and the install scripts, one for each of
// `dialects` (the selected ones, each once), with the models read, parsed and turned into text on
// `jobs` threads, in creation order, and written in that order here. A script whose text is on
// disk already is left untouched.
std::vector<Written> write_scripts(
    const ProjectSettings& settings, const generators::Naming& naming,
    const std::vector<generators::Statements>& dialects, const std::vector<Target>& targets,
    const std::vector<std::string>& files, const std::vector<schema::TableNode>& tables,
    const schema::CreationOrder& order, const Earlier& earlier, const Reuse* reuse, unsigned jobs) {
    const stdfs::path target = settings.path / "target";
    const std::string project = settings.path.filename().string();
    std::vector<std::unique_ptr<Install>> installs;
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        const generators::Statements& statements = dialects[d];
        const fs::MappedFile* from = reuse != nullptr ? reuse->installs[d].get() : nullptr;
        installs.push_back(std::make_unique<Install>(statements.dialect(), target, from));
        Install& install = *installs.back();
        install.script.emplace(
            project, statements.dialect().key, order, statements.comment_preamble(),
            [&install](std::string_view text) { install.append(text); }, *install.comments,
            *install.indexes);
    }

    // A model that did not change keeps its scripts, and its pieces of the install scripts as
    // the last build wrote them, where its keys stay where they were. They are found first, on
    // the threads; only the other models go through the ordered loop.
    std::vector<std::optional<BuiltModel>> borrowed(reuse != nullptr ? order.tables.size() : 0);
    if (reuse != nullptr) {
        parallel::for_each(order.tables.size(), jobs, [&](std::size_t k) {
            const std::size_t position = order.tables[k];
            if (reuse->models[position] == nullptr)
                return;
            const BuildRecord::Model& m = *reuse->models[position];
            const std::optional<InstallPieces>& pieces = reuse->pieces[position];
            if (!pieces || pieces->keys != order.keys[position])
                return;
            BuiltModel built{m.script, {}, {}, {}, {}};
            for (std::size_t d = 0; d < dialects.size(); ++d) {
                built.hashes.push_back(m.scripts[d].hash);
                const auto texts = pieces_in(reuse->installs[d]->text(), pieces->spans[d]);
                if (!texts)
                    return;
                built.borrowed.push_back(*texts);
            }
            borrowed[k] = std::move(built);
        });
    }
    std::vector<std::size_t> made_here;  // in creation order, the models to read and write
    for (std::size_t k = 0; k < order.tables.size(); ++k) {
        if (borrowed.empty() || !borrowed[k])
            made_here.push_back(k);
    }

    const auto build = [&](std::size_t k) {
        const std::size_t position = order.tables[k];
        const std::string& file = files[position];
        // A file that changed since it was checked can still fail here.
        const std::string text = fs::read_text(file);
        return in_file(file, [&] {
            const parser::LogicalModel model = parser::parse_text(text);
            std::string name = generators::script_file_name(model.entity_name).name;
            if (name.empty())
                throw unnamed_script(model);
            const generators::TableNames names = naming.names(model);
            std::vector<generators::TableInfo> made;  // the table in each dialect
            made.reserve(dialects.size());
            for (const generators::Statements& d : dialects)
                made.push_back(d.table(model, names));
            BuiltModel built{std::move(name), {}, {}, {}, {}};
            built.hashes.resize(dialects.size());
            for (const Target& t : targets) {
                BuiltModel::Script& script = built.scripts.emplace_back();
                std::string text = dialects[t.dialect].script(made[t.dialect]);
                built.hashes[t.dialect] = text::hash64(text);
                const stdfs::path path = t.folder / built.name;
                try {
                    // The record spares reading the script back where it proves it unchanged.
                    if (earlier.holds(built.name, t.dialect, path, built.hashes[t.dialect]) ||
                        fs::holds_text(path, text))
                        continue;
                    // Workers make no folder, so that only what the order reaches appears.
                    if (!fs::exists(path.parent_path()))
                        script.text = std::move(text);
                    else
                        script.file.emplace(path, text);
                } catch (const Error& e) {
                    script.error = e;
                    break;
                }
            }
            for (std::size_t d = 0; d < dialects.size(); ++d)
                built.pieces.push_back(schema::table_pieces(dialects[d], made[d], tables[position],
                                                            order.keys[position]));
            return built;
        });
    };
    std::vector<Written> written(files.size());
    std::size_t done = 0;  // the tables before this one of the creation order are in
    const auto add_borrowed_before = [&](std::size_t end) {
        for (; done < end; ++done) {
            if (borrowed.empty() || !borrowed[done])
                continue;
            BuiltModel& built = *borrowed[done];
            const std::size_t position = order.tables[done];
            written[position] = {built.name, std::move(built.hashes), {order.keys[position], {}}};
            for (std::size_t i = 0; i < installs.size(); ++i)
                installs[i]->script->add(built.borrowed[i]);
        }
    };
    parallel::for_each_ordered(
        made_here.size(), jobs, [&](std::size_t n) { return build(made_here[n]); },
        [&](std::size_t n, BuiltModel built) {
            const std::size_t k = made_here[n];
            add_borrowed_before(k);
            done = k + 1;
            const std::size_t position = order.tables[k];
            written[position] = {built.name, std::move(built.hashes), {order.keys[position], {}}};
            in_file(files[position], [&] {
                for (std::size_t t = 0; t < built.scripts.size(); ++t) {
                    BuiltModel::Script& script = built.scripts[t];
                    if (script.error)
                        throw *script.error;
                    if (script.file)
                        script.file->commit();
                    else if (script.text)
                        fs::write_text(targets[t].folder / built.name, *script.text);
                }
            });
            const std::vector<schema::KeyPlace>& keys = order.keys[position];
            for (std::size_t i = 0; i < installs.size(); ++i)
                installs[i]->script->add(keys, std::move(built.pieces[i]));
        });
    // The tables taken from the record after the last one read go into each install script on a
    // thread of its own in a rebuild, where most of their bytes are copied from the old scripts,
    // and each is put in place there.
    const std::size_t rest = done;
    for (std::size_t k = rest; k < order.tables.size(); ++k) {
        if (borrowed.empty() || !borrowed[k])
            continue;
        const std::size_t position = order.tables[k];
        written[position] = {
            borrowed[k]->name, std::move(borrowed[k]->hashes), {order.keys[position], {}}};
    }
    parallel::for_each_ordered(
        installs.size(), reuse != nullptr ? jobs : 1,
        [&](std::size_t i) {
            Install& install = *installs[i];
            for (std::size_t k = rest; k < order.tables.size(); ++k) {
                if (!borrowed.empty() && borrowed[k])
                    install.script->add(borrowed[k]->borrowed[i]);
            }
            install.script->finish();
            install.flush();
            install.file.commit();
            return true;
        },
        [&](std::size_t i, bool) {
            const std::vector<schema::PieceSpans>& spans = installs[i]->script->spans();
            for (std::size_t k = 0; k < spans.size(); ++k)
                written[order.tables[k]].pieces.spans.push_back(spans[k]);
        });
    return written;
}

// The lines on standard error that tell of what the check found but does not refuse.
void report_counts(std::size_t errors, std::size_t warnings) {
    if (errors != 0) {
        std::cerr << "warning: " << check::counted(errors, "error", "errors") << " and "
                  << check::counted(warnings, "warning", "warnings")
                  << " that the databases would reject; run \"morvane check\" to list them\n";
    } else if (warnings != 0) {
        std::cerr << "warning: " << check::counted(warnings, "warning", "warnings")
                  << " about the model; run \"morvane check\" to list them\n";
    }
}

// The running program, whose stamp changes when it is rebuilt or replaced.
const char* const k_program = "/proc/self/exe";

// The record of the project's last build, mapped, and its head; nothing when there is none that
// can be used. The rest is parsed where it serves, from the same file.
struct RecordFile {
    std::unique_ptr<fs::MappedFile> file;
    std::optional<BuildRecord> record;
};

RecordFile read_record(const stdfs::path& project, unsigned jobs) {
    RecordFile r{std::make_unique<fs::MappedFile>(record_file(project)), std::nullopt};
    const std::string_view text = r.file->text();
    const std::size_t size = record_head_size(text.substr(0, k_record_first_line));
    if (size == 0 || size > text.size())
        return r;
    r.record = parse_record(text.substr(0, size), jobs);
    if (r.record)
        r.record->written_ns = r.file->stamp().modified_ns;
    return r;
}

// How the project stands against the record of its last build.
struct Comparison {
    bool nothing_changed = false;
    // By model of the record: whether its file and its scripts are as the record holds them, and
    // the stamp of its file.
    std::vector<char> model_same;
    std::vector<fs::FileStamp> model_stamps;
    // Whether target/ holds no temporary file and each folder of scripts is as the record holds
    // it, so that none holds one either: a file made in a folder changes its stamp.
    bool no_temporaries = false;
};

// Compares the project with the record of its last build: the program, the settings files, the
// models folder, each model file and each script, on `jobs` threads, from their stamps alone.
Comparison compare(const BuildRecord& r, const stdfs::path& project, unsigned jobs) {
    Comparison c;
    if (r.project != project.string())
        return c;
    bool same = r.program == k_version_line && unchanged(r, r.program_stamp, fs::stamp(k_program));
    for (const BuildRecord::Input& i : r.inputs)
        same = same && unchanged(r, i.stamp, fs::stamp(i.path));
    const stdfs::path target = project / "target";
    for (std::size_t d = 0; d < r.dialects.size(); ++d)
        same =
            same && unchanged(r, r.installs[d].stamp, fs::stamp(target / (r.dialects[d] + ".sql")));
    bool folders_same = true;
    for (const BuildRecord::Input& f : r.folders)
        folders_same = folders_same && unchanged(r, f.stamp, fs::stamp(target / f.path));
    // A killed run's temporary file changes the stamp of the folder of the scripts; those of the
    // install scripts lie in target/ itself, which the record changes too.
    std::error_code ec;
    bool temporaries = false;
    for (stdfs::directory_iterator it(target, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        if (fs::is_temporary_name(it->path().filename().string()))
            temporaries = true;
    }
    c.no_temporaries = folders_same && !temporaries && !ec;
    same = same && c.no_temporaries;
    const fs::StampedFolder models(r.models_dir);
    std::vector<fs::StampedFolder> folders;
    for (const std::string& d : r.dialects)
        folders.emplace_back(target / d);
    c.model_same.assign(r.models.size(), 0);
    c.model_stamps.resize(r.models.size());
    std::atomic<bool> all{true};
    parallel::for_each(r.models.size(), jobs, [&](std::size_t i) {
        const BuildRecord::Model& m = r.models[i];
        c.model_stamps[i] = models.stamp(m.file);
        bool ok = unchanged(r, m.stamp, c.model_stamps[i]);
        for (std::size_t d = 0; ok && d < folders.size(); ++d)
            ok = unchanged(r, m.scripts[d].stamp, folders[d].stamp(m.script));
        c.model_same[i] = ok;
        if (!ok)
            all = false;
    });
    c.nothing_changed = same && all;
    return c;
}

// Whether the program, the settings files and the selection are as the record holds them, the
// models folder apart: models added or removed are what a rebuild takes in its stride.
bool settings_as_recorded(const BuildRecord& r, const Comparison& c,
                          const ProjectSettings& settings, const fs::FileStamp& program,
                          const std::vector<generators::Statements>& dialects) {
    if (r.program != k_version_line || !unchanged(r, r.program_stamp, program) ||
        r.project != settings.path.string() || r.models_dir != settings.models_dir.string() ||
        r.dialects.size() != dialects.size() || c.model_same.size() != r.models.size())
        return false;
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        if (r.dialects[d] != dialects[d].dialect().key)
            return false;
    }
    // The settings files as the loading found them.
    const auto settings_files = [&](auto&& path_of, const auto& list) {
        std::vector<std::string> paths;
        for (const auto& f : list) {
            if (path_of(f) != r.models_dir)
                paths.push_back(path_of(f));
        }
        return paths;
    };
    const auto path_of = [](const auto& f) -> const std::string& { return f.path; };
    if (settings_files(path_of, r.inputs) != settings_files(path_of, settings.read_files))
        return false;
    for (const ProjectSettings::ReadFile& f : settings.read_files) {
        const auto found =
            std::find_if(r.inputs.begin(), r.inputs.end(),
                         [&](const BuildRecord::Input& i) { return i.path == f.path; });
        if (f.path != r.models_dir && !unchanged(r, found->stamp, f.stamp))
            return false;
    }
    return true;
}

// What of the last build a rebuild can take for the models that did not change since, or
// nothing when it must read them all: when the program, a settings file, the selection or an
// install script changed, and when most models must be read anyway.
std::optional<Reuse> plan_reuse(BuildRecord& r, const Comparison& c,
                                const ProjectSettings& settings, const fs::FileStamp& program,
                                const std::vector<generators::Statements>& dialects,
                                const std::vector<std::string>& files,
                                const std::vector<fs::FileStamp>& model_stamps, unsigned jobs) {
    if (!settings_as_recorded(r, c, settings, program, dialects))
        return std::nullopt;
    Reuse reuse;
    const stdfs::path target = settings.path / "target";
    for (std::size_t d = 0; d < dialects.size(); ++d) {
        reuse.installs.push_back(
            std::make_unique<fs::MappedFile>(target / (r.dialects[d] + ".sql")));
        if (!unchanged(r, r.installs[d].stamp, reuse.installs.back()->stamp()))
            return std::nullopt;
    }
    std::unordered_map<std::string_view, std::size_t> by_file;
    for (std::size_t m = 0; m < r.models.size(); ++m)
        by_file.try_emplace(r.models[m].file, m);
    reuse.models.assign(files.size(), nullptr);
    reuse.pieces.resize(files.size());
    std::atomic<std::size_t> taken{0};
    parallel::for_each(files.size(), jobs, [&](std::size_t i) {
        const auto found = by_file.find(file_name(files[i]));
        if (found == by_file.end())
            return;
        BuildRecord::Model& m = r.models[found->second];
        std::optional<InstallPieces> pieces = read_pieces(m.pieces, dialects.size());
        for (std::size_t d = 0; pieces && d < dialects.size(); ++d) {
            if (!pieces_in(reuse.installs[d]->text(), pieces->spans[d]))
                pieces.reset();
        }
        if (!pieces)
            return;
        reuse.pieces[i] = std::move(pieces);
        if (c.model_same[found->second] && unchanged(r, m.stamp, model_stamps[i]) &&
            !m.facts.empty()) {
            reuse.models[i] = &m;
            ++taken;
        }
    });
    // What is read anyway waits in memory for its place in the install scripts.
    if (taken == 0 || taken < files.size() - files.size() / 4)
        return std::nullopt;
    return reuse;
}

// The creation order of the last build, as its install scripts hold it: the tables by the place
// of their CREATE TABLE, each with its keys' places. Nothing when a model's pieces are unknown.
std::optional<schema::CreationOrder> recorded_order(const Reuse& reuse) {
    schema::CreationOrder order;
    std::vector<std::pair<std::uint64_t, std::size_t>> at;  // offset, position
    at.reserve(reuse.pieces.size());
    for (std::size_t i = 0; i < reuse.pieces.size(); ++i) {
        const std::optional<InstallPieces>& p = reuse.pieces[i];
        if (!p || p->spans.empty() || p->spans[0].create_table.size == 0)
            return std::nullopt;
        at.emplace_back(p->spans[0].create_table.offset, i);
        for (schema::KeyPlace k : p->keys) {
            order.after_tables += k == schema::KeyPlace::after_tables ? 1 : 0;
            order.outside_project += k == schema::KeyPlace::outside_project ? 1 : 0;
        }
        order.keys.push_back(p->keys);
    }
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < at.size(); ++k) {
        if (k != 0 && at[k].first == at[k - 1].first)
            return std::nullopt;
        order.tables.push_back(at[k].second);
    }
    return order;
}

// Whether the project holds the model files of the record, in its order.
bool same_files(const BuildRecord& r, const std::vector<std::string>& files) {
    if (files.size() != r.models.size())
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (file_name(files[i]) != r.models[i].file)
            return false;
    }
    return true;
}

// The folders below target/ that hold the scripts of the record: each dialect's, and those below
// it that script names with a "/" lead to.
std::vector<std::string> script_folders(const BuildRecord& record) {
    std::set<std::string> below;
    for (const BuildRecord::Model& m : record.models) {
        for (std::size_t slash = m.script.find('/'); slash != std::string::npos;
             slash = m.script.find('/', slash + 1))
            below.insert(m.script.substr(0, slash));
    }
    std::vector<std::string> folders;
    for (const std::string& d : record.dialects) {
        folders.push_back(d);
        for (const std::string& b : below)
            folders.push_back(d + '/' + b);
    }
    return folders;
}

// Removes the scripts that the record lists and this build did not write: those of an entity or
// a dialect that the project no longer has. Returns how many it removed.
std::size_t remove_stale(const BuildRecord& earlier, const stdfs::path& project,
                         const BuildRecord& now) {
    const auto same_script = [](const BuildRecord::Model& a, const BuildRecord::Model& b) {
        return a.script == b.script;
    };
    if (earlier.dialects == now.dialects &&
        std::equal(earlier.models.begin(), earlier.models.end(), now.models.begin(),
                   now.models.end(), same_script))
        return 0;
    std::unordered_set<std::string> kept;
    for (const BuildRecord::Model& m : now.models) {
        for (const std::string& d : now.dialects)
            kept.insert(d + '/' + m.script);
    }
    for (const std::string& d : now.dialects)
        kept.insert(d + ".sql");
    const stdfs::path target = project / "target";
    std::size_t removed = 0;
    const auto remove = [&](const std::string& script) {
        if (!kept.contains(script) && ::unlink((target / script).c_str()) == 0)
            ++removed;
    };
    for (const BuildRecord::Model& m : earlier.models) {
        for (const std::string& d : earlier.dialects)
            remove(d + '/' + m.script);
    }
    for (const std::string& d : earlier.dialects)
        remove(d + ".sql");
    return removed;
}

// Writes the record of this build once the clock of the file system has moved a step past the
// last stamp it holds, so that no stamp in it is within a step of its own.
// Large runs of the text of the record it replaces, `earlier` (the facts of a rebuild that found
// them all as they were), are copied from that file.
void write_record(const stdfs::path& project, const BuildRecord& record,
                  const fs::MappedFile* earlier, unsigned jobs) {
    std::int64_t newest = record.program_stamp.modified_ns;
    const auto see = [&newest](const fs::FileStamp& s) {
        newest = std::max({newest, s.modified_ns, s.changed_ns});
    };
    for (const BuildRecord::Input& i : record.inputs)
        see(i.stamp);
    for (const BuildRecord::Output& o : record.installs)
        see(o.stamp);
    for (const BuildRecord::Model& m : record.models) {
        see(m.stamp);
        for (const BuildRecord::Output& o : m.scripts)
            see(o.stamp);
    }
    // A coarser clock would make the wait too long: its stamps are read again next time.
    if (record.step_ns <= 100'000'000) {
        while (fs::now_ns() <= newest + record.step_ns)
            std::this_thread::sleep_for(std::chrono::nanoseconds(record.step_ns / 4 + 1));
    }
    fs::AtomicFile file(record_file(project), fs::AtomicFile::Compare::yes);
    const std::string_view old = earlier != nullptr ? earlier->text() : std::string_view{};
    write_record_text(
        record,
        [&](std::string_view text) {
            if (text.size() >= 1 << 16 && BorrowedSection::within(old, text))
                file.append_from(earlier->fd(),
                                 static_cast<std::uint64_t>(text.data() - old.data()), text.size());
            else
                file.append(text);
        },
        jobs);
    file.commit();
}

}  // namespace

void run_build(const stdfs::path& path, unsigned jobs, Strict strict) {
    const fs::FileStamp program = fs::stamp(k_program);
    std::optional<BuildRecord> earlier;
    std::unique_ptr<fs::MappedFile> earlier_text;  // what the record's facts and pieces view
    Comparison comparison;
    try {
        const stdfs::path project = fs::resolve(path);
        RecordFile file = read_record(project, jobs);
        earlier = std::move(file.record);
        earlier_text = std::move(file.file);
        if (earlier)
            comparison = compare(*earlier, project, jobs);
        // With --strict a finding makes the build list them all, which takes reading every model.
        const bool clean = earlier && earlier->errors == 0 && earlier->warnings == 0;
        if (earlier && comparison.nothing_changed && (strict == Strict::no || clean)) {
            report_counts(earlier->errors, earlier->warnings);
            std::cout << "Build complete for "
                      << text::escape_controls(project.string(), text::Lines::one) << '\n';
            return;
        }
    } catch (const Error&) {
        // Loading the settings reports what stands in the way.
    }
    // The model files are those of the record when the models folder stands as the record holds
    // it: a file added, removed or renamed there changes the folder's stamp.
    const auto known = [&earlier](
                           const stdfs::path& models_dir,
                           const fs::FileStamp& stamp) -> std::optional<std::vector<std::string>> {
        if (!earlier || earlier->dialects.empty() || earlier->models_dir != models_dir.string())
            return std::nullopt;
        const auto recorded = std::find_if(
            earlier->inputs.begin(), earlier->inputs.end(),
            [&](const BuildRecord::Input& i) { return i.path == earlier->models_dir; });
        if (recorded == earlier->inputs.end() ||
            recorded->stamp.kind != fs::FileStamp::Kind::present ||
            !unchanged(*earlier, recorded->stamp, stamp))
            return std::nullopt;
        std::vector<std::string> files;
        files.reserve(earlier->models.size());
        for (const BuildRecord::Model& m : earlier->models)
            files.push_back((models_dir / m.file).string());
        return files;
    };
    const ProjectSettings settings = load_project_settings(path, Glossary::no, known);
    if (earlier && earlier->project != settings.path.string())
        earlier.reset();

    const generators::Naming naming(settings.abbreviations, settings.naming);
    // One install script per dialect, however often the selection names it.
    std::vector<generators::Statements> dialects;
    std::vector<Target> targets;
    for (const generators::Dialect* d : settings.dialects) {
        std::size_t i = 0;
        while (i < dialects.size() && &dialects[i].dialect() != d)
            ++i;
        if (i == dialects.size())
            dialects.push_back(statements(settings, *d));
        targets.push_back({i, settings.path / "target" / std::string(d->key)});
    }

    // Every model is read and checked before anything is written, so that a project with a model
    // that cannot be built keeps the scripts of its last good build. The same reading gives each
    // table's place in the install scripts, and the first failure that writing would meet, in
    // file order.
    const std::vector<std::string>& files = require_model_files(settings);
    // Each model's stamp is taken before it is read, so that a change while the build runs shows
    // in the next one.
    // Those that the comparison with the record took serve.
    std::vector<fs::FileStamp> model_stamps(files.size());
    {
        const bool compared = earlier && earlier->models_dir == settings.models_dir.string() &&
                              comparison.model_stamps.size() == earlier->models.size();
        const fs::StampedFolder models(settings.models_dir);
        parallel::for_each(files.size(), jobs, [&](std::size_t i) {
            const std::string_view name = file_name(files[i]);
            if (compared && i < earlier->models.size() && earlier->models[i].file == name)
                model_stamps[i] = comparison.model_stamps[i];
            else
                model_stamps[i] = models.stamp(std::string(name));
        });
    }
    std::vector<Planned> plan(files.size());
    const auto plan_model = [&](std::size_t position, const parser::LogicalModel& model) {
        Planned& planned = plan[position];
        try {
            in_file(files[position], [&] {
                if (generators::script_file_name(model.entity_name).name.empty())
                    throw unnamed_script(model);
                if (!dialects.empty()) {
                    const generators::TableNames names = naming.names(model);
                    planned.node = schema::table_node(names.table_name, names.foreign_keys);
                }
            });
        } catch (const Error& e) {
            planned.error = e;
        }
    };
    // A rebuild reads only the models that changed since the last build; the check takes the
    // others by what it made of them then, so that it finds across models what it finds when it
    // reads them all.
    std::optional<Reuse> reuse;
    // The rest of the record is parsed only where it can serve.
    if (earlier && !dialects.empty() && strict == Strict::no &&
        settings_as_recorded(*earlier, comparison, settings, program, dialects) &&
        parse_record_tail(*earlier, earlier_text->text())) {
        reuse = plan_reuse(*earlier, comparison, settings, program, dialects, files, model_stamps,
                           jobs);
    }
    // When the project holds the model files of the last build and those read again give the
    // check the same facts as then, with no finding of their own that stops the build, the check
    // across models finds what it found then: the other models' facts are not even looked at, and
    // the tables keep their creation order.
    std::optional<schema::CreationOrder> order;
    std::optional<ProjectScan> same_scan;
    if (reuse && same_files(*earlier, files)) {
        order = recorded_order(*reuse);
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (reuse->models[i] == nullptr)
                changed.push_back(i);
        }
        std::optional<std::vector<check::ProjectCheck::Facts>> alone;
        if (order)
            alone = check_alone(settings, changed, jobs, plan_model);
        bool same = alone.has_value();
        for (std::size_t k = 0; same && k < changed.size(); ++k)
            same = format_facts((*alone)[k]) == earlier->models[changed[k]].facts;
        if (same)
            same_scan = ProjectScan{{}, files.size(), earlier->errors, earlier->warnings, {}};
        else
            order.reset();
    }
    const auto kept = [&](std::size_t position) -> std::optional<check::ProjectCheck::Facts> {
        const BuildRecord::Model* m = reuse->models[position];
        if (m == nullptr)
            return std::nullopt;
        std::optional<check::ProjectCheck::Facts> facts = read_facts(m->facts);
        if (!facts || !facts->table || facts->script != m->script) {
            reuse->models[position] = nullptr;
            return std::nullopt;
        }
        plan[position].node =
            schema::table_node(facts->table->table_name, facts->table->foreign_keys);
        return facts;
    };
    std::vector<std::string> facts(files.size());
    const auto keep_facts = [&facts](std::size_t position, const check::ProjectCheck::Facts& f) {
        facts[position] = format_facts(f);
    };
    const bool check_as_before = same_scan.has_value();
    const ProjectScan scan =
        same_scan
            ? std::move(*same_scan)
            : scan_project(settings,
                           strict == Strict::yes ? check::ProjectCheck::Keep::all
                                                 : check::ProjectCheck::Keep::refusals,
                           jobs, plan_model, keep_facts, reuse ? KeptFacts(kept) : KeptFacts());
    if (strict == Strict::yes && (scan.errors != 0 || scan.warnings != 0)) {
        for (const check::Finding& f : scan.findings)
            std::cerr << text::escape_controls(check::format_finding(f), text::Lines::one) << '\n';
        throw Error(check::format_summary(scan.errors, scan.warnings, scan.model_files) +
                    "; with --strict, build writes nothing");
    }
    throw_refusals(scan);
    report_counts(scan.errors, scan.warnings);
    for (const Planned& planned : plan) {
        if (planned.error)
            throw *planned.error;
    }

    BuildRecord record{.program = std::string(k_version_line),
                       .program_stamp = program,
                       .project = settings.path.string(),
                       .step_ns = fs::timestamp_step_ns(),
                       .errors = scan.errors,
                       .warnings = scan.warnings,
                       .models_dir = settings.models_dir.string()};
    for (const ProjectSettings::ReadFile& f : settings.read_files)
        record.inputs.push_back({f.path, f.stamp});
    std::vector<Written> written;
    std::jthread let_go;
    if (!targets.empty() && !files.empty()) {
        std::vector<schema::TableNode> tables;
        tables.reserve(plan.size());
        // Only the models read have their table here when the order is the last build's.
        for (Planned& planned : plan)
            tables.push_back(planned.node ? std::move(*planned.node) : schema::TableNode{});
        plan = {};
        if (!order)
            order = schema::creation_order(tables);
        written = write_scripts(settings, naming, dialects, targets, files, tables, *order,
                                Earlier(earlier ? &*earlier : nullptr, dialects),
                                reuse ? &*reuse : nullptr, jobs);
        // The kernel frees the pages of the old install scripts as the last hold on them goes,
        // which takes a while at scale: a thread of its own lets go of them while the record is
        // made.
        if (reuse && jobs > 1)
            let_go = std::jthread([old = std::move(reuse->installs)]() mutable { old.clear(); });
        for (const generators::Statements& d : dialects)
            record.dialects.emplace_back(d.dialect().key);
    }
    record.models.resize(written.size());
    std::vector<std::string> pieces(written.size());  // what the record's pieces view
    parallel::for_each(written.size(), jobs, [&](std::size_t i) {
        BuildRecord::Model& m = record.models[i];
        m.file = file_name(files[i]);
        m.stamp = model_stamps[i];
        m.script = std::move(written[i].script);
        const BuildRecord::Model* before = reuse ? reuse->models[i] : nullptr;
        m.facts = before != nullptr ? before->facts
                  : check_as_before ? earlier->models[i].facts
                                    : std::string_view(facts[i]);
        pieces[i] = format_pieces(written[i].pieces);
        m.pieces = pieces[i];
    });
    // Every model's facts are as the record held them.
    if (check_as_before)
        record.facts_text = earlier->facts_text;
    const std::size_t stale = earlier ? remove_stale(*earlier, settings.path, record) : 0;
    // What a killed earlier run left half-written; this run's own files are all in place by now.
    // There is none when the comparison found none and this run writes only into folders that
    // the record held.
    const stdfs::path target = settings.path / "target";
    const std::vector<std::string> folders = script_folders(record);
    bool litter = !earlier || !comparison.no_temporaries;
    if (!litter) {
        std::unordered_set<std::string_view> recorded;
        for (const BuildRecord::Input& f : earlier->folders)
            recorded.insert(f.path);
        for (const std::string& folder : folders)
            litter = litter || !recorded.contains(folder);
        for (const Target& t : targets)
            litter = litter || !recorded.contains(t.folder.filename().string());
    }
    if (litter) {
        for (const Target& t : targets)
            fs::remove_stale_temporaries(t.folder, fs::Subfolders::yes);
        // The install scripts' temporary files lie in target/ itself.
        fs::remove_stale_temporaries(target, fs::Subfolders::no);
    }

    // The scripts and their folders as they stand now, each stamped once it is in place.
    for (const std::string& d : record.dialects)
        record.installs.push_back({fs::stamp(target / (d + ".sql")), 0});
    for (const std::string& folder : folders) {
        record.folders.push_back({folder, fs::stamp(target / folder)});
    }
    {
        std::vector<fs::StampedFolder> folders;
        for (const std::string& d : record.dialects)
            folders.emplace_back(target / d);
        parallel::for_each(written.size(), jobs, [&](std::size_t i) {
            BuildRecord::Model& m = record.models[i];
            // A model taken from the record left its scripts as the record holds them.
            if (const BuildRecord::Model* before = reuse ? reuse->models[i] : nullptr) {
                m.scripts = before->scripts;
                return;
            }
            for (std::size_t d = 0; d < folders.size(); ++d)
                m.scripts.push_back({folders[d].stamp(m.script), written[i].hashes[d]});
        });
    }
    // A build that wrote nothing makes no target folder for its record.
    if (fs::exists(target))
        write_record(settings.path, record, earlier_text.get(), jobs);
    std::cout << "Build complete for "
              << text::escape_controls(settings.path.string(), text::Lines::one);
    if (stale != 0)
        std::cout << " (" << check::counted(stale, "stale script", "stale scripts") << " removed)";
    std::cout << '\n';
}

}  // namespace morvane::cli
