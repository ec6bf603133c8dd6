// The capture inspector on screen over a window model of a test folder: a
// failed capture's evidence card and its tree, the preflight card's Ignore,
// the search field, Alt-click, and the picture well's clicks; in a project
// window, where the keys go when a card's row goes.

#include "tests/VeltrixUI/ProjectWindow/FolderWindow.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/support/WindowRoles.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Records/ClosestMatch.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureInspection/Views/AccessibilityTreeView.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureDetails.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureImageWell.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureInspector.h"
#include "VeltrixUI/CaptureInspection/Views/FailureEvidenceCard.h"
#include "VeltrixUI/CaptureInspection/Views/PreflightCard.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/ProjectWindow/RunPill.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Support/Views/ContentSearchField.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Ids: 0 the app, 1 Garden, 2 Shop, 3 the grid, 4 Monty, 5 Fern.
const char* tree = R"([{"type":"Application","AXLabel":"Mossgate","children":[
  {"type":"Button","AXLabel":"Garden"},{"type":"Button","AXLabel":"Shop"},
  {"type":"CollectionView","AXUniqueId":"garden-grid","children":[
    {"type":"Cell","AXLabel":"Monty"},{"type":"Cell","AXLabel":"Fern"}]}]}])";

// Fixture that puts a made-up state into the run controller for one cell and builds an inspector
// over it, so no capture has to run. A test sets the state first, then calls show().
class CaptureInspectorView : public WindowFixture {
protected:
    CaptureInspectorView() {
        // The first cell of set "a" is the one under inspection. A test that changes the project
        // reads it again, since this copy keeps the old values.
        cell = store->project()->cells("a", {}).front();
        writeFile((fs::path(Project::defaultOutput) / "home.tree.json").string(), tree);
    }
    // The date is overwritten in whatever record is passed, so the inspector has a fixed capture
    // time, which the details test reads back as 2023.
    void state(CellState::Status status, CellRecord record) {
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1700000000);
        CellState state;
        state.result = status;
        state.record = std::move(record);
        store->runController("a").box(cell.id()).setState(state);
    }
    // The one window model fills four of the constructor's roles and the store two. A second call
    // replaces the inspector, so references and child pointers from an earlier call must not be
    // used after it.
    CaptureInspector& show() {
        inspector = std::make_unique<CaptureInspector>(*model, *model, *model, *model, *store, *store, "a", cell);
        inspector->resize(360, 900);
        inspector->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inspector.get()));
        return *inspector;
    }
    // The index is the element's id in the saved tree, and it is what the highlight follows. The
    // type is Button for all of them, even for Fern, which the tree holds as a Cell.
    static ClosestMatch closest(int index, std::string label) {
        ClosestMatch match;
        match.treeIndex = index;
        match.type = "Button";
        match.label = std::move(label);
        return match;
    }
    // A loaded model isn't enough, as the list's rows may follow later. Waiting for both lets a
    // test click or expand at once.
    static bool listed(AccessibilityTreeView& view) {
        return QTest::qWaitFor([&] { return view.model().isLoaded() && view.list()->model()->rowCount() > 0; });
    }

    // The inspector is declared in this class, so it is destroyed before the base fixture whose
    // model and store it was built over.
    Cell cell;
    std::unique_ptr<CaptureInspector> inspector;
};

