/*
 * Runs an undo journal for renames and saves against real temporary folders and compares the files
 * left on disk byte for byte. Steps change the disk and are noted in a RenameJournal, which is
 * then rolled back, committed or simply dropped. For the tests of interrupted saves, keepLog comes
 * before the first step so that the steps also land in a log on disk; dropping the journal then
 * imitates a killed process, and recovered, recover or InterruptedSave::repair works from that log
 * alone. A log line holds a step name and two paths split by tabs, where o: starts at the output
 * folder, p: at the project folder and a: marks an absolute path.
 */
#include "RenameFixtures.h"

#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameJournal.h"
#include "tests/support/Fifo.h"

#include <gtest/gtest.h>

using namespace veltrix;
using namespace renamefixtures;

// Two writes to one path make the undo order visible: oldest first would put back "old bytes" and
// then "first", so only newest first ends at "old bytes". The file b.json had no former bytes, so
// undoing its write means removing it.
TEST(RenameJournal, RollBackOfWritesRestoresBytesOrRemovesTheFile) {
    OutputFolder out;
    const fs::path existing = out.root / "a.json";
    const fs::path fresh = out.root / "new" / "deep" / "b.json";
    put(existing, "old bytes");
    RenameJournal journal;
    journal.wrote("first", existing);
    journal.wrote("second", existing);
    journal.wrote("made", fresh);
    EXPECT_EQ(contents(existing), "second");
    EXPECT_EQ(contents(fresh), "made");
    journal.rollBack();
    EXPECT_EQ(contents(existing), "old bytes");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::is_directory(fresh.parent_path()));  // created folders stay
}

TEST(RenameJournal, RefusesToReplaceWhatItCannotRead) {
    // A folder where the file should be cannot be read back, so its undo
    // could not restore it; nothing is written or noted.
    OutputFolder out;
    const fs::path file = out.root / "manifest.json";
    // Since put creates parent folders, this turns manifest.json itself into a folder. The
    // rollBack after the throw then proves that the refused write left no undo behind, as one
    // would disturb the folder or the file in it.
    put(file / "inside", "keep me");
    RenameJournal journal;
    EXPECT_THROW(journal.wrote("new", file), RecordFileError);
    journal.rollBack();
    EXPECT_EQ(files(out.root), (std::map<std::string, QByteArray>{{"manifest.json/inside", "keep me"}}));
}

TEST(RenameJournal, SetAsideThenMoveIntoItsName) {
    for (const bool commit : {false, true}) {
        OutputFolder out;
        const fs::path name = out.root / "01-home.png";
        const fs::path source = out.root / "01-old.png";
        put(name, "in the way");
        put(source, "moving in");
        RenameJournal journal;
        // The name has to be free first, because move refuses a name that is taken. Until the
        // commit the old item lives under a hidden name. A rollback needs the reverse order:
        // 01-home.png goes back to 01-old.png, and only then can the item set aside return to
        // 01-home.png.
        journal.setAside(name);
        EXPECT_FALSE(fs::exists(name));
        // The move changes the disk and moved only notes it, in that order. If move throws,
        // nothing has been noted, so a later rollback does not try to undo a step that never
        // happened.
        journal.files().move(source, name);
        journal.moved(source, name);
        if (commit) {
            journal.commit();
            journal.rollBack();  // empty by now
            EXPECT_EQ(files(out.root), (std::map<std::string, QByteArray>{{"01-home.png", "moving in"}}));
        } else {
            journal.rollBack();
            EXPECT_EQ(files(out.root),
                      (std::map<std::string, QByteArray>{{"01-home.png", "in the way"}, {"01-old.png", "moving in"}}));
        }
        EXPECT_TRUE(leftovers(out.root).empty());
    }
}

// Three undos are waiting, and they run newest first. The recorded one throws, the one for b2
// fails because its file is gone, and the one for a2 must still run. That leaves "a" as the one
// file on disk, and rollBack itself throws nothing.
TEST(RenameJournal, AFailingUndoDoesNotStopOlderOnes) {
    OutputFolder out;
    put(out.root / "a", "a");
    put(out.root / "b", "b");
    RenameJournal journal;
    journal.files().move(out.root / "a", out.root / "a2");
    journal.moved(out.root / "a", out.root / "a2");
    journal.files().move(out.root / "b", out.root / "b2");
    journal.moved(out.root / "b", out.root / "b2");
    bool ran = false;
    journal.record([&] {
        ran = true;
        throw std::runtime_error("undo failed");
    });
    fs::remove(out.root / "b2");  // the user removed it meanwhile
    journal.rollBack();
    EXPECT_TRUE(ran);
    EXPECT_EQ(files(out.root), (std::map<std::string, QByteArray>{{"a", "a"}}));
    // A journal without steps accepts both calls, so callers need not check whether anything was
    // noted.
    RenameJournal empty;
    empty.rollBack();
    empty.commit();
}

