// The storage layer beside bare SQLite loops that do the same reads and writes: the floor each path is
// measured against, the least a program on the C API must do for the same result. A floor opens its connection
// as `database::manager::open` does (same flags, page cache and journal), prepares one statement once and runs
// its writes in one committed transaction.

#include "app/src/database/encoding.h"
#include "app/src/database/manager.h"
#include "app/src/database/migrations.h"
#include "app/src/database/statements.h"
#include "bench/folder.h"
#include "bench/generate.h"

#include <optional>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Both `pull` and `pull_floor` ask `bench::received_tasks` for this many rows, so the two sides
// carry the same load.
constexpr std::size_t received_count = 10'000;

// The static local is built on first use and shared by every benchmark, so all database files of a
// run go into one folder.
bench::Folder& folder() {
    static bench::Folder instance { "brindlow-bench" };
    return instance;
}

// Generated once and then only read. `main` calls this before any benchmark runs, so generating
// the data never falls inside a timed section.
const bench::Data& data() {
    static const bench::Data made = bench::make();
    return made;
}

// Turns a failed result into an exception. Nothing here catches it, so a failed step ends the run
// instead of leaving a time for work that was not done.
void check(const database::Result<void>& result) {
    if (!result)
        throw std::runtime_error(result.error().message);
}

// The ten-year data set, migrated and filled once; each benchmark works on a copy of it.
const fs::path& heavy() {
    // The lambda runs on the first call only, and `db` is gone when it returns, so no copy is
    // taken while this connection is still in use. If it throws, the static stays unset and the
    // next call tries again.
    static const fs::path file = [] {
        const fs::path path = folder().path() / "heavy.sqlite";
        auto db = database::manager::open(path.string());
        if (!db)
            throw std::runtime_error(db.error().message);
        check(bench::fill(*db, data()));
        return path;
    }();
    return file;
}

// The first call also builds the data set through `heavy()`, which is slow. Callers therefore call
// this before their timing loop or while the clock is paused.
fs::path copy_of_heavy(const std::string& name) {
    const fs::path target = folder().path() / name;
    bench::copy_database(heavy(), target);
    return target;
}

// Unwraps the result or throws, then moves the connection out, so the caller is its sole owner and
// decides when it is destroyed.
database::Connection open(const fs::path& path) {
    auto db = database::manager::open(path.string());
    if (!db)
        throw std::runtime_error(db.error().message);
    return std::move(*db);
}

// Bare SQLite

struct Bare {
    sqlite3* db = nullptr;

    explicit Bare(const fs::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        // SQLite reads a negative `cache_size` as an amount in KiB and a positive one as a number
        // of pages, hence the minus sign.
        exec("PRAGMA cache_size = -" + std::to_string(database::manager::cache_kib));
        exec("PRAGMA journal_mode = WAL");
        // Unlike WAL mode, which is recorded in the database file, `synchronous` belongs to the
        // connection and has to be set at each open.
        exec("PRAGMA synchronous = " + std::string(database::manager::synchronous));
    }
    // Callers finalize their statements first. `sqlite3_close_v2` would otherwise put off the real
    // close until the last statement is gone.
    ~Bare() { sqlite3_close_v2(db); }
    // The struct owns the raw handle; a copy would close it a second time.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    void exec(const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }

    // The caller owns the returned statement and must finalize it. Only the first statement in
    // `sql` is compiled, since no tail pointer is passed; use `exec` for scripts.
    sqlite3_stmt* prepare(const std::string& sql, unsigned flags = 0) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), flags, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return statement;
    }
};

// The migration runner's work with the C API: bookkeeping table, recorded versions, then each pending
// migration in a transaction of its own.
void bare_migrate(Bare& bare) {
    // Table names cannot be bound as parameters, so this one is joined into the SQL text.
    const std::string table(database::migrations::table);
    bare.exec("CREATE TABLE IF NOT EXISTS " + table
        + " (version VARCHAR(50) PRIMARY KEY NOT NULL, run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)");
    // Versions are read into memory up front, so the loop below needs no query per migration and
    // the SELECT is finished before the first BEGIN.
    std::set<std::string> recorded;
    sqlite3_stmt* versions = bare.prepare("SELECT version FROM " + table);
    while (sqlite3_step(versions) == SQLITE_ROW)
        recorded.emplace(reinterpret_cast<const char*>(sqlite3_column_text(versions, 0)));
    sqlite3_finalize(versions);
    for (const auto& migration : database::migrations::all()) {
        const std::string version = database::migrations::version(migration.name);
        // When every version is already recorded, the loop ends without opening a transaction.
        // That is the path `open_migrated_floor` repeats.
        if (recorded.contains(version))
            continue;
        // The schema change and its version row share one transaction, so both are stored or
        // neither is. A version recorded without its change would be skipped at every later open.
        bare.exec("BEGIN");
        bare.exec(std::string(migration.up));
        sqlite3_stmt* record = bare.prepare("INSERT INTO " + table + " (version) VALUES (?)");
        // `SQLITE_STATIC` makes SQLite keep the pointer without copying, so `version` must live
        // until the statement has run. `run_on` is left to its column default.
        sqlite3_bind_text(record, 1, version.c_str(), static_cast<int>(version.size()), SQLITE_STATIC);
        if (sqlite3_step(record) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(bare.db));
        sqlite3_finalize(record);
        bare.exec("COMMIT");
    }
}

