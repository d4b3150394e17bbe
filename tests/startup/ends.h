#pragma once

// What the suites on the program's ends share: a disk that fills on cue, a database signed in to a stand-in server,
// and a display that goes under the running program.

#include "program.h"

#include <QProcessEnvironment>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace program {

// The environment of a program whose disk under `world` is full while `flag` stands.
QProcessEnvironment full_while(const World& world, const fs::path& flag);

// Fills the disk of the program on `file` (started in `full_while` of `flag`) and removes the file: the open database
// then stands in the program alone and can be saved nowhere until `flag` goes.
void corner(const fs::path& file, const fs::path& flag);

// Stores the address of the stand-in server and a session's refresh token, as a sign-in leaves them.
void sign_in(const fs::path& file, const std::string& server, const std::string& token);

// The refresh token stored in the file; none when there is none or the file cannot be read.
std::optional<std::string> stored_token(const fs::path& file);

// `environment` for a program that syncs with a stand-in server on this machine: the server is reached directly (the
// release check still goes to the closed port), and the sanitizer build's settings reach the program too.
QProcessEnvironment reaching_stand_in(QProcessEnvironment environment);

// An X server of the test's own for one program, on the first free display; ended with the test.
struct XServer {
    pid_t pid = -1;
    std::string display;
    ~XServer();
};

// Whether the test runs on an X server of its own (DISPLAY, through xcb); where it does not, the test is marked
// skipped with that reason, and returns.
bool on_an_x_server();

// `environment` for a program on the X server that the test runs on (DISPLAY), through xcb, drawn by OpenGL where
// `renderer` names it (QSG_RHI_BACKEND), else by the renderer the program chooses.
QProcessEnvironment on_this_x_server(QProcessEnvironment environment, const char* renderer);

// None where Xvfb cannot be started.
std::unique_ptr<XServer> start_x_server();

// Has the X server named by DISPLAY end the connection of the program with process id `pid`, found by the windows that
// carry that id: the program then finds it broken, as when the server ends. False where no such window stands.
bool break_display(qint64 pid);

// Asks the windows of the program with process id `pid` on the X server named by DISPLAY to close, as a window
// manager's close button does; false where it has none.
bool close_window(qint64 pid);

// Has the X server named by DISPLAY tell the program with process id `pid` that its windows must be drawn again; false
// where it has none.
bool expose(qint64 pid);

// Gives the shown window of the program with process id `pid` on the X server named by DISPLAY the keyboard, as a
// window manager does, and presses and lets go of the key of each X keysym in `keys` on it in turn; false where it has
// none or the keyboard has no such key.
bool press(qint64 pid, const std::vector<std::uint32_t>& keys);

// A point of a window in its device pixels.
struct Pixel {
    int x;
    int y;
};

// Presses the left button at `from` in the shown window of the program with process id `pid` on the X server named by
// DISPLAY, moves the pointer to `to` with the button held in `steps` moves a frame apart, and lets go there, as a user
// drags; false where it has no shown window. The events carry no time: two presses at one place, one after the other,
// make a double click.
bool drag(qint64 pid, Pixel from, Pixel to, int steps);

} // namespace program
