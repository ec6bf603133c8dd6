// The states list's rows as read from the state.json files, the table that
// keeps their identity, the metadata texts, and the state inspector's
// enabling rules.

#include "VeltrixUI/Editors/StateRows.h"
#include "VeltrixUI/Editors/StatesTableModel.h"
#include "VeltrixUI/Support/Formats.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/Editors/StatesFixture.h"
#include "tests/support/Fifo.h"
#include "tests/support/Store.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

// Checks how saved capture states become text and table rows, and when the inspector's actions are
// allowed. Data runs from the state.json files through StateRows::read into StatesTableModel,
// which shows the names first and fills in the other columns when its read lands. The table reads
// again when `working` falls back to false and when the project changes, so its test waits for
// rowsRead before it looks at the new cells. The actions' cases share one model, claims register
// and folder, so each case has to set or clear what it depends on.
TEST(DateText, IsTheMediumDateAndShortTimeOfTheLocale) {
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(Formats::dateTime(stateCreated, "en_US", QTimeZone::utc()), "Jan 13, 2026, 8:41\u202FAM");
    // Berlin is one hour ahead of UTC in January, so 08:41 UTC reads 09:41.
    EXPECT_EQ(Formats::dateTime(stateCreated, "de_DE", berlin), "13.01.2026, 09:41");
    EXPECT_EQ(Formats::dateTime(QDateTime(), "en_US"), "");
}

TEST(StateRows, TheAppTextMarksAMissingVersionOrBuild) {
    CaptureStateMetadata metadata{"org.example.app", stateCreated, "iPhone 16 Pro Max", "iOS 18.2", "2.1", "77", {}};
    EXPECT_EQ(StateRows::fromText(metadata), "iPhone 16 Pro Max, iOS 18.2");
    EXPECT_EQ(StateRows::appText(metadata), "2.1 (77)");
    metadata.appVersion.reset();
    EXPECT_EQ(StateRows::appText(metadata), "? (77)");
    metadata.appBuild.reset();
    EXPECT_EQ(StateRows::appText(metadata), "? (?)");
}

// Replaces the sample project's states with three whose names differ in case as well as in
// letters. Nothing is written to disk here, so all three count as never saved until a test calls
// writeState or makes the files itself.
class StateRowsTest : public StatesFixture {
protected:
    StateRowsTest() {
        Project p = *store->project();
        p.states.clear();
        for (const char* name : {"beta", "Alpha", "alpha"})
            p.states[name] = StateReference{std::string("states/") + name};
        store->setProject(p);
    }
};

TEST_F(StateRowsTest, RowsComeInPlainOrderAndAStateNeverSavedOrNotARegularFileReadsNotSavedYet) {
    writeState("alpha", "iOS 18.2", stateCreated);
    // Written by hand because writeState always stores version 2.1 and build 77, and this row
    // needs both missing to give "? (?)".
    CaptureStateMetadata bare{appID, stateCreated, "iPad Pro", "iOS 17.5", std::nullopt, std::nullopt, {}};
    std::filesystem::create_directories(stateFolder("beta"));
    std::ofstream(stateFolder("beta") / "state.json", std::ios::binary) << encodedStateFile(bare).toStdString();
    std::filesystem::create_directories(stateFolder("Alpha"));
    // A file that does not parse gives the same row as no file at all, not an error.
    std::ofstream(stateFolder("Alpha") / "state.json") << "{ broken";

    // Uses the default locale and time zone, as the rows do, so the expected text holds on
    // whatever machine runs the test.
    const std::string saved = Formats::dateTime(stateCreated);
    // Plain order compares character codes: "Alpha" comes before "alpha" because capitals sort
    // before small letters, and "beta" follows both.
    std::vector<StateRow> expected = {
        {"Alpha", "Not saved yet", "", ""},
        {"alpha", saved, "iPhone 16 Pro Max, iOS 18.2", "2.1 (77)"},
        {"beta", saved, "iPad Pro, iOS 17.5", "? (?)"},
    };
    EXPECT_EQ(StateRows::read(StateRows::folders(store->bundle())), expected);
    EXPECT_TRUE(StateRows::folders(std::nullopt).empty());

    // A FIFO (or a link) where state.json belongs is no saved state, and reading it waits for nothing.
    Project p = *store->project();
    p.states["gamma"] = StateReference{"states/gamma"};
    p.states["delta"] = StateReference{"states/delta"};
    store->setProject(p);
    std::filesystem::create_directories(stateFolder("gamma"));
    // Opening a FIFO for reading normally blocks until a writer turns up, so a reader that opened
    // it without looking at the file's type first would hang here.
    const veltrix::testing::Fifo fifo(stateFolder("gamma") / "state.json");
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_directories(stateFolder("delta"));
    // The link leads to a valid state.json. If it were followed, delta would show alpha's date and
    // simulator instead of "Not saved yet".
    std::filesystem::create_symlink(stateFolder("alpha") / "state.json", stateFolder("delta") / "state.json");
    std::vector<StateRow> rows;
    EXPECT_TRUE(fifo.finishesAlone([&] { rows = StateRows::read(StateRows::folders(store->bundle())); }));
    expected.push_back({"delta", "Not saved yet", "", ""});
    expected.push_back({"gamma", "Not saved yet", "", ""});
    EXPECT_EQ(rows, expected);
}

