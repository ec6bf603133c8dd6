#pragma once
// The moment a date and time on the wall clock name in a time zone, formed
// the way the simulator's calendar forms it, so a project means the same
// moment on every machine.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace veltrix {

// A time that a clock change skips (02:30 on a night the clocks go from 02:00
// to 03:00) moves on by the change (03:30); a time that a change repeats is
// its first occurrence. Nothing for an invalid date, time or zone.
std::optional<QDateTime> wallClockMoment(QDate date, QTime time, const QTimeZone& timeZone);

}  // namespace veltrix
