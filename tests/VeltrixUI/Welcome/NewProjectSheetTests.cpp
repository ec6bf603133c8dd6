// The new-project sheet over a real model, offscreen: its phases, folder
// text and notes, app picker, device rows, locale tokens, status and keys.

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/ElidedCheckBox.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/Views/DeviceChoiceRow.h"
#include "VeltrixUI/Welcome/Views/LocaleTokenField.h"
#include "VeltrixUI/Welcome/Views/NewProjectSheet.h"
#include "tests/VeltrixUI/Welcome/WelcomeFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace veltrix::ui::testing::welcome {
namespace {

// Puts a real model and its sheet in a window over a scripted machine. The sheet's three callbacks
// only count or record, so a test sees that Create was asked for without a project being made.
// Changes to the machine that the first listing should see have to come before open.
class NewProjectSheetTest : public ::testing::Test {
protected:
    // The sheet over the machine as the test has set it up.
    void open() {
        window.resize(700, 600);
        model = std::make_shared<NewProjectModel>(std::nullopt, machine.discovery(), home.path() / "Documents",
                                                  QLocale("en_US"), &defaults);
        // The window is the sheet's parent and deletes it; the member is only a pointer to it. The
        // model is shared, so it can outlive a sheet.
        sheet = new NewProjectSheet(
            model, [this] { ++cancels; }, [this] { ++creates; }, [this](const fs::path& f) { opened.push_back(f); },
            &window);
        window.show();
        window.activateWindow();
        // Focus and typed keys go to the active window, so tests that type have to wait for it
        // here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void ready() {
        // No test calls load: the sheet starts the discovery itself. A failed phase ends this wait
        // too, so it promises an answer and not a good one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase().kind != NewProjectModel::Phase::Kind::looking; }));
    }
    template <class T>
    T* child(const char* name) const {
        // The lookup needs both the object name and the type to match and gives null otherwise, so
        // a renamed widget shows up as a crash in the calling test.
        return sheet->findChild<T*>(name);
    }
    QString status() const { return child<QLabel>("newProjectStatus")->text(); }
    // Asks whether the widget would show if the sheet did, so the answer depends on the sheet's
    // own hiding and not on the screen.
    bool shows(const char* name) const { return child<QWidget>(name)->isVisibleTo(sheet); }

    OwnHome home;
    // P1 and P2 share the 6.9-inch key, so ticking both needs a number. O1 has a size that is no
    // App Store size, and U1 has no size at all.
    ScriptedMachine machine{{{"P1", "iPhone 16 Pro Max", iphone69},
                             {"P2", "iPhone 16 Plus", iphone69Plus},
                             {"O1", "iPhone of its own size", PixelSize{700, 1300}},
                             {"U1", "iPad of a type with no screen", std::nullopt, "iPad"}}};
    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("sheet.test", config.path().toStdString())};
    QWidget window;
    std::shared_ptr<NewProjectModel> model;
    NewProjectSheet* sheet = nullptr;
    int cancels = 0;
    int creates = 0;
    std::vector<fs::path> opened;
};

TEST_F(NewProjectSheetTest, EachPhaseOfTheDevices) {
    open();
    // A second model and sheet get their listing stopped halfway, so that the looking phase lasts
    // long enough to be checked.
    machine.mac->hold(devicesLine);
    auto held =
        std::make_shared<NewProjectModel>(std::nullopt, machine.discovery(), home.path(), QLocale("en_US"), &defaults);
    auto* looking = new NewProjectSheet(held, {}, {}, {}, &window);
    looking->show();
    // The first call comes from the fixture's sheet, the second from this one.
    ASSERT_TRUE(machine.mac->waitForCalls(devicesLine, 2));
    EXPECT_TRUE(looking->findChild<QWidget*>("newProjectLooking")->isVisibleTo(looking));
    // While looking, the hint, whatever the problems.
    EXPECT_EQ(looking->findChild<QLabel*>("newProjectStatus")->text(), NewProjectText::hint);
    // The sheet goes while the simulators are listed: the listing lands nothing.
    delete looking;
    machine.mac->release();
    // Deleting the sheet cancels its discovery, but the model lives on through held. Once the
    // command has answered, the phase must still be looking, with nothing delivered late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held->isLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(held->phase(), NewProjectModel::Phase::looking());

    // The fixture's own listing may have been caught by the hold as well, so it is waited for only
    // after the release.
    ready();
    EXPECT_FALSE(shows("newProjectLooking"));
    EXPECT_FALSE(shows("newProjectNoSimulators"));
    ASSERT_EQ(sheet->deviceRows().size(), 4u);

    // An empty result replaces the four simulators: their rows go and the note takes their place.
    model->take({}, {});
    EXPECT_TRUE(shows("newProjectNoSimulators"));
    EXPECT_TRUE(sheet->deviceRows().empty());
}

