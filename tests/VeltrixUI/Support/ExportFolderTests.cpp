// An export folder read back from real folders made here: both layouts,
// mixed and hand-made folders, what the listing skips, the stepping rules
// of the viewer and the grid, places, and the flow-rows sums.

#include "VeltrixUI/Support/ExportFolder.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary folder of its own, removed with the fixture, and helpers to
// fill it and to turn results into short strings that compare and print well.
class ExportFolderTest : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    // A file that is no picture, unless sized.
    fs::path file(const std::string& relative, QSize size = {}) {
        // Missing parent folders are made on the way, so a relative path such as
        // "en-US/Tall/home-01.png" is enough to build a locale and a device folder.
        const fs::path path = root() / relative;
        fs::create_directories(path.parent_path());
        // Without a size, plain text is written under the picture's name. That is enough for the
        // listing, which goes by names, and serves as an unreadable picture where sizes matter.
        if (size.isEmpty()) {
            std::ofstream(path) << "not a picture";
        } else {
            // One bit per pixel keeps even a 1290 by 2796 picture small. A new QImage has
            // undefined contents, so it is filled before it is saved.
            QImage image(size, QImage::Format_Mono);
            image.fill(0);
            image.save(QString::fromStdString(path.string()), "PNG");
        }
        return path;
    }
    // Names relative to the root, in reading order, grouped "locale/device: a b".
    std::vector<std::string> shape(const ExportFolder& folder) const {
        // Follows the folder's own order of locales, devices and files without sorting, so
        // comparing the lines checks the order too.
        std::vector<std::string> lines;
        for (const auto& locale : folder.locales)
            for (const auto& device : locale.devices) {
                std::string line = locale.name + "/" + device.name + ":";
                for (const auto& f : device.files) line += " " + f.filename().string();
                lines.push_back(line);
            }
        return lines;
    }
    ExportFolder read() const { return ExportFolder::read(root()); }
    // Turns "no such file" into a word, so a step that leads nowhere can stand in the same tables
    // as one that arrives.
    std::string name(const std::optional<fs::path>& f) const {
        return f ? fs::relative(*f, root()).string() : std::string("none");
    }

    QTemporaryDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(ExportFolderTest, ReadsBothLayoutsAndMixedOrHandMadeFolders) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        Lines shape;
        ExportLayout layout;
    };
    // Files in a device folder go by number, so home-2 comes before home-10 and the unnumbered
    // cover last. Loose files are grouped only with their neighbours in name order: "a-05b-x" has
    // no plain number between hyphens, becomes a group of its own between a-01 and a-9, and so
    // splits "a" in two. In the mixed case one device folder with a picture is enough to make the
    // whole export copperleaf.
    const std::vector<Case> cases = {
        {"fastlane layout",
         {"en-US/iphone-6.9-01-home.png", "en-US/iphone-6.9-02-garden.png", "en-US/ipad-13-01-home.png"},
         {"en-US/ipad-13: ipad-13-01-home.png", "en-US/iphone-6.9: iphone-6.9-01-home.png iphone-6.9-02-garden.png"},
         ExportLayout::fastlane},
        {"copperleaf: position order, unnumbered last",
         {"de-DE/Tall/home-10.png", "de-DE/Tall/home-2.png", "de-DE/Tall/cover.png"},
         {"de-DE/Tall: home-2.png home-10.png cover.png"},
         ExportLayout::copperleaf},
        {"mixed: loose groups first, then device folders; one upper-case locale sorts first",
         {"fr-FR/Tall/a-1.png", "fr-FR/phone-01-x.png", "Zz/phone-01-x.png"},
         {"Zz/phone: phone-01-x.png", "fr-FR/phone: phone-01-x.png", "fr-FR/Tall: a-1.png"},
         ExportLayout::copperleaf},
        {"hand-made: a device apart in name order makes two groups, a cover its own",
         {"en/a-01-x.png", "en/a-05b-x.png", "en/a-9-x.png", "en/cover.png"},
         {"en/a: a-01-x.png", "en/a-05b-x: a-05b-x.png", "en/a: a-9-x.png", "en/cover: cover.png"},
         ExportLayout::fastlane},
        {"hidden entries, other files, upper-case extension; a locale without pictures is none",
         {".lumeno-export.json", ".staging/en/x-01-y.png", "en/.hidden.png", "en/notes.txt", "en/shot.PNG",
          "empty/readme.txt", "empty/Sub/readme.txt", "en/.Hidden/p-1.png"},
         {"en/shot: shot.PNG"},
         ExportLayout::fastlane},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the files of the case before, which would otherwise be listed with this one's. It
        // removes the root itself too, so that is made again.
        fs::remove_all(root());
        fs::create_directories(root());
        for (const auto& f : c.files) file(f);
        const ExportFolder folder = read();
        EXPECT_EQ(shape(folder), c.shape);
        EXPECT_EQ(folder.layout, c.layout);
    }
}

