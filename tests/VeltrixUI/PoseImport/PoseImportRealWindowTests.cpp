// Poses imported with the real importer through the sheet of the project
// window over the captured sample: a dropped folder of device pictures, a
// text file and a frame folder; the poses written, a second import replacing
// them into the Trash, and the frame inspector's Pose menu listing them; and
// two windows over My Library, each rendering once for an import into it.
// With VELTRIX_POSE_SHOTS set (scripts/ui-shots, under Xvfb) the window is
// also grabbed, with its dialogs, into that folder, over a copy of the
// sample VELTRIX_POSE_SHOTS_SAMPLE names.

#include "VeltrixUI/Inspector/Views/FrameInspector.h"
#include "VeltrixUI/PoseImport/Views/PoseImportRow.h"
#include "VeltrixUI/PoseImport/Views/PoseImportSheet.h"
#include "VeltrixUI/PoseImport/Views/PosePicture.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// A device picture: a dark body with rounded corners on a transparent
// background, a see-through screen cut into it and an opaque island over it.
void devicePicture(const fs::path& file, QSize size, const QPainterPath& screen, std::optional<QRectF> island) {
    // The picture needs an alpha channel, because the area outside the body and the cut-out screen
    // differ from the body by transparency.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 32));
    // Both radii come from the width, so the corners stay circular on a tall picture: 430 wide
    // gives 51.6 pixels on either axis.
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), size.width() * 0.12, size.width() * 0.12);
    // Clear mode writes transparent pixels whatever the brush, which is what cuts the hole; drawn
    // normally, the screen would take the body's own dark colour. The cut has to follow the body,
    // and the mode has to go back to SourceOver before the island, or the island would be erased
    // as well.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawPath(screen);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Half the height as radius gives a pill: an island 100 by 30 gets ends of radius 15. The
    // brush is still the body's, so the island is as opaque as the body.
    if (island) p.drawRoundedRect(*island, island->height() / 2, island->height() / 2);
    // The painter is ended before the image is saved, so that the drawing is complete and nothing
    // still paints on it. A failed assertion below returns from this helper alone; the caller runs
    // on with the failure recorded.
    p.end();
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
}

