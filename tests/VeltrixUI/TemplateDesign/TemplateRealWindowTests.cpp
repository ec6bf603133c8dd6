// The template editor in the project window as the application makes it,
// over the captured sample: its preview frames the captures through the
// engine, and the menu's Render Listing writes the framed folder and says so.
// At full scale the preview's frames are the pictures `veltrix render` wrote.
// By the keyboard alone, Tab reaches the canvas, which shows it has the keys,
// its arrows choose the frame and Tab goes on to that frame's inspector.

#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/TabStops.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/ApplicationLook.h"
#include "tests/support/WindowRoles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Drives a project window through keys, clicks and menu items over a copy of the saved sample, and
// checks the outcome both in the widgets and in the files on disk. Most tests go through
// openListing, which opens the folder, makes its window active, routes to the listing template and
// hands back the editor model once its document has loaded. Rendering, alerts and enabled states
// arrive later than the action that causes them, so the tests poll for them before going on. Each
// test takes its own copy, because several delete, cut short or rewrite files before the window
// opens or while it is up. The last test needs no window: it sets the runner's pictures against
// the PNG files already in the copy.
class TemplateRealWindow : public savetests::SavedSample {
protected:
    // The folder's window, active, on the listing template; its editor once it has one.
    TemplateEditorModel* openListing(const fs::path& folder) {
        // Kept in the member so that a test can reach the window after this returns. The checks
        // here are EXPECT, since gtest's ASSERT macros can't be used in a function that returns a
        // value; the caller must therefore test the returned pointer itself.
        window = &shell.open(folder);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        testing::roles(*window).setRoute(ContentRoute::templateNamed("listing"));
        TemplateEditorModel* editor = nullptr;
        // The lambda assigns editor at each poll, so what is returned is what the last poll found.
        // The model can be there before its document is, hence both conditions.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (editor = testing::roles(*window).openTemplate()) && editor->document(); }, 5000));
        return editor;
    }

    testing::WindowShell shell;
    // Not owned: it points at the window that shell opened, and is null until openListing has run.
    ProjectWindow* window = nullptr;
};

TEST_F(TemplateRealWindow, ThePreviewFramesTheCapturesAndRenderListingWritesTheFolder) {
    const fs::path folder = copy();
    // The sample comes with this folder already rendered. With it gone, the manifest read at the
    // end can only come from the render triggered here.
    fs::remove_all(folder / "captures/app-store.listing");
    TemplateEditorModel* editor = openListing(folder);
    ASSERT_TRUE(editor);
    // The local name hides the member, so this-> is needed in its own initializer.
    ProjectWindow& window = *this->window;
    const PreviewController& preview = editor->preview();
    // Both halves matter: three frames may be listed while a render is still running, and their
    // images are read right after this. On a timeout the preview's error is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.frames().size() == 3 && !preview.isRendering(); }, 20000))
        << preview.error().value_or("");
    // Drawn at the stage's scale: that fraction of the 1320 × 2868 frame.
    for (const RenderedFrame& frame : preview.frames()) {
        ASSERT_TRUE(frame.image) << frame.name << ": " << frame.error.value_or("");
        EXPECT_LE(frame.scale, 1);
        // Each side is rounded by itself to the nearest pixel. At a scale of 0.35 the frame would
        // be 462 × 1004, as 2868 × 0.35 is 1003.8 and a plain cast would give 1003.
        EXPECT_EQ(frame.image->size(), QSize(static_cast<int>(std::lround(1320 * frame.scale)),
                                             static_cast<int>(std::lround(2868 * frame.scale))))
            << frame.name;
    }
    EXPECT_EQ(preview.frames().front().name, "today");

    QAction* render = testing::menuItem(window, "Render Listing");
    ASSERT_TRUE(render);
    ASSERT_TRUE(render->isEnabled());
    render->trigger();
    QMessageBox* alert = nullptr;
    // The trigger returns before the listing is written, so the alert, found by its object name,
    // marks the end of the work.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (alert = window.findChild<QMessageBox*>("renderListingAlert")) != nullptr; }, 30000));
    EXPECT_EQ(alert->text(), "Rendered");
    // Six is the three frames in each of two appearances, light and dark, for the one language and
    // device that the last test reads back.
    EXPECT_EQ(alert->informativeText(), "6 rendered, 0 failed, into app-store.listing.");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // By the time the alert is up the editor must have left its writing state.
    EXPECT_FALSE(editor->isWritingAll());

    // The alert's count is checked against what was written: the manifest must hold six records
    // whose status is rendered.
    const RenderManifest manifest =
        RenderManifest::decoded(renamefixtures::contents(folder / "captures/app-store.listing/manifest.json"));
    EXPECT_EQ(std::count_if(
                  manifest.frames.begin(), manifest.frames.end(),
                  [](const RenderManifest::Record& r) { return r.status == RenderManifest::Record::Status::rendered; }),
              6);
}