// The canonical TIMESTAMP text only: "YYYY-MM-DD HH:MM:SS" and an optional fraction.
shared::Timestamp bare_timestamp(const char* t, int size) {
    // Reads `count` decimal digits starting at offset `at`, with no check that they are digits.
    // For "2024-03-09 ...", n(5, 2) reads '0' and '3' and gives 3.
    auto n = [t](int at, int count) {
        int value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + (t[at + i] - '0');
        return value;
    };
    const date::year_month_day day { date::year(n(0, 4)), date::month(static_cast<unsigned>(n(5, 2))),
        date::day(static_cast<unsigned>(n(8, 2))) };
    std::int64_t nanos = 0;
    int digits = 0;
    // The text up to the seconds takes offsets 0 to 18 and the point is at 19, so the fraction
    // starts at 20. Without one, `size` is 19 and the loop does not run. Digits after the ninth
    // are ignored.
    for (int at = 20; at < size && digits < 9; ++at, ++digits)
        nanos = nanos * 10 + (t[at] - '0');
    // Scales the digits read up to nanoseconds. For ".25" the loop above leaves 25 with two
    // digits, and seven more multiplications by ten give 250,000,000.
    for (; digits < 9; ++digits)
        nanos *= 10;
    return shared::Timestamp(date::sys_days(day)) + std::chrono::hours(n(11, 2)) + std::chrono::minutes(n(14, 2))
        + std::chrono::seconds(n(17, 2)) + std::chrono::nanoseconds(nanos);
}

// The length comes from SQLite instead of a search for the terminator. The column must not be
// NULL, since `sqlite3_column_text` then returns a null pointer; callers test nullable columns
// first.
std::string bare_text(sqlite3_stmt* s, int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
        static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// Parses straight from SQLite's buffer without a string in between. The view is used up within
// this expression, before a later step or reset can invalidate the buffer. The text must hold a
// valid day, because the result is dereferenced directly.
shared::Day bare_day(sqlite3_stmt* s, int column) {
    return *shared::parse_day(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
        static_cast<std::size_t>(sqlite3_column_bytes(s, column))));
}

// The column order is a contract with `bare_all_tasks`, which reads by index from 0 (`id`) to 13
// (`dirty`). Change both together. There is no WHERE, so rows marked deleted are listed too.
constexpr const char* all_tasks_sql = "SELECT tasks.id, tasks.goal_id, tasks.routine_id, tasks.title, "
                                      "tasks.description, tasks.day, tasks.due, tasks.due_early, tasks.due_moved, "
                                      "tasks.position, tasks.completed_at, tasks.updated_at, tasks.deleted, "
                                      "tasks.dirty FROM tasks";

// Runs a statement prepared by the caller and leaves it reset, so one compiled statement serves
// every iteration. `noinline` keeps the row loop a function of its own instead of merging it into
// the benchmark.
[[gnu::noinline]] std::vector<models::Task> bare_all_tasks(sqlite3_stmt* s) {
    std::vector<models::Task> tasks;
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        // A new object for each row, so an optional left unset for a NULL column cannot carry over
        // a value from the row before.
        models::Task task;
        task.id = bare_text(s, 0);
        task.goal_id = bare_text(s, 1);
        // The type is tested before the text is read: NULL leaves the optional empty, while any
        // text, even an empty one, sets it.
        if (sqlite3_column_type(s, 2) != SQLITE_NULL)
            task.routine_id = bare_text(s, 2);
        task.title = bare_text(s, 3);
        task.description = bare_text(s, 4);
        task.day = bare_day(s, 5);
        if (sqlite3_column_type(s, 6) != SQLITE_NULL)
            task.due = bare_day(s, 6);
        task.due_early = sqlite3_column_int64(s, 7) != 0;
        task.due_moved = sqlite3_column_int64(s, 8) != 0;
        task.position = sqlite3_column_int(s, 9);
        if (sqlite3_column_type(s, 10) != SQLITE_NULL)
            task.completed_at = bare_timestamp(
                reinterpret_cast<const char*>(sqlite3_column_text(s, 10)), sqlite3_column_bytes(s, 10));
        task.updated_at
            = bare_timestamp(reinterpret_cast<const char*>(sqlite3_column_text(s, 11)), sqlite3_column_bytes(s, 11));
        task.deleted = sqlite3_column_int64(s, 12) != 0;
        task.dirty = sqlite3_column_int64(s, 13) != 0;
        tasks.push_back(std::move(task));
    }
    sqlite3_reset(s);
    return tasks;
}

