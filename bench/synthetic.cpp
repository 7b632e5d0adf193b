/*
 * Builds a synthetic project entirely in memory, as texts that the caller writes out. make_project
 * checks the options, has make_entities draw the entities from a seeded generator, lets mutate
 * revise them if asked, and then renders the one list as YAML models, schema-language text and
 * catalog rows. All steps share one layout: attribute 0 is the key, attribute 1 + k is the column
 * of relationship k, and the remaining attributes follow. Relationships name their targets by
 * index in the entity list. Adding, removing or moving a random draw changes what is drawn after
 * it from the same seed.
 */
#include "synthetic.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace morvane::bench {

namespace {

using Abbreviations = std::vector<std::pair<std::string, std::string>>;

// Fifty terms as a modelling team would abbreviate them. "offset" abbreviates to a word that YAML
// reads as a boolean and "Order" and "Number" are spelled capitalised, as the second word of a
// camel-case name is, so the files exercise quoting and exact-case matching.
const std::pair<std::string_view, std::string_view> k_terms[] = {
    {"account", "acct"},     {"address", "addr"},    {"amount", "amt"},       {"average", "avg"},
    {"balance", "bal"},      {"category", "cat"},    {"code", "cd"},          {"company", "co"},
    {"count", "cnt"},        {"country", "ctry"},    {"currency", "curr"},    {"customer", "cust"},
    {"date", "dt"},          {"department", "dept"}, {"description", "desc"}, {"document", "doc"},
    {"employee", "emp"},     {"invoice", "inv"},     {"item", "itm"},         {"language", "lang"},
    {"location", "loc"},     {"manager", "mgr"},     {"maximum", "max"},      {"message", "msg"},
    {"minimum", "min"},      {"month", "mth"},       {"number", "nbr"},       {"order", "ord"},
    {"organisation", "org"}, {"payment", "pmt"},     {"percent", "pct"},      {"period", "prd"},
    {"position", "pos"},     {"price", "prc"},       {"product", "prod"},     {"quantity", "qty"},
    {"reference", "ref"},    {"region", "rgn"},      {"schedule", "sched"},   {"sequence", "seq"},
    {"shipment", "shpmt"},   {"source", "src"},      {"status", "stat"},      {"supplier", "supp"},
    {"transaction", "txn"},  {"warehouse", "whse"},  {"offset", "OFF"},       {"year", "yr"},
    {"Order", "ord"},        {"Number", "nbr"},
};

// Logical types with the weights they have in a typical model; "decimal" and "uuid" are outside
// every dialect's map and take its default type.
// The sizes that a logical type of the shipped type standard reads.
enum class Sizes { none, length, precision_scale };

// Weights are relative, not percentages: pick_from adds them up itself, so a row can be added
// without adjusting the others.
struct TypeWeight {
    std::string_view logical;
    std::string_view postgres;  // as PostgreSQL's catalog prints the column type
    int weight;
    Sizes sizes = Sizes::none;
};
// The order matters as well as the content: k_types[5], the identifier, is the type of keys and
// foreign-key columns, and k_types[1], the integer, is what mutate gives a retyped key. Insert new
// rows after those.
const TypeWeight k_types[] = {
    {"text", "text", 35},   {"integer", "integer", 15},    {"boolean", "boolean", 10},
    {"date", "date", 10},   {"datetime", "timestamp", 10}, {"identifier", "bigint", 10},
    {"decimal", "text", 5}, {"uuid", "text", 5},
};

// Every logical type of the shipped type standard (templates/project/standards/types.yml), with
// the type that its PostgreSQL form gives the catalog; a sized one prints its sizes after it, and
// one without them prints that of the standard's otherwise type.
const TypeWeight k_all_types[] = {
    {"text", "character varying", 20, Sizes::length},
    {"identifier", "bigint", 5},
    {"boolean", "boolean", 5},
    {"integer", "integer", 5},
    {"bigint", "bigint", 5},
    {"smallint", "smallint", 5},
    {"decimal", "numeric", 10, Sizes::precision_scale},
    {"float", "double precision", 5},
    {"date", "date", 5},
    {"datetime", "timestamp(6) without time zone", 5},
    {"timestamp_tz", "timestamp(6) with time zone", 5},
    {"time", "time(6) without time zone", 5},
    {"uuid", "uuid", 5},
    {"json", "jsonb", 5},
    {"binary", "bytea", 5, Sizes::length},
};

enum class Style { title, lower, snake, camel, kebab };

// splitmix64: small, fast and the same on every platform, so projects are reproducible.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The state only ever moves by a fixed step, and the mixing works on a copy. Unsigned
    // arithmetic wraps by definition, so the sequence is the same everywhere.
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. `n` must not be zero, since it is the divisor; callers make sure that
    // there is something to choose from.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // below(100) gives 0 to 99, so 40 is met by 0 to 39, 0 is never met and 100 always is. One
    // draw is used whatever the outcome.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

  private:
    std::uint64_t m_state;
};

