/*
 * Runs TemplateDocument against real files in a temporary folder: opening, editing, undo, saving,
 * reverting, and the refusal to save over a file changed from outside. Templates differ here only
 * in their sourceSet, so sourced("a") to sourced("f") are successive contents of the user's, and
 * "theirs" and "again" come from another program. Most tests start from Document, which writes
 * sourced("a") and then opens it with a fake clock, a fake mouse and an undo manager. Time stands
 * still unless a test advances it, so edits meant as separate undo steps need an advance between
 * them.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "tests/support/Fifo.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

// Reads the file itself, past the document, so a check sees what reached the disk. A file that
// can't be opened reads as empty.
QByteArray storedBytes(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

// Replaces the whole file behind the document's back. The stream is a temporary, so the bytes are
// written and the file closed by the end of the statement.
void put(const fs::path& file, const QByteArray& bytes) {
    std::ofstream(file, std::ios::binary) << bytes.toStdString();
}

Template sourced(const std::string& set) {
    Template t;
    t.sourceSet = set;
    return t;
}

// Member order counts: file is built from dir, and doc comes last so that it is destroyed before
// the clock and undo manager it was given.
struct Document {
    QTemporaryDir dir;
    fs::path file = fs::path(dir.path().toStdString()) / "Home Screen.json";
    ui::testing::FakeClock time;
    UndoManager undo;
    std::unique_ptr<TemplateDocument> doc;
    Document() {
        // The file has to be there before the constructor below reads it.
        put(file, sourced("a").encoded());
        doc = std::make_unique<TemplateDocument>(file, time.clock(), time.mouse());
        doc->setUndoManager(&undo);
    }
};

}  // namespace

TEST(TemplateDocument, OpensItsFileAndFailsOnAMissingOrUndecodableOne) {
    Document d;
    EXPECT_EQ(d.doc->content(), sourced("a"));
    EXPECT_EQ(d.doc->saved(), sourced("a"));
    EXPECT_FALSE(d.doc->isDirty());
    EXPECT_EQ(d.doc->name(), "Home Screen");

    const fs::path broken = d.file.parent_path() / "broken.json";
    put(broken, "{ not json");
    // Braces are needed: as a statement, TemplateDocument(broken) would declare a variable named
    // broken instead of opening the file.
    EXPECT_ANY_THROW(TemplateDocument{broken});
    EXPECT_ANY_THROW(TemplateDocument{d.file.parent_path() / "missing.json"});
}

TEST(TemplateDocument, ANewDocumentIsCleanWithoutAFile) {
    // The folder doesn't exist, so the content can only come from the argument, and it counts as
    // saved from the start.
    const TemplateDocument doc("/nowhere/templates/New.json", sourced("b"));
    EXPECT_FALSE(doc.isDirty());
    EXPECT_EQ(doc.saved(), sourced("b"));
    EXPECT_EQ(doc.name(), "New");
}

TEST(TemplateDocument, AnEqualAssignmentNotifiesNothingAndRecordsNoStep) {
    Document d;
    QSignalSpy changed(d.doc.get(), &TemplateDocument::contentChanged);
    d.doc->setContent(sourced("a"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(d.undo.canUndo());

    d.doc->setContent(sourced("b"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(d.doc->isDirty());
    EXPECT_EQ(d.undo.undoActionName(), "Edit Template");
    // Undoing back to the saved content makes the document clean again, with no save in between.
    d.undo.undo();
    EXPECT_EQ(d.doc->content(), sourced("a"));
    EXPECT_FALSE(d.doc->isDirty());
}

TEST(TemplateDocument, RevertIsAnEditThatUndoTakesBack) {
    Document d;
    d.doc->setContent(sourced("b"));
    // Without this gap the revert could merge into the edit, and one undo would then lead to "a"
    // instead of "b".
    d.time.advance(1);
    d.doc->revert();
    EXPECT_FALSE(d.doc->isDirty());
    d.undo.undo();
    EXPECT_EQ(d.doc->content(), sourced("b"));
    EXPECT_TRUE(d.doc->isDirty());
}

TEST(TemplateDocument, SaveWritesTheEncodedTemplateAndMarksItSaved) {
    Document d;
    d.doc->setContent(sourced("b"));
    // Attached after the edit, so it counts only what save() emits.
    QSignalSpy saved(d.doc.get(), &TemplateDocument::savedChanged);
    d.doc->save();
    EXPECT_EQ(storedBytes(d.file), sourced("b").encoded());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(d.doc->isDirty());
}

TEST(TemplateDocument, AFailedSaveChangesNeitherTheFileNorSaved) {
    Document d;
    d.doc->setContent(sourced("b"));
    const QByteArray before = storedBytes(d.file);
    // A throwing hook must leave the old bytes in place, so it has to run before anything is
    // written.
    d.doc->willSave = [](const Template&) { throw std::runtime_error("the pose copy failed"); };
    EXPECT_THROW(d.doc->save(), std::runtime_error);
    EXPECT_EQ(storedBytes(d.file), before);
    EXPECT_TRUE(d.doc->isDirty());

    // Nor does it make a missing folder.
    d.doc->willSave = {};
    const fs::path gone = d.file.parent_path() / "gone";
    d.doc->setUrl(gone / "x.json");
    EXPECT_ANY_THROW(d.doc->save());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(d.doc->isDirty());
}

// What another program wrote into the file is never written over unless the
// user says so, and Revert takes it.
TEST(TemplateDocument, AnotherProgramsChangeIsRefusedUnlessReplacedAndRevertTakesIt) {
    Document d;
    d.doc->setContent(sourced("b"));
    d.doc->save();
    // The document's own write isn't taken for someone else's.
    EXPECT_FALSE(d.doc->changedOnDisk());

    // From here three versions are in play: "b" as last saved, "theirs" on disk and "c" in memory.
    put(d.file, sourced("theirs").encoded());
    d.doc->setContent(sourced("c"));
    try {
        d.doc->save();
        ADD_FAILURE() << "saved over another program's change";
    } catch (const ProjectFileChanged& refused) {
        EXPECT_EQ(refused.description(), d.file.parent_path().filename().string() +
                                             "/Home Screen.json was changed by another program since it "
                                             "was opened.");
    }
    EXPECT_EQ(storedBytes(d.file), sourced("theirs").encoded());
    EXPECT_TRUE(d.doc->isDirty());

    // Revert takes theirs as the saved template; undo brings the edit back.
    d.time.advance(1);
    d.doc->revert();
    EXPECT_EQ(d.doc->content(), sourced("theirs"));
    EXPECT_FALSE(d.doc->isDirty());
    EXPECT_FALSE(d.doc->changedOnDisk());
    d.undo.undo();
    EXPECT_EQ(d.doc->content(), sourced("c"));
    // Older than the file the revert took: saved unasked, it would write over theirs.
    EXPECT_TRUE(d.doc->changedOnDisk());
    EXPECT_THROW(d.doc->save(), ProjectFileChanged);
    EXPECT_EQ(storedBytes(d.file), sourced("theirs").encoded());
    // Redo returns to the reverted content, which does match the file, so the answer of
    // changedOnDisk follows undo and redo. The undo after it brings back "c" for the next part.
    d.undo.redo();
    EXPECT_FALSE(d.doc->changedOnDisk());
    d.undo.undo();

    put(d.file, sourced("again").encoded());
    EXPECT_THROW(d.doc->save(), ProjectFileChanged);
    // Replacing is asked for in this one call; the plain save() just before it, with the same
    // content, was refused.
    d.doc->save(DiskMarks::ChangedFile::replace);
    EXPECT_EQ(storedBytes(d.file), sourced("c").encoded());
    // What it wrote is its own from then on.
    d.doc->setContent(sourced("d"));
    EXPECT_NO_THROW(d.doc->save());

    // A file made, or removed, where a document had none or one is another program's doing too.
    TemplateDocument fresh(d.file.parent_path() / "New.json", sourced("e"));
    // This document was made without a file, so one appearing at its path counts as a change.
    fresh.setContent(sourced("f"));
    put(d.file.parent_path() / "New.json", sourced("theirs").encoded());
    EXPECT_THROW(fresh.save(), ProjectFileChanged);
    fs::remove(d.file);
    EXPECT_TRUE(d.doc->changedOnDisk());

    // A FIFO in the file's place is no one's template: asking and reverting wait on nothing.
    const veltrix::testing::Fifo fifo(d.file);
    // Opening a FIFO to read normally blocks until a writer comes, so a plain read in
    // changedOnDisk or revert would hang here.
    ASSERT_TRUE(fifo.made());
    EXPECT_TRUE(fifo.finishesAlone([&] {
        EXPECT_TRUE(d.doc->changedOnDisk());
        d.doc->revert();
    }));
    // With no template to take from the file, the revert must still leave content and saved equal.
    EXPECT_EQ(d.doc->content(), d.doc->saved());
}
