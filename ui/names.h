#pragma once

#include "ui/global.h"
#include "ui/records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

// Names and short texts in the interface language: month and weekday names, the status menu titles,
// and the formatting of days, durations, hours and repeat rules. `revision` changes with every
// language switch, so bindings that call a formatting function can read it and re-evaluate.
class Names : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<QString> menu_titles READ menu_titles NOTIFY menu_titles_changed)
    Q_PROPERTY(QList<QString> months READ months NOTIFY months_changed)
    Q_PROPERTY(QList<QString> months_short READ months_short NOTIFY months_short_changed)
    Q_PROPERTY(QList<QString> weekdays READ weekdays NOTIFY weekdays_changed)
    Q_PROPERTY(QList<QString> weekdays_short READ weekdays_short NOTIFY weekdays_short_changed)
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)

public:
    explicit Names(QObject* parent);

    static Names* create(QQmlEngine* engine, QJSEngine* js);
    static void register_instance(Names* names);

    // Pause, done and show, in the order of the status menu.
    QList<QString> menu_titles() const { return m_menu_titles; }
    QList<QString> months() const { return m_months; }
    QList<QString> months_short() const { return m_months_short; }
    QList<QString> weekdays() const { return m_weekdays; }
    QList<QString> weekdays_short() const { return m_weekdays_short; }
    int revision() const { return m_revision; }

    // "Today", "Tomorrow", "Yesterday", else "Fri, 5 Dec".
    Q_INVOKABLE QString day(const ui::Date& date) const;
    // The same with "Due": "Due today", "Due Mon, 1 Mar".
    Q_INVOKABLE QString due(const ui::Date& date) const;
    // "45m", "2h 15m"; never an hours-only form. Beyond the longest span shown, the longest with ">" in front.
    Q_INVOKABLE QString duration(double minutes) const;
    // The running clock's text of a number of seconds: "01:02:05", or "01:02" without `seconds` (see TimeSpan).
    Q_INVOKABLE QString clock(double elapsed, bool seconds) const;
    // The amount to the nearest tenth, halves away from zero: "2.3h".
    Q_INVOKABLE QString hours(float hours) const;
    // The repeat rule in words; the weekdays are shown elsewhere.
    Q_INVOKABLE QString repeats(const ui::Routine& routine) const;
    // A Plan row: weekday 0-6, "Month" for 7, "Year" for 8.
    Q_INVOKABLE QString row(int row) const;

    // A number in its shortest form with the decimal separator of the interface language.
    QString number(double value) const;

    // Rebuilds the texts after the translator and the default locale changed, and signals the new
    // revision.
    void retranslate();

signals:
    void menu_titles_changed();
    void months_changed();
    void months_short_changed();
    void weekdays_changed();
    void weekdays_short_changed();
    void revision_changed();

private:
    static QList<QString> translated_menu_titles();
    static QList<QString> translated_months();
    static QList<QString> translated_months_short();
    static QList<QString> translated_weekdays();
    static QList<QString> translated_weekdays_short();

    QString date_text(const QString& pattern, const ui::Date& date) const;

    Changes<Names> m_changes;
    QList<QString> m_menu_titles;
    QList<QString> m_months;
    QList<QString> m_months_short;
    QList<QString> m_weekdays;
    QList<QString> m_weekdays_short;
    QChar m_separator = u'.';
    int m_revision = 0;
};

// The shortest decimal text of a value: below 2^24 in magnitude the shortest text that reads back as the
// same single-precision float, above it as the same double; no exponent, no thousands separator, no
// decimal point for integral values, and `separator` in place of the point.
QString number_text(double value, QChar separator);

} // namespace ui
