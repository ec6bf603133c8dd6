// The import's model: destination, scan, names, the replace question, the
// install loop and its cancel, over a scripted importer.

#include "VeltrixUI/PoseImport/PoseImportModel.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/PoseImport/FakePoseEngine.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix::ui::testing {
namespace {
namespace fs = std::filesystem;
using ImportPhase = PoseImportModel::Phase;
using Destination = PoseDestination;

// Each make() builds a model with a fresh fake engine, so `engine` always belongs to the model
// made last. The ends of all models in a test gather in `calls`, which a test clears when it wants
// to count anew.
class PoseImportModelTest : public ::testing::Test {
protected:
    PoseImportModelTest() : defaults(DefaultsStore("poseimport.test", dir.path().toStdString())) {}

    // The source paths need not exist, since the fake engine just records them.
    std::unique_ptr<PoseImportModel> make(std::vector<fs::path> sources = {"/drop/Frames.zip"}) {
        engine = std::make_shared<FakePoseEngine>();
        auto model = std::make_unique<PoseImportModel>(std::move(sources), root / "project", root / "library", nullptr,
                                                       defaults, engine);
        // Set before start(), so that no end can be missed.
        model->finished = [this](std::vector<std::string> names, Destination destination) {
            calls.push_back({std::move(names), destination});
        };
        model->start();
        return model;
    }
    // A model ready with these candidates.
    std::unique_ptr<PoseImportModel> ready(std::vector<PoseCandidate> candidates) {
        auto model = make();
        engine->scanDone(scanOf(std::move(candidates)));
        return model;
    }
    void rename(PoseImportModel& model, std::size_t row, const std::string& name, bool included = true) {
        // A row is edited as a copy and handed back with setRow, the way a view would do it;
        // changing the copy alone does nothing.
        PoseImportModel::Row r = model.rows().at(row);
        r.name = name;
        r.included = included;
        model.setRow(r);
    }
    // Makes a pose as the model finds it on disk: a folder of that name with a pose.json. Those of
    // a project lie under its "poses" folder, those of the library directly in the library folder.
    void existing(Destination destination, const std::string& name) {
        const fs::path folder =
            (destination == Destination::library ? root / "library" : root / "project" / "poses") / name;
        fs::create_directories(folder);
        std::ofstream(folder / "pose.json") << "{}";
    }

