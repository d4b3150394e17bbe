#pragma once

// What every start of bench/start shares: the report of the first frame, and the bare window that the starts
// of the program are compared with.

class QGuiApplication;
class QQuickWindow;

namespace bench {

// Prints "first_frame_ms N", the time since BRINDLOW_BENCH_LAUNCH (nanoseconds since the epoch), and writes
// /proc/self/smaps to the file BRINDLOW_BENCH_SMAPS names, if any.
void report_first_frame();

// Reports the window's first frame and ends the process there, without tearing anything down, so the
// process's peak memory is that of the start.
void quit_on_first_frame(QQuickWindow* window);

// An ApplicationWindow of the program's window size with four Texts and a 30-row ListView, run until its
// first frame.
int bare_window(QGuiApplication& application);

} // namespace bench
