#include "docs/diagram.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "parallel/ordered.hpp"
#include "parser/text_field.hpp"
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

// How a relationship's line reads. The foreign key is always in the model's table and references
// the related entity, so where the related entity's end reads "exactly one", an optional key makes
// it "zero or one".
struct Relation {
    std::string_view type;
    std::string_view symbol;
    std::string_view optional_symbol;
    std::string_view label;
};

constexpr std::array<Relation, 4> k_relations = {{
    {"one-to-many", "||--o{", "||--o{", "places"},
    {"many-to-one", "||--o{", "|o--o{", "has"},
    {"one-to-one", "||--||", "||--o|", "relates_to"},
    {"many-to-many", "}o--o{", "}o--o{", "related_to"},
}};
constexpr std::string_view k_default_symbol = "||--o{";

// The entity block of model `m`, "    NAME {" and a row per attribute, each word written by
// append_word(out, word).
template <class AppendWord>
std::string entity_block(const parser::LogicalModel& model, std::size_t m,
                         const std::vector<std::vector<std::uint8_t>>& key_columns,
                         const AppendWord& append_word) {
    std::string out = "    ";
    out += diagram_name(model.entity_name);
    out += " {";
    for (const parser::Attribute& attribute : model.attributes) {
        out += "\n        ";
        append_word(out, text_of(attribute.type));
        out += ' ';
        append_word(out, text_of(attribute.name));
        // Mermaid's keys, as a list after the name.
        const std::size_t a = static_cast<std::size_t>(&attribute - model.attributes.data());
        const std::uint8_t marks =
            m < key_columns.size() && a < key_columns[m].size() ? key_columns[m][a] : 0;
        const char* separator = " ";
        for (const auto& [marked, key] : {std::pair{attribute.primary_key, "PK"},
                                          std::pair{(marks & k_foreign_key_column) != 0, "FK"},
                                          std::pair{(marks & k_unique_key_column) != 0, "UK"}}) {
            if (!marked)
                continue;
            out += separator;
            out += key;
            separator = ", ";
        }
    }
    out += "\n    }";
    return out;
}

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
            // Mermaid reads #<number>; as the character of that number anywhere in the text, so
            // a # is written so too, and the characters that it refuses in quotes are written so
            // instead. A colon too: followed by a # on a line that holds "style", it makes Mermaid
            // drop the line's last semicolon.
            case '#':
            case '"':
            case '%':
            case '\\':
            case ':':
                out += '#';
                out += std::to_string(static_cast<int>(c));
                out += ';';
                continue;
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
        return R"({"startOnLoad": false})";
    return R"({"startOnLoad": false, "maxTextSize": )" + std::to_string(units + 1) + "}";
}