TEST_F(CaptureInspectorView, AFailedWaitMarksItsFirstClosestAndARowItsElementAgainOnEveryClick) {
    CellRecord record;
    record.status = CellRecord::Status::failed;
    record.failureAccessibilityTree = "home.tree.json";
    ElementWaitFailure wait;
    wait.query.label = "Gardens";
    wait.query.type = "Button";
    wait.query.timeout = 2;
    // The indexes 1, 2 and 5 stand for Garden, Shop and Fern in the tree above. The first is
    // highlighted before anything is clicked.
    wait.closest = {closest(1, "Garden"), closest(2, "Shop"), closest(5, "Fern")};
    record.failure = FailureReason{FailureReason::ElementWait{wait}};
    state(CellState::Status::failed, record);
    FailureEvidenceCard* card = show().failureEvidence();
    ASSERT_TRUE(card && card->isVisible());
    EXPECT_EQ(card->highlight(), 1);
    ASSERT_TRUE(card->tree());
    ASSERT_TRUE(listed(*card->tree()));
    EXPECT_EQ(card->tree()->model().highlight(), 1);
    ASSERT_EQ(card->closestRows().size(), 3u);
    // The third row carries index 5. The card and the tree's model are both checked, because the
    // card has to hand its highlight on.
    QTest::mouseClick(card->closestRows()[2], Qt::LeftButton);
    EXPECT_EQ(card->highlight(), 5);
    EXPECT_EQ(card->tree()->model().highlight(), 5);
    // The second click leaves the highlight at 5, so the request number is what tells it from no
    // click at all. It goes up by one, which lets the tree scroll back after the user has moved
    // away.
    const int request = card->revealRequest();
    QTest::mouseClick(card->closestRows()[2], Qt::LeftButton);
    EXPECT_EQ(card->revealRequest(), request + 1) << "a second click reveals it again";
    EXPECT_TRUE(card->tree()->model().expanded().count(3));
}

TEST_F(CaptureInspectorView, IgnoreMovesTheRowUnderIgnoredAtOnceAndTheFramesProblemsInOtherLocales) {
    // With two locales the set has the same frame once in each. Cells read before this belong to
    // the old project, hence the fresh read on the next line.
    change([](Project& p) { p.sets["a"].locales = {"en-US", "de-DE"}; });
    cell = store->project()->cells("a", {}).front();
    Cell german;
    // Matches by frame name as well as locale, so the German cell is the counterpart of the one
    // inspected and not just some cell in de-DE.
    for (const Cell& each : store->project()->cells("a", {}))
        if (each.locale == "de-DE" && each.frame.name == cell.frame.name) german = each;
    ASSERT_EQ(german.locale, "de-DE");
    CellRecord record;
    record.status = CellRecord::Status::captured;
    record.accessibilityTree = "home.tree.json";
    state(CellState::Status::captured, record);
    CellState germanState;
    germanState.result = CellState::Status::captured;
    germanState.record = record;
    store->runController("a").box(german.id()).setState(germanState);
    PreflightProblem problem = veltrix::testing::placeholderIn(cell, "Fern");
    // Ties the problem to Fern, id 5 in the tree, which is where the card's highlight comes from.
    problem.element = PreflightProblem::Element{"Cell", "Fern", std::nullopt, std::nullopt, 5};
    // The same problem under the other capture's id and locale. Both have to fall to a single
    // ignore entry.
    PreflightProblem inGerman = problem;
    inGerman.capture = german.id();
    inGerman.locale = german.locale;
    PreflightReport report;
    report.problems = {problem, inGerman};
    CaptureInspector& shown = show();
    // The store's own check of the folder (which has no manifest) lands first.
    WorkPools::waitForDone();
    // Waiting ends the work in the pools, but results posted to this thread arrive when its events
    // run. Without both steps an empty report could land after the one applied next and wipe it
    // out.
    QCoreApplication::processEvents();
    store->runController("a").apply(report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.preflightCard() && shown.preflightCard()->isVisible(); }));
    PreflightCard* card = shown.preflightCard();
    // The report holds two problems, one for each locale, yet the card lists one, as it shows
    // those of its own cell.
    ASSERT_EQ(card->problemRows().size(), 1u);
    EXPECT_EQ(card->highlight(), 5);
    auto* ignore = card->problemRows().front()->findChild<QPushButton*>("ignoreProblem");
    ASSERT_TRUE(ignore);
    ignore->click();
    // At once, before any check comes back: the problem is silenced here and in the other locale.
    EXPECT_TRUE(store->runController("a").state(cell).problems.empty());
    EXPECT_TRUE(store->runController("a").state(german).problems.empty()) << "before the next check";
    ASSERT_TRUE(store->project()->preflight);
    // The entry is looked for at the end of the ignore list, so the new one has to be appended.
    EXPECT_EQ(store->project()->preflight->ignore.back(), problem.ignoreEntry());
    // The store's own check of this folder (no manifest) finds nothing and may
    // land before the card is drawn; the check a real folder gives lands after it.
    WorkPools::waitForDone();
    QCoreApplication::processEvents();
    // Stands for the check that follows the edit: no problems, and both of them under ignored.
    PreflightReport checked;
    checked.ignored = {problem, inGerman};
    store->runController("a").apply(checked);
    // The card is fetched anew on every turn of the wait rather than kept from before the click,
    // as a redraw may replace it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shown.preflightCard() && shown.preflightCard()->ignoredRows().size() == 1; }));
    EXPECT_TRUE(shown.preflightCard()->problemRows().empty());
    EXPECT_EQ(shown.preflightCard()->ignoredRows().front()->findChild<QPushButton*>()->text(), "Stop Ignoring");
}