// Compares with the ASCII letters directly, so the result does not depend on the locale and bytes
// of other characters count as neither case.
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (is_lower(c)) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (is_upper(c)) {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Only a lower-case first letter changes: "date" becomes "Date", while "7" and "Order" stay as
// they are.
std::string capitalised(std::string_view word) {
    std::string out(word);
    if (!out.empty() && is_lower(out[0])) {
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    }
    return out;
}

// Joins words (the last may be a number) in one of the ways modellers write names.
std::string logical_name(const std::vector<std::string>& words, Style style) {
    // The words "order", "date" and "7" become "Order Date 7" in title style, "order_date_7" in
    // snake, "order-date-7" in kebab and "orderDate7" in camel, which leaves its first word
    // untouched.
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        switch (style) {
            case Style::title:
                out += (i ? " " : "") + capitalised(w);
                break;
            case Style::lower:
                out += (i ? " " : "") + w;
                break;
            case Style::snake:
                out += (i ? "_" : "") + w;
                break;
            case Style::kebab:
                out += (i ? "-" : "") + w;
                break;
            case Style::camel:
                out += i ? capitalised(w) : w;
                break;
        }
    }
    return out;
}

// Compares the exact spelling, so each accepted form needs its own entry. "OFF", the abbreviation
// of "offset", is one that the generated files do contain.
bool is_yaml_special_word(std::string_view s) {
    static const std::string_view words[] = {
        "true", "True", "TRUE", "false", "False", "FALSE", "yes",  "Yes", "YES",
        "no",   "No",   "NO",   "on",    "On",    "ON",    "off",  "Off", "OFF",
        "y",    "Y",    "n",    "N",     "null",  "Null",  "NULL", "~",
    };
    return std::find(std::begin(words), std::end(words), s) != std::end(words);
}

