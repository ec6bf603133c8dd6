// The models the window keeps for its neighbours: the flow editor's test
// cell and rows, a template editor's document, and the sample's
// first capture.

#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QObject>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

class NeighbourModels : public WindowFixture {};

TEST_F(NeighbourModels, AFlowIsTestedOnTheFirstCellOfTheFirstSetByNameThatUsesIt) {
    // The name "0-first" sorts before "a", so its frame "later" wins for the flow "other" even
    // though a's second frame now uses it too. Its first frame "intro" runs "elsewhere" and is
    // passed over, which is why the id ends in "later".
    change([](Project& p) {
        p.sets["a"].frames[1].flow = "other";
        p.sets["0-first"] = setOf({frame("intro", "elsewhere"), frame("later", "other")});
        p.flows["other"] = {FlowStep::launch(), FlowStep::wait(1)};
        p.flows["unused"] = {};
    });
    ASSERT_TRUE(model->flowModel("other").testCell());
    EXPECT_EQ(model->flowModel("other").testCell()->id(), "0-first/en-US/phone/light/later");
    EXPECT_EQ(model->flowModel("main").testCell()->id(), "a/en-US/phone/light/home");
    EXPECT_FALSE(model->flowModel("unused").testCell());

    // Rows are asked for twice because their ids have to stay the same between calls: a view holds
    // an id and comes back with it. The first row's id gives launch alone, without the wait after
    // it, and an unknown id gives nullopt.
    FlowEditorModel& other = model->flowModel("other");
    const auto rows = other.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(other.rows()[1].id, rows[1].id);
    EXPECT_EQ(other.flow(rows[0].id), std::vector<FlowStep>{FlowStep::launch()});
    EXPECT_EQ(other.flow(QUuid::createUuid()), std::nullopt);
}

TEST_F(NeighbourModels, ATemplateEditorOpensTheStoresSeedOrSaysWhyItCannotRead) {
    // The file has to be on disk before the project is reopened, since the store reads its
    // templates then.
    writeFile("templates/broken.json", "{ not json");
    reopen();
    Template seed;
    seed.sourceSet = "b";
    store->addTemplate("fresh", seed);
    TemplateEditorModel& fresh = openEditor("fresh");
    ASSERT_TRUE(fresh.document());
    EXPECT_EQ(fresh.document()->content(), seed);
    EXPECT_EQ(fresh.setName(), "b");
    // Sharing the fixture's undo manager puts the template's edits in the same undo history as the
    // project's.
    EXPECT_EQ(fresh.document()->undoManager(), &undo);

    TemplateEditorModel& broken = openEditor("broken");
    EXPECT_FALSE(broken.document());
    ASSERT_TRUE(broken.loadError());
    EXPECT_FALSE(broken.loadError()->empty());
    EXPECT_FALSE(broken.isShowing()) << "a later load tries again";
}

TEST(SampleFirstCapture, IsTheTodayScreenInEnglishOnTheLargePhoneInLight) {
    QFile file(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/project.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Project sample = Project::decoded(file.readAll());
    const auto first = SampleProject::firstCapture(sample);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "app-store/en-US/iphone-6.9/light/today");

    // The first capture depends on what the set still lists: with only ipad-13 left there is none,
    // and without the set app-store there is none either, rather than a capture from another set.
    sample.sets["app-store"].devices = {"ipad-13"};
    EXPECT_FALSE(SampleProject::firstCapture(sample));
    sample.sets.erase("app-store");
    EXPECT_FALSE(SampleProject::firstCapture(sample));
}

}  // namespace
}  // namespace veltrix::ui::testing
