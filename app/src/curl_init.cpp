/*
 * Sets libcurl up once and cuts off transfers that stall or are told to stop. Arming a handle
 * gives libcurl three callbacks that share one watch: two keep the set of its open sockets, the
 * third compares the byte counts and send queues with those last seen. A non-zero result from the
 * third makes libcurl abort the transfer.
 */
#include "app/src/curl_init.h"

#include <linux/sockios.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

void init_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Watch::arm(CURL* curl, std::chrono::milliseconds idle, const std::atomic<bool>* stop) {
    m_curl = curl;
    m_idle = idle;
    m_stop = stop;
    m_moved = std::chrono::steady_clock::now();
    // No real count is negative, so the first progress call that compares them sees movement and
    // restarts the clock. The socket set is left as it is: connections kept from earlier transfers
    // are still in it.
    m_down = m_up = -1;
    m_headers = m_queued = -1;
    m_idled = false;
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

long Watch::queued() const {
    long total = 0;
    for (const auto socket : m_sockets) {
        int bytes = 0;
        if (::ioctl(socket, SIOCOUTQ, &bytes) == 0)
            total += bytes;
    }
    return total;
}

// Called by libcurl while a transfer runs, at least about once a second, and after each read: non-zero cuts it off.
int Watch::progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& watch = *static_cast<Watch*>(user);
    // Tested before any movement, so a stop cuts off even a busy transfer, and `m_idled` stays
    // false for it.
    if (watch.m_stop && watch.m_stop->load())
        return 1;
    long headers = 0;
    curl_easy_getinfo(watch.m_curl, CURLINFO_HEADER_SIZE, &headers);
    const long queued = watch.queued();
    const auto now = std::chrono::steady_clock::now();
    if (down != watch.m_down || up != watch.m_up || headers != watch.m_headers || queued != watch.m_queued) {
        watch.m_down = down;
        watch.m_up = up;
        watch.m_headers = headers;
        watch.m_queued = queued;
        watch.m_moved = now;
        return 0;
    }
    if (now - watch.m_moved < watch.m_idle)
        return 0;
    watch.m_idled = true;
    return 1;
}

curl_socket_t Watch::open(void* user, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD)
        static_cast<Watch*>(user)->m_sockets.insert(socket);
    return socket;
}

int Watch::close(void* user, curl_socket_t socket) {
    // Forgotten before it closes, since the system may give the same number to another descriptor.
    static_cast<Watch*>(user)->m_sockets.erase(socket);
    return ::close(socket);
}

} // namespace app
