#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::catalog {

// The rows of a query's result, each cell as text; a null cell is empty.
using Rows = std::vector<std::vector<std::string>>;

// An open connection to a PostgreSQL server through libpq. libpq is loaded from the shared library
// libpq.so.5 the first time a connection is made, so that the program starts without the dozen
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

    // How many round trips the queries took so far.
    std::size_t round_trips() const { return m_round_trips; }

    // The name of the database it reached.
    std::string name() const;

    // What the connection reached, for messages: "the database shop as ada on host
    // /run/postgresql, port 5432".
    std::string describe() const;

  private:
    void* m_connection = nullptr;  // PGconn
    std::size_t m_round_trips = 0;
};

}  // namespace morvane::catalog