Diagrams make_diagrams(const std::vector<ModelEntry>& models,
                       const std::vector<std::vector<bool>>& optional_keys,
                       const std::vector<std::vector<std::uint8_t>>& key_columns, unsigned jobs) {
    // Each block and line is written once and used by the whole diagram and the neighbourhoods.
    // The blocks are made on the threads, a run of models at a time, each run with its own words:
    // spelling a word in ASCII is slow, and models repeat their attribute names and types.
    // The transliteration that spells a word is one object, which threads may not share.
    constexpr std::size_t k_run = 16;
    std::mutex spelling;
    std::vector<std::vector<std::string>> runs =
        parallel::made_in_order((models.size() + k_run - 1) / k_run, jobs, [&](std::size_t r) {
            std::unordered_map<std::string, std::string> spelled;
            const auto append_word = [&](std::string& out, std::string_view word) {
                if (reads_as_bare_word(word)) {
                    out += word;
                    return;
                }
                const auto [it, added] = spelled.try_emplace(std::string(word));
                if (added) {
                    const std::lock_guard lock(spelling);
                    it->second = diagram_word(word);
                }
                out += it->second;
            };
            std::vector<std::string> run;
            for (std::size_t m = r * k_run; m < std::min(models.size(), (r + 1) * k_run); ++m)
                run.push_back(entity_block(models[m].model, m, key_columns, append_word));
            return run;
        });
    std::vector<std::string> blocks;
    blocks.reserve(models.size());
    for (std::vector<std::string>& run : runs) {
        for (std::string& block : run)
            blocks.push_back(std::move(block));
    }

    struct Line {
        std::string text;
        std::string_view left;
        std::string_view right;
    };
    // Mermaid draws the lines of one label between two entities as one line, so lines that would
    // share their label are labelled with their foreign-key attribute too, and numbered where that
    // still repeats.
    struct Drawn {
        std::string_view left;
        std::string_view right;
        std::string_view symbol;
        std::string label;
        std::string source;
    };
    std::vector<Drawn> drawn;
    using Pair = std::pair<std::string_view, std::string_view>;
    using Labelled = std::pair<Pair, std::string>;
    struct Hash {
        std::size_t operator()(const Pair& pair) const {
            const std::hash<std::string_view> hash;
            return hash(pair.first) * 31 + hash(pair.second);
        }
        std::size_t operator()(const Labelled& labelled) const {
            return (*this)(labelled.first) * 31 + std::hash<std::string>()(labelled.second);
        }
    };
    std::unordered_map<Labelled, std::size_t, Hash> between;
    // Models write a few relationship types many times over.
    std::unordered_map<std::string_view, std::string> lowered;
    for (std::size_t m = 0; m < models.size(); ++m) {
        const parser::LogicalModel& model = models[m].model;
        for (std::size_t k = 0; k < model.relationships.size(); ++k) {
            const parser::Relationship& relationship = model.relationships[k];
            const std::string_view written = text_of(relationship.type);
            const auto [known, added] = lowered.try_emplace(written);
            if (added)
                known->second = text::to_lower(written.empty() ? "one-to-many" : written);
            const std::string& type = known->second;
            const bool optional =
                m < optional_keys.size() && k < optional_keys[m].size() && optional_keys[m][k];
            Drawn& line = drawn.emplace_back();
            line.symbol = k_default_symbol;
            line.label = type;
            for (const Relation& relation : k_relations) {
                if (relation.type == type) {
                    line.symbol = optional ? relation.optional_symbol : relation.symbol;
                    line.label = relation.label;
                }
            }
            // A role tells two relationships to one entity apart.
            if (!text_of(relationship.role).empty())
                line.label = text_of(relationship.role);
            line.left = model.entity_name;
            line.right = text_of(relationship.entity);
            line.source = relationship.source_attribute.is_text()
                              ? relationship.source_attribute.scalar
                              : std::string("id");
            if (relationship.source_attribute.is_sequence()) {
                line.source.clear();
                for (const yaml::Value& name : *relationship.source_attribute.items)
                    line.source += (line.source.empty() ? "" : ", ") + std::string(text_of(name));
            }
            if (type == "many-to-one")
                std::swap(line.left, line.right);
            ++between[{std::minmax(line.left, line.right), line.label}];
        }
    }
    std::unordered_map<Pair, std::vector<std::string>, Hash> labels;
    std::vector<Line> lines;
    lines.reserve(drawn.size());
    for (Drawn& d : drawn) {
        const Pair pair = std::minmax(d.left, d.right);
        if (between[{pair, d.label}] > 1) {
            d.label += " (";
            d.label += d.source;
            d.label += ')';
        }
        std::vector<std::string>& used = labels[pair];
        const std::string base = d.label;
        for (int n = 2; std::find(used.begin(), used.end(), d.label) != used.end(); ++n)
            d.label = base + ' ' + std::to_string(n);
        used.push_back(d.label);
        lines.push_back({"", d.left, d.right});
    }
    std::vector<std::string> texts =
        parallel::made_in_order(drawn.size(), jobs, [&](std::size_t i) {
            const Drawn& d = drawn[i];
            std::string text = "    ";
            text += diagram_name(d.left);
            text += ' ';
            text += d.symbol;
            text += ' ';
            text += diagram_name(d.right);
            text += " : ";
            text += diagram_name(d.label);
            return text;
        });
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].text = std::move(texts[i]);

    Diagrams result;
    Diagram& whole = result.whole;
    whole.entities = models.size();
    whole.relationships = lines.size();
    for (const ModelEntry& entry : models)
        whole.attributes += entry.model.attributes.size();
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
    const std::vector<std::size_t> none;
    result.of_model = parallel::made_in_order(models.size(), jobs, [&](std::size_t m) {
        const std::string_view name = models[m].model.entity_name;
        const auto found = touching.find(name);
        const std::vector<std::size_t>& own = found == touching.end() ? none : found->second;
        Diagram diagram;
        diagram.text += "erDiagram\n";
        diagram.text += blocks[m];
        std::unordered_set<std::string_view> names = {name};
        for (std::size_t i : own) {
            diagram.text.append(1, '\n').append(lines[i].text);
            names.insert(lines[i].left);
            names.insert(lines[i].right);
        }
        diagram.entities = names.size();
        diagram.attributes = models[m].model.attributes.size();
        diagram.relationships = own.size();
        return diagram;
    });

    // Each area by name, its models in model order.
    std::map<std::string_view, std::vector<std::size_t>> areas;
    for (std::size_t m = 0; m < models.size(); ++m) {
        for (std::string_view area : parser::subject_areas(models[m].model))
            areas[area].push_back(m);
    }
    result.of_area.reserve(areas.size());
    for (auto& [name, members] : areas) {
        AreaDiagram& area = result.of_area.emplace_back();
        area.name = name;
        area.models = std::move(members);
        Diagram& diagram = area.diagram;
        diagram.text += "erDiagram";
        std::unordered_set<std::string_view> inside;
        for (std::size_t m : area.models) {
            diagram.text.append(1, '\n').append(blocks[m]);
            inside.insert(models[m].model.entity_name);
            diagram.attributes += models[m].model.attributes.size();
        }
        std::unordered_set<std::string_view> names = inside;
        for (const Line& line : lines) {
            if (!inside.contains(line.left) && !inside.contains(line.right))
                continue;
            diagram.text.append(1, '\n').append(line.text);
            names.insert(line.left);
            names.insert(line.right);
            ++diagram.relationships;
        }
        diagram.entities = names.size();
    }
    return result;
}

bool draws_quickly(const Diagram& diagram) {
    // Mermaid's time to draw grows with each box, each attribute row and each line alike, as
    // measured in headless Chromium (bench/run.sh reports the figures); this is about the largest
    // diagram that it draws before the reader tires of waiting.
    constexpr std::size_t k_largest = 600;
    return diagram.entities + diagram.attributes + diagram.relationships <= k_largest;
}

}  // namespace morvane::docs