// A saved tree replaced by a link to a file that isn't one leaves the capture
// checked by its status bar only, as `veltrix preflight` says: the inspector
// notes it and the pill keeps a warning.
TEST_F(CaptureInspectorView, AnUnreadableSavedTreeIsSaidToLeaveOnlyTheStatusBarChecked) {
    // The records below name their files relative to this folder, which is also where the manifest
    // goes.
    const fs::path output = folder() / Project::defaultOutput;
    writeFile("notes.txt", "not a tree");
    // A real picture of the size the records give, 40 by 80, so the unreadable tree is the one
    // thing wrong with the capture.
    QImage screen(40, 80, QImage::Format_RGB32);
    screen.fill(Qt::gray);
    ASSERT_TRUE(screen.save(QString::fromStdString((output / "home.png").string())));
    // The link's target exists, so the link isn't dangling, but it holds plain text and no tree.
    fs::create_symlink(folder() / "notes.txt", output / "linked.tree.json");
    std::vector<CellRecord> records;
    // Every cell of the set gets a captured record, and the inspected one alone points at the
    // link. That is why exactly one capture is expected as unchecked.
    for (const Cell& each : store->project()->cells("a", {})) {
        CellRecord record = CaptureRunner::identifyingRecord("org.example.app", each, std::nullopt, {}, std::nullopt);
        record.status = CellRecord::Status::captured;
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), "home.png", 40, 80});
        record.accessibilityTree = each.id() == cell.id() ? "linked.tree.json" : "home.tree.json";
        records.push_back(std::move(record));
    }
    // Must be written before the check below and before the window is reopened, since both read
    // the folder.
    RunManifest::make("a", QDateTime::fromSecsSinceEpoch(1'700'000'000), records).write(RunManifest::file(output, "a"));
    // Runs the check directly on the bundle, and its result is what the window's own check is
    // compared with further down.
    const PreflightReport command = Preflight{*store->bundle()}.check("a");
    ASSERT_EQ(command.unchecked, std::vector<std::string>{cell.id()}) << "the command line's report";

    // Reads the folder again with its new manifest. The run controller is fetched after this, not
    // carried over from before.
    reopen();
    model->setRoute(ContentRoute::set("a"));
    RunController& run = store->runController("a");
    // A controller that isn't checking may have finished or not yet begun. The number of checked
    // captures tells the two apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isChecking() && run.preflight().checked == int(records.size()); }));
    EXPECT_EQ(run.preflight().unchecked, command.unchecked);
    CaptureInspector& shown = show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.statusBarNote()->isVisible(); }));
    // Nothing was found wrong, so the note stands alone and the preflight card stays hidden.
    EXPECT_FALSE(shown.preflightCard()->isVisible());
    auto* words = shown.statusBarNote()->findChild<QLabel*>("statusBarNoteText");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->text().toStdString(), InspectorNotes::treeUnreadable);
    // The pill counts the unchecked capture twice over: it is among the captured ones and also the
    // "1 partly checked", which is enough to turn the status to needs review.
    const auto standing = RunPill::summary(*model, *model, *store);
    ASSERT_TRUE(standing);
    EXPECT_EQ(standing->status, CellState::Status::needsReview);
    EXPECT_EQ(standing->text, std::to_string(records.size()) + " captured \u00B7 1 partly checked");
}