    // Members are built in this order, and root and defaults both read dir's path, so dir must
    // stay first.
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    UserDefaults defaults;
    std::shared_ptr<FakePoseEngine> engine;
    std::vector<PoseImportFlow::Done> calls;
};

TEST_F(PoseImportModelTest, TheDestinationIsTheStoredOneAndIsRememberedUntilPosesGoIn) {
    struct Case {
        std::optional<std::string> stored;
        Destination expected;
    };
    // The stored word must match exactly: "Library" with a capital counts as unknown and falls
    // back to the project, as does no value at all.
    for (const Case& c : {Case{std::nullopt, Destination::project}, Case{"library", Destination::library},
                          Case{"Library", Destination::project}, Case{"project", Destination::project}}) {
        if (c.stored)
            defaults.set(PoseImportModel::destinationKey, *c.stored);
        else
            defaults.remove(PoseImportModel::destinationKey);
        EXPECT_EQ(make()->destination(), c.expected) << c.stored.value_or("none");
    }
    auto model = ready({frameCandidate("1", "a"), frameCandidate("2", "b")});
    // The make() further down replaces `engine`, so the one of this import is kept for the last
    // check.
    const auto importing = engine;
    // The scan was started for the project. The install below still goes to the library, so its
    // target is made anew from the destination at that time.
    EXPECT_EQ(engine->scanTarget.destination, root / "project" / "poses");
    QSignalSpy changed(model.get(), &PoseImportModel::destinationChanged);
    model->setDestination(Destination::library);
    model->setDestination(Destination::library);
    // Setting the same destination twice tells of one change.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults.string(PoseImportModel::destinationKey), "library");
    EXPECT_EQ(make()->destination(), Destination::library) << "the next import starts there";

    model->importChosen(false);
    // Refused while an install runs, or the poses of one import could end up in two folders.
    model->setDestination(Destination::project);
    EXPECT_EQ(model->destination(), Destination::library) << "not while importing";
    EXPECT_EQ(importing->installs.at(0).target.destination, root / "library");
}

TEST_F(PoseImportModelTest, AFailedScanLeavesOneSkippedItemNamingEverySource) {
    // "/drop/folder/" ends in a slash, which gives an empty filename() in std::filesystem, yet the
    // text below must still name it "folder".
    auto model = make({"/drop/Frames.zip", "/drop/folder/", "/drop/phone.png"});
    QSignalSpy phase(model.get(), &PoseImportModel::phaseChanged);
    engine->scanDone(std::string("Veltrix couldn't make a folder for the scan."));
    EXPECT_TRUE(model->rows().empty());
    EXPECT_EQ(
        model->skipped(),
        (std::vector<PoseSkip>{{"Frames.zip, folder, phone.png", "Veltrix couldn't make a folder for the scan."}}));
    // A failed scan is an end like any other: the phase becomes ready, with no rows and the error
    // told as a skipped item.
    EXPECT_EQ(model->phase(), ImportPhase::ready);
    EXPECT_EQ(phase.count(), 1);
}

TEST_F(PoseImportModelTest, RowsStartTickedWhenSureWithTheDetectedCorners) {
    auto model = make();
    // One sure frame, one with a doubt and one bundle. The doubt alone leaves a row unticked, so
    // the user has to choose it, and two of the three rows count as chosen.
    engine->scanDone(scanOf(
        {frameCandidate("1", "phone"), frameCandidate("2", "odd", {"Two clear areas."}), bundleCandidate("3", "ipad")},
        {{"notes.txt", "Not a picture."}}));
    ASSERT_EQ(model->rows().size(), 3u);
    EXPECT_TRUE(model->rows()[0].included);
    EXPECT_EQ(model->rows()[0].corners, cornersOf(40, 80));
    EXPECT_FALSE(model->rows()[1].included);
    EXPECT_TRUE(model->rows()[2].included);
    // A bundle brings no detection, so there are no corners to correct.
    EXPECT_TRUE(model->rows()[2].corners.empty());
    EXPECT_EQ(model->rows()[2].name, "ipad");
    EXPECT_EQ(model->skipped(), (std::vector<PoseSkip>{{"notes.txt", "Not a picture."}}));
    EXPECT_EQ(model->chosen().size(), 2u);
}

TEST_F(PoseImportModelTest, TheFirstNameProblemOfTheChosenRowsIsTold) {
    struct Case {
        std::vector<std::string> names;
        std::vector<bool> included;
        std::optional<std::string> problem;
    };
    // Names are compared without case and outer spaces, so "iPhone" and "iphone " clash. Problems
    // are told in row order: with "" and "a b" the empty name comes first. Unticked rows are left
    // out, both for bad names and for doubles.
    const std::vector<Case> cases{
        {{"iPhone", "iphone "}, {true, true}, "Two poses are called \u201Ciphone\u201D."},
        {{"", "a b"}, {true, true}, "A pose needs a name."},
        {{"a b", "x"}, {true, true}, "\u201Ca b\u201D can't be a pose's name: use letters, digits, - and _."},
        {{" \t", "x"}, {true, true}, "A pose needs a name."},
        {{"a b", "x"}, {false, true}, std::nullopt},
        {{"x", "X"}, {true, false}, std::nullopt},
        {{"phone-16", "ipad.pro"}, {true, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto model = ready({frameCandidate("1", "a"), frameCandidate("2", "b")});
        for (std::size_t i = 0; i < c.names.size(); ++i) rename(*model, i, c.names[i], c.included[i]);
        EXPECT_EQ(model->nameProblem(), c.problem) << c.names[0] << "|" << c.names[1];
        model->importChosen(false);
        // importChosen checks the names itself, so a view that leaves its button on cannot start a
        // bad import.
        EXPECT_EQ(engine->installs.empty(), c.problem.has_value()) << "a problem blocks the import";
    }
}

// Templates name a pose by its name: one imported under a library's or a
// built-in pose's name stands in for it wherever the destination reaches.
TEST_F(PoseImportModelTest, ANameOfALibraryOrBuiltInPoseTellsWhatTheImportTakesThePlaceOf) {
    using Source = PoseLibrary::Source;
    // "phone" is in the library and built in, "tablet" in the library and the project, and
    // "ipad-13" is built in alone.
    existing(Destination::library, "phone");
    existing(Destination::library, "tablet");
    existing(Destination::project, "tablet");
    for (const char* name : {"ipad-13", "phone"}) {
        fs::create_directories(root / "builtin" / name);
        std::ofstream(root / "builtin" / name / "pose.json") << "{}";
    }
    auto model = ready({frameCandidate("1", "a")});
    model->builtInFolder = root / "builtin";
    struct Case {
        Destination destination;
        std::string name;
        std::optional<Source> standsIn;
    };
    // The nearest pose hidden by the import is told: "phone" into the project answers with the
    // library, not the built-in one. A name already in the destination is a replacement, which the
    // replace question covers, so it gives nothing here. "../builtin/ipad-13" leads to a real
    // folder as a path but is no pose name, so it must not match.
    const std::vector<Case> cases{
        {Destination::project, "ipad-13", Source::builtIn},
        {Destination::project, "phone", Source::library},
        {Destination::project, "tablet", std::nullopt},  // the project's own is replaced
        {Destination::project, "IPAD-13", std::nullopt},
        {Destination::project, "new", std::nullopt},
        {Destination::project, "../builtin/ipad-13", std::nullopt},
        {Destination::library, "ipad-13", Source::builtIn},
        {Destination::library, "phone", std::nullopt},  // the library's own is replaced
        {Destination::library, "tablet", std::nullopt},
    };
    for (const Case& c : cases) {
        model->setDestination(c.destination);
        EXPECT_EQ(model->takesPlaceOf(c.name), c.standsIn) << c.name << " into " << rawValue(c.destination);
    }
    // Without a folder of built-in poses there is nothing of that kind to hide.
    model->builtInFolder = std::nullopt;
    EXPECT_EQ(model->takesPlaceOf("ipad-13"), std::nullopt);
}

TEST_F(PoseImportModelTest, TakenNamesAreAskedAboutBeforeTheyAreReplaced) {
    existing(Destination::project, "ipad");
    existing(Destination::project, "iPhone");
    auto model = ready({frameCandidate("1", "ipad"), frameCandidate("2", "new")});
    EXPECT_TRUE(model->isTaken("ipad"));
    EXPECT_FALSE(model->isTaken("IPAD")) << "the path decides on a case-sensitive disk";
    EXPECT_FALSE(model->isTaken("iphone"));
    QSignalSpy asked(model.get(), &PoseImportModel::replacingChanged);
    // False means the user has not agreed to replace anything. The model then lists the taken
    // names, here "ipad" but not "new", installs nothing and stays ready.
    model->importChosen(false);
    model->importChosen(false);
    EXPECT_EQ(model->replacing(), (std::vector<std::string>{"ipad"}));
    EXPECT_EQ(asked.count(), 1) << "the same list again tells nothing";
    EXPECT_TRUE(engine->installs.empty());
    EXPECT_EQ(model->phase(), ImportPhase::ready);

    // True is the user's consent: the question goes away, the loop starts and the install may
    // overwrite.
    model->importChosen(true);
    EXPECT_FALSE(model->replacing());
    EXPECT_EQ(model->phase(), ImportPhase::importing);
    ASSERT_EQ(engine->installs.size(), 1u);
    EXPECT_TRUE(engine->installs[0].replace);

    // A trailing space is not taken, and its install is the importer's to refuse.
    auto spaced = ready({frameCandidate("1", "ipad")});
    rename(*spaced, 0, "ipad ");
    spaced->importChosen(false);
    EXPECT_FALSE(spaced->replacing());
    ASSERT_EQ(engine->installs.size(), 1u);
    // The name was looked up with its space and found free, but it goes to the importer trimmed.
    // The clash therefore comes back as a failed install, told with the candidate's label in
    // front.
    EXPECT_EQ(engine->installs[0].name, "ipad");
    engine->fail("There's already a pose called ipad.");
    EXPECT_EQ(spaced->problem(), "ipad.png: There's already a pose called ipad.");
}

TEST_F(PoseImportModelTest, WhenTheSecondOfThreeInstallsFailsTheFirstStaysIn) {
    auto model = ready({frameCandidate("1", "a"), frameCandidate("2", "b"), frameCandidate("3", "c")});
    QSignalSpy removed(model.get(), &PoseImportModel::rowRemoved);
    model->importChosen(false);
    // The next install starts from the done callback of the one before, so a single one is waiting
    // at any time.
    ASSERT_EQ(engine->installs.size(), 1u) << "one at a time";
    engine->succeed("a");
    ASSERT_EQ(engine->installs.size(), 2u);
    engine->fail("Those corners don't make a screen.");
    // A failure stops the loop: "c" is not tried. "a" has gone in and lost its row, so the next
    // try cannot install it twice.
    EXPECT_EQ(engine->installs.size(), 2u);
    EXPECT_EQ(model->imported(), (std::vector<std::string>{"a"}));
    ASSERT_EQ(model->rows().size(), 2u);
    EXPECT_EQ(model->rows()[0].id(), "2");
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model->problem(), "b.png: Those corners don't make a screen.");
    EXPECT_EQ(model->phase(), ImportPhase::ready);
    EXPECT_TRUE(calls.empty());
    // Refused although the phase is ready again: "a" is already in the project, and the rest must
    // follow it there.
    model->setDestination(Destination::library);
    EXPECT_EQ(model->destination(), Destination::project);

    // Again: the problem goes, and the rest go in.
    model->importChosen(false);
    EXPECT_FALSE(model->problem());
    // The engine's list now holds "a", the failed "b" and the new "b". The index has passed the
    // first two, so this ends the third.
    engine->succeed("b");
    engine->succeed("c");
    ASSERT_EQ(calls.size(), 1u);
    // The end names the poses of both tries, not just those of the last.
    EXPECT_EQ(calls[0].names, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PoseImportModelTest, CornersSetBackAreNoCorrection) {
    auto model = ready({frameCandidate("1", "a"), frameCandidate("2", "b"), bundleCandidate("3", "c")});
    PoseImportModel::Row moved = model->rows()[0];
    // A corner may lie outside the picture, so the negative x must reach the importer as it is.
    moved.corners[0] = {-3, 12.5};
    model->setRow(moved);
    PoseImportModel::Row back = model->rows()[1];
    back.corners[1].rx() += 5;
    // The changed corner is stored first, so the model has seen an edit before the old corners
    // come back.
    model->setRow(back);
    back.corners = cornersOf(40, 80);
    model->setRow(back);
    model->importChosen(false);
    engine->succeed("a");
    engine->succeed("b");
    ASSERT_EQ(engine->installs.size(), 3u);
    EXPECT_EQ(engine->installs[0].corners, moved.corners);
    // What counts is whether the corners differ from the detected ones, not whether the row was
    // touched. Without a difference none are sent, and the importer uses its own.
    EXPECT_FALSE(engine->installs[1].corners);
    EXPECT_FALSE(engine->installs[2].corners);
}

TEST_F(PoseImportModelTest, CancelFinishesOnceWhateverTheOrder) {
    // While scanning: at once with nothing; a late result is dropped.
    auto scanning = make();
    scanning->cancel();
    EXPECT_EQ(engine->scanCancels, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].names.empty());
    // The callback still arrives after the cancel, as it may from a scan that was already ending.
    // It must not add rows or change the phase of an import that is over.
    engine->scanDone(scanOf({frameCandidate("1", "a")}));
    EXPECT_TRUE(scanning->rows().empty());
    EXPECT_EQ(scanning->phase(), ImportPhase::scanning);
    scanning->cancel();
    // Finishing again would report a second end to the window, which has already closed the sheet.
    EXPECT_EQ(calls.size(), 1u);

    // While installing: the install ends, its name is reported, the next never starts.
    calls.clear();
    auto installing = ready({frameCandidate("1", "a"), frameCandidate("2", "b")});
    installing->importChosen(false);
    installing->cancel();
    // An install that is running cannot be called back, so the end waits for it; reporting now
    // would leave "a" out of the names.
    EXPECT_TRUE(calls.empty());
    engine->succeed("a");
    // After the cancel the done callback reports the end instead of starting "b".
    EXPECT_EQ(engine->installs.size(), 1u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].names, (std::vector<std::string>{"a"}));
    installing->cancel();
    EXPECT_EQ(calls.size(), 1u);

    // An install that fails after cancel leaves the import open until the next cancel.
    calls.clear();
    auto failing = ready({frameCandidate("1", "a"), frameCandidate("2", "b")});
    failing->importChosen(false);
    failing->cancel();
    engine->fail("No room.");
    // The failure has to be seen, so the cancel does not close the import over it. The model is
    // ready with the problem set, and the user may try again.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(failing->phase(), ImportPhase::ready);
    EXPECT_EQ(failing->problem(), "a.png: No room.");
    // Nothing is running now, so this cancel finishes at once, with no names because "a" did not
    // go in.
    failing->cancel();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].names.empty());
}

}  // namespace
}  // namespace veltrix::ui::testing
