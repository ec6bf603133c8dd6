/*
 * Turns typed settle values into numbers and stored numbers back into field text. Parsing reports
 * unreadable text as an empty optional; the corrections take a plain number, so a caller picks a
 * substitute for the empty case before correcting.
 */
#include "VeltrixUI/Settings/CaptureSettings.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui::CaptureSettings {
namespace {

// Up to `digits` fraction digits, none when they are zeros.
QString trimmedNumber(double value, int digits, const QLocale& locale) {
    // 15 with one digit becomes "15.0", then "15."and last "15"; a threshold of 0.0002 arrives as
    // 0.02 with three digits and shrinks from "0.020" to "0.02".
    QString text = locale.toString(value, 'f', digits);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

}  // namespace

double correctedTimeout(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 15; }

int correctedStableFrames(int frames) { return std::max(frames, 1); }

double correctedThreshold(double fraction) {
    // Tested first because std::clamp lets NaN through: its comparisons with both bounds are
    // false.
    if (std::isnan(fraction)) return 0.0002;
    return std::clamp(fraction, 0.0, 1.0);
}

QString timeoutText(double seconds, const QLocale& locale) { return trimmedNumber(seconds, 1, locale); }

QString framesText(int frames, const QLocale& locale) { return locale.toString(frames); }

QString thresholdText(double fraction, const QLocale& locale) { return trimmedNumber(fraction * 100, 3, locale); }

std::optional<double> parseNumber(const QString& text, const QLocale& locale) {
    QString cleaned = text.trimmed();
    cleaned.remove(locale.groupSeparator());
    bool ok = false;
    const double value = locale.toDouble(cleaned, &ok);
    if (ok) return value;
    // Second try in C notation, whatever the locale's decimal point.
    const double plain = cleaned.toDouble(&ok);
    return ok ? std::optional<double>(plain) : std::nullopt;
}

std::optional<double> parsePercent(const QString& text, const QLocale& locale) {
    QString cleaned = text.trimmed();
    if (cleaned.endsWith('%')) cleaned.chop(1);
    const auto value = parseNumber(cleaned, locale);
    // "0.02%" gives 0.02, then 0.0002.
    return value ? std::optional<double>(*value / 100) : std::nullopt;
}

}  // namespace veltrix::ui::CaptureSettings