QPainterPath rounded(QRectF rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Fixture with two modes, chosen by shooting(). Normally the base class supplies the sample and
// its setup; for pictures the base setup is bypassed and project() copies the folder named in the
// environment. Both modes then share the dropped folder and a pose library under root(). The
// static helpers act on a window in the order a user would: dropOn, readySheet, importAll, then
// box for the dialog that follows.
class SavedSamplePoseImport : public savetests::SavedSample {
public:
    // Pictures are taken over the sample scripts/ui-shots carries, so nothing is captured for them.
    static void SetUpTestSuite() {
        if (!shooting()) SavedSample::SetUpTestSuite();
    }

protected:
    // An empty value counts as unset. Suite setup, test setup and project() all ask this, so the
    // variable must stay the same for the whole run.
    static bool shooting() { return !qEnvironmentVariableIsEmpty("VELTRIX_POSE_SHOTS_SAMPLE"); }

    void SetUp() override {
        if (shooting()) {
            fs::create_directories(root() / "data");
            // The home trash of a freedesktop system lies under XDG_DATA_HOME. The base setup
            // doesn't run in this mode, so the redirection is made here, to keep replaced poses
            // inside the test's folder.
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root() / "data").string()));
            // The application's own look, as its start sets it, for the pictures.
            QApplication::setStyle(QStyleFactory::create("Fusion"));
            if (QFontDatabase::families().contains("Inter")) QApplication::setFont(QFont("Inter", 10));
            const Appearance appearance = appearanceFromEnvironment();
            setCurrentAppearance(appearance);
            QApplication::setPalette(applicationPalette(appearance));
            // The field palettes must come after the general one: setting a palette without a
            // class name overrides the class-specific ones set earlier.
            for (const char* field : fieldClasses()) QApplication::setPalette(fieldPalette(appearance), field);
        } else {
            SavedSample::SetUp();
            // A skip or fatal failure in the base setup only returns from that function, so it has
            // to be checked here before going on.
            if (IsSkipped() || HasFatalFailure()) return;
        }
        // Presence is kept apart from the value because qgetenv gives an empty array both for an
        // unset variable and for an empty one. TearDown uses the flag to choose between putting
        // the value back and unsetting it.
        hadLibrary_ = qEnvironmentVariableIsSet("LUMENO_POSE_LIBRARY");
        library_ = qgetenv("LUMENO_POSE_LIBRARY");
        // My Library becomes a folder of this test. The variable is changed for the whole process,
        // so the command line tool started in the second test inherits it and writes to the same
        // library.
        qputenv("LUMENO_POSE_LIBRARY", QByteArray::fromStdString(library().string()));
        fs::create_directories(drop);
        // The screen leaves an even border: 22 + 386 is 408, 22 short of the width 430, and 22 +
        // 836 is 858, 22 short of 880. The island is centred, 165 + 50 being half of 430.
        devicePicture(drop / "phone-island.png", {430, 880}, rounded({22, 22, 386, 836}, 46), QRectF(165, 44, 100, 30));
        devicePicture(drop / "tablet.png", {700, 940}, rounded({30, 30, 640, 880}, 24), std::nullopt);
        QPainterPath round;
        round.addEllipse(QRectF(40, 40, 420, 420));
        devicePicture(drop / "round-watch.png", {500, 500}, round, std::nullopt);
        // With these two the folder holds five entries. The first test counts three rows and one
        // skipped entry from them, so a change here has to be matched there.
        renamefixtures::put(drop / "notes.txt", "not a picture");
        renamefixtures::put(drop / "Frame" / "template.json", "{}");
    }
    void TearDown() override {
        if (hadLibrary_)
            qputenv("LUMENO_POSE_LIBRARY", library_);
        else
            qunsetenv("LUMENO_POSE_LIBRARY");
        SavedSample::TearDown();
    }

    // In picture mode this works once per test: the target is a fixed folder and fs::copy throws
    // on files that already exist there. Symlinks are copied as links, not followed.
    fs::path project() {
        if (!shooting()) return copy();
        const fs::path to = root() / "project";
        fs::copy(qgetenv("VELTRIX_POSE_SHOTS_SAMPLE").toStdString(), to,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return to;
    }
    fs::path library() const { return root() / "library"; }

    // The window's listing editor, open with its document.
    static TemplateEditorModel* openListing(ProjectWindow& window) {
        // The editor can exist before its document does, so the wait asks for both and fetches the
        // pointer anew at each poll. After 20 seconds the result is null, even if an editor
        // without a document was found.
        testing::roles(window).setRoute(ContentRoute::templateNamed("listing"));
        TemplateEditorModel* editor = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                return (editor = testing::roles(window).openTemplate()) != nullptr && editor->document() != nullptr;
            },
            20000);
        return open ? editor : nullptr;
    }

    // Ticks every row and imports, answering no question.
    static void importAll(PoseImportSheet& sheet) {
        // A click toggles, so rows already ticked are left alone. The row widgets are used without
        // a null check, which is why the sheet should come from readySheet.
        for (const auto& row : sheet.model().rows()) {
            auto* tick = sheet.row(row.id())->findChild<QCheckBox*>("poseIncluded");
            if (!tick->isChecked()) QTest::mouseClick(tick, Qt::LeftButton);
        }
        QTest::mouseClick(sheet.findChild<QPushButton*>("importButton"), Qt::LeftButton);
    }

    // The folder dropped on the detail column, as a file manager drops it.
    static void dropOn(ProjectWindow& window, const fs::path& folder) {
        auto* column = window.findChild<DetailColumn*>();
        ASSERT_TRUE(column);
        // The events don't own the data. It may live on the stack because sendEvent delivers
        // before it returns.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
        const QPoint at = column->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sending events directly bypasses Qt's own drag handling, which would deliver a drop only
        // after an accepted enter. The helper therefore keeps that order itself and checks the
        // acceptance.
        QCoreApplication::sendEvent(column, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(column, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }

    // The sheet once its scan is done and every row's picture shows.
    static PoseImportSheet* readySheet(ProjectWindow& window) {
        PoseImportSheet* sheet = nullptr;
        const bool ready = QTest::qWaitFor(
            [&] {
                sheet = window.findChild<PoseImportSheet*>();
                if (!sheet || sheet->model().phase() != PoseImportModel::Phase::ready) return false;
                for (const auto& row : sheet->model().rows()) {
                    // Rows are made a few at a time after the scan, so a row of the model may not
                    // have its widget yet, and pictures arrive later still.
                    PoseImportRow* view = sheet->row(row.id());
                    if (!view || view->picture()->image().isNull()) return false;
                    // The corner check's picture is awaited only while the check is open; a closed
                    // one draws nothing, and waiting for it would run into the timeout.
                    if (view->check() && view->check()->isVisible() && view->check()->picture()->image().isNull())
                        return false;
                }
                return true;
            },
            20000);
        return ready ? sheet : nullptr;
    }

    static QMessageBox* box(ProjectWindow& window, const char* name) {
        QMessageBox* found = nullptr;
        // Visibility is asked for as well as existence, so a box that is closed but not yet
        // deleted doesn't count. The wait is qWaitFor's default of five seconds.
        const bool shown = QTest::qWaitFor([&] {
            found = window.findChild<QMessageBox*>(name);
            return found && found->isVisible();
        });
        return shown ? found : nullptr;
    }

    // The window with whatever shows over it, when pictures are asked for.
    static void shoot(ProjectWindow& window, const std::string& state) {
        // This depends on VELTRIX_POSE_SHOTS, not on shooting(), so pictures can also be taken
        // over the captured sample.
        const QByteArray out = qgetenv("VELTRIX_POSE_SHOTS");
        if (out.isEmpty()) return;
        const QByteArray appearance = qgetenv("LUMENO_APPEARANCE");
        // Pictures only: time for the X server to show the last paint.
        QTest::qWait(400);
        const QRect frame = window.frameGeometry();
        // Window 0 means the whole screen, cropped to the window's frame, so separate dialogs
        // lying over the window are in the picture; grabbing the widget would leave them out.
        const QPixmap picture = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        // State "sheet" with no appearance set gives pose-import-sheet-light.png.
        const QString file = QString::fromUtf8(out) + "/pose-import-" + QString::fromStdString(state) + "-" +
                             QString::fromUtf8(appearance.isEmpty() ? "light" : appearance) + ".png";
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }

    // Set when the fixture is constructed, before SetUp fills the folder. The space in the name
    // has to survive the file URL that dropOn builds.
    fs::path drop = root() / "Device Pictures";

private:
    bool hadLibrary_ = false;
    QByteArray library_;
};

TEST_F(SavedSamplePoseImport, ADroppedFolderIsImportedThenReplacedAndThePoseMenuListsIt) {
    const fs::path folder = project();
    veltrix::testing::InspectorDefaults defaults;
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.resize(1280, 800);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    dropOn(window, drop);
    PoseImportSheet* sheet = readySheet(window);
    ASSERT_TRUE(sheet);
    const auto& rows = sheet->model().rows();
    ASSERT_EQ(rows.size(), 3u);
    // Two of the three rows start ticked and the doubtful one doesn't. importAll ticks it too,
    // hence the three poses in the result below.
    EXPECT_EQ(sheet->findChild<QPushButton*>("importButton")->text(), "Import 2 Poses");
    EXPECT_EQ(sheet->model().skipped().size(), 1u);
    EXPECT_LE(sheet->frameGeometry().bottom(), window.height()) << "the sheet fits in the window";
    shoot(window, "sheet");
    if (shooting()) {
        // The rest of the form: the doubtful row's corners and what was passed over.
        auto* form = sheet->findChild<QScrollArea*>("poseForm");
        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
        shoot(window, "sheet-end");
    }

    // The names are copied out before importing because rows refers into the sheet's model and the
    // sheet closes with the import. They are sorted for the comparison with the menu at the end.
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.name);
    std::sort(names.begin(), names.end());
    importAll(*sheet);
    QMessageBox* done = box(window, "poseImportResult");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Imported 3 Poses");
    EXPECT_EQ(done->informativeText(),
              "They're in the project's poses. Choose one in a template frame's Device \u203A Pose.");
    EXPECT_FALSE(window.findChild<PoseImportSheet*>()) << "the sheet closed";
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(folder / "poses" / name / "pose.json")) << name;
    shoot(window, "done");
    done->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testing::roles(window).poseImport().question; }));

    // The same folder again, all ticked: the question, then the old ones in the Trash.
    dropOn(window, drop);
    // The earlier pointer belonged to the closed sheet, so the new one has to be looked up.
    sheet = readySheet(window);
    ASSERT_TRUE(sheet);
    importAll(*sheet);
    QMessageBox* question = box(window, "replaceQuestion");
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), "Replace 3 Poses?");
    shoot(window, "replace");
    QPushButton* replace = nullptr;
    for (QAbstractButton* button : question->buttons())
        if (button->text() == "Replace") replace = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(replace);
    QTest::mouseClick(replace, Qt::LeftButton);
    done = box(window, "poseImportResult");
    ASSERT_TRUE(done);
    ASSERT_TRUE(fs::is_directory(trashFiles()));
    // One entry for each replaced pose. The total also shows that the first import, which had
    // nothing to replace, put nothing in the Trash.
    EXPECT_EQ(std::distance(fs::directory_iterator(trashFiles()), fs::directory_iterator()), 3);
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(folder / "poses" / name / "pose.json")) << name;
    done->accept();

    // The frame inspector's Pose menu lists them under This Project.
    TemplateEditorModel* editor = openListing(window);
    ASSERT_TRUE(editor);
    editor->setSelectedFrame("today");
    QComboBox* menu = nullptr;
    // The inspector and its pose row appear some time after the frame is selected, so each poll
    // starts again from the window and gives null while a step of the chain is missing.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* inspector = window.findChild<FrameInspector*>();
        QWidget* row = inspector ? inspector->findChild<QWidget*>("frameRow:pose") : nullptr;
        return (menu = row ? row->findChild<QComboBox*>() : nullptr) != nullptr;
    }));
    QStringList items;
    for (int i = 0; i < menu->count(); ++i) items << menu->itemText(i);
    const qsizetype heading = items.indexOf("\u2014 This Project \u2014");
    ASSERT_GE(heading, 0) << items.join(", ").toStdString();
    // The project's poses must follow their heading directly, in sorted order. QStringList::value
    // gives an empty string past the end, so a short list fails the comparison instead of reading
    // out of range.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(items.value(heading + 1 + qsizetype(i)).toStdString(), names[i]);
}

