// The reply of POST "/sync" as the worker reads it: JSON to wire records, merged into a real database, read back,
// and pushed again. The JSON may be followed by a NUL byte and a plan of the rows stored before the cycle: for each
// received row, whether a row with its id (or a neighbouring id) is stored, older, as old as or newer than it, dirty
// or not, edited after it was collected for the push, and damaged so that it does not decode (before the push, or
// while it travels). The merge must hold to its rules for conflicts: a received row replaces a stored one only when
// it is newer, a pushed row is marked clean only when it has not changed since, and a stored row that does not
// decode is never replaced. Every received row that is stored reads back and is pushed again unchanged.

#include "fuzz/fuzz.h"
#include "fuzz/memory_database.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/models/routine_sync.h"
#include "app/src/sync/cycle.h"
#include "shared/json.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

namespace statements = database::statements;
using database::Connection;
using shared::Timestamp;

// The plan after the reply, read a choice at a time; a choice past its end is 0 (nothing stored, nothing done).
struct Plan {
    std::string_view bytes;

    int pick(int count) {
        if (bytes.empty())
            return 0;
        const int choice = static_cast<unsigned char>(bytes.front()) % count;
        bytes.remove_prefix(1);
        return choice;
    }
};

// How a stored row is damaged: one column that does not decode. The dirty flag and `updated_at` are what the
// merge's statements match and compare; `deleted` is neither.
enum class Damage { none, deleted, dirty, updated_at };

// A row's columns as stored, each with its storage class, by column name; empty when no row has the id.
using Raw = std::map<std::string, std::string>;

Raw raw(Connection& db, std::string_view table, const std::string& id) {
    const auto sql = "SELECT * FROM " + std::string(table) + " WHERE id = ?";
    sqlite3_stmt* statement = nullptr;
    fuzz::require(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK,
        "a stored row can be read as it is");
    sqlite3_bind_text(statement, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    Raw columns;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            columns[sqlite3_column_name(statement, i)] = std::to_string(sqlite3_column_type(statement, i)) + ':'
                + (text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))) : "");
        }
    }
    sqlite3_finalize(statement);
    return columns;
}

void damage(Connection& db, std::string_view table, const std::string& id, Damage kind) {
    // A text in a BOOLEAN column; a time that is no date and sorts before every stored time, so that a comparison
    // of the texts alone would let any received row replace it.
    static const char* const set[] = { "", "deleted = 'x'", "dirty = 'x'", "updated_at = '0000-00-00 00:00:00'" };
    const auto sql = "UPDATE " + std::string(table) + " SET " + set[static_cast<int>(kind)] + " WHERE id = ?";
    fuzz::require(bool(db.execute({ "damage", sql, database::Cache::none }, { database::value_of(id) })),
        "a stored row is damaged");
}

// The stored time moved by `step`, where it stays within the range.
Timestamp moved(Timestamp time, std::chrono::nanoseconds step) {
    return shared::representable(time + step) ? time + step : time;
}

// One synced table: its statements, the conversion of its received rows, and its shares of a push and a reply.
template <class S, class W> struct Table {
    using Stored = S;
    using Wire = W;
    database::Result<std::int64_t> (*replace)(Connection&, const S&);
    database::Result<std::vector<S>> (*dirty)(Connection&);
    bool (*mark_all_dirty)(Connection&);
    S (*convert)(const W&);
    std::vector<S> app::sync::Pushed::*pushed;
    std::vector<W> shared::sync::Changes::*changes;
};

const Table<models::Goal, shared::sync::Goal> goals { statements::goal_replace, statements::dirty_goals_query,
    [](Connection& db) { return bool(statements::goals_dirty_update(db)); }, models::Goal::from,
    &app::sync::Pushed::goals, &shared::sync::Changes::goals };
const Table<models::Task, shared::sync::Task> tasks { statements::task_replace, statements::dirty_tasks_query,
    [](Connection& db) { return bool(statements::tasks_dirty_update(db)); }, models::Task::from,
    &app::sync::Pushed::tasks, &shared::sync::Changes::tasks };
const Table<models::Entry, shared::sync::Entry> entries { statements::entry_replace, statements::dirty_entries_query,
    [](Connection& db) { return bool(statements::entries_dirty_update(db)); }, models::Entry::from,
    &app::sync::Pushed::entries, &shared::sync::Changes::entries };
const Table<models::Routine, shared::sync::Routine> routines { statements::routine_replace,
    database::manager::routines::dirty,
    [](Connection& db) { return bool(database::manager::routines::mark_all_dirty(db)); }, models::from,
    &app::sync::Pushed::routines, &shared::sync::Changes::routines };

