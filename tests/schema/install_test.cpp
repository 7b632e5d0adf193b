/*
 * Checks the writer that joins the statements of many tables into one install script, by feeding
 * it made-up SQL and comparing the resulting text. The helper `script` orders the tables, passes
 * their pieces to the writer in that order, finishes it and returns what the writer sent to its
 * callback. Two in-memory buffers stand in for the deferred storage of comments and indexes, and a
 * fake source makes statements that carry their table's name. One test goes round twice: it cuts
 * the first script at its recorded spans and feeds the slices to a second writer, which must
 * produce the same bytes.
 */
#include "schema/install.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error.hpp"
#include "support/support.hpp"

namespace morvane::schema {
namespace {

// Comments and indexes held in memory until the tables are in.
class InMemory final : public Deferred {
  public:
    // Text is joined in the order of the calls, so a section lists its tables in the order they
    // were added.
    void append(std::string_view text) override { m_text += text; }
    // Passes the whole buffer on in one piece and empties it only afterwards, since the sink reads
    // from that buffer. A second drain would pass on an empty piece, not the same text again.
    void drain(const Sink& out) override {
        out(m_text);
        m_text.clear();
    }

  private:
    std::string m_text;
};

// The whole script, with the pieces of each table asked of `source` in creation order; and where
// they lie in it, when asked.
template <class Source>
std::string script(std::string_view project, std::string_view dialect,
                   const std::vector<TableNode>& tables, Source& source,
                   std::vector<PieceSpans>* spans = nullptr) {
    const CreationOrder order = creation_order(tables);
    std::string text;
    // Declared before the writer that is handed both, so that they outlive it.
    InMemory comments, indexes;
    InstallScript install(
        project, dialect, order, source.comments_preamble(),
        [&text](std::string_view piece) { text += piece; }, comments, indexes);
    // `order.tables` holds positions in `tables`, and `order.keys` is indexed by those same
    // positions, not by rank. With B listed before the A it references, the loop visits 1, then 0.
    for (std::size_t t : order.tables)
        install.add(order.keys[t], source.table(t, order.keys[t]));
    install.finish();
    // The writer ends with this function, so the caller's vector takes the spans before that.
    if (spans != nullptr)
        *spans = install.spans();
    return text;
}

// Statements that name their table, so that the test sees where each piece lands.
class FakeSource {
  public:
    FakeSource(const std::vector<TableNode>& tables, std::string preamble, bool comments = true)
        : m_tables(tables), m_preamble(std::move(preamble)), m_comments(comments) {}

    // `keys[k]` is the place of `references[k]`. A key that is not in its table becomes one ALTER
    // statement, in key order, whether it closes a cycle or leaves the project; the writer has to
    // tell the two apart by their places. DEPT's keys to EMP and SITE give two statements here and
    // nothing in the body.
    TablePieces table(std::size_t position, const std::vector<KeyPlace>& keys) {
        const TableNode& t = m_tables[position];
        TablePieces p;
        p.create_table = "CREATE TABLE " + t.name + " (";
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] == KeyPlace::in_table) {
                p.create_table += " FK " + t.references[k];
            } else {
                p.added_keys.push_back("ALTER TABLE " + t.name + " ADD FK " + t.references[k] +
                                       ";\n");
            }
        }
        p.create_table += " );\n";
        // With comments off, `p.comments` stays empty while the preamble is still offered, which
        // lets a test see whether the writer leaves the preamble out.
        if (m_comments)
            p.comments = "COMMENT ON TABLE " + t.name + " IS 'x';\n";
        p.indexes = "CREATE INDEX IX_" + t.name + " ON " + t.name + "(ID);\n";
        ++calls;
        return p;
    }
    std::string comments_preamble() const { return m_preamble; }

    int calls = 0;

  private:
    // A reference, so the vector must live as long as the source does.
    const std::vector<TableNode>& m_tables;
    std::string m_preamble;
    bool m_comments;
};

TEST(InstallScript, PlacesEachPieceInItsSection) {
    // DEPT and EMP reference each other. DEPT is created first, so its key to EMP waits until both
    // tables exist, while EMP's key to DEPT and its key to itself stay inline. SITE is not in the
    // list, so DEPT's key to it goes to the last section: one cycle key and one outside key in the
    // header.
    const std::vector<TableNode> tables = {
        {"DEPT", {"EMP", "SITE"}}, {"EMP", {"DEPT", "EMP"}}, {"ROOM", {"DEPT"}}};
    FakeSource source(tables, "DECLARE @schema sysname = SCHEMA_NAME();\n");
    EXPECT_EQ(
        script("shop", "sqlserver", tables, source),
        R"(-- Install script of the project "shop" for sqlserver, written by morvane. Run it on an empty schema.
-- Tables: 3. Foreign keys added after the tables to close cycles: 1. Foreign keys to tables outside the project: 1.

CREATE TABLE DEPT ( );
CREATE TABLE EMP ( FK DEPT FK EMP );
CREATE TABLE ROOM ( FK DEPT );

-- Foreign keys that close a cycle of references, added once every table exists.
ALTER TABLE DEPT ADD FK EMP;

DECLARE @schema sysname = SCHEMA_NAME();
COMMENT ON TABLE DEPT IS 'x';
COMMENT ON TABLE EMP IS 'x';
COMMENT ON TABLE ROOM IS 'x';

CREATE INDEX IX_DEPT ON DEPT(ID);
CREATE INDEX IX_EMP ON EMP(ID);
CREATE INDEX IX_ROOM ON ROOM(ID);

-- Foreign keys to tables that are not in this project: they fail unless those tables exist.
ALTER TABLE DEPT ADD FK SITE;
)");
    EXPECT_EQ(source.calls, 3);
}

