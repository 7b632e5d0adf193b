#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::catalog {

// The rows of a query's result, each cell as text (a null cell empty), read in place from
// libpq's result, which the last copy of a Rows frees: a catalog of many tables is hundreds of
// thousands of cells, which copies would each allocate.
class Rows {
  public:
    class Row {
      public:
        std::string_view operator[](std::size_t column) const;

      private:
        friend class Rows;
        Row(const Rows* rows, int row) : m_rows(rows), m_row(row) {}
        const Rows* m_rows;
        int m_row;
    };
    class Iterator {
      public:
        Row operator*() const { return (*m_rows)[m_row]; }
        Iterator& operator++() {
            ++m_row;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

      private:
        friend class Rows;
        Iterator(const Rows* rows, std::size_t row) : m_rows(rows), m_row(row) {}
        const Rows* m_rows;
        std::size_t m_row;
    };

    Rows() = default;
    // Takes over `result`, a PGresult.
    explicit Rows(void* result);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Row operator[](std::size_t row) const { return Row(this, static_cast<int>(row)); }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, m_size); }

  private:
    std::shared_ptr<void> m_result;
    std::size_t m_size = 0;
};

// An open connection to a PostgreSQL server through libpq. libpq is loaded from the shared library
// libpq.so.5 the first time a connection is made, so that the program starts without the 24
// libraries it brings along (TLS, Kerberos, LDAP) for every command that never connects.
class Connection {
  public:
    // Connects to `target`, a libpq connection string ("host=... dbname=...") or URI
    // ("postgresql://user@host:5432/shop"); what it leaves out comes from libpq's environment
    // variables and defaults, a password from PGPASSWORD, the password file or the target itself.
    // Throws Error when libpq cannot be loaded, and when the connection fails: "cannot connect to
    // the database shop as ada on host db.example.com, port 5432: <libpq's reason>". No message
    // of this class holds the password or the target as written, which may hold it.
    explicit Connection(std::string_view target);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement, `parameters` bound as text to $1, $2, ..., in one round trip to the
    // server, and returns its rows. Throws Error with the server's message when it fails.
    Rows query(std::string_view sql, std::span<const std::string> parameters = {});

    // Runs each of `queries` with `parameters` and returns their rows in order, on `connections`
    // connections at once: this one and connections - 1 more to the same target, query i on
    // connection i % connections. All of them read in one snapshot, this connection's, exported
    // to the others: a transaction on each, begun (with the snapshot taken or set) in one round
    // trip and on this connection ended in one more. A further connection that cannot be made
    // leaves its queries to this one. Throws Error as query() does.
    std::vector<Rows> query_together(std::span<const std::string_view> queries,
                                     std::span<const std::string> parameters, unsigned connections);

    // How many round trips the queries took so far, those of the further connections of
    // query_together included.
    std::size_t round_trips() const { return m_round_trips; }

    // The name of the database it reached.
    std::string name() const;

    // What the connection reached, for messages: "the database shop as ada on host
    // /run/postgresql, port 5432".
    std::string describe() const;

  private:
    // Runs `sql`, which may hold several statements and takes no parameters, in one round trip;
    // the rows of the last statement.
    Rows execute(std::string_view sql);
    // The rows of a PGresult, which it frees; throws Error with the server's message when the
    // statement failed.
    Rows take_rows(void* result);

    void* m_connection = nullptr;  // PGconn
    // The target as given, for the further connections of query_together; never shown.
    std::string m_target;
    std::size_t m_round_trips = 0;
};

}  // namespace morvane::catalog