// An export never leaves an empty device folder (it removes the folders it
// empties), and the marker takes no folder without a picture in it.
TEST_F(ExportFolderTest, AnEmptyDeviceFolderMakesNoCopperleafFolder) {
    file("en-US/phone-01-home.png");
    fs::create_directories(root() / "en-US" / "Tall");
    // The empty "Tall" adds neither a group nor a change of layout. Once it holds a picture,
    // below, the same export reads as copperleaf.
    EXPECT_EQ(shape(read()), Lines{"en-US/phone: phone-01-home.png"});
    EXPECT_EQ(read().layout, ExportLayout::fastlane);
    file("en-US/Tall/home-01.png");
    EXPECT_EQ(read().layout, ExportLayout::copperleaf);
}

TEST_F(ExportFolderTest, AMissingFolderOrALinkedFolderReadsAsNothing) {
    // A missing folder gives a default ExportFolder, not an exception.
    EXPECT_EQ(ExportFolder::read(root() / "missing"), ExportFolder{});
    // The linked folders hold real pictures and lie outside "export", so anything listed from them
    // would have come through a link.
    const fs::path elsewhere = root() / "elsewhere";
    file("elsewhere/en-US/phone-01-home.png");
    file("elsewhere/de-DE/Tall/home-01.png");
    fs::create_directories(root() / "export");
    // A link to a locale folder is no locale, and a link to a device folder no device.
    fs::create_directory_symlink(elsewhere / "en-US", root() / "export" / "en-US");
    // A real locale with a loose picture. If the link to "Tall" were followed, it would add a
    // second device and turn the layout to copperleaf, and the checks below would show both.
    file("export/de-DE/phone-01-home.png");
    fs::create_directory_symlink(elsewhere / "de-DE" / "Tall", root() / "export" / "de-DE" / "Tall");
    const ExportFolder folder = ExportFolder::read(root() / "export");
    ASSERT_EQ(folder.locales.size(), 1u);
    EXPECT_EQ(folder.locales[0].name, "de-DE");
    ASSERT_EQ(folder.locales[0].devices.size(), 1u);
    EXPECT_EQ(folder.locales[0].devices[0].name, "phone");
    EXPECT_EQ(folder.layout, ExportLayout::fastlane);
}

TEST_F(ExportFolderTest, NamesAndNumbersFollowThePatterns) {
    // The device is what stands before the last number enclosed in hyphens, so
    // "iphone-6.9-01-step-2-end" is cut at "-2-" and keeps its "-01-". The "6.9" has a dot and is
    // no such number. Without a number the whole name counts, less its extension.
    const std::vector<std::pair<std::string, std::string>> devices = {
        {"iphone-6.9-01-home.png", "iphone-6.9"},
        {"ipad-13-02-today.png", "ipad-13"},
        {"cover.png", "cover"},
        {"iphone-6.9-01-step-2-end.png", "iphone-6.9-01-step"},
        // Any decimal digit counts, as in the platform's matcher.
        {"phone-\u0661\u0662-home.png", "phone"},
    };
    for (const auto& [name, device] : devices) EXPECT_EQ(ExportFolder::device(name), device) << name;
    // The number given to names without a usable one, which puts them behind the numbered files.
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // Here the number must end the name, so "home-01-x" has none. Unlike in the device names
    // above, only ASCII digits count, and a number too large for 64 bits is treated as missing
    // instead of wrapping round.
    const std::vector<std::pair<std::string, std::int64_t>> numbers = {
        {"home-01.png", 1},
        {"home-10.png", 10},
        {"cover.png", largest},
        {"home-01-x.png", largest},
        {"home-\u0661\u0662.png", largest},
        {"home-99999999999999999999999.png", largest},
    };
    for (const auto& [name, number] : numbers) EXPECT_EQ(ExportFolder::trailingNumber(name), number) << name;
}

