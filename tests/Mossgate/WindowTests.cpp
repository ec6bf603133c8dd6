#include "Mossgate/MossgateApp/MossgateWindow.h"
#include "Mossgate/MossgateApp/Screens.h"
#include "QtPrinters.h"
#include "WidgetLookup.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace mossgate;

namespace {

Environment phone() {
    Environment env;
    env.zone = QTimeZone("Europe/Berlin");
    return env;
}

std::unique_ptr<MossgateWindow> showWindow(const Environment& env = phone(), const char* defects = "") {
    auto window = std::make_unique<MossgateWindow>(env, Planted::parse(defects));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

QStringList texts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible()) out << label->text();
    return out;
}

QByteArray png(QWidget* widget) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    widget->grab().save(&buffer, "PNG");
    return bytes;
}

void waitForGrid(MossgateWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWidget(&window, "garden-grid") != nullptr; }, 5000));
}

}  // namespace

TEST(Window, EachLinkReachesItsScreen) {
    struct Case {
        const char* link;
        const char* identifier;
    };
    const Case cases[] = {
        {"mossgate://today", "today"},
        {"mossgate://garden", "garden-grid"},
        {"mossgate://plant/monty", "plant-monty"},
        {"mossgate://schedule", "schedule"},
        {"mossgate://journal", "journal-monty-leaf"},
        {"mossgate://shop", "shop"},
        {"mossgate://plant/pearl", "plant-pearl"},
    };
    auto window = showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        window->openLink(c.link);
        if (QString(c.identifier) == "garden-grid") waitForGrid(*window);
        EXPECT_NE(visibleWidget(window.get(), c.identifier), nullptr);
    }
}

TEST(Window, LaunchWithoutLinkStartsOnToday) {
    auto window = showWindow();
    window->openLink(QString());
    window->openLink("not a link");
    EXPECT_EQ(window->navigation().tab, Tab::today);
    EXPECT_NE(visibleWidget(window.get(), "today"), nullptr);
    EXPECT_EQ(window->currentTitle(), "Tuesday, January 13");
}

TEST(Window, GardenLoadsOnceThenCardPushesAndBackReturns) {
    auto window = showWindow();
    window->openLink("mossgate://garden");
    EXPECT_EQ(visibleWidget(window.get(), "garden-grid"), nullptr);
    EXPECT_TRUE(texts(window.get()).contains(QString::fromUtf8("Loading your garden…")));
    waitForGrid(*window);

    QWidget* card = visibleWidget(window.get(), "plant-card-luna");
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    ASSERT_EQ(window->navigation().gardenPath.size(), 1u);
    EXPECT_EQ(window->navigation().gardenPath[0].id, "luna");
    EXPECT_NE(visibleWidget(window.get(), "plant-luna"), nullptr);

    QWidget* back = visibleWidget(window.get(), "BackButton");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    EXPECT_TRUE(window->navigation().gardenPath.empty());
    EXPECT_NE(visibleWidget(window.get(), "garden-grid"), nullptr);
    EXPECT_EQ(visibleWidget(window.get(), "BackButton"), nullptr);
}

TEST(Window, LeavingGardenDuringTheLoadShowsTheGridOnReturn) {
    auto window = showWindow();
    window->openLink("mossgate://garden");
    window->openLink("mossgate://shop");
    window->openLink("mossgate://garden");
    EXPECT_NE(visibleWidget(window.get(), "garden-grid"), nullptr);
}

