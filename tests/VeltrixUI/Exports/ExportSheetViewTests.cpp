// The export sheet's widgets offscreen over a real store and a scripted
// engine: Escape while rendering and while ready, the folder row without a
// destination, the summary's Copy Path, Show Problems and the folder chooser,
// where the keyboard focus goes as the phases change, and a steady height.

#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/Exports/Views/ExportSheetView.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Stands in for the desktop so that a test can read back what the sheet sent there: the last
// copied text and the last revealed path are kept, and a URL is reported as opened without opening
// anything.
class CopyingDesktop : public Desktop {
public:
    void copyText(const QString& text) override { copied = text; }
    QString copiedText() const override { return copied; }
    bool openUrl(const QUrl&) override { return true; }
    void reveal(const QString& path) override { revealed = path; }
    QString copied, revealed;
};

// Gives a test its own store folder, a shown window and a host to put the sheet in. The engine
// that present() scripts calls back into the members here, so a test steers it by setting
// appStoreProblems and watches it through rendering.
class ExportSheetViewTest : public StoreFolder {
protected:
    ExportSheetViewTest() {
        // The sample's listing template is copied in before open(), so it is already on disk when
        // the store first reads the folder and present("listing") has a template to name.
        QFile listing(QString::fromStdString(veltrix::testing::sourcePath("/SampleProject/templates/listing.json")));
        listing.open(QIODevice::ReadOnly);
        writeFile("templates/listing.json", listing.readAll().toStdString());
        store = open();
        window.resize(800, 600);
        host = new SheetHost(&window);
        window.show();
    }
    // Takes away the desktop a test may have installed, so the next test does not find it. Raw
    // pointers kept to that desktop are good only until here.
    ~ExportSheetViewTest() override { Desktop::setShared(nullptr); }

    // Puts up a sheet for the set "a" over a scripted engine and returns once its first check has
    // ended. The result is a value, so failures are recorded with EXPECT: the ASSERT macros need a
    // function that returns void. A null services stands for a sheet without a window model.
    ExportSheetView* present(std::optional<std::string> templateName, WindowServices* services = nullptr,
                             std::vector<PreflightProblem> preflight = {}) {
        ExportEngine engine;
        // The problems are captured by value because the engine keeps this function after
        // present() has returned. appStoreProblems is read anew at each check, so a test can
        // change what the next one finds.
        engine.check = [this, preflight](const ExportJob&, const Cancellation&) {
            ExportCheckResult result;
            result.preflight = preflight;
            // With problems the result goes back without any items. A count of 6 gives the long
            // sentence to problems 1, 3 and 5 and the short one to 2, 4 and 6.
            if (int count = appStoreProblems; count > 0) {
                for (int n = 1; n <= count; ++n)
                    result.problems.push_back("Problem " + std::to_string(n) + ": " +
                                              (n % 2 ? longSentence : std::string("It has an alpha channel.")));
                return result;
            }
            result.items = {ExportItem{"/x.png", "en-US", "phone", 1, "home", std::nullopt, std::nullopt}};
            return result;
        };
        engine.render = [this](const ProjectBundle&, const Template&, const fs::path&, const std::string&,
                               const Cancellation& cancellation) {
            // Tells the test that the render has really begun. The loop below ends only on
            // cancellation, so a test that starts a render has to cancel it; it also has to run
            // off the test's thread, or no Escape could reach the sheet.
            rendering = true;
            while (!cancellation.isCancelled()) std::this_thread::yield();
            cancellation.check();
        };
        // Nothing is written to disk: the summary simply names one file, which is where the count
        // in the done title comes from.
        engine.write = [](const ExportJob&, const ExportCheckResult&, const fs::path&, const Cancellation&) {
            return ExportWriter::Summary{{"en-US/phone-01-home.png"}, {}};
        };
        auto* view = new ExportSheetView(
            std::make_unique<ExportSheetModel>(*store, *store, *store, *store, "a", std::move(templateName), services,
                                               std::move(engine)),
            [guard = QPointer<SheetHost>(host)] {
                // The view holds this callback, so the host is reached through a QPointer, which
                // turns null if the host is destroyed first.
                if (guard) guard->dismiss();
            },
            services, services);
        EXPECT_TRUE(host->present(view));
        // Waiting here also runs the event loop, which lets the check's result arrive. Tests can
        // therefore begin from the ready phase.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
        return view;
    }

