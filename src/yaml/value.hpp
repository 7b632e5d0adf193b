#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::yaml {

// The kinds of plain data a YAML 1.1 document can hold.
enum class Kind { null, boolean, integer, floating, timestamp, text, binary, sequence, mapping };

// Where a node starts in its text, 1-based; 0 for values made in code.
struct Mark {
    std::size_t line = 0;
    std::size_t column = 0;

    bool operator==(const Mark&) const = default;
};

struct Value;
struct Entry;
using Sequence = std::vector<Value>;
// Entries in insertion order; keys are unique (a repeated key keeps its first place, last value).
using Mapping = std::vector<Entry>;

// One node of plain data. Collections are shared, not copied, so that aliases cost no memory and a
// Value is cheap to copy. Because of that sharing a loaded value is a graph, not a tree: a short
// text can name a collection many times over at every level, so code that walks every path
// (rather than every distinct collection) can take exponential time. Nesting is at most 1000
// levels deep.
struct Value {
    Kind kind = Kind::null;
    bool boolean = false;  // the value of a boolean; beside `kind` so that both share one word
    // text: the text itself; binary: the decoded bytes; null, boolean, integer, floating and
    // timestamp: the scalar as written in the file (numbers of any size stay exact this way).
    std::string scalar;
    std::shared_ptr<const Sequence> items;   // set for a sequence
    std::shared_ptr<const Mapping> entries;  // set for a mapping
    Mark mark;

    static Value make_null();
    static Value make_text(std::string text);
    static Value make_boolean(bool value);
    static Value make_sequence(Sequence items);
    static Value make_mapping(Mapping entries);

    bool is_null() const { return kind == Kind::null; }
    bool is_text() const { return kind == Kind::text; }
    bool is_sequence() const { return kind == Kind::sequence; }
    bool is_mapping() const { return kind == Kind::mapping; }

    // The number of items or entries of a collection; 0 for scalars.
    std::size_t size() const;
    // The value of the entry whose key is the text `key`, compared exactly; nullptr when this is
    // not a mapping or has no such entry.
    const Value* find(std::string_view key) const;
};

struct Entry {
    Value key;
    Value value;
};

// The truth rule: null, false, zero in any form, empty text and empty collections are false;
// every other number (infinities and not-a-number included), text, collection and timestamp is
// true.
bool is_truthy(const Value& value);

// Describes a value for a message, e.g. `the boolean false (written "No")`, `the number 2024`,
// `the date 2024-01-31`, `an empty value`, `a list`, `a mapping`, `the text "x"`.
std::string describe(const Value& value);

}  // namespace morvane::yaml