// The received tasks stored in one committed transaction by one prepared upsert: a new row is inserted, a stored
// one overwritten when the received copy is newer, absent optional values bound as NULL.
void bare_pull(Bare& bare, const std::vector<models::Task>& tasks) {
    // IMMEDIATE takes the write lock here, not at the first insert, so contention would show
    // before any row is processed.
    bare.exec("BEGIN IMMEDIATE");
    // The comparison is strict, so a stored row with an equal `updated_at` stays as it is, and the
    // step still ends in `SQLITE_DONE`. An overwritten row gets `dirty` 0, while an inserted one
    // keeps the bound value.
    sqlite3_stmt* s = bare.prepare("INSERT INTO tasks (id, goal_id, routine_id, title, description, day, due, due_early,"
                                   " due_moved, position, completed_at, updated_at, deleted, dirty)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET"
                                   " goal_id = excluded.goal_id, routine_id = excluded.routine_id,"
                                   " title = excluded.title, description = excluded.description, day = excluded.day,"
                                   " due = excluded.due, due_early = excluded.due_early,"
                                   " due_moved = excluded.due_moved, position = excluded.position,"
                                   " completed_at = excluded.completed_at, updated_at = excluded.updated_at,"
                                   " deleted = excluded.deleted, dirty = 0"
                                   " WHERE (tasks.updated_at < excluded.updated_at)");
    for (const auto& task : tasks) {
        // These strings are locals of the loop body because the binds below keep pointers into
        // them; they must outlive the step. An empty `due` or `completed` stands for an absent
        // value and is never bound.
        const std::string day = shared::day_text(task.day);
        const std::string due = task.due ? shared::day_text(*task.due) : std::string();
        const std::string completed = task.completed_at ? database::timestamp_text(*task.completed_at) : std::string();
        const std::string updated = database::timestamp_text(task.updated_at);
        // Binds without copying, so never pass a temporary. Parameters count from 1, whereas the
        // result columns read above count from 0.
        const auto text = [s](int at, const std::string& value) {
            sqlite3_bind_text(s, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        };
        text(1, task.id);
        text(2, task.goal_id);
        // Bindings survive `sqlite3_reset`, so an absent value needs an explicit NULL. Without it,
        // this row would be stored with the `routine_id` of an earlier task.
        if (task.routine_id)
            text(3, *task.routine_id);
        else
            sqlite3_bind_null(s, 3);
        text(4, task.title);
        text(5, task.description);
        text(6, day);
        if (task.due)
            text(7, due);
        else
            sqlite3_bind_null(s, 7);
        sqlite3_bind_int64(s, 8, task.due_early);
        sqlite3_bind_int64(s, 9, task.due_moved);
        sqlite3_bind_int64(s, 10, task.position);
        if (task.completed_at)
            text(11, completed);
        else
            sqlite3_bind_null(s, 11);
        text(12, updated);
        sqlite3_bind_int64(s, 13, task.deleted);
        sqlite3_bind_int64(s, 14, task.dirty);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(bare.db));
        // A statement that has been stepped must be reset before it accepts new bindings, so this
        // has to come before the next task.
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    bare.exec("COMMIT");
}

// 1. Opening and migrating

fs::path fresh_path() {
    // Both open_new benchmarks share the counter, so no name comes up twice in a run:
    // "new-1.sqlite", then "new-2.sqlite", and so on.
    static int counter = 0;
    return folder().path() / ("new-" + std::to_string(++counter) + ".sqlite");
}

void open_new(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path path = fresh_path();
        state.ResumeTiming();
        {
            // The inner scope destroys the connection while the clock still runs, so closing
            // counts towards the time, and the file is removed only afterwards.
            auto db = open(path);
            benchmark::DoNotOptimize(db.handle());
        }
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
    }
}

void open_new_floor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path path = fresh_path();
        state.ResumeTiming();
        {
            // `Bare` closes in its destructor at the end of this scope, so the floor's time
            // includes the close just as `open_new` does.
            Bare bare(path);
            bare_migrate(bare);
        }
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
    }
}

void open_migrated(benchmark::State& state) {
    // Copied once before the loop. Each iteration opens and closes the same file, so only opening
    // an existing database is timed.
    const fs::path path = copy_of_heavy("open.sqlite");
    for (auto _ : state) {
        auto db = open(path);
        benchmark::DoNotOptimize(db.handle());
    }
}

void open_migrated_floor(benchmark::State& state) {
    const fs::path path = copy_of_heavy("open.sqlite");
    for (auto _ : state) {
        Bare bare(path);
        bare_migrate(bare);
    }
}

