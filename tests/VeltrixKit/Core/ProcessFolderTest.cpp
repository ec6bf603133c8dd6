#include "VeltrixKit/Core/ProcessFolder.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* uuidA = "0F3E6C1A-5B2D-4E8F-9A71-C3D2B1A09E88";
constexpr const char* uuidB = "7A2B9C4D-1E6F-4A3B-8C5D-9E0F1A2B3C4D";

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A lock on a folder, as a living run holds its own; in this process or
// another PID namespace's, the lock is what says the folder is in use.
struct Held {
    int descriptor;
    explicit Held(const fs::path& folder) : descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(descriptor, LOCK_SH), 0);
    }
    ~Held() { ::close(descriptor); }
};

// Only a folder of exactly the form it makes, that no one holds, goes; what
// merely starts the same (notes, another prefix, an old pid-named folder, a
// file) stays, as does a held folder whatever process number it carries.
TEST(ProcessFolder, SweepsOnlyItsOwnUnheldFoldersAndRemovesItsOwnWhenItGoes) {
    QTemporaryDir dir;
    const fs::path parent = dir.path().toStdString();
    const std::string abandoned = std::string("veltrix-") + uuidA;
    const std::string held = std::string("veltrix-") + uuidB;
    const std::set<std::string> kept{held,
                                     "veltrix-4242",
                                     "veltrix-77777.bak",
                                     std::string("veltrix-pose-") + uuidA,
                                     std::string("veltrix-1.") + uuidA,
                                     std::string("veltrix-") + "0f3e6c1a-5b2d-4e8f-9a71-c3d2b1a09e88",
                                     "veltrix-notes"};
    for (const std::string& name : kept) {
        if (name.ends_with(".bak")) {
            std::ofstream(parent / name) << "x";
        } else {
            fs::create_directory(parent / name);
            std::ofstream(parent / name / "notes.txt") << "notes";
        }
    }
    fs::create_directory(parent / abandoned);
    std::ofstream(parent / abandoned / "settle-1.png") << "x";
    const Held holder(parent / held);

    fs::path made;
    {
        const ProcessFolder folder(parent, "veltrix-");
        made = folder.path();
        EXPECT_EQ(made.parent_path(), parent);
        EXPECT_TRUE(ProcessFolder::isNamed(made.filename().string(), "veltrix-")) << made;
        EXPECT_TRUE(fs::is_directory(made));
        // A second maker sweeps too, and leaves the first, which is held.
        const ProcessFolder second(parent, "veltrix-");
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_NE(second.path(), made);
        std::set<std::string> during = kept;
        during.insert({made.filename().string(), second.path().filename().string()});
        EXPECT_EQ(namesIn(parent), during);
    }
    EXPECT_EQ(namesIn(parent), kept);
    EXPECT_TRUE(fs::exists(parent / "veltrix-4242" / "notes.txt"));
}

// A TMPDIR that names no folder is named, with the folder, in the sentence.
TEST(ProcessFolder, ATemporaryFolderThatIsNotThereIsNamed) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("TMPDIR");
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const std::string missing = dir.path().toStdString() + "/gone";
    qputenv("TMPDIR", QByteArray::fromStdString(missing));
    std::string said;
    try {
        temporaryFolder();
    } catch (const std::runtime_error& error) {
        said = error.what();
    }
    qputenv("TMPDIR", QByteArray::fromStdString(dir.path().toStdString()));
    const fs::path there = temporaryFolder();
    if (wasSet)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(said, "TMPDIR names the folder " + missing +
                        ", which isn't there: make it, or point TMPDIR at a folder that is.");
    EXPECT_EQ(there, fs::path(dir.path().toStdString()));
}

}  // namespace
}  // namespace veltrix
