/*
 * Checks column_literal for four SQL dialects with a single table of cases. Each value is first
 * loaded as YAML, so its quoting and spelling decide whether a number, truth value, date or text
 * reaches the function. The result is either a literal or a problem; both are folded into one
 * string, with "!" marking a problem, so that one comparison covers both outcomes.
 */
#include "generators/literal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "generators/oracle.hpp"
#include "generators/postgres.hpp"
#include "generators/snowflake.hpp"
#include "generators/sqlserver.hpp"
#include "yaml/loader.hpp"

namespace morvane::generators {
namespace {

// A value of the model as each dialect writes it for a column of a physical type: the literal, or
// why it cannot be written.
TEST(ColumnLiteral, TypedByThePhysicalType) {
    // The use comes last and has a default, so that only the rows about allowed values need to
    // name it.
    struct Case {
        const Dialect* dialect;
        // The physical type, not the YAML kind alone, picks the form: false becomes FALSE for
        // BOOLEAN but 0 for Oracle's NUMBER(1), and the number 42 becomes '42' in a TEXT column.
        std::string_view physical;
        std::string_view yaml;  // the value as a model file writes it
        std::string_view want;  // the literal, or "!" and the problem
        // The use changes what current_date means. As a default on a DATE column it becomes the
        // dialect's expression for the day; as an allowed value there it is refused as no date,
        // while on a text column it is the plain text 'current_date'.
        ValueUse use = ValueUse::default_value;
    };
    // Limits are tried on both sides. NUMERIC(5,2) leaves three digits before the point, so 123.45
    // fits and 1234.5 does not; 2147483648 is one more than INTEGER holds but fits BIGINT. Text
    // length counts characters, not bytes: "äöüß" fits VARCHAR2(4) although it takes eight bytes
    // in UTF-8. Whole means the value, not the spelling, so 2.0 passes for INTEGER and keeps its
    // written form. An unquoted 9:30 loads as a number, hence the advice to quote it.
    const Case cases[] = {
        {&k_postgres, "TEXT", "open", "'open'"},
        {&k_postgres, "TEXT", "\"it's\"", "'it''s'"},
        {&k_snowflake, "VARCHAR(255)", "'a\\b'", "'a\\\\b'"},
        {&k_sqlserver, "VARCHAR(255)", "\"é\"", "N'é'"},
        {&k_postgres, "TEXT", "42", "'42'"},
        {&k_postgres, "TEXT", "yes",
         "!the truth value yes is no text; quote it where the text \"yes\" is meant"},
        {&k_oracle, "VARCHAR2(3)", "abcd",
         "!the text \"abcd\" is 4 characters long, more than VARCHAR2(3) holds"},
        {&k_oracle, "VARCHAR2(4)", "\"äöüß\"", "'äöüß'"},
        {&k_postgres, "BOOLEAN", "true", "TRUE"},
        {&k_snowflake, "BOOLEAN", "false", "FALSE"},
        {&k_sqlserver, "BIT", "true", "1"},
        {&k_oracle, "NUMBER(1)", "false", "0"},
        {&k_postgres, "BOOLEAN", "1", "!the number 1 is not a truth value; write true or false"},
        {&k_postgres, "INTEGER", "-12", "-12"},
        {&k_postgres, "INTEGER", "2147483648",
         "!the number 2147483648 is beyond what INTEGER holds"},
        {&k_postgres, "BIGINT", "2147483648", "2147483648"},
        {&k_sqlserver, "INT", "1.5", "!the number 1.5 is not whole, as INT needs"},
        {&k_oracle, "NUMBER", "1.5", "1.5"},
        {&k_snowflake, "INTEGER", "2.0", "2.0"},
        {&k_oracle, "NUMBER", "0x1F", "!the number 0x1F is not written in decimal digits"},
        {&k_oracle, "NUMBER(1)", "12", "!the number 12 has more digits than NUMBER(1) holds"},
        {&k_postgres, "INTEGER", "ten", "!the text \"ten\" is not a number"},
        {&k_postgres, "DATE", "2024-01-31", "DATE '2024-01-31'"},
        {&k_sqlserver, "DATE", "2024-01-31", "'2024-01-31'"},
        {&k_postgres, "TIMESTAMP", "2024-01-31 09:30:00", "TIMESTAMP '2024-01-31 09:30:00'"},
        {&k_postgres, "TIMESTAMP", "2024-01-31", "TIMESTAMP '2024-01-31 00:00:00'"},
        {&k_sqlserver, "DATETIME2", "2024-01-31 09:30:00.25", "'2024-01-31T09:30:00.25'"},
        {&k_postgres, "DATE", "2024-01-31 09:30:00",
         "!a date column holds no time of day, but 2024-01-31 09:30:00 has one"},
        {&k_postgres, "TIMESTAMP", "2024-01-31T09:30:00+02:00",
         "!the column holds no time zone, but 2024-01-31T09:30:00+02:00 has an offset; write the "
         "local time"},
        {&k_postgres, "DATE", "current_date", "CURRENT_DATE"},
        {&k_oracle, "DATE", "current_date", "TRUNC(SYSDATE)"},
        {&k_oracle, "TIMESTAMP(6)", "2024-01-31 09:30:00", "TIMESTAMP '2024-01-31 09:30:00'"},
        {&k_postgres, "SMALLINT", "40000", "!the number 40000 is beyond what SMALLINT holds"},
        {&k_postgres, "DOUBLE PRECISION", "2.5e+3", "2.5e+3"},
        {&k_postgres, "NUMERIC(5,2)", "123.45", "123.45"},
        {&k_postgres, "NUMERIC(5,2)", "1234.5",
         "!the number 1234.5 has more digits than NUMERIC(5,2) holds"},
        {&k_postgres, "TIMESTAMPTZ", "2024-01-31T09:30:00+02:00",
         "TIMESTAMP WITH TIME ZONE '2024-01-31 09:30:00+02:00'"},
        {&k_sqlserver, "DATETIMEOFFSET", "current_timestamp", "SYSDATETIMEOFFSET()"},
        {&k_postgres, "TIME", "\"09:30\"", "TIME '09:30'"},
        {&k_postgres, "TIME", "9:30",
         "!the number 9:30 is not a time of day: write it quoted, as "
         "\"09:30:00\""},
        {&k_postgres, "BYTEA", "x", "!the scripts write no values of a binary column"},
        {&k_sqlserver, "DATE", "Current_Date", "CAST(GETDATE() AS DATE)"},
        {&k_postgres, "TIMESTAMP", "current_timestamp", "LOCALTIMESTAMP"},
        {&k_sqlserver, "DATETIME2", "current_timestamp", "SYSDATETIME()"},
        {&k_snowflake, "TIMESTAMP_NTZ", "current_timestamp",
         "CAST(CURRENT_TIMESTAMP AS TIMESTAMP_NTZ)"},
        {&k_postgres, "DATE", "current_timestamp",
         "!a date column holds no time of day; write current_date for the day of the insert"},
        {&k_postgres, "DATE", "current_date",
         "!the text \"current_date\" is not a date: write it as 2024-01-31",
         ValueUse::allowed_value},
        {&k_oracle, "VARCHAR2(255)", "current_date", "'current_date'", ValueUse::allowed_value},
        {&k_oracle, "VARCHAR2(255)", "current_timestamp",
         "!current_timestamp stands for the day or the moment of the insert, which the text "
         "column does not take"},
    };
    for (const Case& c : cases) {
        const Literal got = column_literal(*c.dialect, c.physical, yaml::load(c.yaml), c.use);
        // The mark keeps a refusal apart from a literal, so a case that expects one cannot pass
        // with the other.
        const std::string shown = got.problem.empty() ? got.text : "!" + got.problem;
        EXPECT_EQ(shown, c.want) << c.dialect->key << " " << c.physical << " " << c.yaml;
        // Exactly one of the two must be filled. The comparison above cannot show this alone,
        // since a text returned next to a problem would be dropped from the shown string.
        EXPECT_TRUE(got.text.empty() != got.problem.empty()) << c.yaml;
    }
}

}  // namespace
}  // namespace morvane::generators
