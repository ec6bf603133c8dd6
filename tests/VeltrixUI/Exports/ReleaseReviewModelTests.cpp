// The release sheets' models over a scripted store: the reference and
// selection choices, refreshes ending out of order, refused and unavailable
// review decisions, the Save button's rule, and every text of rows and pane.

#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/ReleaseReviewTexts.h"
#include "tests/VeltrixUI/Exports/ReleaseScript.h"

#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Change = ReleaseComparison::Change;

// Holds one model over a scripted store. The model asks for the project through the lambda, which
// reads the live member at call time, so a test that resets live makes the project unavailable to
// a model already built. The script has to stay declared above the model: members are built in
// order, the model's initializer calls script.calls(), and the script is destroyed after the
// model.
struct ReleaseFixture {
    ReleaseScript script;
    std::optional<ProjectBundle> live = ProjectBundle{};
    ReleaseReviewModel model{ProjectBundle{}, "app-store", [this] { return live; }, script.calls()};
    // Runs one refresh to its end by spinning the event loop until the completion callback sets
    // the flag. The assertion leaves only this helper, so a calling test still runs its next lines
    // after a timeout.
    void refreshed() {
        bool done = false;
        model.refresh([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    }
};

// Checks the fallback order for the reference: the previous one if it is still listed, else the
// first of the sheet's own set, else the first of the list, else none. The selection follows the
// same idea, with a kept id winning over the first row.
TEST(ReleaseReviewModel, ChoosesReferenceAndSelection) {
    // The two previous values are what the model held before the checked refresh, and chosen and
    // selected are what it must hold afterwards.
    struct Case {
        const char* name;
        std::vector<ReleaseReference> references;
        std::optional<std::string> previous;
        std::optional<std::string> previousSelection;
        std::optional<std::string> chosen;
        std::optional<std::string> selected;
    };
    // Each reference gets these same two rows, so a selection can be found again whichever
    // reference wins.
    const auto a = comparedRow("a"), b = comparedRow("b");
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"other sets only",
         {savedReference("1", "other"), savedReference("2", "more")},
         std::nullopt,
         std::nullopt,
         "1",
         a.id()},
        {"the set's first",
         {savedReference("1", "other"), savedReference("2", "app-store")},
         std::nullopt,
         std::nullopt,
         "2",
         a.id()},
        {"previous kept", {savedReference("1", "app-store"), savedReference("2", "other")}, "2", b.id(), "2", b.id()},
        {"previous deleted",
         {savedReference("1", "other"), savedReference("3", "app-store")},
         "2",
         "gone",
         "3",
         a.id()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseFixture f;
        f.script.references = c.references;
        // Rows are scripted for all listed references, so a wrong choice shows up as a wrong id
        // and not as an empty comparison.
        for (const auto& r : c.references) f.script.rows[r.id] = {a, b};
        f.model.setReferenceID(c.previous);
        if (c.previous) {
            f.script.rows[*c.previous] = {a, b};
            f.script.references.push_back(savedReference(*c.previous, "x"));
            // Taking the entry off again leaves "2" with scripted rows but no place in the list,
            // so the model has to fall back to "3", the one reference of app-store. The name is
            // wrapped in a std::string because comparing two char pointers would compare
            // addresses.
            if (c.name == std::string("previous deleted")) f.script.references.pop_back();
        }
        f.refreshed();
        // The selection needs loaded rows to point at, so it is set after a first refresh and put
        // to the test by a second. Row b survives that; "gone" matches neither row and gives way
        // to a.
        if (c.previousSelection) {
            f.model.setSelectedID(c.previousSelection);
            f.refreshed();
        }
        EXPECT_EQ(f.model.referenceID(), c.chosen);
        EXPECT_EQ(f.model.selectedID(), c.selected);
        EXPECT_FALSE(f.model.isLoading());
        EXPECT_FALSE(f.model.error());
        // With no reference to choose there is nothing to compare, so the store's compare must not
        // be called at all.
        EXPECT_EQ(f.script.compares > 0, c.chosen.has_value());
        EXPECT_EQ(f.model.rows().size(), c.chosen ? 2u : 0u);
    }
}

// Overlaps two refreshes in both finishing orders. Holding a reference in the script keeps its
// compare from returning, which lets the test decide which refresh ends last.
TEST(ReleaseReviewModel, OnlyTheNewestRefreshWrites) {
    ReleaseFixture f;
    f.script.references = {savedReference("1", "app-store"), savedReference("2", "app-store")};
    f.script.rows["1"] = {comparedRow("one")};
    f.script.rows["2"] = {comparedRow("two"), comparedRow("three")};
    f.script.hold("1", true);
    f.model.setReferenceID("1");
    bool firstDone = false, secondDone = false;
    f.model.refresh([&] { firstDone = true; });
    // The first refresh must already be inside its compare before the second starts; otherwise the
    // two would not overlap and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.script.compares == 1; }));
    f.model.setReferenceID("2");
    f.model.refresh([&] { secondDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondDone; }));
    // Two rows can only come from "2", as "1" has a single row. Loading is over even though the
    // older compare is still held.
    EXPECT_EQ(f.model.rows().size(), 2u);
    EXPECT_FALSE(f.model.isLoading());
    f.script.hold("1", false);
    // A superseded refresh still calls its completion, so a caller waiting on it is not left
    // hanging; it just must not touch the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }));
    EXPECT_EQ(f.model.referenceID(), "2");
    ASSERT_EQ(f.model.rows().size(), 2u);
    EXPECT_EQ(f.model.rows()[0].key.frame, "two");
    // Two refreshes were started up to here, and the value is 2 although only the second one's
    // rows were kept.
    EXPECT_EQ(f.model.generation(), 2);

