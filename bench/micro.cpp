// Microbenchmarks of the functions that `build` and `docs` spend their time in, on the models of a
// synthetic project.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "docs/page.hpp"
#include "generators/naming.hpp"
#include "generators/registry.hpp"
#include "generators/statements.hpp"
#include "parser/model_parser.hpp"
#include "synthetic.hpp"
#include "text/ordered_map.hpp"
#include "yaml/loader.hpp"

namespace {

using namespace morvane;

// Holds the inputs of the benchmarks, prepared once and outside the timed loops. models[i] is the
// parsed form of project.models[i]; script and render_page rely on the two lists having the same
// order.
struct Fixture {
    bench::Project project;
    text::OrderedMap abbreviations;
    text::OrderedMap glossary;
    generators::NamingStandard naming;
    std::vector<parser::LogicalModel> models;

    explicit Fixture(std::size_t entities) {
        bench::ProjectOptions options;
        options.entities = entities;
        project = bench::make_project(options);
        abbreviations = map_of(project.abbreviations, "abbreviations");
        glossary = map_of(project.glossary, "terms");
        // The result of find is dereferenced without a test, which rests on make_project writing a
        // top-level `naming` key in every project.
        naming = generators::read_naming_standard(*yaml::load(project.naming).find("naming"));
        for (const auto& m : project.models) {
            models.push_back(parser::parse_text(m.text));
        }
    }

    // The key must be present at the top level and hold a mapping of plain scalars, as the
    // abbreviations and glossary texts do.
    static text::OrderedMap map_of(const std::string& text, std::string_view key) {
        text::OrderedMap out;
        for (const auto& e : *yaml::load(text).find(key)->entries) {
            out.set(e.key.scalar, e.value.scalar);
        }
        return out;
    }

    // Makes a new Naming at each call, so the benchmarks call it ahead of their timed loops.
    generators::Naming naming_part() const { return generators::Naming(abbreviations, naming); }
    // The dialect must be one that the registry knows, since the lookup result is dereferenced
    // directly.
    static generators::Statements statements(std::string_view dialect) {
        return generators::Statements(*generators::find_dialect(dialect));
    }
};

// The library may call a benchmark function several times with growing iteration counts; the cache
// spares building the project again each time. There is no lock, so a benchmark registered with
// several threads would need one. The reference stays valid until the program ends.
const Fixture& fixture(std::size_t entities) {
    static std::map<std::size_t, std::unique_ptr<Fixture>> cache;
    auto& f = cache[entities];
    if (!f) {
        f = std::make_unique<Fixture>(entities);
    }
    return *f;
}

constexpr std::size_t k_sample = 200;

// Fits only loops in which each iteration handles the same number of bytes. The loops that cycle
// through models of different sizes add up their bytes themselves.
void set_bytes(benchmark::State& state, std::size_t bytes_per_iteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_per_iteration));
}

void yaml_load(benchmark::State& state) {
    const auto& models = fixture(k_sample).project.models;
    // The iteration count need not be a multiple of the number of models, so the bytes are summed
    // from the texts really read instead of being worked out from an average.
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::string& text = models[i++ % models.size()].text;
        bytes += text.size();
        benchmark::DoNotOptimize(yaml::load(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(yaml_load);

void parse_text(benchmark::State& state) {
    const auto& models = fixture(k_sample).project.models;
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::string& text = models[i++ % models.size()].text;
        bytes += text.size();
        // The call has to stay qualified, because the benchmark itself bears the same name.
        benchmark::DoNotOptimize(parser::parse_text(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(parse_text);

// The physical names of a model, which every dialect's scripts and the page share.
void names(benchmark::State& state) {
    const Fixture& f = fixture(k_sample);
    const generators::Naming naming = f.naming_part();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(naming.names(f.models[i++ % f.models.size()]));
}
BENCHMARK(names);

// The script of a model in one dialect, its names made once beforehand as build makes them.
void script(benchmark::State& state) {
    const Fixture& f = fixture(k_sample);
    // The benchmark argument is an index into the dialect list; the label set at the end shows the
    // dialect's name in the results.
    const std::string_view dialect = bench::k_all_dialects[state.range(0)];
    const generators::Statements statements = Fixture::statements(dialect);
    const generators::Naming naming = f.naming_part();
    std::vector<generators::TableNames> names;
    for (const parser::LogicalModel& m : f.models)
        names.push_back(naming.names(m));
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::size_t m = i++ % f.models.size();
        std::string text = statements.script(statements.table(f.models[m], names[m]));
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel(std::string(dialect));
}
// Both ends of the range are included, so this registers four runs, 0 to 3, and the dialect list
// needs at least four entries.
BENCHMARK(script)->DenseRange(0, 3);

// The whole page of a project of range(0) entities, four dialects, scripts served from memory.
void render_page(benchmark::State& state) {
    const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
    // Keyed by dialect, a slash and the script name, as the reader below looks them up. Filling
    // the map is not timed.
    std::map<std::string, std::string> scripts;
    const generators::Naming naming = f.naming_part();
    for (std::string_view dialect : bench::k_all_dialects) {
        const generators::Statements statements = Fixture::statements(dialect);
        for (std::size_t i = 0; i < f.models.size(); ++i) {
            scripts[std::string(dialect) + "/" + f.project.models[i].script_name] =
                statements.script(statements.table(f.models[i], naming.names(f.models[i])));
        }
    }
    docs::PageInput input;
    input.abbreviations = f.abbreviations;
    input.glossary = f.glossary;
    input.naming = f.naming;
    for (std::string_view d : bench::k_all_dialects) {
        input.dialects.push_back(generators::find_dialect(d));
    }
    for (std::size_t i = 0; i < f.models.size(); ++i) {
        input.models.push_back({f.project.models[i].file_name, f.models[i]});
    }
    // An unknown path gives an empty optional. A hit returns a copy of the script, and that
    // copying counts towards the measured time.
    const docs::ScriptReader reader = [&](const std::string& path) -> std::optional<std::string> {
        auto it = scripts.find(path);
        return it == scripts.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Each iteration renders the same input, so the size of the last page stands for all of them
    // and set_bytes can multiply it by the iteration count.
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string page = docs::render_page(input, reader).html;
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    set_bytes(state, bytes);
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
// Two project sizes, ten times apart, show how the time grows with the number of entities.
BENCHMARK(render_page)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
