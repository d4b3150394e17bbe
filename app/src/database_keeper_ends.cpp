// Every way the program ends lets go of its database here: the requests to end that signals make, the end that a lost
// display makes on whatever thread meets it, the close's steps that each end takes first, and what a start that fails
// made.

#include "app/src/database_keeper.h"
#include "app/src/ends.h"
#include "app/src/post.h"
#include "app/src/shared_library.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {

// Written by the signal handler, read on the UI thread: a byte for each request to end, and the user's requests
// counted up to two.
int requests[2] = { -1, -1 };
volatile std::sig_atomic_t asked = 0;

// What each signal did before this program took it: a fault of the program's own goes on there (the sanitizers'
// report, or the default end).
struct sigaction taken_before[_NSIG];

// The close's steps, and the UI thread that runs them.
struct Closing {
    std::function<void(const std::string& ending)> steps;
    std::thread::id thread;
    // For the other threads: whether there are steps to take, and whether the UI thread has taken them, after which
    // it ends the process.
    std::atomic<bool> set { false };
    std::atomic<bool> taken { false };
};

// What the ends of ends.h do here, handed to them once readied.
bool close_before_end(const std::string& ending);
std::string why_exit();

Closing& closing() {
    // Never destroyed: an `exit` called by a destructor at the end still finds it.
    static Closing& steps = *new Closing;
    return steps;
}

// Whether the default of `signal` leaves the process running: these are no request to end.
bool harmless(int signal) {
    switch (signal) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
    case SIGKILL:
        return true;
    default:
        return false;
    }
}

// Whether `signal` is a fault of this program's own: one that the kernel raised for its own instruction (a bad
// access, a division by zero, a trap, a refused system call), or one it sent itself (its own abort()). The same
// signal sent by another process is a request to end like any other.
bool own_fault(int signal, const siginfo_t* info) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        break;
    default:
        return false;
    }
    // kill(), sigqueue() and tgkill() give a code of zero or less and the sender's process id.
    return !info || info->si_code > 0 || info->si_pid == ::getpid();
}

// A fault of the program's own goes where it went before this program took the signal; where that was the default,
// the default ends the process once this handler returns.
void as_before(int signal, siginfo_t* info, void* context) {
    const auto& before = taken_before[signal];
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
        return;
    }
    if (before.sa_handler == SIG_IGN)
        return;
    if (before.sa_handler != SIG_DFL) {
        before.sa_handler(signal);
        return;
    }
    struct sigaction fallback { };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while this handler runs: it ends the process as the handler returns, also where the fault was sent
    // rather than met.
    ::raise(signal);
}

void on_signal(int signal, siginfo_t* info, void* context) {
    if (own_fault(signal, info))
        return as_before(signal, info, context);
    const int error = errno;
    if (asked < 2)
        asked = asked + 1;
    const char request = 1;
    (void)!::write(requests[1], &request, 1);
    errno = error;
}

// The C library keeps the signals below SIGRTMIN for its threads and refuses them to sigaction; it sets its own
// handler on first use (a thread cancelled, setuid in every thread), which takes none that another process sends.
// Until then another process's one would end the program: each gets the handler of `like`, set through the kernel
// itself, the C library's return from a handler included.
void take_reserved(int like) {
    struct KernelAction {
        void* handler;
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    } action {}, current {};
    if (::syscall(SYS_rt_sigaction, like, nullptr, &action, sizeof action.mask) != 0)
        return;
    for (int signal = SIGSYS + 1; signal < SIGRTMIN; ++signal)
        if (::syscall(SYS_rt_sigaction, signal, nullptr, &current, sizeof current.mask) == 0
            && current.handler == reinterpret_cast<void*>(SIG_DFL))
            ::syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
}

// Xlib met the display's loss, on whatever thread drew through it.
std::atomic<bool> display_lost { false };

// The toolkit's UI thread, where the display's loss is taken: told apart from other threads without asking Qt, which
// would make an object of its own for a thread it did not start.
std::thread::id ui_thread;

// Xlib's I/O error handler, for every display: the toolkit's says so and ends the process through Xlib's default,
// from the thread that met the loss. The exit handler that follows takes the end.
int on_display_error(Display*) {
    return 0;
}

// Xlib's own lock on the display, which it takes for the thread that ends the program on its loss.
void (*unlock_display)(Display*) = nullptr;

// The display's loss met by Xlib. Neither Xlib nor what draws through it goes on safely past the error, so this never
// returns where it can end: on the UI thread it ends the program as the toolkit does for its own broken connection,
// through `exit` and so the close's steps. On another (a render thread drawing through GLX, where the user asked Qt for
// one) the UI thread is asked to, and this thread waits, leaving the display's lock to the UI thread, which may still
// draw a cursor through Xlib; unless the UI thread waits for this one's frame: then the frame ends, against a display
// that answers nothing, as far as Xlib lets it, and the UI thread takes the end after it.
void on_display_lost(Display* display, void* connection) {
    if (!display_lost.exchange(true))
        std::fprintf(stderr, "The X11 connection broke (error %d). Did the X11 server die?\n",
            xcb_connection_has_error(static_cast<xcb_connection_t*>(connection)));
    if (std::this_thread::get_id() == ui_thread)
        std::exit(1);
    unlock_display(display);
    if (!app::post([] { std::exit(1); }))
        app::wait_for_ever();
    auto& close = closing();
    for (int tenth = 0; tenth < 100 && !close.taken.load(); ++tenth)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (close.taken.load())
        app::wait_for_ever();
}

