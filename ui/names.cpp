/*
 * Puts dates, durations, clock times and repeat rules into words in the current language. The
 * lists of names are translated when the object is made and again in retranslate, while the
 * phrases are looked up at each call. Numbers in the texts built here pass through number, so they
 * share one decimal separator, which retranslate picks from the default locale.
 */
#include "ui/names.h"

#include "ui/time_span.h"

#include <QCoreApplication>
#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>

namespace ui {

namespace {
// Does not own the object and turns null by itself when that is destroyed.
QPointer<Names> registered;

QString text(const char* source) {
    return QCoreApplication::translate("Names", source);
}

// An index outside the list gives an empty text, so an odd month or weekday leaves a gap in a
// phrase rather than reading past the end.
QString entry(const QList<QString>& list, int index) {
    return index >= 0 && index < list.size() ? list[index] : QString();
}
} // namespace

QString number_text(double value, QChar separator) {
    // A rounded negative zero reads as 0, not "-0".
    if (value == 0)
        value = 0;
    // Fixed notation writes out every digit: the largest double has 309 of them before the point,
    // which fits here along with a sign.
    std::array<char, 400> buffer {};
    std::to_chars_result result;
    // As a float the shortest digits are the expected ones: 0.1f widened to a double would print
    // as 0.10000000149011612, but prints 0.1 after the cast. From 16777216 on a float can no
    // longer hold every whole number, so larger values stay doubles.
    if (std::fabs(value) < 16777216.0)
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<float>(value),
            std::chars_format::fixed);
    else
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    auto text = QString::fromLatin1(buffer.data(), static_cast<qsizetype>(result.ptr - buffer.data()));
    // to_chars writes a point whatever the locale is, and at most one, so replacing the first is
    // enough.
    const auto point = text.indexOf(u'.');
    if (point >= 0)
        text[point] = separator;
    return text;
}

Names::Names(QObject* parent)
    : QObject(parent)
    , m_menu_titles(translated_menu_titles())
    , m_months(translated_months())
    , m_months_short(translated_months_short())
    , m_weekdays(translated_weekdays())
    , m_weekdays_short(translated_weekdays_short()) {
}

Names* Names::create(QQmlEngine* engine, QJSEngine* js) {
    return singleton(registered, engine, js);
}

void Names::register_instance(Names* names) {
    registered = names;
}

QList<QString> Names::translated_menu_titles() {
    return { text("Pause"), text("Done"), text("Show Brindlow") };
}

// The order matters here and in the lists below: a date's month and weekday are used as indexes,
// with January and Monday at 0.
QList<QString> Names::translated_months() {
    return { text("January"), text("February"), text("March"), text("April"), text("May"), text("June"), text("July"),
        text("August"), text("September"), text("October"), text("November"), text("December") };
}

// "May" is the same source text as in the full names, so both lists receive the same translation
// of it.
QList<QString> Names::translated_months_short() {
    return { text("Jan"), text("Feb"), text("Mar"), text("Apr"), text("May"), text("Jun"), text("Jul"), text("Aug"), text("Sep"),
        text("Oct"), text("Nov"), text("Dec") };
}

QList<QString> Names::translated_weekdays() {
    return { text("Monday"), text("Tuesday"), text("Wednesday"), text("Thursday"), text("Friday"), text("Saturday"),
        text("Sunday") };
}

QList<QString> Names::translated_weekdays_short() {
    return { text("Mon"), text("Tue"), text("Wed"), text("Thu"), text("Fri"), text("Sat"), text("Sun") };
}

void Names::retranslate() {
    // The application core sets the default locale together with the translator.
    m_separator = QLocale().decimalPoint() == QLatin1String(",") ? u',' : u'.';
    m_changes.assign(m_menu_titles, translated_menu_titles(), &Names::menu_titles_changed);
    m_changes.assign(m_months, translated_months(), &Names::months_changed);
    m_changes.assign(m_months_short, translated_months_short(), &Names::months_short_changed);
    m_changes.assign(m_weekdays, translated_weekdays(), &Names::weekdays_changed);
    m_changes.assign(m_weekdays_short, translated_weekdays_short(), &Names::weekdays_short_changed);
    // Raised on each call, even when no list differs, because a new separator or phrase changes
    // the texts made by the methods below without touching a list.
    m_changes.assign(m_revision, m_revision + 1, &Names::revision_changed);
    m_changes.emit_all(this);
}

QString Names::number(double value) const {
    return number_text(value, m_separator);
}

QString Names::date_text(const QString& pattern, const ui::Date& date) const {
    // Weekday, day and month fill %1, %2 and %3 in a single pass, so a translation may put them in
    // another order. Weekday 2, day 5 and month 0 give "Wed, 5 Jan" with the pattern of day().
    return pattern.arg(entry(m_weekdays_short, date.weekday), number(date.day), entry(m_months_short, date.month));
}

// Only the offsets -1, 0 and 1 have words of their own; every other day is written out, without
// its year.
QString Names::day(const ui::Date& date) const {
    if (date.offset == 0)
        return text("Today");
    if (date.offset == 1)
        return text("Tomorrow");
    if (date.offset == -1)
        return text("Yesterday");
    return date_text(text("%1, %2 %3"), date);
}

// Whole phrases are translated instead of joining "Due" to the result of day(), as other languages
// may need a different form for each.
QString Names::due(const ui::Date& date) const {
    if (date.offset == 0)
        return text("Due today");
    if (date.offset == 1)
        return text("Due tomorrow");
    if (date.offset == -1)
        return text("Due yesterday");
    return date_text(text("Due %1, %2 %3"), date);
}

QString Names::duration(double minutes) const {
    // Not a number fails every comparison and would slip past the test below; as 0 it reads "0m".
    if (std::isnan(minutes))
        minutes = 0;
    if (minutes < 60)
        return text("%1m").arg(number(minutes));
    // The span is made from seconds, so 90 minutes go in as 5400. Less than an hour never gets
    // here and keeps its fraction, as in "12.5m". A span marked as over gets a '>' in front.
    const auto span = TimeSpan::of_number(minutes * 60);
    const QString shown = text("%1h %2m").arg(number(double(span.hours)), number(span.minutes));
    return span.over ? u'>' + shown : shown;
}

QString Names::clock(double elapsed, bool seconds) const {
    return clock_text(TimeSpan::of_number(elapsed), seconds);
}

QString Names::hours(float hours) const {
    // Rounded to tenths: 1.26 becomes 13 tenths and reads "1.3h", while 2 reads "2h" because
    // number adds no trailing zero.
    const float tenths = std::round(hours * 10.0f);
    return text("%1h").arg(number(tenths / 10.0f));
}

QString Names::repeats(const ui::Routine& routine) const {
    switch (routine.repeat) {
    case 1:
        return text("Daily");
    case 2:
        return text("Every two weeks");
    case 3:
        return text("Monthly on day %1").arg(number(routine.day.day));
    case 4:
        return text("Yearly on %1 %2").arg(number(routine.day.day), entry(m_months_short, routine.day.month));
    // Any value other than 1 to 4, 0 included, reads as weekly.
    default:
        return text("Weekly");
    }
}

QString Names::row(int row) const {
    if (row == 7)
        return text("Month");
    if (row == 8)
        return text("Year");
    // Rows 0 to 6 are the weekdays from Monday; anything else that gets here gives an empty text.
    return entry(m_weekdays_short, row);
}

} // namespace ui