// A scalar that reads back as exactly this text: plain when that is safe, double-quoted
// otherwise (words YAML takes for booleans or null, anything that could read as a number or a
// date, indicators, quotes, leading or trailing blanks).
std::string yaml_text(std::string_view s) {
    // Requiring a letter at the start rules out numbers, dates, a leading dash and leading blanks
    // in one test. An empty text also fails it and is written as a pair of quotes.
    bool plain = !s.empty() && (is_lower(s[0]) || is_upper(s[0])) && !is_yaml_special_word(s) &&
                 s.back() != ' ';
    // One character outside this set, such as the comma, apostrophe or quote in the descriptions,
    // is enough to have the whole text quoted. "Order Date 7" stays plain.
    for (char c : s) {
        bool ok = is_lower(c) || is_upper(c) || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
                  c == '-' || c == '.';
        plain = plain && ok;
    }
    if (plain) {
        return std::string(s);
    }
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// A single-quoted string of the schema language, whose escape is the backslash.
std::string dbml_text(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

// Matches the exact case and returns the first hit, or null. The pointer leads into the map, so it
// holds only while the map is left unchanged.
const std::string* find_term(const Abbreviations& map, std::string_view key) {
    for (const auto& [term, abbreviation] : map) {
        if (term == key) {
            return &abbreviation;
        }
    }
    return nullptr;
}

// `type` points into one of the static type tables and must be set before any text is rendered,
// because the renderers dereference it without a test.
struct Attribute {
    std::string name;
    std::string physical;
    const TypeWeight* type = nullptr;
    bool required = false;
    bool primary_key = false;
    // Asks for the fixed length of 50 in the model text. make_attribute clears it with all_types,
    // where the length below is drawn instead, so that a new attribute never gets two lengths.
    bool with_length = false;
    // With all_types, the sizes as the model gives them; empty when it gives none.
    std::string length;
    std::string precision;
    std::string scale;
    std::string description;
};

// `target` is a position in the entity list, so whatever removes or reorders entities must
// renumber it, as mutate does.
struct Relationship {
    std::size_t target = 0;
    std::string type;
};

// The first 1 + relationships.size() attributes are tied to their positions. Code that adds or
// drops a relationship must do the same to the column at 1 + k, or every later relationship would
// point at the wrong column.
struct Entity {
    std::string name;
    std::string physical;
    std::string description;
    std::vector<Attribute> attributes;  // the key first, then one column per relationship
    std::vector<Relationship> relationships;
};

template <std::size_t N>
const TypeWeight& pick_from(Random& random, const TypeWeight (&types)[N]) {
    int total = 0;
    for (const auto& t : types) {
        total += t.weight;
    }
    // The roll walks down the table, losing each weight it passes. With k_types a roll of 40 is
    // not below 35, becomes 5, and 5 is below 15, so it picks the integer.
    int roll = static_cast<int>(random.below(static_cast<std::size_t>(total)));
    for (const auto& t : types) {
        if (roll < t.weight) {
            return t;
        }
        roll -= t.weight;
    }
    // Not reached while the weights are positive, since the roll is below their total; it gives
    // the function a value on every path.
    return types[0];
}

const TypeWeight& pick_type(Random& random) {
    return pick_from(random, k_types);
}

// A type of the shipped standard, with sizes within what every dialect takes (Oracle's RAW holds
// 2,000 bytes, its VARCHAR2 and SQL Server's NVARCHAR 4,000 characters, decimals 38 digits) or,
// now and then, none, which takes the standard's otherwise type.
void pick_all_types(Random& random, Attribute& a) {
    a.type = &pick_from(random, k_all_types);
    // Cleared first because mutate calls this on attributes that already have sizes, and those of
    // the former type must not survive.
    a.length = a.precision = a.scale = "";
    const bool sized = random.chance(80);
    if (a.type->sizes == Sizes::length && sized) {
        a.length = std::to_string(1 + random.below(a.type->logical == "binary" ? 2000 : 4000));
    } else if (a.type->sizes == Sizes::precision_scale && sized) {
        // The scale is drawn from 0 up to the precision itself, so it never exceeds it: for a
        // precision of 10, below(11) gives 0 to 10. A quarter of the sized decimals state no
        // scale.
        const std::size_t precision = 1 + random.below(38);
        a.precision = std::to_string(precision);
        if (random.chance(75))
            a.scale = std::to_string(random.below(precision + 1));
    }
}

// The column type of `a` as PostgreSQL's catalog prints it.
std::string postgres_type(const Attribute& a) {
    const std::string_view type = a.type->postgres;
    // k_types uses the short name, whereas k_all_types already has the full spelling with its
    // precision and passes through to the end unchanged.
    if (type == "timestamp")
        return "timestamp without time zone";
    // A missing length turns the type into text, the form that the table's own comment calls the
    // otherwise type.
    if (type == "character varying")
        return a.length.empty() ? "text" : "character varying(" + a.length + ")";
    // The catalog always prints a scale next to a precision, so one of 10 without a scale reads
    // "numeric(10,0)". Without a precision the bare name is returned at the end.
    if (type == "numeric" && !a.precision.empty())
        return "numeric(" + a.precision + "," + (a.scale.empty() ? "0" : a.scale) + ")";
    return std::string(type);
}

// Relies on the two capitalised terms being the last of k_terms: of 50 entries the first 48 can be
// drawn. New lower-case terms belong before those two.
std::string pick_word(Random& random) {
    // Lower-case terms only: capitalised forms come from the camel and title styles.
    constexpr std::size_t lower_terms = std::size(k_terms) - 2;
    return std::string(k_terms[random.below(lower_terms)].first);
}

// Each wording contains quotes or apostrophes, so the escaping in yaml_text and dbml_text is put
// to use. All but the last include the attribute's name.
std::string attribute_description(Random& random, const std::string& name) {
    switch (random.below(4)) {
        case 0:
            return "The \"" + name + "\" as the source system records it.";
        case 1:
            return "The record's " + name + "; it's kept for reporting.";
        case 2:
            return "Value of '" + name + "' (see the glossary's \"terms\").";
        default:
            return "Filled in by the clerk, e.g. \"n/a\" when unknown.";
    }
}

// An attribute that is neither key nor foreign-key column, numbered `number` in its entity.
Attribute make_attribute(Random& random, std::size_t number, const Abbreviations& map,
                         bool all_types) {
    const Style styles[] = {Style::lower, Style::snake, Style::camel, Style::kebab};
    // The two words may repeat from one attribute to the next; the number is what keeps the names
    // of an entity apart.
    std::vector<std::string> words = {pick_word(random), pick_word(random), std::to_string(number)};
    Attribute a;
    a.name = logical_name(words, styles[random.below(4)]);
    a.physical = physical_name(a.name, map);
    // This type is drawn even with all_types, which then replaces it, so the draw is used up in
    // both modes.
    a.type = &pick_type(random);
    a.required = random.chance(40);
    a.with_length = a.type->logical == "text" && random.chance(50);
    if (all_types) {
        a.with_length = false;
        pick_all_types(random, a);
    }
    if (random.chance(60)) {
        a.description = attribute_description(random, a.name);
    }
    return a;
}

std::vector<Entity> make_entities(const ProjectOptions& options, const Abbreviations& map) {
    Random random(options.seed);
    const std::size_t n = options.entities;
    std::vector<Entity> entities(n);
    // The words of each key are kept, not just the finished name, because a foreign-key column
    // spells the key in the style of its target entity.
    std::vector<std::vector<std::string>> key_words(n);
    std::vector<Style> styles(n);

    const Style entity_styles[] = {Style::title, Style::lower, Style::snake, Style::camel};
    // All names are settled in a pass of their own, since a relationship may lead to an entity
    // further down the list, whose key name must already be known.
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::string> words = {pick_word(random), pick_word(random),
                                          std::to_string(i + 1)};
        styles[i] = entity_styles[random.below(std::size(entity_styles))];
        entities[i].name = logical_name(words, styles[i]);
        entities[i].physical = physical_name(entities[i].name, map);
        entities[i].description = "Each \"" + entities[i].name +
                                  "\" that the business's systems keep, one row per record.";
        // Added only after the entity's name has been made, so that the key reads like the entity
        // with "id" behind it.
        words.push_back("id");
        key_words[i] = std::move(words);
    }

    // The repeated entry gives many-to-one half of the draws, and the other two a quarter each.
    const std::string relationship_types[] = {"many-to-one", "many-to-one", "one-to-one",
                                              "one-to-many"};
    for (std::size_t i = 0; i < n; ++i) {
        Entity& e = entities[i];
        Attribute key;
        key.name = logical_name(key_words[i], styles[i]);
        key.physical = physical_name(key.name, map);
        key.type = &k_types[5];
        key.required = true;
        key.primary_key = true;
        key.description = "Surrogate key of the \"" + e.name + "\" entity.";
        e.attributes.push_back(std::move(key));

        // Distinct targets other than the entity itself, so that no two foreign keys or indexes
        // of one table share a name.
        const std::size_t targets = options.no_cycles ? i : n - 1;
        // One to three relationships, but never more than there are distinct targets, or the loop
        // below could not end. Without cycles the first entity has none before it and gets 0. The
        // last limit leaves room for the key among the attributes.
        std::size_t wanted = std::min({1 + random.below(3), targets, options.attributes - 1});
        while (e.relationships.size() < wanted) {
            std::size_t target = SIZE_MAX;
            // Mostly within the area; the rest anywhere, which also ends the loop where the area
            // has too few entities to relate to.
            if (options.area_size != 0 && random.chance(85)) {
                // Integer division finds the start of the area: entity 57 with areas of 25 gives
                // 57 / 25 * 25 = 50. Its area runs to 75 or the end of the list, or without cycles
                // only to 57.
                const std::size_t start = i / options.area_size * options.area_size;
                const std::size_t end =
                    options.no_cycles ? i : std::min(n, start + options.area_size);
                // Empty for the first entity of an area when cycles are ruled out; the choice then
                // falls back to any earlier entity.
                if (end > start) {
                    target = start + random.below(end - start);
                }
            }
            if (target == SIZE_MAX) {
                target = random.below(options.no_cycles ? i : n);
            }
            // A target that is the entity itself or already chosen is discarded and drawn again,
            // so the number of draws varies from entity to entity.
            bool taken = target == i;
            for (const auto& r : e.relationships) {
                taken = taken || r.target == target;
            }
            if (taken) {
                continue;
            }
            e.relationships.push_back(
                {target, relationship_types[random.below(std::size(relationship_types))]});
        }
        // Added in the order of the relationships and directly after the key, which sets up the 1
        // + k rule that the rest of the code relies on.
        for (const auto& r : e.relationships) {
            Attribute column;
            column.name = logical_name(key_words[r.target], styles[r.target]);
            column.physical = physical_name(column.name, map);
            column.type = &k_types[5];
            column.required = random.chance(60);
            e.attributes.push_back(std::move(column));
        }
        // The key and the foreign-key columns count towards the total. With 12 attributes and two
        // relationships, nine are made here, numbered 4 to 12.
        while (e.attributes.size() < options.attributes) {
            e.attributes.push_back(
                make_attribute(random, e.attributes.size() + 1, map, options.all_types));
        }
    }
    return entities;
}

// An entity's key column, as a table that references the entity names its foreign-key column.
Attribute reference_column(Random& random, const Entity& target) {
    // Copies the names from the target's first attribute, as the words they were built from are
    // not kept beyond make_entities.
    Attribute column;
    column.name = target.attributes[0].name;
    column.physical = target.attributes[0].physical;
    column.type = &k_types[5];
    column.required = random.chance(60);
    return column;
}

// Takes out relationship k of `e` with its column.
void drop_relationship(Entity& e, std::size_t k) {
    // `k` must be a valid position. Both erasures belong together: with only one of them, the
    // later relationships and columns would no longer match.
    e.relationships.erase(e.relationships.begin() + static_cast<std::ptrdiff_t>(k));
    e.attributes.erase(e.attributes.begin() + static_cast<std::ptrdiff_t>(1 + k));
}

bool references(const Entity& e, std::size_t target) {
    for (const auto& r : e.relationships) {
        if (r.target == target) {
            return true;
        }
    }
    return false;
}

// Changes the project as some weeks of modelling might: each entity has small chances of an
// attribute dropped, added, retyped or made required or optional, of descriptions changed or
// removed, of a relationship dropped or added and of its key retyped; a few entities are dropped
// and a few added. Every relationship still leads to an entity of the project, so the install
// script runs on an empty schema.
void mutate(std::vector<Entity>& entities, const ProjectOptions& options,
            const Abbreviations& map) {
    // Has a generator of its own, so the starting project depends on `seed` alone and several
    // revisions of the same project can be made by changing only the mutation seed.
    Random random(options.mutation_seed);
    // Maps old positions to new ones, with SIZE_MAX for a dropped entity. If the second of four
    // goes, the entries are 0, SIZE_MAX, 1 and 2. The order of the survivors stays, so a project
    // without cycles remains without them.
    std::vector<std::size_t> renumbered(entities.size());
    std::vector<Entity> kept;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        renumbered[i] = random.chance(2) ? SIZE_MAX : kept.size();
        if (renumbered[i] != SIZE_MAX) {
            kept.push_back(std::move(entities[i]));
        }
    }
    entities = std::move(kept);
    for (Entity& e : entities) {
        // Runs backwards because drop_relationship shifts the later entries down; those still to
        // be visited keep their positions. The decrement inside the condition also copes with an
        // empty list of unsigned indexes.
        for (std::size_t k = e.relationships.size(); k-- > 0;) {
            e.relationships[k].target = renumbered[e.relationships[k].target];
            if (e.relationships[k].target == SIZE_MAX) {
                drop_relationship(e, k);
            }
        }
    }

    // Marks the border between surviving and new entities. Relationships added later choose their
    // targets below it, so no new entity is ever a target.
    const std::size_t first_added = entities.size();
    // Roughly makes up for the 2 in 100 dropped: 980 survivors give 980 / 50 + 1 = 20. At least
    // one is added even if none survived.
    const std::size_t added = entities.size() / 50 + 1;
    for (std::size_t j = 0; j < added; ++j) {
        Entity e;
        const std::vector<std::string> words = {pick_word(random), pick_word(random),
                                                "added " + std::to_string(j + 1)};
        e.name = logical_name(words, Style::title);
        e.physical = physical_name(e.name, map);
        e.description = "Each \"" + e.name + "\" that a later revision of the model added.";
        Attribute key;
        key.name = e.name + " id";
        key.physical = physical_name(key.name, map);
        key.type = &k_types[5];
        key.required = true;
        key.primary_key = true;
        e.attributes.push_back(std::move(key));
        entities.push_back(std::move(e));
    }

    for (std::size_t i = 0; i < entities.size(); ++i) {
        Entity& e = entities[i];
        const bool is_new = i >= first_added;
        // A function rather than a value, because the steps below change the number of
        // relationships and with it the first position after the foreign-key columns.
        const auto rest_begin = [&] { return 1 + e.relationships.size(); };
        if (!is_new && random.chance(8) && !e.relationships.empty()) {
            drop_relationship(e, random.below(e.relationships.size()));
        }
        // Without cycles, a relationship leads only to an entity written before.
        const std::size_t targets = options.no_cycles ? std::min(i, first_added) : first_added;
        // A new entity makes this attempt without a draw, but only if there is something to refer
        // to. A target that is the entity itself or already referenced is passed over without
        // another try.
        if ((is_new || random.chance(8)) && targets > 0) {
            const std::size_t target = random.below(targets);
            if (target != i && !references(e, target)) {
                // The column goes in before the relationship is recorded, while rest_begin still
                // gives the position after the last foreign-key column. With two relationships
                // that is 3, and the new one becomes k = 2 with its column at 1 + 2 = 3. In the
                // opposite order the column would land one place too far.
                e.attributes.insert(
                    e.attributes.begin() + static_cast<std::ptrdiff_t>(rest_begin()),
                    reference_column(random, entities[target]));
                e.relationships.push_back({target, "many-to-one"});
            }
        }
        if (is_new || random.chance(10)) {
            // The offset keeps the number apart from those given by make_entities as long as the
            // entities have fewer than a thousand attributes, even after others have been dropped.
            e.attributes.push_back(
                make_attribute(random, 1000 + e.attributes.size(), map, options.all_types));
        }
        const std::size_t rest = e.attributes.size() - rest_begin();
        // More than one must be left, so that dropping never takes the last attribute beyond the
        // key and the foreign-key columns.
        if (!is_new && random.chance(10) && rest > 1) {
            e.attributes.erase(e.attributes.begin() +
                               static_cast<std::ptrdiff_t>(rest_begin() + random.below(rest)));
        }
        // Picks only from the attributes after the foreign-key columns: a new type on one of those
        // could no longer match the key that it refers to.
        if (random.chance(10) && e.attributes.size() > rest_begin()) {
            Attribute& a =
                e.attributes[rest_begin() + random.below(e.attributes.size() - rest_begin())];
            a.type = &pick_type(random);
            if (options.all_types)
                pick_all_types(random, a);
        }
        if (random.chance(10) && e.attributes.size() > 1) {
            // Starts at 1 so that the key always remains required.
            Attribute& a = e.attributes[1 + random.below(e.attributes.size() - 1)];
            a.required = !a.required;
        }
        if (random.chance(10)) {
            Attribute& a = e.attributes[random.below(e.attributes.size())];
            a.description =
                random.chance(50) ? std::string() : attribute_description(random, a.name);
        }
        if (random.chance(5)) {
            e.description = "Each \"" + e.name + "\", as the model now describes it.";
        }
        // The columns that reference the key keep their type: PostgreSQL takes a foreign key
        // between two integer types, but not between an integer and text.
        if (!is_new && random.chance(3)) {
            e.attributes[0].type = &k_types[1];
        }
    }
}

