/*
 * Prepares what a run of the program needs to be ended in a test, then acts on its windows from
 * outside. The environment builders each return a full environment, so their results can be passed
 * on from one to the next before the program starts. Everything done to a window goes through
 * `on_windows_of`, which opens a short connection of its own, finds the windows by process id and
 * hands each to a callback. That connection follows the test process's own DISPLAY, so a server
 * from `start_x_server` is not reached unless DISPLAY names it.
 */
#include "ends.h"

#include "app/src/database/manager.h"
#include "app/src/database/statements.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace program {

QProcessEnvironment full_while(const World& world, const fs::path& flag) {
    auto environment = world.environment();
    environment.insert("LD_PRELOAD", FILE_SYSTEM_LIBRARY);
    // The root is passed with its links resolved, so a test that compares or builds paths under it
    // should resolve them the same way.
    environment.insert("BRINDLOW_FULL", QString::fromStdString(fs::weakly_canonical(world.root()).string()));
    environment.insert("BRINDLOW_FULL_WHILE", QString::fromStdString(flag.string()));
    return environment;
}

void corner(const fs::path& file, const fs::path& flag) {
    // The flag has to stand before the file goes: in the other order the program could put the
    // file back while there is still room. The temporary stream is closed at the end of this
    // statement, so the flag exists by the time of the removal.
    std::ofstream(flag) << "no room";
    fs::remove(file);
}

void sign_in(const fs::path& file, const std::string& server, const std::string& token) {
    auto connection = database::manager::open(file.string());
    // A failed ASSERT leaves only this function; the caller goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(connection) << connection.error().message;
    auto stored = database::transaction(*connection, [&](database::Connection& c) -> database::Result<void> {
        for (const auto& [key, value] : { std::pair { "server", server }, std::pair { "refresh_token", token } })
            if (auto done = database::statements::preference_replace(c, key, value); !done)
                return done.error();
        return {};
    });
    ASSERT_TRUE(stored) << stored.error().message;
}

std::optional<std::string> stored_token(const fs::path& file) {
    auto connection = database::manager::open(file.string());
    if (!connection)
        return std::nullopt;
    auto token = database::transaction(
        *connection, [](database::Connection& c) { return database::manager::preferences::get(c, "refresh_token"); });
    // Two layers are folded into one: a failed transaction and a preference that is not stored
    // both come out as none.
    return token ? *token : std::nullopt;
}

QProcessEnvironment reaching_stand_in(QProcessEnvironment environment) {
    environment.insert("no_proxy", "127.0.0.1");
    environment.insert("NO_PROXY", "127.0.0.1");
    const auto system = QProcessEnvironment::systemEnvironment();
    // Copied only where set, so that an unset variable does not reach the program as an empty one.
    for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" })
        if (system.contains(name))
            environment.insert(name, system.value(name));
    return environment;
}

bool on_an_x_server() {
    const auto system = QProcessEnvironment::systemEnvironment();
    const bool on_one = system.contains("DISPLAY") && system.value("QT_QPA_PLATFORM") == "xcb";
    // GTEST_SKIP returns from the function it stands in and so needs one that returns void; the
    // lambda gives it that, and this function can still return its bool. The caller has to return
    // by itself on false.
    if (!on_one)
        [] { GTEST_SKIP() << "Runs on an X server of its own"; }();
    return on_one;
}

QProcessEnvironment on_this_x_server(QProcessEnvironment environment, const char* renderer) {
    const auto system = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    for (const char* name : { "DISPLAY", "XAUTHORITY" })
        if (system.contains(name))
            environment.insert(name, system.value(name));
    // An empty string leaves the variable alone; `renderer` is dereferenced here, so it must not
    // be null.
    if (*renderer)
        environment.insert("QSG_RHI_BACKEND", renderer);
    return environment;
}

