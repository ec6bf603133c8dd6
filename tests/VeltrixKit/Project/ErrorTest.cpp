/*
 * Holds VeltrixError to its exact sentences, its terminal hints and its behaviour as a C++
 * exception. Errors are made by named factory functions; description gives the sentence, what
 * gives the same text as a C string, and terminalHint suggests a next step for some cases.
 * Equality looks at the case and its fields, and is and as let a handler get back to the case
 * after catching a base class. Sentences are compared whole, so rewording one means changing its
 * row here too.
 */
#include "VeltrixKit/Project/InstallReaderCommand.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

#include <string>

using veltrix::PixelSize;
using veltrix::VeltrixError;

TEST(VeltrixError, EverySentence) {
    struct Case {
        VeltrixError error;
        std::string description;
    };
    // A command's output is added as it stands: " raw \n" leaves two spaces after the colon and
    // keeps its line break. List entries each start on a new line with "  - ", and an empty list
    // leaves the heading with its break. Waiting times are cut to whole seconds towards zero: 2.9
    // gives 2s, while 0.5 and -0.5 both give 0s without a minus sign. sizeMismatch takes the
    // expected size first, although the sentence begins with the captured one.
    const std::vector<Case> cases = {
        {VeltrixError::commandFailed("xcrun simctl boot X", 149, ""), "`xcrun simctl boot X` exited 149"},
        {VeltrixError::commandFailed("xcrun simctl boot X", 149, "No devices"),
         "`xcrun simctl boot X` exited 149: No devices"},
        {VeltrixError::commandFailed("tool", -9, " raw \n"), "`tool` exited -9:  raw \n"},
        {VeltrixError::invalidProject({"a", "b"}), "Invalid project:\n  - a\n  - b"},
        {VeltrixError::invalidProject({}), "Invalid project:\n"},
        {VeltrixError::projectNotFound("/p/project.json"), "No project.json at /p/project.json."},
        {VeltrixError::projectExists("/p"), "/p already has a project.json."},
        {VeltrixError::deviceNotFound("iPhone 16 (iOS 18.2)"), "No available simulator matches iPhone 16 (iOS 18.2)."},
        {VeltrixError::ambiguousDevice("iPhone 16", {"A", "B"}),
         "iPhone 16 matches several simulators (A, B). Add a runtime or a udid."},
        {VeltrixError::unknownName("set", "app-store"), "Unknown set \"app-store\"."},
        {VeltrixError::appNotInstalled("com.x", "UDID-1"), "com.x is not installed on UDID-1."},
        {VeltrixError::linkOpenedInBrowser("https://x.test/a"),
         "https://x.test/a kept opening in Safari, so the app never claimed it. For a universal link, check the "
         "app's associated-domains entitlement and the site's apple-app-site-association file."},
        {VeltrixError::imageUnreadable("/i.png"), "Could not read the image at /i.png."},
        {VeltrixError::sizeMismatch(PixelSize{1320, 2868}, PixelSize{1206, 2622}),
         "Captured 1206 \u00D7 2622, expected 1320 \u00D7 2868. Wrong simulator for this device slot?"},
        {VeltrixError::stateNotFound("/s"), "No capture state at /s."},
        {VeltrixError::elementWaitTimedOut("id \"go\"", 30), "No element matching id \"go\" after 30s"},
        {VeltrixError::elementWaitTimedOut("q", 0.5), "No element matching q after 0s"},
        {VeltrixError::elementWaitTimedOut("q", 2.9), "No element matching q after 2s"},
        {VeltrixError::elementWaitTimedOut("q", -0.5), "No element matching q after 0s"},
        {VeltrixError::poseInvalid("hand", "no outline"), "Pose hand: no outline"},
        {VeltrixError::renderFailed("caption"), "Render failed: caption"},
        {VeltrixError::invalidTemplate({"x"}), "Invalid template:\n  - x"},
        {VeltrixError::fontNotFound("Foo"),
         "Font \"Foo\" isn't installed or listed in the template's fontFiles. Use its PostScript name (e.g. "
         "PolySansStandardVF-Median), \"system\" or \"system-bold\"."},
        {VeltrixError::captureMissing("store/home"), "No capture for store/home yet."},
        {VeltrixError::exportFailed({"m1", "m2"}), "Export stopped; nothing was written:\n  - m1\n  - m2"},
        {VeltrixError::folderInTheWay("/o/new"), "/o/new already exists, so the captures couldn't be moved there."},
        {VeltrixError::setBusy("store"),
         "store is being captured, by a run in Terminal or another window. Save once it's finished."},
        {VeltrixError::demoDataNotConfirmed(),
         "Refusing to save a capture state without confirmation that the app holds only demo data."},
        {VeltrixError::accessibilityReaderMissing(),
         "Wait For and Tap steps read the screen with AXe, which isn't installed: `brew install "
         "cameroncooke/axe/axe`."},
        {VeltrixError::notRendered(), "Nothing has been rendered with this template yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.description(), c.description);
        // A handler that knows nothing but std::exception must still get the full sentence.
        EXPECT_EQ(std::string(c.error.what()), c.description);
    }
}

TEST(VeltrixError, ReaderSentenceQuotesTheSharedInstallCommand) {
    const std::string sentence = VeltrixError::accessibilityReaderMissing().description();
    // The search includes both backticks and the full stop, so the sentence must quote the
    // constant whole; a command with a word more or less would not be found.
    EXPECT_NE(sentence.find("`" + std::string(veltrix::installReaderCommand) + "`."), std::string::npos);
}

TEST(VeltrixError, TerminalHints) {
    struct Case {
        VeltrixError error;
        std::optional<std::string> hint;
    };
    // The hint is kept apart from the sentence, and a case that has none gives nullopt rather than
    // empty text.
    const std::vector<Case> cases = {
        {VeltrixError::deviceNotFound("d"), "Run `veltrix devices` to list them."},
        {VeltrixError::captureMissing("c"), "Run `veltrix run` for it first."},
        {VeltrixError::accessibilityReaderMissing(), "Or point LUMENO_AXE at a copy."},
        {VeltrixError::notRendered(), "Run `veltrix render` first."},
        {VeltrixError::demoDataNotConfirmed(), std::nullopt},
        {VeltrixError::ambiguousDevice("d", {}), std::nullopt},
        {VeltrixError::commandFailed("c", 1, ""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.description());
        EXPECT_EQ(c.error.terminalHint(), c.hint);
    }
}

TEST(VeltrixError, EqualityComparesCaseAndFields) {
    // Just the last field differs, which is enough to make two errors of the same case unequal.
    EXPECT_NE(VeltrixError::commandFailed("c", 1, "a"), VeltrixError::commandFailed("c", 1, "b"));
    EXPECT_EQ(VeltrixError::commandFailed("c", 1, "a"), VeltrixError::commandFailed("c", 1, "a"));
    // These cases take no arguments, so the case alone decides.
    EXPECT_EQ(VeltrixError::notRendered(), VeltrixError::notRendered());
    EXPECT_NE(VeltrixError::notRendered(), VeltrixError::demoDataNotConfirmed());
    EXPECT_NE(VeltrixError::projectNotFound("p"), VeltrixError::projectExists("p"));  // same field, other case
    // The order of the messages counts, not just which ones there are.
    EXPECT_NE(VeltrixError::invalidProject({"a", "b"}), VeltrixError::invalidProject({"b", "a"}));
    // Both arguments have the same type, so this catches a comparison that ignores which size was
    // expected and which was captured.
    EXPECT_NE(VeltrixError::sizeMismatch({1, 2}, {3, 4}), VeltrixError::sizeMismatch({3, 4}, {1, 2}));
}

TEST(VeltrixError, CaughtAsStdExceptionAndInspectedByCase) {
    // Catching by reference keeps the thrown object's real type, which dynamic_cast needs to get
    // back to VeltrixError. Catching std::exception by value would slice it.
    try {
        throw VeltrixError::unknownName("state", "signed-in");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown state \"signed-in\".");
        const auto* error = dynamic_cast<const VeltrixError*>(&e);
        // Stops here on a null pointer, because the next lines dereference it.
        ASSERT_NE(error, nullptr);
        // as returns a pointer that is null for another case, so the case has to be certain before
        // name is read through it.
        ASSERT_TRUE(error->is<VeltrixError::UnknownName>());
        EXPECT_EQ(error->as<VeltrixError::UnknownName>()->name, "signed-in");
        EXPECT_EQ(error->as<VeltrixError::NotRendered>(), nullptr);
    }
}

TEST(VeltrixError, CopiesOwnTheirText) {
    // The optional is there so that reset can destroy the original while the copy lives on.
    std::optional<VeltrixError> original = VeltrixError::renderFailed("background");
    const VeltrixError copy = *original;
    original.reset();
    // what hands out a bare pointer, so the copy must keep the text alive by itself; a pointer
    // into the original's text would dangle by now.
    EXPECT_STREQ(copy.what(), "Render failed: background");
}
