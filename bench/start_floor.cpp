// The floor of bench/start: the bare window in a program that links only Qt Gui, Qml and Quick and makes a
// QGuiApplication, as the least any Qt Quick program pays for its first frame.

#include "bench/bare_window.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    return bench::bare_window(application);
}