TEST_F(StateRowsTest, TheTableKeepsRowsByNameAndReadsTheFilesAgainWhenACopyEnds) {
    StatesTableModel table(*store, states);
    ASSERT_EQ(table.rowCount(), 3);
    // The names at once, what the files hold once their read lands.
    EXPECT_EQ(table.rows()[0], (StateRow{"Alpha", "", "", ""}));
    // The spy is attached after the table was built and wait() needs a new emission, so the first
    // read must not land before the event loop runs.
    QSignalSpy read(&table, &StatesTableModel::rowsRead);
    ASSERT_TRUE(read.wait(10000));
    EXPECT_EQ(table.rows()[0], (StateRow{"Alpha", "Not saved yet", "", ""}));
    EXPECT_EQ(table.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "From");
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);

    writeState("beta", "iOS 18.2", stateCreated);
    // The start of a copy changes no row. The new file is picked up on the way back to false.
    states.setWorking(true);
    EXPECT_EQ(changed.count(), 0);
    states.setWorking(false);
    ASSERT_TRUE(read.wait(10000));
    // Just beta's texts differ from the last read, so one dataChanged is expected and the two
    // unchanged rows stay silent.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(table.data(table.index(2, StatesTableModel::from), Qt::DisplayRole).toString(),
              "iPhone 16 Pro Max, iOS 18.2");

    Project p = *store->project();
    p.states.erase("Alpha");
    p.states["gamma"] = StateReference{"states/gamma"};
    store->setProject(p);
    ASSERT_TRUE(read.wait(10000));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    // With Alpha gone the rows are alpha 0, beta 1 and gamma 2.
    EXPECT_EQ(table.rowOf("gamma"), 2);
    EXPECT_EQ(table.rowOf("Alpha"), -1);
    // A model reset would make views drop their selection, so changes have to arrive as single
    // inserts and removals.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(StatesFixture, TheInspectorsActionsFollowTheModelTheClaimsAndTheSavedState) {
    struct Case {
        const char* what;
        std::string device;
        bool working;
        bool saved;
        std::optional<std::string> holder;
        bool confirmed;
        bool save, restore, confirm;
    };
    // Saving needs a simulator that is neither copying nor claimed, but no chosen device yet,
    // since the sheet can still choose one. Restoring also needs a device and saved metadata.
    // Confirming needs a device, the tick and no claim, and ignores `working` and whether a state
    // was saved.
    const std::vector<Case> cases = {
        {"nothing chosen", "", false, true, std::nullopt, true, true, false, false},
        {"ready", "phone", false, true, std::nullopt, true, true, true, true},
        {"not confirmed", "phone", false, true, std::nullopt, false, true, true, false},
        {"working", "phone", true, true, std::nullopt, true, false, false, true},
        {"never saved", "phone", false, false, std::nullopt, true, true, false, true},
        {"busy", "phone", false, true, "a is running", true, false, false, false},
    };
    for (const Case& c : cases) {
        // Clears the state left by the case before, or "never saved" would find its file.
        std::filesystem::remove_all(stateFolder());
        if (c.saved) writeState("cart", "iOS 18.2", stateCreated);
        if (c.holder) claims.claim({slot()}, *c.holder);
        states.setDevice(c.device);
        states.setWorking(c.working);
        states.setConfirmed(c.confirmed);
        const StateActions actions = StateActions::of(states, *store, *store, StateRows::metadata(stateFolder("cart")));
        EXPECT_EQ(actions.canSave, c.save) << c.what;
        EXPECT_EQ(actions.canRestore, c.restore) << c.what;
        EXPECT_EQ(actions.canConfirmSave, c.confirm) << c.what;
        EXPECT_EQ(actions.metadata.has_value(), c.saved) << c.what;
        EXPECT_EQ(actions.help().toStdString(), c.holder.value_or("")) << c.what;
        if (c.holder) claims.release({slot()});
    }
    // Devices are offered in key order, even when no metadata is passed.
    EXPECT_EQ(StateActions::of(states, *store, *store).devices, (std::vector<std::string>{"phone", "tablet"}));
}

}  // namespace
}  // namespace veltrix::ui::testing
