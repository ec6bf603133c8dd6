// Saving and reverting from the window: the store's edits and the template
// documents open in the window's editors.

#include "VeltrixUI/Support/PlainProblem.h"
#include "tests/VeltrixUI/ProjectStore/FailingFiles.h"
#include "tests/VeltrixUI/ProjectWindow/CommandFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace veltrix::ui::testing {
namespace {

// Unsaved work lives in two places, the store's project and the template documents, and these
// tests check that saving and reverting treat them together. The template file is written before
// reopening so that the store finds it when it loads.
class WindowSaving : public CommandFixture {
protected:
    WindowSaving() {
        writeTemplate("look", templateOf({"home"}));
        reopen();
    }
    // Returns the raw text on disk, so a test can tell whether a save changed it. A file that
    // can't be opened gives an empty string, so two failed reads would compare as equal.
    std::string projectFile() const {
        std::ifstream file(folder() / "project.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // This edit makes the store dirty without causing a problem, so it never stops a save by
    // itself.
    void editProject() {
        change([](Project& p) { p.app.bundleID = "org.example.edited"; });
    }
};

TEST_F(WindowSaving, AnEditedDocumentAloneIsUnsavedAndSavedOnItsOwn) {
    editTemplate("look");
    const std::string before = projectFile();
    // The store knows nothing of the document's edit. The window has to ask both before it can say
    // that nothing is unsaved.
    EXPECT_FALSE(store->isDirty());
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_TRUE(model->saveProblems().empty());
    EXPECT_TRUE(model->templateIsEdited("look"));

    EXPECT_TRUE(model->saveAll());
    EXPECT_EQ(templateOnDisk("look"), contentOf("look"));
    EXPECT_FALSE(document("look").isDirty());
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(projectFile(), before);
}

TEST_F(WindowSaving, ProblemsOfTheEditedProjectStopTheSave) {
    EXPECT_TRUE(model->saveProblems().empty());
    change([](Project& p) { p.sets["a"].locales.clear(); });
    ASSERT_FALSE(store->problems().empty());
    std::vector<std::string> plain;
    // The window offers the same sentences in two forms, as a list before a save and joined by
    // newlines as the error after a refused one. Both must keep the store's order.
    for (const auto& problem : store->foundProblems()) plain.push_back(PlainProblem::text(problem));
    EXPECT_EQ(model->saveProblems(), plain);
    const std::string before = projectFile();
    EXPECT_FALSE(model->saveAll());
    std::string joined;
    for (const auto& sentence : plain) joined += (joined.empty() ? "" : "\n") + sentence;
    EXPECT_EQ(model->saveError(), joined);
    // A refused save leaves both sides as they were: the old text on disk and the edits in the
    // store.
    EXPECT_EQ(projectFile(), before);
    EXPECT_TRUE(store->isDirty());
}

TEST_F(WindowSaving, ARenameWaitsForTheRunItWouldMove) {
    ASSERT_TRUE(model->rename(EditableKind::set, "a", "c"));
    // Unlike the running tests, this fixture doesn't hold the runner from the start, so it is held
    // here to keep the run going while the save is tried.
    runner->hold();
    // The run is of b while the rename is of a: any active run holds back a save that moves
    // captures, not just a run of the renamed set.
    store->beginRun("b", store->project()->cells("b", {}));
    ASSERT_TRUE(runner->waitForCall());
    const std::vector<std::string> waiting{"Save once the run has finished: a rename moves captures."};
    EXPECT_EQ(model->saveProblems(), waiting);
    EXPECT_FALSE(model->saveAll());
    EXPECT_EQ(model->saveError(), waiting.front());
    EXPECT_TRUE(holds(*store, EditableKind::set, "c"));
    EXPECT_TRUE(store->isDirty());
    store->stopAllRuns();
    EXPECT_TRUE(model->saveProblems().empty());
}

TEST_F(WindowSaving, AListingRenderStopsOnlyASaveThatMovesFiles) {
    // Marks the editor as busy writing its listing, with no real render. An edit that moves no
    // files may still be saved meanwhile, and only the rename below makes the save wait.
    editor("look").setWritingAll(true);
    editProject();
    EXPECT_TRUE(model->saveProblems().empty());
    ASSERT_TRUE(model->rename(EditableKind::templateFile, "look", "seen"));
    EXPECT_EQ(model->saveProblems(),
              std::vector<std::string>{"Save once the render has finished: a rename moves its listing."});
    // The editor goes by its new name as soon as the rename is made, before any save.
    editor("seen").setWritingAll(false);
    EXPECT_TRUE(model->saveProblems().empty());
}

TEST_F(WindowSaving, AnEditedDocumentOfAMovedTemplateIsWrittenAtItsNewFile) {
    editTemplate("look");
    ASSERT_TRUE(model->rename(EditableKind::templateFile, "look", "seen"));
    // This reference is taken before the save and used after it, so the editor and its document
    // must survive the move and take on the new file's path.
    TemplateEditorModel& moved = editor("seen");
    const Template edited = contentOf("seen");

    EXPECT_TRUE(model->saveAll());
    EXPECT_FALSE(std::filesystem::exists(folder() / "templates/look.json"));
    EXPECT_EQ(templateOnDisk("seen"), edited);
    EXPECT_EQ(moved.file().url, folder() / "templates/seen.json");
    EXPECT_EQ(moved.document()->url(), folder() / "templates/seen.json");
    EXPECT_FALSE(moved.document()->isDirty());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(WindowSaving, AFailedSaveSaysWhyAndKeepsTheEdits) {
    // The store's file operations are replaced by ones that fail on purpose. Their error contains
    // "injected", so finding that word shows that the cause reaches the user.
    auto files = std::make_shared<savetests::FailingFiles>();
    files->failAt = 1;
    store->saveFiles = files;
    editProject();
    const std::string before = projectFile();
    EXPECT_FALSE(model->saveAll());
    ASSERT_TRUE(model->saveError());
    EXPECT_NE(model->saveError()->find("injected"), std::string::npos);
    EXPECT_EQ(projectFile(), before);
    EXPECT_TRUE(store->isDirty());
}

// Another program wrote project.json: the save asks instead of failing, the
// edited template waits with the project, and Save Anyway writes both.
TEST_F(WindowSaving, AChangedProjectFileIsAQuestionAndSaveAnywayWritesOverIt) {
    editProject();
    editTemplate("look");
    // Built from the saved project and not the edited one, so the file on disk differs both from
    // what was opened and from what the window would write.
    Project theirs = store->saved()->project;
    theirs.flows["theirs"] = {FlowStep::launch()};
    write(theirs);
    const std::string written = projectFile();

    EXPECT_FALSE(model->saveAll());
    EXPECT_EQ(model->changedFile(), "project.json was changed by another program since it was opened.");
    // The question has its own field, and the save error must stay empty, or the window would
    // report a failure as well.
    EXPECT_FALSE(model->saveError());
    EXPECT_EQ(projectFile(), written);
    EXPECT_TRUE(document("look").isDirty());
    EXPECT_TRUE(model->hasUnsavedChanges());

    EXPECT_TRUE(model->saveAnyway());
    EXPECT_FALSE(model->changedFile());
    // The file now equals the store's project, so the flow the other program added is gone.
    EXPECT_EQ(Project::decoded(QByteArray::fromStdString(projectFile())), *store->project());
    EXPECT_EQ(templateOnDisk("look"), contentOf("look"));
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// Another program wrote an edited template: nothing is written (project.json
// neither, though it was edited too, nor a rename's move), the window asks,
// and Save Anyway writes over it.
TEST_F(WindowSaving, AChangedTemplateFileIsAQuestionBeforeAnythingIsWritten) {
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "in place");
        // The first pass leaves its own template and project on disk, so both are written anew
        // before the second.
        writeTemplate("look", templateOf({"home"}));
        write(sampleProject());
        reopen();
        editProject();
        editTemplate("look");
        if (renamed) {
            ASSERT_TRUE(model->rename(EditableKind::templateFile, "look", "seen"));
        }
        const Template theirs = templateOf({"home", "theirs"});
        // Goes to look.json in both passes, because a rename reaches the disk only with a save.
        // That is why the question names the old file even when the template is already called
        // seen.
        writeTemplate("look", theirs);
        const std::string project = projectFile();

        EXPECT_FALSE(model->saveAll());
        EXPECT_EQ(model->changedFile(), "templates/look.json was changed by another program since it was opened.");
        EXPECT_EQ(projectFile(), project);
        EXPECT_EQ(templateOnDisk("look"), theirs);
        // In the renamed pass this shows that the changed file is noticed before the move. Moving
        // first would have left a seen.json behind.
        EXPECT_FALSE(std::filesystem::exists(folder() / "templates/seen.json"));
        EXPECT_TRUE(store->isDirty());

        EXPECT_TRUE(model->saveAnyway());
        const std::string now = renamed ? "seen" : "look";
        EXPECT_EQ(templateOnDisk(now), contentOf(now));
        EXPECT_NE(projectFile(), project);
        EXPECT_FALSE(model->hasUnsavedChanges());
        // What the save wrote is the window's own: the next edit saves without a question.
        editTemplate(now, "again");
        EXPECT_TRUE(model->saveAll());
        EXPECT_FALSE(model->changedFile());
    }
}

TEST_F(WindowSaving, RevertToSavedIsOneStepThatUndoTakesBack) {
    editProject();
    ASSERT_TRUE(model->rename(EditableKind::flow, "main", "start"));
    editTemplate("look");
    // Both are copies, taken before the revert, to compare with what undo brings back.
    const Project edited = *store->project();
    const Template editedLook = contentOf("look");
    // Straight after the last edit, with no time between.
    model->revertAll();
    // The name shows that the revert became a step of its own and didn't join the template edit
    // just before it.
    EXPECT_EQ(undo.undoActionName(), "Revert to Saved");
    EXPECT_EQ(*store->project(), store->saved()->project);
    EXPECT_EQ(contentOf("look"), document("look").saved());
    EXPECT_FALSE(model->hasUnsavedChanges());

    // One undo brings back the bundle ID, the flow's new name and the template's edit together.
    undo.undo();
    EXPECT_EQ(*store->project(), edited);
    EXPECT_EQ(contentOf("look"), editedLook);
    EXPECT_TRUE(model->hasUnsavedChanges());
    undo.redo();
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(WindowSaving, ATemplateIsSavedForTheExportOnlyUnderItsOwnFile) {
    // Two ways for a template to lack a file of its own: fresh has never been saved, and seen
    // still has its content in look.json until the rename is saved.
    model->createTemplate("fresh", "a");
    ASSERT_TRUE(model->rename(EditableKind::templateFile, "look", "seen"));
    for (const char* name : {"fresh", "seen"}) {
        try {
            model->saveTemplateIfEdited(name);
            // Reached only if the call didn't throw, which is itself the failure.
            ADD_FAILURE() << name;
        } catch (const PlainMessage& message) {
            EXPECT_EQ(message.description(),
                      std::string("Save first: ") + name + " hasn't been written to templates yet.");
        }
    }
    EXPECT_NO_THROW(model->saveTemplateIfEdited("nowhere"));

    // Takes back the rename, the latest step, so that the template's name matches its file again
    // and it may be saved.
    undo.undo();
    ASSERT_TRUE(holds(*store, EditableKind::templateFile, "look"));
    EXPECT_NO_THROW(model->saveTemplateIfEdited("look"));
    EXPECT_FALSE(model->templateIsEdited("look"));
    editTemplate("look");
    EXPECT_TRUE(model->templateIsEdited("look"));
    model->saveTemplateIfEdited("look");
    EXPECT_EQ(templateOnDisk("look"), contentOf("look"));
    EXPECT_FALSE(model->templateIsEdited("look"));
}

}  // namespace
}  // namespace veltrix::ui::testing