// With `keys`, what an attribute adds beyond its type, chosen by its place and its entity's: the
// key of every third entity an identity, the first text after the foreign-key columns unique,
// defaults of each logical type, allowed values of some texts and integers.
std::string key_lines(const Entity& e, std::size_t position, std::size_t index) {
    const Attribute& a = e.attributes[position];
    const std::string_view type = a.type->logical;
    const std::size_t first_rest = 1 + e.relationships.size();
    std::string out;
    if (position == 0) {
        // The entities at 0, 3, 6 and so on. The integer is accepted beside the identifier because
        // mutate may have retyped the key.
        if (index % 3 == 0 && (type == "identifier" || type == "integer"))
            out += "    identity: true\n";
        return out;
    }
    // Foreign-key columns take none of these settings; theirs are written with the relationship by
    // model_text.
    if (position < first_rest)
        return out;
    // Stays true only if this attribute is a text and none between the foreign-key columns and
    // this one is, so at most one attribute of an entity is marked unique.
    bool first_text = type == "text";
    for (std::size_t i = first_rest; i < position && first_text; ++i)
        first_text = e.attributes[i].type->logical != "text";
    if (first_text) {
        // Comes first in the chain so that the unique text gets no default, which would give the
        // same value to every row that leaves it out.
        out += "    unique: true\n";
    } else if (type == "text" && position % 2 == 0) {
        out += "    default: open\n    allowed_values: [open, \"on hold\", closed]\n";
    } else if (type == "boolean") {
        out += "    default: false\n";
    } else if (type == "integer") {
        out += position % 2 ? "    default: 0\n" : "    allowed_values: [0, 1, 2, 3]\n";
    } else if (type == "date") {
        out += "    default: current_date\n";
    } else if (type == "datetime") {
        out += "    default: current_timestamp\n";
    }
    return out;
}

