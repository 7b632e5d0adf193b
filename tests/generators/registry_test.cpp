#include "generators/registry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace morvane::generators {
namespace {

TEST(Registry, DialectsInTheirOrder) {
    std::vector<std::string_view> keys;
    for (const Dialect& d : dialects())
        keys.push_back(d.key);
    EXPECT_EQ(keys,
              (std::vector<std::string_view>{"oracle", "snowflake", "postgres", "sqlserver"}));
}

TEST(Registry, EachKeyMakesItsOwnDialect) {
    parser::LogicalModel m;
    m.entity_name = "t";
    m.attributes = {parser::Attribute{.name = yaml::Value::make_text("at"),
                                      .type = yaml::Value::make_text("datetime")}};
    struct Case {
        std::string_view key;
        std::string_view want;
    };
    const Case cases[] = {{"oracle", "VARCHAR2(255)"},
                          {"snowflake", "TIMESTAMP_NTZ"},
                          {"postgres", "TIMESTAMP"},
                          {"sqlserver", "DATETIME2"}};
    for (const Case& c : cases) {
        const Dialect* d = find_dialect(c.key);
        ASSERT_NE(d, nullptr) << c.key;
        EXPECT_EQ(d->key, c.key);
        EXPECT_EQ(d->make({}, {})->get_columns(m).at(0).type, c.want) << c.key;
    }
}

TEST(Registry, KeysAreComparedExactly) {
    for (std::string_view key : {"Oracle", "postgres ", "", "postgresql", "mysql"}) {
        EXPECT_EQ(find_dialect(key), nullptr) << key;
    }
}

TEST(Registry, ScriptFileName) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view in;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"Customer", "customer.sql"},
        {"Sales Order", "sales order.sql"},
        {" Lead-Time ", " lead-time .sql"},
        {"STRASSE", "strasse.sql"},
        {"ΣΟΦΟΣ", "σοφος.sql"},
        {"Order/Line", "order/line.sql"},
        {"a/..b/c..", "a/..b/c...sql"},
        {"./x", "./x.sql"},
        {"../x", std::nullopt},
        {"a/../x", std::nullopt},
        {"a/..", std::nullopt},
        {"..", std::nullopt},
        {"/x", std::nullopt},
        {"a\0b"sv, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(script_file_name(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace morvane::generators
