#pragma once

// A thin RAII layer over the SQLite C API: one connection with its statement cache, positional binding,
// rows decoded column by column, and transactions whose errors go back to the caller.

#include "app/src/database/result.h"
#include "shared/values.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace database {

namespace manager {
class Holding;
}

// How long a statement waits for a lock that another program holds (a backup tool, the sqlite3 shell) before
// it fails with "database is locked".
inline constexpr std::chrono::milliseconds busy_timeout { 5000 };

// A bound parameter: NULL, an integer or a text. Every other value is encoded to one of these first.
using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

Value value_of(bool value);
Value value_of(std::int16_t value);
Value value_of(std::int32_t value);
Value value_of(std::int64_t value);
Value value_of(std::string value);
Value value_of(shared::Timestamp value); // the canonical TIMESTAMP text
Value value_of(shared::Day value); // the DATE text

// Where a prepared statement is kept between uses.
enum class Cache {
    kind, // cached under the statement's name
    text, // cached under its SQL text (statements whose text varies with absent optional values)
    none, // prepared and finalised at each use
};

// One statement of the catalogue: its name, its SQL text and how it is cached.
struct Query {
    std::string_view name;
    std::string sql;
    Cache cache = Cache::kind;
};

// One result row, read column by column from the first; each read decodes by the column's declared type.
class Row {
public:
    explicit Row(sqlite3_stmt* statement)
        : statement(statement) { }

    Result<std::string> text();
    Result<std::optional<std::string>> optional_text();
    // The integer columns hold integers only: a text or a real there fails with "Invalid integer {value}".
    Result<std::int32_t> integer(); // INTEGER: read as 32 bits
    Result<std::int16_t> smallint(); // SMALLINT: read as 32 bits, cut to 16
    Result<std::int64_t> bigint(); // COUNT(*) and other 64-bit results
    Result<bool> boolean(); // BOOLEAN: any non-zero integer is true
    Result<shared::Timestamp> timestamp();
    Result<std::optional<shared::Timestamp>> optional_timestamp();
    Result<shared::Day> day();
    Result<std::optional<shared::Day>> optional_day();

    // A column's bytes as they are, "NULL" for NULL: for naming a row that does not decode.
    std::string raw_text(int index) const;

private:
    Error null_error(int index) const;
    sqlite3_value* value(int index) const;
    // The next column's text without a copy, or none for NULL; valid until the next step.
    Result<std::optional<std::string_view>> raw();
    Result<std::string_view> raw_required();
    int take() { return column++; }

    sqlite3_stmt* statement;
    int column = 0;
};

// A prepared statement, finalised when destroyed.
class Statement {
public:
    Statement(sqlite3* connection, sqlite3_stmt* statement);

    // Resets the statement, clears old bindings and binds `values` by position; their number must match. Texts are
    // bound without a copy: `values` must stay as they are until the statement is reset.
    Result<void> bind(const std::vector<Value>& values);
    // One step: true when a row is ready, false when done.
    Result<bool> step();
    void reset();
    sqlite3_stmt* handle() const { return statement.get(); }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };

    sqlite3* connection;
    std::unique_ptr<sqlite3_stmt, Finalize> statement;
};

// The rows written through one connection since the last look, as SQLite reports them: rowids per table (a
// table's list stops at the watch's limit and is then marked full), and whether a row was deleted or another
// connection has committed meanwhile. A row replaced under the same key arrives as an insert of a new rowid.
struct Written {
    struct Table {
        std::vector<std::int64_t> rows;
        bool full = false;
    };
    std::unordered_map<std::string, Table> tables;
    bool deleted = false;
    bool elsewhere = false;

    const Table* table(const std::string& name) const;
    // Some row of the table was written (or the log cannot tell).
    bool touched(const std::string& name) const;
    // Adds what was written later.
    void add(Written later);
};

// The one open database connection, its statement cache and the unreadable rows it has named, which live as
// long as the connection.
class Connection {
public:
    // Opens with SQLite's open call and the given flags; the error is SQLite's text. `held`: the folder that SQLite
    // reaches the file and everything beside it through, kept until the connection has closed.
    static Result<Connection> open(
        const std::string& path, int flags, std::shared_ptr<const manager::Holding> held = {});

    // The folder held for the connection's files; none where they are reached by name.
    const std::shared_ptr<const manager::Holding>& held() const { return connection.get_deleter().held; }

    sqlite3* handle() const { return connection.get(); }

    // Runs one or more statements without parameters (BEGIN, COMMIT, a migration script).
    Result<void> batch(const std::string& sql);

