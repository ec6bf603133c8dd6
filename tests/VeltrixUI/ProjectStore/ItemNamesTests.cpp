/*
 * Runs tables of names through the checks for naming an item and picking a free name, and compares
 * each outcome with an exact text. Each row carries its own input and expected result, so a new
 * rule usually means a new row, not new code. The last test leaves names aside and covers how an
 * item kind maps to its stored value, its default name, its wording in messages and the routes
 * that lead to it.
 */
#include "VeltrixUI/ProjectStore/ItemNames.h"

#include <gtest/gtest.h>

using namespace veltrix::ui;

namespace {
// The shared tail of the message for unusable characters. It is a std::string because the rows add
// it to a literal, and two literals can't be joined with +.
const std::string characters = " can't be a name. Use letters, digits, hyphens, underscores and dots.";
}

// Where two rules could apply, the row fixes which one answers: ".." gets the message about
// characters, not the one about a leading dot.
TEST(ItemNames, ProblemsInTheirOrder) {
    struct Case {
        std::string name;
        EditableKind kind;
        std::vector<std::string> taken;
        // The item's present name, which may be taken without a clash. It is matched exactly,
        // while clashes ignore case: renaming Home to home passes, but to HOME fails when a
        // separate home is taken too.
        std::optional<std::string> renaming;
        // No value means the name is accepted.
        std::optional<std::string> problem;
    };
    const auto set = EditableKind::set;
    const Case cases[] = {
        {"", set, {}, {}, "A name can't be empty."},
        {".", set, {}, {}, "\u201C.\u201D" + characters},
        {"..", set, {}, {}, "\u201C..\u201D" + characters},
        {"a b", set, {}, {}, "\u201Ca b\u201D" + characters},
        {"caf\u00E9", set, {}, {}, "\u201Ccaf\u00E9\u201D" + characters},
        {"a/b", EditableKind::flow, {}, {}, "\u201Ca/b\u201D" + characters},
        {".hidden", set, {}, {}, "A name can't start with a dot."},
        {"_drafts", set, {}, {}, "A set's name can't start with _: those folders are Veltrix's own."},
        {"_drafts", EditableKind::flow, {}, {}, std::nullopt},
        {"_drafts", EditableKind::profile, {}, {}, std::nullopt},
        {"_drafts", EditableKind::state, {}, {}, std::nullopt},
        {"_drafts", EditableKind::templateFile, {}, {}, std::nullopt},
        {"-draft", set, {}, {}, std::nullopt},
        {"home", set, {"Home"}, {}, "There's already a set called \u201Chome\u201D."},
        {"home", EditableKind::state, {"Home"}, {}, "There's already a capture state called \u201Chome\u201D."},
        {"home", set, {"Home"}, "Home", std::nullopt},
        {"HOME", set, {"Home", "home"}, "Home", "There's already a set called \u201CHOME\u201D."},
        {"home", set, {"home"}, "HOME", "There's already a set called \u201Chome\u201D."},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemNames::problem(c.name, c.kind, c.taken, c.renaming), c.problem) << c.name;
}

// The number goes after the whole base and starts at 2, so a taken home-2 gives home-2-2, not
// home-3. Numbers already taken in another case are passed over as well.
TEST(ItemNames, UniqueNamesIgnoreCaseAndKeepNumbers) {
    struct Case {
        std::string base;
        std::vector<std::string> taken;
        std::string expected;
    };
    const Case cases[] = {
        {"home", {}, "home"},
        {"home", {"home", "home-2"}, "home-3"},
        {"home", {"HOME"}, "home-2"},
        {"home-2", {"home-2"}, "home-2-2"},
        {"untitled-flow", {"untitled-flow", "Untitled-Flow-2"}, "untitled-flow-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemNames::unique(c.base, c.taken), c.expected) << c.base;
}

TEST(EditableKind, RawValuesWordsAndRoutes) {
    for (EditableKind kind : EditableKinds::allCases)
        EXPECT_EQ(EditableKinds::fromRawValue(EditableKinds::rawValue(kind)), kind);
    // Stored values are matched with their case, unlike item names.
    EXPECT_EQ(EditableKinds::fromRawValue("Set"), std::nullopt);
    EXPECT_EQ(EditableKinds::untitled(EditableKind::templateFile), "untitled-template");
    EXPECT_EQ(EditableKinds::untitled(EditableKind::set), "untitled-set");
    EXPECT_EQ(EditableKinds::messageWord(EditableKind::state), "capture state");
    EXPECT_EQ(EditableKinds::messageWord(EditableKind::profile), "profile");

    using Route = ContentRoute;
    // A state route with an empty name points at no item, so there is nothing to edit; the export
    // and devices routes give nothing even with a name.
    EXPECT_EQ(EditableKinds::editable(Route::state("")), std::nullopt);
    EXPECT_EQ(EditableKinds::editable(Route::exportNamed("x")), std::nullopt);
    EXPECT_EQ(EditableKinds::editable(Route::devices("x")), std::nullopt);
    EXPECT_EQ(EditableKinds::editable(Route::state("cart")), std::pair(EditableKind::state, std::string("cart")));
    EXPECT_EQ(EditableKinds::editable(Route::templateNamed("listing")),
              std::pair(EditableKind::templateFile, std::string("listing")));
}