TEST_F(NewProjectSheetTest, AFailedDiscoveryShowsItsSentence) {
    open();
    ScriptedMachine none({});
    // An exit code of 1 from this one command is enough to make the discovery fail as if there
    // were no tools.
    none.mac->set(selectLine, 1);
    auto failing =
        std::make_shared<NewProjectModel>(std::nullopt, none.discovery(), home.path(), QLocale("en_US"), &defaults);
    NewProjectSheet view(failing, {}, {}, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->phase().kind == NewProjectModel::Phase::Kind::failed; }));
    EXPECT_TRUE(view.findChild<QWidget*>("newProjectDevicesFailed")->isVisibleTo(&view));
    EXPECT_EQ(view.findChild<QLabel*>("newProjectDevicesFailed")->text(), NewProjectModel::noToolsText);
    // The reason for the failure stands in the devices area, while the status line goes on naming
    // the form's first problem.
    EXPECT_EQ(view.findChild<QLabel*>("newProjectStatus")->text(), "Choose an app, or type its bundle ID.");
    // Nothing is known about apps after a failed discovery, so the sheet does not claim that there
    // are none.
    EXPECT_FALSE(view.findChild<QWidget*>("newProjectNoApps")->isVisibleTo(&view));
}

TEST_F(NewProjectSheetTest, TheFolderTextAndItsNotes) {
    open();
    auto* text = child<ElidedLabel>("newProjectFolder");
    // The home directory is shortened to "~" in the text, while the tooltip has the whole path.
    EXPECT_EQ(text->text(), "~/Documents/Veltrix/New Project");
    EXPECT_EQ(text->toolTip().toStdString(), (home.path() / "Documents/Veltrix/New Project").string());
    EXPECT_EQ(child<QLabel>("newProjectFolderNote")->text(), "A new folder, made when you click Create.");

    model->setFolder(std::nullopt);
    EXPECT_EQ(text->text(), "None");
    EXPECT_EQ(text->toolTip(), QString());
    EXPECT_FALSE(shows("newProjectFolderNote"));
    model->choose(home.path());
    // Home itself is written out; only paths below it are shortened.
    EXPECT_EQ(text->text().toStdString(), home.path().string());

    struct Case {
        int items;
        QString note;
    };
    for (const Case& c : std::vector<Case>{{0, "An empty folder."},
                                           {1, "Has 1 item already. Create only adds project.json."},
                                           {2, "Has 2 items already. Create only adds project.json."}}) {
        QTemporaryDir folder;
        // The files are made before the folder is chosen, so the note that choose brings up can
        // count them: none, "1 item" or "2 items".
        for (int i = 0; i < c.items; ++i)
            std::ofstream(fs::path(folder.path().toStdString()) / std::to_string(i)) << "x";
        model->choose(folder.path().toStdString());
        EXPECT_EQ(child<QLabel>("newProjectFolderNote")->text(), c.note);
        EXPECT_FALSE(shows("newProjectOpenIt"));
    }

    FixtureProject taken;
    taken.write(projectWith({}));
    model->choose(taken.root());
    EXPECT_FALSE(shows("newProjectFolderNote"));
    EXPECT_TRUE(shows("newProjectFolderWarning"));
    // The button hands the model's folder to the third callback. Opening does not change the
    // choice, so the folder is still the same afterwards.
    QTest::mouseClick(child<QPushButton>("newProjectOpenIt"), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<fs::path>{taken.root()});
    EXPECT_EQ(model->folder(), taken.root());
}