TEST(RenameJournal, MoveNeverReplacesAnotherItem) {
    OutputFolder out;
    put(out.root / "Home" / "x.png", "Home's");
    put(out.root / "home" / "y.png", "home's");
    // An empty folder is the special case: a plain POSIX rename silently replaces an empty target
    // folder with the moved one, while it fails on a full one. Both must be refused here. The test
    // also needs a disk that keeps Home and home apart.
    fs::create_directories(out.root / "empty");
    RenameFileSystem files;
    EXPECT_THROW(files.move(out.root / "Home", out.root / "home"), RecordFileError);
    EXPECT_THROW(files.move(out.root / "Home", out.root / "empty"), RecordFileError);
    EXPECT_EQ(contents(out.root / "home" / "y.png"), "home's");
    EXPECT_EQ(contents(out.root / "Home" / "x.png"), "Home's");
}

TEST(RenameJournal, MoveBetweenTwoSpellingsOfOneItemPassesThroughAHiddenName) {
    // A hard link stands in for the second spelling a case-insensitive disk gives one file.
    OutputFolder out;
    put(out.root / "Home.png", "one file");
    fs::create_hard_link(out.root / "Home.png", out.root / "home.png");
    ASSERT_TRUE(sameFile(out.root / "Home.png", out.root / "home.png"));

    // Overriding rename shows the single steps that move takes, since move goes through this
    // virtual call. Each target name is noted before the real rename runs, so the list keeps the
    // order of the steps.
    struct Recording : RenameFileSystem {
        std::vector<std::string> targets;
        void rename(const fs::path& from, const fs::path& to) override {
            targets.push_back(to.filename().string());
            // After the first step Home.png is gone, but home.png is still there as the second
            // link, whereas a case-insensitive disk would have freed both spellings at once.
            // Removing the link loses no bytes, because the hidden name still refers to the same
            // file.
            if (to.filename() == "home.png") fs::remove(to);  // the second spelling frees up on the real disk
            RenameFileSystem::rename(from, to);
        }
    } files;
    files.move(out.root / "Home.png", out.root / "home.png");
    ASSERT_EQ(files.targets.size(), 2u);
    EXPECT_TRUE(files.targets[0].starts_with(".lumeno-rename-"));
    EXPECT_EQ(files.targets[1], "home.png");
    EXPECT_EQ(contents(out.root / "home.png"), "one file");
}

TEST(RenameJournal, FailedSecondStepOfACaseOnlyMovePutsTheItemBack) {
    OutputFolder out;
    put(out.root / "Home.png", "one file");
    fs::create_hard_link(out.root / "Home.png", out.root / "home.png");
    struct FailSecond : RenameFileSystem {
        int calls = 0;
        void rename(const fs::path& from, const fs::path& to) override {
            // Only the call numbered 2 fails. Call 1 takes Home.png to the hidden name, call 2
            // should bring it to home.png and throws, and call 3, which puts the item back, has to
            // get through. A test for "2 or more" would block the way back and strand the file
            // under its hidden name.
            if (++calls == 2) throw RecordFileError("injected");
            RenameFileSystem::rename(from, to);
        }
    } files;
    EXPECT_THROW(files.move(out.root / "Home.png", out.root / "home.png"), RecordFileError);
    EXPECT_EQ(contents(out.root / "Home.png"), "one file");
    EXPECT_TRUE(leftovers(out.root).empty());
}

namespace {

// A project folder with its output folder inside, and the save's log.
struct SaveFolder {
    // The order of these fields matters, as members are initialized in the order they are
    // declared: folder reads dir, and out and log read folder. The temporary folder and all that
    // was put in it go away with this object.
    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString());
    fs::path out = folder / "captures";
    fs::path log = folder / ".lumeno-save-journal";
};