    veltrix::testing::InspectorDefaults defaults;
    std::unique_ptr<ProjectStore> store;
    // Declared after the store and so destroyed before it: the host hangs from this window, and
    // the sheet's model works on the store.
    QWidget window;
    SheetHost* host = nullptr;
    // Atomic because the engine's render sets it while the test polls it from its own thread.
    // Nothing sets it back, so it tells only of the first render in a test.
    std::atomic<bool> rendering{false};
    // How many App Store problems the next checks find, every other one a sentence that wraps.
    std::atomic<int> appStoreProblems{0};
    const std::string longSentence =
        "The picture of en-US on the phone is 1290 by 2796 pixels, where App Store Connect "
        "takes only the sizes of the device's slot; capture it again at that size.";
};

// The same key has two meanings: the first Escape stops the render and leaves the sheet up, the
// second, back in the ready phase, closes it.
TEST_F(ExportSheetViewTest, EscapeWhileRenderingCancelsAndWhileReadyCloses) {
    ExportSheetView* view = present("listing");
    view->model().render();
    // No wait is needed, as render() changes the phase before it returns. Whether the engine has
    // started is a separate matter, which the next line waits for.
    ASSERT_EQ(view->model().phase(), ExportPhase::rendering);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendering.load(); }, 10000));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(host->isUp());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
    // A cancelled render is not a failed one, so the sheet returns to ready with no error to show.
    EXPECT_FALSE(view->model().renderError());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(host->isUp());
}

TEST_F(ExportSheetViewTest, WithoutADestinationTheFolderReadsNoneChosen) {
    ExportSheetView* view = present(std::nullopt);
    auto* folder = view->findChild<ElidedLabel*>("exportFolder");
    ASSERT_TRUE(folder);
    // Until another is chosen, the destination is exports/ and the set's name inside the project.
    // The tooltip is compared because the label itself may cut a long path.
    EXPECT_EQ(folder->toolTip().toStdString(), (store->folder() / "exports/a").string());
    // The row and the button follow at once, so the checks below need no wait.
    view->model().setDestination(std::nullopt);
    EXPECT_EQ(folder->text(), "None chosen");
    EXPECT_TRUE(folder->toolTip().isEmpty());
    EXPECT_FALSE(view->findChild<QPushButton*>("exportExport")->isEnabled());
}

TEST_F(ExportSheetViewTest, CopyPathAndShowInFinderAfterAnExport) {
    auto desktop = std::make_unique<CopyingDesktop>();
    // setShared() takes the ownership, so a plain pointer is kept to read the records afterwards.
    CopyingDesktop* seen = desktop.get();
    Desktop::setShared(std::move(desktop));
    // Without a template the export goes straight to writing. The scripted render would never
    // finish by itself, so reaching the done phase also shows that it was not called.
    ExportSheetView* view = present(std::nullopt);
    auto* exportButton = view->findChild<QPushButton*>("exportExport");
    ASSERT_TRUE(exportButton->isEnabled());
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::done; }, 10000));
    const QString folder = QString::fromStdString((store->folder() / "exports/a").string());
    QTest::mouseClick(view->findChild<QPushButton*>("exportCopyPath"), Qt::LeftButton);
    EXPECT_EQ(seen->copied, folder);
    QTest::mouseClick(view->findChild<QPushButton*>("exportShowInFinder"), Qt::LeftButton);
    EXPECT_EQ(seen->revealed, folder);
    EXPECT_EQ(view->findChild<QLabel*>("exportDoneTitle")->text(), "1 screenshots exported");
}

TEST_F(ExportSheetViewTest, ShowProblemsClosesAndRevealsTheFirstProblemsCapture) {
    const auto windowModel = testing::windowModel(*store);
    // Hidden first, so that finding it shown at the end proves Show Problems opened it.
    windowModel->setInspectorShown(false);
    std::vector<PreflightProblem> problems(2);
    // The two problems lie in different locales, so the revealed cell tells which of them was
    // taken.
    problems[0].capture = "a/en-US/phone/light/home";
    problems[0].sentence = "A placeholder is showing.";
    problems[1].capture = "a/de-DE/phone/light/home";
    problems[1].sentence = "A placeholder is showing.";
    ExportSheetView* view = present(std::nullopt, windowModel.get(), problems);
    auto* show = view->findChild<QPushButton*>("exportShowProblems");
    ASSERT_TRUE(show);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_FALSE(host->isUp());
    ASSERT_TRUE(windowModel->revealRequest());
    EXPECT_EQ(windowModel->revealRequest()->cell, "a/en-US/phone/light/home");
    EXPECT_EQ(windowModel->setName(), "a");
    EXPECT_TRUE(windowModel->inspectorShown());
}