    // The older one ending first leaves the loading flag to the newer.
    f.script.hold("1", true);
    f.model.setReferenceID("1");
    firstDone = secondDone = false;
    f.model.refresh([&] { firstDone = true; });
    // The first half used up two compares, so the third and fourth belong to this half.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.script.compares == 3; }));
    f.script.hold("2", true);
    f.model.setReferenceID("2");
    f.model.refresh([&] { secondDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.script.compares == 4; }));
    f.script.hold("1", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }));
    // Had the older refresh written, the row "one" would show here and the flag would be down. The
    // rows from the first half are gone too, so nothing outdated stands beside the newer reference
    // while it loads.
    EXPECT_TRUE(f.model.isLoading());
    EXPECT_TRUE(f.model.rows().empty());
    f.script.hold("2", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondDone; }));
    EXPECT_FALSE(f.model.isLoading());
    EXPECT_EQ(f.model.rows().size(), 2u);
}

// Each case loads the same three rows, changes one condition, and then marks the selected row.
// What counts is how many calls reach the store and how many rows end up reviewed.
TEST(ReleaseReviewModel, ReviewDecisions) {
    // The flags describe the situation; reviews is the expected number of store calls, and
    // reviewed the expected count of reviewed rows. Trailing members have defaults, so a case
    // names only what it needs.
    struct Case {
        const char* name;
        bool reference = true;
        bool select = true;
        bool loading = false;
        bool unavailableProject = false;
        std::optional<std::string> refusal{};
        int reviews = 0;
        int reviewed = 0;
        std::optional<std::string> error{};
    };
    const std::string changed =
        "This capture changed or cannot be reviewed. Refresh the comparison and inspect it again.";
    // Row b starts out reviewed, so a decision that does nothing leaves the count at 1 and a
    // successful mark on a raises it to 2.
    const std::vector<Case> cases = {
        {"marks", true, true, false, false, std::nullopt, 1, 2},
        {"no reference", false, true, false, false, std::nullopt, 0, 1},
        {"no selection", true, false, false, false, std::nullopt, 0, 1},
        {"while one runs", true, true, true, false, std::nullopt, 1, 2},
        {"refused", true, true, false, false, changed, 1, 1, changed},
        {"project unavailable", true, true, false, true, std::nullopt, 0, 1, ReleaseReviewModel::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseFixture f;
        f.script.references = {savedReference("1", "app-store")};
        f.script.rows["1"] = {comparedRow("a"), comparedRow("b", Change::changed, true),
                              comparedRow("c", Change::removed)};
        f.refreshed();
        EXPECT_EQ(f.model.reviewedCount(), 1);
        // These changes come after the load, so the rows are already there and the decision itself
        // has to notice what is missing.
        if (!c.reference) f.model.setReferenceID(std::nullopt);
        if (!c.select) f.model.setSelectedID(std::nullopt);
        if (c.unavailableProject) f.live.reset();
        f.script.refusal = c.refusal;
        bool done = false;
        f.model.setReviewed(true, [&] { done = true; });
        // A second decision while the first runs is ignored.
        if (c.loading) f.model.setReviewed(false);
        // Without a reference or a selection no store call is expected, so the test does not count
        // on the callback there. An unavailable project makes no call either, but it does report
        // back.
        if (c.reviews || c.unavailableProject) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model.isLoading(); }));
        // In the case "while one runs" one call and a count of 2 show that the second decision was
        // dropped, not queued: run afterwards, it would have taken the mark off again.
        EXPECT_EQ(f.script.reviews, c.reviews);
        EXPECT_EQ(f.model.reviewedCount(), c.reviewed);
        EXPECT_EQ(f.model.error(), c.error);
        // One compare is the fixture's refresh, the other the reload that follows the refusal.
        if (c.refusal) {
            EXPECT_EQ(f.script.compares, 2);  // the rows came again before the sentence
        }
    }
}

