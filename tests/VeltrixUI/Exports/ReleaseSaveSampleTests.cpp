// The Save Release Reference sheet in the project window over copies of the
// captured sample and the real release store: the store's refusals shown as
// its sentences with the name kept, and a save that writes the reference,
// the window shaded behind the sheet before and after.

#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Exports/Views/SaveReleaseReferenceSheet.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

class ReleaseSaveSample : public savetests::SavedSample {
protected:
    // The sheet as Capture › Save Release Reference… opens it for the sample's set.
    SaveReleaseReferenceSheet* openSheet(const fs::path& folder) {
        ProjectWindow& window = shell.open(folder);
        opened = &window;
        bare = window.grab().toImage();
        window.store().setSheet(ProjectSheet{ProjectSheet::SaveReleaseReference{"app-store"}});
        SheetHost* host = SheetHost::of(&window);
        auto* sheet = host ? qobject_cast<SaveReleaseReferenceSheet*>(host->sheet()) : nullptr;
        EXPECT_NE(sheet, nullptr);
        return sheet;
    }
    static void typeAndSave(SaveReleaseReferenceSheet* sheet, const QString& name) {
        QTest::keyClicks(sheet->findChild<QLineEdit*>("release-reference-name"), name);
        QTest::keyClick(sheet->findChild<QLineEdit*>("release-reference-name"), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().isSaving(); }, 20000));
    }

    // Whether the window behind the sheet is darker than it was before the sheet, beside it.
    bool dimmed() const {
        const QImage now = opened->grab().toImage();
        const QPoint beside = opened->sidebar()->mapTo(opened, opened->sidebar()->rect().center());
        return qGray(now.pixel(beside)) < qGray(bare.pixel(beside));
    }

    testing::WindowShell shell;
    ProjectWindow* opened = nullptr;
    QImage bare;
};

TEST_F(ReleaseSaveSample, TheStoresRefusalIsShownWithTheNameKept) {
    struct Case {
        const char* name;
        QString typed;
        bool runActive;
        QString sentence;
    };
    const std::vector<Case> cases = {
        {"101 characters", QString(101, 'a'), false,
         "Use a release name of 1\u2013100 characters, without control characters."},
        {"a live run", "1.0", true,
         "A capture run is active. Wait for it to finish before saving or comparing a release."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = copy();
        SaveReleaseReferenceSheet* sheet = openSheet(folder);
        ASSERT_NE(sheet, nullptr);
        std::optional<RunLease> lease;
        if (c.runActive) lease.emplace(RunLease::take("app-store", sheet->model().bundle().outputRoot()));
        typeAndSave(sheet, c.typed);
        auto* error = sheet->findChild<QLabel*>("releaseSaveError");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), c.sentence);
        EXPECT_EQ(sheet->findChild<QLineEdit*>("release-reference-name")->text(), c.typed);
        EXPECT_FALSE(sheet->model().saved());
        EXPECT_TRUE(ReleaseReferenceStore(sheet->model().bundle()).references(std::nullopt).empty());
    }
}

TEST_F(ReleaseSaveSample, ASaveWritesTheReferenceAndCountsItsCaptures) {
    const fs::path folder = copy();
    SaveReleaseReferenceSheet* sheet = openSheet(folder);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(dimmed());
    typeAndSave(sheet, " 1.0 ");
    ASSERT_TRUE(sheet->model().saved()) << sheet->model().error().value_or("");
    // Saved, the sheet still shades the window as every sheet does.
    EXPECT_TRUE(dimmed());
    const auto& saved = *sheet->model().saved();
    EXPECT_TRUE(fs::is_regular_file(folder / "releases" / saved.id / "reference.json"));
    EXPECT_EQ(sheet->model().savedFolder(), folder / "releases" / saved.id);
    // Three frames in two appearances.
    EXPECT_EQ(saved.entries.size(), 6u);
    EXPECT_EQ(sheet->findChild<QLabel*>("releaseSaveSummary")->text(),
              "\u201C1.0\u201D keeps a separate copy of 6 captures. Future runs leave it intact.");
}

}  // namespace
}  // namespace veltrix::ui
