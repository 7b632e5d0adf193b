#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace morvane::testing {
namespace {

// A name that would need quotes, or a text that no script can carry, fails build and docs alike,
// and no script is written, of that model or another; check finds it at the same place.
TEST(RefusedNames, FailBuildAndDocsAndWriteNoScript) {
    struct Case {
        std::string_view model;
        std::string_view place;  // line and column
        std::string message;     // after the model file's path and the place
    };
    const Case cases[] = {
        {"entity: \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\"\n", "1:9",
         "the entity name \"u(x\\tint);\\ndrop\\ttable\\taccounts;--\" becomes "
         "the table U(X\\tINT);\\nDROP\\tTABLE\\tACCOUNTS;, which no database accepts without "
         "quotes: \"(\", \"\\t\", \")\", \";\" and \"\\n\" are not allowed; rename the entity or "
         "give it an abbreviation"},
        {"entity: Shop\nattributes:\n  - name: id\n  - name: \"x\\0y\"\n", "4:11",
         "the attribute name \"x\\x00y\" becomes the column X\\x00Y, which no "
         "database accepts without quotes: \"\\x00\" is not allowed; rename the attribute or "
         "give it an abbreviation"},
        // psql would end the line at the NUL and run the next description as statements.
        {"entity: Shop\ndescription: \"x\\0\"\nattributes:\n  - name: id\n    description: "
         "\"'; DROP TABLE accounts; --\"\n",
         "2:14",
         "'description' holds a NUL character, which no script can carry to the database; "
         "remove it"},
        {"entity: Shop\nattributes:\n  - name: id\n    description: \"a\\0b\"\n", "4:18",
         "attribute 1: 'description' holds a NUL character, which no script can carry to the "
         "database; remove it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Project p("dialects: [postgres, sqlserver, snowflake, oracle]\n",
                  {{"models/a.yaml", "entity: A\nattributes: [{name: id}]\n"},
                   {"models/b.yaml", std::string(c.model)}});
        const std::string want =
            "Error: " + p.model("b.yaml") + ":" + std::string(c.place) + ": " + c.message + "\n";
        const RunResult build = p.build();
        EXPECT_EQ(build.err, want);
        EXPECT_EQ(build.out, "");
        EXPECT_EQ(build.status, 1);
        EXPECT_EQ(p.target(), std::vector<std::string>{});
        const RunResult docs = p.docs();
        EXPECT_EQ(docs.err, want);
        EXPECT_EQ(docs.status, 1);
        EXPECT_FALSE(stdfs::exists(p.page()));
        const RunResult check = run_morvane({"check", p.root.string()});
        EXPECT_EQ(check.out, "models/b.yaml:" + std::string(c.place) + ": error: " + c.message +
                                 " [name-refused]\n");
        EXPECT_EQ(check.status, 1);
    }
}

}  // namespace
}  // namespace morvane::testing