// A file that can't be opened gives an empty array, so comparing it with bytes known to be written
// fails instead of passing unnoticed.
QByteArray bytesOf(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Another program sets a headline in templates/listing.json while the editor
// has it open: Ctrl+S and Render Listing, which saves first, both ask as a
// changed project.json does; Cancel leaves the file as the other program
// wrote it and renders nothing, Save Anyway writes over it and renders.
TEST_F(TemplateRealWindow, AnotherProgramsChangeToTheTemplateIsAskedAboutBeforeAnySaveWritesOverIt) {
    const fs::path folder = copy();
    const fs::path file = folder / "templates/listing.json";
    const fs::path listing = folder / "captures/app-store.listing";
    TemplateEditorModel* editor = openListing(folder);
    ASSERT_TRUE(editor);
    ProjectWindow& window = *this->window;
    TemplateDocument& document = *editor->document();
    // Changes only the subtitle of today's caption and keeps the rest, starting from an empty
    // style if the frame has no caption. Each call needs a new subtitle, or the content would
    // equal what is already there and there would be nothing to save.
    const auto edit = [&](const char* subtitle) {
        Template edited = document.content();
        CaptionStyle caption = edited.frames["today"].caption.value_or(CaptionStyle{});
        caption.subtitle = LocalizedText{{"en-US", subtitle}};
        edited.frames["today"].caption = caption;
        document.setContent(std::move(edited));
    };
    // Waits for the menu's Save to be enabled before sending the shortcut, because a disabled
    // action ignores its keys. The item is looked up again at each poll.
    const auto saveKey = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QAction* save = testing::menuItem(window, "Save");
            return save && save->isEnabled();
        }));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    };
    // Gives null if no alert comes within the default wait, so callers assert on it before reading
    // its text.
    const auto question = [&]() -> QMessageBox* {
        QMessageBox* alert = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox*>("changedFileAlert")); }));
        return alert;
    };
    // Finds the button by its exact text and clicks the first match. If no button has that title
    // the failure names it, and nothing is clicked.
    const auto press = [](QMessageBox* alert, const QString& title) {
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) return button->click();
        ADD_FAILURE() << title.toStdString();
    };

    // This save meets no foreign change and goes through without a question, which leaves the
    // document clean. The questions further down are then due to the write made in between.
    edit("first");
    saveKey();
    ASSERT_FALSE(document.isDirty());
    // Removed so that the later checks for its absence show that a cancelled save started no
    // render.
    fs::remove_all(listing);

    // toObject returns copies, so each level is taken out, changed and put back from the inside
    // outwards: caption into garden, garden into frames, frames into the whole. The change is to
    // garden's headline, while the editor's own edits are to today's subtitle.
    QJsonObject theirs = QJsonDocument::fromJson(bytesOf(file)).object();
    QJsonObject frames = theirs["frames"].toObject();
    QJsonObject garden = frames["garden"].toObject();
    QJsonObject caption = garden["caption"].toObject();
    caption["headline"] = QJsonObject{{"en-US", "Written elsewhere"}};
    garden["caption"] = caption;
    frames["garden"] = garden;
    theirs["frames"] = frames;
    // These exact bytes are kept, since after each Cancel the file must still match them byte for
    // byte.
    const QByteArray written = QJsonDocument(theirs).toJson();
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(written);
    // Closing flushes the bytes to disk before the editor is asked to save over them.
    out.close();

    // Makes the document dirty again, so that there is something to save and Save becomes enabled.
    edit("second");
    saveKey();
    QMessageBox* alert = question();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "templates/listing.json was changed by another program since it was opened.");
    // With Cancel as the default, pressing Return at the question does not write over the other
    // program's work.
    EXPECT_EQ(alert->defaultButton()->text(), "Cancel");
    press(alert, "Cancel");
    // The old alert must be gone before the next step: question() searches by object name and
    // would otherwise return this one again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox*>("changedFileAlert"); }));
    EXPECT_EQ(bytesOf(file), written);
    // Cancel drops only the save. The edit stays in the document, still unsaved.
    EXPECT_TRUE(document.isDirty());

    // The export sheet's Render saves first, and asks alike.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* exporting = testing::menuItem(window, "Export\u2026");
        return exporting && exporting->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_E, Qt::ShiftModifier | Qt::ControlModifier);
    SheetHost* host = SheetHost::of(&window);
    ASSERT_TRUE(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->isUp(); }));
    QWidget* sheet = host->sheet();
    ASSERT_EQ(sheet->objectName(), "exportSheet");
    // Once the check is in, the render row offers Render.
    QPushButton* renderButton = nullptr;
    // The button goes by one of two names, depending on the state of the row. It is looked up
    // afresh at each poll, so that the click goes to the button that is there now, and it must be
    // both visible and enabled to take one.
    const auto renderOffered = [&] {
        renderButton = sheet->findChild<QPushButton*>("exportRender");
        if (!renderButton) renderButton = sheet->findChild<QPushButton*>("exportRenderAgain");
        return renderButton && renderButton->isVisible() && renderButton->isEnabled();
    };
    ASSERT_TRUE(QTest::qWaitFor(renderOffered, 30000));
    QTest::mouseClick(renderButton, Qt::LeftButton);
    alert = question();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "templates/listing.json was changed by another program since it was opened.");
    press(alert, "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox*>("changedFileAlert"); }));
    EXPECT_EQ(bytesOf(file), written);
    // Cancel leaves the sheet as it was: Render is offered again once the sheet
    // has taken the alert's answer.
    EXPECT_TRUE(QTest::qWaitFor(renderOffered, 30000));
    EXPECT_FALSE(fs::exists(listing));
    // The sheet is put away so that the menu command in the loop below starts from the plain
    // window.
    host->dismiss();
    ASSERT_FALSE(host->isUp());

    // The order matters. Cancel leaves the file foreign and the document dirty, so the second pass
    // is asked the same question; Save Anyway settles it, and nothing would be left to ask about
    // if it came first.
    for (const QString answer : {"Cancel", "Save Anyway"}) {
        SCOPED_TRACE(answer.toStdString());
        // Back in the window, as a click on it would be.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QAction* render = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            render = testing::menuItem(window, "Render Listing");
            return render && render->isEnabled();
        }));
        render->trigger();
        alert = question();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "templates/listing.json was changed by another program since it was opened.");
        press(alert, answer);
        if (answer == "Cancel") {
            // Lets work queued by the click run first, so that a save or render started by mistake
            // would have its chance to show in the checks below.
            QCoreApplication::processEvents();
            EXPECT_EQ(bytesOf(file), written);
            EXPECT_FALSE(editor->isWritingAll());
            EXPECT_FALSE(fs::exists(listing));
        }
    }
    // Save Anyway wrote the editor's template and rendered it.
    QMessageBox* rendered = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (rendered = window.findChild<QMessageBox*>("renderListingAlert")) != nullptr; }, 30000));
    EXPECT_EQ(rendered->text(), "Rendered");
    // Compared as decoded templates, so the layout of the JSON text plays no part. Equality also
    // means that the file holds the editor's whole template and not a mix of the two versions.
    EXPECT_EQ(Template::decoded(bytesOf(file)), document.content());
    EXPECT_FALSE(document.isDirty());
    EXPECT_TRUE(fs::exists(listing / "manifest.json"));
}

