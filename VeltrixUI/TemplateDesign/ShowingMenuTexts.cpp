/*
 * Builds the strings that say which device, locale and appearance are shown. The title uses
 * shortened names, while the help and accessible value are made from the full ones. Without a set,
 * fixed texts are returned and the other arguments are ignored.
 */
#include "VeltrixUI/TemplateDesign/ShowingMenuTexts.h"

#include "VeltrixKit/Project/Project.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace veltrix::ui {

QString ShowingMenuTexts::shortened(const QString& name) {
    std::vector<int> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) starts.push_back(at);
    // `starts` holds each grapheme's end.
    const int count = static_cast<int>(starts.size());
    // At 24 graphemes the shortened form would be just as long. The early return also keeps the
    // indexes below in range.
    if (count < 25) return name;
    const int headEnd = starts[11];
    // With 30 graphemes, index 18 is the end of the 19th, which leaves the last 11.
    const int tailStart = starts[static_cast<std::size_t>(count - 12)];
    return name.left(headEnd) + QStringLiteral("\u2026") + name.mid(tailStart);
}

ShowingMenuTexts ShowingMenuTexts::of(const std::string& setName, const CaptureSet* set, const std::string& device,
                                      const std::string& locale, veltrix::Appearance appearance) {
    ShowingMenuTexts texts;
    if (!set) {
        texts.fullTitle = texts.title = texts.accessibleValue = "No Set";
        texts.help = "Choose a set to show";
        return texts;
    }
    const QString deviceName = QString::fromStdString(device);
    const QString localeName = QString::fromStdString(locale);
    QStringList full{deviceName, localeName};
    QStringList shown{shortened(deviceName), shortened(localeName)};
    // With fewer than two appearances there is nothing to tell apart, so the word is left out.
    if (set->appearances.size() >= 2) {
        const QString word = appearance == veltrix::Appearance::dark ? "dark" : "light";
        full << word;
        shown << word;
    }
    texts.fullTitle = full.join(" \u00B7 ");
    texts.title = shown.join(" \u00B7 ");
    const QString name = QString::fromStdString(setName);
    texts.help = name + ": " + texts.fullTitle;
    texts.accessibleValue = name + ", " + texts.fullTitle;
    return texts;
}

}  // namespace veltrix::ui
