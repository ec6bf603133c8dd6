// A label of a few lines breaks between words, inside a word only where the
// word alone is wider than the line, and cuts only what its lines cannot hold.

#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrix::ui {
namespace {

// The lines as the label shows them, through the plain label the mouse selects from.
QStringList seen(ElidedLabel& label) {
    // The inner label holds the text already broken, with a newline between lines. If it is
    // missing the list is empty, and the checks on the lines fail.
    auto* inner = label.findChild<QLabel*>("selectableText");
    return inner ? inner->text().split('\n') : QStringList();
}

TEST(ElidedLabel, WrapsBetweenWordsAndCutsOnlyWhatItsLinesCannotHold) {
    const QString ellipsis(QChar(0x2026));
    // One text with its line limit and width. A case gives either the exact lines or a check,
    // where the place of the cut depends on the font.
    struct Case {
        const char* what;
        QString text;
        Qt::TextElideMode mode;
        int lines;
        QString widthOf;       // the line is as wide as this text
        QStringList expected;  // empty: see `check`
        std::function<void(const QStringList&)> check = {};
    };
    // One word with no place to break. At 15 letters to a line it takes three lines, 15 + 15 + 10,
    // which is within the four allowed.
    const QString word(40, 'w');
    // Most widths end partway through a word on purpose. "Tuesday, Jan" leaves room for the start
    // of "January", and "/home/someone/Projects/gar" for the start of "garden-app", so a label
    // that broke inside words would fill that room and fail.
    const std::vector<Case> cases{
        {"a short text takes one line", "today", Qt::ElideRight, 2, "today and more", {"today"}},
        {"a word too wide for what is left of the line goes whole to the next",
         "Tuesday, January 13",
         Qt::ElideMiddle,
         2,
         "Tuesday, Jan",
         {"Tuesday,", "January 13"}},
        {"text that fits its lines is not cut",
         "Water Monty 400 ml",
         Qt::ElideRight,
         3,
         "Monty 400",
         {"Water", "Monty 400", "ml"}},
        {"a word wider than the line is broken inside it, and kept whole",
         word,
         Qt::ElideRight,
         4,
         QString(15, 'w'),
         {},
         [&](const QStringList& lines) { EXPECT_EQ(lines.join(QString()), word); }},
        {"a path breaks after its slashes, never inside a folder's name",
         "/home/someone/Projects/garden-app/exports/app-store",
         Qt::ElideMiddle,
         3,
         "/home/someone/Projects/gar",
         {"/home/someone/Projects/", "garden-app/exports/", "app-store"}},
        {"a slash at the end of a line stays on it, a hyphen inside a name holds",
         "exports/app-store/en-US",
         Qt::ElideMiddle,
         2,
         "app-store/en-US",
         {"exports/", "app-store/en-US"}},
        {"cut at the end: the lines before the last stay whole words",
         "one two three four five six seven eight",
         Qt::ElideRight,
         2,
         "one two three",
         {},
         [&](const QStringList& lines) {
             // Leaves the lambda when the count is wrong, before the lines are indexed. An ASSERT
             // needs a function that returns nothing, as this one does.
             ASSERT_EQ(lines.size(), 2);
             EXPECT_EQ(lines[0], "one two three");
             EXPECT_TRUE(lines[1].startsWith("four") && lines[1].endsWith(ellipsis)) << lines[1].toStdString();
         }},
        {"cut in the middle: the end stays",
         "one two three four five six seven eight",
         Qt::ElideMiddle,
         2,
         "one two three",
         {},
         [&](const QStringList& lines) {
             ASSERT_EQ(lines.size(), 2);
             // The cut may fall on either line, so the lines are joined before looking for the
             // ellipsis.
             EXPECT_TRUE(lines.join(' ').contains(ellipsis));
             EXPECT_TRUE(lines.first().startsWith("one") && lines.last().endsWith("eight"))
                 << lines.join('|').toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElidedLabel label(c.mode);
        label.setMaximumLines(c.lines);
        // Makes the inner label that seen() reads the lines from.
        label.setSelectable();
        label.setText(c.text);
        const QFontMetrics metrics(label.font());
        // Measured in the label's own font, so the breaks do not depend on the machine's fonts.
        // The extra pixel makes sure the text named by widthOf fits on one line.
        const int width = metrics.horizontalAdvance(c.widthOf) + 1;
        label.resize(width, label.heightForWidth(width));
        label.show();
        const QStringList lines = seen(label);
        // The limit is a maximum: "today" may use two lines and takes one, and its height is then
        // one line spacing.
        EXPECT_LE(lines.size(), c.lines);
        // As tall as the lines it shows: no blank line under a short text.
        EXPECT_EQ(label.heightForWidth(width), metrics.lineSpacing() * lines.size());
        // Holds for the cases with a check as well, where a line running past the edge would
        // otherwise go unnoticed.
        for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(lines, c.expected) << lines.join('|').toStdString();
        }
        if (c.check) c.check(lines);
    }
}

}  // namespace
}  // namespace veltrix::ui
