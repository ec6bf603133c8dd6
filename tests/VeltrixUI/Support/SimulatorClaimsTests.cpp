#include "VeltrixUI/Support/SimulatorClaims.h"

#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

using veltrix::DeviceSlot;
using veltrix::SimulatorDevice;
using veltrix::ui::SimulatorClaims;
using Devices = std::vector<SimulatorDevice>;

namespace {

// Listings that finish when the test says, in the order it says.
struct Listings {
    // One entry for each refresh, in the order the claims started them. Entries stay after they
    // finish, so an index keeps its meaning throughout a test.
    std::vector<SimulatorClaims::Deliver> pending;

    // The returned function holds a pointer to this object, so Listings is declared before the
    // SimulatorClaims that uses it.
    SimulatorClaims::Listing listing() {
        return [this](SimulatorClaims::Deliver deliver) { pending.push_back(std::move(deliver)); };
    }
    void finish(std::size_t index, Devices devices) {
        pending.at(index)(std::move(devices));
        // Runs what the delivery may have posted to the event queue, so a test can check the
        // outcome as soon as finish() returns.
        QCoreApplication::sendPostedEvents();
    }
};

const SimulatorDevice phone18{"AAAA-1", "iPhone 16", "Shutdown", "iOS 18.2", std::nullopt};
// Shares its name with phone18 but not its UDID or runtime, so once both are listed the name alone
// no longer picks one.
const SimulatorDevice phone17{"BBBB-2", "iPhone 16", "Shutdown", "iOS 17.5", std::nullopt};
const SimulatorDevice tablet{"CCCC-3", "iPad Pro", "Booted", "iOS 18.2", std::nullopt};

// Without a runtime the slot leaves it open, so it can match a device of that name on any runtime.
DeviceSlot named(std::string name, std::optional<std::string> runtime = std::nullopt) {
    return DeviceSlot{std::move(name), std::nullopt, std::move(runtime), std::nullopt};
}
DeviceSlot byUDID(std::string udid) { return DeviceSlot{std::nullopt, std::move(udid), std::nullopt, std::nullopt}; }

}  // namespace