// The name of the subject area of the entity at `index`, for an area of `size` entities.
std::string area_name(std::size_t index, std::size_t size) {
    // With areas of 25, the entity at 57 gives 57 / 25 + 1 = 3 and so "Area 03"; from 100 on the
    // number simply gets longer. `size` must not be zero, which model_text tests. After mutate the
    // current position counts, so an entity can move to another area.
    std::string number = std::to_string(index / size + 1);
    if (number.size() < 2) {
        number.insert(0, 1, '0');
    }
    return "Area " + number;
}

std::string model_text(const Entity& e, const std::vector<Entity>& entities, std::size_t index,
                       std::size_t area_size, bool keys) {
    std::string out = "entity: " + yaml_text(e.name) + "\n";
    out += "description: " + yaml_text(e.description) + "\n";
    if (area_size != 0) {
        out += "subject_area: " + yaml_text(area_name(index, area_size)) + "\n";
    }
    out += "attributes:\n";
    for (std::size_t position = 0; position < e.attributes.size(); ++position) {
        const Attribute& a = e.attributes[position];
        out += "  - name: " + yaml_text(a.name) + "\n";
        out += "    type: " + std::string(a.type->logical) + "\n";
        if (a.required) {
            out += "    required: true\n";
        } else if (index % 2) {
            out += "    required: false\n";
        }
        if (a.with_length) {
            out += "    length: 50\n";
        }
        for (const auto& [key, value] :
             {std::pair{"length", &a.length}, {"precision", &a.precision}, {"scale", &a.scale}}) {
            // A size that the attribute does not have is left out altogether, as an empty value
            // would be another thing in YAML.
            if (!value->empty())
                out += "    " + std::string(key) + ": " + *value + "\n";
        }
        if (a.primary_key) {
            out += "    primary_key: true\n";
        }
        if (!a.description.empty()) {
            out += "    description: " + yaml_text(a.description) + "\n";
        }
        if (keys)
            out += key_lines(e, position, index);
    }
    if (!e.relationships.empty()) {
        out += "relationships:\n";
        for (std::size_t k = 0; k < e.relationships.size(); ++k) {
            const Relationship& r = e.relationships[k];
            const std::string& target_key = entities[r.target].attributes[0].name;
            out += "  - entity: " + yaml_text(entities[r.target].name) + "\n";
            out += "    type: " + r.type + "\n";
            out += "    source_attribute: " + yaml_text(e.attributes[1 + k].name) + "\n";
            out += "    target_attribute: " + yaml_text(target_key) + "\n";
            if (!keys)
                continue;
            // The first relationship goes without a role; the second and third get r2 and r3.
            if (k > 0)
                out += "    role: r" + std::to_string(k + 1) + "\n";
            // "set null" can only work on a column that accepts null, so a required one gets
            // "cascade" in its place.
            const bool optional = !e.attributes[1 + k].required;
            const std::string_view rules[] = {optional ? "set null" : "cascade", "cascade",
                                              "no action", "restrict"};
            // Every fifth combination states no rule. At index 4 the first relationship has 4 % 5
            // = 4 and is skipped; at index 5 it has 0, and 5 % 4 = 1 selects "cascade".
            if ((index + k) % 5 != 4)
                out += "    on_delete: " + std::string(rules[(index + k) % 4]) + "\n";
        }
    }
    const std::size_t first_rest = 1 + e.relationships.size();
    // The index needs two attributes after the foreign-key columns. mutate can leave an entity
    // with fewer, and then no index is written.
    if (keys && e.attributes.size() >= first_rest + 2) {
        out += "indexes:\n  - [" + yaml_text(e.attributes[first_rest].name) + ", " +
               yaml_text(e.attributes[first_rest + 1].name) + "]\n";
        if (index % 4 == 0)
            out += "  - {columns: " + yaml_text(e.attributes[first_rest + 1].name) +
                   ", unique: true}\n";
    }
    return out;
}

