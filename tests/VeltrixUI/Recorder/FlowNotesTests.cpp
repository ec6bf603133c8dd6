// Notes follow a step by its value; the link offer tells only on a change.

#include "VeltrixUI/Recorder/FlowNotes.h"
#include "tests/VeltrixUI/Editors/TapSteps.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using testing::tapOn;

TEST(FlowNotes, NotesFollowTheStepsValue) {
    FlowNotes notes;
    QSignalSpy changed(&notes, &FlowNotes::notesChanged);
    EXPECT_TRUE(notes.notesFor(tapOn("a")).empty());
    notes.note(tapOn("a"), {"one"});
    notes.note(tapOn("b"), {"two"});
    notes.note(tapOn("a"), {"three", "four"});
    // Three calls to note() make three signals; the lookup before them makes none.
    EXPECT_EQ(changed.count(), 3);
    // Noting "a" again replaces its earlier entry, so two entries remain, not three.
    ASSERT_EQ(notes.notes().size(), 2u);
    EXPECT_EQ(notes.notes()[0].step, tapOn("b"));  // noted again: last
    EXPECT_EQ(notes.notesFor(tapOn("a")), (std::vector<std::string>{"three", "four"}));
    // An edited query no longer matches; its old value does again.
    FlowStep edited = tapOn("a");
    // The timeout is part of the step's value, so changing it alone is enough to lose the match.
    std::get<FlowStep::Tap>(edited.payload).query.timeout = 5;
    EXPECT_TRUE(notes.notesFor(edited).empty());
    EXPECT_FALSE(notes.notesFor(tapOn("a")).empty());
    // An empty list removes the entry instead of keeping an empty one: two entries become one.
    notes.note(tapOn("a"), {});
    EXPECT_TRUE(notes.notesFor(tapOn("a")).empty());
    EXPECT_EQ(notes.notes().size(), 1u);
}

TEST(FlowNotes, TheOfferTellsOnlyOnARealChange) {
    using Offer = FlowNotes::LinkOffer;
    FlowNotes notes;
    QSignalSpy changed(&notes, &FlowNotes::linkOfferChanged);
    const Offer opens{Offer::Opens{"app://x", {FlowStep::launch()}, {FlowStep::launch(), tapOn("a")}, true}};
    notes.setLinkOffer(opens);
    notes.setLinkOffer(opens);
    EXPECT_EQ(changed.count(), 1);
    // Differs from the offer before it in one nested field, so the comparison has to reach inside
    // the alternative.
    Offer part = opens;
    std::get<Offer::Opens>(part.value).wholeWay = false;
    notes.setLinkOffer(part);
    notes.setLinkOffer(Offer{Offer::AsksToOpen{}});
    notes.setLinkOffer(Offer{Offer::AsksToOpen{}});
    notes.setLinkOffer(std::nullopt);
    // Counted through: opens 1, the changed part 2, the first AsksToOpen 3, its repeat none, and
    // withdrawing the offer 4.
    EXPECT_EQ(changed.count(), 4);
}

class StoreNotes : public testing::StoreFolder {};

TEST_F(StoreNotes, TheStoreKeepsOnePerNameThroughRenames) {
    auto store = open();
    FlowNotes& main = store->flowNotes("main");
    main.note(tapOn("a"), {"kept"});
    EXPECT_EQ(&store->flowNotes("main"), &main);
    // Renaming the flow doesn't move its notes: the old name still answers with them, and the new
    // name begins with an empty object.
    store->rename(EditableKind::flow, "main", "start");
    ASSERT_TRUE(store->project()->flows.contains("start"));
    EXPECT_TRUE(store->flowNotes("start").notes().empty());
    EXPECT_EQ(store->flowNotes("main").notesFor(tapOn("a")), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace veltrix::ui