// The pieces of each table, taken from where the spans say they lie in a script, make the same
// script again: a rebuild takes an unchanged table's pieces from the script it wrote before.
TEST(InstallScript, ItsSpansHoldEachTablesPiecesAndMakeTheScriptAgain) {
    // Z has no keys at all, so its spans for added keys are covered by the round trip as well.
    const std::vector<TableNode> tables = {
        {"DEPT", {"EMP", "SITE"}}, {"EMP", {"DEPT", "EMP"}}, {"ROOM", {"DEPT"}}, {"Z", {}}};
    for (bool comments : {true, false}) {
        FakeSource source(tables, "DECLARE @schema sysname = SCHEMA_NAME();\n", comments);
        std::vector<PieceSpans> spans;
        const std::string text = script("shop", "sqlserver", tables, source, &spans);
        const CreationOrder order = creation_order(tables);
        // An assertion that stops the test, because the loop below uses one index for both
        // vectors.
        ASSERT_EQ(spans.size(), order.tables.size());
        // Gives a view into `text`, so `text` must stay unchanged while slices are in use. An
        // offset beyond its end makes substr throw, which fails the test.
        const auto at = [&](PieceSpans::Span span) {
            return std::string_view(text).substr(span.offset, span.size);
        };
        // Spans come in creation order: `k` is a rank, and `order.tables[k]` turns it into a
        // position in `tables`.
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const std::string& name = tables[order.tables[k]].name;
            EXPECT_TRUE(at(spans[k].create_table).starts_with("CREATE TABLE " + name + " ("))
                << name;
            EXPECT_EQ(at(spans[k].indexes), "CREATE INDEX IX_" + name + " ON " + name + "(ID);\n");
            EXPECT_EQ(at(spans[k].comments),
                      comments ? "COMMENT ON TABLE " + name + " IS 'x';\n" : "")
                << name;
        }
        // DEPT comes first, with the key that closes the cycle and the one to a table outside.
        ASSERT_EQ(tables[order.tables[0]].name, "DEPT");
        EXPECT_EQ(at(spans[0].cycle_keys), "ALTER TABLE DEPT ADD FK EMP;\n");
        EXPECT_EQ(at(spans[0].outside_keys), "ALTER TABLE DEPT ADD FK SITE;\n");
        // EMP is second, and both its keys are inline, so its span of cycle keys is empty.
        EXPECT_EQ(at(spans[1].cycle_keys), "");

        std::string again;
        InMemory deferred_comments, deferred_indexes;
        InstallScript install(
            "shop", "sqlserver", order, source.comments_preamble(),
            [&again](std::string_view piece) { again += piece; }, deferred_comments,
            deferred_indexes);
        // The second writer gets slices of the first script alone; the source is asked only for
        // the preamble again. These pieces need no key places, as the added keys already come
        // split into cycle and outside ones.
        for (const PieceSpans& s : spans) {
            install.add(PieceTexts{at(s.create_table), at(s.cycle_keys), at(s.comments),
                                   at(s.indexes), at(s.outside_keys)});
        }
        install.finish();
        EXPECT_EQ(again, text);
        // Equal spans mean that the rebuilt script can itself serve the next rebuild.
        EXPECT_TRUE(install.spans() == spans);
    }
}

TEST(InstallScript, LeavesOutEmptySectionsAndThePreambleWithoutComments) {
    // B is listed first but needs A, so A is created first and no key has to be added later. Both
    // key sections then vanish, headings included.
    const std::vector<TableNode> tables = {{"B", {"A"}}, {"A", {}}};
    FakeSource source(tables, "DECLARE @schema sysname = SCHEMA_NAME();\n", false);
    EXPECT_EQ(
        script("p", "postgres", tables, source),
        R"(-- Install script of the project "p" for postgres, written by morvane. Run it on an empty schema.
-- Tables: 2. Foreign keys added after the tables to close cycles: 0. Foreign keys to tables outside the project: 0.

CREATE TABLE A ( );
CREATE TABLE B ( FK A );

CREATE INDEX IX_A ON A(ID);
CREATE INDEX IX_B ON B(ID);
)");
}

// A raw line break in the name would end the SQL comment and leave DROP TABLE x; as a statement of
// its own. The newline, the carriage return, U+0085, U+2028, the invalid byte FF and the control
// byte 01 each become one U+FFFD, while the valid two-byte letter at the end is kept.
TEST(InstallScript, KeepsTheProjectNameOnItsCommentLine) {
    const std::vector<TableNode> tables;
    FakeSource source(tables, "");
    const std::string text =
        script("a\nDROP TABLE x;\r\xc2\x85\xe2\x80\xa8\xff\x01\xc3\xa9", "oracle", tables, source);
    // The expected literal is split before DROP because D is a hex digit and would otherwise be
    // read as part of the escape \xbd.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "-- Install script of the project \"a\xef\xbf\xbd"
              "DROP TABLE x;\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9\" "
              "for oracle, written by morvane. Run it on an empty schema.\n");
}

TEST(InstallScript, RefusesPiecesThatDoNotMatchTheKeys) {
    struct Short {
        TablePieces table(std::size_t, const std::vector<KeyPlace>&) {
            // Returns no added keys, although GHOST is outside the project and so its key needs
            // one statement of its own. The writer must throw rather than write a script that
            // lacks the key.
            return {"CREATE TABLE A ();\n", {}, "", ""};
        }
        std::string comments_preamble() const { return ""; }
    } source;
    const std::vector<TableNode> tables = {{"A", {"GHOST"}}};
    EXPECT_THROW_MSG(script("p", "postgres", tables, source), Error,
                     "the statements of a table do not match its foreign keys");
}

}  // namespace
}  // namespace morvane::schema