// 2. Listing all tasks

void all_tasks(benchmark::State& state) {
    // Opened outside the loop, so the iterations time the query and the building of the tasks, not
    // the open.
    auto db = open(copy_of_heavy("list.sqlite"));
    for (auto _ : state) {
        auto tasks = database::statements::all_tasks_query(db);
        if (!tasks)
            throw std::runtime_error(tasks.error().message);
        benchmark::DoNotOptimize(tasks->data());
    }
    // Counts one item per generated task in each iteration, which lets the library report tasks
    // per second. The floor uses the same count, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data().tasks.size()));
}

void all_tasks_floor(benchmark::State& state) {
    Bare bare(copy_of_heavy("list.sqlite"));
    // The flag tells SQLite that the statement will be kept and reused for long, so it avoids
    // spending its small lookaside memory on it.
    sqlite3_stmt* statement = bare.prepare(all_tasks_sql, SQLITE_PREPARE_PERSISTENT);
    for (auto _ : state) {
        auto tasks = bare_all_tasks(statement);
        benchmark::DoNotOptimize(tasks.data());
    }
    // Must come before `bare` goes out of scope and closes the connection the statement belongs
    // to.
    sqlite3_finalize(statement);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data().tasks.size()));
}

// 3. Storing received rows in one committed transaction. Each round works on a fresh copy of the data set,
// opened before the clock runs, so every round stores the same rows into the same file.

void pull(benchmark::State& state, bool replacing) {
    const auto received = bench::received_tasks(data(), received_count, replacing, 7);
    for (auto _ : state) {
        state.PauseTiming();
        // Held in an optional so that the connection can be destroyed at a chosen point, with the
        // clock paused, instead of at the end of the loop body.
        std::optional<database::Connection> db = open(copy_of_heavy("pull.sqlite"));
        // The timed call moves its tasks away, so each round needs its own copy, made here off the
        // clock.
        auto tasks = received;
        state.ResumeTiming();
        // The transaction is inside the timed section, matching the BEGIN and COMMIT that
        // `bare_pull` issues itself.
        check(database::transaction(
            *db, [&](database::Connection& c) { return database::manager::tasks::pull(c, std::move(tasks)); }));
        state.PauseTiming();
        // Closes the connection before the next round copies the data set to the same file name.
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(received.size()));
}

void pull_floor(benchmark::State& state, bool replacing) {
    // The arguments match those in `pull`; change them together, or the two sides no longer store
    // the same rows. `bare_pull` only reads them, so no copy per round is needed.
    const auto received = bench::received_tasks(data(), received_count, replacing, 7);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Bare> bare;
        // `Bare` can be neither copied nor moved, so it is built in place inside the optional.
        bare.emplace(copy_of_heavy("pull.sqlite"));
        state.ResumeTiming();
        bare_pull(*bare, received);
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(received.size()));
}

// Registered benchmarks take only the state, so these four wrappers fix the `replacing` flag for
// each pair.
void pull_new(benchmark::State& state) {
    pull(state, false);
}
void pull_new_floor(benchmark::State& state) {
    pull_floor(state, false);
}
void pull_replace(benchmark::State& state) {
    pull(state, true);
}
void pull_replace_floor(benchmark::State& state) {
    pull_floor(state, true);
}

} // namespace

// Names are "{path}/ours" and "{path}/floor"; bench/run pairs them into its table.
BENCHMARK(open_new)->Name("open_new/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(open_new_floor)->Name("open_new/floor")->Unit(benchmark::kMillisecond);
// Both halves of a pair use the same unit, so their times can be compared as printed; this pair
// alone is shown in microseconds.
BENCHMARK(open_migrated)->Name("open_migrated/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(open_migrated_floor)->Name("open_migrated/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(all_tasks)->Name("all_tasks/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(all_tasks_floor)->Name("all_tasks/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(pull_new)->Name("pull_new/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pull_new_floor)->Name("pull_new/floor")->Unit(benchmark::kMillisecond);
BENCHMARK(pull_replace)->Name("pull_replace/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(pull_replace_floor)->Name("pull_replace/floor")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Takes the flags the library knows out of `argv`. Whatever remains is reported by the next
    // call, and the program exits with 1 before any data is generated.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bench::Shape shape;
    // Evaluating these arguments makes the first call to `data()`, so the data set is generated
    // here, ahead of all timing. The text goes into the report header beside the results.
    benchmark::AddCustomContext("data",
        std::to_string(data().tasks.size()) + " tasks, " + std::to_string(data().entries.size()) + " entries, "
            + std::to_string(data().goals.size()) + " goals, " + std::to_string(data().routines.size())
            + " routines; " + std::to_string(shape.years) + " years up to " + shared::day_text(shape.today));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