// The prefixes and suffixes that the callers pass must equal those in the naming text of
// make_project, or the names here would differ from what that standard prescribes.
std::string constraint_name(std::string_view prefix, std::string_view base,
                            std::string_view suffix) {
    return upper(std::string(prefix) + std::string(base) + std::string(suffix));
}

std::string dbml_schema(const std::vector<Entity>& entities) {
    std::string out;
    for (const Entity& e : entities) {
        out += "Table " + e.physical + " {\n";
        for (const auto& a : e.attributes) {
            out += "  " + a.physical + " " + postgres_type(a);
            // Collected in a list first, so that the brackets appear only when there is a setting
            // and the commas only between two.
            std::vector<std::string> settings;
            if (a.primary_key) {
                settings.push_back("pk");
            }
            if (a.required) {
                settings.push_back("not null");
            }
            if (!a.description.empty()) {
                settings.push_back("note: " + dbml_text(a.description));
            }
            if (!settings.empty()) {
                out += " [";
                for (std::size_t i = 0; i < settings.size(); ++i) {
                    out += (i ? ", " : "") + settings[i];
                }
                out += "]";
            }
            out += "\n";
        }
        if (!e.relationships.empty()) {
            out += "  indexes {\n";
            for (std::size_t k = 0; k < e.relationships.size(); ++k) {
                const Entity& target = entities[e.relationships[k].target];
                // Named after the table and its target. This is unique within a table because an
                // entity never refers twice to the same target.
                out += "    " + e.attributes[1 + k].physical + " [name: '" +
                       constraint_name("idx_", e.physical + "_" + target.physical, "") + "']\n";
            }
            out += "  }\n";
        }
        out += "  Note: " + dbml_text(e.description) + "\n";
        out += "}\n\n";
    }
    // A second pass, so that each reference comes after all the tables it could name. The
    // direction is written the same way whatever the relationship's type.
    for (const Entity& e : entities) {
        for (std::size_t k = 0; k < e.relationships.size(); ++k) {
            const Entity& target = entities[e.relationships[k].target];
            out += "Ref " + constraint_name("fk_", e.physical + "_" + target.physical, "_ref") +
                   ": " + e.physical + "." + e.attributes[1 + k].physical + " > " +
                   target.physical + "." + target.attributes[0].physical + "\n";
        }
    }
    return out;
}

