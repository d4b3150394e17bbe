#pragma once

// An unbounded first-in, first-out queue between threads: any number of senders, one receiver.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace app::sync {

template <class T> class Channel {
public:
    // Queues a value; false, with nothing queued, once the receiver has gone.
    bool send(T value) {
        {
            std::lock_guard lock(m_mutex);
            if (m_receiver_gone)
                return false;
            m_queue.push_back(std::move(value));
        }
        m_ready.notify_one();
        return true;
    }

    // Waits for the next value; none once the sending side has closed and everything queued was taken.
    std::optional<T> receive() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_queue.empty() || m_closed; });
        if (m_queue.empty())
            return std::nullopt;
        T value = std::move(m_queue.front());
        m_queue.pop_front();
        return value;
    }

    // The sending side has gone: the receiver drains the queue and then ends.
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

    // The receiving side has gone: later sends fail.
    void hang_up() {
        std::lock_guard lock(m_mutex);
        m_receiver_gone = true;
        m_queue.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_queue;
    bool m_closed = false;
    bool m_receiver_gone = false;
};

} // namespace app::sync
