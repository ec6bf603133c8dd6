#include "VeltrixKit/Core/FileErrorText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

// The library's errors, as the calls that make them throw them, in one sentence each.
TEST(FileErrorText, SaysWhatCouldNotBeDoneAndWhyInWords) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    std::ofstream(root / "file") << "x";
    fs::create_directories(root / "full" / "inside");
    fs::create_directories(root / "moving");
    const auto sentence = [](const auto& call) {
        try {
            call();
        } catch (const fs::filesystem_error& error) {
            return fileErrorSentence(error);
        }
        return std::string("no error");
    };
    EXPECT_EQ(sentence([&] { fs::create_directories(root / "file" / "shots"); }),
              "Couldn't make the folder " + (root / "file" / "shots").string() + ": " + (root / "file").string() +
                  " is a file, not a folder.");
    EXPECT_EQ(sentence([&] { fs::create_directories(root / "file"); }),
              "Couldn't make the folder " + (root / "file").string() + ": a file has that name.");
    EXPECT_EQ(sentence([&] { fs::rename(root / "moving", root / "full"); }),
              "Couldn't move " + (root / "moving").string() + " to " + (root / "full").string() + ": " +
                  (root / "full").string() + " is already there.");
    EXPECT_EQ(sentence([&] { fs::copy_file(root / "none", root / "copy"); }),
              "Couldn't copy " + (root / "none").string() + " to " + (root / "copy").string() +
                  ": no such file or directory.");
}

}  // namespace
}  // namespace veltrix
