/*
 * Moves files into a home Trash that lives under a temporary folder and reads back what arrived
 * there. The fixture points XDG_DATA_HOME at that folder, so it has to exist before the first
 * move. The test then compares the moved file, its info record and the names chosen when one is
 * already in use.
 */
#include "VeltrixKit/Core/Trash.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

QByteArray read(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // The marker tells a file that can't be opened from one that is there but empty.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

struct HomeTrash {
    // Both members are filled before the constructor body changes the variable. qgetenv gives an
    // empty array for unset and for set-but-empty alike, so wasSet is kept to tell them apart.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    fs::path trash = root / "data" / "Trash";
    HomeTrash() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string())); }
    ~HomeTrash() {
        if (wasSet) {
            qputenv("XDG_DATA_HOME", saved);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
};

// The info file records where the item was in the URL form file managers
// read back, and a name the Trash already holds, even as a bare info file,
// is never taken again.
TEST(Trash, RecordsWhereItWasAndNeverTakesANameTwice) {
    HomeTrash t;
    const fs::path item = t.root / "gone";
    std::ofstream(item) << "x";
    // The space, the percent sign and the two-byte é each need escaping, while the slashes stay:
    // "a b%" becomes a%20b%25 and é becomes %C3%A9.
    const fs::path original = t.root / "a b%" / "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(moveToTrashAs(item, "été", original), t.trash / "files" / "été");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(read(t.trash / "files" / "été"), "x");
    const QByteArray info = read(t.trash / "info" / "été.trashinfo");
    const QByteArray expected =
        "[Trash Info]\nPath=" + QByteArray::fromStdString(t.root.string()) + "/a%20b%25/%C3%A9t%C3%A9\n";
    EXPECT_TRUE(info.startsWith(expected)) << info.toStdString();
    // The date differs from run to run, so the check stops at its key.
    EXPECT_TRUE(info.mid(expected.size()).startsWith("DeletionDate=")) << info.toStdString();

    // Nothing named "lone" is under files, yet the info file alone takes the name: the first move
    // gets "lone 2", the second "lone 3".
    std::ofstream(t.trash / "info" / "lone.trashinfo") << "[Trash Info]\n";
    for (const std::string expectedName : {"lone 2", "lone 3"}) {
        // The previous move took the item away, so it is written anew, with the expected name as
        // its content to show which file landed where.
        std::ofstream(item) << expectedName;
        EXPECT_EQ(moveToTrashAs(item, "lone", item), t.trash / "files" / expectedName);
        EXPECT_EQ(read(t.trash / "files" / expectedName), QByteArray::fromStdString(expectedName));
    }
}

}  // namespace
}  // namespace veltrix
