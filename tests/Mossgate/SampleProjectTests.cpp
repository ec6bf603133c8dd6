#include "Mossgate/MossgateApp/MossgateWindow.h"
#include "QtPrinters.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "WidgetLookup.h"
#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

QByteArray sampleBytes() {
    QFile file(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/project.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(SampleProject, IsWrittenExactlyAsTheEncoderWritesIt) {
    const QByteArray bytes = sampleBytes();
    const Project project = Project::decoded(bytes);
    EXPECT_EQ(project.encoded(), bytes);
    EXPECT_TRUE(project.validate().empty());
}

TEST(SampleProject, CapturesEveryFrameOnBothDevicesInBothAppearances) {
    const Project project = Project::decoded(sampleBytes());
    const std::vector<Cell> cells = project.cells("app-store", MatrixFilter{});
    EXPECT_EQ(cells.size(), 24u);
    const bool hasFirst = std::any_of(cells.begin(), cells.end(), [](const Cell& c) {
        return c.frame.name == "today" && c.locale == "en-US" && c.deviceKey == "iphone-6.9" &&
               c.appearance == Appearance::light;
    });
    EXPECT_TRUE(hasFirst);
    EXPECT_EQ(project.app.build, std::optional<std::string>("Mossgate.app"));
    ASSERT_TRUE(project.links.has_value());
    EXPECT_EQ(project.links->launchArgument, std::optional<std::string>("-link"));
}

// Each flow, played against the app's window in process, ends on the screen
// it waits for: the project and the app agree on links and identifiers.
TEST(SampleProject, FlowsReachTheirScreensInTheApp) {
    const Project project = Project::decoded(sampleBytes());
    ASSERT_EQ(project.flows.size(), 6u);
    for (const auto& [name, steps] : project.flows) {
        SCOPED_TRACE(name);
        mossgate::MossgateWindow window(mossgate::Environment{}, mossgate::Planted{});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const FlowStep& step : steps) {
            if (const auto* launch = std::get_if<LaunchStep>(&step.payload)) {
                const auto& args = launch->arguments;
                ASSERT_EQ(args.size(), 2u);
                EXPECT_EQ(args[0], "-link");
                EXPECT_TRUE(QString::fromStdString(args[1]).startsWith("mossgate://"));
                window.openLink(QString::fromStdString(args[1]));
                continue;
            }
            const ElementQuery* query = step.query();
            ASSERT_NE(query, nullptr);
            ASSERT_TRUE(query->identifier.has_value());
            const QString id = QString::fromStdString(*query->identifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWidget(&window, id) != nullptr; }, 5000))
                << id.toStdString();
            if (step.kind() == FlowStep::Kind::tap) {
                QWidget* target = visibleWidget(&window, id);
                QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            }
        }
    }
}