// One table through a cycle: the rows stored as planned, and beside them what the rules say each must become.
template <class Synced> class Rows {
public:
    using Stored = typename Synced::Stored;
    using Wire = typename Synced::Wire;
    static constexpr auto table = database::table_of<Stored>;

    explicit Rows(const Synced& synced)
        : synced(synced) { }

    // What is stored before the cycle, planned from the received rows, and stored but for the later changes.
    void plan(Plan& plan, const shared::sync::Changes& changes) {
        using std::chrono::nanoseconds;
        using std::chrono::seconds;
        static const nanoseconds ages[] = { -seconds(1), -nanoseconds(1), {}, nanoseconds(1), seconds(1) };
        for (const auto& row : changes.*synced.changes) {
            const int relation = plan.pick(7);
            if (relation == 0)
                continue;
            Planned planned;
            planned.row.record = synced.convert(row);
            auto& stored = planned.row.record;
            if (relation == 6)
                stored.id.back() = stored.id.back() == '0' ? '1' : '0';
            else
                stored.updated_at = moved(stored.updated_at, ages[relation - 1]);
            stored.deleted = !stored.deleted;
            stored.dirty = plan.pick(2) == 1;
            planned.damage = static_cast<Damage>(plan.pick(4));
            planned.late = plan.pick(2) == 1;
            static const nanoseconds edits[] = { {}, nanoseconds(1), seconds(1), -seconds(1) };
            planned.edit = edits[plan.pick(4)];
            planned_rows.insert_or_assign(stored.id, planned);
        }
    }

    void store(Connection& db) {
        for (auto& [id, planned] : planned_rows) {
            fuzz::require(bool(synced.replace(db, planned.row.record)), "a planned row is stored");
            if (planned.damage != Damage::none && !planned.late)
                damage(db, table, id, planned.damage);
        }
    }

    // After the collection for the push: edits and damage while the rows travel, then the rows as stored.
    void change(Connection& db) {
        for (auto& [id, planned] : planned_rows) {
            auto& row = planned.row;
            const bool decodes = planned.damage == Damage::none || planned.late;
            if (decodes && planned.edit != std::chrono::nanoseconds {}) {
                row.record.updated_at = moved(row.record.updated_at, planned.edit);
                row.record.deleted = !row.record.deleted;
                row.record.dirty = true;
                fuzz::require(bool(synced.replace(db, row.record)), "an edited row is stored");
            }
            if (planned.damage != Damage::none && planned.late)
                damage(db, table, id, planned.damage);
            row.damage = planned.damage;
            if (row.damage != Damage::none)
                row.raw = raw(db, table, id);
            expected.insert_or_assign(id, row);
        }
    }

    // The merge by its rules: the pushed rows marked clean where they did not change, then the received rows
    // stored where they are new or newer than a row that decodes.
    void merge(const app::sync::Pushed& pushed, const shared::sync::Changes& changes) {
        for (const auto& row : pushed.*synced.pushed) {
            auto found = expected.find(row.id);
            if (found == expected.end())
                continue;
            auto& now = found->second;
            if (now.damage == Damage::updated_at || now.record.updated_at != row.updated_at)
                continue;
            now.record.dirty = false;
            if (now.damage == Damage::dirty)
                now.damage = Damage::none;
            else if (now.damage == Damage::deleted)
                now.raw["dirty"] = std::to_string(SQLITE_INTEGER) + ":0";
        }
        for (const auto& row : changes.*synced.changes) {
            Expected came { synced.convert(row), Damage::none, row, {} };
            auto [found, inserted] = expected.try_emplace(came.record.id, came);
            auto& now = found->second;
            if (!inserted && now.damage == Damage::none && now.record.updated_at < came.record.updated_at)
                now = came;
        }
    }

    // The table after the merge, to its last row. Marks every row dirty to read them all.
    void check(Connection& db) {
        for (const auto& [id, row] : expected)
            if (row.damage != Damage::none)
                fuzz::require(raw(db, table, id) == row.raw, "a stored row that does not decode is never replaced");

        auto dirty = synced.dirty(db);
        fuzz::require(bool(dirty), "the dirty rows are read");
        std::size_t dirty_expected = 0;
        for (const auto& [id, row] : expected)
            dirty_expected += row.damage == Damage::none && row.record.dirty;
        const char* clean = "pushed rows are marked clean only when they have not changed since";
        fuzz::require(dirty->size() == dirty_expected, clean);
        for (const auto& row : *dirty) {
            const auto found = expected.find(row.id);
            fuzz::require(
                found != expected.end() && found->second.damage == Damage::none && found->second.record.dirty, clean);
            fuzz::require(found->second.record == row, "a received row replaces a stored one only when it is newer");
        }

        // Marking a row dirty makes one whose dirty flag did not decode whole again.
        fuzz::require(synced.mark_all_dirty(db), "every row is marked dirty");
        auto all = synced.dirty(db);
        fuzz::require(bool(all), "every row is read");
        readable.clear();
        for (const auto& [id, row] : expected) {
            if (row.damage != Damage::none && row.damage != Damage::dirty)
                continue;
            auto record = row.record;
            record.dirty = true;
            readable.emplace(id, Expected { record, Damage::none, row.wire, {} });
        }
        fuzz::require(all->size() == readable.size(), "every stored row that decodes reads back");
        for (const auto& row : *all) {
            const auto found = readable.find(row.id);
            fuzz::require(found != readable.end() && found->second.record == row,
                "a received row replaces a stored one only when it is newer, and reads back unchanged");
        }
    }

    // Every row that decodes is pushed again, and a received one exactly as it was received, but for a routine's
    // weekday set of 0, which is stored as the bit of its weekday (none for a weekday outside 0..6), and its variants,
    // which are stored as one text. A routine falls on a day or not, whatever its weekday and rule.
    void pushed_again(const shared::sync::Changes& changes) const {
        const auto& pushed = changes.*synced.changes;
        fuzz::require(pushed.size() == readable.size(), "every stored row is pushed");
        for (const auto& row : pushed) {
            const auto found = readable.find(shared::uuid_text(row.id));
            fuzz::require(found != readable.end(), "every stored row is pushed");
            if (!found->second.wire)
                continue;
            auto received = *found->second.wire;
            if constexpr (std::is_same_v<Stored, models::Routine>) {
                if (received.weekdays == 0)
                    received.weekdays = models::weekday_bit(received.weekday);
                // The variants travel as lines of one text: an empty last one and a CR before a line break do not.
                fuzz::require(models::from(received).variants == found->second.record.variants,
                    "received variants are stored joined");
                received.variants = row.variants;
                const shared::Day monday = date::year(2026) / 12 / 14;
                for (int day = 0; day < 7; ++day)
                    (void)found->second.record.on(date::sys_days(monday) + date::days(day));
            }
            fuzz::require(received == row, "received rows are pushed as received");
        }
    }

private:
    struct Expected {
        Stored record;
        Damage damage = Damage::none;
        std::optional<Wire> wire; // the received row it was stored from
        Raw raw; // a damaged row's columns as stored
    };
    struct Planned {
        Expected row;
        Damage damage = Damage::none;
        bool late = false; // damaged after the collection for the push
        std::chrono::nanoseconds edit {}; // edited after the collection, `updated_at` moved by this much
    };

    const Synced& synced;
    std::map<std::string, Planned> planned_rows;
    std::map<std::string, Expected> expected;
    std::map<std::string, Expected> readable;
};

