#pragma once

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <set>

namespace app {

// Sets libcurl up once per process, on whichever thread first needs it (the sync worker, the update check):
// libcurl's global set-up reads the TLS library's configuration, which the window's start has no use for.
void init_curl();

// How long an exchange may go with nothing moving either way before it is cut off.
inline constexpr std::chrono::seconds idle_limit { 60 };

// The one bound of every libcurl transfer beyond the connect time-out: an exchange is cut off only once nothing
// has moved either way for `idle`, or within about a second once `stop` is set (a worker still inside libcurl at
// the process's exit meets the TLS library's clean-up there, so its owner sets it and waits for the end).
// Bytes the server acknowledges count as moving: libcurl hands a large body to the socket at once, and the send
// queue then drains at the pace the server reads, so the queues of the handle's sockets are watched as well.
// It must outlive the handle it watches: a connection kept for reuse closes its socket through it.
class Watch {
public:
    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Arms the handle for its next transfer; again after each curl_easy_reset. No `stop`: only `idle` cuts it.
    void arm(CURL* curl, std::chrono::milliseconds idle, const std::atomic<bool>* stop);

    // Whether the last transfer was cut off because nothing moved.
    bool idled() const { return m_idled; }

private:
    static int progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up);
    static curl_socket_t open(void* user, curlsocktype purpose, curl_sockaddr* address);
    static int close(void* user, curl_socket_t socket);

    // Bytes still waiting in the send queues of the handle's sockets.
    long queued() const;

    CURL* m_curl = nullptr;
    std::chrono::milliseconds m_idle { idle_limit };
    const std::atomic<bool>* m_stop = nullptr;
    std::set<curl_socket_t> m_sockets;
    std::chrono::steady_clock::time_point m_moved;
    curl_off_t m_down = -1;
    curl_off_t m_up = -1;
    long m_headers = -1;
    long m_queued = -1;
    bool m_idled = false;
};

} // namespace app
