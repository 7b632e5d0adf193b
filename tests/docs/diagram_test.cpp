/*
 * Checks the Mermaid entity relationship text that make_diagrams builds from parsed models, and
 * the helpers that spell names, words and page options for it. The models are short YAML texts
 * that models() parses into a list, and whole_text() takes the full diagram from the result. The
 * same call also gives a diagram for each model and for each subject area, and these repeat the
 * blocks and lines of the full one. Expected texts are compared exactly, so order, indentation and
 * the absence of a final line break count too.
 */
#include "docs/diagram.hpp"

#include <gtest/gtest.h>

#include "parser/model_parser.hpp"

namespace morvane::docs {
namespace {

// Every entry gets the same path, so models are told apart by their entity and their place in the
// list; of_model and the models of an area use that place as index.
std::vector<ModelEntry> models(std::initializer_list<std::string_view> texts) {
    std::vector<ModelEntry> out;
    for (std::string_view text : texts)
        out.push_back({"models/m.yaml", parser::parse_text(text)});
    return out;
}

std::string whole_text(const std::vector<ModelEntry>& entries) {
    return make_diagrams(entries).whole.text;
}

TEST(DiagramText, WithoutModelsIsTheHeaderLine) {
    const Diagrams got = make_diagrams({});
    EXPECT_EQ(got.whole.text, "erDiagram");
    EXPECT_EQ(got.whole.entities, 0u);
    EXPECT_EQ(got.whole.relationships, 0u);
    EXPECT_TRUE(got.of_model.empty());
}

TEST(DiagramText, WritesEntityBlocksInModelOrderThenEveryRelationship) {
    // A many-to-one relationship is drawn from its other end, so E to F becomes F ||--o{ E with
    // the label has. Types are read without regard to case. A missing or empty type counts as
    // one-to-many, and an unknown one such as Belongs_To is drawn like it, with its own text in
    // lower case as the label.
    const std::string got = whole_text(models({
        R"(entity: E
attributes:
  - {name: a, type: t, primary_key: true}
  - {name: b, type: u}
  - {name: c}
relationships:
  - {entity: F, type: many-to-one}
  - {entity: F, type: MANY-TO-ONE}
  - {entity: F, type: Many-To-One}
  - {entity: G, type: ""}
  - {entity: G}
  - {entity: G, type: One-To-One}
  - {entity: G, type: many-to-many}
  - {entity: G, type: Belongs_To}
)",
        "entity: F\n",
        "entity: G\nrelationships:\n  - {entity: E, type: one-to-many}\n",
    }));
    // Lines that share both their two entities and their label get the source attribute, id where
    // none is given, and a number from the second on. Direction does not matter for the count: the
    // line from G to E is places (id) 3, after two from E to G. Labels used once between the two,
    // such as relates_to, stay bare. The raw string needs its x delimiter because the text itself
    // holds a closing bracket followed by a quote.
    EXPECT_EQ(got, R"x(erDiagram
    E {
        t a PK
        u b
        text c
    }
    F {
    }
    G {
    }
    F ||--o{ E : "has (id)"
    F ||--o{ E : "has (id) 2"
    F ||--o{ E : "has (id) 3"
    E ||--o{ G : "places (id)"
    E ||--o{ G : "places (id) 2"
    E ||--|| G : relates_to
    E }o--o{ G : related_to
    E ||--o{ G : belongs_to
    G ||--o{ E : "places (id) 3")x");
}

// The columns of a foreign key are marked FK and those of a unique key UK, after PK where the
// column is part of the primary key too, as Mermaid's list of keys; the page works out which are
// which from the physical names.
TEST(DiagramText, MarksForeignKeyAndUniqueColumns) {
    // The third argument holds one list for each model, with the flags of its attributes in order,
    // joined by a bitwise or. The list here is one entry short of the four attributes, so note
    // goes without a mark. PK for order_id comes from the model, its FK from the flag.
    const std::string got =
        make_diagrams(models({"entity: Line\nattributes:\n"
                              "  - {name: order_id, type: integer, primary_key: true}\n"
                              "  - {name: code, type: text}\n"
                              "  - {name: product_code, type: text}\n"
                              "  - {name: note, type: text}\n"}),
                      {},
                      {{k_foreign_key_column, k_unique_key_column,
                        k_foreign_key_column | k_unique_key_column}})
            .whole.text;
    EXPECT_EQ(got, R"(erDiagram
    Line {
        integer order_id PK, FK
        text code UK
        text product_code FK, UK
        text note
    })");
}

// Mermaid 10 reads a name bare only when it is an ASCII word that is none of its keywords; any
// other name or label is quoted, and attribute names and types become ASCII words.
TEST(DiagramText, QuotesNamesAndSpellsWordsThatMermaidCannotReadBare) {
    // Names keep their spelling inside quotes, while attribute words cannot be quoted and are
    // respelled: a space or comma becomes an underscore, other scripts become ASCII letters, and
    // pk gets an underscore in front so that it is not read as a key mark.
    const std::string got = whole_text(models({
        R"yaml(entity: Sales Order
attributes:
  - {name: Full Name, type: "varchar (100)", primary_key: true}
  - {name: Straße, type: 名前}
  - {name: pk, type: "decimal(10,2)"}
relationships:
  - {entity: one, type: one-to-few}
  - {entity: "O'Brien & <Söhne>", type: belongs to}
  - {entity: "Say \"Hi\"", type: To}
)yaml",
        "entity: one\n",
    }));
    // Entities that have no model, such as the one called Say "Hi", appear in lines but get no
    // block. The label from the type To is put in lower case and then quoted, since to is a
    // keyword; belongs to is quoted for its space.
    EXPECT_EQ(got, R"(erDiagram
    "Sales Order" {
        varchar_(100) Full_Name PK
        ming_qian Strasse
        decimal(10_2) _pk
    }
    "one" {
    }
    "Sales Order" ||--o{ "one" : "one-to-few"
    "Sales Order" ||--o{ "O'Brien & <Söhne>" : "belongs to"
    "Sales Order" ||--o{ "Say #34;Hi#34;" : "to")");
}

// An entity's own diagram uses the whole diagram's block and lines, so its names and words are
// the same.
TEST(EntityDiagrams, HoldTheEntityAndEveryLineThatTouchesItInDiagramOrder) {
    const Diagrams got = make_diagrams(models({
        R"(entity: Sales Order
attributes:
  - {name: id, type: integer, primary_key: true}
  - {name: Full Name}
relationships:
  - {entity: Customer, type: many-to-one}
  - {entity: Sales Order}
  - {entity: Unmodelled}
)",
        "entity: Customer\nrelationships:\n  - {entity: Country}\n",
        "entity: Line\nrelationships:\n  - {entity: Sales Order, type: many-to-one}\n",
        "entity: Country\n",
    }));
    // The whole diagram counts the 4 entities that have models, so Unmodelled is not among them
    // although a line names it. The 5 relationships are three from Sales Order, one from Customer
    // and one from Line.
    EXPECT_EQ(got.whole.entities, 4u);
    EXPECT_EQ(got.whole.relationships, 5u);
    ASSERT_EQ(got.of_model.size(), 4u);
    // The line from Sales Order to itself touches it at both ends but is written once. The last
    // line comes from the model of Line, so a diagram cannot be made from its own model alone.
    EXPECT_EQ(got.of_model[0].text, R"(erDiagram
    "Sales Order" {
        integer id PK
        text Full_Name
    }
    Customer ||--o{ "Sales Order" : has
    "Sales Order" ||--o{ "Sales Order" : places
    "Sales Order" ||--o{ Unmodelled : places
    "Sales Order" ||--o{ Line : has)");
    // Here Unmodelled does count: Sales Order, Customer, Unmodelled and Line make 4.
    EXPECT_EQ(got.of_model[0].entities, 4u);
    EXPECT_EQ(got.of_model[0].relationships, 4u);
    EXPECT_EQ(got.of_model[1].text, R"(erDiagram
    Customer {
    }
    Customer ||--o{ "Sales Order" : has
    Customer ||--o{ Country : places)");
    EXPECT_EQ(got.of_model[1].entities, 3u);
    EXPECT_EQ(got.of_model[3].text,
              "erDiagram\n    Country {\n    }\n    Customer ||--o{ Country : places");
    EXPECT_EQ(got.of_model[3].entities, 2u);
    EXPECT_EQ(got.of_model[3].relationships, 1u);
}

// The foreign key is in the model's table: where the referenced entity's end reads exactly one, an
// optional key reads zero or one. Lines that would share their label between two entities get
// their source attribute too, since Mermaid would draw them as one.
TEST(DiagramText, DrawsOptionalReferencesAndEachOfSeveralReferencesBetweenTwoEntities) {
    const std::vector<ModelEntry> entries = models({R"(entity: Order
relationships:
  - {entity: Address, type: many-to-one, source_attribute: billing_address}
  - {entity: Address, type: many-to-one, source_attribute: shipping_address}
  - {entity: Customer, type: many-to-one}
  - {entity: Invoice, type: one-to-one}
  - {entity: Line, type: one-to-many}
  - {entity: Tag, type: many-to-many}
  - {entity: Address, type: one-to-one}
)"});
    // Both references labelled has between Address and Order name their source attribute. The
    // one-to-one line joins the same two entities but has a label of its own, so it stays bare.
    const std::string mandatory = R"x(
    Address ||--o{ Order : "has (billing_address)"
    Address ||--o{ Order : "has (shipping_address)"
    Customer ||--o{ Order : has
    Order ||--|| Invoice : relates_to
    Order ||--o{ Line : places
    Order }o--o{ Tag : related_to
    Order ||--|| Address : relates_to)x";
    const std::string plain = make_diagrams(entries).whole.text;
    // Order has no attributes, so the first closing brace ends its block. The rest starts with a
    // line break, as the expected text does.
    EXPECT_EQ(plain.substr(plain.find('}') + 1), mandatory);
    const std::string optional = R"x(
    Address |o--o{ Order : "has (billing_address)"
    Address ||--o{ Order : "has (shipping_address)"
    Customer |o--o{ Order : has
    Order ||--o| Invoice : relates_to
    Order ||--o{ Line : places
    Order }o--o{ Tag : related_to
    Order ||--|| Address : relates_to)x";
    // The flags follow Order's relationships in order. Billing address and customer turn the left
    // end from || to |o, while the invoice, drawn from Order, changes at the right end to o|. Line
    // and Tag are flagged too but keep their ends, as those types put no key in Order's table. The
    // seventh relationship has no flag and counts as mandatory.
    const std::string got =
        make_diagrams(entries, {{true, false, true, true, true, true}}).whole.text;
    EXPECT_EQ(got.substr(got.find('}') + 1), optional);
}

// An area holds its own entities with their attributes; the lines that touch them bring in the
// entities outside it, by name, and lines between two outside entities stay out.
TEST(AreaDiagrams, HoldTheAreasEntitiesAndTheLinesThatTouchThem) {
    // subject_area may be one name or a list, so Order is in two areas. Product, which names none,
    // and Warehouse, with an empty list, are in no area.
    const Diagrams got = make_diagrams(models({
        "entity: Customer\nsubject_area: Sales\nattributes:\n  - {name: id, type: integer}\n",
        R"(entity: Order
subject_area: [Sales, Billing]
attributes:
  - {name: number, type: integer}
relationships:
  - {entity: Customer, type: many-to-one}
  - {entity: Product}
)",
        "entity: Invoice\nsubject_area: Billing\nrelationships:\n  - {entity: Order}\n",
        "entity: Product\n",
        "entity: Warehouse\nsubject_area: []\nrelationships:\n  - {entity: Product}\n",
    }));
    ASSERT_EQ(got.of_area.size(), 2u);
    // Areas come sorted by name, so Billing is first although the models name Sales before it.
    const AreaDiagram& billing = got.of_area[0];
    EXPECT_EQ(billing.name, "Billing");
    EXPECT_EQ(billing.models, (std::vector<std::size_t>{1, 2}));
    // Order and Invoice are Billing's own and get blocks; Customer and Product come in through
    // Order's lines and make the count 4. The line from Warehouse to Product has both ends outside
    // and is left out.
    EXPECT_EQ(billing.diagram.text, R"(erDiagram
    Order {
        integer number
    }
    Invoice {
    }
    Customer ||--o{ Order : has
    Order ||--o{ Product : places
    Invoice ||--o{ Order : places)");
    EXPECT_EQ(billing.diagram.entities, 4u);
    EXPECT_EQ(billing.diagram.relationships, 3u);
    const AreaDiagram& sales = got.of_area[1];
    EXPECT_EQ(sales.name, "Sales");
    EXPECT_EQ(sales.models, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(sales.diagram.text, R"(erDiagram
    Customer {
        integer id
    }
    Order {
        integer number
    }
    Customer ||--o{ Order : has
    Order ||--o{ Product : places
    Invoice ||--o{ Order : places)");
    EXPECT_EQ(sales.diagram.entities, 4u);
    EXPECT_EQ(sales.diagram.relationships, 3u);
    EXPECT_TRUE(make_diagrams(models({"entity: A\n"})).of_area.empty());
}

// Boxes, attribute rows and lines all cost Mermaid time, so a few entities with many attributes
// wait for the reader as many small entities do.
TEST(DrawsQuickly, UpToSixHundredEntitiesAttributesAndRelationshipsTogether) {
    struct SizeCase {
        std::size_t entities;
        std::size_t attributes;
        std::size_t relationships;
        bool want;
    };
    // The three counts weigh the same and their sum may reach 600: 100 + 300 + 200 is still quick,
    // and one attribute more is not. The cases 1 + 600 and 601 + 0 show that no single kind is let
    // off.
    const SizeCase cases[] = {
        {0, 0, 0, true},       {35, 420, 52, true},    {48, 360, 70, true},
        {100, 300, 200, true}, {100, 301, 200, false}, {30, 4530, 45, false},
        {3, 2001, 3, false},   {1, 0, 600, false},     {601, 0, 0, false},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(draws_quickly({"", c.entities, c.attributes, c.relationships}), c.want)
            << c.entities << " entities, " << c.attributes << " attributes, " << c.relationships
            << " relationships";
    }
}

// An input and the spelling wanted for it, shared by the tests of diagram_name and diagram_word.
struct Case {
    std::string_view in;
    std::string_view want;
};

// A keyword counts in any case and also before a hyphen, so To-Do and U-Boat are quoted, while
// oneX, one_x and tomato are longer words and stay bare. accTitle is quoted alone but not as
// accTitle-x. A name that starts with a digit or hyphen is quoted as well.
TEST(DiagramName, IsBareOnlyWhenMermaidReadsItAsOneName) {
    // Within quotes a character that Mermaid would act on becomes its decimal code, as " becomes
    // #34;. The # is coded too, so a name that already reads #35; comes out as #35;35; and is
    // shown as typed. Line breaks and the control characters here become underscores, but a tab
    // stays. One input is split into several literals because a hex escape in C++ takes every hex
    // digit after it and would swallow the b and c.
    const Case cases[] = {
        {"Customer", "Customer"},
        {"_order-line_2", "_order-line_2"},
        {"A-", "A-"},
        {"oneX", "oneX"},
        {"one_x", "one_x"},
        {"User", "User"},
        {"tomato", "tomato"},
        {"only-one", "only-one"},
        {"zero-or-more", "zero-or-more"},
        {"accTitle-x", "accTitle-x"},
        {"Sales Order", R"("Sales Order")"},
        {"Straße", R"("Straße")"},
        {"Überweisung", R"("Überweisung")"},
        {"1st", R"("1st")"},
        {"-x", R"("-x")"},
        {"a/b", R"("a/b")"},
        {"v1.2", R"("v1.2")"},
        {"O'Brien", R"("O'Brien")"},
        {"R&D", R"("R&D")"},
        {"one", R"("one")"},
        {"ONE", R"("ONE")"},
        {"one-to-few", R"("one-to-few")"},
        {"Many", R"("Many")"},
        {"many-x", R"("many-x")"},
        {"to", R"("to")"},
        {"To-Do", R"("To-Do")"},
        {"u", R"("u")"},
        {"U-Boat", R"("U-Boat")"},
        {"erDiagram", R"("erDiagram")"},
        {"ERDIAGRAM-2", R"("ERDIAGRAM-2")"},
        {"accTitle", R"("accTitle")"},
        {"ACCDESCR", R"("ACCDESCR")"},
        {"Say \"Hi\"", R"("Say #34;Hi#34;")"},
        {R"(100% a\b)", R"("100#37; a#92;b")"},
        {"E6 #lt;img#gt;", R"("E6 #35;lt;img#35;gt;")"},
        {"#35;", R"("#35;35;")"},
        {"Lifestyle:A#B;", R"("Lifestyle#58;A#35;B;")"},
        {"Block\n", R"("Block_")"},
        {"a\rb\vc\fd\be", R"("a_b_c_d_e")"},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9",
         R"("a_b_c_")"},
        {"tab\there", "\"tab\there\""},
        {"", R"("_")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diagram_name(c.in), c.want) << c.in;
}

TEST(DiagramWord, IsBareOnlyWhenMermaidReadsItAsOneWord) {
    // Words have other rules than names: one is bare here, while pk, fk and uk in any case get an
    // underscore in front unless they run on into a longer word, as in PKG or pk_id. An asterisk
    // is kept only at the start, so *x stays and a*b becomes a_b. The four bytes of the emoji make
    // one underscore, and an empty word becomes one too, so that there is always something to
    // write.
    const Case cases[] = {
        {"integer", "integer"},
        {"varchar(10)", "varchar(10)"},
        {"int[]", "int[]"},
        {"*x", "*x"},
        {"one", "one"},
        {"PKG", "PKG"},
        {"pk_id", "pk_id"},
        {"pk", "_pk"},
        {"PK", "_PK"},
        {"fk-x", "_fk-x"},
        {"uk(1)", "_uk(1)"},
        {"Full Name", "Full_Name"},
        {"decimal(10,2)", "decimal(10_2)"},
        {"Straße", "Strasse"},
        {"Überweisung", "Uberweisung"},
        {"名前", "ming_qian"},
        {"2nd", "_2nd"},
        {"-x", "_-x"},
        {"a*b", "a_b"},
        {"~List~", "_List_"},
        {"x\"y", "x_y"},
        {"\xF0\x9F\x98\x80", "_"},
        {"", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diagram_word(c.in), c.want) << c.in;
}

TEST(MermaidOptions, RaiseTheTextLimitOnlyForLongerDiagrams) {
    const std::string eszett = "\xC3\x9F";            // two bytes, one UTF-16 unit
    const std::string grinning = "\xF0\x9F\x98\x80";  // four bytes, two UTF-16 units
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct LengthCase {
        std::string diagram;
        std::string_view want;
    };
    // Mermaid's own limit is 50000 and counts UTF-16 units, not bytes. 50000 times the eszett is
    // 100000 bytes but still fits, whereas 25001 emoji are 50002 units and do not. The limit
    // written is the length plus one, hence 50003 there and 50002 for 50001 letters.
    const LengthCase cases[] = {
        {"erDiagram", R"({"startOnLoad": false})"},
        {std::string(50000, 'a'), R"({"startOnLoad": false})"},
        {std::string(50001, 'a'), R"({"startOnLoad": false, "maxTextSize": 50002})"},
        {repeat(eszett, 50000), R"({"startOnLoad": false})"},
        {repeat(grinning, 25000), R"({"startOnLoad": false})"},
        {repeat(grinning, 25001), R"({"startOnLoad": false, "maxTextSize": 50003})"},
    };
    for (const LengthCase& c : cases)
        EXPECT_EQ(mermaid_options(c.diagram), c.want) << c.diagram.size() << " bytes";
}

}  // namespace
}  // namespace morvane::docs
