#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Registers the embedded fonts (sans Medium, Regular, SemiBold, then the serif) with the font database,
// maps the markup's families "Brindlow Sans" and "Brindlow Serif" to them and makes the sans family the
// application's default. Runs once; later calls return the first result. Empty on success, else what
// failed (the fonts are part of the program, so a failure means a broken build).
QString register_fonts();

// Starts reading the embedded fonts into the font database on a thread of its own (Qt's), so that the system's font
// configuration is read while the window's types load; register_fonts() waits for it and finishes on the
// calling thread. Does nothing once started or registered.
void begin_registering_fonts();

// One step of the fonts' start on the GUI thread, for the wait while the window's types load: registers the
// fonts once begin_registering_fonts() has read them, then makes the font engines of the first page's sizes and
// weights, one a call. False when it has to wait for the reading thread.
bool prepare_fonts();
// True once prepare_fonts() has nothing left to do.
bool fonts_prepared();

// Makes the face of a Today card's description's strong text, for the same wait when the start finds a long
// description with strong text on the first view: its font lookup and shaping set-up would otherwise fall into
// the first frame. Does nothing before the fonts are registered.
void prepare_strong_face();

// The family names the registered font files carry, for markup that wants them directly.
class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString sans READ sans CONSTANT)
    Q_PROPERTY(QString serif READ serif CONSTANT)

public:
    explicit Fonts(QObject* parent = nullptr);

    QString sans() const;
    QString serif() const;
};

} // namespace ui
