#include "app/src/sync/cycle.h"
#include "app/src/sync/engine.h"
#include "tests/sync/server.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

namespace sync = app::sync;
using Kind = sync::TokenChange::Kind;

TEST(SyncWorker, ComparesTheRefreshTokenBeforeAndAfterAJob) {
    struct Case {
        std::optional<std::string> before, after;
        sync::TokenChange expected;
    };
    for (const auto& c : std::vector<Case> {
             { std::nullopt, std::nullopt, {} },
             { "a", "a", {} },
             { "a", std::nullopt, { Kind::removed, "" } },
             { std::nullopt, "b", { Kind::replaced, "b" } },
             { "a", "b", { Kind::replaced, "b" } },
             { "a", "", { Kind::replaced, "" } },
         }) {
        SCOPED_TRACE(c.before.value_or("-") + " to " + c.after.value_or("-"));
        EXPECT_EQ(sync::compare(c.before, c.after), c.expected);
    }
}

// Plays the UI thread: counts the worker's wake-ups and takes what it handed over, storing each change of the
// refresh token where the test looks.
struct Taken {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<sync::TokenChange> stored;
    int completions = 0;
    int wakes = 0;
    bool accept = true;

    sync::Wake wake() {
        return [this] {
            std::lock_guard lock(mutex);
            ++wakes;
            ready.notify_all();
            return accept;
        };
    }
    sync::Store store() {
        return [this](const sync::TokenChange& change) {
            std::lock_guard lock(mutex);
            stored.push_back(change);
        };
    }
    // Takes what is handed over until `count` completions have run.
    void take(sync::Engine& engine, int count) {
        for (int i = 0; i < 10'000; ++i) {
            engine.take(store(), [this](const sync::Completion&) { ++completions; });
            if (completions >= count)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "only " << completions << " of " << count << " completions";
    }
    int wake_count() {
        std::lock_guard lock(mutex);
        return wakes;
    }
    // Waits until the worker has woken the UI thread `count` times.
    bool woken(int count) {
        std::unique_lock lock(mutex);
        return ready.wait_for(lock, std::chrono::seconds(30), [&] { return wakes >= count; });
    }
};

// A job with a completion, so that each shows once taken.
Job job(std::function<void(sync::Client&)> effect) {
    return [effect](sync::Client& client) -> sync::Completion {
        effect(client);
        return [](App&) {};
    };
}

TEST(SyncWorker, RunsJobsInOrderAndReportsEachTokenChange) {
    Taken taken;
    std::vector<int> order;
    {
        sync::Engine engine(sync::Client("https://sync.example.org", "r0"), taken.wake());
        auto step = [&](int n, std::function<void(sync::Client&)> effect) {
            return job([&order, n, effect](sync::Client& client) {
                order.push_back(n); // only the worker touches it
                effect(client);
            });
        };
        ASSERT_TRUE(engine.send(step(1, [](sync::Client&) {})));
        ASSERT_TRUE(engine.send(step(2, [](sync::Client& c) { c.keep({ "a1", "r1" }); })));
        ASSERT_TRUE(engine.send(step(3, [](sync::Client& c) { c.sign_out(); })));
        taken.take(engine, 3);
        EXPECT_EQ(taken.stored, (std::vector<sync::TokenChange> { { Kind::replaced, "r1" }, { Kind::removed, "" } }));
    }
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(SyncWorker, StopsOnceTheEventLoopRefusesAResult) {
    Taken taken;
    taken.accept = false;
    sync::Engine engine(sync::Client("https://sync.example.org"), taken.wake());
    ASSERT_TRUE(engine.send([](sync::Client&) { return sync::Completion(); }));
    ASSERT_TRUE(taken.woken(1));
    // The worker hangs up right after the refused wake-up.
    bool sent = true;
    for (int i = 0; i < 1000 && sent; ++i) {
        sent = engine.send([](sync::Client&) { return sync::Completion(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(sent);
}

// The end of the engine is the end of the worker: an exchange with a server that never answers is cut off, the
// jobs still queued are dropped, and nothing of the worker (its client, its jobs) outlives the engine, so that the
// end of the process never meets the worker inside libcurl.
TEST(SyncWorker, EndsWithTheEngineEvenInTheMiddleOfAnExchange) {
    sync_test::RawServer silent(sync_test::RawServer::Mode::stall);
    Taken taken;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    std::atomic<bool> started = false;
    std::atomic<int> queued_ran = 0;
    {
        sync::Engine engine(sync::Client(silent.base(), "refresh"), taken.wake());
        ASSERT_TRUE(engine.send([held = std::move(held), &started](sync::Client& client) -> sync::Completion {
            started = true;
            client.access_token = "access";
            (void)client.call<sync::Nothing>("GET", "/sessions");
            return {};
        }));
        ASSERT_TRUE(engine.send([&queued_ran](sync::Client&) -> sync::Completion {
            ++queued_ran;
            return {};
        }));
        for (int i = 0; i < 1000 && silent.accepted() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(started);
        ASSERT_EQ(silent.accepted(), 1);
    }
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(queued_ran, 0);
    EXPECT_EQ(taken.wakes, 0);
}

// A server that takes only the last refresh token it issued rotates it while the program is asked to end. Wherever
// the close falls (the answer still held, the answer in but not yet stored, the token stored and the sync under
// way), it waits for the worker and leaves the token the server takes now in the file; nothing is sent with a
// token that the file does not hold.
TEST(SyncWorker, TheCloseKeepsATokenRotatedAtAnyMoment) {
    enum class Moment { before_the_answer, before_the_store, after_the_store };
    struct Case {
        const char* name;
        Moment moment;
    };
    const sync_test::Environment no_proxy("no_proxy", "*");
    for (const auto& c : std::vector<Case> {
             { "before the answer", Moment::before_the_answer },
             { "between the answer and the store", Moment::before_the_store },
             { "after the store", Moment::after_the_store },
         }) {
        SCOPED_TRACE(c.name);
        sync_test::Server server;
        server.add_user("ada@example.org", "correct horse");
        const auto old_token = server.session_for("ada@example.org").refresh_token;
        auto refreshed = std::make_shared<sync_test::Gate>();
        auto synced = std::make_shared<sync_test::Gate>();
        server.hold("POST", "/auth/refresh", refreshed);
        server.hold("POST", "/sync", synced);
        Taken taken;
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = held;
        {
            sync::Engine engine(sync::Client(server.base(), old_token), taken.wake());
            ASSERT_TRUE(engine.send([held = std::move(held)](sync::Client& client) -> sync::Completion {
                (void)sync::exchange(client, shared::sync::SyncRequest {});
                return [](App&) {};
            }));
            ASSERT_TRUE(refreshed->reached());
            std::thread opener;
            switch (c.moment) {
            case Moment::before_the_answer:
                // The answer comes once the close has begun.
                opener = std::thread([&] {
                    while (!engine.closing())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    refreshed->open();
                });
                break;
            case Moment::before_the_store:
                refreshed->open();
                ASSERT_TRUE(taken.woken(1)); // handed over, and nobody takes it
                // Nothing goes out with the new token meanwhile.
                EXPECT_FALSE(synced->reached(std::chrono::milliseconds(300)));
                break;
            case Moment::after_the_store:
                refreshed->open();
                ASSERT_TRUE(taken.woken(1));
                engine.take(taken.store(), [](const sync::Completion&) { });
                ASSERT_EQ(taken.stored.size(), 1u);
                ASSERT_TRUE(synced->reached()); // sent once the token is stored
                break;
            }
            engine.close(taken.store());
            if (opener.joinable())
                opener.join();
        }
        synced->open();
        EXPECT_TRUE(watched.expired()); // the worker ended within the close
        ASSERT_EQ(taken.stored.size(), 1u);
        EXPECT_EQ(taken.stored[0].kind, Kind::replaced);
        EXPECT_TRUE(server.knows_refresh(taken.stored[0].token));
        EXPECT_FALSE(server.knows_refresh(old_token));
        const auto lines = server.lines();
        if (c.moment == Moment::after_the_store)
            EXPECT_EQ(lines, (std::vector<std::string> { "POST /auth/refresh", "POST /sync" }));
        else
            EXPECT_EQ(lines, std::vector<std::string> { "POST /auth/refresh" });
    }
}

// A close during a refresh, against a server that rotates the token as the refresh arrives and takes only the last
// one it issued, and sends its answer's head and then its body a while apart. However the answer is split, no close
// cuts it: the window's close is refused while it comes (the worker wakes the UI thread once it has come, and the
// close then goes on), and the close after the event loop waits for it and says so. Either way the worker has ended
// with the close, and the file holds the token the server takes. A server that sends the head and then nothing keeps
// the close only as long as the exchange's own bound for a stall; one that sends a body that is no record of tokens
// does not keep it; either way the close then tells that the sign-in may be lost.
TEST(SyncWorker, NoCloseCutsARefreshAnswerHoweverItIsSplit) {
    using std::chrono::milliseconds;
    enum class Close { window, after_the_loop };
    struct Split {
        milliseconds head, body;
        bool stalls = false; // the body never comes: the exchange's bound for a stall ends it
        bool garbled = false; // the body is no record of tokens
    };
    const sync_test::Environment no_proxy("no_proxy", "*");
    for (const auto close : { Close::window, Close::after_the_loop }) {
        for (const auto& split : std::vector<Split> {
                 { milliseconds(0), milliseconds(0) },
                 { milliseconds(0), milliseconds(1200) },
                 { milliseconds(1200), milliseconds(0) },
                 { milliseconds(700), milliseconds(1500) },
                 { milliseconds(0), milliseconds(6000) },
                 { milliseconds(0), milliseconds(60'000), true },
                 { milliseconds(300), milliseconds(300), false, true },
             }) {
            SCOPED_TRACE(std::string(close == Close::window ? "the window's close" : "the close after the loop")
                + ", head after " + std::to_string(split.head.count()) + " ms, body "
                + (split.stalls ? "never" : "after " + std::to_string(split.body.count()) + " ms")
                + (split.garbled ? ", garbled" : ""));
            sync_test::SplitServer server("r0", split.head, split.body, split.garbled);
            Taken taken;
            auto held = std::make_shared<int>(0);
            const std::weak_ptr<int> watched = held;
            bool lost = false;
            int refused = 0;
            std::string said;
            {
                sync::Client client(server.base(), "r0");
                // Longer than any gap of an answer that comes.
                client.idle = split.stalls ? milliseconds(1500) : milliseconds(10'000);
                sync::Engine engine(std::move(client), taken.wake());
                ASSERT_TRUE(engine.send([held = std::move(held)](sync::Client& client) -> sync::Completion {
                    (void)sync::exchange(client, shared::sync::SyncRequest {});
                    return [](App&) {};
                }));
                ASSERT_TRUE(server.refreshed());
                testing::internal::CaptureStderr();
                if (close == Close::window) {
                    // As the UI thread does: each refusal is tried again once the worker has woken it.
                    for (;;) {
                        const int wakes = taken.wake_count();
                        if (engine.begin_close())
                            break;
                        ++refused;
                        ASSERT_TRUE(taken.woken(wakes + 1));
                        engine.take(taken.store(), [](const sync::Completion&) { });
                    }
                }
                engine.close(taken.store());
                said = testing::internal::GetCapturedStderr();
                lost = engine.answer_lost();
            }
            EXPECT_TRUE(watched.expired()); // the worker ended within the close
            const std::string kept = taken.stored.empty() ? "r0" : taken.stored.back().token;
            EXPECT_EQ(lost, split.stalls || split.garbled);
            if (split.stalls || split.garbled) {
                EXPECT_NE(server.refresh_token(), kept);
            } else {
                EXPECT_EQ(server.refresh_token(), kept);
                EXPECT_TRUE(server.answered_all());
            }
            // An answer still to come keeps the close, and says so.
            if (split.head + split.body >= milliseconds(700)) {
                if (close == Close::window) {
                    EXPECT_GT(refused, 0);
                } else {
                    EXPECT_EQ(said, "Brindlow ends once the sync server has answered\n");
                }
            }
        }
    }
}

// What a job leaves when the close comes before the event loop took it: a session ended is stored, since the next
// start must not send its token; a sign-in's new session is not, since its completion, which readies the rows for
// the account, cannot run any more: the user signs in again.
TEST(SyncWorker, TheCloseStoresAnEndedSessionButNoSignInItsCompletionMisses) {
    struct Case {
        const char* name;
        std::optional<std::string> token;
        std::function<void(sync::Client&)> effect;
        std::vector<sync::TokenChange> stored;
    };
    for (const auto& c : std::vector<Case> {
             { "sign-out", "r0", [](sync::Client& client) { client.sign_out(); }, { { Kind::removed, "" } } },
             { "sign-in", std::nullopt, [](sync::Client& client) { client.keep({ "a1", "r1" }); }, {} },
         }) {
        SCOPED_TRACE(c.name);
        Taken taken;
        sync::Engine engine(sync::Client("https://sync.example.org", c.token), taken.wake());
        ASSERT_TRUE(engine.send(job(c.effect)));
        ASSERT_TRUE(taken.woken(1));
        engine.close(taken.store());
        EXPECT_EQ(taken.stored, c.stored);
    }
}

TEST(SyncChannel, DrainsBeforeItEnds) {
    sync::Channel<int> channel;
    EXPECT_TRUE(channel.send(1));
    EXPECT_TRUE(channel.send(2));
    channel.close();
    EXPECT_EQ(channel.receive(), 1);
    EXPECT_EQ(channel.receive(), 2);
    EXPECT_EQ(channel.receive(), std::nullopt);
    channel.hang_up();
    EXPECT_FALSE(channel.send(3));
}

} // namespace
