// A project two users share: its lock files take the umask's mode, a user
// who may not write one still takes it, and one who can't take it at all is
// told so.

#include "RecordFixtures.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Records/SetUse.h"

#include <QTemporaryDir>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

using namespace veltrix;
using namespace recordfixtures;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string errorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// Runs `body` in a child process as a user who may write nothing in the
// output folder: as root the child becomes nobody, otherwise the folder,
// its .lumeno and the lock files in it are made read-only first. The child reports what `body` said,
// then keeps what it took until `hold` ends.
class OtherUser {
public:
    OtherUser(const fs::path& root, const std::function<std::string()>& body) : root_(root) {
        ::chmod(root.c_str(), 0755);
        ::chmod((root / ".lumeno").c_str(), 0755);
        if (::geteuid() != 0) {
            std::error_code error;
            for (fs::directory_iterator it(root / ".lumeno", error), end; !error && it != end; it.increment(error))
                ::chmod(it->path().c_str(), 0444);
            ::chmod((root / ".lumeno").c_str(), 0555);
            ::chmod(root.c_str(), 0555);
        }
        if (::pipe(report_) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report_[0]);
            ::close(release_[1]);
            bool ready = ::chdir(root.c_str()) == 0;
            if (ready && ::geteuid() == 0)
                ready = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
            const std::string said = ready ? body() : "couldn't become another user";
            (void)!::write(report_[1], said.data(), said.size());
            ::close(report_[1]);
            char byte = 0;
            while (::read(release_[0], &byte, 1) > 0) {}
            ::_exit(0);
        }
        ::close(report_[1]);
        ::close(release_[0]);
    }
    ~OtherUser() {
        ::close(release_[1]);
        ::close(report_[0]);
        ::waitpid(pid_, nullptr, 0);
        ::chmod(root_.c_str(), 0755);
        ::chmod((root_ / ".lumeno").c_str(), 0755);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // What the child's body said, once it has said it.
    std::string said() {
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(report_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        return text;
    }

private:
    fs::path root_;
    pid_t pid_ = -1;
    int report_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

// Puts the umask back however the test ends.
struct Umask {
    explicit Umask(mode_t mask) : saved(::umask(mask)) {}
    ~Umask() { ::umask(saved); }
    mode_t saved;
};

}  // namespace

TEST(SharedLocks, LockFilesTakeTheModeTheUmaskLeaves) {
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{002, 0664}, {022, 0644}, {077, 0600}}) {
        SCOPED_TRACE(mask);
        QTemporaryDir dir;
        const fs::path root = path(dir.path());
        const Umask umask(mask);
        const int snapshot = CaptureSnapshotAccess::acquire(CaptureSnapshotAccess::lockFile("s", root), LOCK_SH);
        CaptureSnapshotAccess::release(snapshot);
        { const ManifestLock manifest(root, "s"); }
        for (const SetUse::Work work : {SetUse::Work::rendering, SetUse::Work::exporting}) {
            const SetUse use = SetUse::reading(work, "s", root);
        }
        for (const fs::path& file : {CaptureSnapshotAccess::lockFile("s", root), ManifestLock::lockFile(root, "s"),
                                     SetUse::lockFile(SetUse::Work::rendering, "s", root),
                                     SetUse::lockFile(SetUse::Work::exporting, "s", root)}) {
            EXPECT_EQ(modeOf(file), mode) << file;
        }
    }
}

// Another user's lock file, made under a umask that left it theirs, is
// opened for reading and still takes the shared lock: a rename is then
// refused as it is for this user's own render.
TEST(SharedLocks, ALockFileThisUserMayNotWriteStillTakesASharedLock) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path()) / "captures";
    fs::create_directories(root);
    {
        const Umask umask(022);
        const SetUse made = SetUse::reading(SetUse::Work::rendering, "s", root);
    }
    OtherUser other(root, [] {
        try {
            // Its own render, from inside the output folder.
            static SetUse held;
            held = SetUse::reading(SetUse::Work::rendering, "s", ".");
            return std::string("held");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    });
    ASSERT_EQ(other.said(), "held");
    EXPECT_EQ(errorOf([&] { SetUse::moving("s", root); }),
              "s is being rendered, by a render in Terminal or another window. Save once it's finished.");
}

// A user who can't make the lock file at all is told so, naming the work and the file.
TEST(SharedLocks, ALockThatCantBeTakenIsRefusedWithASentence) {
    QTemporaryDir dir;
    const fs::path root = path(dir.path()) / "captures";
    fs::create_directories(root / ".lumeno");
    std::string said;
    {
        OtherUser other(root, [] {
            std::string text;
            for (const SetUse::Work work : {SetUse::Work::rendering, SetUse::Work::exporting})
                text += errorOf([&] { SetUse::reading(work, "s", "."); }) + "\n";
            return text;
        });
        said = other.said();
    }
    const std::string why =
        ": the lock ./.lumeno/in-use-%-s.lock that keeps its captures in place meanwhile "
        "couldn't be taken (permission denied)";
    auto named = [&](const std::string& kind) {
        std::string text = why;
        text.replace(text.find('%'), 1, kind);
        return text;
    };
    EXPECT_EQ(said, "Render failed: s can't be rendered" + named("render") +
                        ".\nExport stopped; nothing was written:\n  - s can't be exported" + named("export") + "\n");

    // A linked .lumeno is refused the same way, with its own reason.
    fs::remove(root / ".lumeno");
    fs::create_directory_symlink(path(dir.path()), root / ".lumeno");
    EXPECT_EQ(errorOf([&] { SetUse::reading(SetUse::Work::rendering, "s", root); }),
              "Render failed: s can't be rendered: the lock " +
                  SetUse::lockFile(SetUse::Work::rendering, "s", root).string() +
                  " that keeps its captures in place meanwhile couldn't be taken (.lumeno is a symbolic link).");
}
