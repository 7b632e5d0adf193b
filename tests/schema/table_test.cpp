/*
 * Checks how one table's SQL is cut into pieces for the install script: the CREATE TABLE, the keys
 * added later, the comments and the indexes. The helpers parse a YAML model, resolve it to a table
 * for a dialect and ask for its pieces with a chosen place for each foreign key. The expected
 * texts pin down what moves when a key leaves the table body, and one test joins the pieces again
 * and compares them with the script for a single entity.
 */
#include "schema/table.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "error.hpp"
#include "generators/registry.hpp"
#include "parser/model_parser.hpp"
#include "support/support.hpp"
#include "support/tables.hpp"

namespace morvane::schema {
namespace {

using KP = KeyPlace;

parser::LogicalModel model_of(std::string_view yaml) {
    return parser::parse_text(yaml);
}

// The result of the lookup is dereferenced unchecked, so `key` must name a registered dialect.
generators::Statements statements(std::string_view key) {
    return generators::Statements(*generators::find_dialect(key));
}

// Resolves the model with the dialect of `s` itself, so that the table and the statements made
// from it agree on the dialect.
generators::TableInfo table_of(const generators::Statements& s, std::string_view yaml) {
    return testing::table_of(s.dialect(), model_of(yaml));
}

// The three relationships differ in what they leave out. Employee gives no target attribute and
// gets ID; Department gives neither side, so it becomes a key from ID to ID. The \n in the
// description is a YAML escape, so the parsed text holds a real line break.
const std::string_view k_department = R"(entity: Department
description: "A unit;\nit has a head"
attributes:
  - name: id
    type: identifier
    required: true
    primary_key: true
    description: Key
  - name: head_id
    type: identifier
  - name: site_code
    type: text
relationships:
  - entity: Employee
    source_attribute: head_id
  - entity: Site
    source_attribute: site_code
    target_attribute: code
  - entity: Department
)";

// The pieces of the table of `yaml`, its keys placed as `keys` says.
TablePieces pieces_of(const generators::Statements& s, std::string_view yaml,
                      const std::vector<KeyPlace>& keys) {
    // The node is built from this same table, so its references match the foreign keys. `keys`
    // needs one place for each relationship, in the order of the model.
    const generators::TableInfo table = table_of(s, yaml);
    return table_pieces(s, table, table_node(table.table_name, table.foreign_keys), keys);
}

TEST(TablePieces, CutsTheKeysThatGoElsewhereFromCreateTable) {
    const generators::Statements g = statements("postgres");
    const TablePieces p =
        pieces_of(g, k_department, {KP::after_tables, KP::outside_project, KP::in_table});
    // Only the self-reference stays. The two cut constraints leave no gap, and the last line of
    // the body has no comma.
    EXPECT_EQ(p.create_table, R"(CREATE TABLE DEPARTMENT (
    ID BIGINT NOT NULL,
    HEAD_ID BIGINT,
    SITE_CODE TEXT,
    CONSTRAINT PK_DEPARTMENT PRIMARY KEY (ID),
    CONSTRAINT FK_DEPARTMENT_DEPARTMENT FOREIGN KEY (ID) REFERENCES DEPARTMENT(ID)
);
)");
    // Both cut keys land in one list in relationship order, the one that closes a cycle beside the
    // one that leaves the project.
    EXPECT_EQ(p.added_keys,
              (std::vector<std::string>{
                  "ALTER TABLE DEPARTMENT ADD CONSTRAINT FK_DEPARTMENT_EMPLOYEE FOREIGN KEY "
                  "(HEAD_ID) REFERENCES EMPLOYEE(ID);\n",
                  "ALTER TABLE DEPARTMENT ADD CONSTRAINT FK_DEPARTMENT_SITE FOREIGN KEY "
                  "(SITE_CODE) REFERENCES SITE(CODE);\n"}));
    EXPECT_EQ(p.comments, R"(COMMENT ON TABLE DEPARTMENT IS 'A unit;
it has a head';
COMMENT ON COLUMN DEPARTMENT.ID IS 'Key';
)");
    // Indexes don't depend on where a key goes: all three keys have one, including the two that
    // were cut.
    EXPECT_EQ(p.indexes, R"(CREATE INDEX IX_DEPARTMENT_EMPLOYEE ON DEPARTMENT(HEAD_ID);
CREATE INDEX IX_DEPARTMENT_SITE ON DEPARTMENT(SITE_CODE);
CREATE INDEX IX_DEPARTMENT_DEPARTMENT ON DEPARTMENT(ID);
)");
}

TEST(TablePieces, KeepsAValidBodyWhateverIsLeft) {
    const generators::Statements g = statements("postgres");
    struct Case {
        std::string_view yaml;
        std::vector<KeyPlace> keys;
        std::string_view want;
    };
    // The commas are the hard part. Cutting the only constraint must leave an empty body, cutting
    // the first of two must leave no comma before the second, and cutting the one after a column
    // must take away the comma behind X TEXT.
    const Case cases[] = {
        {"entity: A\n", {}, "CREATE TABLE A (\n);\n"},
        {"entity: A\nrelationships: [{entity: B}]\n", {KP::after_tables}, "CREATE TABLE A (\n);\n"},
        {"entity: A\nrelationships: [{entity: B}, {entity: C}]\n",
         {KP::after_tables, KP::in_table},
         "CREATE TABLE A (\n    CONSTRAINT FK_A_C FOREIGN KEY (ID) REFERENCES C(ID)\n);\n"},
        {"entity: A\nattributes: [{name: x}]\nrelationships: [{entity: B}]\n",
         {KP::after_tables},
         "CREATE TABLE A (\n    X TEXT\n);\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces_of(g, c.yaml, c.keys).create_table, c.want) << c.yaml;
}

// With every key in its table, the pieces are the per-entity script itself, in every dialect.
TEST(TablePieces, AreThePerEntityScriptInPieces) {
    const TableNode node = {"DEPARTMENT", {"EMPLOYEE", "SITE", "DEPARTMENT"}};
    for (const generators::Dialect& d : generators::dialects()) {
        const generators::Statements g(d);
        const generators::TableInfo table = table_of(g, k_department);
        const TablePieces p =
            table_pieces(g, table, node, {KP::in_table, KP::in_table, KP::in_table});
        EXPECT_TRUE(p.added_keys.empty());
        // The preamble belongs to no table's pieces, so it is put back between the CREATE TABLE
        // and the comments, where the single script has it.
        EXPECT_EQ(p.create_table + g.comment_preamble() + p.comments + p.indexes, g.script(table))
            << d.key;
    }
}

TEST(TablePieces, RefusesAModelThatChangedSinceTheOrderWasMade) {
    const generators::Statements g = statements("postgres");
    // The node still lists a key to B, but the model read now has no relationships. The places
    // match the node, so only the table itself is out of step.
    EXPECT_THROW_MSG(table_pieces(g, table_of(g, "entity: A\n"), {"A", {"B"}}, {KP::in_table}),
                     Error, "the model changed while the build ran; build again");
}

}  // namespace
}  // namespace morvane::schema
