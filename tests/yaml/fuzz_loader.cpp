// A libFuzzer target for the YAML loader, built and run by scripts/fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "error.hpp"
#include "yaml/loader.hpp"

namespace {

using morvane::yaml::Value;

// Visits each shared collection once: aliases make the data a graph with exponentially many
// paths through it.
void walk(const Value& root) {
    std::unordered_set<const void*> seen;
    std::vector<const Value*> todo{&root};
    while (!todo.empty()) {
        const Value* value = todo.back();
        todo.pop_back();
        (void)morvane::yaml::is_truthy(*value);
        (void)morvane::yaml::describe(*value);
        if (value->is_sequence() && seen.insert(value->items.get()).second) {
            for (const Value& item : *value->items)
                todo.push_back(&item);
        }
        if (value->is_mapping() && seen.insert(value->entries.get()).second) {
            for (const morvane::yaml::Entry& entry : *value->entries) {
                if (entry.key.is_sequence() || entry.key.is_mapping())
                    __builtin_trap();
                todo.push_back(&entry.key);
                todo.push_back(&entry.value);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        walk(morvane::yaml::load(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const morvane::Error& e) {
        // Every failure points at its place, but running out of memory.
        if (e.line == 0 && std::string_view(e.what()).substr(0, 10) != "not enough")
            __builtin_trap();
    }
    return 0;
}
