/*
 * Puts a banner stack in a real window and checks which banners get a row, when a change animates
 * or swaps at once, and what a row's texts and buttons show. Each test builds a Screen, hands the
 * stack a list and a route name through setBanners, calls settle, and then finds the child widgets
 * by object name. Whether a change animates has to be asked before settle, which waits the
 * animation out. shownIds gives the stack's own list, while rows counts the widgets that can be
 * seen.
 */
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// Sets the id, symbol and title and leaves the other fields at their defaults, so a detail, action
// or dismiss button in a row comes from what the test added itself.
ProjectBanner warningBanner(const QString& id, const QString& title = "Title") {
    ProjectBanner made;
    made.id = id;
    made.symbol = "exclamationmark.triangle.fill";
    made.title = title;
    return made;
}

// A stack over some content, as a screen places it.
struct Screen {
    QWidget window;
    // Both widgets start without a parent. Adding them to the window's column gives them one, and
    // the window then deletes them.
    BannerStack* stack = new BannerStack;
    QWidget* content = new QWidget;

    Screen() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A short motion keeps the wait in settle brief, yet a change still reads as animating
        // right after setBanners.
        stack->setMotion({20, QEasingCurve::Linear});
        column->addWidget(stack);
        // The stretch gives the content all the height the stack leaves. With no margins or
        // spacing, the two heights add up to the window's 500.
        column->addWidget(content, 1);
        window.resize(700, 500);
        window.show();
    }
    // Looks at direct children with a "banner-" name, so the labels and buttons inside a row, such
    // as "bannerTitle", are not counted. A row that is still visible on its way out is counted.
    std::vector<QWidget*> rows() const {
        std::vector<QWidget*> found;
        for (QWidget* child : stack->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->objectName().startsWith("banner-") && child->isVisible()) found.push_back(child);
        return found;
    }
    // Brings the stack to rest before sizes and rows are read. A failed ASSERT here leaves settle
    // but not the test that called it.
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !stack->isAnimating(); }));
        // Carries out pending deleteLater calls now. processEvents does not run them by itself
        // here, so a lookup by name could still find a row that is waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The stack's own layout asked again when the heights settled.
        QCoreApplication::processEvents();
        // Applies a pending layout at once, so the heights read next are the current ones.
        window.layout()->activate();
    }
};

