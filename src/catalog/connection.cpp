/*
 * Runs SQL on a PostgreSQL server through libpq functions that are looked up at run time into one
 * table, filled on first use and shared by the connections. query() and execute() send their text
 * and hand the raw result to take_rows(), which either throws Error or wraps it in a Rows that
 * frees it later. query_together() builds on both: it opens a transaction here, exports its
 * snapshot, spreads the queries over further connections that adopt it, and commits once the
 * results are in place.
 */
#include "catalog/connection.hpp"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <algorithm>
#include <optional>
#include <string>

#include "error.hpp"
#include "parallel/ordered.hpp"

namespace morvane::catalog {

namespace {

// The functions of libpq that the module calls, looked up in the shared library once.
struct Libpq {
    // decltype takes the signature from libpq-fe.h without referring to the symbol, so the program
    // needs no link to libpq. A new function needs a field here and a bind() in load().
    decltype(&PQconnectdbParams) connectdb_params = nullptr;
    decltype(&PQstatus) status = nullptr;
    decltype(&PQerrorMessage) error_message = nullptr;
    decltype(&PQfinish) finish = nullptr;
    decltype(&PQuser) user = nullptr;
    decltype(&PQhost) host = nullptr;
    decltype(&PQport) port = nullptr;
    decltype(&PQdb) db = nullptr;
    decltype(&PQexecParams) exec_params = nullptr;
    decltype(&PQexec) exec = nullptr;
    decltype(&PQresultStatus) result_status = nullptr;
    decltype(&PQresultErrorMessage) result_error_message = nullptr;
    decltype(&PQntuples) ntuples = nullptr;
    decltype(&PQnfields) nfields = nullptr;
    decltype(&PQgetvalue) getvalue = nullptr;
    decltype(&PQgetlength) getlength = nullptr;
    decltype(&PQclear) clear = nullptr;
};

constexpr const char* k_library = "libpq.so.5";

// The pointer's type comes from the field passed in, but nothing checks that `name` belongs to
// that field: a wrong pair compiles and calls the wrong function.
template <class Function>
void bind(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr) {
        throw Error(std::string("the PostgreSQL client library ") + k_library + " has no " + name +
                    "; install a newer libpq5");
    }
}

Libpq load() {
    // Never closed: the functions are used until the program ends.
    void* library = ::dlopen(k_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror() clears its message when read, so one call serves both the null test and the
        // text.
        const char* reason = ::dlerror();
        throw Error(std::string("cannot load the PostgreSQL client library ") + k_library + ": " +
                    (reason != nullptr ? reason : "unknown reason") +
                    "; install the package libpq5");
    }
    // bind() throws at the first missing name, so a table that is returned has no null pointer and
    // callers need not test for one.
    Libpq l;
    bind(library, l.connectdb_params, "PQconnectdbParams");
    bind(library, l.status, "PQstatus");
    bind(library, l.error_message, "PQerrorMessage");
    bind(library, l.finish, "PQfinish");
    bind(library, l.user, "PQuser");
    bind(library, l.host, "PQhost");
    bind(library, l.port, "PQport");
    bind(library, l.db, "PQdb");
    bind(library, l.exec_params, "PQexecParams");
    bind(library, l.exec, "PQexec");
    bind(library, l.result_status, "PQresultStatus");
    bind(library, l.result_error_message, "PQresultErrorMessage");
    bind(library, l.ntuples, "PQntuples");
    bind(library, l.nfields, "PQnfields");
    bind(library, l.getvalue, "PQgetvalue");
    bind(library, l.getlength, "PQgetlength");
    bind(library, l.clear, "PQclear");
    return l;
}

const Libpq& libpq() {
    // The language lets one thread initialize this while others wait, which query_together's
    // shares may rely on. When load() throws, nothing is kept and the next call tries again.
    static const Libpq l = load();
    return l;
}

PGconn* handle(void* connection) {
    return static_cast<PGconn*>(connection);
}

// libpq's message on one line: it ends in a line feed and may hold several lines (a notice from
// the server, one line per address it tried).
std::string one_line(std::string_view message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.remove_suffix(1);
    std::string out;
    // Set after a line feed to drop the indentation of the next line: "a\n\tb\n" loses its last
    // line feed above and becomes "a; b".
    bool line_start = false;
    for (char c : message) {
        if (c == '\n') {
            out += "; ";
            line_start = true;
        } else if (!(line_start && (c == ' ' || c == '\t'))) {
            out += c;
            line_start = false;
        }
    }
    return out;
}

// "the database shop as ada on host db.example.com, port 5432", from what the connection tried,
// defaults filled in by libpq: never the password. Empty parts are left out, as when the target
// itself could not be read.
std::string target_of(PGconn* connection) {
    const Libpq& l = libpq();
    // A std::string must not be built from a null pointer; null becomes empty, which the tests
    // below leave out.
    const auto part = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    const std::string db = part(l.db(connection));
    const std::string user = part(l.user(connection));
    const std::string host = part(l.host(connection));
    const std::string port = part(l.port(connection));
    std::string out = "the database";
    if (!db.empty())
        out += " " + db;
    if (!user.empty())
        out += " as " + user;
    if (!host.empty())
        out += " on host " + host;
    if (!port.empty())
        out += (host.empty() ? " on port " : ", port ") + port;
    return out;
}

}  // namespace