// A template file cut short: the inspector says what the canvas says and
// offers nothing to edit (no source row to change, no frame).
TEST_F(TemplateRealWindow, TabReachesTheCanvasWhichShowsItAndWhoseArrowsChooseTheFrame) {
    const testing::ApplicationLook look(false);
    TemplateEditorModel* editor = openListing(copy());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->preview().frames().size() == 3 && !editor->preview().isRendering(); }, 20000));
    // The key table below counts on starting with nothing chosen: its first Right must pick the
    // first frame.
    ASSERT_FALSE(editor->selectedFrame());
    auto* canvas = window->findChild<StageView*>("templateStage");
    ASSERT_TRUE(canvas);

    // Starts the walk from a known place, the sidebar's list. The loop sends Tab to whichever
    // widget has the focus at that moment and gives up after 40 stops, so a canvas that can't be
    // reached fails the test instead of hanging it.
    window->findChild<SidebarView*>()->list()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40 && QApplication::focusWidget() != canvas; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), canvas) << testing::describe(QApplication::focusWidget());
    EXPECT_GE(testing::focusPixels(*canvas), 200);

    // Each key, and the frame chosen after it.
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Right, "today"}, {Qt::Key_Right, "garden"}, {Qt::Key_Up, "garden"},  {Qt::Key_End, "plant"},
        {Qt::Key_Right, "plant"}, {Qt::Key_Home, "today"},   {Qt::Key_Left, "today"}, {Qt::Key_Right, "garden"},
    };
    // From no choice, Right takes the first frame, and the next Right moves on to garden. Up
    // changes nothing, and at either end the choice stays put instead of wrapping round: Right on
    // plant keeps plant, Left on today keeps today. The last Right leaves garden chosen, whose
    // inspector is looked for next.
    for (const auto& [key, frame] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(editor->selectedFrame().value_or("none"), frame) << QKeySequence(key).toString().toStdString();
    }
    // The arrows must change the choice without moving the focus off the canvas.
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    // The chosen frame's inspector is on Tab's way.
    QWidget* headline = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        headline = window->findChild<QWidget*>("frameControl:headline:en-US");
        return headline && headline->isVisible();
    }));
    bool reached = false;
    // Each stop is compared with the headline field by address, and reached stays true once it has
    // matched, whatever stops follow.
    const std::vector<QWidget*> round =
        testing::tabRound([&](QWidget& stop) { reached = reached || &stop == headline; });
    EXPECT_FALSE(round.empty());
    EXPECT_TRUE(reached);
}