XServer::~XServer() {
    // The check matters: kill with -1 would signal every process this user may signal. A server
    // that a test has already killed is still unreaped here, so its id cannot have passed to
    // another process, and waitpid clears it away.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

std::unique_ptr<XServer> start_x_server() {
    int number[2];
    if (::pipe(number) != 0)
        return nullptr;
    // Xvfb picks a free display itself and writes its number and a newline to this descriptor. The
    // pipe is made without close-on-exec, so its write end stays open in the child under the same
    // number.
    const auto fd = std::to_string(number[1]);
    const char* arguments[]
        = { "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, number[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto server = std::make_unique<XServer>();
    const int spawned
        = ::posix_spawnp(&server->pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(number[1]);
    if (spawned != 0) {
        // After a failed spawn the value of pid is unspecified; -1 keeps the destructor from
        // signalling some other process.
        server->pid = -1;
        ::close(number[0]);
        return nullptr;
    }
    std::string read;
    // Read byte by byte up to the newline. The parent has closed its own write end, so an Xvfb
    // that dies early shows as end of file instead of a long wait. The 30 seconds apply to each
    // byte, not to the whole number.
    for (char byte = 0; read.find('\n') == std::string::npos;) {
        pollfd ready { number[0], POLLIN, 0 };
        if (::poll(&ready, 1, 30'000) <= 0 || ::read(number[0], &byte, 1) != 1)
            break;
        read += byte;
    }
    ::close(number[0]);
    // Without a whole line the server is given up: leaving here destroys `server`, whose
    // destructor kills and reaps the Xvfb that was started.
    if (read.find('\n') == std::string::npos)
        return nullptr;
    // "99\n" becomes ":99".
    server->display = ":" + read.substr(0, read.find('\n'));
    return server;
}

namespace {

// Runs `act` on each window of the X server named by DISPLAY that carries the process id `pid`; whether one did.
bool on_windows_of(qint64 pid, const std::function<void(xcb_connection_t*, xcb_window_t)>& act) {
    // xcb_connect returns an object even on failure, never null, so the error is asked for
    // separately and the disconnect below runs in both cases.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    bool found = false;
    if (!xcb_connection_has_error(x)) {
        const auto root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        const char name[] = "_NET_WM_PID";
        auto* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, true, sizeof name - 1, name), nullptr);
        // Only direct children of the root are searched, which is where a program's top-level
        // windows stand as long as no window manager has put them in frames of its own.
        auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
        const auto* windows = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; atom && tree && i < xcb_query_tree_children_length(tree); ++i) {
            auto* property = xcb_get_property_reply(
                x, xcb_get_property(x, false, windows[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            // A window without the property still gets a reply, with length 0; the id is one
            // 32-bit value, so only 4 bytes can be a match.
            if (property && xcb_get_property_value_length(property) == 4
                && *static_cast<const std::uint32_t*>(xcb_get_property_value(property)) == pid) {
                act(x, windows[i]);
                found = true;
            }
            std::free(property);
        }
        std::free(tree);
        std::free(atom);
        // A round trip: what was sent has reached the server before the connection closes.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }
    xcb_disconnect(x);
    return found;
}

// Whether the window is mapped and its parents too.
bool shown(xcb_connection_t* x, xcb_window_t window) {
    // A window that has gone in the meantime gives no reply and counts as not shown.
    auto* attributes = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

} // namespace

bool break_display(qint64 pid) {
    return on_windows_of(pid, [](xcb_connection_t* x, xcb_window_t window) { xcb_kill_client(x, window); });
}

bool close_window(qint64 pid) {
    return on_windows_of(pid, [](xcb_connection_t* x, xcb_window_t window) {
        const auto atom = [x](const char* name) {
            // Passing false creates an atom that does not exist yet, unlike the lookup of
            // _NET_WM_PID, where a missing atom just means that no window carries it.
            auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, false, std::strlen(name), name), nullptr);
            const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return found;
        };
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the X server delivers the event to the client that created the
        // window, whatever that client selected.
        xcb_send_event(x, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    });
}

bool expose(qint64 pid) {
    return on_windows_of(pid, [](xcb_connection_t* x, xcb_window_t window) {
        xcb_expose_event_t event {};
        event.response_type = XCB_EXPOSE;
        event.window = window;
        event.width = 1;
        event.height = 1;
        xcb_send_event(x, false, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&event));
    });
}

// The result comes from `pressed`, not from `on_windows_of`, which also counts hidden windows.
// With no keys it only gives the focus and tells whether a shown window stands, which lets a test
// wait for the window.
bool press(qint64 pid, const std::vector<std::uint32_t>& keys) {
    bool pressed = false;
    on_windows_of(pid, [&](xcb_connection_t* x, xcb_window_t window) {
        if (!shown(x, window))
            return;
        const auto* setup = xcb_get_setup(x);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            x, xcb_get_keyboard_mapping(x, setup->min_keycode, count), nullptr);
        if (!mapping)
            return;
        const auto* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const auto code_of = [&](std::uint32_t key) -> xcb_keycode_t {
            // The table holds `keysyms_per_keycode` symbols for each key, and only the first,
            // unshifted one is compared. With a lowest keycode of 8 and 7 symbols a key, a match
            // at index 14 is i = 2, keycode 10. So 'n' is found where 'N' is not.
            for (int i = 0; i < count; ++i)
                if (symbols[i * mapping->keysyms_per_keycode] == key)
                    return xcb_keycode_t(setup->min_keycode + i);
            // X keycodes start at 8, so 0 can stand for "no such key".
            return 0;
        };
        // The X server refuses the focus to a window that is not viewable, hence the check with
        // `shown` first.
        xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        const auto root = xcb_setup_roots_iterator(setup).data->root;
        pressed = true;
        for (const auto key : keys) {
            const auto code = code_of(key);
            // One missing key makes the result false for good, though the keys after it are still
            // sent.
            pressed = pressed && code != 0;
            for (const auto type : { XCB_KEY_PRESS, XCB_KEY_RELEASE }) {
                xcb_key_press_event_t event {};
                event.response_type = type;
                event.detail = code;
                event.root = root;
                event.event = window;
                event.same_screen = 1;
                xcb_send_event(x, false, window,
                    type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                    reinterpret_cast<const char*>(&event));
            }
        }
        std::free(mapping);
    });
    return pressed;
}

bool drag(qint64 pid, Pixel from, Pixel to, int steps) {
    bool dragged = false;
    on_windows_of(pid, [&](xcb_connection_t* x, xcb_window_t window) {
        // Only the first shown window is dragged in; later matches are passed over.
        if (dragged || !shown(x, window))
            return;
        dragged = true;
        const auto root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        // Events carry the position both within the window and on the root, so the window's corner
        // is needed: with the corner at (10, 20), the point (100, 271) is (110, 291) on the root.
        auto* origin = xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr);
        const int left = origin ? origin->dst_x : 0;
        const int top = origin ? origin->dst_y : 0;
        std::free(origin);
        // Sent to the program that made the window, whatever pointer events it selected: Qt takes these core events
        // as it takes a device's through the input extension (a drag made through the X test extension lands alike).
        const auto send = [&](std::uint8_t type, Pixel at, std::uint16_t held) {
            xcb_button_press_event_t event {};
            event.response_type = type;
            event.detail = type == XCB_MOTION_NOTIFY ? XCB_MOTION_NORMAL : 1;
            event.root = root;
            event.event = window;
            event.root_x = std::int16_t(left + at.x);
            event.root_y = std::int16_t(top + at.y);
            event.event_x = std::int16_t(at.x);
            event.event_y = std::int16_t(at.y);
            event.state = held;
            event.same_screen = 1;
            xcb_send_event(x, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            // xcb buffers requests; without the flush the moves could arrive in one burst instead
            // of a frame apart.
            xcb_flush(x);
        };
        send(XCB_BUTTON_PRESS, from, 0);
        // Multiplying before dividing keeps the integer steps even and makes the last one land
        // exactly on `to`: from y 271 to 391 in 8 steps, the first is 271 + 120 * 1 / 8 = 286 and
        // the last 391. With `steps` 0 nothing is divided and the button is just pressed and let
        // go.
        for (int step = 1; step <= steps; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            send(XCB_MOTION_NOTIFY,
                { from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps },
                XCB_BUTTON_MASK_1);
        }
        // The state of an X event is the one just before it, so the release still carries the
        // button as held while the press carries 0.
        send(XCB_BUTTON_RELEASE, to, XCB_BUTTON_MASK_1);
    });
    return dragged;
}

} // namespace program
