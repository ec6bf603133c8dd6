// Letting a preflight problem through and taking it back, on a project
// folder of the test's own: what project.json holds after a save, and the
// undo steps.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/PreflightCheck.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrix::ui::testing {
namespace {

// Gives each test a store on its own folder, with undo steps timed by a fake clock. The store is
// built in the constructor, so a test that needs other contents on disk writes them and opens a
// new store.
class PreflightIgnore : public StoreFolder {
protected:
    PreflightIgnore() {
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    static PreflightProblem problem(std::string text, std::string locale = "en-US") {
        PreflightProblem p;
        p.check = PreflightCheck::placeholder;
        // Built before the locale is moved from below; the other order could leave the path
        // without its locale. The element likewise reads p.text, since text has been moved by
        // then.
        p.capture = "a/" + locale + "/phone/light/home";
        p.frame = "home";
        p.locale = std::move(locale);
        p.device = "phone";
        p.text = std::move(text);
        p.element = PreflightProblem::Element{"StaticText", p.text, std::nullopt, "title", 3};
        return p;
    }
    QJsonObject saved() {
        // Saves first, so the tests see what reached the disk and not the store's memory. If the
        // file can't be opened, the expectation fails and an empty object comes back.
        store->save({});
        QFile file(QString::fromStdString((folder() / "project.json").string()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The clock and undo manager are declared before the store, so they are destroyed after it and
    // its pointers to them stay valid.
    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
};

TEST_F(PreflightIgnore, IgnoreAppendsTheEntryAsOneEditStep) {
    store->ignore(problem("Lorem"));
    // Sets the two edits apart in time, as the undo calls below expect to take them back one by
    // one.
    time.advance(5);
    store->ignore(problem("Ipsum"));
    store->ignore(problem("Ipsum"));  // there already: no second copy, no step
    const QJsonArray ignore = saved()["preflight"].toObject()["ignore"].toArray();
    ASSERT_EQ(ignore.size(), 2);
    EXPECT_EQ(ignore.last().toObject()["text"].toString(), "Ipsum");
    EXPECT_EQ(ignore.last().toObject()["frame"].toString(), "home");
    EXPECT_EQ(undo.undoActionName(), "Edit");
    undo.undo();
    ASSERT_TRUE(store->project()->preflight);
    EXPECT_EQ(store->project()->preflight->ignore.size(), 1u);
    undo.undo();
    // The first ignore created the block, so undoing it removes the block and doesn't leave an
    // empty one. No step remains after two undos, which shows the repeated ignore added none.
    EXPECT_FALSE(store->project()->preflight);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PreflightIgnore, StopIgnoringRemovesEveryCopyAndDropsAnEmptyBlock) {
    Project p = *store->project();
    p.preflight = PreflightSettings{};
    const PreflightProblem lorem = problem("Lorem");
    p.preflight->ignore = {lorem.ignoreEntry(), lorem.ignoreEntry()};  // written twice by hand
    // The doubled entry goes in through the file, since ignoring the same problem twice adds only
    // one.
    write(p);
    store = open();
    // The fixture attached the manager to the earlier store, so the reopened one needs it again.
    store->setUndoManager(&undo);
    store->stopIgnoring(lorem);
    EXPECT_FALSE(store->project()->preflight);
    EXPECT_FALSE(saved().contains("preflight")) << "the block's last entry went";
    EXPECT_EQ(undo.undoActionName(), "Edit");
    undo.undo();
    EXPECT_EQ(store->project()->preflight->ignore.size(), 2u);

    // A block with other rules keeps them.
    p.preflight->numbers.push_back({});
    // p is a separate copy that still holds both entries, so this puts them back together with the
    // new numbers rule.
    store->setProject(p);
    store->stopIgnoring(lorem);
    ASSERT_TRUE(store->project()->preflight);
    EXPECT_TRUE(store->project()->preflight->ignore.empty());
    EXPECT_EQ(store->project()->preflight->numbers.size(), 1u);
    store->stopIgnoring(lorem);  // nothing left to take back
}

}  // namespace
}  // namespace veltrix::ui::testing
