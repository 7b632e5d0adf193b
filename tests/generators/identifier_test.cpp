#include "generators/identifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::generators {
namespace {

text::OrderedMap abbreviation_map(std::vector<std::pair<std::string, std::string>> entries) {
    text::OrderedMap map;
    for (auto& [term, abbreviation] : entries)
        map.set(term, abbreviation);
    return map;
}

TEST(Identifier, IdentifiersOfTheWorkedExamples) {
    const Terms g(abbreviation_map(
        {{"customer", "cust"}, {"number", "nbr"}, {"address", "addr"}, {"Order Date", "ord_dt"}}));
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"customer_id", "CUST_ID"},
        {"customerNumber", "CUST_NUMBER"},
        {"CustomerIdentifier", "CUSTOMER_ID"},
        {"customerID", "CUST_ID"},
        {"order number", "ORDER_NBR"},
        {"Order Date", "ORD_DT"},
        {"Order-Date", "ORDER_DATE"},
        {"e-mail address", "E_MAIL_ADDR"},
        {"zipCode", "ZIP_CODE"},
        {"lastName2", "LAST_NAME2"},
        {"address2Line", "ADDRESS2LINE"},
        {"VATNumber", "VATNUMBER"},
        {"getVATRate", "GET_VATRATE"},
        {"uuid", "UUID"},
        {"Identifier", "ID"},
        {"straße", "STRASSE"},
        {"_order__line_", "ORDER_LINE"},
        {"-", "_"},
        {"", ""},
        {"_ -", "___"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_identifier(c.in, g), c.want) << c.in;
}

TEST(Identifier, IdentifiersWithoutAbbreviations) {
    const Terms g({});
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"customer_id", "CUSTOMER_ID"},
        {"orderIdentifier", "ORDER_ID"},
        {"IDENTIFIER_Id", "ID_ID"},
        {"iD", "I_D"},
        {"identifiers", "IDENTIFIERS"},
        {" name ", "NAME"},
        {"tab\tname", "TAB\tNAME"},
        {"istanbul", "ISTANBUL"},
        {"ﬁle", "FILE"},
        {"großeStraße", "GROSSE_STRASSE"},
        {"ǆungla", "ǄUNGLA"},
        {"ΑθήναΠόλη", "ΑΘΉΝΑ_ΠΌΛΗ"},
        {"Ｉｄ", "ＩＤ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_identifier(c.in, g), c.want) << c.in;
}

TEST(Identifier, AbbreviationMatching) {
    const Terms g(abbreviation_map({
        {"customer", "cust"},
        {"id", "key"},
        {"Order Date", "ord_dt"},
        {"order_line", "ol"},
        {"e-mail", "em"},
        {"postal code", "zip code"},
        {"vat", ""},
        {"Amount", "AmT"},
    }));
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"customer", "CUST"},           // whole name
        {"Customer", "CUSTOMER"},       // terms match in their exact case only
        {"customer_id", "CUST_KEY"},    // a term id beats the rule for id tokens
        {"customer_Id", "CUST_ID"},     // ... but only for tokens written exactly id
        {"id", "KEY"},                  // whole name
        {"identifier", "ID"},           // not the term id
        {"Order Date", "ORD_DT"},       // whole name before normalising
        {"Order_Date", "ORDER_DATE"},   // a term with a blank matches only as written
        {"Order Date ", "ORDER_DATE"},  // a trailing blank keeps the whole name from matching
        {"order line", "OL"},           // normalised name
        {"order-line", "OL"},           // normalised name
        {"orderLine", "ORDER_LINE"},    // a term with an underscore never matches tokens
        {"order_line_no", "ORDER_LINE_NO"},
        {"e-mail", "EM"},              // whole name
        {"e_mail", "E_MAIL"},          // not written with the hyphen
        {"postal code", "ZIP CODE"},   // the abbreviation's blank reaches the identifier
        {"vat_rate", "_RATE"},         // an empty abbreviation renders as nothing
        {"totalAmount", "TOTAL_AMT"},  // abbreviations are upper-cased, never split
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_identifier(c.in, g), c.want) << c.in;
}

TEST(Identifier, LargeAbbreviationMap) {
    text::OrderedMap map;
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        map.set("term" + n, "t" + n + "x");
    }
    const Terms g(map);
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        const std::string term = "term" + n;
        const std::string abbreviation = "T" + n + "X";
        EXPECT_EQ(format_identifier(term + "_" + term, g), abbreviation + "_" + abbreviation) << i;
    }
    EXPECT_EQ(format_identifier("term500", g), "TERM500");
}

TEST(Identifier, SplitsWordsAtUnderscoresAndCaseChanges) {
    const Terms none({});
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"customerNumber", "CUSTOMER_NUMBER"},
        {"CustomerIdentifier", "CUSTOMER_ID"},
        {"customerID", "CUSTOMER_ID"},
        {"VATNumber", "VATNUMBER"},
        {"getVATRate", "GET_VATRATE"},
        {"lastName2", "LAST_NAME2"},
        {"address2Line", "ADDRESS2LINE"},
        {"_order__line_", "ORDER_LINE"},
        {"", ""},
        {"___", "___"},
        {"straßeNummer", "STRASSE_NUMMER"},
        {"αβΓδ", "ΑΒ_ΓΔ"},
        {"aⒶb", "A_ⒶB"},  // Ⓐ has the Uppercase property without being a letter
        {"ªB", "ª_B"},    // ª has the Lowercase property
        {"aǅb", "AǄB"},   // a title-case letter is neither upper- nor lower-case
        {"ǅB", "ǄB"},
        {"é1É", "É1É"},  // a digit allows no split right after it
        {"éÉ_x", "É_É_X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_identifier(c.in, none), c.want) << c.in;
}

TEST(Identifier, ConstraintNames) {
    struct Case {
        std::string_view prefix, suffix, base, want;
    };
    const Case cases[] = {
        {"pk_", "", "CUSTOMER", "PK_CUSTOMER"},
        {"FK_", "_fk", "CUSTOMER_COUNTRY", "FK_CUSTOMER_COUNTRY_FK"},
        {"idx_", "_i", "CUSTOMER_COUNTRY", "IDX_CUSTOMER_COUNTRY_I"},
        {"ß_", "", "x", "SS_X"},
        {" ", " ", "a", " A "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_constraint_name(c.prefix, c.suffix, c.base), c.want) << c.base;
    }
}

TEST(Identifier, UnquotedIdentifierProblem) {
    struct Case {
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"CUSTOMER_ID", ""},
        {"_", ""},
        {"X1", ""},
        {"ΣΟΦΟΣ_名前", ""},
        {"नाम", ""},  // a vowel sign, a combining mark, follows the first letter
        {"", "it is empty"},
        {"1X", "it begins with a digit"},
        {"١X", "it begins with a digit"},  // an Arabic-Indic digit
        {"\u0301X", "it begins with a combining mark"},
        {"A-B", "\"-\" is not allowed"},
        {"A B-C D", "\" \" and \"-\" are not allowed"},
        {"1(A)", "\"(\" and \")\" are not allowed"},
        {"A\u200dB", "\"\u200d\" is not allowed"},  // a joiner is no letter
        {"A$B#C", "\"$\" and \"#\" are not allowed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unquoted_identifier_problem(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace morvane::generators