// Losing the project clears the rows, which can no longer be vouched for, but keeps the list and
// the chosen reference, so the picker still has its contents.
TEST(ReleaseReviewModel, UnavailableProjectKeepsReferences) {
    ReleaseFixture f;
    f.script.references = {savedReference("1", "app-store")};
    f.script.rows["1"] = {comparedRow("a")};
    f.refreshed();
    f.live.reset();
    f.refreshed();
    EXPECT_EQ(f.model.references().size(), 1u);
    EXPECT_EQ(f.model.referenceID(), "1");
    EXPECT_TRUE(f.model.rows().empty());
    EXPECT_EQ(f.model.error(), std::string(ReleaseReviewModel::unavailable));
    EXPECT_FALSE(f.model.isLoading());
}

// Cancels while the compare is held inside the store, then lets it return. The late result must be
// dropped, and cancelling must not show up as an error.
TEST(ReleaseReviewModel, CancelledLoadWritesNothing) {
    ReleaseFixture f;
    f.script.references = {savedReference("1", "app-store")};
    f.script.rows["1"] = {comparedRow("a")};
    f.script.hold("1", true);
    f.model.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.script.compares == 1; }));
    f.model.cancel();
    f.script.hold("1", false);
    // This refresh was given no callback, so the loading flag is what the test can wait on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model.isLoading(); }));
    EXPECT_TRUE(f.model.rows().empty());
    EXPECT_FALSE(f.model.error());
}

// The button depends only on whether the name has something besides white space, Unicode spaces
// included. The length limit is left to the store, whose refusal comes back as the error.
TEST(SaveReleaseReferenceModel, SaveButtonAndOutcome) {
    struct Case {
        const char* name;
        std::string typed;
        bool enabled;
        std::optional<std::string> refusal{};
    };
    const std::string badName = "Use a release name of 1–100 characters, without control characters.";
    // The last name has 101 characters, one more than the sentence allows, and still enables the
    // button.
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"blank", " \n\t ", false},
        {"no-break spaces", "\u00A0\u00A0", false},
        {"padded with no-break spaces", "\u00A01.0\u2003", true},
        {"padded", "  1.0 ", true},
        {"refused", std::string(101, 'x'), true, badName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseScript script;
        script.refusal = c.refusal;
        SaveReleaseReferenceModel model(ProjectBundle{}, "app-store", script.calls());
        model.setName(c.typed);
        EXPECT_EQ(model.canSave(), c.enabled);
        // Called even when the button is off, because save() has to keep the rule itself and start
        // nothing for a blank name.
        model.save();
        if (!c.enabled) {
            EXPECT_FALSE(model.isSaving());
            continue;
        }
        // A running save turns the button off, so a second one cannot start beside it.
        EXPECT_FALSE(model.canSave());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSaving(); }));
        EXPECT_EQ(model.error(), c.refusal);
        // The field keeps what was typed, padding included, after success and refusal alike.
        EXPECT_EQ(model.name(), c.typed);
        EXPECT_EQ(model.saved().has_value(), !c.refusal);
        if (!c.refusal) {
            EXPECT_EQ(model.summary(), "\u201C" + c.typed +
                                           "\u201D keeps a separate copy of 3 captures. Future runs "
                                           "leave it intact.");
        }
    }
}

// A save can no longer be called back once the store call has begun, so cancel() answers false and
// the outcome still arrives. A gate around the scripted save holds the call open at exactly that
// point.
TEST(SaveReleaseReferenceModel, CancelOnceTheCallRunsStillSaves) {
    ReleaseScript script;
    // The gate's state is declared before the model and so outlives it, since the call runs on
    // another thread and uses these by reference.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, open = false;
    auto calls = script.calls();
    // The init capture copies the scripted save before the assignment replaces it, so inner calls
    // the script and not this wrapper again. Waiting on the condition gives up the mutex, which
    // lets the test read started and set open.
    calls.save = [&, inner = calls.save](const ProjectBundle& b, const std::string& s, const std::string& n) {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        return inner(b, s, n);
    };
    SaveReleaseReferenceModel model(ProjectBundle{}, "app-store", calls);
    model.setName("1.0");
    // With nothing running, cancel() succeeds, and it does not block the save that follows.
    EXPECT_TRUE(model.cancel());
    model.save();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(mutex);
        return started;
    }));
    EXPECT_FALSE(model.cancel());
    EXPECT_TRUE(model.isSaving());
    {
        // The lock lives in its own block, because the held call needs the mutex back before it
        // can leave its wait.
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSaving(); }));
    EXPECT_FALSE(model.error());
    ASSERT_TRUE(model.saved());
    EXPECT_EQ(model.saved()->name, "1.0");
}

