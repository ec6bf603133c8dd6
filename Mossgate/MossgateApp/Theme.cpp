/*
 * Supplies the text sizes, colours and fonts that the views draw with. textFont() multiplies the
 * base size from pointSize() by the environment's text scale, whose values by content-size name
 * come from textScaleFor(). It also registers the font files first, so callers need no set-up of
 * their own beyond a running Qt application.
 */
#include "Mossgate/MossgateApp/Theme.h"

#include <QFontDatabase>

#include <map>

namespace mossgate {

// Each scale is a body size divided by the standard 17: "accessibility-large" is 33/17, so 17 body
// text becomes 33. An unknown name gives 1.
double textScaleFor(const QString& contentSize) {
    static const std::map<QString, double> scales = {
        {"extra-small", 14.0 / 17},
        {"small", 15.0 / 17},
        {"medium", 16.0 / 17},
        {"large", 1.0},
        {"extra-large", 19.0 / 17},
        {"extra-extra-large", 21.0 / 17},
        {"extra-extra-extra-large", 23.0 / 17},
        {"accessibility-medium", 28.0 / 17},
        {"accessibility-large", 33.0 / 17},
        {"accessibility-extra-large", 40.0 / 17},
        {"accessibility-extra-extra-large", 47.0 / 17},
        {"accessibility-extra-extra-extra-large", 53.0 / 17},
    };
    auto it = scales.find(contentSize);
    return it == scales.end() ? 1.0 : it->second;
}

// The values are positional and must follow the field order of Colors. Both palettes are static,
// so the returned reference stays valid.
const Colors& colors(bool dark) {
    static const Colors light = {
        QColor(255, 255, 255), QColor(242, 242, 247), QColor(242, 242, 247), QColor(255, 255, 255), QColor(0, 0, 0),
        QColor(138, 138, 142), QColor(198, 198, 200), QColor(47, 125, 79),   QColor(249, 249, 249),
    };
    static const Colors night = {
        QColor(0, 0, 0),       QColor(0, 0, 0),    QColor(28, 28, 30),    QColor(28, 28, 30), QColor(255, 255, 255),
        QColor(152, 152, 159), QColor(56, 56, 58), QColor(111, 174, 108), QColor(22, 22, 22),
    };
    return dark ? night : light;
}

// The static initialiser runs once, however often textFont() calls this.
void registerFonts() {
    static const bool done = [] {
        const char* files[] = {"Inter-Regular",  "Inter-Italic",         "Inter-Medium",
                               "Inter-SemiBold", "Inter-SemiBoldItalic", "Inter-Bold"};
        for (const char* name : files)
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/inter/%1.otf").arg(name));
        return true;
    }();
    (void)done;
}

double pointSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 34;
    case TextStyle::title: return 28;
    case TextStyle::title2: return 22;
    case TextStyle::title3: return 20;
    case TextStyle::headline: return 17;
    case TextStyle::body: return 17;
    case TextStyle::callout: return 16;
    case TextStyle::subheadline: return 15;
    case TextStyle::footnote: return 13;
    case TextStyle::caption: return 12;
    }
    // Reached only for a value outside the enum.
    return 17;
}

QFont textFont(TextStyle style, const Environment& env, int weight, bool italic) {
    registerFonts();
    QFont f(QStringLiteral("Inter"));
    // Rounds to the nearest whole pixel and keeps at least 1, since Qt rejects a pixel size of
    // zero. Subheadline at 15/17 is 15 * 0.882 = 13.2, so 13.
    f.setPixelSize(std::max(1, int(pointSize(style) * env.textScale + 0.5)));
    // A negative weight means the style decides; a weight given by the caller wins, even for
    // headline.
    if (weight < 0) {
        weight = (style == TextStyle::headline)     ? QFont::DemiBold
                 : (style == TextStyle::largeTitle) ? QFont::Bold
                                                    : QFont::Normal;
    }
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace mossgate