TEST_F(SavedSamplePoseImport, ALibraryImportRendersEachWindowOnceAndAnotherProcessIsNoticedOnActivation) {
    if (shooting()) GTEST_SKIP() << "pictures only";
    veltrix::testing::InspectorDefaults defaults;
    testing::WindowShell shell;
    // Two separate project copies, so that what the windows have in common is the library and not
    // a project folder.
    ProjectWindow& importing = shell.open(copy());
    ProjectWindow& other = shell.open(copy());
    TemplateEditorModel* here = openListing(importing);
    TemplateEditorModel* there = openListing(other);
    ASSERT_TRUE(here && there);
    const fs::path two = root() / "Two Devices";
    fs::create_directories(two);
    for (const char* name : {"phone-island.png", "tablet.png"}) fs::copy_file(drop / name, two / name);
    // The spies start after both documents are open, so renders from opening aren't counted.
    QSignalSpy hereRenders(here, &TemplateEditorModel::refreshRequested);
    QSignalSpy thereRenders(there, &TemplateEditorModel::refreshRequested);

    dropOn(importing, two);
    PoseImportSheet* sheet = readySheet(importing);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->model().rows().size(), 2u);
    QTest::mouseClick(sheet->findChild<QRadioButton*>("destinationLibrary"), Qt::LeftButton);
    ASSERT_EQ(sheet->model().destination(), PoseDestination::library);
    importAll(*sheet);
    QMessageBox* done = box(importing, "poseImportResult");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Imported 2 Poses");
    done->accept();
    for (const char* name : {"phone-island", "tablet"}) EXPECT_TRUE(fs::exists(library() / name / "pose.json")) << name;
    // Two poses installed make one render per window, not one per pose, and the window that didn't
    // import gets its own. The counts are read without waiting, so the requests must be out by the
    // time the result box shows.
    EXPECT_EQ(hereRenders.count(), 1);
    EXPECT_EQ(thereRenders.count(), 1);

    // Coming back with nothing changed renders nothing.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The signal is emitted by hand and the counts are read straight after, so any refresh has to
    // be requested within the emit itself.
    EXPECT_EQ(hereRenders.count(), 1);
    EXPECT_EQ(thereRenders.count(), 1);

    // An import from the command line meanwhile is found on the next activation.
    fs::copy_file(drop / "tablet.png", two / "tablet-mini.png");
    QProcess command;
    command.start(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix")),
                  {"pose", "import", "--library", QString::fromStdString((two / "tablet-mini.png").string())});
    ASSERT_TRUE(command.waitForFinished(60000));
    ASSERT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    ASSERT_TRUE(fs::exists(library() / "tablet-mini" / "pose.json"));
    // The pose is already on disk, but no window has asked for a render: the change is picked up
    // at activation, not when the files appear.
    EXPECT_EQ(hereRenders.count(), 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(hereRenders.count(), 2);
    EXPECT_EQ(thereRenders.count(), 2);
}

}  // namespace
}  // namespace veltrix::ui