void append(const fs::path& file, const QByteArray& bytes) {
    QFile f(QString::fromStdString(file.string()));
    // A failing ASSERT returns from this helper only, so the calling test runs on; such a check is
    // also allowed only in a function that returns void.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

}  // namespace

// A save dies after setting a file aside, moving a capture into its name and
// rewriting the manifest, before or after its commit: the next recovery
// undoes it, or finishes it, and leaves no hidden item and no log.
TEST(RenameJournal, RecoverUndoesOrFinishesASaveThatDied) {
    for (const bool committed : {false, true}) {
        SaveFolder at;
        put(at.out / "s/01-home.png", "capture");
        put(at.out / "s/01-start.png", "no record owns this");
        put(at.out / "s/manifest.json", "old records");
        put(at.folder / "project.json", "old project");
        {
            // The journal has to be destroyed before recovered is called. While it exists its log
            // counts as that of a save still under way, and recovery would leave everything as it
            // is.
            auto journal = std::make_unique<RenameJournal>();
            journal->keepLog(at.log, at.folder, at.out);
            journal->setAside(at.out / "s/01-start.png");
            // The pair is handed to the journal before the rename and again after it. A death
            // between the two calls can then still be undone, because the log already names the
            // move. A plain rename is enough here, as setAside has just freed 01-start.png.
            journal->moving({{at.out / "s/01-home.png", at.out / "s/01-start.png"}});
            journal->files().rename(at.out / "s/01-home.png", at.out / "s/01-start.png");
            journal->moved(at.out / "s/01-home.png", at.out / "s/01-start.png");
            journal->wrote("new records", at.out / "s/manifest.json");
            journal->wrote("new project", at.folder / "project.json");
            // The line is added by hand because journal->commit() would also go on to clean up.
            // This stops the save right after its decision, with the file set aside and the log
            // both still there for the recovery to remove.
            if (committed) append(at.log, "commit\t-\t-\n");
            // The line lacks its second path and its newline. Recovery has to pass over such a
            // tail instead of calling the whole log unreadable, also when it follows a commit
            // line.
            append(at.log, "move\to:s/01-ho");  // the line being written when it died
        }                                       // dropped as by a killed process: the log stays
        ASSERT_TRUE(fs::exists(at.log));

        using Outcome = RenameJournal::Recovery::Outcome;
        // An undone save reports the set's folder once, although three steps touched files in
        // captures/s, while project.json is named by itself. A finished save put nothing back, so
        // its list is empty.
        EXPECT_EQ(RenameJournal::recovered(at.log, at.folder, {at.out}),
                  (RenameJournal::Recovery{
                      committed ? Outcome::finished : Outcome::undone, std::nullopt,
                      committed ? std::vector<std::string>{} : std::vector<std::string>{"captures/s", "project.json"}}))
            << committed;
        const std::map<std::string, QByteArray> undone{{"captures/s/01-home.png", "capture"},
                                                       {"captures/s/01-start.png", "no record owns this"},
                                                       {"captures/s/manifest.json", "old records"},
                                                       {"project.json", "old project"}};
        // The file that was set aside is missing here on purpose: once the save is committed, "no
        // record owns this" is dropped and 01-start.png holds the capture.
        const std::map<std::string, QByteArray> finished{{"captures/s/01-start.png", "capture"},
                                                         {"captures/s/manifest.json", "new records"},
                                                         {"project.json", "new project"}};
        EXPECT_EQ(files(at.folder), committed ? finished : undone) << committed;
        EXPECT_TRUE(leftovers(at.folder).empty()) << committed;
        EXPECT_FALSE(fs::exists(at.log));
    }
}