TEST_F(CaptureInspectorView, TheSearchFieldWritesOnEveryKeystrokeAndAltClickOpensASubtree) {
    AccessibilityTreeView view;
    view.resize(320, 400);
    view.show({folder() / Project::defaultOutput / "home.tree.json", QDateTime::fromSecsSinceEpoch(1)}, "",
              std::nullopt, 0);
    // The view has a show() of its own that takes a tree and hides the one from QWidget, so the
    // cast is needed to put the widget on screen.
    static_cast<QWidget&>(view).show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(listed(view));
    view.searchField()->setFocus();
    // Sends one key after the other to the field. The model must have the text without Return
    // being pressed, and must count it as typed.
    QTest::keyClicks(view.searchField(), "mo");
    EXPECT_EQ(view.model().search(), "mo");
    EXPECT_TRUE(view.model().typed());
    // Empties the search so that the whole tree is listed for the rest of the test. The change is
    // made on the model directly, so refresh() is called to bring the view in line.
    view.model().type("");
    view.refresh();

    QTreeView* list = view.list();
    const QModelIndex app = list->model()->index(0, 0);
    ASSERT_TRUE(app.isValid());
    // Goes through the list and not the model, to see that what the list opens and closes is
    // written back into the model's expanded ids.
    list->collapse(app);
    EXPECT_FALSE(view.model().expanded().count(0));
    list->expand(app);
    EXPECT_FALSE(view.model().expanded().count(3) && !view.model().expanded().count(0));
    // With Alt held, closing and opening takes the whole subtree along.
    view.model().setExpanded(3, false, false);
    // The grid (3) is now closed, so finding it open at the end can only come from opening the app
    // with Alt held.
    view.refresh();
    // The press goes through the window system, so the application's modifiers hold Alt.
    QTest::keyPress(view.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    // Checks the ground for the next two lines: if the application didn't see Alt, they would be a
    // plain close and open and prove nothing about the subtree.
    ASSERT_TRUE(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
    list->collapse(app);
    list->expand(app);
    // Alt is let go again so that the held key doesn't carry over into tests that run later in
    // this process.
    QTest::keyRelease(view.windowHandle(), Qt::Key_Alt);
    EXPECT_TRUE(view.model().expanded().count(3)) << "Alt-opening the app opened the grid beneath";
}

TEST_F(CaptureInspectorView, TheWellsSingleClickWaitsOutADoubleClickWhichOpensTheViewer) {
    // The content isn't a picture. The file only has to be there under the name the record gives,
    // since this test is about clicks.
    writeFile((fs::path(Project::defaultOutput) / "home.png").string(), "png");
    CellRecord record;
    record.status = CellRecord::Status::captured;
    record.accessibilityTree = "home.tree.json";
    record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), "home.png", 1, 1});
    state(CellState::Status::captured, record);
    model->setRoute(ContentRoute::set("a"));
    WellPicture* picture = show().well()->picture();
    ASSERT_TRUE(picture);
    // A double click starts like a single one, so the well can't act on the first press straight
    // away. The viewer's path gains this cell and Quick Look stays shut.
    QTest::mouseDClick(picture, Qt::LeftButton);
    ASSERT_FALSE(model->path().empty());
    EXPECT_EQ(model->path().back().cell(), cell.id());
    EXPECT_FALSE(model->quickLook()) << "a double click opens no Quick Look";
    // Leaves the viewer first, so the single click below starts from the set as it was.
    model->closeViewer();
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_FALSE(model->quickLook()) << "not before the double-click interval";
    // The interval is a setting of the platform, so it is asked for and not assumed. Four times
    // its length leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->quickLook().has_value(); },
                                QGuiApplication::styleHints()->mouseDoubleClickInterval() * 4));
}