TEST(BannerStack, ShowsTwoOfThreeAndNoHeightWhenEmpty) {
    Screen screen;
    screen.stack->setAnimates(false);
    screen.stack->setBanners({}, "store");
    screen.settle();
    EXPECT_EQ(screen.stack->height(), 0);
    EXPECT_EQ(screen.content->height(), 500);

    screen.stack->setBanners({warningBanner("a"), warningBanner("b"), warningBanner("c")}, "store");
    screen.settle();
    // The third banner is held back: three are given, and "c" is neither in the list nor among the
    // visible rows.
    EXPECT_EQ(screen.stack->shownIds(), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(screen.rows().size(), 2u);
    EXPECT_GT(screen.stack->height(), 0);
    // What the rows take is taken from the content, with no gap or overlap between them.
    EXPECT_EQ(screen.content->height(), 500 - screen.stack->height());

    screen.stack->setBanners({}, "store");
    screen.settle();
    EXPECT_TRUE(screen.rows().empty());
    EXPECT_EQ(screen.stack->height(), 0);
}

TEST(BannerStack, AThirdMovesUpWithAnimationAndANewRouteSwapsAtOnce) {
    Screen screen;
    screen.stack->setBanners({warningBanner("a"), warningBanner("b"), warningBanner("c")}, "store");
    EXPECT_FALSE(screen.stack->isAnimating());  // the first showing
    screen.settle();

    // The route is still "store", so losing "a" is a change within one screen: "b" and "c" move up
    // with animation.
    screen.stack->setBanners({warningBanner("b"), warningBanner("c")}, "store");
    EXPECT_TRUE(screen.stack->isAnimating());
    // The list names the new pair at once, while the rows are still moving.
    EXPECT_EQ(screen.stack->shownIds(), (std::vector<QString>{"b", "c"}));
    screen.settle();
    EXPECT_EQ(screen.rows().size(), 2u);
    EXPECT_TRUE(screen.stack->findChild<QWidget*>("banner-c")->isVisible());
    // findChild also finds hidden widgets, so this shows that the row was deleted and not just
    // hidden.
    EXPECT_FALSE(screen.stack->findChild<QWidget*>("banner-a"));

    // Another route name means another screen, whose banners replace the old ones without motion.
    screen.stack->setBanners({warningBanner("d")}, "other");
    EXPECT_FALSE(screen.stack->isAnimating());
    screen.settle();
    EXPECT_EQ(screen.stack->shownIds(), (std::vector<QString>{"d"}));
    EXPECT_EQ(screen.rows().size(), 1u);
}

TEST(BannerStack, ARowKeepsItsPlaceWhenOnlyItsTextsChange) {
    Screen screen;
    bool dismissed = false;
    ProjectBanner offer = warningBanner("offer", "First");
    offer.dismiss = [&dismissed] { dismissed = true; };
    screen.stack->setBanners({offer}, "store");
    screen.settle();
    // Kept to compare later: the same pointer after the second setBanners shows that the row was
    // updated in place and not rebuilt.
    QWidget* row = screen.stack->findChild<QWidget*>("banner-offer");
    ASSERT_TRUE(row);

    offer.title = "Second";
    offer.detail = "More";
    screen.stack->setBanners({offer}, "store");
    // The id is the same, so a new title and detail change no row's place and start no animation.
    EXPECT_FALSE(screen.stack->isAnimating());
    EXPECT_EQ(screen.stack->findChild<QWidget*>("banner-offer"), row);
    EXPECT_EQ(row->findChild<ElidedLabel*>("bannerTitle")->text(), "Second");
    EXPECT_EQ(row->findChild<ElidedLabel*>("bannerTitle")->toolTip(), wrappingToolTip("Second"));
    EXPECT_TRUE(row->findChild<ElidedLabel*>("bannerDetail")->isVisible());

    auto* close = row->findChild<QToolButton*>("bannerDismiss");
    // The close button shows because the banner has a dismiss callback. Rows without one keep it
    // hidden, as the later tests check.
    ASSERT_TRUE(close->isVisible());
    EXPECT_EQ(close->toolTip(), "Dismiss");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(dismissed);
}

TEST(BannerStack, ALongTitleIsCutToOneLineAndItsTooltipHoldsItAll) {
    Screen screen;
    screen.window.resize(320, 400);
    const QString title = QString("Something long enough to need cutting ").repeated(4).trimmed();
    ProjectBanner plain = warningBanner("long", title);
    screen.stack->setBanners({plain}, "store");
    screen.settle();
    auto* label = screen.stack->findChild<ElidedLabel*>("bannerTitle");
    // text() keeps the full title, while shownText() is the cut form ending in an ellipsis.
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(label->toolTip(), wrappingToolTip(title));
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
    // Shown, the tooltip wraps within the screen instead of running past it in one line.
    const QString wide = QString("A title far too long for one line of any screen ").repeated(12);
    QToolTip::showText(label->mapToGlobal(QPoint(0, 0)), wrappingToolTip(wide), label);
    QWidget* tip = nullptr;
    // Qt shows a tooltip in a private top-level widget, which can be found here by its class name
    // only.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
    ASSERT_TRUE(tip);
    EXPECT_LT(tip->width(), label->screen()->geometry().width());
    // On a very wide screen the check above could pass without wrapping. Being narrower than the
    // text on one line proves the wrap.
    EXPECT_LT(tip->width(), label->fontMetrics().horizontalAdvance(wide));
    QToolTip::hideText();
    EXPECT_EQ(label->height(), label->fontMetrics().height());
    // The detail label and the close button exist but stay hidden when the banner has neither, so
    // they can be looked up without a null check. Action buttons are not created at all.
    EXPECT_FALSE(screen.stack->findChild<ElidedLabel*>("bannerDetail")->isVisible());
    EXPECT_FALSE(screen.stack->findChild<QToolButton*>("bannerDismiss")->isVisible());
    EXPECT_TRUE(screen.stack->findChildren<QPushButton*>("bannerAction").isEmpty());
}

TEST(BannerStack, ButtonsShowTheirStateAndAct) {
    Screen screen;
    int saves = 0;
    ProjectBanner unsaved = warningBanner("unsaved");
    unsaved.actions = {{.title = "Revert"},
                       {.title = "Save", .enabled = true, .help = "", .perform = [&saves] { ++saves; }}};
    screen.stack->setBanners({unsaved}, "store");
    screen.settle();
    const auto buttons = screen.stack->findChildren<QPushButton*>("bannerAction");
    // An ASSERT, because the indexing below would run past the end of a shorter list. The buttons
    // come in the order of the actions.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Revert");
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(
        screen.stack->findChild<QWidget*>("banner-unsaved")->findChild<QToolButton*>("bannerDismiss")->isVisible());

    unsaved.actions[1].enabled = false;
    unsaved.actions[1].help = "One.\nTwo.";
    screen.stack->setBanners({unsaved}, "store");
    // The button is reused when its state changes, which also keeps the pointers taken earlier
    // valid.
    EXPECT_EQ(screen.stack->findChildren<QPushButton*>("bannerAction")[1], buttons[1]);
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_EQ(buttons[1]->toolTip(), "One.\nTwo.");
}

// A banner's details are behind Show Details…, in an alert of its sentences.
TEST(BannerStack, DetailsOpenBehindShowDetails) {
    Screen screen;
    ProjectBanner failed = warningBanner("run-error", "The run stopped early");
    failed.detail = "The run couldn't use the capture folder. The disk can only be read.";
    screen.stack->setBanners({failed, warningBanner("plain")}, "store");
    screen.settle();
    // The detail sentence alone brings no Show Details button, and neither does a banner without
    // texts. It takes the separate details field, set below.
    EXPECT_FALSE(screen.stack->findChild<QWidget*>("banner-plain")->findChild<QPushButton*>("bannerShowDetails"));
    EXPECT_FALSE(screen.stack->findChild<QPushButton*>("bannerShowDetails"));

    failed.details = "Could not open /captures/.lumeno/run-a.lock: Read-only file system";
    screen.stack->setBanners({failed, warningBanner("plain")}, "store");
    screen.settle();
    auto* show = screen.stack->findChild<QWidget*>("banner-run-error")->findChild<QPushButton*>("bannerShowDetails");
    ASSERT_TRUE(show && show->isVisible());
    QTest::mouseClick(show, Qt::LeftButton);
    QMessageBox* alert = nullptr;
    // The alert appears without blocking: a dialog run with exec() would keep mouseClick from
    // returning. The assignment inside the condition keeps the pointer for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = screen.window.findChild<QMessageBox*>("bannerDetailsAlert")); }));
    EXPECT_EQ(alert->text(), "The run stopped early");
    EXPECT_EQ(alert->informativeText(), *failed.detail);
    EXPECT_EQ(alert->detailedText(), *failed.details);
    alert->close();
}

TEST(BannerStack, ReducedMotionFadesWithoutSlidingOnlyForOne) {
    // Clears the variable even when an ASSERT leaves the test early, so later tests in the process
    // do not inherit it.
    struct Unset {
        ~Unset() { qunsetenv("LUMENO_REDUCE_MOTION"); }
    } unset;
    for (const char* value : {"1", "true"}) {
        // Set before the Screen is built, so the stack finds the value whenever it reads it.
        qputenv("LUMENO_REDUCE_MOTION", value);
        Screen screen;
        // A first showing does not animate. The empty list uses it up, so the banner that follows
        // does.
        screen.stack->setBanners({}, "store");
        screen.stack->setBanners({warningBanner("a")}, "store");
        QWidget* row = screen.stack->findChild<QWidget*>("banner-a");
        ASSERT_TRUE(screen.stack->isAnimating());
        // A sliding row starts at a maximum height of 0. With "1" the row must not start there,
        // while "true" does not count as reduced motion and still slides. Both values fade, which
        // the graphics effect shows.
        EXPECT_EQ(row->maximumHeight() == 0, std::string(value) != "1") << value;
        EXPECT_TRUE(row->graphicsEffect()) << value;
        screen.settle();
        // The fade's effect is taken off once the row is at rest.
        EXPECT_FALSE(row->graphicsEffect());
        EXPECT_GT(row->height(), 0);
    }
}

TEST(BannerStack, TheRewardStandsAboveTheBanners) {
    Screen screen;
    screen.stack->setBanners({warningBanner("a")}, "store");
    const QUuid id = QUuid::createUuid();
    // The same banner is given again, so the reward is the one thing that changes and the one
    // cause of the animation.
    screen.stack->setBanners({warningBanner("a")}, "store",
                             BannerStack::Reward{id, [] {
                                                     auto* reward = new QWidget;
                                                     reward->setObjectName("banner-reward");
                                                     // An empty widget has no height of its own. This
                                                     // gives the reward room, so that it pushes the
                                                     // banner below it down.
                                                     reward->setMinimumHeight(40);
                                                     return reward;
                                                 }});
    EXPECT_TRUE(screen.stack->isAnimating());
    EXPECT_EQ(screen.stack->shownIds(), (std::vector<QString>{"reward:" + id.toString(QUuid::WithoutBraces), "a"}));
    screen.settle();
    EXPECT_LT(screen.stack->findChild<QWidget*>("banner-reward")->y(),
              screen.stack->findChild<QWidget*>("banner-a")->y());
}

}  // namespace
}  // namespace veltrix::ui