Connection::Connection(std::string_view target) {
    const Libpq& l = libpq();
    const std::string dbname(target);
    // The target is expanded as a connection string or URI in the place of dbname; the text comes
    // back as UTF-8 whatever the database's encoding.
    const char* const keywords[] = {"dbname", "client_encoding", "fallback_application_name",
                                    nullptr};
    // In the order of the keywords. libpq lets a later entry win, so UTF8 overrides a
    // client_encoding in the target, while the fallback name gives way to an application_name set
    // elsewhere.
    const char* const values[] = {dbname.c_str(), "UTF8", "morvane", nullptr};
    PGconn* connection = l.connectdb_params(keywords, values, 1);
    if (connection == nullptr)
        throw Error("cannot connect to a database: libpq is out of memory");
    if (l.status(connection) != CONNECTION_OK) {
        // The message is built before finish(), which frees the text and the parts it is made of.
        // finish() has to be called here because no destructor runs for a constructor that throws.
        const std::string message = "cannot connect to " + target_of(connection) + ": " +
                                    one_line(l.error_message(connection));
        l.finish(connection);
        throw Error(message);
    }
    m_connection = connection;
    m_target = target;
}

Connection::~Connection() {
    libpq().finish(handle(m_connection));
}

std::string Connection::name() const {
    const char* db = libpq().db(handle(m_connection));
    return db != nullptr ? db : "";
}

std::string Connection::describe() const {
    return target_of(handle(m_connection));
}

Rows Connection::query(std::string_view sql, std::span<const std::string> parameters) {
    const Libpq& l = libpq();
    // Pointers into `parameters`, which must stay unchanged until exec_params returns.
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& p : parameters)
        values.push_back(p.c_str());
    const std::string statement(sql);
    ++m_round_trips;
    // The null types leave the server to infer them, null lengths and formats mean null-terminated
    // text, and the last 0 asks for text results, which Rows relies on.
    return take_rows(l.exec_params(handle(m_connection), statement.c_str(),
                                   static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0));
}

Rows Connection::execute(std::string_view sql) {
    const std::string statement(sql);
    ++m_round_trips;
    return take_rows(libpq().exec(handle(m_connection), statement.c_str()));
}