// What the start made where none stood, until it goes. Never destroyed: an end after `main` has returned still finds
// it.
std::optional<database::Made>& made_at_start() {
    static auto& made = *new std::optional<database::Made>;
    return made;
}

} // namespace

void DatabaseKeeper::start_made(std::optional<database::Made> made) {
    made_at_start() = std::move(made);
    if (made_at_start())
        app::keep_before_end([](const std::string&) { remove_made(); });
}

void DatabaseKeeper::remove_made() {
    if (auto made = std::exchange(made_at_start(), std::nullopt))
        database::remove_made(*made);
}

void DatabaseKeeper::end_on_lost_display() {
    // Not `qGuiApp`, which casts whatever application there is, a QCoreApplication as well.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    auto* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // libX11 is open already, for the toolkit; an exit handler of its own came with libX11 1.7.
    constexpr const char* library = "libX11.so.6";
    auto* set_exit
        = app::library_function<void(Display*, void (*)(Display*, void*), void*)>(library, "XSetIOErrorExitHandler");
    auto* set_error = app::library_function<int (*(int (*)(Display*)))(Display*)>(library, "XSetIOErrorHandler");
    unlock_display = app::library_function<void(Display*)>(library, "XUnlockDisplay");
    if (!set_exit || !set_error || !unlock_display)
        return;
    ui_thread = std::this_thread::get_id();
    ends::take_why_exit(why_exit);
    set_exit(display, on_display_lost, x11->connection());
    set_error(on_display_error);
}

namespace {

// `ends::why_exit`, once the display is watched.
std::string why_exit() {
    constexpr const char* display_gone = "The display is gone";
    if (display_lost.load())
        return display_gone;
    // The toolkit's own broken connection, which it ends with `exit` on the UI thread; an `exit` elsewhere asks Qt
    // nothing.
    if (std::this_thread::get_id() != ui_thread)
        return {};
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return {};
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    auto* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !xcb_connection_has_error(connection))
        return {};
    // Said by the toolkit: not again where Xlib meets the loss on another thread.
    display_lost.store(true);
    return display_gone;
}

} // namespace

void DatabaseKeeper::end_on_request(std::function<void()> request) {
    if (::pipe2(requests, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ends::take_request([] {
        const char asked_by_program = 1;
        (void)!::write(requests[1], &asked_by_program, 1);
    });
    auto* notifier = new QSocketNotifier(requests[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [request = std::move(request)] {
        char byte = 0;
        while (::read(requests[0], &byte, 1) > 0) { }
        request();
    });
    struct sigaction action { };
    action.sa_sigaction = on_signal;
    // On the alternate stack where the sanitizers set one, so that a fault of a stack overflow reaches them.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Caught, never ignored: a program that this one starts gets every signal back as it was.
    struct sigaction quiet { };
    quiet.sa_handler = [](int) {};
    quiet.sa_flags = SA_RESTART;
    sigemptyset(&quiet.sa_mask);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (harmless(signal))
            continue;
        // A write to a pipe nobody reads any more (standard error) or past the file-size limit (a copy of the
        // database) fails as any failed write does, rather than ending the program or asking it to end.
        if (signal == SIGPIPE || signal == SIGXFSZ)
            ::sigaction(signal, &quiet, nullptr);
        else
            ::sigaction(signal, &action, &taken_before[signal]);
    }
    take_reserved(SIGTERM);
}

bool DatabaseKeeper::asked_again() {
    return asked >= 2;
}

void DatabaseKeeper::close_on_end(std::function<void(const std::string& ending)> steps) {
    auto& close = closing();
    close.steps = std::move(steps);
    close.thread = std::this_thread::get_id();
    close.set.store(bool(close.steps));
    ends::take_close(close_before_end);
}

namespace {

// `ends::close_before_end`, once the close has steps.
bool close_before_end(const std::string& ending) {
    auto& close = closing();
    if (close.thread != std::this_thread::get_id()) {
        // The steps are the UI thread's (the connection, the sync worker's mailbox): an end met on another thread once
        // they are taken, or asked for, ends there, and this thread stops.
        if (close.taken.load())
            app::wait_for_ever();
        if (close.set.load() && app::post([ending] {
                close_before_end(ending);
                app::end(ending);
            })) {
            // Unless the UI thread waits for this one (the render thread, as it draws): then the end goes on here.
            for (int tenth = 0; tenth < 100 && close.set.load() && !close.taken.load(); ++tenth)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (close.taken.load() || !close.set.load())
                app::wait_for_ever();
        }
        app::before_leaving(ending);
        return false;
    }
    // Once the steps are taken, within them or after: the look before the end, as ever.
    if (!close.steps || close.taken.load()) {
        app::before_leaving(ending);
        return false;
    }
    const auto steps = std::exchange(close.steps, {});
    close.taken.store(true);
    close.set.store(false);
    try {
        steps(ending);
    } catch (...) {
        app::before_leaving(ending);
    }
    return true;
}

} // namespace
