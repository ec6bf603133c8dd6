/*
 * Builds the schedule screen: a strip of day chips on top, then a section for each day that has a
 * task. Days are handled as whole offsets from today, with 0 for today and -1 for yesterday, and
 * turn into dates only for display, in the environment's time zone. The same offset ties a task to
 * its chip's dot and to its section.
 */
#include "Mossgate/MossgateApp/Formats.h"
#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QHBoxLayout>

#include <set>

namespace mossgate {

namespace {

QWidget* dayChip(int offset, const Environment& env) {
    const Colors& c = colors(env.dark);
    const bool isToday = offset == 0;
    // Today's chip is filled with the accent colour, so its texts and dot switch to white to stand
    // out from it.
    auto* chip = new Surface(isToday ? c.accent : QColor(Qt::transparent), 14);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(6);
    const QDateTime date = Garden::day(offset, env.zone);
    const std::string locale = icuLocale(env.locale);
    QLabel* weekday =
        makeText(formatDate(date, Skeleton::narrowWeekday, locale, env.zone), textFont(TextStyle::caption, env),
                 isToday ? QColor(Qt::white) : c.secondaryLabel, false);
    QLabel* number = makeText(formatDate(date, Skeleton::day, locale, env.zone), textFont(TextStyle::headline, env),
                              isToday ? QColor(Qt::white) : c.label, false);
    weekday->setAlignment(Qt::AlignHCenter);
    number->setAlignment(Qt::AlignHCenter);
    column->addWidget(weekday);
    column->addWidget(number);
    bool hasTask = false;
    for (const CareTask& task : Garden::tasks()) hasTask = hasTask || task.day == offset;
    // A day without tasks still gets a dot, a transparent one, so the chips keep the same height
    // and their numbers line up.
    const QColor dotColor = !hasTask ? QColor(Qt::transparent) : isToday ? QColor(Qt::white) : c.accent;
    // The radius of 2.5 is half the fixed size of 5, which makes the square a circle.
    auto* dot = new Surface(dotColor, 2.5);
    dot->setFixedSize(5, 5);
    column->addWidget(dot, 0, Qt::AlignHCenter);
    return chip;
}

Heading* dayHeader(int offset, const Environment& env) {
    const QString text =
        formatDate(Garden::day(offset, env.zone), Skeleton::weekdayDayMonth, icuLocale(env.locale), env.zone);
    auto* header =
        new Heading(text, textFont(TextStyle::subheadline, env, QFont::DemiBold), colors(env.dark).secondaryLabel);
    // The offset keeps its sign, so yesterday's header is named "schedule-day--1" with two
    // hyphens.
    header->setObjectName("schedule-day-" + QString::number(offset));
    return header;
}

QWidget* plainRow(const QString& text, const Environment& env) {
    QLabel* label = makeText(text, textFont(TextStyle::body, env), colors(env.dark).label);
    label->setContentsMargins(16, 11, 16, 11);
    return label;
}

}  // namespace

Screen makeScheduleView(const Environment& env, const Planted& planted) {
    auto* screen = new ListScreen("schedule", env);

    QVBoxLayout* strip = screen->addSection(nullptr);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(8, 8, 8, 8);
    chips->setSpacing(6);
    // Runs from yesterday to five days ahead, seven chips in all, with equal stretch so they
    // divide the strip evenly.
    for (int offset = -1; offset <= 5; ++offset) chips->addWidget(dayChip(offset, env), 1);
    strip->addLayout(chips);

    if (planted.isOn("dates")) {
        QVBoxLayout* rows = screen->addSection(dayHeader(-3, env));
        rows->addWidget(plainRow(QStringLiteral("Repot Fig at 25:30"), env));
        screen->addDivider(rows, 16);
        // The epoch is midnight UTC on 1 January 1970. Formatted in a zone behind UTC it falls on
        // 31 December 1969.
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
        rows->addWidget(plainRow(formatDate(epoch, Skeleton::dayMonthYear, icuLocale(env.locale), env.zone), env));
    }

    // The set removes duplicates and sorts, so tasks on days 2, 0 and 2 give a section for 0 and
    // then one for 2, whatever order the tasks come in.
    std::set<int> days;
    for (const CareTask& task : Garden::tasks()) days.insert(task.day);
    for (int day : days) {
        QVBoxLayout* rows = screen->addSection(dayHeader(day, env));
        bool first = true;
        // The whole task list is scanned again for each day, so rows within a section keep the
        // list's order. Since the days come from the tasks, each section gets at least one row.
        for (const CareTask& task : Garden::tasks()) {
            if (task.day != day) continue;
            if (!first) screen->addDivider(rows, 68);
            rows->addWidget(makeTaskRow(task, env));
            first = false;
        }
    }
    screen->finish();
    return {screen, localized("Schedule", env.locale)};
}

}  // namespace mossgate
