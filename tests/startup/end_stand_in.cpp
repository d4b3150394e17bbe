// Preloaded into the program to end it as a library would: once the file named by BRINDLOW_END_WHEN stands, the UI
// thread's next wait in its loop writes BRINDLOW_END_WHEN with ".ending" added and calls what BRINDLOW_END names:
// "exit" (exit(1), as the toolkit does when its display goes) or "terminate" (std::terminate, as for an exception that
// nothing caught). With "display", a frame drawn by OpenGL meets the display's loss in its swap, whatever thread draws
// it, as when the X server goes in the middle of a frame that the UI thread may wait for (one of an expose): the next
// swap has the toolkit ask the X server through xcb, writes the ".ending" file, and once BRINDLOW_END_WHEN is removed
// (the display is broken by then) swaps and asks the X server for an answer through Xlib.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char* const when = std::getenv("BRINDLOW_END_WHEN");
const char* const how = std::getenv("BRINDLOW_END");

// Whether BRINDLOW_END names `what` and the file stands.
bool now(const char* what) {
    return when && how && std::strcmp(how, what) == 0 && ::access(when, F_OK) == 0;
}

void mark_ending() {
    const int marker = ::open((std::string(when) + ".ending").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0)
        ::close(marker);
}

template <class F> F* next(const char* name) {
    return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static const auto real = next<int(struct pollfd*, nfds_t, int)>("poll");
    static bool ended = false;
    if (!ended && ::gettid() == ::getpid() && (now("exit") || now("terminate"))) {
        ended = true;
        mark_ending();
        if (now("exit"))
            std::exit(1);
        std::terminate();
    }
    return real(fds, count, timeout);
}

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto real = next<void(void*, unsigned long)>("glXSwapBuffers");
    static const auto sync = next<int(void*, int)>("XSync");
    static bool lost = false;
    if (!lost && now("display")) {
        lost = true;
        // A request of the toolkit's own through xcb on the same connection, answered: Xlib gives its hold on the
        // connection back, and has to take it again for the swap's requests.
        static const auto connection = reinterpret_cast<void* (*)(void*)>(::dlsym(RTLD_DEFAULT, "XGetXCBConnection"));
        static const auto ask = reinterpret_cast<unsigned (*)(void*)>(::dlsym(RTLD_DEFAULT, "xcb_get_input_focus"));
        static const auto answer
            = reinterpret_cast<void* (*)(void*, unsigned, void*)>(::dlsym(RTLD_DEFAULT, "xcb_get_input_focus_reply"));
        if (connection && ask && answer)
            std::free(answer(connection(display), ask(connection(display)), nullptr));
        mark_ending();
        while (::access(when, F_OK) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        real(display, drawable);
        sync(display, 0);
        return;
    }
    real(display, drawable);
}
