#include "VeltrixKit/Core/WallClock.h"

#include <algorithm>

namespace veltrix {

std::optional<QDateTime> wallClockMoment(QDate date, QTime time, const QTimeZone& timeZone) {
    if (!date.isValid() || !time.isValid() || !timeZone.isValid()) return std::nullopt;
    const QDateTime asUTC(date, time, QTimeZone::utc());
    if (!asUTC.isValid()) return std::nullopt;
    const qint64 wall = asUTC.toMSecsSinceEpoch();
    const auto offsetAt = [&](qint64 msecs) {
        return qint64(timeZone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()))) * 1000;
    };
    // The offsets before and after any change near that time: zones change
    // their offset far less often than once a day.
    constexpr qint64 day = 24 * 60 * 60 * 1000;
    const qint64 before = offsetAt(wall - day);
    const qint64 after = offsetAt(wall + day);
    std::optional<qint64> first;
    for (const qint64 offset : {before, after}) {
        const qint64 moment = wall - offset;
        if (offsetAt(moment) == offset) first = first ? std::min(*first, moment) : moment;
    }
    // Skipped by the change: the offset before it carries the time past it.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(first.value_or(wall - before), timeZone);
    if (!moment.isValid()) return std::nullopt;
    return moment;
}

}  // namespace veltrix
