#include "app/src/fatal.h"

#include "app/src/ends.h"
#include "app/src/post.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <thread>
#include <unistd.h>

namespace app {

namespace {

struct Keeper {
    std::function<void(const std::string&)> look;
    std::thread::id thread;
    // The look is running: an end that it chose goes on.
    bool looking = false;
};

// Never destroyed: an exit called by a destructor at the end still finds it.
Keeper& keeper() {
    static Keeper& kept = *new Keeper;
    return kept;
}

std::atomic<bool> only { false };

std::terminate_handler ended_before = nullptr;

// Threads whose end was handed to the UI thread, each waiting for ever where it stands.
std::atomic<int> waiting { 0 };

void say(const std::string& message) {
    if (!message.empty())
        std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
}

// The look before an end with `message`; returns where the end may go on, throws `Kept` where it may not.
void before_end(const std::string& message) {
    auto& kept = keeper();
    if (!kept.look)
        return;
    if (std::this_thread::get_id() != kept.thread) {
        if (!only.load())
            return;
        // The connection is the UI thread's: the end is taken there (where the loop still runs; after it, the close
        // looks until it can save), and this thread does nothing more.
        (void)post([message] {
            ends::close_before_end(message);
            end(message);
        });
        wait_for_ever();
    }
    if (kept.looking)
        return;
    kept.looking = true;
    try {
        kept.look(message);
    } catch (...) {
        kept.looking = false;
        throw;
    }
    kept.looking = false;
}

// The line of an end on `exception`.
std::string about(const std::exception_ptr& exception) {
    std::string message = "An action failed on an exception";
    if (!exception)
        return message;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& thrown) {
        message += std::string(": ") + thrown.what();
    } catch (...) { }
    return message;
}

// An exception that nothing caught.
void on_terminate() {
    ends::close_before_end(about(std::current_exception()));
    if (ended_before)
        ended_before();
    std::abort();
}

} // namespace

void end(const std::string& message) {
    say(message);
    // No exit handlers or static destructors: this can run deep inside the event loop, with worker threads
    // and the window still alive. Every committed change is already in the file.
    std::_Exit(1);
}

void fatal(const std::string& message) {
    before_end(message);
    end(message);
}

void broken(const std::string& message) {
    before_end(message);
    say(message);
    std::abort();
}

void keep_before_end(std::function<void(const std::string& message)> look) {
    auto& kept = keeper();
    kept.look = std::move(look);
    kept.thread = std::this_thread::get_id();
    static const bool installed = [] {
        ended_before = std::set_terminate(on_terminate);
        return true;
    }();
    (void)installed;
    if (!kept.look)
        only.store(false);
}

void wait_for_ever() {
    ++waiting;
    for (;;)
        ::pause();
}

void only_copy(bool copy) {
    only.store(copy);
}

void before_leaving(const std::string& message) {
    for (bool first = true;; first = false) {
        try {
            before_end(first ? message : std::string());
            return;
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

namespace detail {

bool ending_by_exception() {
    try {
        before_end(about(std::current_exception()));
    } catch (const Kept&) {
        return false;
    }
    return true;
}

} // namespace detail

} // namespace app

// Every `exit` in the process, a library's too (Qt's on a broken X11 connection, Xlib's on an I/O error): the look
// before the end comes first, before any exit handler or destructor has run, on the thread that called it. It stands
// in for the C library's own, which then ends the process.
extern "C" void exit(int status) noexcept {
    // An exit from within the loop (the toolkit's on a lost display) takes the close's steps; the exit handlers would
    // then tear the libraries down under threads that still use them (the QML loader's), and have nothing left to keep.
    const bool closed = ends::close_before_end(ends::why_exit());
    // A thread that waits in its own end may hold what the exit handlers need (Xlib's lock, where the render thread
    // met the broken connection first): they would wait for it for ever. Every commit is in the file by now.
    if (closed || app::waiting.load() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    static const auto library_exit = reinterpret_cast<void (*)(int)>(::dlsym(RTLD_NEXT, "exit"));
    library_exit(status);
    __builtin_unreachable();
}
