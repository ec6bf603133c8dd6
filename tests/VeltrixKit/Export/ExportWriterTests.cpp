// The writer on real folders: replacing an earlier export, refusals, the
// folder lock, recovery of interrupted swaps, failures injected at every file
// operation, and an export killed at every move.

#include "ExportFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace veltrix::exporttest {
namespace {

using Items = std::vector<ExportItem>;

// Gives the text of a standard exception, or an empty string when the body returns normally, so
// that refusals can be compared as whole sentences. Anything not derived from std::exception
// passes through and fails the test.
std::string errorText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Looks only at the top level of the destination, where staging folders lie. A folder that is
// missing or can't be opened sets the error code instead of throwing, and counts as having none.
bool stagingLeft(const fs::path& destination) {
    std::error_code error;
    for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
        if (ExportJournal::isStagingName(it->path().filename().string())) return true;
    }
    return false;
}

// What the next export's recovery alone makes of a folder: the export is
// stopped once earlier exports' leftovers are put right. Answers the
// recovery's error, if any.
std::string recoveredAlone(const Items& items, const fs::path& destination) {
    // A type of its own, without a base class, can't be caught by the std::exception handler
    // below, so stopping on purpose never reads as a failed recovery.
    struct Stopped {};
    ExportWriter writer;
    // The writer announces named steps through this hook, and an exception from it ends the export
    // there. By "recovered" the old leftovers are dealt with and nothing new has been written.
    writer.checkpoint = [](std::string_view step) {
        if (step == "recovered") throw Stopped{};
    };
    try {
        writer.write(items, destination, {});
    } catch (const Stopped&) {
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
    // Reached only when write() returns normally, which means the step was never announced. The
    // text must not be empty, since an empty one stands for a recovery that worked.
    return "the export went on past the recovery";
}

// The destination as a user sees it: files with their bytes, the marker by
// its file list, staging folders left out.
std::map<std::string, QByteArray> visible(const fs::path& destination) {
    std::map<std::string, QByteArray> out;
    for (auto& [path, content] : tree(destination)) {
        // rfind from position 0 can match only at the very start, so this is a prefix test. Paths
        // are relative to the destination, and the test thus drops a staging folder together with
        // all that lies beneath it.
        if (path.rfind(ExportJournal::stagingPrefix, 0) == 0) continue;
        if (path == ExportMarker::fileName) {
            // The marker's id isn't known beforehand, so its bytes can't be compared. Only the
            // file list goes into the result, one path a line in the marker's order; a marker that
            // can't be read becomes a line that matches no expected list.
            const auto marker = ExportMarker::decoded(content);
            QByteArray files;
            for (const auto& f : marker ? marker->files : std::vector<std::string>{"<unreadable>"}) files += f + "\n";
            out[path] = files;
        } else {
            out[path] = content;
        }
    }
    return out;
}

// The light set exported once; the next export writes the dark home frames,
// replacing four files and leaving four to remove.
struct Replacing {
    ExportFixture f;
    // The home frames of two devices in two locales, so four items.
    Items next;
    // The folder after the first export and with the user's note in it, in the form visible()
    // gives. An export that fails or is undone has to produce exactly this again.
    std::map<std::string, QByteArray> before;

    Replacing() {
        // All eight light pictures go into a folder that has no export yet, which leaves a marker
        // naming these eight.
        ExportWriter{}.write(f.items(Appearance::light), f.destination(), {});
        // The note has to come after the first export: a folder with a file of someone else's and
        // no marker would be refused.
        put(f.destination() / "notes.txt", "mine");
        for (const auto& item : f.items(Appearance::dark)) {
            if (item.frame == "home") next.push_back(item);
        }
        before = visible(f.destination());
    }
    // Works out the folder that a finished export must leave, from the sources and not from the
    // writer's summary: four pictures with their bytes, the marker, the locale folders and the
    // user's note.
    std::map<std::string, QByteArray> after() const {
        std::map<std::string, QByteArray> out;
        QByteArray files;
        std::vector<std::string> paths;
        for (const auto& item : next) {
            out[item.relativePath()] = bytes(item.source);
            paths.push_back(item.relativePath());
        }
        // The marker lists its paths sorted, while next is in listing order with the phone ahead
        // of the pad. Unsorted, the two would never agree.
        std::sort(paths.begin(), paths.end());
        for (const auto& p : paths) files += p + "\n";
        out[std::string(ExportMarker::fileName)] = files;
        // Folders appear in tree() as names ending in a slash, without bytes. Both locale folders
        // stay, because each still holds home frames.
        for (const auto& locale : f.locales) out[locale + "/"] = {};
        out["notes.txt"] = "mine";
        return out;
    }
};

TEST(ExportWriterTest, ReplacesTheEarlierExportAndKeepsTheUsersFiles) {
    Replacing r;
    const ExportWriter writer;
    // The third argument lists the items again, and the writer stops if the answer differs from
    // the items it was given. Calls that pass {} go without this comparison.
    const auto summary = writer.write(r.next, r.f.destination(), [&] { return r.next; });
    EXPECT_EQ(summary.written, (std::vector<std::string>{"de-DE/pad-01-home.png", "de-DE/phone-01-home.png",
                                                         "en-US/pad-01-home.png", "en-US/phone-01-home.png"}));
    // The first export left eight files. Four are replaced under the same names and count as
    // written only; the other four are no longer part of the export and count as removed.
    EXPECT_EQ(summary.removed, (std::vector<std::string>{"de-DE/pad-02-list.png", "de-DE/phone-02-list.png",
                                                         "en-US/pad-02-list.png", "en-US/phone-02-list.png"}));
    EXPECT_EQ(visible(r.f.destination()), r.after());
    EXPECT_FALSE(stagingLeft(r.f.destination()));
    const auto marker = ExportMarker::decoded(bytes(r.f.destination() / ExportMarker::fileName));
    ASSERT_TRUE(marker && marker->id);
    // A UUID in its hyphenated form has 36 characters.
    EXPECT_EQ(marker->id->size(), 36u);
}

TEST(ExportWriterTest, RefusesFoldersItDidNotWrite) {
    ExportFixture f;
    const Items items = f.items();
    const ExportWriter writer;

    // Only empty folders and .DS_Store: like an empty folder.
    fs::create_directories(f.destination() / "a/b");
    put(f.destination() / "a/.DS_Store", "");
    EXPECT_EQ(writer.write(items, f.destination(), {}).written.size(), 8u);

    const fs::path foreign = f.root / "foreign";
    put(foreign / "keep.txt", "x");
    EXPECT_EQ(errorText([&] { writer.write(items, foreign, {}); }),
              "Export stopped; nothing was written:\n  - " + foreign.string() +
                  " isn't empty and wasn't written by veltrix; export into an empty folder.");
    // The refusal leaves keep.txt as the only entry: no marker, no staging folder.
    EXPECT_EQ(tree(foreign).size(), 1u);
    // An undecodable marker is no marker.
    put(foreign / ".lumeno-export.json", "{");
    // With keep.txt gone the broken marker is all the folder holds, so a marker that can't be read
    // must itself keep the folder from passing as empty or as an earlier export.
    fs::remove(foreign / "keep.txt");
    EXPECT_NE(errorText([&] { writer.write(items, foreign, {}); }).find("isn't empty"), std::string::npos);

    // A refusal after the lock removes a folder the export created.
    const fs::path fresh = f.root / "new" / "place";
    // The parent is there beforehand, so the last folder is the only one the export creates and
    // the only one it has to remove again.
    fs::create_directories(f.root / "new");
    const ExportWriter failing = [&] {
        ExportWriter e;
        e.copy = [](const fs::path&, const fs::path&) { throw std::runtime_error("disk gone"); };
        return e;
    }();
    // An error from a file operation comes out with its own text, without the "Export stopped"
    // heading that refusals carry.
    EXPECT_EQ(errorText([&] { failing.write(items, fresh, {}); }), "disk gone");
    EXPECT_FALSE(fs::exists(fresh));

    // A folder on the way is a link.
    const fs::path linked = f.root / "linked";
    writer.write(items, linked, {});
    // The real folder moves away and a link takes its name, so the paths still lead to the same
    // pictures. The refusal is for the link itself, whatever it leads to.
    fs::rename(linked / "de-DE", f.root / "moved");
    fs::create_directory_symlink(f.root / "moved", linked / "de-DE");
    EXPECT_NE(
        errorText([&] { writer.write(items, linked, {}); })
            .find(linked.string() + " has a link where these go, which could lead anywhere: de-DE/pad-01-home.png, "
                                    "de-DE/pad-02-list.png, de-DE/phone-01-home.png"),
        std::string::npos);

    // The destination holds an earlier export at this point. An empty list is refused instead of
    // being taken as an order to remove all of it.
    EXPECT_EQ(errorText([&] { writer.write({}, f.destination(), {}); }),
              "Export stopped; nothing was written:\n  - nothing to export");
}

// Only folders and ".DS_Store" files leave a folder as good as empty; a
// file however deep, or a link even to a folder, is someone else's.
TEST(ExportWriterTest, WhatMakesAFolderSomeoneElses) {
    ExportFixture f;
    const Items items = f.items();
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        bool refused;
    };
    const std::vector<Case> cases{
        {"folders and .DS_Store",
         [](const fs::path& at) {
             fs::create_directories(at / "a/b/c");
             put(at / "a/.DS_Store", "");
         },
         false},
        {"a link to a folder",
         [&](const fs::path& at) {
             // The link leads to an empty folder within the same place, so nothing but the link
             // can be the reason for the refusal.
             fs::create_directories(at / "a");
             fs::create_directory_symlink(at / "a", at / "link");
         },
         true},
        {"a file deep down", [](const fs::path& at) { put(at / "a/b/file.png", "x"); }, true},
    };
    for (const Case& c : cases) {
        // The case's name is also its folder's name, so names must differ from one another and
        // hold no slash.
        const fs::path at = f.root / c.name;
        c.make(at);
        const std::string text = errorText([&] { ExportWriter{}.write(items, at, {}); });
        EXPECT_EQ(text.find("isn't empty and wasn't written by veltrix") != std::string::npos, c.refused)
            << c.name << ": " << text;
    }
}