// The small picture of a stopped capture is averaged down, not sampled: a
// screen of one-pixel stripes reads as an even grey, not as bars.
TEST(WellPictureLook, APictureShownSmallIsSmoothed) {
    // Columns alternate between black (even x) and white (odd x), so any even mixture of
    // neighbours comes out near the middle grey of 128.
    QImage stripes(1320, 2868, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(x, y, x % 2 ? 0xFFFFFFFF : 0xFF000000);
    WellPicture picture;
    picture.setPicture(stripes, std::nullopt, true);
    picture.resize(picture.sizeHint());
    const QImage drawn = picture.grab().toImage();
    // Takes the measure eight pixels in from the picture's edge, so what is drawn along the edge
    // isn't counted.
    const QRect inside = picture.pictureRect().toRect().adjusted(8, 8, -8, -8);
    ASSERT_FALSE(inside.isEmpty());
    int uneven = 0;
    // The stripes are vertical, so every third row is enough while every column is read. Each
    // pixel more than 40 away from 128 adds one: greys from 88 to 168 pass, whereas a sampled
    // stripe of 0 or 255 is 127 or more off.
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); ++x) uneven += std::abs(qGray(drawn.pixel(x, y)) - 128) > 40;
    EXPECT_EQ(uneven, 0);
}

TEST_F(CaptureInspectorView, EditFlowOpensTheFlowAtItsFailingStep) {
    ElementQuery gardens;
    gardens.label = "Gardens";
    // Steps are counted from 0: launch is 0, the wait is 1 and the tap is 2, the number the
    // failure below carries.
    change([&](Project& p) { p.flows["main"] = {FlowStep::launch(), FlowStep::wait(1), FlowStep::tap(gardens)}; });
    // The flow was changed in the project, so the cell is read again before a state is filed under
    // its id.
    cell = store->project()->cells("a", {}).front();
    CellRecord record;
    record.status = CellRecord::Status::failed;
    ElementWaitFailure wait;
    wait.step = 2;
    wait.isTap = true;
    wait.query = gardens;
    record.failure = FailureReason{FailureReason::ElementWait{wait}};
    state(CellState::Status::failed, record);
    ReportActionButton* edit = nullptr;
    // Actions come as plain widgets of several kinds, so the button is picked by class and then by
    // its title.
    for (QWidget* action : show().actions())
        if (auto* button = qobject_cast<ReportActionButton*>(action); button && button->text() == "Edit Flow…")
            edit = button;
    ASSERT_TRUE(edit);
    edit->click();
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
    FlowEditorModel& editor = model->flowModel("main");
    ASSERT_TRUE(editor.selectedRow());
    // The selection is held as a row's id and not as its position, so it is compared with the id
    // of the row at index 2.
    EXPECT_EQ(*editor.selectedRow(), editor.rows().at(2).id) << "the tap that failed, as the tile menu selects it";
}

TEST_F(CaptureInspectorView, ASetupActionOpensTheChecklist) {
    // The checklist's model comes from this factory, so it is set before the button that opens the
    // sheet is clicked.
    store->makeSetupModel = SetupModel::factory(*store, *store);
    CellRecord record;
    record.status = CellRecord::Status::failed;
    record.failure = FailureReason{FailureReason::AppNotInstalled{}};
    state(CellState::Status::failed, record);
    QPushButton* install = nullptr;
    for (QWidget* action : show().actions())
        if (auto* button = qobject_cast<QPushButton*>(action); button && button->text() == "Install Build…")
            install = button;
    ASSERT_TRUE(install) << "the payload's title";
    install->click();
    ASSERT_TRUE(store->sheet());
    // The sheet is one of several alternatives, and the click has to choose the setup one.
    EXPECT_TRUE(std::holds_alternative<ProjectSheet::Setup>(store->sheet()->sheet));
}