// Opens the window by hand, since openListing waits for a document and a file that can't be read
// gives none. The wait is for the model's load error instead.
TEST_F(TemplateRealWindow, AnUnreadableTemplatesInspectorSaysWhatTheCanvasSays) {
    const fs::path folder = copy();
    // Keeps just the first 300 bytes, which cuts the JSON off before its end so that it no longer
    // parses.
    fs::resize_file(folder / "templates/listing.json", 300);
    testing::WindowShell shell;
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testing::roles(window).setRoute(ContentRoute::templateNamed("listing"));
    TemplateEditorModel& editor = testing::roles(window).templateModel(*window.store().templateNamed("listing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.loadError().has_value(); }, 5000));

    // Reads the title and description of an empty-state widget. A missing widget or label leaves
    // its string empty, so an absent part shows up as a difference, not a crash.
    const auto texts = [](QWidget* state) {
        std::pair<QString, QString> out;
        if (!state) return out;
        if (auto* title = state->findChild<QLabel*>("emptyStateTitle")) out.first = title->text();
        if (auto* detail = state->findChild<QLabel*>("emptyStateDescription")) out.second = detail->text();
        return out;
    };
    QWidget* canvas = window.findChild<QWidget*>("templateLoadError");
    ASSERT_TRUE(canvas && canvas->isVisible());
    EXPECT_EQ(texts(canvas).first, "Can't read listing.json");
    QWidget* inspector = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        inspector = window.findChild<QWidget*>("templateUnreadable");
        return inspector && inspector->isVisible();
    }));
    EXPECT_EQ(texts(inspector), texts(canvas));
    // Guards the comparison above, which two empty descriptions would also satisfy.
    EXPECT_FALSE(texts(inspector).second.isEmpty());
    // The button may be absent, hidden or disabled; any of these means that the source can't be
    // changed.
    auto* change = window.findChild<QPushButton*>("templateSourceChange");
    EXPECT_TRUE(!change || !change->isVisible() || !change->isEnabled()) << "nothing to change the source of";
    EXPECT_EQ(window.findChild<QWidget*>("noFrameSelected"), nullptr);
}