void check(const shared::sync::SyncResponse& reply, Plan plan) {
    namespace preferences = database::manager::preferences;
    auto& db = fuzz::memory_database();
    const auto& changes = reply.changes;
    Rows stored_goals(goals);
    Rows stored_tasks(tasks);
    Rows stored_entries(entries);
    Rows stored_routines(routines);
    const auto each = [&](auto&& step) {
        step(stored_goals);
        step(stored_tasks);
        step(stored_entries);
        step(stored_routines);
    };

    each([&](auto& rows) { rows.plan(plan, changes); });
    each([&](auto& rows) { rows.store(db); });
    auto collected = app::sync::collect(db, 0);
    fuzz::require(bool(collected), "stored rows are collected for a push");
    auto& pushed = collected->pushed;
    each([&](auto& rows) { rows.change(db); });
    each([&](auto& rows) { rows.merge(pushed, changes); });

    const Timestamp now { std::chrono::seconds(1'710'000'000) };
    auto merged = app::sync::merge(db, pushed, reply, now);
    fuzz::require(bool(merged), "a reply that decodes is merged");

    auto cursor = preferences::get(db, "cursor");
    fuzz::require(cursor && *cursor && preferences::cursor(**cursor) && *preferences::cursor(**cursor) == reply.cursor,
        "the cursor reads back unchanged");
    auto synced = preferences::get(db, "synced_at");
    fuzz::require(synced && *synced && preferences::synced_at(**synced) && *preferences::synced_at(**synced) == now,
        "the time of the sync reads back unchanged");

    each([&](auto& rows) { rows.check(db); });

    // Every stored row can be pushed again, and the push reads as it was written.
    auto again = app::sync::collect(db, reply.cursor);
    fuzz::require(bool(again), "stored rows are collected for a push");
    const auto& request = again->request;
    each([&](auto& rows) { rows.pushed_again(request.changes); });
    auto read = shared::from_json<shared::sync::SyncRequest>(shared::to_json(request));
    fuzz::require(read && *read == request, "a push reads as it was written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // JSON holds no NUL byte: what follows the first one is the plan.
    const auto input = fuzz::text(data, size);
    const auto end = std::min(input.find('\0'), input.size());
    auto reply = shared::from_json<shared::sync::SyncResponse>(input.substr(0, end));
    if (!reply)
        return 0;
    auto again = shared::from_json<shared::sync::SyncResponse>(shared::to_json(*reply));
    fuzz::require(again && *again == *reply, "a reply reads as it is written");

    auto& db = fuzz::memory_database();
    fuzz::require(bool(db.batch("BEGIN")), "a transaction begins");
    check(*reply, Plan { input.substr(std::min(end + 1, input.size())) });
    fuzz::require(bool(db.batch("ROLLBACK")), "the transaction rolls back");
    return 0;
}
