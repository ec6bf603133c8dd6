#pragma once
// What the device tells the app (language and region, time zone, appearance,
// text size, screen) and the colours and fonts that follow from it.

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QSize>
#include <QString>
#include <QTimeZone>

namespace mossgate {

struct Environment {
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QTimeZone zone = QTimeZone::systemTimeZone();
    bool dark = false;
    QString contentSize = QStringLiteral("large");
    double textScale = 1.0;
    bool pad = false;
    QSize points = QSize(440, 956);

    bool accessibilitySize() const { return contentSize.startsWith(QLatin1String("accessibility-")); }
    // A regular horizontal size class: the iPad's full-screen width.
    bool regularWidth() const { return pad; }
    double margin() const { return pad ? 20 : 16; }
    double safeTop() const { return pad ? 24 : 62; }
    double safeBottom() const { return pad ? 20 : 34; }
};

// The text scale for each simulator content-size name, "large" being 1.
double textScaleFor(const QString& contentSize);

struct Colors {
    QColor background;     // screens and cards' surroundings
    QColor grouped;        // behind list sections
    QColor secondaryFill;  // cards on the background
    QColor row;            // list rows
    QColor label;
    QColor secondaryLabel;
    QColor separator;
    QColor accent;
    QColor bar;  // tab bar and navigation bar
};
const Colors& colors(bool dark);

enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption };

// Inter, registered from the fonts package so renders match on every machine.
void registerFonts();
QFont textFont(TextStyle style, const Environment& env, int weight = -1, bool italic = false);
double pointSize(TextStyle style);

}  // namespace mossgate