// Each state a journal can be found in, one row each: what a dead (or live)
// save left, what recovering answers, and what is on disk after. A FIFO in
// the log's place has its own test below: it needs a guard against a hang.
TEST(RenameJournal, RecoveryPutsRightOrNamesEachStateOfTheJournal) {
    using Outcome = RenameJournal::Recovery::Outcome;
    enum class Journal { none, folder, text, live };  // live: a save moving s/a.png to s/b.png, still under way
    // The first line of a log names the output folder relative to the project. Recovery compares
    // it with the folders it is given before it follows any o: path.
    const QByteArray header = "veltrix save journal\tcaptures\n";
    struct Case {
        const char* state;
        Journal journal;
        QByteArray log;                            // with Journal::text
        std::map<std::string, QByteArray> before;  // below the output folder
        Outcome outcome;
        std::string said;  // a part of the sentence; empty: none
        std::vector<std::string> putBack;
        std::map<std::string, QByteArray> after;  // below the project folder, the log aside
    };
    const std::map<std::string, QByteArray> none;
    // For an aside step the second path is the hidden name the item went to; for a write step it
    // is the hidden copy of the former bytes. In the last row the folder "gone" does not exist, so
    // a.json cannot be written back. Its hidden copy is then the only place that still holds
    // "old", which is why the copy and the log both have to stay.
    const Case cases[] = {
        {"no journal", Journal::none, "", none, Outcome::nothing, "", {}, none},
        {"a live save's", Journal::live, "", {{"s/a.png", "a"}}, Outcome::nothing, "", {}, {{"captures/s/b.png", "a"}}},
        {"one that can't be opened", Journal::folder, "", none, Outcome::kept, "its journal can't be opened", {}, none},
        {"one without its header",
         Journal::text,
         "move\to:s/a.png\to:s/b.png\n",
         none,
         Outcome::kept,
         "its journal can't be read",
         {},
         none},
        {"one with a step no save takes",
         Journal::text,
         header + "jump\to:s/a.png\to:s/b.png\n",
         none,
         Outcome::kept,
         "its journal can't be read",
         {},
         none},
        {"one for another output folder",
         Journal::text,
         "veltrix save journal\telsewhere\nmove\to:s/a.png\to:s/b.png\n",
         {{"s/b.png", "a"}},
         Outcome::kept,
         "its output folder is no longer the project's",
         {},
         {{"captures/s/b.png", "a"}}},
        {"an interrupted save",
         Journal::text,
         header + "move\to:s/a.png\to:s/b.png\n",
         {{"s/b.png", "a"}},
         Outcome::undone,
         "",
         {"captures/s"},
         {{"captures/s/a.png", "a"}}},
        {"a committed save",
         Journal::text,
         header + "aside\to:s/a.png\to:s/.lumeno-aside-1-a.png\ncommit\t-\t-\n",
         {{"s/a.png", "new"}, {"s/.lumeno-aside-1-a.png", "old"}},
         Outcome::finished,
         "",
         {},
         {{"captures/s/a.png", "new"}}},
        {"a save whose former bytes can't go back",
         Journal::text,
         header + "write\tp:gone/a.json\to:.lumeno/.lumeno-before-1-a.json\n",
         {{".lumeno/.lumeno-before-1-a.json", "old"}},
         Outcome::kept,
         "could not be put back",
         {},
         {{"captures/.lumeno/.lumeno-before-1-a.json", "old"}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.state);
        SaveFolder at;
        for (const auto& [name, bytes] : each.before) put(at.out / name, bytes);
        // Declared outside the branches so that the live save lasts through the call to recovered
        // below.
        std::unique_ptr<RenameJournal> live;
        if (each.journal == Journal::folder) fs::create_directories(at.log);
        if (each.journal == Journal::text) put(at.log, each.log);
        if (each.journal == Journal::live) {
            live = std::make_unique<RenameJournal>();
            live->keepLog(at.log, at.folder, at.out);
            live->move(at.out / "s/a.png", at.out / "s/b.png");
        }
        const RenameJournal::Recovery recovery = RenameJournal::recovered(at.log, at.folder, {at.out});
        EXPECT_EQ(recovery.outcome, each.outcome);
        EXPECT_EQ(recovery.problem.has_value(), !each.said.empty());
        if (recovery.problem) {
            EXPECT_NE(recovery.problem->find(each.said), std::string::npos) << *recovery.problem;
        }
        EXPECT_EQ(recovery.putBack, each.putBack);
        // A log it could not use, or a live save's, stays; one put right goes.
        EXPECT_EQ(fs::exists(fs::symlink_status(at.log)), each.journal != Journal::none &&
                                                              each.outcome != Outcome::undone &&
                                                              each.outcome != Outcome::finished);
        std::map<std::string, QByteArray> found = files(at.folder);
        // A log written as text or by the live save is a regular file and would show up in the
        // listing. A folder in its place is not listed, and erasing a key that is absent does
        // nothing.
        found.erase(at.log.filename().string());
        EXPECT_EQ(found, each.after);
        if (live) live->commit();
    }
}

// A live save's log is left alone; a log that names places outside the
// project moves nothing there; an unreadable one is kept and said so.
TEST(RenameJournal, RecoverTouchesOnlyWhatADeadSaveOfThisProjectLeft) {
    SaveFolder at;
    put(at.out / "s/01-home.png", "capture");
    {
        RenameJournal live;
        live.keepLog(at.log, at.folder, at.out);
        live.move(at.out / "s/01-home.png", at.out / "s/01-start.png");
        // While recovered returns the full outcome, recover returns only the sentence about a
        // problem. It is empty both for a live save and for a log that was dealt with, so the
        // files and the log have to be checked as well.
        EXPECT_EQ(RenameJournal::recover(at.log, at.folder, {at.out}), std::nullopt);
        EXPECT_TRUE(fs::exists(at.out / "s/01-start.png"));
        EXPECT_TRUE(fs::exists(at.log));
        live.commit();
    }

    QTemporaryDir elsewhere;
    const fs::path outside = fs::path(elsewhere.path().toStdString());
    put(outside / "keep.txt", "someone's");
    put(outside / ".lumeno-before-1", "a planted file");
    const std::string up = fs::relative(outside, at.folder).string();
    // The two steps leave the project in different ways, one by climbing out with ".." and one by
    // an absolute path. Undoing the move would bring keep.txt in as x.txt, and undoing the write
    // would replace its text with the planted file. Both steps must be passed over, and the log
    // still goes.
    put(at.log, QByteArray::fromStdString("veltrix save journal\tcaptures\n"
                                          "move\tp:x.txt\tp:" +
                                          up +
                                          "/keep.txt\n"
                                          "write\ta:" +
                                          (outside / "keep.txt").string() +
                                          "\ta:" + (outside / ".lumeno-before-1").string() + "\n"));
    EXPECT_EQ(RenameJournal::recover(at.log, at.folder, {at.out}), std::nullopt);
    EXPECT_EQ(contents(outside / "keep.txt"), "someone's");
    EXPECT_FALSE(fs::exists(at.folder / "x.txt"));
    EXPECT_FALSE(fs::exists(at.log));

    put(at.log, "not a journal\n");
    const auto said = RenameJournal::recover(at.log, at.folder, {at.out});
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("can't be read"), std::string::npos) << *said;
    EXPECT_TRUE(fs::exists(at.log));
    // Another output folder than the one the save worked in: nothing is put back.
    put(at.log, "veltrix save journal\tcaptures\nmove\to:s/a\to:s/b\n");
    // The file sits exactly where the logged move would have left it under the folder "other". If
    // the header were not compared, the undo would find s/b and rename it to s/a.
    put(at.folder / "other/s/b", "b");
    ASSERT_TRUE(RenameJournal::recover(at.log, at.folder, {at.folder / "other"}).has_value());
    EXPECT_TRUE(fs::exists(at.folder / "other/s/b"));
}

