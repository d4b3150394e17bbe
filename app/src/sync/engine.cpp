#include "app/src/sync/engine.h"

#include "app/src/fatal.h"

#include <cstdio>
#include <system_error>
#include <thread>

namespace app::sync {

namespace {

void work(std::shared_ptr<Channel<Job>> channel, Client client, Deliver deliver) {
    while (auto job = channel->receive()) {
        auto before = client.refresh_token;
        Completion completion = *job ? (*job)(client) : Completion();
        auto change = compare(before, client.refresh_token);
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
