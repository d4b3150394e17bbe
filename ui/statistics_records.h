#pragma once

// Value records of the Statistics view: a period with its bar columns, stacked parts and heat-map cells.

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

// One stacked part of a bar: the hours of one goal in one bucket.
struct Segment {
    Q_GADGET
    QML_VALUE_TYPE(segment)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(float hours MEMBER hours)

public:
    QColor color;
    float hours = 0;

    friend bool operator==(const Segment&, const Segment&) = default;
};

// One bar column; the first segment is drawn on top.
struct Stat {
    Q_GADGET
    QML_VALUE_TYPE(stat)
    Q_PROPERTY(int label MEMBER label)
    Q_PROPERTY(float total MEMBER total)
    Q_PROPERTY(QList<ui::Segment> segments MEMBER segments)

public:
    int label = 0;
    float total = 0;
    QList<Segment> segments;

    friend bool operator==(const Stat&, const Stat&) = default;
};

// One day of the year's heat map.
struct Square {
    Q_GADGET
    QML_VALUE_TYPE(square)
    Q_PROPERTY(int column MEMBER column)
    Q_PROPERTY(int row MEMBER row)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int weekday MEMBER weekday)
    Q_PROPERTY(float hours MEMBER hours)
    Q_PROPERTY(int level MEMBER level)

public:
    int column = 0;
    int row = 0;
    int day = 0;
    int month = 0;
    int weekday = 0;
    float hours = 0;
    int level = 0;

    friend bool operator==(const Square&, const Square&) = default;
};

// A week, month or year of statistics. Months are 0-11.
struct Period {
    Q_GADGET
    QML_VALUE_TYPE(period)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int year MEMBER year)
    Q_PROPERTY(int end_day MEMBER end_day)
    Q_PROPERTY(int end_month MEMBER end_month)
    Q_PROPERTY(QList<ui::Stat> stats MEMBER stats)
    Q_PROPERTY(QList<float> totals MEMBER totals)
    Q_PROPERTY(float total MEMBER total)
    Q_PROPERTY(float step MEMBER step)
    Q_PROPERTY(int steps MEMBER steps)
    Q_PROPERTY(QList<ui::Square> squares MEMBER squares)
    Q_PROPERTY(int weeks MEMBER weeks)

public:
    int day = 1;
    int month = 0;
    int year = 1970;
    int end_day = 1;
    int end_month = 0;
    QList<Stat> stats;
    QList<float> totals;
    float total = 0;
    float step = 0.5f;
    int steps = 1;
    QList<Square> squares;
    int weeks = 0;

    friend bool operator==(const Period&, const Period&) = default;
};

} // namespace ui