TEST(ExportWriterTest, AnotherExportHoldingTheFolderFailsAtOnce) {
    ExportFixture f;
    fs::create_directories(f.destination());
    // flock belongs to the open file description and not to the process. The writer opens the
    // folder anew, so it meets a conflict even though the lock is held by the same process.
    const int held = ::open(f.destination().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The lock is released only after this call, so a writer that waited for it would hang the
    // test instead of answering.
    EXPECT_EQ(errorText([&] { ExportWriter{}.write(f.items(), f.destination(), {}); }),
              "Export stopped; nothing was written:\n  - Another export is writing to " + f.destination().string() +
                  "; try again when it's finished");
    ::close(held);
    EXPECT_TRUE(tree(f.destination()).empty());
}

TEST(ExportWriterTest, AListingThatChangesWritesNothing) {
    Replacing r;
    Items changed = r.next;
    // Only the time moves, by one second; paths and sources stay the same. The writer has to take
    // that alone for a change.
    changed[0].made = changed[0].made->addSecs(1);
    // The first relisting agrees and the second doesn't, so the change shows only at the later
    // comparison. Even then the folder must be as before, with no staging folder left.
    int calls = 0;
    const std::string text = errorText(
        [&] { ExportWriter{}.write(r.next, r.f.destination(), [&] { return ++calls == 1 ? r.next : changed; }); });
    EXPECT_EQ(text, std::string(ExportWriter::ListingChanged::sentence));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(visible(r.f.destination()), r.before);
    EXPECT_FALSE(stagingLeft(r.f.destination()));

    // A relisting that throws counts as a change as well. The messages of the refusal follow the
    // usual sentence, joined by spaces.
    const std::string refused = errorText([&] {
        ExportWriter{}.write(r.next, r.f.destination(), []() -> Items {
            throw VeltrixError::exportFailed({"a: b", "c: d"});
        });
    });
    EXPECT_EQ(refused, std::string(ExportWriter::ListingChanged::sentence) + " a: b c: d");
}

// Something lying at a path being written is set aside on the item itself,
// so a dangling link there does not block this or any later export.
TEST(ExportWriterTest, ADanglingLinkAtATargetIsReplaced) {
    Replacing r;
    const fs::path target = r.f.destination() / "en-US/phone-01-home.png";
    fs::remove(target);
    // fs::exists follows links and would say that nothing lies here, so a writer relying on it
    // would meet the link only when the name turned out to be taken.
    fs::create_symlink(r.f.root / "nowhere.png", target);
    ExportWriter{}.write(r.next, r.f.destination(), {});
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(visible(r.f.destination()), r.after());
}

// Where the earlier export's picture was, the user may have put a folder of
// their own (or anything else that isn't a file): the export never moves or
// removes it. At a path it no longer writes it is left and named; at one it
// writes, the export is refused before anything changes.
TEST(ExportWriterTest, SomethingThatIsntAFileAtAMarkerPathIsLeftAlone) {
    // The fifo flag puts a named pipe at the path instead of a folder, and refused says whether
    // the path is one that the next export writes.
    struct Case {
        std::string path;
        bool fifo;
        bool refused;
    };
    // The list frames are left over from the first export and are no longer written, so those two
    // exports succeed. The home frame is written again, which makes the third a refusal.
    for (const Case& c : {Case{"en-US/phone-02-list.png", false, false}, Case{"de-DE/pad-02-list.png", true, false},
                          Case{"en-US/phone-01-home.png", false, true}}) {
        SCOPED_TRACE(c.path);
        Replacing r;
        const fs::path at = r.f.destination() / c.path;
        fs::remove(at);
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        } else {
            // Writing a file beneath the path creates a folder that bears the picture's name.
            put(at / "notes.txt", "mine");
        }
        if (c.refused) {
            // A new snapshot is needed, because r.before still shows the picture that was just
            // taken away.
            const auto old = visible(r.f.destination());
            EXPECT_EQ(errorText([&] { ExportWriter{}.write(r.next, r.f.destination(), {}); }),
                      "Export stopped; nothing was written:\n  - " + r.f.destination().string() +
                          " has something that isn't a file where these go: " + c.path +
                          ". Move it away and export again.");
            EXPECT_EQ(visible(r.f.destination()), old);
            EXPECT_FALSE(stagingLeft(r.f.destination()));
        } else {
            const auto summary = ExportWriter{}.write(r.next, r.f.destination(), {});
            EXPECT_EQ(summary.kept, std::vector<std::string>{c.path});
            // Four list frames are left over. One path is blocked and goes into kept, so three are
            // removed, and the blocked one must not be in both lists.
            EXPECT_EQ(summary.removed.size(), 3u);
            EXPECT_EQ(std::count(summary.removed.begin(), summary.removed.end(), c.path), 0);
        }
        if (c.fifo) {
            // The pipe is judged by its type alone, as opening one for reading would wait for a
            // writer.
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at)));
        } else {
            EXPECT_EQ(tree(at), (std::map<std::string, QByteArray>{{"notes.txt", "mine"}}));
        }
    }
}