TEST_F(ExportSheetViewTest, TheFolderChoosersExportHereSetsTheDestination) {
    ExportSheetView* view = present(std::nullopt);
    const fs::path chosen = store->folder() / "elsewhere";
    // Both folders have to exist: the chooser picks only existing directories, and it can open in
    // exports/ only if that is there.
    fs::create_directories(chosen);
    fs::create_directories(store->folder() / "exports");
    QTest::mouseClick(view->findChild<QPushButton*>("exportChoose"), Qt::LeftButton);
    // The chooser is there as soon as the click returns, so it is shown without blocking; the test
    // could not go on to drive it otherwise.
    QFileDialog* chooser = view->folderChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Export Here");
    // It opens in the folder that holds the destination, exports/.
    EXPECT_EQ(fs::path(chooser->directory().absolutePath().toStdString()), store->folder() / "exports");
    chooser->selectFile(QString::fromStdString(chosen.string()));
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // through the base it still runs the file dialog's own version.
    static_cast<QDialog*>(chooser)->accept();
    EXPECT_EQ(view->model().destination(), chosen);
    EXPECT_EQ(view->findChild<ElidedLabel*>("exportFolder")->text().toStdString(), chosen.string());
}

}  // namespace
}  // namespace veltrix::ui::testing

namespace veltrix::ui::testing {
namespace {

// The new rows' showing, the old ones' deletion and the layout requests
// that follow, as the next turns would run them.
void settle() {
    // One turn's events can post others, such as a layout request after a deletion, so a single
    // pass might measure the sheet halfway through.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are asked for by type because the plain call leaves them waiting when
        // no event loop is running. Without this, findChild() would still find the rows that were
        // replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ExportSheetViewTest, ReturnAfterAnExportPressesDoneNotTheWidgetBehind) {
    // The window's own focusable widget, as the sidebar is in a project window.
    auto* behind = new QLineEdit(&window);
    behind->show();
    // QApplication::focusWidget() answers only for the active window, so the focus checks below
    // mean nothing until this one is active.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    behind->setFocus();
    int returnsBehind = 0;
    QObject::connect(behind, &QLineEdit::returnPressed, [&] { ++returnsBehind; });
    ExportSheetView* view = present(std::nullopt);
    auto* exportButton = view->findChild<QPushButton*>("exportExport");
    // The sheet has to take the focus from the line edit as it comes up.
    EXPECT_EQ(QApplication::focusWidget(), exportButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::done; }, 10000));
    // Export had the focus and the phase has moved on. If the focus fell back to the window
    // instead of going to Done, Return would reach the line edit and be counted there.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused, view->findChild<QPushButton*>("exportDone"));
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_FALSE(host->isUp());
    EXPECT_EQ(returnsBehind, 0);
}

