/*
 * Turns YAML text into one tree of plain values by pulling events from libyaml and building each
 * node in the collection that is open around it. Scalars go straight to their place through
 * begin_node and end_node; collections are gathered by depth and, like aliases, handed over by add
 * once complete. A stack of frames tracks whether a mapping awaits a key or a value, so the
 * handlers depend on events arriving in document order. Every node, alias use and merged entry is
 * charged against one size budget, and heights travel upward so that aliases cannot exceed the
 * depth limit. Problems end the load with an Error that carries a position wherever one is known.
 */
#include "yaml/loader.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "error.hpp"
#include "text/utf8.hpp"
#include "yaml/mapping_builder.hpp"
#include "yaml/scalar_types.hpp"

namespace morvane::yaml {

namespace {

// Values are destroyed and walked recursively, so their depth must stay well within the stack.
constexpr std::size_t k_max_depth = 1000;
// The most that one file may load to: the bytes of its scalars and k_node_size for each node, an
// alias counted in full at every use and a merged entry at the size of its copy. Aliases would
// otherwise let a small file stand for gigabytes of scripts. A script copies each description
// once, every character at most doubled by its escaping, so the descriptions of a model take at
// most 32 MiB of any script of it, half of the 64 MiB that a file read may hold.
constexpr std::size_t k_max_loaded_size = std::size_t{16} << 20;
// Charged on top of the text, so that empty scalars and empty collections cost something too. The
// list [a, bc] costs 8 for itself, 8 + 1 for the first item and 8 + 2 for the second, 27 in all.
constexpr std::size_t k_node_size = 8;

constexpr std::string_view k_standard_tag_prefix = "tag:yaml.org,2002:";
constexpr std::string_view k_second_document =
    "a second document starts here, but the file can hold only one; remove it or move it to a "
    "file of its own";
constexpr std::string_view k_collection_key =
    "a list or a mapping cannot be used as a key; use a text, a number or another scalar";
// The number is written out by hand here, as is the 16 MiB in the messages below, so each must
// change together with k_max_depth or k_max_loaded_size.
constexpr std::string_view k_too_deep =
    "the data is nested more than 1000 levels deep, deeper than can be loaded safely";
constexpr std::string_view k_too_large =
    "the values up to here take more than 16 MiB, the most that one file may load to";
// Starts with a blank because spend puts the alias's name in front of it.
constexpr std::string_view k_too_large_alias =
    " takes the values loaded past 16 MiB, the most that one file may load to: each use of an "
    "alias counts in full";
constexpr std::string_view k_too_large_merge =
    "this merge takes the values loaded past 16 MiB, the most that one file may load to: each "
    "merged entry counts as a copy";

std::string location(Mark mark) {
    return "line " + std::to_string(mark.line) + ", column " + std::to_string(mark.column);
}

// Being [[noreturn]], it lets functions that return a value end in a call to it without a return
// statement.
[[noreturn]] void fail(Mark mark, std::string_view problem) {
    throw Error(std::string(problem), {}, mark.line, mark.column);
}

// libyaml counts lines and columns from 0, while a Mark counts both from 1.
Mark mark_of(const yaml_mark_t& mark) {
    return {mark.line + 1, mark.column + 1};
}

// A missing tag or anchor is a null pointer in libyaml and becomes an empty view, so callers need
// only test for emptiness. It reads up to the first NUL, which suits names but not scalar text.
std::string_view view(const yaml_char_t* text) {
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : "";
}

// Shortens the standard prefix to the form people write: "tag:yaml.org,2002:int" is shown as
// "!!int", and a tag without that prefix stays whole.
std::string shown_tag(std::string_view tag) {
    if (tag.substr(0, k_standard_tag_prefix.size()) == k_standard_tag_prefix)
        return "!!" + std::string(tag.substr(k_standard_tag_prefix.size()));
    return std::string(tag);
}

[[noreturn]] void fail_unknown_tag(Mark mark, std::string_view tag) {
    fail(mark, "the tag " + shown_tag(tag) +
                   " names no standard type; remove it or use a standard tag such as !!str");
}

// The reader reports a byte offset only; lines and columns are counted the way the scanner
// counts them.
Mark mark_at_offset(std::string_view text, std::size_t offset) {
    const text::TextPlace place = text::place_at(text, offset);
    return {place.line, place.column};
}

// Whether the character at `mark` is a tab.
bool starts_with_tab(std::string_view text, Mark mark) {
    const std::size_t at = text::offset_of(text, {mark.line, mark.column});
    return at != std::string_view::npos && text[at] == '\t';
}

// Must run while the parser is alive, since the problem and context strings belong to it. The
// rewording below compares libyaml's exact English messages; a message that matches none of them
// falls through to the general form at the end.
[[noreturn]] void fail_parse(const yaml_parser_t& parser, std::string_view text) {
    std::string problem(parser.problem != nullptr ? parser.problem : "the text is not valid YAML");
    if (parser.error == YAML_MEMORY_ERROR)
        throw Error("not enough memory to read the YAML text");
    if (parser.error == YAML_READER_ERROR) {
        // libyaml sets -1 when there is no offending value to show. Otherwise the wording of the
        // problem decides between a raw byte and a character: a control character of value 7 adds
        // " (found U+0007)".
        if (parser.problem_value != -1) {
            char found[32];
            const bool is_byte = problem.find("octet") != std::string::npos;
            std::snprintf(found, sizeof found, is_byte ? " (found byte 0x%02X)" : " (found U+%04X)",
                          static_cast<unsigned>(parser.problem_value));
            problem += found;
        }
        fail(mark_at_offset(text, parser.problem_offset), problem);
    }
    // Read only now, because reader errors have been dealt with above by their byte offset.
    const Mark problem_mark = mark_of(parser.problem_mark);
    // Plainer words for the mistakes that hand-written files make most.
    const std::string_view context = parser.context != nullptr ? parser.context : "";
    // A tab can surface under either of these problems. The second also covers other characters
    // that cannot begin a token, such as @, so the text itself is consulted before blaming a tab.
    if (problem == "found a tab character that violates indentation" ||
        (problem == "found character that cannot start any token" &&
         starts_with_tab(text, problem_mark))) {
        fail(problem_mark,
             "found a tab character where indentation is expected; indent with spaces");
    }
    if (problem == "mapping values are not allowed in this context") {
        fail(problem_mark,
             "found a colon that cannot start a value here: put a blank after the colon of each "
             "key (\"name: value\", not \"name:value\"), and quote a text that holds \": \"");
    }
    if (problem == "found unexpected end of stream" &&
        context == "while scanning a quoted scalar") {
        // Points at the opening quote through the context mark, because the problem mark lies at
        // the end of the text, far from the mistake.
        fail(mark_of(parser.context_mark),
             "the quoted text that starts here is never closed; end it with the same quote mark");
    }
    if (parser.context != nullptr) {
        problem += " (" + std::string(parser.context);
        const Mark context_mark = mark_of(parser.context_mark);
        // The context's position is left out when it equals the position that the Error reports
        // anyway.
        if (!(context_mark == problem_mark))
            problem += " starting at " + location(context_mark);
        problem += ")";
    }
    fail(problem_mark, problem);
}

// Owns libyaml's parser state and frees it on every way out of run, the errors thrown by handlers
// included. Copying is forbidden because two copies would free the same buffers.
struct Parser {
    yaml_parser_t parser;
    Parser() {
        if (yaml_parser_initialize(&parser) == 0)
            throw Error("not enough memory to read the YAML text");
    }
    ~Parser() { yaml_parser_delete(&parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

struct Event {
    yaml_event_t event;
    // A zeroed event has no type and owns nothing, so run may delete it before the first parse.
    // Deleting an event zeroes it again, which lets the loop and the destructor both do so.
    Event() { std::memset(&event, 0, sizeof event); }
    ~Event() { yaml_event_delete(&event); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
};

// What an explicit tag makes of a collection.
enum class Shape { plain, set, omap, pairs };

// The state of one open collection. Its children are not here but in m_items or m_mappings at the
// same index as the frame has in m_stack.
struct Frame {
    bool is_mapping = false;
    Shape shape = Shape::plain;
    Mark mark;
    std::string anchor;
    std::size_t anchor_serial = 0;
    std::size_t height = 0;  // of the highest child; 0 when every child is a scalar
    std::size_t size = 0;    // what its children load to, as k_max_loaded_size counts
    bool has_key = false;    // a mapping's key is read and its value is awaited
    bool key_is_merge = false;
    // Counts the << keys of this mapping. It is raised before use, so numbers start at 1 and 0
    // stays free for entries written in the mapping.
    unsigned merges = 0;
};

// What an alias needs in order to stand for its node. Height and size are stored with the value,
// so that using an alias checks both limits without walking the tree.
struct Anchor {
    Value value;
    std::size_t height = 0;
    std::size_t size = 0;
    std::size_t serial = 0;  // tells a redefinition inside the anchored collection apart
    bool complete = false;
};

// Finds the kind that an explicit tag demands and checks that the written text has a form of that
// kind. Tags outside the standard prefix and unknown standard names both end in an error.
Kind tagged_scalar_kind(std::string_view tag, std::string_view written, Mark mark) {
    if (tag.substr(0, k_standard_tag_prefix.size()) != k_standard_tag_prefix)
        fail_unknown_tag(mark, tag);
    const std::string_view name = tag.substr(k_standard_tag_prefix.size());
    const auto checked = [&](bool valid, Kind kind) {
        if (!valid)
            fail(mark, text::quoted(written) + " is not a valid " + shown_tag(tag));
        return kind;
    };
    // A merge tag yields plain text here; on_scalar then checks that it stands on a key and gives
    // it its merging role.
    if (name == "str" || name == "merge")
        return Kind::text;
    if (name == "int")
        return checked(is_integer_form(written), Kind::integer);
    if (name == "float")
        return checked(is_floating_form(written) || is_decimal_form(written), Kind::floating);
    if (name == "bool")
        return checked(boolean_form(written).has_value(), Kind::boolean);
    if (name == "null")
        return checked(is_null_form(written), Kind::null);
    if (name == "timestamp")
        return checked(is_timestamp_form(written), Kind::timestamp);
    // Not checked here, because on_scalar has to decode the base64 anyway and reports bad input
    // itself.
    if (name == "binary")
        return Kind::binary;
    if (name == "seq" || name == "map" || name == "set" || name == "omap" || name == "pairs")
        fail(mark, "the tag " + shown_tag(tag) + " cannot be given to a scalar");
    fail_unknown_tag(mark, tag);
}

// Accepts a tag only on its own sort of collection. An !!omap tag on a mapping fails the first
// test, is then found among the sequence tags and is reported as misplaced rather than as unknown.
Shape collection_shape(std::string_view tag, bool is_mapping, Mark mark) {
    if (tag.empty() || tag == "!")
        return Shape::plain;
    if (tag.substr(0, k_standard_tag_prefix.size()) != k_standard_tag_prefix)
        fail_unknown_tag(mark, tag);
    const std::string_view name = tag.substr(k_standard_tag_prefix.size());
    const std::string_view sequence_tags[] = {"seq", "omap", "pairs"};
    const std::string_view mapping_tags[] = {"map", "set"};
    const auto has = [&](const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    if ((is_mapping && has(mapping_tags)) || (!is_mapping && has(sequence_tags))) {
        if (name == "set")
            return Shape::set;
        if (name == "omap")
            return Shape::omap;
        if (name == "pairs")
            return Shape::pairs;
        return Shape::plain;
    }
    const std::string_view scalar_tags[] = {"str",  "int",       "float",  "bool",
                                            "null", "timestamp", "binary", "merge"};
    if (has(sequence_tags) || has(mapping_tags) || has(scalar_tags)) {
        fail(mark, "the tag " + shown_tag(tag) + " cannot be given to " +
                       (is_mapping ? "a mapping" : "a list"));
    }
    fail_unknown_tag(mark, tag);
}

// The one entry of an item of an ordered map or a list of pairs.
const Entry& single_entry(const Value& item, Shape shape) {
    // The item "a: 1" passes, while "{a: 1, b: 2}" and a bare scalar fail. The reference returned
    // points into the item's shared entries and is good only as long as something holds them.
    if (!item.is_mapping() || item.size() != 1) {
        fail(item.mark, std::string("each item of a ") +
                            (shape == Shape::omap ? "!!omap" : "!!pairs") +
                            " must be a mapping of one key to its value, not " + describe(item));
    }
    return item.entries->front();
}

// Builds plain data from the parser's events with a stack of open collections, so that no
// recursion follows the depth of the text.
class Loader {
  public:
    // Keeps a view, not a copy, so the text must outlive the loader. A loader serves one run,
    // since its root is moved out and its counters are not reset.
    explicit Loader(std::string_view text) : m_text(text) { m_stack.reserve(32); }

    Value run() {
        static constexpr unsigned char k_empty[] = "";
        Parser parser;
        // An empty view may have a null data pointer, which libyaml does not accept as input, so
        // an empty literal stands in for it.
        const auto* input =
            m_text.empty() ? k_empty : reinterpret_cast<const unsigned char*>(m_text.data());
        yaml_parser_set_input_string(&parser.parser, input, m_text.size());
        // Fixing the encoding stops libyaml from guessing it from the first bytes.
        yaml_parser_set_encoding(&parser.parser, YAML_UTF8_ENCODING);
        std::size_t documents = 0;
        Event event;
        while (true) {
            // Frees the strings of the event before; the parser clears the event it fills.
            yaml_event_delete(&event.event);
            if (yaml_parser_parse(&parser.parser, &event.event) == 0)
                fail_parse(parser.parser, m_text);
            const yaml_event_t& e = event.event;
            switch (e.type) {
                case YAML_DOCUMENT_START_EVENT:
                    if (++documents > 1)
                        fail(mark_of(e.start_mark), k_second_document);
                    break;
                case YAML_SCALAR_EVENT:
                    on_scalar(e);
                    break;
                case YAML_ALIAS_EVENT:
                    on_alias(e);
                    break;
                case YAML_SEQUENCE_START_EVENT:
                    on_collection_start(mark_of(e.start_mark), false,
                                        view(e.data.sequence_start.anchor),
                                        view(e.data.sequence_start.tag));
                    break;
                case YAML_MAPPING_START_EVENT:
                    on_collection_start(mark_of(e.start_mark), true,
                                        view(e.data.mapping_start.anchor),
                                        view(e.data.mapping_start.tag));
                    break;
                case YAML_SEQUENCE_END_EVENT:
                case YAML_MAPPING_END_EVENT:
                    on_collection_end();
                    break;
                // By now every collection has been closed. If no node was seen, the root is still
                // the default Value.
                case YAML_STREAM_END_EVENT:
                    return std::move(m_root);
                default:
                    break;
            }
        }
    }

  private:
    // True only while the innermost open collection is a mapping between entries. The answer
    // changes as soon as end_node takes in a key, so handlers ask before they build the node.
    bool expects_key() const {
        return !m_stack.empty() && m_stack.back().is_mapping && !m_stack.back().has_key;
    }

    // Counts what a value, an alias (named `alias`) or a merge (`merge`) adds to the load.
    void spend(std::size_t size, Mark mark, std::string_view alias = {}, bool merge = false) {
        // Compares with what is left instead of adding first, so a huge size cannot overflow;
        // m_loaded stays within the limit, so the subtraction cannot wrap. With 16 left, a scalar
        // of 8 bytes (8 + 8) just fits and one of 9 bytes fails.
        if (size <= k_max_loaded_size - m_loaded) {
            m_loaded += size;
            return;
        }
        if (merge)
            fail(mark, k_too_large_merge);
        if (!alias.empty())
            fail(mark, "the alias *" + std::string(alias) + std::string(k_too_large_alias));
        fail(mark, k_too_large);
    }

    void on_scalar(const yaml_event_t& event) {
        const auto& scalar = event.data.scalar;
        // Taken by length, because a double-quoted scalar may contain a NUL through an escape.
        const std::string_view written(reinterpret_cast<const char*>(scalar.value), scalar.length);
        const std::string_view tag = view(scalar.tag);
        const Mark mark = mark_of(event.start_mark);
        Kind kind = Kind::text;
        bool is_merge_key = false;
        if (tag.empty()) {
            // Only plain scalars get an implicit type: 12 goes to resolve_plain, while "12" in
            // quotes stays text. The tag "!" has the same effect as quotes, since neither branch
            // then changes the kind.
            const bool plain = scalar.style == YAML_PLAIN_SCALAR_STYLE;
            kind = plain ? resolve_plain(written) : Kind::text;
            // Only a plain << in key position merges; in quotes it is an ordinary key.
            is_merge_key = plain && written == "<<" && expects_key();
        } else if (tag != "!") {
            kind = tagged_scalar_kind(tag, written, mark);
            // tagged_scalar_kind has thrown for any tag without the standard prefix, so the tag is
            // long enough for this cut.
            if (tag.substr(k_standard_tag_prefix.size()) == "merge") {
                if (!expects_key())
                    fail(mark, "the tag !!merge can only be given to a key");
                is_merge_key = true;
            }
        }
        std::optional<std::string> bytes;
        if (kind == Kind::binary) {
            bytes = decode_base64(written);
            if (!bytes)
                fail(mark, "the !!binary value is not valid base64");
        }
        // Binary values count by their decoded bytes: "aGk=" becomes the two bytes of "hi" and
        // costs 10, not 12.
        const std::size_t size = k_node_size + (bytes ? bytes->size() : written.size());
        spend(size, mark);
        // Built where it belongs, which spares moving it there.
        Value& value = begin_node(is_merge_key);
        value.kind = kind;
        value.mark = mark;
        if (bytes)
            value.scalar = std::move(*bytes);
        else
            value.scalar.assign(written);
        if (kind == Kind::boolean)
            value.boolean = *boolean_form(written);
        if (scalar.anchor != nullptr) {
            // The copy is made before end_node, because settling a repeated key may discard the
            // entry that `value` refers to. Defining a name again replaces the old anchor for all
            // later aliases.
            Anchor& anchor = m_anchors[std::string(view(scalar.anchor))];
            anchor = Anchor{value, 0, size, ++m_serial, true};
        }
        end_node(0, size, is_merge_key);
    }

    void on_alias(const yaml_event_t& event) {
        const Mark mark = mark_of(event.start_mark);
        const std::string name(view(event.data.alias.anchor));
        const auto it = m_anchors.find(name);
        if (it == m_anchors.end())
            fail(mark, "the alias *" + name + " names no anchor defined before it");
        if (!it->second.complete) {
            fail(mark, "the alias *" + name +
                           " stands inside the collection that it names; a collection cannot "
                           "contain itself");
        }
        // Charged before copying, and again at each use: an anchored list that costs 27 and has
        // two aliases adds up to 81.
        spend(it->second.size, mark, name);
        // Nested collections are shared through their pointers rather than copied. Only the
        // outermost mark moves to the alias; values inside keep the positions where they were
        // written.
        Value value = it->second.value;
        value.mark = mark;
        add(std::move(value), it->second.height, it->second.size);
    }

    void on_collection_start(Mark mark, bool is_mapping, std::string_view anchor,
                             std::string_view tag) {
        if (expects_key())
            fail(mark, k_collection_key);
        // The new collection is not on the stack yet, so the 1000th may open and the 1001st fails.
        if (m_stack.size() >= k_max_depth)
            fail(mark, k_too_deep);
        spend(k_node_size, mark);
        Frame frame;
        frame.is_mapping = is_mapping;
        frame.shape = collection_shape(tag, is_mapping, mark);
        frame.mark = mark;
        if (!anchor.empty()) {
            frame.anchor = anchor;
            frame.anchor_serial = ++m_serial;
            // Marks the name as unfinished, so that an alias inside the collection is refused.
            // This hides an earlier anchor of the same name at once, not only when the collection
            // closes.
            m_anchors[frame.anchor] = Anchor{Value{}, 0, 0, frame.anchor_serial, false};
        }
        m_stack.push_back(std::move(frame));
        // These vectors only grow. A new frame takes over the slot of an earlier one at its depth,
        // which on_collection_end must therefore have left empty.
        if (m_items.size() < m_stack.size()) {
            m_items.resize(m_stack.size());
            m_mappings.resize(m_stack.size());
        }
    }

    void on_collection_end() {
        Frame frame = std::move(m_stack.back());
        // Popping first makes the stack's size the index of the closing collection, and lets add
        // see its parent on top.
        m_stack.pop_back();
        Sequence& items = m_items[m_stack.size()];
        MappingBuilder& mapping = m_mappings[m_stack.size()];
        Value value;
        value.mark = frame.mark;
        if (frame.is_mapping) {
            if (frame.shape == Shape::set) {
                for (const Entry& entry : mapping.entries()) {
                    if (!entry.value.is_null()) {
                        fail(entry.value.mark, "a !!set holds keys only, but this key is given " +
                                                   describe(entry.value));
                    }
                }
            }
            value.kind = Kind::mapping;
            value.entries = std::make_shared<const Mapping>(mapping.take());
        } else if (frame.shape == Shape::omap) {
            MappingBuilder pairs;
            for (const Value& item : items) {
                const Entry& entry = single_entry(item, frame.shape);
                // Copies rather than moves, because the item's entries are const and may be shared
                // with an anchor.
                pairs.put(Value(entry.key), Value(entry.value));
            }
            // The pairs were taken from another builder, so the items must be cleared by hand;
            // otherwise they would turn up in the next list at this depth.
            items.clear();
            value.kind = Kind::mapping;
            value.entries = std::make_shared<const Mapping>(pairs.take());
        } else {
            // A list of pairs stays a list of one-entry mappings, repeated keys included; only the
            // form of its items is checked.
            if (frame.shape == Shape::pairs) {
                for (const Value& item : items)
                    single_entry(item, frame.shape);
            }
            value.kind = Kind::sequence;
            value.items = std::make_shared<const Sequence>(take(items));
        }
        // A collection of scalars alone has height 1, and [[a]] has height 2. The size is not
        // spent here, since the node and its children were charged as they arrived; it is kept for
        // the anchor and the parent.
        const std::size_t height = frame.height + 1;
        const std::size_t size = k_node_size + frame.size;
        if (!frame.anchor.empty()) {
            Anchor& anchor = m_anchors[frame.anchor];
            // In &a [&a x, y] the list gets serial 1 and x gets serial 2. When the list closes the
            // serials differ, so the later definition stays and *a means x from then on.
            if (anchor.serial == frame.anchor_serial)
                anchor = Anchor{value, height, size, frame.anchor_serial, true};
        }
        add(std::move(value), height, size);
    }

    // Hands a finished collection or alias to the collection that holds it, or makes it the root.
    void add(Value&& value, std::size_t height, std::size_t size) {
        if (!m_stack.empty()) {
            // Collections written out were checked as they opened, so this catches aliases: with
            // 600 collections open, an alias of height 500 would reach 1100 levels.
            if (m_stack.size() + height > k_max_depth)
                fail(value.mark, k_too_deep);
            // Written collections are refused as keys when they start; this stops an alias that
            // brings one in.
            if (expects_key() && (value.is_sequence() || value.is_mapping()))
                fail(value.mark, k_collection_key);
        }
        // Passing false means that an alias of a << scalar makes an ordinary key. An alias as the
        // value of a merge still reaches the spare, because the frame remembers its key.
        begin_node(false) = std::move(value);
        end_node(height, size, false);
    }

    // Where the next node is to be built: the root, a new item, a new key, the value of the last
    // key, or a spare value for the key and the value of a merge.
    Value& begin_node(bool is_merge_key) {
        if (m_stack.empty())
            return m_root;
        const Frame& frame = m_stack.back();
        const std::size_t depth = m_stack.size() - 1;
        if (!frame.is_mapping)
            return m_items[depth].emplace_back();
        if (frame.has_key ? frame.key_is_merge : is_merge_key) {
            // Cleared before each use, since on_scalar sets only some fields and the items or
            // entries of an earlier merge would otherwise linger.
            m_spare = Value{};
            return m_spare;
        }
        return frame.has_key ? m_mappings[depth].value() : m_mappings[depth].new_key();
    }

    // Takes in the node just built where begin_node said, which loads to `size`.
    void end_node(std::size_t height, std::size_t size, bool is_merge_key) {
        if (m_stack.empty())
            return;
        Frame& frame = m_stack.back();
        frame.height = std::max(frame.height, height);
        frame.size += size;
        if (!frame.is_mapping)
            return;
        if (!frame.has_key) {
            frame.has_key = true;
            frame.key_is_merge = is_merge_key;
            // A merge key sits in m_spare and added nothing to the builder, so there is nothing to
            // settle. Any other key must be settled before begin_node asks for its value's place.
            if (!is_merge_key)
                m_mappings[m_stack.size() - 1].settle_key();
            return;
        }
        frame.has_key = false;
        if (frame.key_is_merge)
            merge_into(frame, m_spare);
    }

    void merge_into(Frame& frame, const Value& source) {
        // One number serves a whole << key. So <<: [{a: 1}, {a: 2}] gives a the value 1, as the
        // first item wins, while two separate << keys with the same mappings give 2.
        const unsigned merge = ++frame.merges;
        if (source.is_mapping()) {
            merge_entries(*source.entries, merge, source.mark);
            return;
        }
        if (source.is_sequence()) {
            for (const Value& item : *source.items) {
                // All items are checked before any is merged, so the error names the first wrong
                // item.
                if (!item.is_mapping()) {
                    fail(item.mark,
                         "a merge key (<<) takes a mapping or a list of mappings, but "
                         "this item of its list is " +
                             describe(item));
                }
            }
            for (const Value& item : *source.items)
                merge_entries(*item.entries, merge, source.mark);
            return;
        }
        fail(source.mark,
             "a merge key (<<) takes a mapping or a list of mappings, not " + describe(source));
    }

    void merge_entries(const Mapping& entries, unsigned merge, Mark mark) {
        for (const Entry& entry : entries) {
            // Charged for each entry offered, even one that loses to a key already present. The
            // mark is that of the merge's value, or of the whole list.
            spend(sizeof(Entry), mark, {}, true);
            // Adds the copies to the open mapping's own size, so that a later alias of it is
            // charged for them as well.
            m_stack.back().size += sizeof(Entry);
            m_mappings[m_stack.size() - 1].merge(entry, merge);
        }
    }

    std::string_view m_text;
    std::size_t m_loaded = 0;  // as k_max_loaded_size counts
    std::vector<Frame> m_stack;
    // The items and entries of the open collections, by depth, kept for reuse.
    std::vector<Sequence> m_items;
    // The builder at index i belongs to the frame at index i, and likewise for m_items; a frame
    // uses the one that fits its kind.
    std::vector<MappingBuilder> m_mappings;
    std::unordered_map<std::string, Anchor> m_anchors;
    std::size_t m_serial = 0;
    Value m_root;
    // Holds a merge key first and then its value, until end_node merges that value into the open
    // mapping.
    Value m_spare;
};

}  // namespace

Value load(std::string_view text) {
    constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";
    // Removed before parsing, so that libyaml's offsets and the positions worked out from m_text
    // start at the same first character.
    if (text.substr(0, k_byte_order_mark.size()) == k_byte_order_mark)
        text.remove_prefix(k_byte_order_mark.size());
    return Loader(text).run();
}

}  // namespace morvane::yaml