// Each file operation in turn fails once, and then from there on: the
// destination is as before, a staging folder stays only with the sentence
// that says so, and the next export finishes the job.
TEST(ExportWriterTest, AFailureAtEveryOperationLeavesTheFolderWhole) {
    enum class Op { copy, move, removeJournal, journal, marker };
    struct Case {
        Op op;
        // Calls are counted from 1.
        int at;
        bool onwards;
    };
    std::vector<Case> cases;
    // There is one copy for each of the four items.
    for (int n = 1; n <= 4; ++n) cases.push_back({Op::copy, n, false});
    // The eight old pictures go aside and the four new ones go into place, which makes twelve
    // moves. If a set of this test changes in size, these bounds have to follow.
    for (int n = 1; n <= 12; ++n) cases.push_back({Op::move, n, false});
    // Failing at move 1, 4, 7 or 10 and at each one after it also breaks the moves by which the
    // writer would put things back.
    for (int n = 1; n <= 12; n += 3) cases.push_back({Op::move, n, true});
    cases.push_back({Op::removeJournal, 1, false});
    cases.push_back({Op::journal, 1, false});
    cases.push_back({Op::marker, 1, false});

    for (const Case& c : cases) {
        const std::string name =
            std::to_string(static_cast<int>(c.op)) + "@" + std::to_string(c.at) + (c.onwards ? "+" : "");
        Replacing r;
        ExportWriter writer;
        int calls = 0;
        // Each call counts, including those of an undo. With at = 4 the fourth call fails alone,
        // or, with onwards, the fourth and all that come later.
        const auto fails = [&] {
            ++calls;
            return c.onwards ? calls >= c.at : calls == c.at;
        };
        const auto injected = std::runtime_error("injected");
        if (c.op == Op::copy) {
            writer.copy = [&](const fs::path& a, const fs::path& b) {
                if (fails()) throw injected;
                ExportWriter::copyFile(a, b);
            };
        } else if (c.op == Op::move) {
            writer.move = [&](const fs::path& a, const fs::path& b) {
                if (fails()) throw injected;
                ExportWriter::moveItem(a, b);
            };
        } else if (c.op == Op::removeJournal) {
            // The journal is removed only when a swap is undone.
            int moves = 0;
            // The counter is copied into a mutable lambda because the local variable ends with
            // this block, before write() runs. A reference would be left dangling.
            writer.move = [moves](const fs::path& a, const fs::path& b) mutable {
                // Five moves have been made when the sixth fails, so there is something to undo.
                // The undo's own moves work, and it then meets the removal of the journal, which
                // fails.
                if (++moves == 6) throw std::runtime_error("injected");
                ExportWriter::moveItem(a, b);
            };
            writer.removeJournal = [&](const fs::path&) { throw injected; };
        } else {
            const std::string at = c.op == Op::journal ? "journal" : "marker";
            // The step's name is captured by value, since it ends with this block; injected lives
            // until the write is over, so a reference is enough.
            writer.checkpoint = [&, at](std::string_view step) {
                if (step == at) throw injected;
            };
        }
        const std::string text = errorText([&] { writer.write(r.next, r.f.destination(), {}); });
        ASSERT_FALSE(text.empty()) << name;
        const bool kept = text.find("couldn't be put back") != std::string::npos;
        // Kept only where the undo itself could not finish; otherwise nothing changed.
        if (!kept) {
            EXPECT_EQ(visible(r.f.destination()), r.before) << name << ": " << text;
        }
        // When the very first move fails there is nothing to put back, so that case leaves no
        // staging folder even with onwards. From move 4 on, pictures have been moved already and
        // the undo needs the operation that keeps failing.
        if (c.op == Op::removeJournal || (c.onwards && c.at > 1)) {
            EXPECT_TRUE(kept) << name << ": " << text;
        }
        EXPECT_EQ(stagingLeft(r.f.destination()), kept) << name << ": " << text;

        const auto summary = ExportWriter{}.write(r.next, r.f.destination(), {});
        EXPECT_EQ(visible(r.f.destination()), r.after()) << name;
        EXPECT_FALSE(stagingLeft(r.f.destination())) << name;
        // Four removed files again, as in an undisturbed export, show that the old pictures were
        // all back in place before the new ones went in.
        EXPECT_EQ(summary.removed.size(), 4u) << name;
    }
}