TEST_F(ExportFolderTest, AGroupTakesItsFirstFilesAspect) {
    file("en/phone-01-a.png", {1290, 2796});
    // A square second picture, whose aspect of 1 would show up if any file but the first were
    // used.
    file("en/phone-02-b.png", {100, 100});
    file("en/tablet-01-a.png");
    const ExportFolder folder = read();
    ASSERT_EQ(folder.locales.at(0).devices.size(), 2u);
    EXPECT_DOUBLE_EQ(folder.locales[0].devices[0].aspect, 1290.0 / 2796.0);
    // The first file of this group cannot be read as a picture, so the aspect falls back to 0.46.
    EXPECT_DOUBLE_EQ(folder.locales[0].devices[1].aspect, 0.46);
    EXPECT_EQ(ImagePixels::size(root() / "en/phone-01-a.png"), QSizeF(1290, 2796));
    EXPECT_FALSE(ImagePixels::size(root() / "en/tablet-01-a.png"));
}

TEST_F(ExportFolderTest, TheViewerStepsThroughEveryFileAndToTheSameNameNextDoor) {
    // In reading order: en-US iphone-01 and iphone-02, fr-FR ipad-01 and iphone-01, then ja
    // ipad-01. Left and right walk this one list, while up and down look for the same file name in
    // the neighbouring locale.
    for (const char* f : {"en-US/iphone-01-home.png", "en-US/iphone-02-list.png", "fr-FR/iphone-01-home.png",
                          "fr-FR/ipad-01-home.png", "ja/ipad-01-home.png"})
        file(f);
    const ExportFolder folder = read();
    const auto from = [&](const std::string& f, MoveDirection d) { return name(folder.file(root() / f, d)); };
    using D = MoveDirection;
    // The last file of a locale leads to the first of the next one, here of another device.
    EXPECT_EQ(from("en-US/iphone-02-list.png", D::right), "fr-FR/ipad-01-home.png");
    EXPECT_EQ(from("ja/ipad-01-home.png", D::right), "none");
    EXPECT_EQ(from("en-US/iphone-01-home.png", D::left), "none");
    EXPECT_EQ(from("en-US/iphone-01-home.png", D::down), "fr-FR/iphone-01-home.png");
    // fr-FR has no iphone-02-list, and no other file is offered in its place.
    EXPECT_EQ(from("en-US/iphone-02-list.png", D::down), "none");
    // Only the next locale is tried.
    EXPECT_EQ(from("fr-FR/iphone-01-home.png", D::down), "none");
    EXPECT_EQ(from("ja/ipad-01-home.png", D::up), "fr-FR/ipad-01-home.png");
    EXPECT_EQ(from("en-US/iphone-01-home.png", D::up), "none");
    // A file that is not in the folder has no neighbours.
    EXPECT_EQ(from("en-US/missing.png", D::right), "none");
}

TEST_F(ExportFolderTest, InCopperleafUpAndDownKeepTheDeviceFolder) {
    // All three files have the same name, so the device folder alone tells them apart.
    for (const char* f : {"en-US/A/home-01.png", "fr-FR/B/home-01.png", "fr-FR/A/home-01.png"}) file(f);
    const ExportFolder folder = read();
    EXPECT_EQ(name(folder.file(root() / "en-US/A/home-01.png", MoveDirection::down)), "fr-FR/A/home-01.png");
    // en-US has a home-01.png, but in A. The step stays within B, which en-US lacks, and so finds
    // nothing.
    EXPECT_EQ(name(folder.file(root() / "fr-FR/B/home-01.png", MoveDirection::up)), "none");
}

