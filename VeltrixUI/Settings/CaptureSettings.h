#pragma once
// The Capture pane's corrections and number texts. The pane writes what the
// user typed unless a correction applies; the texts follow the user's locale.

#include "VeltrixKit/Core/UserLocale.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace veltrix::ui::CaptureSettings {

// Not finite or not above 0: 15.
double correctedTimeout(double seconds);
// Below 1: 1.
int correctedStableFrames(int frames);
// Not a number: 0.0002; otherwise within 0...1.
double correctedThreshold(double fraction);

QString timeoutText(double seconds, const QLocale& locale = userLocale());     // 15, 2.5
QString framesText(int frames, const QLocale& locale = userLocale());          // 3
QString thresholdText(double fraction, const QLocale& locale = userLocale());  // 0.02 (percent)

// Typed text in the locale; nothing when it is no number.
std::optional<double> parseNumber(const QString& text, const QLocale& locale = userLocale());
// A typed percentage as a fraction.
std::optional<double> parsePercent(const QString& text, const QLocale& locale = userLocale());

}  // namespace veltrix::ui::CaptureSettings