TEST_F(NewProjectSheetTest, TheFolderPanelStartsWhereTheFolderIsOrWouldBe) {
    // The parent has to exist before the panel opens, since the panel is expected to start there
    // when "New Project" itself is missing.
    fs::create_directories(home.path() / "Documents/Veltrix");
    open();
    QTest::mouseClick(child<QPushButton>("newProjectChooseFolder"), Qt::LeftButton);
    QFileDialog* panel = sheet->folderPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose");
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    // The suggested folder does not exist yet: its parent.
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), (home.path() / "Documents/Veltrix").string());
    const fs::path chosen = home.path() / "Picked";
    fs::create_directories(chosen);
    // The panel's signal is sent by hand in place of a user's choice. From here on the folder
    // counts as chosen and no longer follows the app.
    panel->fileSelected(QString::fromStdString(chosen.string()));
    panel->close();
    EXPECT_EQ(model->folder(), chosen);
    EXPECT_FALSE(model->folderIsSuggested());
}

TEST_F(NewProjectSheetTest, TheAppPickerAndTheBundleIDField) {
    // Apps are added before open because the discovery reads them along with the simulators.
    machine.addApp("P1", "com.example.garden", "Garden");
    machine.addApp("P2", "com.example.notes", "Notes");
    open();
    ready();
    auto* app = child<QComboBox>("newProjectApp");
    ASSERT_EQ(app->count(), 4);
    // Garden is at index 0, Notes at 1 and Other Bundle ID at 3. The indexes sent below depend on
    // this order.
    EXPECT_EQ(app->itemText(0), "Garden  com.example.garden");
    EXPECT_EQ(app->itemText(3), "Other Bundle ID");
    EXPECT_EQ(app->currentIndex(), 0);
    EXPECT_FALSE(shows("newProjectBundleID"));
    EXPECT_FALSE(shows("newProjectNoApps"));

    // Qt sends activated only for a user's choice, not when code changes the index, so the test
    // sends it itself.
    app->activated(3);
    EXPECT_TRUE(model->appPick().isOther());
    EXPECT_TRUE(shows("newProjectBundleID"));
    auto* bundle = child<QLineEdit>("newProjectBundleID");
    // Each typed character reaches the model, and the suggested folder ends up with the last part
    // of the ID, "fern".
    QTest::keyClicks(bundle, "com.example.fern");
    EXPECT_EQ(model->typedBundleID(), "com.example.fern");
    EXPECT_EQ(model->folder(), home.path() / "Documents/Veltrix/fern");
    // Going back to an app hides the field again, and the typed ID no longer decides the pick.
    app->activated(1);
    EXPECT_EQ(model->appPick(), NewProjectModel::AppPick::app("com.example.notes"));
    EXPECT_FALSE(shows("newProjectBundleID"));

    // No apps: only Other Bundle ID, and the footer says what to do.
    model->take(model->simulators(), {});
    ASSERT_EQ(app->count(), 1);
    EXPECT_EQ(app->itemText(0), "Other Bundle ID");
    EXPECT_TRUE(shows("newProjectNoApps"));
}