// Each case sets up a list, has one slot held, and asks whether a second slot is taken. Where the
// two cannot be told apart, as with a name against a UDID before any list is known, they count as
// the same simulator.
TEST(SimulatorClaims, DecidesWhetherTwoSlotsAreOneSimulator) {
    // unknown means no listing has finished; empty means one has finished without devices.
    // distinct lists one phone and the tablet, and twoOfOneName adds a second phone with the same
    // name.
    enum class List { unknown, empty, distinct, twoOfOneName };
    struct Case {
        const char* what;
        List list;
        DeviceSlot held;
        bool filledIn;  // whether the refresh that the held claim started has finished
        DeviceSlot query;
        bool same;
    };
    const DeviceSlot runtimeOnly{std::nullopt, std::nullopt, "iOS 18.2", std::nullopt};
    // Filling in matters for a held "iPad Pro" asked about the unlisted ZZZZ-9: before the refresh
    // finishes they count as the same, afterwards the claim stands for CCCC-3 and they differ.
    const Case cases[] = {
        {"unknown: equal names", List::unknown, named("iPhone 16"), false, named("iPhone 16"), true},
        {"unknown: equal names, one runtime", List::unknown, named("iPhone 16", "iOS 18.2"), false, named("iPhone 16"),
         true},
        {"unknown: equal names, runtimes differ", List::unknown, named("iPhone 16", "iOS 18.2"), false,
         named("iPhone 16", "iOS 17.5"), false},
        {"unknown: names differ", List::unknown, named("iPhone 16"), false, named("iPad Pro"), false},
        {"unknown: names differ in case", List::unknown, named("iPhone 16"), false, named("iphone 16"), false},
        {"unknown: a name against a UDID", List::unknown, named("iPhone 16"), false, byUDID("AAAA-1"), true},
        {"unknown: a UDID against a name", List::unknown, byUDID("AAAA-1"), false, named("iPad Pro"), true},
        {"unknown: UDIDs differing in case", List::unknown, byUDID("aaaa-1"), false, byUDID("AAAA-1"), true},
        {"unknown: different UDIDs", List::unknown, byUDID("AAAA-1"), false, byUDID("BBBB-2"), false},
        {"unknown: no name against a name", List::unknown, runtimeOnly, false, named("iPhone 16", "iOS 18.2"), false},
        {"an empty listing leaves the list unknown", List::empty, byUDID("AAAA-1"), true, named("iPad Pro"), true},
        {"after an empty listing names still differ", List::empty, named("iPhone 16"), true, named("iPad Pro"), false},
        {"a held name nobody lists blocks everything", List::distinct, named("iPhone 9"), true, named("iPad Pro"),
         true},
        {"a queried name nobody lists is held", List::distinct, named("iPad Pro"), true, named("iPhone 9"), true},
        {"a held UDID against the name of that simulator", List::distinct, byUDID("aaaa-1"), false, named("iPhone 16"),
         true},
        {"a held UDID against the name of another", List::distinct, byUDID("AAAA-1"), false, named("iPad Pro"), false},
        {"a held UDID nobody lists against a resolving name", List::distinct, byUDID("ZZZZ-9"), false,
         named("iPad Pro"), false},
        {"a held name, filled in, against its UDID", List::distinct, named("iPad Pro"), true, byUDID("cccc-3"), true},
        {"a held name, filled in, against an unlisted UDID", List::distinct, named("iPad Pro"), true, byUDID("ZZZZ-9"),
         false},
        {"a held name, not filled in, against an unlisted UDID", List::distinct, named("iPad Pro"), false,
         byUDID("ZZZZ-9"), true},
        {"a held name, not filled in, against another's UDID", List::distinct, named("iPad Pro"), false,
         byUDID("AAAA-1"), false},
        {"two of one name: a name without runtime against one with", List::twoOfOneName, named("iPhone 16", "iOS 18.2"),
         true, named("iPhone 16"), true},
        {"two of one name: the other runtime", List::twoOfOneName, named("iPhone 16", "iOS 18.2"), true,
         named("iPhone 16", "iOS 17.5"), false},
        {"two of one name: an unresolved held name against one runtime", List::twoOfOneName, named("iPhone 16"), true,
         named("iPhone 16", "iOS 17.5"), true},
        {"two of one name: a held UDID against the shared name", List::twoOfOneName, byUDID("BBBB-2"), false,
         named("iPhone 16"), true},
        {"two of one name: a held UDID against the other runtime", List::twoOfOneName, byUDID("BBBB-2"), false,
         named("iPhone 16", "iOS 18.2"), false},
    };
    for (const Case& c : cases) {
        Listings listings;
        SimulatorClaims claims(listings.listing());
        if (c.list != List::unknown) {
            // A claim without slots holds nothing but still starts a refresh, which puts a list in
            // place before the slot under test is claimed.
            claims.claim({}, "nobody");
            listings.finish(0, c.list == List::empty      ? Devices{}
                               : c.list == List::distinct ? Devices{phone18, tablet}
                                                          : Devices{phone18, phone17, tablet});
        }
        const Devices listed =
            c.list == List::twoOfOneName ? Devices{phone18, phone17, tablet} : Devices{phone18, tablet};
        ASSERT_EQ(claims.claim({c.held}, "Run is running"), std::nullopt) << c.what;
        // The last pending refresh is the one the held claim started, index 1 after the "nobody"
        // claim's 0. Left unfinished, the held slot stays as it was written.
        if (c.filledIn) listings.finish(listings.pending.size() - 1, c.list == List::empty ? Devices{} : listed);
        // This has to be asked before the claim below, because that claim, when granted, becomes a
        // holder of the slot itself.
        EXPECT_EQ(claims.holder(c.query), c.same ? std::optional<std::string>("Run is running") : std::nullopt)
            << c.what;
        // A claim on the queried slot is refused exactly when it is the same simulator.
        EXPECT_EQ(claims.claim({c.query}, "Other").has_value(), c.same) << c.what;
    }
}