TEST(Window, JournalRowPushesTheEntry) {
    auto window = showWindow();
    window->openLink("mossgate://journal");
    QWidget* row = visibleWidget(window.get(), "journal-fig-repot");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QWidget* entry = visibleWidget(window.get(), "journal-entry");
    ASSERT_NE(entry, nullptr);
    auto* title = qobject_cast<QLabel*>(visibleWidget(entry, "journal-entry-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Repotted Fig");
    EXPECT_TRUE(texts(entry).contains("Sunday, December 28"));
    window->openLink("mossgate://journal");
    EXPECT_EQ(visibleWidget(window.get(), "journal-entry"), nullptr);
}

TEST(Window, ScreensShowTheirData) {
    auto window = showWindow();
    window->openLink("mossgate://plant/monty");
    const QStringList plant = texts(window->currentScreen());
    for (const char* t : {"Monstera deliciosa", "Living room", "Every 7 days", "Bright, indirect", "60 %", "Today"})
        EXPECT_TRUE(plant.contains(t)) << t;
    EXPECT_EQ(window->currentTitle(), "Monty");

    window->openLink("mossgate://shop");
    const char* prices[][2] = {{"price-mix", "$12.50"},
                               {"price-feed", "$8.90"},
                               {"price-mister", "$16.00"},
                               {"price-pot", "$14.50"},
                               {"price-moss", "$11.00"}};
    for (auto& [id, price] : prices) {
        auto* label = qobject_cast<QLabel*>(visibleWidget(window.get(), id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->text(), price);
    }

    window->openLink("mossgate://schedule");
    for (int day : {0, 1, 2, 3, 4, 6})
        EXPECT_NE(visibleWidget(window.get(), QString("schedule-day-%1").arg(day)), nullptr);
    EXPECT_EQ(visibleWidget(window.get(), "schedule-day-5"), nullptr);
    EXPECT_EQ(visibleWidget(window.get(), "schedule-day--3"), nullptr);
    auto* header = qobject_cast<QLabel*>(visibleWidget(window.get(), "schedule-day-6"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Monday, January 19");
}

TEST(Window, GermanTranslatesTheFixedTexts) {
    Environment env = phone();
    env.locale = QLocale(QLocale::German, QLocale::Germany);
    auto window = showWindow(env);
    EXPECT_EQ(window->currentTitle(), "Dienstag, 13. Januar");
    EXPECT_TRUE(texts(window->currentScreen()).contains("Heute zu tun"));
    window->openLink("mossgate://shop");
    auto* price = qobject_cast<QLabel*>(visibleWidget(window.get(), "price-mix"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), QString::fromUtf8("12,50\u00a0€"));
}

TEST(Window, EachPlantedDefectShowsOnItsScreen) {
    Environment env = phone();
    env.locale = QLocale(QLocale::German, QLocale::Germany);
    for (const char* defects : {"all", ""}) {
        SCOPED_TRACE(defects);
        const bool on = QString(defects) == "all";
        auto window = showWindow(env, defects);
        EXPECT_EQ(texts(window->currentScreen()).contains("Lorem ipsum dolor sit amet."), on);

        window->openLink("mossgate://garden");
        waitForGrid(*window);
        QWidget* fig = visibleWidget(window.get(), "plant-card-fig");
        ASSERT_NE(fig, nullptr);
        EXPECT_EQ(fig->accessibleName().startsWith("Test Plant 2, Ficus lyrata"), on);
        EXPECT_EQ(visibleWidget(window.get(), "plant-card-luna")->accessibleName().startsWith("John Doe"), on);

        window->openLink("mossgate://plant/monty");
        const QStringList plant = texts(window->currentScreen());
        EXPECT_EQ(plant.contains("NaN %"), on);
        EXPECT_EQ(plant.contains("Drinks 0.30000000000000004 l a week."), on);
        // Untranslated: the plant screen stays in English while the app runs in German.
        EXPECT_EQ(plant.contains("Notes"), on);
        EXPECT_EQ(plant.contains("Notizen"), !on);

        window->openLink("mossgate://schedule");
        EXPECT_EQ(visibleWidget(window.get(), "schedule-day--3") != nullptr, on);
        EXPECT_EQ(texts(window->currentScreen()).contains("Repot Fig at 25:30"), on);
        EXPECT_EQ(texts(window->currentScreen()).contains("1. Januar 1970"), on);

        window->openLink("mossgate://journal");
        QWidget* row = visibleWidget(window.get(), "journal-monty-leaf");
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        auto* title = qobject_cast<QLabel*>(visibleWidget(window.get(), "journal-entry-title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text() == "{{entry.title}}", on);
        EXPECT_EQ(texts(window->currentScreen()).contains("The %@ leaf since autumn finally opened this morning."), on);

        window->openLink("mossgate://shop");
        auto* moss = qobject_cast<QLabel*>(visibleWidget(window.get(), "price-moss"));
        ASSERT_NE(moss, nullptr);
        EXPECT_EQ(moss->text() == QString::fromUtf8("9.999,00\u00a0€"), on);
        EXPECT_EQ(texts(window->currentScreen()).contains("(null)"), on);
    }
}

TEST(Window, TheSameScreenRendersToTheSameBytes) {
    auto window = showWindow();
    for (const char* link : {"mossgate://today", "mossgate://plant/monty"}) {
        window->openLink(link);
        const QByteArray first = png(window.get());
        const QByteArray second = png(window.get());
        EXPECT_FALSE(first.isEmpty());
        EXPECT_EQ(first, second) << link;
    }
}

TEST(Window, SettingsChangesKeepTheNavigation) {
    auto window = showWindow();
    window->openLink("mossgate://plant/fig");
    Environment env = window->environment();
    env.dark = true;
    env.contentSize = "accessibility-extra-large";
    env.textScale = textScaleFor(env.contentSize);
    window->setEnvironment(env);
    EXPECT_NE(visibleWidget(window.get(), "plant-fig"), nullptr);
    EXPECT_NE(visibleWidget(window.get(), "BackButton"), nullptr);
}

// At the largest text size the screen grows and scrolls; nothing is squeezed
// below the height its texts need.
TEST(Window, LargestTextSizeScrollsInsteadOfSqueezing) {
    Environment env = phone();
    env.contentSize = "accessibility-extra-extra-extra-large";
    env.textScale = textScaleFor(env.contentSize);
    auto window = showWindow(env);
    for (const char* id : {"monty-water-0", "clementine-feed-0"}) {
        QWidget* row = visibleWidget(window.get(), id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_GE(row->height(), row->minimumSizeHint().height()) << id;
    }
    auto* scroller = qobject_cast<QScrollArea*>(window->currentScreen());
    ASSERT_NE(scroller, nullptr);
    EXPECT_GT(scroller->widget()->height(), window->height());
}

// Rooms stand side by side only on the iPad's regular width, and not at the
// accessibility text sizes; the plant screen's column stops at 720 points.
TEST(Window, IPadLayout) {
    struct Case {
        bool pad;
        const char* contentSize;
        bool roomsSideBySide;
    };
    const Case cases[] = {{true, "large", true}, {false, "large", false}, {true, "accessibility-medium", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "iPad " : "iPhone ") + c.contentSize);
        Environment env = phone();
        env.pad = c.pad;
        if (c.pad) env.points = QSize(1032, 1376);
        env.contentSize = c.contentSize;
        env.textScale = textScaleFor(env.contentSize);
        auto window = showWindow(env);
        window->openLink("mossgate://garden");
        waitForGrid(*window);
        QWidget* monty = visibleWidget(window.get(), "plant-card-monty");
        QWidget* luna = visibleWidget(window.get(), "plant-card-luna");
        ASSERT_TRUE(monty && luna);
        const QPoint a = monty->mapTo(window.get(), QPoint(0, 0)), b = luna->mapTo(window.get(), QPoint(0, 0));
        EXPECT_EQ(a.y() == b.y(), c.roomsSideBySide);

        window->openLink("mossgate://plant/monty");
        int widest = 0;
        for (QLabel* label : window->currentScreen()->findChildren<QLabel*>())
            if (label->isVisible()) widest = std::max(widest, label->width());
        EXPECT_LE(widest, 720);
    }
}

// At the largest text size the centred title of a pushed screen keeps clear
// of the back button, so what a tap on the button finds is the button.
TEST(Window, TheInlineTitleNeverCoversTheBackButton) {
    for (const char* size : {"large", "accessibility-extra-extra-extra-large"}) {
        Environment env = phone();
        env.contentSize = size;
        auto window = showWindow(env);
        window->openLink("mossgate://plant/monty");
        QWidget* back = nullptr;
        for (auto* button : window->findChildren<QAbstractButton*>("BackButton"))
            if (button->isVisible()) back = button;
        ASSERT_TRUE(back) << size;
        QLabel* title = nullptr;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == "Monty" && label->alignment() & Qt::AlignHCenter) title = label;
        ASSERT_TRUE(title) << size;
        const QRect button(back->mapTo(window.get(), QPoint(0, 0)), back->size());
        const QRect heading(title->mapTo(window.get(), QPoint(0, 0)), title->size());
        EXPECT_FALSE(button.intersects(heading)) << size;
        EXPECT_NEAR(heading.center().x(), window->width() / 2, 1) << size;
    }
}
