// One sync exchange on the ten-year data set against the stand-in server on loopback: 10,000 dirty tasks go
// up, 10,000 newer versions of them come back. Measured whole and by part: collect, writing the request JSON,
// the round trip, reading the reply JSON and the merge transaction.

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"
#include "app/src/sync/client.h"
#include "app/src/sync/cycle.h"
#include "bench/folder.h"
#include "bench/generate.h"
#include "shared/json.h"
#include "tests/sync/server.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

// A body that travels as it is: the round trip without our JSON on either side.
struct Raw {
    std::string text;
};

// Appends the text with no quoting or escaping, so a Raw must already hold complete JSON when it
// is used as a request body.
void write_json(std::string& out, const Raw& record) { out += record.text; }

} // namespace bench

// Copies the view into a string of its own and accepts every text, JSON or not; neither the error
// nor the left-out list is written to.
template <>
std::optional<bench::Raw> shared::from_json<bench::Raw>(
    std::string_view text, std::string*, std::vector<shared::LeftOut>*) {
    return bench::Raw { std::string(text) };
}

namespace {

namespace fs = std::filesystem;
namespace sync = app::sync;

constexpr std::size_t exchanged = 10'000;
const std::string email = "bench@example.org";

void check(const database::Result<void>& result) {
    if (!result)
        throw std::runtime_error(result.error().message);
}

// Takes the outcome by value so that its result can be moved out, which spares a copy of a reply
// with 10,000 tasks.
template <class T> T check(sync::Outcome<T> outcome) {
    if (!outcome)
        throw std::runtime_error("sync failed: " + sync::debug_text(outcome.error()));
    return std::move(outcome).value();
}

database::Connection open(const fs::path& path) {
    auto db = database::manager::open(path.string());
    if (!db)
        throw std::runtime_error(db.error().message);
    return std::move(*db);
}

// Noon UTC on 15 March 2027, fixed so that every merge is given the same time whenever the
// benchmark runs.
shared::Timestamp now() { return date::sys_days(date::year { 2027 } / 3 / 15) + std::chrono::hours(12); }

// Meant for a query with one non-null number: the callback runs once per row, a later row would
// overwrite an earlier one, and no row at all leaves 0.
std::size_t count(database::Connection& db, const char* sql) {
    std::size_t result = 0;
    auto take = [](void* out, int, char** values, char**) {
        *static_cast<std::size_t*>(out) = std::stoul(values[0]);
        // Any other value would make sqlite3_exec stop and report an error.
        return 0;
    };
    if (sqlite3_exec(db.handle(), sql, take, &result, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.handle()));
    return result;
}

// Everything the exchanges share, made once: the data set with exactly the replaced tasks dirty, its database
// file, the stand-in server holding the newer versions, and one request and reply of each form.
struct World {
    // Declared before the two paths because their initialisers call folder.path().
    bench::Folder folder { "brindlow-sync-bench" };
    fs::path heavy = folder.path() / "heavy.sqlite";
    fs::path work = folder.path() / "work.sqlite";
    sync_test::Server server;
    shared::auth::Tokens tokens;
    shared::sync::SyncRequest request;
    sync::Pushed pushed;
    std::string request_json;
    std::string reply_json;
    shared::sync::SyncResponse reply;

    World() {
        bench::Data data = bench::make();
        const auto newer = bench::received_tasks(data, exchanged, true, 11);
        // Repeated ids collapse here, so the later check for exactly 10,000 dirty tasks also fails
        // if the newer versions share an id.
        std::set<std::string> replaced;
        for (const auto& task : newer)
            replaced.insert(task.id);
        // Only the tasks the server has newer versions of are dirty, so the push and the pull are 10,000 each.
        for (auto& goal : data.goals)
            goal.dirty = false;
        for (auto& entry : data.entries)
            entry.dirty = false;
        for (auto& routine : data.routines)
            routine.dirty = false;
        for (auto& task : data.tasks)
            task.dirty = replaced.count(task.id) > 0;
        {
            // The block ends this connection before fresh() copies the file it has filled.
            auto db = open(heavy);
            check(bench::fill(db, data));
        }

        server.add_user(email, "correct horse");
        // Must come before the first client(), which hands these tokens to the client it makes.
        tokens = server.session_for(email);
        shared::sync::SyncRequest seed;
        for (const auto& task : newer)
            if (auto wire = shared::sync::from(task))
                seed.changes.tasks.push_back(std::move(*wire));
        // A task that does not convert is skipped in the loop above, so the shortfall shows up
        // only in this count.
        if (seed.changes.tasks.size() != exchanged)
            throw std::runtime_error("received tasks do not convert to wire records");
        auto seeding = client();
        // Gives the server the newer versions before the measured request is first sent; its reply
        // is not needed.
        check(sync::exchange(seeding, seed));

        auto db = fresh();
        auto collected = database::transaction(db, [](auto& c) { return sync::collect(c, 0); });
        if (!collected)
            throw std::runtime_error(collected.error().message);
        if (collected->request.changes.tasks.size() != exchanged)
            throw std::runtime_error("unexpected number of dirty tasks");
        request = std::move(collected->request);
        // Kept from the same collect as the request, since the merge takes it together with the
        // reply to that request.
        pushed = std::move(collected->pushed);
        request_json = shared::to_json(request);
        auto raw = client();
        const auto body = request_json_raw();
        // The same request goes out twice: first raw, to record the reply's text for the wire and
        // read benchmarks, then typed, to get the decoded reply for the merge benchmark.
        reply_json = check(raw.call<bench::Raw>("POST", "/sync", &body)).text;
        reply = check(sync::exchange(raw, request));
        if (reply.changes.tasks.size() != exchanged)
            throw std::runtime_error("unexpected number of received tasks");

        // The merge must store every received row and leave nothing dirty, or it would measure less work.
        check(database::transaction(db, [&](auto& c) { return sync::merge(c, pushed, reply, now()); }));
        if (count(db, "SELECT count(*) FROM tasks WHERE title LIKE '% (edited)'") != exchanged
            || count(db, "SELECT count(*) FROM tasks WHERE dirty") != 0)
            throw std::runtime_error("the merge did not store the received rows");
    }

