// The save sheet's widgets offscreen over a scripted store: Escape and Cancel
// while saving, Return with blank, padded and valid names, Show in Finder.

#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/SaveReleaseReferenceSheet.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRunnable>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace veltrix::ui::testing {
namespace {

// Keeps the paths it is asked to reveal, in order, and does nothing for the other requests, so a
// test touches neither the clipboard nor a browser.
class RevealingDesktop : public Desktop {
public:
    void copyText(const QString&) override {}
    QString copiedText() const override { return {}; }
    bool openUrl(const QUrl&) override { return true; }
    void reveal(const QString& path) override { revealed.push_back(path); }
    QStringList revealed;
};

// Every worker of the task pool held until `release`, so work started meanwhile waits its turn.
// The workers share the semaphores with this object, so a worker that wakes only after it is
// gone still finds them.
class BusyTasks {
public:
    // One blocking task is started per worker, and the constructor returns only when all have
    // begun. With four workers it waits for four permits. Returning sooner could leave a worker
    // free to run the save under test.
    BusyTasks() : count_(WorkPools::tasks().maxThreadCount()) {
        for (int i = 0; i < count_; ++i)
            WorkPools::tasks().start(QRunnable::create([gates = gates_] {
                gates->started.release();
                gates->open.acquire();
            }));
        gates_->started.acquire(count_);
    }
    // A failed ASSERT leaves the test early. Without this the workers would stay blocked and the
    // fixture's wait for the pool would never end.
    ~BusyTasks() { release(); }
    void release() {
        gates_->open.release(count_);
        // With the count at zero, the destructor's second release adds no permits.
        count_ = 0;
    }

private:
    struct Gates {
        QSemaphore started, open;
    };
    int count_;
    std::shared_ptr<Gates> gates_ = std::make_shared<Gates>();
};

class SaveReleaseReferenceSheetTest : public ::testing::Test {
protected:
    SaveReleaseReferenceSheetTest() {
        window.resize(800, 600);
        host = new SheetHost(&window);
        window.show();
    }
    // The scripted save writes to this fixture, so the pool must be empty before the members go.
    // The shared desktop is replaced last, so one set by a test does not stay for the next.
    ~SaveReleaseReferenceSheetTest() override {
        WorkPools::waitForDone();
        Desktop::setShared(nullptr);
    }

    // Shows a new sheet over a store that can only save. The host must have no sheet up, so a test
    // that presents twice has to see the first one closed.
    SaveReleaseReferenceSheet* present() {
        ReleaseStoreCalls calls;
        calls.save = [this](const ProjectBundle&, const std::string& set, const std::string& name) {
            ++saves;
            ReleaseReference saved;
            saved.id = "20261216-ab";
            saved.set = set;
            // Trims spaces as the saved name needs: for "  1.0 " the first kept character is at 2
            // and the last at 4, so three characters are taken from 2. A blank name would make
            // substr throw, so this relies on the model never passing one.
            saved.name =
                name.substr(name.find_first_not_of(' '), name.find_last_not_of(' ') - name.find_first_not_of(' ') + 1);
            saved.entries.resize(24);
            return saved;
        };
        ProjectBundle bundle;
        bundle.root = "/projects/Sample";
        auto* sheet =
            new SaveReleaseReferenceSheet(std::make_unique<SaveReleaseReferenceModel>(bundle, "app-store", calls),
                                          [guard = QPointer<SheetHost>(host)] {
                                              // The guard turns a close request into nothing if
                                              // the host has already been destroyed.
                                              if (guard) guard->dismiss();
                                          });
        EXPECT_TRUE(host->present(sheet));
        return sheet;
    }
    static QLineEdit* field(SaveReleaseReferenceSheet* sheet) {
        return sheet->findChild<QLineEdit*>("release-reference-name");
    }

