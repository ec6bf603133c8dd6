/*
 * Checks what a window's stored state gives back and which panels a route allows. SceneStorage is
 * encoded into a text record and decoded again, and whatever can't be read falls back to the
 * initial values. WindowRules is first asked as plain functions of a route and a flag, which need
 * no store. The last test opens a real project folder, because whether a route still stands
 * depends on what the store has loaded from it.
 */
#include "VeltrixUI/ProjectWindow/SceneStorage.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

TEST(SceneStorageTest, AMissingOrUnreadableRecordGivesTheInitialValues) {
    // A freshly made object is the yardstick: its own values are checked first, then every bad
    // record must decode to its equal.
    const SceneStorage initial;
    EXPECT_TRUE(initial.inspector);
    EXPECT_FALSE(initial.runLog);
    EXPECT_EQ(initial.storedRoute(), std::nullopt);
    EXPECT_EQ(initial.expanded(), SidebarSections::expandedByDefault());
    // One unusable part is enough to lose that part: a string for a flag, a width of 0, a
    // fractional x, three margins instead of four, a negative margin, or an array where an object
    // belongs. The empty object and the absent record end the same way.
    for (const std::optional<std::string>& record :
         {std::optional<std::string>{}, std::optional<std::string>{"{}"}, std::optional<std::string>{"not json"},
          std::optional<std::string>{"[1]"}, std::optional<std::string>{R"({"inspector":"no","runLog":3})"},
          std::optional<std::string>{R"({"frame":{"x":1,"y":2,"width":0,"height":5}})"},
          std::optional<std::string>{R"({"frame":{"x":1.5,"y":2,"width":9,"height":5}})"},
          std::optional<std::string>{R"({"frame":{"x":1,"y":2,"width":9,"height":5,"margins":[1,2,3]}})"},
          std::optional<std::string>{R"({"frame":{"x":1,"y":2,"width":9,"height":5,"margins":[1,-2,3,4]}})"},
          std::optional<std::string>{R"({"frame":{"x":"1","y":2,"width":9,"height":5}})"},
          std::optional<std::string>{R"({"frame":[1,2,9,5]})"}})
        EXPECT_EQ(SceneStorage::decoded(record), initial) << record.value_or("none");
}

TEST(SceneStorageTest, FieldsSurviveTheRecordAndUnreadableDataCountsAsAbsent) {
    SceneStorage storage;
    storage.storeRoute(ContentRoute::flow("onboarding"));
    storage.storeExpanded({SidebarSection::flows, SidebarSection::states});
    // Both flags are set against their initial values, so a flag lost on the way through the
    // record would break the comparison.
    storage.inspector = false;
    storage.runLog = true;
    storage.memory = QByteArray(R"({"templates":{}})");
    // A negative x must survive, unlike a negative margin, which makes a frame unreadable.
    storage.frame = WindowFrame{QRect(-1200, 40, 900, 700), QMargins(1, 28, 1, 1), true};
    const SceneStorage back = SceneStorage::decoded(storage.encoded());
    EXPECT_EQ(back, storage);
    EXPECT_EQ(back.storedRoute(), ContentRoute::flow("onboarding"));
    EXPECT_EQ(back.expanded(), (std::set{SidebarSection::states, SidebarSection::flows}));

    struct Case {
        QByteArray route;
        QByteArray sections;
    };
    // The bytes are put into the fields directly, past storeRoute and storeExpanded. An unknown
    // section name or a cut-off array gives the default sections, not an empty set, and an
    // unusable route counts as none.
    for (const Case& c : {Case{"null", "[\"Nope\"]"}, Case{"{\"set\":{}}", "{}"},
                          Case{"{\"planet\":{\"_0\":\"x\"}}", "3"}, Case{"garbage", "[\"Sets\""}}) {
        SceneStorage odd;
        odd.route = c.route;
        odd.sections = c.sections;
        EXPECT_EQ(odd.storedRoute(), std::nullopt) << c.route.toStdString();
        EXPECT_EQ(odd.expanded(), SidebarSections::expandedByDefault()) << c.sections.toStdString();
    }
}

TEST(WindowRulesTest, TheInspectorHidesForProfilesAndTheRunLogShowsForSetsAndFlows) {
    struct Case {
        std::optional<ContentRoute> route;
        bool inspector;  // shown while the flag is on; also writable
        bool runLog;
    };
    const std::vector<Case> cases{
        {std::nullopt, true, false},
        {ContentRoute::set("a"), true, true},
        {ContentRoute::flow("main"), true, true},
        {ContentRoute::profile("clean"), false, false},
        {ContentRoute::templateNamed("t"), true, false},
        {ContentRoute::exportNamed("e"), true, false},
        {ContentRoute::devices("phone"), true, false},
        {ContentRoute::state(""), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route ? std::string(ContentRoute::key(c.route->kind)) : "none");
        EXPECT_EQ(WindowRules::inspectorShown(c.route, true), c.inspector);
        // The flag can only be overruled towards hiding: when it is off, no route brings the panel
        // back.
        EXPECT_FALSE(WindowRules::inspectorShown(c.route, false));
        EXPECT_EQ(WindowRules::inspectorWritable(c.route), c.inspector);
        EXPECT_EQ(WindowRules::runLogShown(c.route, true), c.runLog);
        EXPECT_FALSE(WindowRules::runLogShown(c.route, false));
        EXPECT_EQ(WindowRules::runLogWritable(c.route), c.runLog);
    }
}

class ExistingRouteTest : public testing::StoreFolder {};

TEST_F(ExistingRouteTest, ARouteStaysOnlyWhileItsItemExists) {
    writeFile("templates/listing.json", "{}");
    std::filesystem::create_directories(folder() / "exports");
    auto store = open();
    // The streamed message dereferences the error only if the assertion fails, so a store without
    // an error is no problem here.
    ASSERT_FALSE(store->loadError()) << *store->loadError();
    struct Case {
        ContentRoute route;
        bool exists;
    };
    // Names must match exactly: "A" misses the set "a", and "Listing" misses listing.json even on
    // a disk that ignores case. A state route stands whatever its name, the empty one included.
    const std::vector<Case> cases{
        {ContentRoute::set("a"), true},
        {ContentRoute::set("A"), false},
        {ContentRoute::set("gone"), false},
        {ContentRoute::flow("main"), true},
        {ContentRoute::flow("other"), false},
        {ContentRoute::profile("clean"), true},
        {ContentRoute::profile("x"), false},
        {ContentRoute::devices("phone"), true},
        {ContentRoute::devices("tablet"), false},
        {ContentRoute::state(""), true},
        {ContentRoute::state("anything"), true},
        {ContentRoute::templateNamed("listing"), true},
        {ContentRoute::templateNamed("Listing"), false},
        {ContentRoute::exportNamed("none"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowRules::existing(*store, c.route), c.exists ? std::optional(c.route) : std::nullopt)
            << ContentRoute::key(c.route.kind) << " " << c.route.name;
    EXPECT_EQ(WindowRules::existing(*store, std::nullopt), std::nullopt);

    // The same folder is opened a second time with an unreadable project file. The state route was
    // accepted above for any name, so its refusal here comes from the failed load alone.
    writeFile("project.json", "{ broken");
    auto broken = open();
    ASSERT_TRUE(broken->loadError());
    EXPECT_EQ(WindowRules::existing(*broken, ContentRoute::state("")), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui
