// The profile editor's model over a store of a test's own folder: what each
// row, picker and stepper writes, the app clock's moves, the problem lines
// and the clock-off banner.

#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixUI/Support/StepRule.h"
#include "tests/VeltrixUI/Editors/ProfileFixture.h"
#include "tests/support/Store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Clock = ProfileEditorModel::Clock;

// Drives the editor model directly, without widgets, and compares what lands in the store's
// project after each edit. Edits mostly run inside step(), which moves the fake clock on a second
// so that each can be undone by itself; stored() then looks the profile up afresh. The tables are
// largely sequences, where a row starts from the state the previous row left behind. Calling
// edit() replaces the fixture's editor, so later uses of editor mean the profile opened last.
TEST_F(ProfileFixture, TextRowsStoreWhatIsTypedAndAnEmptyFieldRemovesItExceptTheCarrier) {
    struct Case {
        QString row;
        QString typed;
        std::optional<std::string> StatusBar::*field;
        std::optional<std::string> stored;
    };
    // Order matters: each empty entry follows a filled one, so it shows a removal and not a field
    // that was absent all along. The blanks around " soon " are kept, and an emptied Carrier stays
    // as an empty string where the other rows become absent.
    const std::vector<Case> cases = {
        {"Time", "9:41", &StatusBar::time, "9:41"},
        {"Time", "", &StatusBar::time, std::nullopt},
        {"Time", " soon ", &StatusBar::time, " soon "},
        {"Date (iPad)", "2026-01-13", &StatusBar::date, "2026-01-13"},
        {"Date (iPad)", "", &StatusBar::date, std::nullopt},
        {"Carrier", "Moss", &StatusBar::operatorName, "Moss"},
        {"Carrier", "", &StatusBar::operatorName, ""},
    };
    for (const Case& c : cases) {
        step([&] { editor->setText(rowTitled(c.row), c.typed); });
        // Stops the test here if there is no status bar, since the next check dereferences it.
        ASSERT_TRUE(stored()->statusBar) << c.row.toStdString();
        EXPECT_EQ(*stored()->statusBar.*c.field, c.stored)
            << c.row.toStdString() << " '" << c.typed.toStdString() << "'";
        // An absent value and a stored empty string both show as an empty field.
        EXPECT_EQ(editor->text(rowTitled(c.row)), QString::fromStdString(c.stored.value_or("")));
    }
}

TEST_F(ProfileFixture, PickersStoreAValueOrLeaveItAsIsAndShowNoChoiceForAHandWrittenValue) {
    const StatusBarRow& network = rowTitled("Network");
    // Index 0 stands for the absent value, so the 12 options are that entry plus 11 values, and
    // index 6 is the sixth value.
    EXPECT_EQ(ProfileEditorModel::pickerOptions(network).first(), "Leave as is");
    EXPECT_EQ(ProfileEditorModel::pickerOptions(network).size(), 12);
    EXPECT_EQ(editor->pickerIndex(network), 0);
    step([&] { editor->choose(network, 6); });
    EXPECT_EQ(stored()->statusBar->dataNetwork, "lte-a");
    EXPECT_EQ(editor->pickerIndex(network), 6);
    step([&] { editor->choose(rowTitled("Cellular"), 1); });
    EXPECT_EQ(stored()->statusBar->cellularMode, "notSupported");
    step([&] { editor->choose(network, 0); });
    EXPECT_EQ(stored()->statusBar->dataNetwork, std::nullopt);

    // A value the list lacks cannot load, so it is in the working copy alone.
    Project p = *store->project();
    // The fixture gives "tuned" a status bar, which is what makes this dereference valid; "clean"
    // would not do here.
    p.profiles["tuned"].statusBar->dataNetwork = "6g";
    store->setProject(p);
    // An index of -1 means no selection, which keeps an unlisted value distinct from index 0, the
    // absent one. Opening the editor must not replace the value either.
    EXPECT_EQ(edit("tuned").pickerIndex(network), -1);
    EXPECT_EQ(stored("tuned")->statusBar->dataNetwork, "6g");
}

// The Part's examples: from "as is" up to the bottom, up to the top and no
// further, down from the bottom to "as is"; a hand-written 42 steps by 5.
TEST_F(ProfileFixture, SteppersFollowTheirRangeAndStepAndFallBackToAsIs) {
    struct Case {
        std::string profile;
        QString row;
        std::vector<bool> ups;  // true up, false down
        std::vector<std::optional<int>> landed;
    };
    // Each press in ups has its result at the same position in landed. For Wi-Fi bars the fifth
    // press up stays at 3, and after 0 the value becomes absent and stays so on a further press
    // down. From 42, one press up gives 47 and two down give 42 and 37, so the value is not
    // snapped to a multiple of 5.
    const std::vector<Case> cases = {
        {"clean",
         "Wi-Fi bars",
         {true, true, true, true, true, false, false, false, false, false},
         {0, 1, 2, 3, 3, 2, 1, 0, std::nullopt, std::nullopt}},
        {"clean", "Battery %", {true, true, true}, {0, 5, 10}},
        {"tuned", "Battery %", {true, false, false}, {47, 42, 37}},
        {"clean", "Cellular bars", {false, true}, {std::nullopt, 0}},
    };
    for (const Case& c : cases) {
        ProfileEditorModel& model = edit(c.profile);
        const StatusBarRow& row = rowTitled(c.row);
        for (std::size_t i = 0; i < c.ups.size(); ++i) {
            const auto before = model.bar().*row.number;
            // The test plays the stepper's part: it reads the current number, asks the rule for
            // the next one and writes that back. An absent number goes in and comes out as
            // nullopt, so "as is" takes part in the stepping like any other position.
            const StepRule rule{double(row.lower), double(row.upper), double(row.step), true};
            const auto from = before ? std::optional<double>(*before) : std::nullopt;
            const auto to = c.ups[i] ? rule.up(from) : rule.down(from);
            step([&] { model.setNumber(row, to ? std::optional(static_cast<int>(*to)) : std::nullopt); });
            EXPECT_EQ(model.bar().*row.number, c.landed[i]) << c.row.toStdString() << " step " << i;
        }
    }
    // These labels read what the table's presses left in "clean": Cellular bars at 0, Battery % at
    // 10 and Wi-Fi bars absent again. The call to edit() also sets the editor that the next two
    // lines use.
    EXPECT_EQ(edit("clean").stepperLabel(rowTitled("Cellular bars")), "Cellular bars: 0");
    EXPECT_EQ(editor->stepperLabel(rowTitled("Battery %")), "Battery %: 10");
    EXPECT_EQ(editor->stepperLabel(rowTitled("Wi-Fi bars")), "Wi-Fi bars: as is");
}

TEST_F(ProfileFixture, AChangeIsOneEditStepAndAChangeThatChangesNothingRecordsNone) {
    const StatusBarRow& network = rowTitled("Network");
    const StatusBarRow& wifi = rowTitled("Wi-Fi bars");
    // A status-bar control on a profile without one adds an all-absent status bar.
    step([&] { editor->choose(network, 0); });
    EXPECT_EQ(stored()->statusBar, StatusBar{});
    // stepsTaken() undoes everything to count it, redoes it and clears the history, so the project
    // is unchanged and the next count starts from zero.
    EXPECT_EQ(stepsTaken(), 1);
    step([&] { editor->setNumber(wifi, std::nullopt); });
    step([&] { editor->choose(network, 0); });
    // Both values were already absent and the status bar now exists, so neither call has anything
    // to record.
    EXPECT_EQ(stepsTaken(), 0);
    step([&] { editor->setNumber(wifi, 3); });
    step([&] { editor->setNumber(wifi, 3); });  // an increment at the top
    step([&] { editor->chooseContentSize(4); });
    step([&] { editor->chooseContentSize(4); });
    // Four calls, but only the first of each pair changes a value.
    EXPECT_EQ(stepsTaken(), 2);
    // Quick edits merge by the store's rule.
    step([&] { editor->setText(rowTitled("Time"), "9"); });
    // These two edits run outside step(), so the fake clock stands still and they join the one
    // before: three texts, one undo step.
    editor->setText(rowTitled("Time"), "9:");
    editor->setText(rowTitled("Time"), "9:4");
    EXPECT_EQ(stepsTaken(), 1);
}

TEST_F(ProfileFixture, TheClockPickerMovesBetweenRealTimeTheStatusBarAndACustomTime) {
    struct Case {
        std::function<void(ProfileEditorModel&)> act;
        std::optional<std::string> stored;
        Clock shown;
    };
    // The rows run as one sequence on the same editor. Choosing Custom while a custom time is set
    // keeps 10:30, but coming from the status bar it starts at 9:41 again, as the earlier time is
    // not remembered. Any other text, even an empty one, counts as custom; only an absent value
    // means real time.
    const std::vector<Case> cases = {
        {[](auto&) {}, std::nullopt, Clock::realTime},
        {[](auto& m) { m.chooseClock(Clock::custom); }, "9:41", Clock::custom},
        {[](auto& m) { m.setCustomClock("10:30"); }, "10:30", Clock::custom},
        {[](auto& m) { m.chooseClock(Clock::custom); }, "10:30", Clock::custom},
        {[](auto& m) { m.chooseClock(Clock::statusBar); }, "status-bar", Clock::statusBar},
        {[](auto& m) { m.chooseClock(Clock::custom); }, "9:41", Clock::custom},
        {[](auto& m) { m.setCustomClock("teatime"); }, "teatime", Clock::custom},
        {[](auto& m) { m.setCustomClock(""); }, "", Clock::custom},
        {[](auto& m) { m.chooseClock(Clock::realTime); }, std::nullopt, Clock::realTime},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        step([&] { cases[i].act(*editor); });
        EXPECT_EQ(stored()->appClock, cases[i].stored) << "case " << i;
        EXPECT_EQ(editor->clock(), cases[i].shown) << "case " << i;
    }
    EXPECT_EQ(ProfileEditorModel::clockOptions(), (QStringList{"Real time", "Match the status bar", "Custom"}));
}

TEST_F(ProfileFixture, TheTextSizePickerStoresASizeOrTheSimulatorsOwn) {
    const QStringList options = ProfileEditorModel::contentSizeOptions();
    // One entry for the absent size plus 12 sizes; the test stops on another count because index
    // 12 is read below.
    ASSERT_EQ(options.size(), 13);
    EXPECT_EQ(options[0], "Simulator's own");
    EXPECT_EQ(options[12], "accessibility-extra-extra-extra-large");
    step([&] { editor->chooseContentSize(1); });
    EXPECT_EQ(stored()->contentSize, ContentSize::extraSmall);
    EXPECT_EQ(editor->contentSizeIndex(), 1);
    step([&] { editor->chooseContentSize(0); });
    EXPECT_EQ(stored()->contentSize, std::nullopt);
}

TEST_F(ProfileFixture, WithoutTheProfileTheFirstEditAddsItAndWithoutAProjectNothingIsWritten) {
    ProfileEditorModel& later = edit("later");
    // Opening a name the project lacks yields an empty profile.
    EXPECT_EQ(later.profile(), Profile{});
    step([&] { later.chooseClock(Clock::statusBar); });
    EXPECT_EQ(stored("later")->appClock, "status-bar");

    writeFile("project.json", "{ not json");
    // The editor was built on references to the store, so it has to go before the store is
    // replaced.
    editor.reset();
    store = open();
    ASSERT_FALSE(store->project());
    ProfileEditorModel& none = edit("clean");
    step([&] { none.setText(rowTitled("Time"), "9:41"); });
    // Asks the store directly, because stored() dereferences the project and there is none here.
    EXPECT_FALSE(store->project());
    EXPECT_EQ(none.profile(), Profile{});
}

TEST_F(ProfileFixture, TheProblemLinesAreTheStatusBarsCheckInPlainSentences) {
    struct Case {
        std::function<void(StatusBar&)> change;
        std::vector<std::string> lines;
    };
    // A time alone may be free text such as "soon"; once a date is present, the form of both is
    // checked. A date without a time gives two lines, as it also counts as setting nothing.
    const std::vector<Case> cases = {
        {[](StatusBar&) {}, {"The clean profile: the status bar override sets nothing."}},
        {[](StatusBar& b) { b.time = "soon"; }, {}},
        {[](StatusBar& b) { b.date = "2026-01-13"; },
         {"The clean profile: a date needs a time too.", "The clean profile: the status bar override sets nothing."}},
        {[](StatusBar& b) {
             b.date = "13.01.2026";
             b.time = "9:41";
         },
         {"The clean profile: the date has to look like 2026-01-13 and the time like 9:41."}},
        {[](StatusBar& b) {
             b.wifiBars = 5;
             b.time = "9:41";
         },
         {"The clean profile: 5 is outside 0...3"}},
    };
    for (const Case& c : cases) {
        // A fresh bar for each case keeps one case's fields out of the next.
        StatusBar bar;
        c.change(bar);
        step([&] { editor->writeBar(bar); });
        EXPECT_EQ(editor->problems(), c.lines);
    }
}

TEST_F(ProfileFixture, TheClockBannerShowsForANoteOfThisAppOnAProfileWithAClock) {
    std::filesystem::create_directories(ClockNote::file(*store->outputRoot()).parent_path());
    const auto note = [&](const std::string& bundle) {
        ClockNote{bundle, QDateTime(QDate(2026, 1, 13), QTime(9, 41), QTimeZone::utc()), "iPhone 16 Pro Max"}.write(
            ClockNote::file(*store->outputRoot()));
        store->refreshEnvironment();
    };
    struct Case {
        std::optional<std::string> noteFor;
        std::optional<std::string> clock;
        bool banner;
    };
    // The banner needs both a note whose bundle matches the project's app and a stored clock, and
    // "status-bar" counts as a clock. The last row must be one that shows the banner, since the
    // checks after the loop read it.
    const std::vector<Case> cases = {
        {std::nullopt, "9:41", false},     {"org.example.app", std::nullopt, false}, {"org.other.app", "9:41", false},
        {"org.example.app", "9:41", true}, {"org.example.app", "status-bar", true},
    };
    for (const Case& c : cases) {
        // Removing a file that is not there is no error, so the first case passes through here
        // too.
        std::filesystem::remove(ClockNote::file(*store->outputRoot()));
        if (c.noteFor) note(*c.noteFor);
        store->refreshEnvironment();
        Profile profile;
        profile.appClock = c.clock;
        step([&] { editor->write(profile); });
        EXPECT_EQ(editor->clockBanners().size(), c.banner ? 1u : 0u) << c.noteFor.value_or("no note");
    }
    // Held as a copy, so its actions stay usable after performing one has emptied the model's
    // list.
    const ProjectBanner banner = editor->clockBanners().at(0);
    EXPECT_EQ(banner.id, "clock-off");
    EXPECT_EQ(banner.symbol, "clock.badge.xmark");
    EXPECT_EQ(banner.ink, PaletteColor::statusUnsettled);
    EXPECT_EQ(banner.title, "App clock turned off for org.example.app");
    EXPECT_TRUE(banner.detail->startsWith("It signed out on iPhone 16 Pro Max with the clock set · "));
    EXPECT_FALSE(banner.dismiss);
    ASSERT_EQ(banner.actions.size(), 2u);
    EXPECT_EQ(banner.actions[0].title, "Try Clock Again");
    EXPECT_EQ(banner.actions[1].title, "How to Fix…");
    EXPECT_EQ(banner.actions[1].help, "https://lumeno.app/docs/app-clock#if-your-app-guards-its-clock");

    // The spy has to exist before the action runs, or the signal would go uncounted.
    QSignalSpy changed(editor.get(), &ProfileEditorModel::changed);
    banner.actions[0].perform();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(editor->clockBanners().empty());
    EXPECT_FALSE(std::filesystem::exists(ClockNote::file(*store->outputRoot())));
}

}  // namespace
}  // namespace veltrix::ui::testing