    QWidget window;
    SheetHost* host = nullptr;
    // Atomic because the save raises it on a pool thread while the test reads it on its own.
    std::atomic<int> saves = 0;
};

TEST_F(SaveReleaseReferenceSheetTest, EscapeOrCancelWhileSavingKeepsTheSheetAndCancels) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        QPointer<SaveReleaseReferenceSheet> sheet = present();
        QTest::keyClicks(field(sheet), "1.0");
        // The pool has to be filled before the click, so that the save is queued but cannot start
        // until the cancel has been given.
        BusyTasks busy;
        sheet->findChild<QPushButton*>("releaseSaveSave")->click();
        ASSERT_TRUE(sheet->model().isSaving());
        EXPECT_FALSE(sheet->findChild<QPushButton*>("releaseSaveSave")->isEnabled());
        if (escape)
            QTest::keyClick(field(sheet), Qt::Key_Escape);
        else
            sheet->findChild<QPushButton*>("releaseSaveCancel")->click();
        EXPECT_EQ(host->sheet(), sheet.data());
        // The queued save needs a worker before it can notice the cancel and end, so the wait
        // below would time out without this.
        busy.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().isSaving(); }));
        // Cancelled before the store was called: nothing written, nothing said, the name kept.
        EXPECT_EQ(saves, 0);
        EXPECT_FALSE(sheet->model().saved());
        EXPECT_FALSE(sheet->model().error());
        EXPECT_EQ(field(sheet)->text(), "1.0");
        EXPECT_EQ(host->sheet(), sheet.data());
        // Once the save has ended, Escape closes the sheet.
        QTest::keyClick(field(sheet), Qt::Key_Escape);
        EXPECT_FALSE(host->isUp());
        // The closed sheet is deleted later, from the event loop. Waiting for that also leaves the
        // host empty for the next turn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
    }
}

TEST_F(SaveReleaseReferenceSheetTest, ReturnSavesOnlyAValidName) {
    struct Case {
        const char* typed;
        bool saves;
    };
    // An empty name, one of spaces only, and a valid one padded with spaces.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"  1.0 ", true}}) {
        SCOPED_TRACE(c.typed);
        saves = 0;
        QPointer<SaveReleaseReferenceSheet> sheet = present();
        QTest::keyClicks(field(sheet), c.typed);
        // The model keeps the padding as typed; only the saved reference has the trimmed name.
        EXPECT_EQ(sheet->model().name(), c.typed);
        QTest::keyClick(field(sheet), Qt::Key_Return);
        if (c.saves) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().saved().has_value(); }));
            EXPECT_EQ(sheet->findChild<QLabel*>("releaseSaveTitle")->text(), "Release Reference Saved");
            EXPECT_EQ(sheet->findChild<QLabel*>("releaseSaveSummary")->text(),
                      "\u201C1.0\u201D keeps a separate copy of 24 captures. Future runs leave it intact.");
            // Return is now Done's.
            QTest::keyClick(sheet, Qt::Key_Return);
            EXPECT_FALSE(host->isUp());
        } else {
            EXPECT_FALSE(sheet->model().isSaving());
            EXPECT_EQ(sheet->findChild<QLabel*>("releaseSaveTitle")->text(), "Save Release Reference");
            // A Return that saves nothing leaves the sheet up, so the test closes it to let all
            // cases end in the same wait.
            host->dismiss();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
        // Checked after the sheet is gone, so a second save set off by the Return meant for Done
        // would be counted as well.
        EXPECT_EQ(saves, c.saves ? 1 : 0);
    }
}

TEST_F(SaveReleaseReferenceSheetTest, ShowInFinderRevealsTheSavedReferencesFolder) {
    auto desktop = std::make_unique<RevealingDesktop>();
    // Ownership moves to the shared desktop on the next line. This pointer stays good until the
    // fixture's destructor replaces it.
    RevealingDesktop* recording = desktop.get();
    Desktop::setShared(std::move(desktop));
    SaveReleaseReferenceSheet* sheet = present();
    QTest::keyClicks(field(sheet), "1.0");
    sheet->findChild<QPushButton*>("releaseSaveSave")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().saved().has_value(); }));
    sheet->findChild<QPushButton*>("releaseSaveShowInFinder")->click();
    // The path is the bundle's root, then "releases", then the id the scripted save returned. No
    // such folder has to exist, since the desktop only records it.
    EXPECT_EQ(recording->revealed, QStringList{"/projects/Sample/releases/20261216-ab"});
    EXPECT_EQ(host->sheet(), sheet);
}

}  // namespace
}  // namespace veltrix::ui::testing