std::string postgres_catalog(const std::vector<Entity>& entities) {
    // PostgreSQL folds the unquoted identifiers of the scripts to lower case.
    std::string out;
    // Writes the kind and then each field behind a bar. Fields are not escaped, so none may
    // contain a bar or a line break.
    const auto row = [&](std::string_view kind, std::initializer_list<std::string> fields) {
        out += kind;
        for (const std::string& f : fields)
            out += "|" + f;
        out += "\n";
    };
    for (const Entity& e : entities) {
        const std::string table = lower(e.physical);
        const std::string key = lower(e.attributes[0].physical);
        // The empty second field marks a comment on the table itself; a comment on a column has
        // the column's name there.
        row("comments", {table, "", e.description});
        for (std::size_t i = 0; i < e.attributes.size(); ++i) {
            const Attribute& a = e.attributes[i];
            const std::string column = lower(a.physical);
            // Column numbers start at 1 in the catalog. The last field says whether the column
            // refuses null, which a primary key implies even if it is not marked required.
            row("columns", {table, std::to_string(i + 1), column, postgres_type(a),
                            a.required || a.primary_key ? "t" : "f"});
            if (!a.description.empty())
                row("comments", {table, column, a.description});
        }
        const std::string primary = lower(constraint_name("pk_", e.physical, ""));
        row("constraints", {table, primary, "p", "PRIMARY KEY (" + key + ")"});
        // PostgreSQL backs a primary key with a unique index of the same name, so one key gives a
        // row of each kind.
        row("indexes", {table, primary,
                        "CREATE UNIQUE INDEX " + primary + " ON public." + table +
                            " USING btree (" + key + ")"});
        for (std::size_t k = 0; k < e.relationships.size(); ++k) {
            const Entity& target = entities[e.relationships[k].target];
            const std::string column = lower(e.attributes[1 + k].physical);
            const std::string base = e.physical + "_" + target.physical;
            row("constraints",
                {table, lower(constraint_name("fk_", base, "_ref")), "f",
                 "FOREIGN KEY (" + column + ") REFERENCES " + lower(target.physical) + "(" +
                     lower(target.attributes[0].physical) + ")"});
            const std::string index = lower(constraint_name("idx_", base, ""));
            row("indexes", {table, index,
                            "CREATE INDEX " + index + " ON public." + table + " USING btree (" +
                                column + ")"});
        }
    }
    return out;
}

// Turns each other character into one underscore: "Order Date 7" becomes "order_date_7". Two names
// may share a stem; the number that make_project puts in front keeps the files apart.
std::string file_stem(std::string_view name) {
    std::string out;
    for (char c : lower(name)) {
        out += (is_lower(c) || (c >= '0' && c <= '9')) ? c : '_';
    }
    return out;
}

}  // namespace

