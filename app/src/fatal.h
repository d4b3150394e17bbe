#pragma once

#include <functional>
#include <string>
#include <type_traits>

namespace app {

// Ends the process for an ordinary condition it cannot work around (no HOME, a file that cannot be opened or
// written, a lock held too long): the message on standard error and exit status 1, no core dump. The look of
// `keep_before_end` comes first.
[[noreturn]] void fatal(const std::string& message);

// Ends the process for a broken invariant of the program itself: the message on standard error, then abort(). The
// look of `keep_before_end` comes first.
[[noreturn]] void broken(const std::string& message);

// Ends as `fatal` does, without the look before the end: for the end that the look itself chose, once the open
// database is saved.
[[noreturn]] void end(const std::string& message);

// Thrown by the look before an end in place of the end, where the open database stands nowhere else and cannot be
// saved: the look has said in one line that the action failed; the action changes nothing and the program goes on.
struct Kept { };

// Sets the look that runs before every end (`fatal`, `broken`, an exception that ends the program) on the calling
// thread: where the open database stands nowhere else, it saves it and ends the program itself, or throws `Kept`;
// where it returns, the end goes on. An end on another thread while `only_copy` holds is handed to this thread and
// the other thread waits for ever. None: every end goes on at once.
void keep_before_end(std::function<void(const std::string& message)> look);

// Stops the calling thread for good, its end handed to the UI thread: the `exit` there then runs no exit handler, which
// could wait for what this thread holds (Xlib's lock, where the render thread met a broken connection).
[[noreturn]] void wait_for_ever();

// Whether the open database stands nowhere else but in this process, for an end on another thread.
void only_copy(bool only);

// The look before an end that cannot be turned away (an exception that nothing caught, the toolkit's fatal message,
// an `exit` that a library calls, as the toolkit does when its display goes): where the open database stands nowhere
// else, the end waits until it is saved (the save ends the program), looking again once a second; the window no
// longer answers, but nothing is lost. Returns where the end may go on.
void before_leaving(const std::string& message);

// Runs `f` as the handler of an event, a callback or a timer: where an end was turned away (`Kept`), the handler
// stops there, having changed nothing, and gives what a default value is. An exception that would end the program
// has the look before the end first.
template <class F> auto kept(F&& f) -> decltype(f());

namespace detail {
// An exception reached a handler: the look before the end, then it goes on to end the program; false where the end
// was turned away.
bool ending_by_exception();
} // namespace detail

template <class F> auto kept(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Kept&) {
    } catch (...) {
        if (detail::ending_by_exception())
            throw;
    }
    if constexpr (!std::is_void_v<decltype(f())>)
        return decltype(f()) {};
}

} // namespace app