// Goes through the texts as plain functions of a row and the loading flag, with no model or event
// loop involved.
TEST(ReleaseReviewTexts, RowsAndPane) {
    using namespace ReleaseReviewTexts;
    struct Case {
        const char* name;
        ReleaseComparison row;
        bool loading;
        Row expectedRow;
        std::string explanation;
        PaletteColor ink;
        std::string currentMissing;
        std::string toggle;
        bool enabled;
        std::optional<std::string> version;
    };
    // A row with a problem of its own shows that sentence alone, in the failure colour, in place
    // of the general explanation.
    auto problem = comparedRow("p", Change::unavailable);
    problem.problem = "No successful current capture. Capture this screen again.";
    auto withApp = comparedRow("v", Change::changed, true);
    withApp.referenceApp = CellRecord::App{"id", "1.2", "34"};
    auto bare = comparedRow("w", Change::added);
    // An app record with only its id still gives a version line, with a placeholder for each
    // missing part; a row with no app record gives none.
    bare.referenceApp = CellRecord::App{"id"};
    const std::string tail =
        ". Inspect the content and layout before marking it reviewed. Same image compares file "
        "bytes; it is not an automatic approval.";
    // The toggle is off for an unavailable capture even when nothing loads, and the removed row is
    // shown with a load running. Only the removed row words its missing current picture
    // differently.
    const std::vector<Case> cases = {
        {"identical",
         comparedRow("a"),
         false,
         {"a", "phone · en-US · light", "Same image", false},
         "Same image" + tail,
         PaletteColor::secondary,
         "No successful capture",
         "Mark Reviewed",
         true,
         std::nullopt},
        {"changed, reviewed",
         withApp,
         false,
         {"v", "phone · en-US · light", "Changed image", true},
         "Changed image" + tail,
         PaletteColor::secondary,
         "No successful capture",
         "Mark Needs Review",
         true,
         "1.2 (34)"},
        {"added, empty app",
         bare,
         false,
         {"w", "phone · en-US · light", "Added screen", false},
         "Added screen" + tail,
         PaletteColor::secondary,
         "No successful capture",
         "Mark Reviewed",
         true,
         "Unknown version (unknown build)"},
        {"removed",
         comparedRow("r", Change::removed),
         true,
         {"r", "phone · en-US · light", "Removed screen", false},
         "Removed screen" + tail,
         PaletteColor::secondary,
         "Removed from this set",
         "Mark Reviewed",
         false,
         std::nullopt},
        {"unavailable, no problem",
         comparedRow("u", Change::unavailable),
         false,
         {"u", "phone · en-US · light", "Capture unavailable", false},
         "Capture unavailable" + tail,
         PaletteColor::secondary,
         "No successful capture",
         "Mark Reviewed",
         false,
         std::nullopt},
        {"problem",
         problem,
         false,
         {"p", "phone · en-US · light", "Capture unavailable", false},
         *problem.problem,
         PaletteColor::statusFailed,
         "No successful capture",
         "Mark Reviewed",
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row(c.row), c.expectedRow);
        const auto shown = pane(c.row, c.loading);
        EXPECT_EQ(shown.explanation, c.explanation);
        EXPECT_EQ(shown.explanationInk, c.ink);
        EXPECT_EQ(shown.reference.missing, "Not in this reference");
        EXPECT_EQ(shown.current.missing, c.currentMissing);
        EXPECT_EQ(shown.toggle, c.toggle);
        // The flag tells what a click would do, so it is the opposite of the row's present state:
        // a reviewed row offers to take the mark off.
        EXPECT_EQ(shown.marks, !c.expectedRow.reviewed);
        EXPECT_EQ(shown.status, c.expectedRow.reviewed ? "Reviewed" : "Needs review");
        EXPECT_EQ(shown.statusSymbol, c.expectedRow.reviewed ? "checkmark.circle.fill" : "circle");
        EXPECT_EQ(shown.toggleEnabled, c.enabled);
        EXPECT_EQ(shown.reference.version, c.version);
    }
    EXPECT_EQ(footer(1, 3), "1 of 3 reviewed");
    auto both = comparedRow("q");
    both.referenceImage = "/r.png";
    both.currentImage = "/c.png";
    // The reference comes first and the current capture second, which is the order the preview
    // steps through.
    EXPECT_EQ(pane(both, false).quickLookItems, (std::vector<std::filesystem::path>{"/r.png", "/c.png"}));
    auto dated = savedReference("1", "app-store");
    dated.name = "1.0";
    dated.createdAt = QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc());
    const auto title = referenceTitle(dated, "en_US");
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    // Of the date only the year is checked, since its wording depends on locale data; a day in
    // mid-January stays in 2026 in every time zone.
    EXPECT_EQ(title.rfind("1.0 · app-store · ", 0), 0u);
    EXPECT_NE(title.find("2026"), std::string::npos);
}

}  // namespace
}  // namespace veltrix::ui::testing