// The texts a user copies out of the inspector can be selected with the
// mouse, and long ones keep to their lines, cut in the middle.
TEST_F(CaptureInspectorView, LongTextsKeepToTheirLinesCutInTheMiddleAndCanBeSelected) {
    // Far too long for three lines at the inspector's width of 360, with a known start and a known
    // end so that the place of the cut can be told.
    const std::string url = "mossgate://garden/" + std::string(600, 'x') + "/end";
    CellRecord record;
    record.status = CellRecord::Status::failed;
    record.failure = FailureReason{FailureReason::LinkOpenedInBrowser{url}};
    state(CellState::Status::failed, record);
    CaptureInspector& shown = show();
    // An ellipsis (U+2026) together with the original ending shows that the middle was dropped and
    // not the tail. The height is held to the allowed lines times the line spacing. The last
    // argument names the label in a failure message.
    const auto keeps = [](ElidedLabel* label, int lines, const QString& end, const char* what) {
        ASSERT_TRUE(label) << what;
        EXPECT_TRUE(label->isSelectable()) << what;
        EXPECT_EQ(label->maximumLines(), lines) << what;
        EXPECT_LE(label->height(), lines * label->fontMetrics().lineSpacing()) << what;
        const QString seen = label->shownText();
        EXPECT_TRUE(seen.contains(QChar(0x2026)) && seen.endsWith(end)) << what << ": " << seen.toStdString();
    };
    auto* detail = shown.findChild<ElidedLabel*>("statusDetail");
    keeps(detail, 3, "/end", "the status detail");
    // text() still gives the whole link while shownText() gives the shortened one.
    EXPECT_EQ(detail->text().toStdString(), url);
    auto* frame = shown.findChild<ElidedLabel*>("headerFrame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isSelectable());
    for (auto* value : shown.details()->findChildren<ElidedLabel*>())
        EXPECT_TRUE(value->isSelectable()) << value->objectName().toStdString();

    // A drag across the detail's first line selects what it shows there.
    auto* seen = detail->findChild<QLabel*>("selectableText");
    ASSERT_TRUE(seen && seen->isVisible());
    // Half a line's height down is the middle of the first line, which lies before the cut.
    const int y = seen->fontMetrics().lineSpacing() / 2;
    QTest::mousePress(seen, Qt::LeftButton, {}, QPoint(1, y));
    // Built by hand to say that no button changed while the left one is held down, which is what
    // makes the move a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(seen->width() - 1, y), seen->mapToGlobal(QPointF(seen->width() - 1, y)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(seen, &drag);
    QTest::mouseRelease(seen, Qt::LeftButton, {}, QPoint(seen->width() - 1, y));
    EXPECT_TRUE(seen->hasSelectedText());
    // What is selected must be the beginning of the link, as shown on the first line, without the
    // ellipsis.
    EXPECT_TRUE(url.starts_with(seen->selectedText().toStdString())) << seen->selectedText().toStdString();

    // The sign-in screen's secure field, named at length.
    CellRecord signedOut;
    signedOut.status = CellRecord::Status::skipped;
    SignedOutEvidence evidence{cell.id(), "Phone A"};
    // The identifier is 300 characters long, so the line has to be cut, yet its closing "(secure)"
    // must stay in sight.
    evidence.secureField = SignedOutEvidence::SecureField{"SecureTextField", "Password", std::string(300, 'p')};
    signedOut.signedOut = evidence;
    state(CellState::Status::signedOut, signedOut);
    // This builds a new inspector, so the labels looked up above are gone from here on.
    auto* secure = show().findChild<ElidedLabel*>("secureFieldLine");
    keeps(secure, 2, "(secure)", "the secure field's line");
}

// An Arabic desktop: the details read as English there, Western digits and
// the Gregorian calendar, at the leading edge of their column.
TEST_F(CaptureInspectorView, DetailsReadAsEnglishInTheUsersRegion) {
    // Keeps the process-wide default, which is put back below as soon as the labels have been
    // built and found.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    CellRecord record;
    record.status = CellRecord::Status::captured;
    // 1.94 seconds are shown with one decimal, as 1.9, with a point and not the region's own
    // separator.
    record.settle = SettleResult{true, 1.94, 4, std::nullopt};
    state(CellState::Status::captured, record);
    CaptureInspector& shown = show();
    auto* disclosure = shown.details()->findChild<QToolButton*>();
    ASSERT_TRUE(disclosure);
    // Opens the details if they are closed. A click on an open disclosure would close it, hence
    // the test before it.
    if (!disclosure->isChecked()) QTest::mouseClick(disclosure, Qt::LeftButton);
    auto* captured = qobject_cast<ElidedLabel*>(shown.details()->value("Captured"));
    auto* settle = qobject_cast<ElidedLabel*>(shown.details()->value("Settle"));
    QLocale::setDefault(saved);
    ASSERT_TRUE(captured && settle);
    EXPECT_TRUE(settle->text().startsWith("1.9 s, 4 ")) << settle->text().toStdString();
    const QString when = captured->text();
    // The fixed capture time falls in November 2023. The Islamic calendar would give the year as
    // 1445, so finding 2023 shows both the calendar and the Western digits.
    EXPECT_TRUE(when.contains("2023")) << when.toStdString();
    // Looks for Arabic letters, as a translated month name would bring in. The digits are covered
    // by the two checks above.
    for (const QChar c : when + settle->text()) EXPECT_FALSE(c.script() == QChar::Script_Arabic) << when.toStdString();
    auto* seen = captured->findChild<QLabel*>("selectableText");
    ASSERT_TRUE(seen);
    // The inner label may get its text after the outer one, so the direction is looked at once the
    // two agree.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->text() == when; }));
    // The text's own direction must equal that of the inspector's layout, otherwise it would line
    // up at the far edge of its column.
    for (const QTextDocument* document : seen->findChildren<QTextDocument*>())
        EXPECT_EQ(document->defaultTextOption().textDirection(), shown.layoutDirection());
}

// The preflight card in its window: the keys stay on the card when a row
// whose button had them goes, and never land in the tree's search field.
class PreflightCardInWindow : public FolderWindow {};

TEST_F(PreflightCardInWindow, IgnoreAndStopIgnoringLeaveTheKeysOnTheCard) {
    const Cell cell = sampleProject().cells("a", {}).front();
    // Written before the window is made, so the first check already finds "Lorem ipsum" as
    // placeholder text.
    veltrix::testing::writeCapture(folder() / Project::defaultOutput, cell, R"([{"type":"Application",
        "AXLabel":"Mossgate","children":[{"type":"Cell","AXLabel":"Lorem ipsum"}]}])");
    ProjectWindow& shown = make();
    shown.activateWindow();
    // A window that isn't active has no focus widget, and the questions about the keys below would
    // have no answer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    WindowServices& model = roles(shown);
    model.setRoute(ContentRoute::set("a"));
    // Selecting the cell within its set is what brings up its inspector and, with it, the card.
    model.setSelection({{"a", {cell.id()}}});
    PreflightCard* card = nullptr;
    // The store's own check finds the placeholder, and finds it again after each edit.
    const auto shows = [&](std::size_t problems, std::size_t ignored) {
        // On each turn the pools are emptied, their results delivered and the card looked up
        // again, as an edit may have replaced it. The card found is stored outside, so the steps
        // after a wait use the current one.
        return QTest::qWaitFor([&] {
            WorkPools::waitForDone();
            QCoreApplication::processEvents();
            card = shown.findChild<PreflightCard*>();
            return card && card->isVisible() && card->problemRows().size() == problems &&
                   card->ignoredRows().size() == ignored;
        });
    };
    const auto press = [&](QWidget* row, const char* name) {
        auto* button = row->findChild<QPushButton*>(name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The button must hold the keys once clicked. If it didn't, the row could go without the
        // focus having to move, and the checks after it would prove nothing.
        ASSERT_TRUE(button->hasFocus());
    };
    // The card itself counts, as does anything inside it except the tree, where the search field
    // would take the next keystrokes as text.
    const auto onTheCard = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == card || card->isAncestorOf(focus)) &&
               !(card->tree() && card->tree()->isAncestorOf(focus));
    };
    const auto focused = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->metaObject()->className() : "nothing";
    };
    ASSERT_TRUE(shows(1, 0));
    ASSERT_TRUE(card->tree());

    press(card->problemRows().front(), "ignoreProblem");
    ASSERT_TRUE(shows(0, 1));
    EXPECT_TRUE(onTheCard()) << "after Ignore: " << focused();

    press(card->ignoredRows().front(), "stopIgnoring");
    ASSERT_TRUE(shows(1, 0));
    // Without a tree there would be no search field to stray into, so its presence is made sure of
    // before the focus is judged.
    ASSERT_TRUE(card->tree());
    EXPECT_TRUE(onTheCard()) << "after Stop Ignoring: " << focused();
}

}  // namespace
}  // namespace veltrix::ui::testing