// Run by the test below in a process of its own, which it kills at one move.
TEST(ExportChild, KilledAtAMove) {
    const QByteArray root = qgetenv("VELTRIX_EXPORT_CHILD_ROOT");
    // In an ordinary run of all tests the variable isn't set, and the test skips itself instead of
    // killing the whole run.
    if (root.isEmpty()) GTEST_SKIP() << "run by AnExportKilledAtEveryMoveIsFinishedOrUndone";
    // toInt gives 0 for a missing or unreadable number. The count below starts at 1, so in that
    // case no move is killed.
    const int at = qgetenv("VELTRIX_EXPORT_CHILD_MOVE").toInt();
    // Works on the parent's folder, where the first export already lies and where the parent looks
    // afterwards.
    ExportFixture f{fs::path(root.toStdString())};
    ExportWriter writer;
    int moves = 0;
    writer.move = [&](const fs::path& a, const fs::path& b) {
        // SIGKILL can't be caught, so no undo and no destructor runs. It strikes before the move:
        // with at = 3 two moves are done and the third isn't.
        if (++moves == at) ::raise(SIGKILL);
        ExportWriter::moveItem(a, b);
    };
    Items next;
    for (const auto& item : f.items(Appearance::dark)) {
        if (item.frame == "home") next.push_back(item);
    }
    writer.write(next, f.destination(), {});
}

