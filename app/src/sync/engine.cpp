#include "app/src/sync/engine.h"

#include "app/src/fatal.h"

#include <cstdio>
#include <future>
#include <system_error>
#include <thread>

namespace app::sync {

namespace {

// Hands a refresh token that a refresh answer rotated to the UI thread and waits until it is stored: a quit or a
// kill during the rest of the job then leaves the new token, not the old one that the server refuses now.
void store(const Deliver& deliver, const std::string& token) {
    auto stored = std::make_shared<std::promise<void>>();
    auto done = stored->get_future();
    // Refused, or dropped with the event loop's queue at the end: the process is on its way out, and the job
    // finds the loop gone when it ends.
    if (deliver({ TokenChange::Kind::replaced, token }, [stored](App&) { stored->set_value(); }))
        done.wait();
}

void work(std::shared_ptr<Channel<Job>> channel, Client client, Deliver deliver) {
    // The refresh token as the UI thread stores it.
    auto kept = client.refresh_token;
    client.rotated = [&](const std::string& token) {
        store(deliver, token);
        kept = token;
    };
    while (auto job = channel->receive()) {
        Completion completion = *job ? (*job)(client) : Completion();
        auto change = compare(kept, client.refresh_token);
        kept = client.refresh_token;
        if (!deliver(std::move(change), std::move(completion))) {
            // Only this thread stops: the process is already on its way out.
            std::fputs("Event loop has stopped\n", stderr);
            break;
        }
    }
    channel->hang_up();
}

} // namespace

TokenChange compare(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    if (before == after)
        return {};
    if (!after)
        return { TokenChange::Kind::removed, {} };
    return { TokenChange::Kind::replaced, *after };
}

Engine::Engine(Client client, Deliver deliver)
    : m_channel(std::make_shared<Channel<Job>>()) {
    try {
        std::thread(work, m_channel, std::move(client), std::move(deliver)).detach();
    } catch (const std::system_error& error) {
        app::fatal(std::string("Failed to start the sync worker: ") + error.what());
    }
}

Engine::~Engine() {
    m_channel->close();
}

bool Engine::send(Job job) {
    return m_channel->send(std::move(job));
}

} // namespace app::sync