// Change Screenshot Source from the keyboard: Return uses the chosen set,
// Escape leaves the source as it was.
TEST_F(TemplateRealWindow, ReturnInTheSourceChooserUsesTheSourceAndEscapeCancels) {
    const fs::path folder = copy();
    {
        QFile file(QString::fromStdString((folder / "project.json").string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject sets = project["sets"].toObject();
        // The second set is a copy of the first under another name, so it has all that the
        // template needs and can be chosen. It has to be in project.json before the window opens.
        sets["spring"] = sets["app-store"];
        project["sets"] = sets;
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(project).toJson());
    }
    TemplateEditorModel* editor = openListing(folder);
    ASSERT_TRUE(editor);
    auto* change = window->findChild<QPushButton*>("templateSourceChange");
    ASSERT_TRUE(change);
    ASSERT_TRUE(QTest::qWaitFor([&] { return change->isVisible() && change->isEnabled(); }));
    // Opened, its set menu reached by Tab and another set chosen with `arrow`.
    const auto chooseSet = [&](Qt::Key arrow) -> QWidget* {
        // The click opens a popup, checked by name, and Tab must reach its set menu within ten
        // stops; otherwise null is returned. The arrow then changes the choice in the closed menu,
        // so the focus is still on the menu when the caller presses Return or Escape.
        QTest::mouseClick(change, Qt::LeftButton);
        QWidget* chooser = QApplication::activePopupWidget();
        if (!chooser || chooser->objectName() != "templateSourceChooser") return nullptr;
        auto* sets = chooser->findChild<QComboBox*>("sourceChooserSets");
        for (int stops = 0; stops < 10 && QApplication::focusWidget() != sets; ++stops) testing::press(Qt::Key_Tab);
        if (QApplication::focusWidget() != sets) return nullptr;
        testing::press(arrow);
        return chooser;
    };

    QWidget* chooser = chooseSet(Qt::Key_Down);
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->findChild<QComboBox*>("sourceChooserSets")->currentText(), "spring");
    ASSERT_TRUE(chooser->findChild<QPushButton*>("sourceChooserUse")->isEnabled());
    // Return is pressed with the focus in the set menu, not on the Use button, and must accept the
    // choice all the same.
    testing::press(Qt::Key_Return);
    EXPECT_FALSE(chooser->isVisible());
    // Accepting changes two things: the source recorded in the template and the set the editor
    // shows.
    EXPECT_EQ(editor->document()->content().sourceSet, "spring");
    EXPECT_EQ(editor->setName(), "spring");

    // The chooser now starts from spring, so Up leads back to app-store. Escape must then throw
    // away that pending choice and leave spring recorded.
    chooser = chooseSet(Qt::Key_Up);
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->findChild<QComboBox*>("sourceChooserSets")->currentText(), "app-store");
    testing::press(Qt::Key_Escape);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(editor->document()->content().sourceSet, "spring");
}

// The copy's listing folder is left as it came, because its pictures are the expected result here.
// The runner draws the same frames in memory, with no preview scaling in between.
TEST_F(TemplateRealWindow, AtFullScaleThePreviewIsWhatTheRenderCommandWrote) {
    const fs::path folder = copy();
    const ProjectBundle bundle = ProjectBundle::load(folder.string());
    const auto [tmpl, url] = RenderRunner::loadTemplate("listing", bundle);
    const RenderRunner runner{bundle, tmpl, url, {}};
    for (veltrix::Appearance appearance : {veltrix::Appearance::light, veltrix::Appearance::dark}) {
        const std::vector<RenderedFrame> frames = runner.renderListing("app-store", "en-US", "iphone-6.9", appearance);
        ASSERT_EQ(frames.size(), 3u);
        for (const RenderedFrame& frame : frames) {
            ASSERT_TRUE(frame.image) << frame.name;
            // The file name is the position padded to two digits, a dash and the frame's name:
            // position 1 named today gives 01-today.png.
            const fs::path written = folder / "captures/app-store.listing/en-US/iphone-6.9" /
                                     std::string(rawValue(appearance)) /
                                     (QString::asprintf("%02d-", frame.position).toStdString() + frame.name + ".png");
            // Both pictures are brought to the same format without alpha, so that the comparison
            // is of colours alone. A missing or unreadable file gives a null image, which the next
            // check catches.
            const QImage disk = QImage(QString::fromStdString(written.string())).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(disk.isNull()) << written;
            // The written picture is flattened onto black.
            QImage flat(frame.image->size(), QImage::Format_RGB32);
            flat.fill(Qt::black);
            // The painter is a temporary that ends with this statement, so the drawing is finished
            // before flat is compared. The match must be exact, with no tolerance for a pixel.
            QPainter(&flat).drawImage(0, 0, *frame.image);
            EXPECT_EQ(flat, disk) << written;
        }
    }
}

}  // namespace
}  // namespace veltrix::ui
