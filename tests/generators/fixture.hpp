/*
 * Gives the generator tests readable failure output and ready-made input. The PrintTo overloads
 * are found by gtest through argument-dependent lookup, which is why they stand outside the nested
 * fixture namespace; lists of structs go through PrintToString, which comes back to these
 * overloads for each element. The builders in fixture stack up: values are wrapped into attributes
 * and relationships, and those into whole models, all without the parser. Models built this way
 * carry no text positions; read_model is the way to get those.
 */
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "generators/table.hpp"
#include "parser/model.hpp"
#include "parser/model_parser.hpp"
#include "text/ordered_map.hpp"
#include "yaml/value.hpp"

// Models and values for the tests of the naming and of the statements.
namespace morvane::generators {

inline void PrintTo(const ColumnInfo& c, std::ostream* os) {
    *os << "{" << c.name << ", " << c.type << ", nullable " << c.nullable << ", key "
        << c.primary_key << ", " << ::testing::PrintToString(c.comment) << "}";
}
inline void PrintTo(const ForeignKeyInfo& f, std::ostream* os) {
    *os << "{" << f.name << ", " << ::testing::PrintToString(f.columns) << ", " << f.reference_table
        << ", " << ::testing::PrintToString(f.reference_columns) << "}";
}
inline void PrintTo(const UniqueKeyInfo& k, std::ostream* os) {
    *os << "{" << k.name << ", " << ::testing::PrintToString(k.columns) << "}";
}
// The word unique is appended only when the flag is set, so a plain index prints just its three
// parts.
inline void PrintTo(const IndexInfo& i, std::ostream* os) {
    *os << "{" << i.name << ", " << i.table << ", " << ::testing::PrintToString(i.columns)
        << (i.unique ? ", unique" : "") << "}";
}
// Fields print by position without labels. The primary-key name follows the key columns here,
// whereas the TableInfo printer puts it after the indexes.
inline void PrintTo(const TableNames& t, std::ostream* os) {
    *os << "{" << t.table_name << ", " << ::testing::PrintToString(t.columns) << ", "
        << ::testing::PrintToString(t.primary_keys) << ", " << t.primary_key_name << ", "
        << ::testing::PrintToString(t.foreign_keys) << ", "
        << ::testing::PrintToString(t.unique_keys) << ", "
        << ::testing::PrintToString(t.check_names) << ", "
        << ::testing::PrintToString(t.default_names) << ", " << ::testing::PrintToString(t.indexes)
        << "}";
}
inline void PrintTo(const TableInfo& t, std::ostream* os) {
    *os << "{" << t.table_name << ", " << ::testing::PrintToString(t.columns) << ", "
        << ::testing::PrintToString(t.primary_keys) << ", "
        << ::testing::PrintToString(t.foreign_keys) << ", "
        << ::testing::PrintToString(t.unique_keys) << ", " << ::testing::PrintToString(t.indexes)
        << ", " << t.primary_key_name << ", " << ::testing::PrintToString(t.comment) << "}";
}

namespace fixture {

using parser::Attribute;
using parser::LogicalModel;
using parser::Relationship;
using yaml::Kind;
using yaml::Value;

inline Value txt(std::string_view s) {
    return Value::make_text(std::string(s));
}
// Sets kind and spelling directly and does not check that they agree, so the caller must pass a
// spelling that suits the kind, such as Kind::integer with "2024".
inline Value scalar(Kind kind, std::string_view written) {
    Value v;
    v.kind = kind;
    v.scalar = written;
    return v;
}
// The spelling is stored after make_boolean has built the value, so truth and wording can differ:
// boolean(false, "No") is false but was written No, and error messages show both.
inline Value boolean(bool b, std::string_view written) {
    Value v = Value::make_boolean(b);
    v.scalar = written;
    return v;
}

inline text::OrderedMap abbreviation_map(std::vector<std::pair<std::string, std::string>> entries) {
    text::OrderedMap map;
    for (auto& [term, abbreviation] : entries)
        map.set(term, abbreviation);
    return map;
}

// With the name alone this is an optional text attribute outside the key, whose description is a
// default Value, which the naming treats as empty.
inline Attribute attribute(std::string_view name, std::string_view type = "text",
                           bool required = false, bool key = false, Value description = {}) {
    return Attribute{.name = txt(name),
                     .type = txt(type),
                     .required = required,
                     .primary_key = key,
                     .description = std::move(description)};
}

// A source or target left out stays a default Value, for which the naming falls back to the column
// ID.
inline Relationship relationship(std::string_view entity, Value source = {}, Value target = {}) {
    return Relationship{.entity = txt(entity),
                        .type = txt("many-to-one"),
                        .source_attribute = std::move(source),
                        .target_attribute = std::move(target)};
}

// The attribute names mix underscores, camel case, a blank and a hyphen, so that each style passes
// through the naming. Tests change entries by position, for example attributes[6] and
// relationships[1], and expect those positions in messages, so reordering the lists breaks them.
inline LogicalModel customer_model() {
    LogicalModel m;
    m.entity_name = "Customer";
    m.description = txt("A person or company that places orders");
    m.attributes = {
        attribute("customer_id", "identifier", true, true, txt("Surrogate key")),
        attribute("fullName", "text", true, false, txt("Customer's legal name")),
        attribute("email address", "text"),
        attribute("is-active", "boolean"),
        attribute("country_code", "text", true),
        attribute("segment_id", "identifier"),
        attribute("created_at", "datetime", false, false, txt("Moment of registration")),
    };
    m.relationships = {
        relationship("Country", txt("country_code"), txt("code")),
        relationship("Segment", txt("segment_id")),
    };
    return m;
}

// The column country_code appears only in the relationship, which is enough for the naming to
// build the foreign key and its index.
inline LogicalModel customer_to_country() {
    LogicalModel m;
    m.entity_name = "Customer";
    m.attributes = {attribute("customer_id", "identifier", true, true)};
    m.relationships = {relationship("Country", txt("country_code"), txt("code"))};
    return m;
}

// Pairs related[i] with columns[i], so at most three names may be passed. Repeating a name gives
// several keys to one table, each from its own source column.
inline LogicalModel customer_with_countries(std::vector<std::string_view> related) {
    LogicalModel m;
    m.entity_name = "Customer";
    const std::string_view columns[] = {"billing_country", "delivery_country", "home_country"};
    for (std::size_t i = 0; i < related.size(); ++i)
        m.relationships.push_back(relationship(related[i], txt(columns[i]), txt("code")));
    return m;
}

// A model read from text, so that its names carry their line and column.
inline LogicalModel read_model(std::string_view text) {
    return parser::parse_text(text);
}

}  // namespace fixture
}  // namespace morvane::generators