// A log that can't be used is never deleted: it stays under its name, the
// sentence names it in the project folder, and it is never waited on.
TEST(RenameJournal, AnUnusableLogIsKeptAndNamed) {
    using Outcome = RenameJournal::Recovery::Outcome;
    // An empty log, a header cut off in the middle and a foreign text all get the same answer.
    // Even the empty one is not taken for a save without steps, since that would need a whole
    // header line.
    for (const QByteArray& text : {QByteArray(""), QByteArray("veltrix save jour"), QByteArray("not a journal\n")}) {
        SaveFolder at;
        put(at.log, text);
        const RenameJournal::Recovery recovery = RenameJournal::recovered(at.log, at.folder, {at.out});
        EXPECT_EQ(recovery.outcome, Outcome::kept) << text.toStdString();
        EXPECT_EQ(recovery.problem,
                  "A save of this project was interrupted, and its journal can't be read, so nothing "
                  "was put back; the project saves again once " +
                      at.log.filename().string() + " is moved out of the project folder.");
        EXPECT_EQ(contents(at.log), text);
    }
    SaveFolder at;
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a
    // recovery that simply opened its log could hang here for good.
    const veltrix::testing::Fifo fifo(at.log);
    ASSERT_TRUE(fifo.made());
    RenameJournal::Recovery recovery;
    EXPECT_TRUE(fifo.finishesAlone([&] { recovery = RenameJournal::recovered(at.log, at.folder, {at.out}); }));
    EXPECT_EQ(recovery.outcome, Outcome::kept);
    EXPECT_EQ(recovery.problem,
              "A save of this project was interrupted, and its journal isn't a regular file, so "
              "nothing was put back; the project saves again once " +
                  at.log.filename().string() + " is moved out of the project folder.");
    EXPECT_TRUE(fs::exists(fs::symlink_status(at.log)));
}