TEST(ExportWriterTest, AnExportKilledAtEveryMoveIsFinishedOrUndone) {
    for (int at = 1; at <= 12; ++at) {
        Replacing r;
        QProcess child;
        // The child gets the whole environment of this process with the two variables added,
        // because setProcessEnvironment replaces what it would otherwise inherit.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRIX_EXPORT_CHILD_ROOT", QString::fromStdString(r.f.root.string()));
        environment.insert("VELTRIX_EXPORT_CHILD_MOVE", QString::number(at));
        child.setProcessEnvironment(environment);
        // /proc/self/exe leads to the running test program, so the child is the same program and
        // the filter picks its one test. This needs a system with /proc.
        child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                    {"--gtest_filter=ExportChild.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Qt reports a process ended by a signal as a crash. A child that skipped its test or came
        // through the export would exit normally, so this also proves that the move was reached.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << at;
        EXPECT_TRUE(stagingLeft(r.f.destination())) << at;

        // Recovery alone puts the old export back whole.
        EXPECT_EQ(recoveredAlone(r.next, r.f.destination()), "") << at;
        // All twelve kills end in the old export and never in a mix, as the new marker isn't in
        // place while pictures are still being moved.
        EXPECT_EQ(visible(r.f.destination()), r.before) << at;
        EXPECT_FALSE(stagingLeft(r.f.destination())) << at;
        ExportWriter{}.write(r.next, r.f.destination(), {});
        EXPECT_EQ(visible(r.f.destination()), r.after()) << at;
    }
}

// The states an interrupted export can leave, and what the next export's
// recovery makes of each.
TEST(ExportRecoveryTest, States) {
    const ExportFixture f;
    const Items items = f.items();
    const std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // The "not ours" case cuts the first digit off this UUID and adds a 0. The length stays the
    // same but the hyphens move by one place, and a folder of that name must be left alone.
    const std::string staging = ".lumeno-export-" + uuid;
    // The files to lay out, and the files that must be there after recovery alone. What a case
    // doesn't expect has to be gone.
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;  // "->" starts a link target
        std::map<std::string, std::string> expected;
        // Filled only where something new lies at a path that should get its old picture back.
        // Recovery then overwrites neither, keeps the staging folder and says where the old
        // picture is.
        std::string error;
    };
    const std::string marker = R"({"files":["en-US\/a.png"],"id":"M"})";
    // What lies in staging tells how far the export came. With new/ and no journal nothing was
    // swapped, so staging just goes. If the journal's id differs from the marker's, the swap is
    // undone: a.png returns from previous/, and b.png, which the journal lists and new/ no longer
    // holds, is removed. If the ids are equal the swap had finished, and the old a.png is dropped.
    const std::vector<Case> cases{
        {"copying",
         {{".lumeno-export.json", marker}, {"en-US/a.png", "old"}, {staging + "/new/en-US/a.png", "new"}},
         {{".lumeno-export.json", marker}, {"en-US/a.png", "old"}},
         ""},
        {"mid-swap",
         {{".lumeno-export.json", marker},
          {"en-US/b.png", "placed"},
          {staging + "/journal.json", R"({"id":"J","files":["en-US/a.png","en-US/b.png","de-DE/c.png"]})"},
          {staging + "/new/de-DE/c.png", "waiting"},
          {staging + "/previous/en-US/a.png", "old"}},
         {{".lumeno-export.json", marker}, {"en-US/a.png", "old"}},
         ""},
        {"after the marker",
         {{".lumeno-export.json", R"({"files":["en-US/b.png"],"id":"J"})"},
          {"en-US/b.png", "new"},
          {staging + "/journal.json", R"({"id":"J","files":["en-US/b.png"]})"},
          {staging + "/previous/en-US/a.png", "old"}},
         {{".lumeno-export.json", R"({"files":["en-US/b.png"],"id":"J"})"}, {"en-US/b.png", "new"}},
         ""},
        {"undo left files",
         {{staging + "/previous/en-US/a.png", "old"},
          {staging + "/previous/en-US/l.png", "->nowhere"},
          {"elsewhere/x.png", "theirs"},
          {staging + "/previous/en-US/d", "->elsewhere"}},
         {{"en-US/a.png", "old"}, {"elsewhere/x.png", "theirs"}},
         ""},
        {"not put back",
         {{"en-US/a.png", "taken"}, {staging + "/previous/en-US/a.png", "old"}},
         {{"en-US/a.png", "taken"}, {staging + "/previous/en-US/a.png", "old"}},
         "Export stopped; nothing was written:\n  - An earlier export to this folder was interrupted, and these "
         "couldn't be put back: en-US/a.png. They're in "},
        {"not ours",
         {{".lumeno-export-nope/previous/en-US/a.png", "x"}, {".lumeno-export-" + uuid.substr(1) + "0/x", "y"}},
         {{".lumeno-export-nope/previous/en-US/a.png", "x"}, {".lumeno-export-" + uuid.substr(1) + "0/x", "y"}},
         ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const fs::path root(dir.path().toStdString());
        for (const auto& [path, content] : c.files) {
            if (content.rfind("->", 0) == 0) {
                fs::create_directories((root / path).parent_path());
                // The target is made absolute under this case's root. "->elsewhere" thus leads to
                // the real folder beside staging, whose x.png must survive the recovery, and
                // "->nowhere" leads to nothing.
                fs::create_symlink(root / content.substr(2), root / path);
            } else {
                put(root / path, content);
            }
        }
        const std::string text = recoveredAlone(items, root);
        // Only the start is compared, since the sentence goes on with a path in a temporary folder
        // that differs from run to run.
        EXPECT_EQ(text.substr(0, c.error.size()), c.error) << c.name;
        std::map<std::string, std::string> found;
        for (const auto& [path, content] : tree(root)) {
            // Folder entries end in a slash and are left out, so the cases say nothing about empty
            // folders.
            if (path.back() != '/') found[path] = content.toStdString();
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

// Folders that the earlier export's pictures leave empty go, deepest first.
TEST(ExportRecoveryTest, RemovesEmptyFoldersDeepestFirst) {
    ExportFixture f;
    const fs::path root = f.destination();
    // This list isn't sorted, and the summary is expected to name the removed files in the same
    // order, that of the marker.
    const std::vector<std::string> earlier{"it-IT/iPhone 17 Pro Max/a.png", "it-IT/b.png", "ja-JP/iPad/a.png",
                                           "fr-FR/a.png"};
    for (const std::string& path : earlier) put(root / path, "old");
    // The marker makes this folder an earlier export. Without it the files put here would count as
    // someone else's and the export would be refused.
    put(root / ExportMarker::fileName, ExportMarker{earlier, "M"}.encoded().toStdString());
    put(root / "it-IT/iPhone 17 Pro Max/.DS_Store", "");
    put(root / "ja-JP/keep.png", "x");
    // Only a ".DS_Store" file is litter; a folder of that name is the user's.
    put(root / "fr-FR/.DS_Store/notes.txt", "mine");
    EXPECT_EQ(ExportWriter{}.write(f.items(), root, {}).removed, earlier);
    // The inner folder goes first, along with its .DS_Store, and only then is it-IT empty. In the
    // opposite order it-IT would still hold a folder and stay.
    EXPECT_FALSE(fs::exists(root / "it-IT"));
    // The iPad folder is empty once its picture is removed, while ja-JP above it has to stay for
    // the sake of keep.png.
    EXPECT_FALSE(fs::exists(root / "ja-JP/iPad"));
    EXPECT_TRUE(fs::exists(root / "ja-JP/keep.png"));
    EXPECT_EQ(bytes(root / "fr-FR/.DS_Store/notes.txt"), "mine");
}

}  // namespace
}  // namespace veltrix::exporttest