// Also with a folder whose path is far wider than the sheet: the Folder row
// cuts it, and the sheet's height is measured at the sheet's own width.
TEST_F(ExportSheetViewTest, TheSheetKeepsItsHeightWhileRendering) {
    for (const std::string& folderName : {std::string("exports"), std::string(200, 'f')}) {
        SCOPED_TRACE(folderName.size());
        // The problem gives the ready sheet more than one check row, while rendering shows a
        // single one. Equal heights then mean that the sheet kept its size although its content
        // shrank.
        std::vector<PreflightProblem> problems(1);
        problems[0].capture = "a/en-US/phone/light/home";
        problems[0].sentence = "A placeholder is showing.";
        ExportSheetView* view = present("listing", nullptr, problems);
        view->model().setDestination(store->folder() / folderName / "a");
        // A new destination may set off another check, so the height is taken only in the ready
        // phase and after the layout has settled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
        settle();
        ASSERT_GT(view->model().checkRows().size(), 1U);
        const int ready = view->height();
        view->model().render();
        ASSERT_EQ(view->model().phase(), ExportPhase::rendering);
        settle();
        ASSERT_EQ(view->model().checkRows().size(), 1U);
        EXPECT_EQ(view->height(), ready);
        // One Escape ends the scripted render, which would otherwise spin on, and the next closes
        // the sheet so that the second folder starts with a free host.
        QTest::keyClick(view, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
        QTest::keyClick(view, Qt::Key_Escape);
        ASSERT_FALSE(host->isUp());
        settle();
    }
}

// A problem's red symbol sits on its sentence's first line, however many lines the
// sentence wraps onto, and the list is as high as its sentences where they wrap.
TEST_F(ExportSheetViewTest, AProblemsSymbolSitsOnItsSentencesFirstLine) {
    // Set before present(), because the first check already reads it.
    appStoreProblems = 2;
    ExportSheetView* view = present(std::nullopt);
    settle();
    auto* list = view->findChild<QWidget*>("exportProblemList");
    ASSERT_TRUE(list);
    const auto titles = list->findChildren<QLabel*>("exportRowTitle");
    ASSERT_EQ(titles.size(), 2);
    const int line = QFontMetrics(titles[0]->font()).height();
    // If the long sentence fitted on one line, a symbol centred on the whole sentence would pass
    // as well.
    ASSERT_GT(titles[0]->height(), line) << "the first sentence wraps";
    for (QLabel* title : titles) {
        QLabel* mark = nullptr;
        for (auto* label : title->parentWidget()->findChildren<QLabel*>())
            if (!label->pixmap().isNull()) mark = label;
        ASSERT_TRUE(mark);
        const int centre = mark->mapTo(view, mark->rect().center()).y() - title->mapTo(view, QPoint(0, 0)).y();
        EXPECT_GE(centre, 0);
        EXPECT_LE(centre, line);
    }
    const int sentencesEnd = titles.back()->mapTo(list, QPoint(0, titles.back()->height())).y();
    // The list stops growing at 160 pixels. Sentences ending at 52 ask for a list of 50 to 54
    // pixels, and sentences ending at 240 for one of 158 to 162.
    EXPECT_LE(std::abs(list->height() - std::min(160, sentencesEnd)), 2)
        << "no higher than its sentences: " << list->height() << " for " << sentencesEnd;
}

// Once the problems are fixed, the checks panel is as high as the rows that are left.
TEST_F(ExportSheetViewTest, TheChecksPanelShrinksWhenItsProblemsAreFixed) {
    appStoreProblems = 6;
    ExportSheetView* view = present(std::nullopt);
    settle();
    auto* panel = view->findChild<QWidget*>("exportChecks");
    ASSERT_TRUE(panel);
    ASSERT_TRUE(view->findChild<QWidget*>("exportProblemList"));
    const int withProblems = panel->height();
    appStoreProblems = 0;
    view->model().check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
    settle();
    // Holds only once the old list is really deleted, not merely hidden, which is why settle()
    // comes first.
    ASSERT_FALSE(view->findChild<QWidget*>("exportProblemList"));
    EXPECT_LT(panel->height(), withProblems);
    // The layout is asked for its height at the panel's present width, since wrapped text is
    // higher in a narrow panel. One pixel is allowed for rounding.
    EXPECT_LE(panel->height(), panel->layout()->totalHeightForWidth(panel->width()) + 1) << "no empty band";
}

// The layout note gives way to Cancel and Export: it ends before Cancel begins,
// on two lines where one does not hold it, its whole text in its tooltip.
TEST_F(ExportSheetViewTest, TheLayoutNoteEndsBeforeTheButtons) {
    ExportSheetView* view = present(std::nullopt);
    for (ExportLayout layout : allExportLayouts) {
        view->model().setLayout(layout);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().phase() == ExportPhase::ready; }, 10000));
        settle();
        auto* note = view->findChild<ElidedLabel*>("exportLayoutNote");
        auto* cancel = view->findChild<QPushButton*>("exportCancel");
        ASSERT_TRUE(note && cancel);
        const QString whole = QString::fromStdString(ExportSheetModel::layoutNote(layout));
        SCOPED_TRACE(whole.toStdString());
        EXPECT_EQ(note->text(), whole);
        // A font that one line of the note cannot hold, as the application's is for the longest note.
        QFont larger = note->font();
        // Grows the font by half points until the text is at least 1.3 times the note's width: for
        // a note of 200 pixels, until it measures 260. One line is then too short, while two leave
        // slack for a break between words.
        while (QFontMetrics(larger).horizontalAdvance(whole) < note->width() * 1.3)
            larger.setPointSizeF(larger.pointSizeF() + 0.5);
        note->setFont(larger);
        settle();
        // Both edges are mapped into the sheet's coordinates, as the note and the button need not
        // share a parent.
        EXPECT_LT(note->mapTo(view, QPoint(note->width(), 0)).x(), cancel->mapTo(view, QPoint(0, 0)).x());
        const QStringList lines = note->shownText().split('\n');
        for (const QString& line : lines) EXPECT_LE(QFontMetrics(note->font()).horizontalAdvance(line), note->width());
        // The sheet has room for it in two lines, broken between words, never cut.
        EXPECT_LE(lines.size(), 2);
        // Spaces are dropped on both sides because a line break takes the place of one. A missing
        // word or an ellipsis would still make the two differ.
        EXPECT_EQ(lines.join(QString()).remove(' '), QString(whole).remove(' ')) << lines.join('|').toStdString();
        EXPECT_EQ(note->toolTip(), whole);
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