namespace {

// The text is put into the JSON as it is, without escaping, so output must not contain quotes or
// backslashes. The set refers to the device "phone" and the flow "home", which have to stay
// defined along with it.
QByteArray projectWithOutput(const std::string& output) {
    return QByteArray::fromStdString(
        R"({"app": {"bundleId": "org.example.garden"}, "devices": {"phone": {"simulator": "iPhone 16 Pro Max"}},
            "flows": {"home": [{"launch": {}}]}, "output": ")" +
        output + R"(", "schemaVersion": 1,
            "sets": {"store": {"appearances": ["light"], "devices": ["phone"],
                               "frames": [{"flow": "home", "name": "home"}], "locales": ["en-US"]}}})");
}

}  // namespace

// A save that also moved the output folder died after writing project.json:
// the next open undoes it in the folder the former project.json names, and
// project.json names that folder again.
TEST(InterruptedSave, ASaveThatChangedTheOutputFolderIsUndoneWhereItWorked) {
    SaveFolder at;
    put(at.folder / "project.json", projectWithOutput("captures"));
    put(at.out / "s/01-home.png", "capture");
    {
        RenameJournal journal;
        journal.keepLog(InterruptedSave::logFile(at.folder), at.folder, at.out);
        journal.move(at.out / "s/01-home.png", at.out / "s/01-start.png");
        // From here on project.json names "elsewhere" while the log's header says "captures".
        // Going by the present project.json alone, the repair would find that the output folder is
        // no longer the project's and put nothing back.
        journal.wrote(projectWithOutput("elsewhere"), at.folder / "project.json");
    }
    const InterruptedSave::Repair repair = InterruptedSave::repair(at.folder);
    EXPECT_EQ(repair.outcome, InterruptedSave::Repair::Outcome::undone);
    EXPECT_EQ(repair.sentence(),
              "The last save of this project was interrupted, so it was undone: captures/s and "
              "project.json are as they were before that save, and its changes need making again.");
    EXPECT_EQ(contents(at.out / "s/01-home.png"), "capture");
    EXPECT_EQ(contents(at.folder / "project.json"), projectWithOutput("captures"));
    EXPECT_TRUE(leftovers(at.folder).empty());
}