// No listing finishes in this test, so the slots are compared by their names alone.
TEST(SimulatorClaims, ClaimsAllOrNothing) {
    Listings listings;
    SimulatorClaims claims(listings.listing());
    QSignalSpy changed(&claims, &SimulatorClaims::changed);
    ASSERT_EQ(claims.claim({named("B")}, "B is running"), std::nullopt);
    ASSERT_EQ(claims.claim({named("D")}, "D is running"), std::nullopt);
    EXPECT_EQ(changed.count(), 2);

    // B is refused in the middle of the request, so A, checked before it, must not stay claimed
    // either.
    EXPECT_EQ(claims.claim({named("A"), named("B"), named("C")}, "Mine"), "B is running");
    EXPECT_EQ(claims.holder(named("A")), std::nullopt);
    EXPECT_EQ(claims.holder(named("C")), std::nullopt);
    EXPECT_EQ(claims.claim({named("B"), named("C"), named("D")}, "Mine"), "B is running");
    // The label comes from the first conflict in the order of the request: D stands before B here,
    // although B was claimed earlier.
    EXPECT_EQ(claims.claim({named("A"), named("D"), named("B")}, "Mine"), "D is running");
    EXPECT_EQ(changed.count(), 2) << "a refused claim changes nothing";

    EXPECT_EQ(claims.claim({}, "Mine"), std::nullopt);
    EXPECT_EQ(changed.count(), 2) << "an empty claim records nothing";
    // Two granted claims, three refused and one empty make six.
    EXPECT_EQ(listings.pending.size(), 6u) << "every claim starts a refresh";

    // The slots of one claim are not checked against each other.
    ASSERT_EQ(claims.claim({named("A"), named("A")}, "Twice"), std::nullopt);
    EXPECT_EQ(changed.count(), 3);
    // The double claim holds two entries for A and each release drops one, so A stays held until
    // the second release.
    claims.release({named("A")});
    EXPECT_EQ(claims.holder(named("A")), "Twice");
    claims.release({named("A")});
    EXPECT_EQ(claims.holder(named("A")), std::nullopt);
    EXPECT_EQ(changed.count(), 5);
}

TEST(SimulatorClaims, ReleasesEqualSlotsWhoeverHoldsThem) {
    Listings listings;
    SimulatorClaims claims(listings.listing());
    ASSERT_EQ(claims.claim({byUDID("AAAA-1"), named("iPad Pro", "iOS 18.2")}, "Set is running"), std::nullopt);
    QSignalSpy changed(&claims, &SimulatorClaims::changed);

    // Finding a holder ignores the case of a UDID and accepts a missing runtime, but releasing
    // does neither: "aaaa-1" does not release "AAAA-1", and "iPad Pro" does not release the slot
    // that names iOS 18.2.
    claims.release({named("iPhone 9"), byUDID("aaaa-1"), named("iPad Pro")});
    EXPECT_EQ(changed.count(), 0) << "only a slot equal field by field releases";
    EXPECT_EQ(claims.holder(byUDID("AAAA-1")), "Set is running");

    claims.release({byUDID("AAAA-1"), named("iPad Pro", "iOS 18.2")});
    EXPECT_EQ(changed.count(), 1) << "one notification for one release";
    EXPECT_EQ(claims.holder(byUDID("AAAA-1")), std::nullopt);
    // With no list known, a held UDID would match this name as well, so the answer shows that both
    // slots are gone.
    EXPECT_EQ(claims.holder(named("iPad Pro")), std::nullopt);
    EXPECT_TRUE(listings.pending.size() == 1) << "releasing and asking list nothing";
}

