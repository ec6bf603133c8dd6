#pragma once
// A moment as the editors show it: ICU's medium date and short time styles
// ("Jan 13, 2026, 9:41 AM" in en_US), in the process's locale and time zone
// unless a test names others.

#include <QDateTime>
#include <QTimeZone>

#include <string>

namespace veltrix::ui::DateText {

// `locale` an ICU locale name ("de_DE"); empty: ICU's default, the process's own.
std::string abbreviated(const QDateTime& moment, const std::string& locale = {},
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace veltrix::ui::DateText