    // Runs a statement to completion; the number of changed rows.
    Result<std::int64_t> execute(const Query& query, const std::vector<Value>& values);

    // Runs a statement and hands each row to `on_row`, which returns Result<void>, or Result<bool> whose false
    // stops the statement early; the first error stops it too.
    template <class F> Result<void> load(const Query& query, const std::vector<Value>& values, F&& on_row);

    // The one integer that a statement reads (a count, a pragma).
    Result<std::int64_t> number(const Query& query, const std::vector<Value>& values = {});

    // How many prepared statements the cache keeps.
    std::size_t cached() const { return cache.size(); }

    // Starts the log of written rows, keeping at most `limit` rowids per table, from `unread`: what the connection it
    // takes the place of had written and nobody had taken yet, where it holds the very rows that one held.
    void watch(std::size_t limit, Written unread = {});
    // The rows written since the watch started or since the last take; the log starts afresh.
    Result<Written> take_written();

    // The owner runs the log's checkpoints at a moment of its choosing instead of inside a commit: after a commit
    // that leaves `pages` or more pages in the log, `due` is called once, until the next checkpoint.
    void defer_checkpoints(int pages, std::function<void()> due);
    // Folds the log back into the file as far as readers elsewhere allow, without waiting for them.
    Result<void> checkpoint();
    // Folds the whole log back into the file and empties it, without waiting: false where a reader elsewhere still
    // needs a part of it.
    Result<bool> fold();
    // Closes, when the time comes, without folding the log and without removing the log and index at their paths:
    // SQLite removes them by name as its last connection closes, and another file may stand there by then.
    void leave_journal();

    // Names a stored row that cannot be read on standard error, once for each table, id and reason:
    // "Skipped unreadable {table} row {id}: {reason}", its bytes shown safely and cut short when long.
    void skipped(std::string_view table, std::string_view id, const Error& reason);

private:
    // Keeps the folder held until the close is done: the close folds the log and removes it with the index.
    struct Close {
        std::shared_ptr<const manager::Holding> held;
        void operator()(sqlite3* connection) const;
    };
    struct Log {
        Written written;
        std::size_t limit = 0;
        std::int64_t data_version = 0;
    };

    struct Checkpoints {
        int pages = 0;
        std::function<void()> due;
        bool pending = false;
    };

    explicit Connection(sqlite3* connection, std::shared_ptr<const manager::Holding> held = {});
    Result<Statement*> acquire(const Query& query, std::optional<Statement>& owned);
    Result<std::int64_t> data_version();

    // Declared before the connection: SQLite's hook points at it until the connection closes.
    std::unique_ptr<Log> log;
    std::unique_ptr<Checkpoints> checkpoints;
    std::unique_ptr<sqlite3, Close> connection;
    // Declared after the connection so that every statement is finalised before it closes.
    std::unordered_map<std::string, Statement> cache;
    std::unordered_set<std::string> named;
};

// Resets a statement when a use of it ends, so a cached SELECT holds no lock between uses.
class Use {
public:
    explicit Use(Statement& statement)
        : statement(statement) { }
    ~Use() { statement.reset(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Statement& statement;
};

template <class F> Result<void> Connection::load(const Query& query, const std::vector<Value>& values, F&& on_row) {
    std::optional<Statement> owned;
    auto statement = acquire(query, owned);
    if (!statement)
        return statement.error();
    Use use(**statement);
    if (auto bound = (*statement)->bind(values); !bound)
        return bound.error();
    for (;;) {
        auto more = (*statement)->step();
        if (!more)
            return more.error();
        if (!*more)
            return {};
        Row row((*statement)->handle());
        auto taken = on_row(row);
        if (!taken)
            return taken.error();
        if constexpr (std::is_same_v<decltype(taken), Result<bool>>)
            if (!*taken)
                return {};
    }
}

// Runs `work(connection)` between BEGIN and COMMIT; when it or COMMIT fails, rolls back and returns the error.
// The write lock is taken at BEGIN: there a lock held by another program is waited for, while a transaction that
// has read first gets "database is locked" at once when it meets one on its first write.
template <class F> auto transaction(Connection& connection, F&& work) -> decltype(work(connection)) {
    if (auto begun = connection.batch("BEGIN IMMEDIATE"); !begun)
        return begun.error();
    auto result = work(connection);
    if (!result) {
        (void)connection.batch("ROLLBACK");
        return result;
    }
    if (auto committed = connection.batch("COMMIT"); !committed) {
        (void)connection.batch("ROLLBACK");
        return committed.error();
    }
    return result;
}

} // namespace database