TEST_F(NewProjectSheetTest, DeviceRowsTheirKeysAndSizeMarks) {
    open();
    ready();
    // With a bundle ID set, the missing app no longer comes first, so the status line is free to
    // show the device problem below.
    model->setTypedBundleID("com.example.garden");
    // The rows come in the machine's order: P1, P2, O1, U1. The same pointers are used to the end
    // of the test, so ticks and edits must update the rows in place and not build new ones.
    const auto rows = sheet->deviceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->keyField()->text(), "iphone-6.9");
    EXPECT_TRUE(rows[0]->keyField()->isVisibleTo(rows[0]));
    EXPECT_EQ(rows[0]->keyField()->width(), DeviceChoiceRow::keyWidth);
    EXPECT_EQ(rows[0]->keyField()->accessibleName(), "Slot");
    // P2 is not ticked by default, and the key field shows only in ticked rows.
    EXPECT_FALSE(rows[1]->keyField()->isVisibleTo(rows[1]));

    EXPECT_EQ(rows[0]->sizeText()->text(), "1320 × 2868 · 6.9\u2033");
    EXPECT_TRUE(rows[0]->sizeCheck()->isVisibleTo(rows[0]));
    EXPECT_EQ(rows[0]->sizeCheck()->accessibleName(), "App Store size");
    EXPECT_EQ(rows[0]->sizeText()->parentWidget()->toolTip(), "iPhone with Dynamic Island, large display");
    // A size outside the App Store's is still shown, but with a remark, in the unsettled colour
    // and without the check mark.
    EXPECT_EQ(rows[2]->sizeText()->text(), "700 × 1300 · not an App Store size");
    EXPECT_EQ(rows[2]->sizeText()->palette().color(QPalette::WindowText), color(PaletteColor::statusUnsettled));
    EXPECT_FALSE(rows[2]->sizeCheck()->isVisibleTo(rows[2]));
    EXPECT_EQ(rows[3]->sizeText()->text(), "Size unknown");
    EXPECT_FALSE(rows[3]->sizeCheck()->isVisibleTo(rows[3]));

    // Ticking shows the model's key; clearing it stores empty text, which is a problem.
    QTest::mouseClick(rows[1]->box(), Qt::LeftButton, {}, QPoint(8, rows[1]->box()->height() / 2));
    EXPECT_TRUE(model->chosen().contains("P2"));
    EXPECT_EQ(rows[1]->keyField()->text(), "iphone-6.9-2");
    EXPECT_TRUE(rows[1]->keyField()->isVisibleTo(rows[1]));
    // Selecting everything and pressing Backspace clears the key as a user would, so the field
    // reports an edit, which setting the text from code would not do.
    rows[1]->keyField()->selectAll();
    QTest::keyClick(rows[1]->keyField(), Qt::Key_Backspace);
    EXPECT_EQ(model->keys().at("P2"), "");
    EXPECT_EQ(status(), "Every device needs a name.");
    // Unticked and ticked again, the row keeps the empty key. The cleared text counts as the
    // user's own and is not replaced by "iphone-6.9-2".
    QTest::mouseClick(rows[1]->box(), Qt::LeftButton, {}, QPoint(8, rows[1]->box()->height() / 2));
    QTest::mouseClick(rows[1]->box(), Qt::LeftButton, {}, QPoint(8, rows[1]->box()->height() / 2));
    EXPECT_EQ(rows[1]->keyField()->text(), "");
}

TEST_F(NewProjectSheetTest, TheLocaleTokensReadBackAndWaitWhileTyped) {
    open();
    ready();
    model->setTypedBundleID("com.example.garden");
    LocaleTokenField* field = sheet->locales();
    EXPECT_EQ(field->tokens(), std::vector<std::string>{"en-US"});
    EXPECT_EQ(field->editor()->placeholderText(), QString());
    EXPECT_EQ(field->accessibleName(), "Locales");
    QLineEdit* editor = field->editor();
    editor->setFocus();
    // The comma ends the token, which becomes a chip and goes to the model at once.
    QTest::keyClicks(editor, "de-DE,");
    EXPECT_EQ(field->chips().size(), 2u);
    EXPECT_EQ(model->locales(), (std::vector<std::string>{"en-US", "de-DE"}));
    // Blank text before a comma makes no token, and the spaces around en-US are dropped. The
    // repeated locale is kept and not merged, so that the status line can name it.
    QTest::keyClicks(editor, "   , en-US ");
    EXPECT_EQ(model->locales(), (std::vector<std::string>{"en-US", "de-DE", "en-US"}));
    EXPECT_EQ(status(), "en-US is there twice.");

    // Changed elsewhere while typing: the tokens stay until typing ends.
    editor->setText("fr");
    // The model now says ja-JP, but an outside change must not pull the tokens away under the
    // user's hands, so the three chips and the text "fr" stay.
    model->setLocales({"ja-JP"});
    EXPECT_EQ(field->chips().size(), 3u);
    EXPECT_EQ(editor->text(), "fr");
    ASSERT_TRUE(field->isEditing());
    // Moving the focus to another widget is what ends the typing.
    child<QPushButton>("newProjectChooseFolder")->setFocus();
    ASSERT_FALSE(field->isEditing());
    field->update();
    // The unfinished "fr" has become a token, and what the user typed stands over the ja-JP that
    // was set in the meantime.
    EXPECT_EQ(field->tokens(), (std::vector<std::string>{"en-US", "de-DE", "en-US", "fr"}));

    // Set once more with nobody typing, the same list now replaces the tokens straight away.
    model->setLocales({"ja-JP"});
    EXPECT_EQ(field->tokens(), std::vector<std::string>{"ja-JP"});

    // Read back equal to the model: nothing written.
    int writes = 0;
    // A field of its own, built from a reading and a writing function without a model, so that
    // each write can be counted.
    LocaleTokenField counting([] { return std::vector<std::string>{"en-US"}; },
                              [&](std::vector<std::string>) { ++writes; });
    counting.editor()->setText(" ");
    // setText does not send textEdited, so the signal is sent by hand to make the field read
    // itself back. The blank adds no token, the list still equals the source, and the writer is
    // not called.
    emit counting.editor()->textEdited(" ");
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(LocaleTokenField::readBack({" en-US\t", "", "  ", "de-DE"}),
              (std::vector<std::string>{"en-US", "de-DE"}));
}

