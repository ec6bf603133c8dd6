// Every sentence of the import: the sheet's, the rows', the corner check's
// numbers and both alerts'.

#include "VeltrixUI/PoseImport/PoseImportTexts.h"
#include "tests/VeltrixUI/PoseImport/FakePoseEngine.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {
namespace T = PoseImportTexts;
using Destination = PoseDestination;

TEST(PoseImportTexts, TheSheetCountsAndNames) {
    // A single item is named by the last part of its path, and a trailing slash is ignored, so
    // /drop/folder/ gives "folder". Several items are only counted, whether they are files or
    // folders.
    EXPECT_EQ(T::scanning({"/drop/Frames.zip"}), "Looking for poses in Frames.zip\u2026");
    EXPECT_EQ(T::scanning({"/drop/folder/"}), "Looking for poses in folder\u2026");
    EXPECT_EQ(T::scanning({"/a.zip", "/b", "/c.png"}), "Looking for poses in 3 items\u2026");
    struct Case {
        std::size_t count;
        std::string header, skipped, button;
    };
    // Only a count of one takes the singular. Zero reads as a plural, "0 Poses", so the texts need
    // no separate case for an empty import.
    for (const Case& c :
         {Case{0, "0 Poses", "0 Not Imported", "Import 0 Poses"}, Case{1, "1 Pose", "1 Not Imported", "Import 1 Pose"},
          Case{2, "2 Poses", "2 Not Imported", "Import 2 Poses"}}) {
        EXPECT_EQ(T::posesHeader(c.count), c.header);
        EXPECT_EQ(T::notImported(c.count), c.skipped);
        EXPECT_EQ(T::importButton(c.count), c.button);
    }
    EXPECT_EQ(T::destinationFooter(Destination::project), "Only this project can use them.");
    EXPECT_EQ(T::destinationFooter(Destination::library),
              "Every project on this Mac can use them. A template that uses one gets its own copy when it's saved.");
}

TEST(PoseImportTexts, TheReplaceQuestionAndTheResultAlert) {
    // One name is quoted in the title. With two names the title only counts them, and the message
    // lists them instead.
    EXPECT_EQ(T::replaceTitle({"iphone-16"}), "Replace \u201Ciphone-16\u201D?");
    EXPECT_EQ(T::replaceMessage({"iphone-16"}, Destination::library),
              "Your library already has a pose called iphone-16. The one there now goes to the Trash.");
    EXPECT_EQ(T::replaceTitle({"iphone-16", "ipad-pro"}), "Replace 2 Poses?");
    EXPECT_EQ(T::replaceMessage({"iphone-16", "ipad-pro"}, Destination::project),
              "The project already has poses called iphone-16, ipad-pro. The ones there now go to the Trash.");

    using Done = PoseImportFlow::Done;
    struct Case {
        PoseImportFlow::Question question;
        std::string title, message, identity;
    };
    // The identity joins the kind of outcome, the destination and the names with commas, or the
    // failure's message. Results that differ in one of these therefore have different identities:
    // "done library a,b" against "done project ipad".
    const std::vector<Case> cases{
        {Done{{"a", "b"}, Destination::library}, "Imported 2 Poses",
         "They're in My Library, for every project. Choose one in a template frame's Device \u203A Pose.",
         "done library a,b"},
        {Done{{"ipad"}, Destination::project}, "Imported \u201Cipad\u201D",
         "It's in the project's poses. Choose it in a template frame's Device \u203A Pose.", "done project ipad"},
        {PoseImportFlow::Failed{"The disk is full."}, "Couldn't Import the Pose", "The disk is full.",
         "failed The disk is full."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(T::resultTitle(c.question), c.title);
        EXPECT_EQ(T::resultMessage(c.question), c.message);
        EXPECT_EQ(identity(c.question), c.identity);
    }
}

TEST(PoseImportTexts, ARowSaysWhatWasFound) {
    PoseCandidate frame = frameCandidate("1", "phone");
    // The corners run clockwise from the top left, the order that cornerLabel's indexes follow: 0
    // is the top left and 3 the bottom left. The summary rounds the sides to whole pixels, so
    // 1179.5 × 2556.4 is shown as 1180 × 2556.
    frame.detection->corners = {{0, 0}, {1179.5, 0}, {1179.5, 2556.4}, {0, 2556.4}};
    EXPECT_EQ(T::summary(frame), "phone.png \u00B7 screen 1180 \u00D7 2556");
    frame.detection->hasOverlay = true;
    EXPECT_EQ(T::summary(frame), "phone.png \u00B7 screen 1180 \u00D7 2556 \u00B7 island or camera over the screen");
    // A bundle is named without an extension and has no screen size in its summary, unlike a
    // picture.
    EXPECT_EQ(T::summary(bundleCandidate("2", "ipad")), "ipad \u00B7 pose");
    EXPECT_EQ(T::replaceNote(Destination::project), "Replaces the one in the project.");
    EXPECT_EQ(T::replaceNote(Destination::library), "Replaces the one in My Library.");
    // The first argument is where the pose goes, the second where the pose it covers lives. The
    // destination decides the reach: a project import affects that project alone, while a library
    // import still gives way to a project's own pose.
    EXPECT_EQ(T::takesPlaceNote(Destination::project, PoseLibrary::Source::library),
              "Takes the place of the one in My Library for this project.");
    EXPECT_EQ(T::takesPlaceNote(Destination::project, PoseLibrary::Source::builtIn),
              "Takes the place of the built-in one for this project.");
    EXPECT_EQ(T::takesPlaceNote(Destination::library, PoseLibrary::Source::builtIn),
              "Takes the place of the built-in one for every project without its own.");
    EXPECT_EQ(T::checkLabel(true), "Picture and Corners");
    EXPECT_EQ(T::checkLabel(false), "What Veltrix Found");
    EXPECT_EQ(T::cornerLabel(0), "Top left");
    EXPECT_EQ(T::cornerLabel(3), "Bottom left");
}

TEST(PoseImportTexts, CornerNumbersShowTwoFractionDigitsAtMostAndReadInTheLocale) {
    const QLocale us("en_US"), de("de_DE");
    struct Shown {
        double value;
        QLocale locale;
        QString text;
    };
    // Trailing zeros are dropped, so 12.5 stays 12.5, and thousands get no separator. -0.001
    // rounds to zero and must lose its sign too, or the field would show "-0".
    for (const Shown& c :
         {Shown{120.456, us, "120.46"}, Shown{120.456, de, "120,46"}, Shown{1179, us, "1179"}, Shown{1179, de, "1179"},
          Shown{12.5, us, "12.5"}, Shown{-0.001, us, "0"}, Shown{-3.25, us, "-3.25"}})
        EXPECT_EQ(T::corner(c.value, c.locale), c.text) << c.value;
    struct Read {
        QString text;
        QLocale locale;
        std::optional<double> value;
    };
    // Reading trims spaces and takes the locale's decimal mark, so "120,456" is 120.456 in German.
    // In US English "1,179" is refused rather than read as 1179, and infinity and NaN are refused
    // because a corner needs a finite position.
    for (const Read& c : {Read{"120.456", us, 120.456}, Read{"120,456", de, 120.456}, Read{" -4 ", us, -4.0},
                          Read{"inf", us, std::nullopt}, Read{"nan", us, std::nullopt}, Read{"abc", us, std::nullopt},
                          Read{"", us, std::nullopt}, Read{"1,179", us, std::nullopt}})
        EXPECT_EQ(T::readCorner(c.text, c.locale), c.value) << c.text.toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