TEST(SimulatorClaims, TheLastRefreshToFinishWithSimulatorsWins) {
    // Same name as the tablet but another UDID, so the two lists resolve "iPad Pro" to different
    // devices.
    const SimulatorDevice otherTablet{"DDDD-4", "iPad Pro", "Shutdown", "iOS 18.2", std::nullopt};
    const Devices first{phone18, tablet};
    const Devices second{phone18, otherTablet};
    // The held UDID is the first list's tablet: a query by the tablet's name
    // tells which list is in force.
    for (const bool newestFinishesFirst : {true, false}) {
        Listings listings;
        SimulatorClaims claims(listings.listing());
        ASSERT_EQ(claims.claim({byUDID("CCCC-3")}, "Held"), std::nullopt);
        // Starts a second refresh, so 0 and 1 are both open and can finish in either order.
        claims.claim({}, "nobody");
        QSignalSpy changed(&claims, &SimulatorClaims::changed);
        listings.finish(newestFinishesFirst ? 1 : 0, first);
        EXPECT_EQ(claims.holder(named("iPad Pro")), "Held");
        listings.finish(newestFinishesFirst ? 0 : 1, second);
        // The second list resolves the name to DDDD-4, which is not the held CCCC-3. This holds in
        // both rounds, so the order of finishing decides and not the order of starting.
        EXPECT_EQ(claims.holder(named("iPad Pro")), std::nullopt);
        EXPECT_EQ(changed.count(), 2);

        claims.claim({}, "nobody");
        listings.finish(2, {});
        EXPECT_EQ(claims.holder(named("iPad Pro")), std::nullopt) << "an empty listing keeps the list";
        claims.claim({}, "nobody");
        // The same list as the one in force, so the count stays at the two changes made above.
        listings.finish(3, second);
        EXPECT_EQ(changed.count(), 2) << "an equal list notifies nobody";
    }
}

// A refresh fills in the claims that exist when it finishes, not those that existed when it
// started.
TEST(SimulatorClaims, ALateRefreshFillsInTheClaimsHeldWhenItFinishes) {
    Listings listings;
    SimulatorClaims claims(listings.listing());
    ASSERT_EQ(claims.claim({named("iPhone 16")}, "First"), std::nullopt);
    ASSERT_EQ(claims.claim({named("iPad Pro")}, "Second"), std::nullopt);
    claims.release({named("iPhone 16")});
    // Index 0 was started by the first claim, before the second one existed, and the first has
    // been released since.
    listings.finish(0, {phone18, tablet});
    // Filled in, the tablet's claim is its UDID: an unlisted UDID is no longer taken for it.
    EXPECT_EQ(claims.holder(byUDID("ZZZZ-9")), std::nullopt);
    EXPECT_EQ(claims.holder(byUDID("cccc-3")), "Second");
    // The finished refresh must not bring a released claim back.
    EXPECT_EQ(claims.holder(named("iPhone 16")), std::nullopt);
}

TEST(SimulatorClaims, TheStandardListingAsksTheSimulatorTool) {
    const std::string tools = veltrix::testing::buildPath("/standins/bin");
    VELTRIX_REQUIRE_BUILT(std::filesystem::exists(tools + "/xcrun"), "the stand-in tools are not built");
    QTemporaryDir home;
    // An empty directory, used below as a tools path in which no xcrun can be found.
    QTemporaryDir noTools;
    const QByteArray savedHome = qgetenv("HOME");
    // The tool inherits this environment, so it sees a temporary home directory for the length of
    // the test.
    qputenv("HOME", home.path().toUtf8());
    const auto list = [] {
        std::mutex mutex;
        std::optional<Devices> delivered;
        // The callback may come on another thread, so the result is written and read under the
        // mutex.
        SimulatorClaims::standardListing()([&](Devices devices) {
            std::lock_guard lock(mutex);
            delivered = std::move(devices);
        });
        // qWaitFor() keeps events running while it waits, so a delivery that arrives through the
        // event loop gets in as well. The limit is 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard lock(mutex);
                return delivered.has_value();
            },
            20000));
        std::lock_guard lock(mutex);
        // After a timeout this gives an empty list, but the failed wait above has already been
        // reported.
        return delivered.value_or(Devices{});
    };
    qputenv("LUMENO_TOOLS", QByteArray::fromStdString(tools));
    EXPECT_FALSE(list().empty());
    // A failing tool still has to deliver: the wait inside list() would fail if the callback never
    // came.
    qputenv("LUMENO_TOOLS", noTools.path().toUtf8());
    EXPECT_TRUE(list().empty()) << "a tool that cannot run lists nothing";
    qunsetenv("LUMENO_TOOLS");
    qputenv("HOME", savedHome);
}
