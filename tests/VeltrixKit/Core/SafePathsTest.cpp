/*
 * Runs the path checks, quiet removal, file opening and folder locks against real items in
 * temporary folders. The tests that touch paths on disk build a Hostile tree and walk tables of
 * names below it with the expected answers. The lock tests rely on flock tying a lock to an open
 * file description, so several holders within one process conflict just as separate processes
 * would. Two of them also compare the number of open descriptors before and after, so their locks
 * must be gone before the second count.
 */
#include "VeltrixKit/Core/SafePaths.h"

#include "VeltrixKit/Core/Cancellation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, because an ofstream creates a file but no folders. The stream is
// a temporary, so it is flushed and closed by the end of its statement and the text is on file
// when put returns.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A folder with a link at the first, a middle and the last piece of a path,
// a dangling link, a FIFO and plain files.
struct Hostile {
    // Declared before root, since members are initialised in this order and root reads the
    // folder's path. Its destructor removes the tree, so paths into it are good only while the
    // Hostile lives.
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    Hostile() {
        fs::create_directories(root / "real" / "b");
        put(root / "real" / "b" / "c.png", "outside");
        // One file now has three names: real/b/c.png directly, a/b/c.png through a link at the
        // first piece, and m/l/b/c.png through a link at the middle one.
        fs::create_directory_symlink(root / "real", root / "a");
        fs::create_directories(root / "m");
        fs::create_directory_symlink(root / "real", root / "m" / "l");
        put(root / "x" / "c.png", "x");
        fs::create_symlink(root / "x" / "c.png", root / "x" / "link.png");
        fs::create_symlink(root / "nowhere", root / "dangling");
        // An ASSERT macro returns from its function and can't be used in a constructor, so a
        // failed mkfifo is recorded and the test goes on.
        if (::mkfifo((root / "fifo").c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    }
};

// Both rules judge the text alone, piece by piece, without resolving it: a/../b.png is refused
// though it would end up inside the folder, and ..a/b.. passes because no piece is exactly two
// dots.
TEST(SafePaths, WhatLeavesAFolderOnPaper) {
    struct Case {
        std::string relative;
        bool strict;   // refused when "." and empty pieces are refused
        bool skipped;  // refused when they are skipped
    };
    const Case cases[] = {
        {"en-US/b.png", false, false},
        {"a/.hidden", false, false},
        {"..a/b..", false, false},
        {"", true, false},
        {".", true, false},
        {"./b.png", true, false},
        {"a//b.png", true, false},
        {"a/", true, false},
        {"a/./b.png", true, false},
        {"..", true, true},
        {"a/../b.png", true, true},
        {"a/..", true, true},
        {"/b.png", true, true},
        {"/", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const std::optional<std::string> why = whyPathLeaves(c.relative);
        EXPECT_EQ(why.has_value(), c.strict);
        if (why) {
            EXPECT_FALSE(why->empty());
        }
        // The lenient rule drops "." and empty pieces, so a//b.png stays below here while
        // whyPathLeaves refuses it. A leading slash is refused by both, although it too yields an
        // empty first piece.
        EXPECT_EQ(!staysBelow(c.relative, DotPieces::skip), c.skipped);
    }
    EXPECT_EQ(whyPathLeaves("a/../b"), "it has a \"..\" piece");
    EXPECT_EQ(whyPathLeaves("/b"), "it is absolute");
    // Empty pieces are kept, the one after a trailing slash included, so a//b/ gives four pieces
    // and a strict caller can see them.
    EXPECT_EQ(pathPieces("a//b/"), (std::vector<std::string_view>{"a", "", "b", ""}));
}

TEST(SafePaths, NoLinkAtAnyPieceOnDisk) {
    Hostile h;
    struct Case {
        std::string relative;
        LastPiece last;
        bool allowed;
        std::string link;  // below the root, when a link refuses it
    };
    // LastPiece::linkItself excuses a link at the last piece alone: x/link.png passes with it,
    // while a/b/c.png is still refused at a. Missing pieces are no reason to refuse. An absolute
    // path is refused even when it points inside the root.
    const Case cases[] = {
        {"x/c.png", LastPiece::noLink, true, ""},
        {"missing/b/c.png", LastPiece::noLink, true, ""},
        {"x/c.png/below", LastPiece::noLink, true, ""},  // a file where a folder would be
        {"x/new.png", LastPiece::noLink, true, ""},
        {"a/b/c.png", LastPiece::noLink, false, "a"},
        {"a/b/c.png", LastPiece::linkItself, false, "a"},
        {"m/l/b/c.png", LastPiece::noLink, false, "m/l"},
        {"x/link.png", LastPiece::noLink, false, "x/link.png"},
        {"x/link.png", LastPiece::linkItself, true, ""},
        {"dangling", LastPiece::noLink, false, "dangling"},
        {"dangling", LastPiece::linkItself, true, ""},
        {"a", LastPiece::linkItself, true, ""},
        {"../x/c.png", LastPiece::noLink, false, ""},
        {"x/./c.png", LastPiece::noLink, false, ""},
        {(h.root / "x/c.png").string(), LastPiece::noLink, false, ""},
        {"", LastPiece::noLink, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative + (c.last == LastPiece::noLink ? "" : " (link itself)"));
        const PathBelow checked = checkPathBelow(h.root, c.relative, c.last);
        EXPECT_EQ(static_cast<bool>(checked), c.allowed);
        EXPECT_EQ(pathBelow(h.root, c.relative, c.last).has_value(), c.allowed);
        // The link is reported as a path from the root down to the first link met, so m/l/b/c.png
        // gives m/l. A path refused for its text, such as x/./c.png, reports none.
        EXPECT_EQ(checked.link, c.link.empty() ? std::nullopt : std::optional<fs::path>(h.root / c.link));
        if (c.allowed) {
            EXPECT_EQ(checked.path, h.root / c.relative);
            EXPECT_TRUE(checked.refusal.empty());
        } else {
            EXPECT_EQ(checked.refusal.back(), '.') << checked.refusal;
            if (!c.link.empty()) {
                EXPECT_NE(checked.refusal.find((h.root / c.link).string()), std::string::npos);
            }
        }
    }
    // The root is the caller's: reaching it through a link is theirs to choose.
    fs::create_directory_symlink(h.root / "x", h.root / "linkedRoot");
    EXPECT_TRUE(pathBelow(h.root / "linkedRoot", "c.png"));
    // Also a root checked before, whose path has become a link since.
    fs::create_directories(h.root / "moved" / "inner");
    // Passes while moved is still a real folder. The same root must pass again after it has been
    // renamed and a link put in its place, so an earlier answer can't be held against it.
    EXPECT_TRUE(pathBelow(h.root / "moved", "inner/c.png"));
    fs::rename(h.root / "moved", h.root / "movedAway");
    fs::create_directory_symlink(h.root / "movedAway", h.root / "moved");
    EXPECT_TRUE(pathBelow(h.root / "moved", "inner/c.png"));
    fs::create_directory_symlink(h.root / "x", h.root / "movedAway" / "through");
    // The excuse covers the root alone: a link below it is still refused. It is named by the path
    // the caller gave, through moved, and not by the resolved one through movedAway.
    EXPECT_EQ(checkPathBelow(h.root / "moved", "through/c.png").link, h.root / "moved" / "through");
}

TEST(SafePaths, ManyPathsBelowOneRootKeepTheSameRule) {
    Hostile h;
    put(h.root / "x" / "gone.png", "soon");
    using Place = PathsBelow::Place;
    // One PathsBelow answers the whole table, so what it learnt from one path must not change the
    // answer for a later one.
    PathsBelow below(h.root);
    // Asked once while the file is there and again in the table after its removal, where the
    // answer must turn to absent. A remembered "present" would fail that case.
    EXPECT_EQ(below.of("x/gone.png"), Place::present);
    fs::remove(h.root / "x" / "gone.png");
    struct Case {
        std::string relative;
        // Passed as the second argument of of(). The two cases with false ask about names that
        // don't exist: a/new.png must still be outside because of the link at a, and x/new.png is
        // absent.
        bool look;
        Place place;
    };
    // A link as the last piece counts as outside here, whether its target exists, as for
    // x/link.png, or not, as for dangling.
    const Case cases[] = {
        {"x/c.png", true, Place::present},      {"x/gone.png", true, Place::absent},
        {"missing/c.png", true, Place::absent}, {"x/link.png", true, Place::outside},
        {"a/b/c.png", true, Place::outside},    {"m/l/b/c.png", true, Place::outside},
        {"dangling", true, Place::outside},     {"x/./c.png", true, Place::outside},
        {"x//c.png", true, Place::outside},     {"../x/c.png", true, Place::outside},
        {"/x/c.png", true, Place::outside},     {"", true, Place::outside},
        {"a/new.png", false, Place::outside},   {"x/new.png", false, Place::absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(below.of(c.relative, c.look), c.place);
    }
}

TEST(SafePaths, WhatIsThereIsJudgedOnTheItemItself) {
    Hostile h;
    struct Case {
        std::string name;
        bool exists;
        bool fileOrLink;
    };
    // dangling must exist, although fs::exists would follow the link and say no. The FIFO and the
    // folder x exist too, but are neither a file nor a link.
    for (const Case& c : {Case{"x/c.png", true, true}, Case{"x/link.png", true, true}, Case{"dangling", true, true},
                          Case{"x", true, false}, Case{"fifo", true, false}, Case{"none", false, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entryExists(h.root / c.name), c.exists);
        EXPECT_EQ(isFileOrLink(h.root / c.name), c.fileOrLink);
    }
}

// A link goes itself and what it points to stays; nothing there is no failure.
TEST(SafePaths, RemovesQuietlyWithoutFollowingLinks) {
    struct Case {
        std::string name;
        std::vector<std::string> kept;  // what must still be there after
    };
    // The case m is a real folder holding the link l, so the removal must take l away as an entry
    // without descending into real. Removing none, which isn't there, must simply return.
    const std::vector<Case> cases{
        {"a", {"real/b/c.png"}}, {"x/link.png", {"x/c.png"}}, {"dangling", {}}, {"x", {}}, {"fifo", {}}, {"none", {}},
        {"m", {"real/b/c.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own tree, because a removal changes it and would otherwise decide
        // what later cases find.
        Hostile h;
        removeQuietly(h.root / c.name);
        EXPECT_FALSE(entryExists(h.root / c.name));
        for (const std::string& kept : c.kept) EXPECT_TRUE(entryExists(h.root / kept)) << kept;
        EXPECT_TRUE(entryExists(h.root / "real" / "b" / "c.png"));
    }
}

// Only a regular file opens, and nothing that carries its name can block the open.
TEST(SafePaths, OnlyARegularFileOpensForReading) {
    Hostile h;
    put(h.root / "vanished.png", "soon");
    fs::remove(h.root / "vanished.png");
    struct Case {
        fs::path file;
        ReadableFile::Links links;
        int error;
        std::string reason;
    };
    // An error of 0 stands for a file that opens. The same link opens with Links::follow and gives
    // ELOOP with Links::refuse. A plain blocking open of the FIFO for reading would wait for a
    // writer, so a regression there can hang the test instead of failing it.
    const Case cases[] = {
        {h.root / "x/c.png", ReadableFile::Links::refuse, 0, ""},
        {h.root / "x/link.png", ReadableFile::Links::follow, 0, ""},
        {h.root / "x/link.png", ReadableFile::Links::refuse, ELOOP, "it is a symbolic link"},
        {h.root / "fifo", ReadableFile::Links::refuse, EINVAL, "it isn't a regular file"},
        {"/dev/null", ReadableFile::Links::refuse, EINVAL, "it isn't a regular file"},
        {h.root / "x", ReadableFile::Links::refuse, EISDIR, "it is a folder"},
        {h.root / "vanished.png", ReadableFile::Links::refuse, ENOENT, "no such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        ReadableFile opened(c.file, c.links);
        EXPECT_EQ(opened.isOpen(), c.error == 0);
        EXPECT_EQ(opened.error(), c.error);
        if (c.error != 0) {
            EXPECT_EQ(ReadableFile::reason(c.error), c.reason);
            continue;
        }
        QByteArray bytes;
        EXPECT_TRUE(opened.readAll(bytes));
        // Both cases that open reach x/c.png, one directly and one through the link, so a single
        // expected byte serves them.
        EXPECT_EQ(bytes, "x");
        EXPECT_EQ(opened.size(), 1);
    }
}

TEST(SafePaths, OneWriterHoldsAFolderAtATime) {
    Hostile h;
    const fs::path folder = h.root / "x";
    {
        FolderLock first(folder);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(first.error(), 0);
        // A refused lock has opened the folder but doesn't hold it; busy() tells this apart from a
        // folder that couldn't be opened, for which opened() and busy() are both false.
        const FolderLock second(folder);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.opened());
        EXPECT_TRUE(second.busy());
        // Moved, it is still held, and the moved-from one lets nothing go.
        FolderLock moved(std::move(first));
        EXPECT_TRUE(moved.held());
        EXPECT_FALSE(first.held());
        // Releasing the moved-from lock must leave the folder locked, which the fresh attempt on
        // the next line shows by being busy.
        first.release();
        EXPECT_TRUE(FolderLock(folder).busy());
    }
    EXPECT_TRUE(FolderLock(folder).held());

    // Another process takes the same lock with flock on the folder itself.
    const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a lock left over from the block above fail the assertion at once; without it
    // flock would wait for ever.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(FolderLock(folder).busy());
    ::close(other);
    // Reached through a link, it is the folder that is locked.
    const FolderLock linked(h.root / "a");
    EXPECT_TRUE(linked.held());
    // The link a leads to real, so a lock taken by the real name meets the one taken through the
    // link.
    EXPECT_TRUE(FolderLock(h.root / "real").busy());

    struct Case {
        fs::path folder;
        int error;
    };
    for (const Case& c : {Case{h.root / "none", ENOENT}, Case{h.root / "x/c.png", ENOTDIR}}) {
        SCOPED_TRACE(c.folder.string());
        const FolderLock lock(c.folder);
        EXPECT_FALSE(lock.held());
        EXPECT_FALSE(lock.opened());
        EXPECT_FALSE(lock.busy());
        EXPECT_EQ(lock.error(), c.error);
    }
}

// The descriptors this process has open, to see that a lock let go closes its own.
std::size_t openDescriptors() {
    // The iterator has a descriptor of its own open on /proc/self/fd, which is counted too. It
    // adds the same to each count, so only differences between two calls mean anything.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(SafePaths, AFolderLockKeepsOutWhatItsModeKeepsOut) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    using M = FolderLock::Mode;
    struct Case {
        M held;
        M asked;
        bool shared;  // both hold it at once
    };
    // Two shared holds are the one pair that can coexist. The remaining pairs must leave the
    // second lock refused and busy.
    for (const Case& c : {Case{M::exclusive, M::exclusive, false}, Case{M::exclusive, M::shared, false},
                          Case{M::shared, M::exclusive, false}, Case{M::shared, M::shared, true}}) {
        // The trace prints a digit for each mode, 1 for shared: "01" is an exclusive hold with a
        // shared request.
        SCOPED_TRACE(std::to_string(c.held == M::shared) + std::to_string(c.asked == M::shared));
        const std::size_t before = openDescriptors();
        {
            FolderLock first(folder, c.held);
            ASSERT_TRUE(first.held());
            // tried() works on a descriptor that is already open and takes it over: nothing here
            // closes it, yet the count after the block must match the one before.
            const FolderLock second = FolderLock::tried(::open(folder.c_str(), O_RDONLY | O_CLOEXEC), c.asked);
            EXPECT_EQ(second.held(), c.shared);
            EXPECT_EQ(second.busy(), !c.shared);
            // Refused, its file stays open for the caller to read.
            EXPECT_GE(second.descriptor(), 0);
            // The hold goes with a move; the moved-from one lets nothing go.
            FolderLock moved = std::move(first);
            first.release();
            EXPECT_TRUE(moved.held());
            // Run while moved still holds the lock, so the answer matches the one second got:
            // another share is granted, any other pairing is refused.
            EXPECT_EQ(FolderLock(folder, c.asked).held(), c.shared);
            moved.release();
            // Letting go closes the descriptor as well, and -1 then says there is none.
            EXPECT_EQ(moved.descriptor(), -1);
            // A refused one holds nothing; a shared one still holds its share.
            EXPECT_EQ(FolderLock(folder, M::exclusive).held(), !c.shared);
        }
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_TRUE(FolderLock(folder, M::exclusive).held());
    }

    // Refusing links, a link in the folder's place is not opened; followed, it locks the folder.
    fs::create_directory(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");
    const FolderLock refused(folder / "link", M::shared, FolderLock::Link::refuse);
    EXPECT_FALSE(refused.opened());
    EXPECT_EQ(refused.error(), ENOTDIR);  // the link itself is no folder
    const FolderLock followed(folder / "link", M::shared);
    EXPECT_TRUE(followed.held());
    // A lock without a mode argument conflicts with the shared hold, which shows that following
    // the link locked real itself.
    EXPECT_TRUE(FolderLock(folder / "real").busy());
}

TEST(SafePaths, AWaitedLockTellsEachWaitAndGoesWhenCancelled) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // Each call opens a new file description, which flock treats as a separate holder; a duplicate
    // of one descriptor would share its lock.
    const auto open = [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); };
    const std::size_t before = openDescriptors();
    {
        FolderLock other(folder);
        int told = 0;
        // The callback runs in the waiting thread and lets the other lock go on its second call,
        // so the wait needs no helper thread. The lock is then got after exactly two waits.
        const FolderLock got = FolderLock::waited(open(), FolderLock::Mode::shared, Cancellation(), [&] {
            if (++told == 2) other.release();
        });
        EXPECT_TRUE(got.held());
        EXPECT_EQ(told, 2);

        std::stop_source stop;
        told = 0;
        // got still holds its share, so this exclusive request has to wait. The stop asked for in
        // the first callback must end it with Cancelled before a second one.
        EXPECT_THROW(FolderLock::waited(open(), FolderLock::Mode::exclusive, Cancellation(stop.get_token()),
                                        [&] {
                                            ++told;
                                            stop.request_stop();
                                        }),
                     Cancelled);
        EXPECT_EQ(told, 1);
        // Giving up a wait must not disturb a lock that was already held.
        EXPECT_TRUE(got.held());
    }
    // Covers the descriptor given to the cancelled wait too: it has to be closed although waited()
    // threw and returned no lock.
    EXPECT_EQ(openDescriptors(), before);

    // Any other refusal ends the wait at once, unheld.
    int told = 0;
    // The failed open passes -1 in, and the lock must report the open's ENOENT without telling a
    // single wait.
    const FolderLock missing = FolderLock::waited(::open((folder / "none").c_str(), O_RDONLY | O_CLOEXEC),
                                                  FolderLock::Mode::exclusive, Cancellation(), [&] { ++told; });
    EXPECT_FALSE(missing.held());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace veltrix
