/*
 * Checks which names dragged captures get and which files a drag hands over. dragName and
 * safeFileName are tested on plain strings, without a grid. The folder tests then follow the path
 * of a drag: cells go through draggedCaptures and come out as a picture with a long name,
 * DragFolders turns those into files on disk, and dragData wraps the paths as mime data. The
 * parent folder is made before a DragFolders is constructed over it.
 */
#include "VeltrixUI/CaptureGrid/CaptureDrag.h"

#include "tests/VeltrixUI/CaptureGrid/FacesGrid.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

TEST(CaptureDragNames, OneSelectedKeepsItsOwnNameSeveralTellTheVariant) {
    Cell cell;
    cell.locale = "de-DE";
    cell.deviceKey = "iphone-6.9";
    cell.appearance = veltrix::Appearance::dark;
    const fs::path picture = "/out/app-store/de-DE/iphone-6.9/dark/01-home.png";
    EXPECT_EQ(dragName(picture, cell, 0), "01-home.png");
    EXPECT_EQ(dragName(picture, cell, 1), "01-home.png");
    EXPECT_EQ(dragName(picture, cell, 2), "de-DE-iphone-6.9-dark-01-home.png");
    cell.appearance = veltrix::Appearance::light;
    EXPECT_EQ(dragName(picture, cell, 3), "de-DE-iphone-6.9-light-01-home.png");
    // The slashes become hyphens, which gives ..-x-y, and then the leading dots go, so the locale
    // can neither climb out of a folder nor hide the file.
    cell.locale = "../x/y";
    EXPECT_EQ(dragName(picture, cell, 2), "-x-y-iphone-6.9-light-01-home.png");
}

TEST(CaptureDragNames, EveryNameIsOneSafeFileName) {
    // 300 letters and .png make 304 bytes; the limit of 255 keeps the four of the extension and
    // cuts the stem to 251. 254 letters and an é of two bytes are cut at the same 251, before the
    // é.
    const std::string longStem(300, 'a');
    const std::vector<std::pair<std::string, std::string>> cases{
        {"01-home.png", "01-home.png"},
        {"a/b\\c.png", "a-b-c.png"},
        {"..", "capture.png"},
        {".", "capture.png"},
        {"", "capture.png"},
        {"..hidden.png", "hidden.png"},
        {std::string("tab\there\nnul") + '\0' + ".png", std::string("tab-here-nul-.png")},
        {longStem + ".png", std::string(251, 'a') + ".png"},
        {std::string(254, 'a') + "\u00E9.png", std::string(251, 'a') + ".png"},
    };
    for (const auto& [text, name] : cases) {
        const std::string made = safeFileName(text);
        EXPECT_EQ(made, name);
        EXPECT_LE(made.size(), 255u);
        EXPECT_EQ(made.find('/'), std::string::npos);
    }
    // A cut never splits a character.
    const std::string cut = safeFileName(std::string(250, 'a') + "\u00E9\u00E9\u00E9\u00E9");
    // 250 bytes and four characters of two bytes make 258. Two of them fit, at 254; the third
    // would end at 256, so the cut falls one byte short of the limit.
    EXPECT_EQ(cut, std::string(250, 'a') + "\u00E9\u00E9");
}

class CaptureDragFolders : public FacesGridFixture {
protected:
    fs::path parent() const { return folder() / "tmp"; }
    // A hard link shares its inode with the picture while a copy has one of its own, so equal
    // numbers prove a link. A path that does not exist gives the 0 of the zeroed struct.
    static ino_t inode(const fs::path& file) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_ino;
    }
};

TEST_F(CaptureDragFolders, OneTileDragsItsOwnFileSeveralDragLinksUnderLongNames) {
    fs::create_directories(parent());
    captured("en-US");
    captured("de-DE");
    const auto captures = draggedCaptures(*roles, {*roles->cell(id("en-US")), *roles->cell(id("de-DE"))});
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].longName, "en-US-phone-light-01-home.png");

    // Declared outside the block, so that the paths can still be checked after the folders are
    // destroyed.
    std::vector<fs::path> made;
    {
        DragFolders folders(parent());
        EXPECT_EQ(folders.files({captures[0]}, 1), std::vector<fs::path>{output() / "a/en-US/phone/light/01-home.png"});
        const auto first = folders.files(captures, 2);
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].filename(), "en-US-phone-light-01-home.png");
        EXPECT_EQ(first[1].filename(), "de-DE-phone-light-01-home.png");
        EXPECT_EQ(first[0].parent_path(), first[1].parent_path());
        EXPECT_EQ(inode(first[0]), inode(captures[0].picture));  // a link, not a copy
        const auto second = folders.files(captures, 2);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_NE(second[0].parent_path(), first[0].parent_path());  // a folder per drag
        EXPECT_TRUE(fs::exists(first[0]));                           // earlier drags stay
        // Two levels up from a link is the folder that holds the folders of the single drags.
        EXPECT_EQ(fs::status(first[0].parent_path().parent_path()).permissions() & fs::perms::others_all,
                  fs::perms::none);

        const auto data = dragData(first);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->urls().size(), 2);
        EXPECT_FALSE(data->hasImage());
        EXPECT_FALSE(dragData({}));
        made = first;
    }
    EXPECT_FALSE(fs::exists(made[0].parent_path()));  // gone with the folders, at quit
    // Removing a hard link takes away one name of the file; the picture's own name keeps its data.
    EXPECT_TRUE(fs::exists(captures[0].picture));
}

TEST_F(CaptureDragFolders, SameNamesInOneDragDoNotOverwriteEachOther) {
    fs::create_directories(parent());
    const fs::path a = picture("a/one.png", "a");
    const fs::path b = picture("b/one.png", "b");
    DragFolders folders(parent());
    // The third picture does not exist, so it is left out and the other two still come through.
    // The second one.png gets a number before its extension.
    const auto files = folders.files({{a, "one.png"}, {b, "one.png"}, {output() / "gone.png", "gone.png"}}, 3);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename(), "one.png");
    EXPECT_EQ(files[1].filename(), "one 2.png");
}

TEST_F(CaptureDragFolders, TilesWithoutAPictureInsideTheOutputFolderTakeNoPart) {
    hostileRecords();
    record(id("en-US", "list"), CellState::Status::captured, "a/never-written.png");
    const auto cells = roles->cells();
    EXPECT_TRUE(draggedCaptures(*roles, cells).empty());

    // The cells were copied before this record landed, and still the capture is found:
    // draggedCaptures looks at the records when it is called.
    captured("fr-FR", "list");
    const auto captures = draggedCaptures(*roles, cells);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].picture, output() / "a/fr-FR/phone/light/02-list.png");
}

}  // namespace
}  // namespace veltrix::ui::testing