// Typed as a user types them: "_" between subtags is a language tag too, and
// Create stays enabled; a locale of unbounded length is refused.
TEST_F(NewProjectSheetTest, LocalesWithUnderscoresCanBeCreated) {
    open();
    ready();
    model->setTypedBundleID("com.example.garden");
    auto* create = child<QPushButton>("newProjectCreate");
    QLineEdit* editor = sheet->locales()->editor();
    editor->setFocus();
    // The space after the first comma belongs to no token, and underscores are kept as typed, not
    // turned into hyphens.
    QTest::keyClicks(editor, "en_GB, zh_Hant_TW,");
    EXPECT_EQ(model->locales(), (std::vector<std::string>{"en-US", "en_GB", "zh_Hant_TW"}));
    EXPECT_EQ(status(), NewProjectText::hint);
    EXPECT_TRUE(create->isEnabled());

    // The tag is 303 characters long. The status line quotes it whole, and Create is disabled
    // until it is gone.
    const std::string overlong = "en_" + std::string(300, 'a');
    QTest::keyClicks(editor, QString::fromStdString(overlong + ","));
    EXPECT_EQ(status().toStdString(), overlong + " isn't a language tag, like en-US.");
    EXPECT_FALSE(create->isEnabled());
}

TEST_F(NewProjectSheetTest, TheStatusAndTheKeys) {
    open();
    ready();
    auto* create = child<QPushButton>("newProjectCreate");
    EXPECT_EQ(status(), "Choose an app, or type its bundle ID.");
    EXPECT_FALSE(create->isEnabled());
    // Return does nothing while Create is disabled, but Escape cancels even an incomplete form.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(creates, 0);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);

    model->setTypedBundleID("com.example.garden");
    EXPECT_EQ(status(), NewProjectText::hint);
    EXPECT_TRUE(create->isEnabled());
    // Return also works from inside the bundle ID field, so the line edit does not keep the key to
    // itself.
    QTest::keyClick(child<QLineEdit>("newProjectBundleID"), Qt::Key_Return);
    EXPECT_EQ(creates, 1);

    // A Create that failed: its sentence, in the failure colour.
    const fs::path file = home.path() / "a-file";
    std::ofstream(file) << "x";
    // The path is a plain file, which no check rejects beforehand, so the model can be made to
    // fail at create. The test calls it directly because the sheet's callback only counts.
    model->choose(file);
    model->create();
    ASSERT_TRUE(model->createError());
    EXPECT_EQ(status().toStdString(), *model->createError());
    EXPECT_EQ(child<QLabel>("newProjectStatus")->palette().color(QPalette::WindowText),
              color(PaletteColor::statusFailed));

    // Another folder: that sentence was about the first one.
    model->choose(home.path() / "elsewhere");
    // Choosing a folder clears the stored error, and the status line falls back to the hint
    // because the form has no other problem.
    EXPECT_FALSE(model->createError());
    EXPECT_EQ(status(), NewProjectText::hint);
}

}  // namespace
}  // namespace veltrix::ui::testing::welcome
