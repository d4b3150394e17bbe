#include "app/src/database/sqlite.h"

#include "app/src/database/encoding.h"

#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string_view>
#include <utility>

namespace database {

namespace {

Error engine_error(sqlite3* connection) {
    return Error { connection ? sqlite3_errmsg(connection) : "out of memory" };
}

// A connection that was let go (the program holds its database file alone, and cannot open it again yet) is asked
// for nothing: SQLite takes no null connection.
const Error not_open { "the database is not open" };

// Stored bytes as one safe line: printable ASCII kept, every other byte as \xHH, and no more than a screenful.
std::string printable(std::string_view text) {
    constexpr std::size_t limit = 200;
    constexpr char hex[] = "0123456789abcdef";
    std::string line;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            line += c;
            continue;
        }
        line.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
    }
    if (text.size() > limit)
        line += "...";
    return line;
}

} // namespace

Value value_of(bool value) {
    return std::int64_t { value ? 1 : 0 };
}
Value value_of(std::int16_t value) {
    return std::int64_t { value };
}
Value value_of(std::int32_t value) {
    return std::int64_t { value };
}
Value value_of(std::int64_t value) {
    return value;
}
Value value_of(std::string value) {
    return value;
}
Value value_of(shared::Timestamp value) {
    return timestamp_text(value);
}
Value value_of(shared::Day value) {
    return shared::day_text(value);
}

// Row

Error Row::null_error(int index) const {
    const char* name = sqlite3_column_name(statement, index);
    return Error { std::string("Unexpected NULL in column ") + (name ? name : "?") };
}

// Each column is fetched with one call into SQLite, which takes the connection's mutex; its type, text, length
// and number are then read from the fetched value without it. Listing every task spent a third of its time on
// column calls and copies. The value is SQLite's own unprotected one, safe because a connection is used by one
// thread at a time. Timestamps and days are decoded from SQLite's buffer without a copy.
sqlite3_value* Row::value(int index) const {
    return sqlite3_column_value(statement, index);
}

Result<std::optional<std::string_view>> Row::raw() {
    auto* fetched = value(take());
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(fetched));
    if (!bytes) {
        if (sqlite3_value_type(fetched) == SQLITE_NULL)
            return std::optional<std::string_view> {};
        return Error { "Out of memory reading a text column" };
    }
    return std::optional(std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(fetched))));
}

Result<std::string_view> Row::raw_required() {
    const int index = column;
    auto value = raw();
    if (!value)
        return value.error();
    if (!*value)
        return null_error(index);
    return **value;
}

Result<std::optional<std::string>> Row::optional_text() {
    auto value = raw();
    if (!value)
        return value.error();
    if (!*value)
        return std::optional<std::string> {};
    return std::optional<std::string>(std::string(**value));
}

Result<std::string> Row::text() {
    auto value = raw_required();
    if (!value)
        return value.error();
    return std::string(*value);
}

Result<std::int64_t> Row::bigint() {
    const int index = take();
    auto* fetched = value(index);
    switch (sqlite3_value_type(fetched)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_value_int64(fetched));
    case SQLITE_NULL:
        return null_error(index);
    default:
        return Error { "Invalid integer " + raw_text(index) };
    }
}

Result<std::int32_t> Row::integer() {
    auto value = bigint();
    if (!value)
        return value.error();
    return static_cast<std::int32_t>(*value);
}

Result<std::int16_t> Row::smallint() {
    auto value = integer();
    if (!value)
        return value.error();
    return static_cast<std::int16_t>(*value);
}

Result<bool> Row::boolean() {
    auto value = bigint();
    if (!value)
        return value.error();
    return *value != 0;
}

Result<shared::Timestamp> Row::timestamp() {
    auto value = raw_required();
    if (!value)
        return value.error();
    return parse_timestamp(*value);
}

Result<std::optional<shared::Timestamp>> Row::optional_timestamp() {
    auto value = raw();
    if (!value)
        return value.error();
    if (!*value)
        return std::optional<shared::Timestamp> {};
    auto time = parse_timestamp(**value);
    if (!time)
        return time.error();
    return std::optional(*time);
}

Result<shared::Day> Row::day() {
    auto value = raw_required();
    if (!value)
        return value.error();
    return parse_date(*value);
}

Result<std::optional<shared::Day>> Row::optional_day() {
    auto value = raw();
    if (!value)
        return value.error();
    if (!*value)
        return std::optional<shared::Day> {};
    auto day = parse_date(**value);
    if (!day)
        return day.error();
    return std::optional(*day);
}

