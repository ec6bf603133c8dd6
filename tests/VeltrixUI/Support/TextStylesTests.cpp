// The one text scale follows the application font: the body is that font,
// every other style its share of thirteen points, in its weight.

#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace veltrix::ui {
namespace {

// The application font for one test, given back after it.
class ApplicationFont {
public:
    explicit ApplicationFont(const QFont& font) : before_(QApplication::font()) { QApplication::setFont(font); }
    ~ApplicationFont() { QApplication::setFont(before_); }

private:
    QFont before_;
};

TEST(TextStyles, EveryStyleIsItsShareOfTheApplicationFont) {
    struct Case {
        const char* name;
        std::function<QFont()> style;
        double points;
        QFont::Weight weight;
    };
    const std::vector<Case> cases{
        {"title 2", TextStyles::title2, 17, QFont::DemiBold},
        {"headline", TextStyles::headline, 13, QFont::DemiBold},
        {"body", [] { return TextStyles::body(); }, 13, QFont::Normal},
        {"semibold body", [] { return TextStyles::body(true); }, 13, QFont::DemiBold},
        {"callout", TextStyles::callout, 12, QFont::Normal},
        {"subheadline", TextStyles::subheadline, 11, QFont::Normal},
        {"caption", TextStyles::caption, 10, QFont::Normal},
        {"a step between", [] { return TextStyles::sized(15, QFont::Medium); }, 15, QFont::Medium},
    };
    for (const double application : {10.0, 26.0}) {
        QFont font = QApplication::font();
        font.setPointSizeF(application);
        const ApplicationFont set(font);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(application));
            const QFont styled = c.style();
            EXPECT_NEAR(styled.pointSizeF(), application * c.points / 13.0, 0.01);
            EXPECT_EQ(styled.weight(), c.weight);
            EXPECT_EQ(styled.family(), font.family());
        }
    }
}

// A view whose own font differs scales that font, keeping its face and weight.
TEST(TextStyles, AViewsOwnFontIsScaledAsTheBody) {
    QFont own(QStringLiteral("DejaVu Sans Mono"));
    own.setPointSizeF(26);
    own.setWeight(QFont::Bold);
    const QFont caption = TextStyles::scaled(own, 11);
    EXPECT_NEAR(caption.pointSizeF(), 22, 0.01);
    EXPECT_EQ(caption.weight(), QFont::Bold);
    EXPECT_EQ(caption.family(), own.family());
    EXPECT_NEAR(TextStyles::scaled(own, 13).pointSizeF(), 26, 0.01);
}

}  // namespace
}  // namespace veltrix::ui