TEST_F(ExportFolderTest, TheGridStepsByItsColumns) {
    // Tiles 100 wide (height 200, aspect 0.5) in 400 points: three columns.
    for (int i = 1; i <= 5; ++i) file("a/p-0" + std::to_string(i) + "-x.png", {100, 200});
    for (int i = 1; i <= 2; ++i) file("a/q-0" + std::to_string(i) + "-x.png", {100, 200});
    for (int i = 1; i <= 4; ++i) file("b/p-0" + std::to_string(i) + "-x.png", {100, 200});
    // The picture sizes above matter here, since the column count is worked out from the tile
    // height and a group's aspect.
    const ExportFolder folder = read();
    ASSERT_EQ(shape(folder).size(), 3u);  // a/p (5), a/q (2), b/p (4)
    // Lays the grid out 400 wide with tiles 200 high. At an aspect of 0.5 a tile is 100 wide, and
    // three tiles with two gaps of 12 take 324.
    const auto step = [&](const std::string& f, bool up) { return name(folder.fileInGrid(root() / f, up, 400, 200)); };
    struct Case {
        const char* from;
        bool up;
        const char* to;
    };
    // A step keeps its column, and a shorter row gives its last tile. From b/p-02, index 1, the
    // tile below would be index 4, but the group ends at index 3, so the step lands on p-04. From
    // p-04 itself, already in the last row of the last group, there is nowhere to go.
    const std::vector<Case> cases = {
        {"a/p-02-x.png", false, "a/p-05-x.png"},  // index 1 → 4
        {"a/p-03-x.png", false, "a/p-05-x.png"},  // the row below is shorter: its last
        {"a/p-05-x.png", false, "a/q-02-x.png"},  // column 1 of the next group, which has two
        {"a/p-04-x.png", false, "a/q-01-x.png"},
        {"a/p-05-x.png", true, "a/p-02-x.png"},
        {"a/q-02-x.png", true, "a/p-05-x.png"},  // the last row of the group above, same column
        {"a/q-01-x.png", true, "a/p-04-x.png"},
        {"b/p-03-x.png", true, "a/q-02-x.png"},  // across the locale; that row is shorter
        {"a/p-01-x.png", true, "none"},
        {"b/p-04-x.png", false, "none"},
        {"b/p-02-x.png", false, "b/p-04-x.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(step(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
}

TEST_F(ExportFolderTest, PlacesComeFromTheEnclosingFolders) {
    // These files are not created: the place is worked out from the paths alone.
    const fs::path folder = root() / "exports" / "x";
    EXPECT_EQ(ExportFolder::place(folder / "en-US/iphone-6.9-01-home.png", folder),
              (ExportFolder::Place{"en-US", "iphone-6.9"}));
    // With a folder between the locale and the file, that folder's name is the device. Without
    // one, as above, the device comes from the file name.
    EXPECT_EQ(ExportFolder::place(folder / "en-US/A/home-01.png", folder), (ExportFolder::Place{"en-US", "A"}));
    // The folder named another way is the same folder.
    EXPECT_EQ(ExportFolder::place(folder / "en-US/iphone-01-home.png", root() / "exports/./x/"),
              (ExportFolder::Place{"en-US", "iphone"}));
    // A path with a space and an accented letter must come back unchanged from its URL form.
    EXPECT_EQ(ExportFolder::path(ExportFolder::url(folder / "en-US/é 1.png")), folder / "en-US/é 1.png");
}

TEST(FlowRowsTest, MeasuresAndPlacesEqualCells) {
    const QSizeF cell(100, 200);
    constexpr double s = 12;
    // n cells need n * 100 + (n - 1) * 12, which is 324 for three. So 324 still holds three and
    // 323 only two, and a width too small for a single cell gives one column, never none.
    EXPECT_EQ(FlowRows::columns(400, 100, s), 3);
    EXPECT_EQ(FlowRows::columns(324, 100, s), 3);
    EXPECT_EQ(FlowRows::columns(323, 100, s), 2);
    EXPECT_EQ(FlowRows::columns(50, 100, s), 1);
    // Five cells in three columns make two rows, 2 * 212 - 12 = 412 high. The width is the 400 on
    // offer, not the 324 in use.
    EXPECT_EQ(FlowRows::size(5, cell, 400.0, s), QSizeF(400, 2 * (200 + s) - s));
    // With no width given, all cells stand in one row: 5 * 112 - 12 = 548 wide.
    EXPECT_EQ(FlowRows::size(5, cell, std::nullopt, s), QSizeF(5 * (100 + s) - s, 200));
    EXPECT_EQ(FlowRows::size(1, cell, std::nullopt, s), cell);
    // The offered width is kept even when it is narrower than the cell.
    EXPECT_EQ(FlowRows::size(1, cell, 50.0, s), QSizeF(50, 200));
    // Without cells there is no size at all, not an empty strip 400 wide.
    EXPECT_EQ(FlowRows::size(0, cell, 400.0, s), QSizeF(0, 0));
    const QRectF bounds(16, 30, 400, 1000);
    EXPECT_EQ(FlowRows::place(0, cell, bounds, s), QPointF(16, 30));
    // Index 2 is the third column of the first row, two steps of 112 to the right of the bounds'
    // own left edge.
    EXPECT_EQ(FlowRows::place(2, cell, bounds, s), QPointF(16 + 224, 30));
    // Index 4 is row 1, column 1 (4 = 1 * 3 + 1), so it moves one step of 112 right and one of 212
    // down.
    EXPECT_EQ(FlowRows::place(4, cell, bounds, s), QPointF(16 + 112, 30 + 212));
    // The grid's rule counts the same columns.
    EXPECT_EQ(ExportFolder::columns(400, 100), 3);
    EXPECT_EQ(ExportFolder::columns(10, 100), 1);
}

}  // namespace
}  // namespace veltrix::ui