std::string Row::raw_text(int index) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    if (!bytes)
        return "NULL";
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// Statement

void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* connection, sqlite3_stmt* statement)
    : connection(connection)
    , statement(statement) {
}

Result<void> Statement::bind(const std::vector<Value>& values) {
    sqlite3_stmt* handle = statement.get();
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
    const int expected = sqlite3_bind_parameter_count(handle);
    if (static_cast<std::size_t>(expected) != values.size())
        return Error { "Wrong number of parameters: the statement has " + std::to_string(expected) + ", "
            + std::to_string(values.size()) + " given" };
    for (int i = 0; i < expected; ++i) {
        const Value& value = values[static_cast<std::size_t>(i)];
        int code = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            code = sqlite3_bind_int64(handle, i + 1, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            // Bound in place: the values outlive every step of this use, and the next use binds again.
            code = sqlite3_bind_text64(handle, i + 1, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        else
            code = sqlite3_bind_null(handle, i + 1);
        if (code != SQLITE_OK)
            return engine_error(connection);
    }
    return {};
}

Result<bool> Statement::step() {
    const int code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return engine_error(connection);
}

void Statement::reset() {
    sqlite3_reset(statement.get());
}

// Connection

void Connection::Close::operator()(sqlite3* connection) const {
    // The log folded back into the file and emptied, so that the file alone is whole after a clean close even
    // while another connection keeps the log open; without waiting: a reader or writer elsewhere keeps it for later.
    int left = 0;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, -1, &left);
    if (!left) {
        sqlite3_busy_timeout(connection, 0);
        sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    sqlite3_close_v2(connection);
}

Connection::Connection(sqlite3* connection, std::shared_ptr<const manager::Holding> held)
    : connection(connection, Close { std::move(held) }) {
}

Result<Connection> Connection::open(const std::string& path, int flags, std::shared_ptr<const manager::Holding> held) {
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    Connection opened(handle, std::move(held));
    if (code != SQLITE_OK) {
        if (!handle)
            return Error { sqlite3_errstr(code) };
        // "unable to open database file" alone does not say why.
        std::string text = sqlite3_errmsg(handle);
        if (const int system = sqlite3_system_errno(handle))
            text += " (" + std::string(std::strerror(system)) + ")";
        return Error { text };
    }
    sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
    // SQLite's temporary files (a sort's spill, a statement's journal, TEMP tables) would go to the system's
    // temporary folder, which other users can write; they stay in memory instead.
    if (sqlite3_exec(handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Error { sqlite3_errmsg(handle) };
    return opened;
}

Result<void> Connection::batch(const std::string& sql) {
    if (!connection)
        return not_open;
    char* message = nullptr;
    if (sqlite3_exec(connection.get(), sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    Error error { message ? message : sqlite3_errmsg(connection.get()) };
    sqlite3_free(message);
    return error;
}

Result<Statement*> Connection::acquire(const Query& query, std::optional<Statement>& owned) {
    std::string key;
    if (query.cache != Cache::none) {
        key = query.cache == Cache::kind ? std::string(query.name) : query.sql;
        if (auto found = cache.find(key); found != cache.end())
            return &found->second;
    }
    if (!connection)
        return not_open;
    sqlite3_stmt* handle = nullptr;
    const int code = sqlite3_prepare_v3(connection.get(), query.sql.c_str(), static_cast<int>(query.sql.size()),
        query.cache == Cache::none ? 0 : SQLITE_PREPARE_PERSISTENT, &handle, nullptr);
    Statement prepared(connection.get(), handle);
    if (code != SQLITE_OK)
        return engine_error(connection.get());
    if (!handle)
        return Error { "Empty statement " + std::string(query.name) };
    if (query.cache == Cache::none)
        return &owned.emplace(std::move(prepared));
    return &cache.emplace(std::move(key), std::move(prepared)).first->second;
}

const Written::Table* Written::table(const std::string& name) const {
    const auto found = tables.find(name);
    return found == tables.end() ? nullptr : &found->second;
}

bool Written::touched(const std::string& name) const {
    return deleted || elsewhere || table(name);
}

void Written::add(Written later) {
    for (auto& [name, rows] : later.tables) {
        auto& table = tables[name];
        table.full = table.full || rows.full;
        if (table.full)
            table.rows = {};
        else
            table.rows.insert(table.rows.end(), rows.rows.begin(), rows.rows.end());
    }
    deleted = deleted || later.deleted;
    elsewhere = elsewhere || later.elsewhere;
}

void Connection::defer_checkpoints(int pages, std::function<void()> due) {
    checkpoints = std::make_unique<Checkpoints>(Checkpoints { pages, std::move(due) });
    // Takes the place of SQLite's own checkpoint after a commit, which is a hook of the same kind.
    sqlite3_wal_hook(
        connection.get(),
        [](void* target, sqlite3*, const char*, int pages) {
            auto& checkpoints = *static_cast<Checkpoints*>(target);
            if (pages >= checkpoints.pages && !checkpoints.pending) {
                checkpoints.pending = true;
                checkpoints.due();
            }
            return SQLITE_OK;
        },
        checkpoints.get());
}

Result<void> Connection::checkpoint() {
    if (checkpoints)
        checkpoints->pending = false;
    if (!connection)
        return not_open;
    if (sqlite3_wal_checkpoint_v2(connection.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return engine_error(connection.get());
    return {};
}

Result<bool> Connection::fold() {
    if (!connection)
        return not_open;
    // Without waiting: the caller looks again soon, and a reader elsewhere may keep its snapshot for long.
    sqlite3_busy_timeout(connection.get(), 0);
    const int folded
        = sqlite3_wal_checkpoint_v2(connection.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(connection.get(), static_cast<int>(busy_timeout.count()));
    if (folded == SQLITE_BUSY)
        return false;
    if (folded != SQLITE_OK)
        return engine_error(connection.get());
    return true;
}

void Connection::leave_journal() {
    if (!connection)
        return;
    // Without a checkpoint at the close SQLite neither takes the file's lock for one nor removes the log and index.
    sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Connection::watch(std::size_t limit, Written unread) {
    log = std::make_unique<Log>();
    log->limit = limit;
    for (auto& [name, table] : unread.tables)
        if (table.rows.size() > limit)
            table = { {}, true };
    log->written = std::move(unread);
    if (auto version = data_version())
        log->data_version = *version;
    sqlite3_update_hook(
        connection.get(),
        [](void* target, int operation, const char* database, const char* table, sqlite3_int64 rowid) {
            auto& log = *static_cast<Log*>(target);
            // Temporary tables are nobody's rows.
            if (std::string_view(database) != "main")
                return;
            if (operation == SQLITE_DELETE)
                log.written.deleted = true;
            auto& written = log.written.tables[table];
            if (written.full)
                return;
            if (written.rows.size() >= log.limit) {
                written.full = true;
                written.rows = {};
                return;
            }
            written.rows.push_back(rowid);
        },
        log.get());
}

Result<Written> Connection::take_written() {
    // Unwatched, nothing can be told apart.
    if (!log)
        return Written { .elsewhere = true };
    Written written = std::exchange(log->written, Written {});
    auto version = data_version();
    if (!version)
        return version.error();
    written.elsewhere = written.elsewhere || *version != log->data_version;
    log->data_version = *version;
    return written;
}

Result<std::int64_t> Connection::data_version() {
    static const Query query { "data_version_pragma", "PRAGMA data_version" };
    return number(query);
}

Result<std::int64_t> Connection::number(const Query& query, const std::vector<Value>& values) {
    std::int64_t number = 0;
    auto read = load(query, values, [&](Row& row) -> Result<void> {
        auto value = row.bigint();
        if (!value)
            return value.error();
        number = *value;
        return {};
    });
    if (!read)
        return read.error();
    return number;
}

void Connection::skipped(std::string_view table, std::string_view id, const Error& reason) {
    std::string key;
    key.append(table).append(1, '\0').append(id).append(1, '\0').append(reason.message);
    if (!named.insert(std::move(key)).second)
        return;
    std::fprintf(stderr, "Skipped unreadable %s row %s: %s\n", std::string(table).c_str(), printable(id).c_str(),
        printable(reason.message).c_str());
}

Result<std::int64_t> Connection::execute(const Query& query, const std::vector<Value>& values) {
    // The same preparation, binding and stepping as a load whose rows are ignored.
    auto done = load(query, values, [](Row&) { return Result<void> {}; });
    if (!done)
        return done.error();
    return static_cast<std::int64_t>(sqlite3_changes64(connection.get()));
}

} // namespace database
