// The review pictures: every shot of the table in shots.cpp, taken in the real window against the real core on
// a fresh copy of the fixture database, offscreen, in both themes and both languages.
//   brindlow_shots OUT [WORD...]
// writes OUT/NAME-THEME-LANGUAGE.png (with WORDs, only the pictures whose name holds one of them) and prints
// each file it wrote; a shot that fails is named on standard error and the program ends with status 1.

#include "tests/qml_support/harness.h"
#include "tests/shots/driver.h"
#include "tests/shots/fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUT [WORD...]\n", argv[0]);
        return 2;
    }
    // Offscreen unless the caller names a platform: offscreen Qt Quick draws without OpenGL, and so without the
    // shadows, which an X server (Xvfb) shows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QML_IMPORT_PATH"))
        qputenv("QML_IMPORT_PATH", SHOTS_IMPORT_PATH);
    // The harness first: it fixes the zone the fixture's times are written in.
    Harness harness;
    QGuiApplication application(argc, argv);
    const auto out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "shots: cannot create %s\n", argv[1]);
        return 1;
    }
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const auto wanted = [&words](const QString& name) {
        return words.isEmpty() || std::any_of(words.begin(), words.end(), [&](const auto& w) { return name.contains(w); });
    };

    QTemporaryDir folder;
    const auto fixture = folder.filePath(QStringLiteral("fixture.sqlite"));
    if (const auto error = shots::write_fixture(fixture.toStdString()); !error.empty()) {
        std::fprintf(stderr, "shots: the fixture could not be written: %s\n", error.c_str());
        return 1;
    }
    harness.applicationAvailable();
    int failed = 0;
    {
        shots::Driver driver(harness, fixture);
        for (const auto& shot : shots::table()) {
            for (const auto& [theme, theme_name] : { std::pair { 1, "light" }, std::pair { 2, "dark" } }) {
                for (const auto& [language, language_name] : { std::pair { 1, "en" }, std::pair { 2, "de" } }) {
                    const auto name = QStringLiteral("%1-%2-%3").arg(shot.name, theme_name, language_name);
                    if (!wanted(name))
                        continue;
                    const auto path = QDir(out).filePath(name + QStringLiteral(".png"));
                    try {
                        driver.start(theme, language);
                        shot.show(driver);
                        // Fades and layers take up to 300 ms.
                        driver.wait(450);
                        if (!harness.grab(&driver.window(), path))
                            throw std::runtime_error("the picture could not be saved");
                        std::printf("%s\n", qPrintable(path));
                        std::fflush(stdout);
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "shots: %s: %s\n", qPrintable(name), e.what());
                        ++failed;
                    }
                    if (shot.after) {
                        try {
                            shot.after(driver);
                        } catch (const std::exception& e) {
                            std::fprintf(stderr, "shots: %s, afterwards: %s\n", qPrintable(name), e.what());
                        }
                    }
                }
            }
        }
    }
    harness.cleanupTestCase();
    return failed == 0 ? 0 : 1;
}
