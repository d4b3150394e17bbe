#pragma once

// How Qt Quick draws the window.

#include <QProcessEnvironment>
#include <QString>

class QWindow;

namespace scene_graph {

// Whether the window is to be drawn by Qt Quick's software renderer: where OpenGL would run on the processor anyway
// (no graphics device under `devices`, or Mesa told to draw in software in `environment`). That renderer redraws only
// what changed, where OpenGL draws every frame whole: a caret's blink costs its few pixels, not the window. A
// renderer the user names through Qt's own variables is left to Qt.
bool software_wanted(const QProcessEnvironment& environment, const QString& devices = QStringLiteral("/dev"));

// Chooses the renderer for every window made from here on, as `software_wanted` says for this process.
void choose();

// Has Qt Quick draw every window on the UI thread, unless the user names its render loop. Drawn by OpenGL on X11, a
// frame goes through Xlib, which goes on safely past the display's loss on no thread: met by a render thread that the
// UI thread waits for, neither the frame nor the end could go on; met on the UI thread, it ends the program through
// the close's steps. A frame asked for is drawn at once, unless the user names the wait before it: Qt's platform layer
// waits 5 ms first, which on the UI thread comes on top of the frame's own time, where a render thread overlaps the
// two. Through the environment, where Qt reads both as the first window is made and asks for its first frame; before
// the application and any other thread.
void draw_on_ui_thread();

// Takes what `draw_on_ui_thread` put in the environment back out once Qt has read it: the loop once `window`, the
// first, is made, the wait once it first asks for a frame. The programs this one starts (a link's browser, the updated
// program) choose their own.
void forget_chosen_loop(QWindow& window);

// The animations' time, in ms from their driver's start, at the next tick: a screen's `frame` on from `time`, but never
// more than a frame ahead of the `wall` clock, nor more than two behind it (frames too slow to keep up are caught up
// with rather than slowing the animations down).
double next_animation_time(double time, double wall, double frame);

// Where Qt Quick draws on the UI thread, has its animations stepped a frame of the screen at each frame, as a render
// thread steps them. After the application is made, before any animation runs.
void step_animations_by_frames();

} // namespace scene_graph
