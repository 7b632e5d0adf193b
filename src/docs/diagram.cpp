#include "docs/diagram.hpp"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "text/ascii.hpp"
#include "text/transliterate.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace morvane::docs {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// A character of a word in the sense of \b in Mermaid's patterns.
bool is_word_character(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

// Mermaid's erDiagram reader tries its cardinality and keyword patterns before names, so a name
// that begins with one of these words followed by a hyphen, or is one of them, is read as the
// keyword. The accessibility keywords only bite when followed by ":" or "{", as after a name.
bool is_mermaid_word(std::string_view name) {
    const std::string lower = text::ascii_lower(name);
    const std::string_view head = std::string_view(lower).substr(0, lower.find('-'));
    static constexpr std::array<std::string_view, 5> k_heads = {"one", "many", "to", "u",
                                                                "erdiagram"};
    for (std::string_view word : k_heads) {
        if (head == word)
            return true;
    }
    return lower == "acctitle" || lower == "accdescr";
}

bool reads_as_bare_name(std::string_view name) {
    if (name.empty() || !(is_letter(name[0]) || name[0] == '_'))
        return false;
    for (char c : name) {
        if (!is_word_character(c) && c != '-')
            return false;
    }
    return !is_mermaid_word(name);
}

bool can_start_word(char c) {
    return is_letter(c) || c == '_' || c == '*';
}
bool can_continue_word(char c) {
    return is_word_character(c) || c == '-' || c == '[' || c == ']' || c == '(' || c == ')';
}
// PK, FK and UK mark keys inside an entity block wherever they stand as a word of their own.
bool is_key_word(std::string_view word) {
    if (word.size() < 2 || (word.size() > 2 && is_word_character(word[2])))
        return false;
    const std::string lower = text::ascii_lower(word.substr(0, 2));
    return lower == "pk" || lower == "fk" || lower == "uk";
}

bool reads_as_bare_word(std::string_view word) {
    if (word.empty() || !can_start_word(word[0]))
        return false;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (!can_continue_word(word[i]))
            return false;
    }
    return !is_key_word(word);
}

// Other scalars as written; a null as empty.
std::string_view text_of(const yaml::Value& value) {
    return value.is_null() ? std::string_view() : std::string_view(value.scalar);
}

struct Relation {
    std::string_view type;
    std::string_view symbol;
    std::string_view label;
};

constexpr std::array<Relation, 4> k_relations = {{
    {"one-to-many", "||--o{", "places"},
    {"many-to-one", "||--o{", "has"},
    {"one-to-one", "||--||", "relates_to"},
    {"many-to-many", "}o--o{", "related_to"},
}};
constexpr std::string_view k_default_symbol = "||--o{";

}  // namespace