// What an undone save put back is told by the names the project knows:
// a set's folder, a listing, a template, project.json, never the save's own
// hidden names on the way; a save that had changed nothing says just that.
TEST(InterruptedSave, AnUndoneSaveNamesWhatItPutBack) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> moves;  // under the project folder
        bool writesProject;
        std::string told;
    };
    const std::string opening = "The last save of this project was interrupted, so it was undone: ";
    const std::string after = " before that save, and its changes need making again.";
    // The names are told in alphabetical order, and a moved frame is told as its set's folder. In
    // the two-pass row app-store goes to the hidden name and on to shots; the undo walks back
    // through both, but only app-store is named. With six sets the first four are listed and the
    // other 6 - 4 = 2 are counted.
    const Case cases[] = {
        {"nothing yet", {}, false, opening + "the project is as it was before that save."},
        {"a set renamed in two passes",
         {{"captures/app-store", "captures/.lumeno-rename-A"}, {"captures/.lumeno-rename-A", "captures/shots"}},
         false,
         opening + "captures/app-store is as it was" + after},
        {"a frame, a listing and a template",
         {{"captures/app-store/en-US/01-today.png", "captures/app-store/en-US/01-start.png"},
          {"captures/app-store.listing", "captures/app-store.veltrix-rename-B"},
          {"templates/listing.json", "templates/.lumeno-rename-C.json"}},
         true,
         opening +
             "captures/app-store, captures/app-store.listing, project.json and templates/listing.json are as "
             "they were" +
             after},
        {"many sets",
         {{"captures/a", "captures/z-a"},
          {"captures/b", "captures/z-b"},
          {"captures/c", "captures/z-c"},
          {"captures/d", "captures/z-d"},
          {"captures/e", "captures/z-e"},
          {"captures/f", "captures/z-f"}},
         false,
         opening + "captures/a, captures/b, captures/c, captures/d and 2 more are as they were" + after},
    };
    // Tells which sources are only a halfway name. Such an item does not exist before the save
    // starts, so it is neither created beforehand nor expected to be there after the undo.
    const auto hidden = [](const std::string& path) { return path.find("/.lumeno-") != std::string::npos; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFolder at;
        put(at.folder / "project.json", projectWithOutput("captures"));
        // A folder's item is a file inside it.
        for (const auto& [from, to] : c.moves)
            if (!hidden(from)) {
                const bool file = from.ends_with(".png") || from.ends_with(".json");
                put(file ? at.folder / from : at.folder / from / "x", "item");
            }
        if (c.moves.empty() && !c.writesProject) {
            // A header with no steps below it stands for a save that died before it changed
            // anything.
            put(at.log, "veltrix save journal\tcaptures\n");
        } else {
            RenameJournal journal;
            journal.keepLog(at.log, at.folder, at.out);
            for (const auto& [from, to] : c.moves) journal.move(at.folder / from, at.folder / to);
            if (c.writesProject) journal.wrote(projectWithOutput("elsewhere"), at.folder / "project.json");
            // Gone without a commit or a rollback, as a process killed here.
        }
        const InterruptedSave::Repair repair = InterruptedSave::repair(at.folder);
        EXPECT_EQ(repair.outcome, InterruptedSave::Repair::Outcome::undone);
        EXPECT_EQ(repair.sentence(), c.told);
        for (const auto& [from, to] : c.moves) {
            if (!hidden(from)) {
                EXPECT_TRUE(fs::exists(at.folder / from)) << from;
            }
        }
        EXPECT_EQ(contents(at.folder / "project.json"), projectWithOutput("captures"));
    }
}

TEST(RenameFileSystem, RenamesBeneathAnOpenFolderAsByTheirWholePaths) {
    OutputFolder out;
    const fs::path inside = out.root / "s" / "en";
    put(inside / "01-home.png", "home");
    put(inside / "01-feed.png", "feed");
    put(out.root / "outside.png", "outside");
    RenameFileSystem moves;
    {
        const RenameFileSystem::Beneath beneath(moves, out.root / "s");
        moves.rename(inside / "01-home.png", inside / "01-start.png");
        // The refused rename must leave both files alone: the listing at the end still finds
        // "feed" in 01-feed.png and "home" under the other name.
        EXPECT_THROW(moves.rename(inside / "01-start.png", inside / "01-feed.png"), NameTaken);
        // One path outside the folder: the whole paths are used.
        moves.rename(out.root / "outside.png", inside / "02-outside.png");
        EXPECT_THROW(moves.rename(inside / "missing.png", inside / "found.png"), RecordFileError);
    }
    // Moved away after the scope, the folder is no longer held.
    fs::rename(out.root / "s", out.root / "t");
    moves.rename(out.root / "t" / "en" / "01-start.png", out.root / "t" / "en" / "01-home.png");
    EXPECT_EQ(files(out.root),
              (std::map<std::string, QByteArray>{
                  {"t/en/01-feed.png", "feed"}, {"t/en/01-home.png", "home"}, {"t/en/02-outside.png", "outside"}}));
}

TEST(RenameFileSystem, BeneathAFolderADoubledSlashStillNamesItsOwnItem) {
    OutputFolder out;
    put(out.root / "s" / "a.png", "a");
    RenameFileSystem moves;
    // This spelling ends in a slash, so adding "/a.png" gives "s//a.png". Cutting the folder's
    // path off the front can leave "/a.png", which would count as an absolute path and point at
    // the root of the disk. The folder is held once without and once with the final slash, as the
    // rest that is left over differs.
    const std::string spelled = out.root.native() + "/s/";
    for (const fs::path& folder : {out.root / "s", fs::path(spelled)}) {
        const RenameFileSystem::Beneath beneath(moves, folder);
        moves.rename(spelled + "/a.png", spelled + "/b.png");
        // Renaming back gives the second round of the loop the same a.png to start from.
        moves.rename(spelled + "/b.png", spelled + "/a.png");
    }
    EXPECT_EQ(files(out.root), (std::map<std::string, QByteArray>{{"s/a.png", "a"}}));
}