    bench::Raw request_json_raw() const { return bench::Raw { request_json }; }

    // Every caller gets a client of its own, already holding the session's tokens, so no benchmark
    // starts by signing in.
    sync::Client client() {
        sync::Client made(server.base(), tokens.refresh_token);
        made.keep(tokens);
        return made;
    }

    // A copy of the filled file, as it was before any exchange.
    database::Connection fresh() {
        // Every call copies over the same work file, so the connection from the previous call must
        // be gone by then; the benchmarks ensure this by declaring it inside the loop body.
        bench::copy_database(heavy, work);
        return open(work);
    }
};

// Built on first use by whichever benchmark runs first, before its timed loop, and then shared by
// the rest. A check that throws in the constructor therefore ends the run before anything is
// measured.
World& world() {
    static World instance;
    return instance;
}

// A loopback server that answers every POST with the stand-in's recorded reply: the transport alone.
class Echo {
public:
    explicit Echo(std::string reply)
        : reply(std::move(reply)) {
        // The handler captures this, so an Echo has to stay where it was constructed for as long
        // as it serves.
        http.Post(".*", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(this->reply, "application/json");
        });
        // Binding happens before the thread starts, so the port is already known when base() is
        // called.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // Waits until the server is listening, so that neither the first request nor the
        // destructor's stop() can come too early.
        while (!http.is_running())
            std::this_thread::yield();
    }
    ~Echo() {
        // Stopping makes listen_after_bind() return; without it the join would wait forever, and
        // destroying a thread that was not joined would terminate the program.
        http.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    std::string reply;
    httplib::Server http;
    int port = 0;
    std::thread thread;
};

// The copying and opening of the database are left out of the time; the transaction is in it, and
// so is closing the connection at the end of each pass.
void collect(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = w.fresh();
        state.ResumeTiming();
        auto collected = database::transaction(db, [](auto& c) { return sync::collect(c, 0); });
        if (!collected)
            throw std::runtime_error(collected.error().message);
        benchmark::DoNotOptimize(collected->request.changes.tasks.data());
    }
}

void write(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        auto text = shared::to_json(w.request);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(w.request_json.size());
}

// The stand-in's own reading, storing and answering included.
void round_trip(benchmark::State& state) {
    auto& w = world();
    auto client = w.client();
    const auto body = w.request_json_raw();
    for (auto _ : state) {
        auto reply = check(client.call<bench::Raw>("POST", "/sync", &body));
        benchmark::DoNotOptimize(reply.text.data());
    }
}

void wire(benchmark::State& state) {
    auto& w = world();
    Echo echo(w.reply_json);
    sync::Client client(echo.base());
    // Echo looks at no part of the request, so any token will do here.
    client.access_token = "bench";
    const auto body = w.request_json_raw();
    for (auto _ : state) {
        auto reply = check(client.call<bench::Raw>("POST", "/sync", &body));
        benchmark::DoNotOptimize(reply.text.data());
    }
    // Both directions added together, unlike the counters of write and read, which give the size
    // of one body.
    state.counters["bytes"] = static_cast<double>(w.request_json.size() + w.reply_json.size());
}

void read(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        auto reply = shared::from_json<shared::sync::SyncResponse>(w.reply_json);
        if (!reply)
            throw std::runtime_error("the reply does not decode");
        benchmark::DoNotOptimize(reply->changes.tasks.data());
    }
    state.counters["bytes"] = static_cast<double>(w.reply_json.size());
}

// Needs a fresh copy for each pass: a merge stores the received rows and clears the dirty marks,
// so a second one on the same file would find its work already done.
void merge(benchmark::State& state) {
    auto& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = w.fresh();
        state.ResumeTiming();
        check(database::transaction(db, [&](auto& c) { return sync::merge(c, w.pushed, w.reply, now()); }));
    }
}

// One cycle as the engine runs it: collect, exchange, merge.
void whole(benchmark::State& state) {
    auto& w = world();
    auto client = w.client();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = w.fresh();
        state.ResumeTiming();
        auto collected = database::transaction(db, [](auto& c) { return sync::collect(c, 0); });
        if (!collected)
            throw std::runtime_error(collected.error().message);
        auto reply = check(sync::exchange(client, collected->request));
        check(database::transaction(db, [&](auto& c) { return sync::merge(c, collected->pushed, reply, now()); }));
    }
}

// Wall-clock time is used because the servers answer on other threads, whose work the CPU time of
// the benchmark's own thread would leave out.
void setup(benchmark::internal::Benchmark* bench) { bench->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK(collect)->Name("sync/collect")->Apply(setup);
BENCHMARK(write)->Name("sync/write_json")->Apply(setup);
BENCHMARK(wire)->Name("sync/wire")->Apply(setup);
BENCHMARK(round_trip)->Name("sync/round_trip")->Apply(setup);
BENCHMARK(read)->Name("sync/read_json")->Apply(setup);
BENCHMARK(merge)->Name("sync/merge")->Apply(setup);
BENCHMARK(whole)->Name("sync/exchange")->Apply(setup);

} // namespace

// Stands outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