// Looks up the whole name first, then the name with blanks and dashes as underscores, and only
// then word by word. "order date 7" gives ORD_DT_7, but "Order Date 7" gives ORD_DATE_7, because
// the lookup respects case and the map has "Order" but not "Date".
std::string physical_name(std::string_view logical, const Abbreviations& abbreviations) {
    if (const std::string* a = find_term(abbreviations, logical)) {
        return upper(*a);
    }
    std::string normalised(logical);
    std::replace(normalised.begin(), normalised.end(), ' ', '_');
    std::replace(normalised.begin(), normalised.end(), '-', '_');
    if (const std::string* a = find_term(abbreviations, normalised)) {
        return upper(*a);
    }
    std::vector<std::string> tokens;
    std::string current;
    for (char c : normalised) {
        if (c == '_') {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
            }
            // A moved-from string has no specified content, so it is emptied before the next word.
            // Consecutive separators add no empty word.
            current.clear();
        } else if (is_upper(c) && !current.empty() && is_lower(current.back())) {
            tokens.push_back(std::move(current));
            current.assign(1, c);
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    if (tokens.empty()) {
        // Reached for an empty name or one made only of separators, which then has no words to
        // join.
        return upper(normalised);
    }
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        out += i ? "_" : "";
        if (const std::string* a = find_term(abbreviations, tokens[i])) {
            out += upper(*a);
        } else if (lower(tokens[i]) == "id" || lower(tokens[i]) == "identifier") {
            out += "ID";
        } else {
            out += upper(tokens[i]);
        }
    }
    return out;
}

// Checks the options before generating anything and throws std::invalid_argument on a bad one. The
// same options give the same project.
Project make_project(const ProjectOptions& options) {
    if (options.entities == 0) {
        throw std::invalid_argument("the number of entities must be at least 1");
    }
    // Four is the key plus the most relationships that make_entities draws, which is three.
    if (options.attributes < 4) {
        throw std::invalid_argument("the number of attributes must be at least 4");
    }
    for (const auto& d : options.dialects) {
        if (std::find(std::begin(k_all_dialects), std::end(k_all_dialects), d) ==
            std::end(k_all_dialects)) {
            throw std::invalid_argument("unknown dialect: " + d);
        }
    }

    Abbreviations map;
    for (const auto& [term, abbreviation] : k_terms) {
        map.emplace_back(term, abbreviation);
    }
    std::vector<Entity> entities = make_entities(options, map);
    // Zero means no revision, so a mutation seed of 0 leaves the project as first generated.
    if (options.mutation_seed != 0) {
        mutate(entities, options, map);
    }

    Project p;
    // The comment states the requested counts, which can differ from those of the models once
    // mutate has run.
    p.config = "# Synthetic project: " + std::to_string(options.entities) + " entities of " +
               std::to_string(options.attributes) + " attributes each.\ndialects:\n";
    for (const auto& d : options.dialects) {
        p.config += "  - " + d + "\n";
    }
    p.abbreviations = "abbreviations:\n";
    p.glossary = "terms:\n";
    for (const auto& [term, abbreviation] : map) {
        // Written from the same map that physical_name used, so names derived from this file can
        // agree with those in the schema and catalog texts. yaml_text puts "OFF" in quotes, which
        // keeps it from being read as a boolean.
        p.abbreviations += "  " + yaml_text(term) + ": " + yaml_text(abbreviation) + "\n";
        p.glossary += "  " + yaml_text(term) + ": " +
                      yaml_text("A \"" + term + "\" as the business's glossary defines it.") + "\n";
    }
    p.naming =
        "naming:\n"
        "  primary_key:\n"
        "    prefix: \"pk_\"\n"
        "  foreign_key:\n"
        "    prefix: \"fk_\"\n"
        "    suffix: \"_ref\"\n"
        "  index:\n"
        "    prefix: \"idx_\"\n";

    // At least six digits, and more for larger projects, so that sorting the file names as text
    // gives the order of the list: 7 becomes "000007".
    const std::size_t width = std::max<std::size_t>(6, std::to_string(options.entities).size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, width - number.size(), '0');
        ModelFile m;
        // Every third file, starting with the first, ends in .yml and the others in .yaml, so both
        // extensions occur.
        m.file_name = number + "_" + file_stem(entities[i].name) + (i % 3 ? ".yaml" : ".yml");
        // Only the case changes here; blanks and dashes stay, unlike in the model's file name.
        // "Order Date 7" gives "order date 7.sql".
        m.script_name = lower(entities[i].name) + ".sql";
        m.text = model_text(entities[i], entities, i, options.area_size, options.keys);
        p.models.push_back(std::move(m));
    }
    // Rendered after any revision and from the same list as the models, so all three describe the
    // same tables. Both are always built, whether or not the caller writes them.
    p.dbml = dbml_schema(entities);
    p.catalog = postgres_catalog(entities);
    return p;
}

}  // namespace morvane::bench