std::vector<Rows> Connection::query_together(std::span<const std::string_view> queries,
                                             std::span<const std::string> parameters,
                                             unsigned connections) {
    // At least one connection, at most one per query: with 8 queries, 20 becomes 8 and 0 becomes
    // 1. So each further share has a query to run, and one without rows can only mean a failed
    // connection.
    connections = std::max(1u, std::min<unsigned>(connections, queries.size()));
    // Others can adopt the exported snapshot only while this transaction is open, so COMMIT has to
    // wait until the end.
    const Rows exported =
        execute("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; SELECT pg_export_snapshot()");
    if (exported.empty())
        throw Error("the server exported no snapshot of the catalog");
    const std::string snapshot(exported[0][0]);
    struct Share {
        std::vector<Rows> rows;  // of its queries, in order; empty when it could not connect
        std::size_t round_trips = 0;
    };
    std::vector<Rows> out(queries.size());
    std::vector<unsigned> left;  // the shares that this connection takes over
    // Runs every connections-th query from `share` on: of 8 queries on 3 connections, share 1 runs
    // 1, 4 and 7.
    const auto run = [&](Connection& c, unsigned share) {
        std::vector<Rows> rows;
        for (std::size_t q = share; q < queries.size(); q += connections)
            rows.push_back(c.query(queries[q], parameters));
        return rows;
    };
    parallel::for_each_ordered(
        connections, connections,
        [&](std::size_t share) {
            Share s;
            // Share 0 alone uses this connection here, as a PGconn must not serve two threads at
            // once. Its round_trips stays 0 because query() has already counted them in
            // m_round_trips.
            if (share == 0) {
                s.rows = run(*this, 0);
                return s;
            }
            std::optional<Connection> further;
            // Only connecting is guarded: an error in a query on a connection that was made still
            // reaches the caller.
            try {
                further.emplace(m_target);
            } catch (const Error&) {
                return s;
            }
            // The snapshot has to be set before the transaction's first query, and SET takes no
            // bound parameters, so the id is put into the text.
            further->execute(
                "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; SET TRANSACTION SNAPSHOT '" +
                snapshot + "'");
            // The connection closes when the share returns, which ends its transaction without a
            // COMMIT; the rows stay readable, since a PGresult does not depend on its PGconn.
            s.rows = run(*further, static_cast<unsigned>(share));
            s.round_trips = further->round_trips();
            return s;
        },
        [&](std::size_t share, Share s) {
            if (share != 0 && s.rows.empty()) {
                left.push_back(static_cast<unsigned>(share));
                return;
            }
            m_round_trips += s.round_trips;
            // Undoes the split in run(): the k-th result of a share belongs to query share + k *
            // connections, so with 3 connections share 1's k = 2 is query 7.
            for (std::size_t q = share, k = 0; q < queries.size(); q += connections, ++k)
                out[q] = std::move(s.rows[k]);
        });
    // Runs after the parallel part, when this connection is free again, and before COMMIT, so
    // these queries still read the same snapshot.
    for (unsigned share : left) {
        std::vector<Rows> rows = run(*this, share);
        for (std::size_t q = share, k = 0; q < queries.size(); q += connections, ++k)
            out[q] = std::move(rows[k]);
    }
    execute("COMMIT");
    return out;
}

Rows Connection::take_rows(void* result_pointer) {
    const Libpq& l = libpq();
    PGresult* result = static_cast<PGresult*>(result_pointer);
    // Without a result there is no message in it, so the reason comes from the connection.
    if (result == nullptr)
        throw Error("the query failed: " + one_line(l.error_message(handle(m_connection))));
    // COMMAND_OK is what a statement without rows, such as COMMIT, gives; it becomes an empty
    // Rows.
    if (l.result_status(result) != PGRES_TUPLES_OK && l.result_status(result) != PGRES_COMMAND_OK) {
        // Copied before clear(), which frees the text with the result.
        const std::string message = one_line(l.result_error_message(result));
        l.clear(result);
        throw Error("a query of the catalog failed on " + describe() + ": " + message);
    }
    return Rows(result);
}

// A shared_ptr<void> cannot know how to free a PGresult, hence the deleter.
Rows::Rows(void* result)
    : m_result(result, [](void* r) { libpq().clear(static_cast<PGresult*>(r)); }),
      m_size(static_cast<std::size_t>(libpq().ntuples(static_cast<PGresult*>(result)))) {}

// The Row points to its Rows object, which must still exist here; the returned view lasts as long
// as some copy of that Rows holds the result.
std::string_view Rows::Row::operator[](std::size_t column) const {
    const Libpq& l = libpq();
    PGresult* result = static_cast<PGresult*>(m_rows->m_result.get());
    const int field = static_cast<int>(column);
    if (field >= l.nfields(result))
        throw Error("the catalog gave fewer columns than asked for");
    // A null cell has length 0, so it reads as an empty view, the same as an empty text.
    return {l.getvalue(result, m_row, field),
            static_cast<std::size_t>(l.getlength(result, m_row, field))};
}

}  // namespace morvane::catalog
