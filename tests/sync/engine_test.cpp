#include "app/src/sync/engine.h"
#include "tests/sync/server.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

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

// Collects what the worker hands back, as the UI thread would receive it.
struct Delivered {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<sync::TokenChange> changes;
    bool accept = true;

    sync::Deliver deliver() {
        return [this](sync::TokenChange change, sync::Completion) {
            std::lock_guard lock(mutex);
            changes.push_back(std::move(change));
            ready.notify_all();
            return accept;
        };
    }
    std::vector<sync::TokenChange> wait(std::size_t count) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return changes.size() >= count; });
        return changes;
    }
};

TEST(SyncWorker, RunsJobsInOrderAndReportsEachTokenChange) {
    Delivered delivered;
    std::vector<int> order;
    {
        sync::Engine engine(sync::Client("https://sync.example.org", "r0"), delivered.deliver());
        auto job = [&](int n, std::function<void(sync::Client&)> effect) -> Job {
            return [&order, n, effect](sync::Client& client) -> sync::Completion {
                order.push_back(n); // only the worker touches it
                effect(client);
                return {};
            };
        };
        ASSERT_TRUE(engine.send(job(1, [](sync::Client&) {})));
        ASSERT_TRUE(engine.send(job(2, [](sync::Client& c) { c.keep({ "a1", "r1" }); })));
        ASSERT_TRUE(engine.send(job(3, [](sync::Client& c) { c.sign_out(); })));
        auto changes = delivered.wait(3);
        EXPECT_EQ(changes, (std::vector<sync::TokenChange> { {}, { Kind::replaced, "r1" }, { Kind::removed, "" } }));
    }
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(SyncWorker, StopsOnceTheEventLoopRefusesAResult) {
    Delivered delivered;
    delivered.accept = false;
    sync::Engine engine(sync::Client("https://sync.example.org"), delivered.deliver());
    ASSERT_TRUE(engine.send([](sync::Client&) { return sync::Completion(); }));
    delivered.wait(1);
    // The worker hangs up right after the refused delivery.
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
    Delivered delivered;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    std::atomic<bool> started = false;
    std::atomic<int> queued_ran = 0;
    {
        sync::Engine engine(sync::Client(silent.base(), "refresh"), delivered.deliver());
        ASSERT_TRUE(engine.send([held = std::move(held), &started](sync::Client& client) -> sync::Completion {
            started = true;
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
    EXPECT_TRUE(delivered.changes.empty());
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
