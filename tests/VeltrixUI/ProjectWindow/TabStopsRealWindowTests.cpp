// Every stop of Tab's round through the project window shows that it holds
// the keys, light and dark, on the captured sample's set and on its listing
// with a frame chosen (the frame inspector's controls among the stops): the
// window as the application makes it, in the application's palettes.

#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/TabStops.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/ApplicationLook.h"
#include "tests/support/WindowRoles.h"

#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

struct TabStopsCase {
    const char* name;
    bool dark;
    bool listing;
};
// Named by its case: printed as bytes, the listed test names would change
// with every build (a pointer, and padding).
void PrintTo(const TabStopsCase& c, std::ostream* out) { *out << c.name; }

class TabStopsRealWindow : public savetests::SavedSample, public ::testing::WithParamInterface<TabStopsCase> {};

TEST_P(TabStopsRealWindow, EveryStopShowsItHoldsTheKeys) {
    const TabStopsCase& c = GetParam();
    const testing::ApplicationLook look(c.dark);
    const auto folder = copy();
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.resize(1280, 800);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    WindowServices& roles = testing::roles(window);
    if (c.listing) {
        roles.setRoute(ContentRoute::templateNamed("listing"));
        TemplateEditorModel* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = roles.openTemplate()) && editor->document(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return editor->preview().frames().size() == 3 && !editor->preview().isRendering(); }, 20000));
        editor->setSelectedFrame(std::string("garden"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QWidget* headline = window.findChild<QWidget*>("frameControl:headline:en-US");
            return headline && headline->isVisible();
        }));
    } else {
        roles.setRoute(ContentRoute::set("app-store"));
    }
    window.findChild<SidebarView*>()->list()->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> round =
        testing::tabRound([](QWidget& stop) { EXPECT_GE(testing::focusPixels(stop), 20) << testing::describe(&stop); });
    std::string stops;
    for (const QWidget* stop : round) stops += testing::describe(stop) + ", ";
    EXPECT_GT(round.size(), c.listing ? 12u : 8u) << stops;
}

INSTANTIATE_TEST_SUITE_P(Routes, TabStopsRealWindow,
                         ::testing::Values(TabStopsCase{"SetLight", false, false}, TabStopsCase{"SetDark", true, false},
                                           TabStopsCase{"ListingLight", false, true},
                                           TabStopsCase{"ListingDark", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrix::ui