std::string diagram_name(std::string_view name) {
    if (reads_as_bare_name(name))
        return std::string(name);
    // Mermaid takes "" for a label, not a name; a relationship without an entity has one.
    if (name.empty())
        return "\"_\"";
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        switch (c) {
            case '"':
                out += '\'';
                continue;
            case '%':
            case '\\':
            case '\n':
            case '\v':
            case '\f':
            case '\r':
            case '\b':
                out += '_';
                continue;
            default:
                break;
        }
        const std::string_view rest = name.substr(i);
        // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR break lines too.
        if (rest.starts_with("\xC2\x85")) {
            out += '_';
            i += 1;
        } else if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            out += '_';
            i += 2;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string diagram_word(std::string_view word) {
    if (reads_as_bare_word(word))
        return std::string(word);
    const std::string ascii = text::to_ascii(word);
    std::string out;
    // A character that has no ASCII spelling becomes one underscore.
    for (std::size_t pos = 0; pos < ascii.size();) {
        const char32_t c = text::next_code_point(ascii, pos);
        const char b = c < 0x80 ? static_cast<char>(c) : '\0';
        const bool kept =
            out.empty() ? can_start_word(b) || can_continue_word(b) : can_continue_word(b);
        out += kept ? b : '_';
    }
    if (out.empty() || !can_start_word(out[0]) || is_key_word(out))
        out.insert(out.begin(), '_');
    return out;
}

std::string mermaid_options(std::string_view diagram) {
    const std::size_t units = text::utf16_length(diagram);
    if (units <= k_mermaid_default_max_text_size)
        return "{ startOnLoad: false }";
    return "{ startOnLoad: false, maxTextSize: " + std::to_string(units + 1) + " }";
}

Diagrams make_diagrams(const std::vector<ModelEntry>& models) {
    // Spelling a word in ASCII is slow, and models repeat their attribute names and types.
    std::unordered_map<std::string, std::string> spelled;
    auto append_word = [&spelled](std::string& out, std::string_view word) {
        if (reads_as_bare_word(word)) {
            out += word;
            return;
        }
        const auto [it, added] = spelled.try_emplace(std::string(word));
        if (added)
            it->second = diagram_word(word);
        out += it->second;
    };

    // Each block and line is written once and used by the whole diagram and the neighbourhoods.
    std::vector<std::string> blocks;
    blocks.reserve(models.size());
    for (const ModelEntry& entry : models) {
        const parser::LogicalModel& model = entry.model;
        std::string& out = blocks.emplace_back();
        out += "    ";
        out += diagram_name(model.entity_name);
        out += " {";
        // The attributes that a relationship names as its source, and those of a unique key.
        std::unordered_set<std::string_view> referring, unique;
        const auto add_names = [](const yaml::Value& names,
                                  std::unordered_set<std::string_view>& to) {
            if (names.is_sequence()) {
                for (const yaml::Value& n : *names.items) {
                    if (n.is_text())
                        to.insert(n.scalar);
                }
            } else if (names.is_text()) {
                to.insert(names.scalar);
            }
        };
        for (const parser::Relationship& r : model.relationships)
            add_names(r.source_attribute, referring);
        if (model.unique.is_sequence()) {
            for (const yaml::Value& key : *model.unique.items)
                add_names(key, unique);
        }
        for (const parser::Attribute& attribute : model.attributes) {
            out += "\n        ";
            append_word(out, text_of(attribute.type));
            out += ' ';
            append_word(out, text_of(attribute.name));
            // Mermaid's keys, as a list after the name.
            const std::string_view name = text_of(attribute.name);
            const char* separator = " ";
            for (const auto& [marked, key] :
                 {std::pair{attribute.primary_key, "PK"},
                  std::pair{!name.empty() && referring.contains(name), "FK"},
                  std::pair{attribute.unique || (!name.empty() && unique.contains(name)), "UK"}}) {
                if (!marked)
                    continue;
                out += separator;
                out += key;
                separator = ", ";
            }
        }
        out += "\n    }";
    }

    struct Line {
        std::string text;
        std::string_view left;
        std::string_view right;
    };
    std::vector<Line> lines;
    for (const ModelEntry& entry : models) {
        const parser::LogicalModel& model = entry.model;
        for (const parser::Relationship& relationship : model.relationships) {
            const std::string_view written = text_of(relationship.type);
            const std::string type = text::to_lower(written.empty() ? "one-to-many" : written);
            std::string_view symbol = k_default_symbol;
            std::string_view label = type;
            for (const Relation& relation : k_relations) {
                if (relation.type == type) {
                    symbol = relation.symbol;
                    label = relation.label;
                }
            }
            // A role tells two relationships to one entity apart.
            if (!text_of(relationship.role).empty())
                label = text_of(relationship.role);
            Line& line = lines.emplace_back();
            line.left = model.entity_name;
            line.right = text_of(relationship.entity);
            if (type == "many-to-one")
                std::swap(line.left, line.right);
            line.text += "    ";
            line.text += diagram_name(line.left);
            line.text += ' ';
            line.text += symbol;
            line.text += ' ';
            line.text += diagram_name(line.right);
            line.text += " : ";
            line.text += diagram_name(label);
        }
    }

    Diagrams result;
    Diagram& whole = result.whole;
    whole.entities = models.size();
    whole.relationships = lines.size();
    whole.text += "erDiagram";
    for (const std::string& block : blocks)
        whole.text.append(1, '\n').append(block);
    for (const Line& line : lines)
        whole.text.append(1, '\n').append(line.text);

    // The lines at each name, in diagram order; a line from an entity to itself once.
    std::unordered_map<std::string_view, std::vector<std::size_t>> touching;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        touching[lines[i].left].push_back(i);
        if (lines[i].right != lines[i].left)
            touching[lines[i].right].push_back(i);
    }
    result.of_model.reserve(models.size());
    const std::vector<std::size_t> none;
    for (std::size_t m = 0; m < models.size(); ++m) {
        const std::string_view name = models[m].model.entity_name;
        const auto found = touching.find(name);
        const std::vector<std::size_t>& own = found == touching.end() ? none : found->second;
        Diagram& diagram = result.of_model.emplace_back();
        diagram.text += "erDiagram\n";
        diagram.text += blocks[m];
        std::unordered_set<std::string_view> names = {name};
        for (std::size_t i : own) {
            diagram.text.append(1, '\n').append(lines[i].text);
            names.insert(lines[i].left);
            names.insert(lines[i].right);
        }
        diagram.entities = names.size();
        diagram.relationships = own.size();
    }
    return result;
}

bool draws_quickly(const Diagram& diagram) {
    // About the largest diagram that Mermaid draws before the reader tires of waiting, as measured
    // in headless Chromium on generated projects; relationships weigh far less than entities.
    constexpr std::size_t k_entities = 35;
    constexpr std::size_t k_relationships = 140;
    return diagram.entities <= k_entities && diagram.relationships <= k_relationships;
}

}  // namespace morvane::docs
