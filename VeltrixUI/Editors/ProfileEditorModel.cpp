/*
 * Reads and edits one named profile of the store's working project for a form. Nothing of the
 * profile is cached: each reader fetches it anew, and each setter changes a copy and hands it to
 * write, which puts a changed project into the store. The status bar fields are driven by the
 * table in StatusBarRow::all, whose member pointers tell the generic readers and setters which
 * field to use.
 */
#include "VeltrixUI/Editors/ProfileEditorModel.h"

#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Formats.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QUrl>

#include <algorithm>

namespace veltrix::ui {
namespace {

template <std::size_t N>
std::vector<std::string_view> listOf(const std::array<std::string_view, N>& values) {
    return {values.begin(), values.end()};
}

// The appClock value that stands for following the status bar; clock() takes any other stored text
// as a custom time.
constexpr const char* matchStatusBar = "status-bar";

}  // namespace

// Built once and shared. Text and picker rows carry a pointer to a text field, stepper rows one to
// a number field, and the other pointer is null, so a row may only go to the methods of its kind.
const std::vector<StatusBarRow>& StatusBarRow::all() {
    using K = Kind;
    static const std::vector<StatusBarRow> rows{
        {"Time", K::text, &StatusBar::time, nullptr, "9:41"},
        {"Date (iPad)", K::text, &StatusBar::date, nullptr, "2026-01-13"},
        {"Network", K::picker, &StatusBar::dataNetwork, nullptr, {}, listOf(StatusBar::dataNetworks)},
        {"Wi-Fi", K::picker, &StatusBar::wifiMode, nullptr, {}, listOf(StatusBar::wifiModes)},
        {"Wi-Fi bars", K::stepper, nullptr, &StatusBar::wifiBars, {}, {}, 0, 3, 1},
        {"Cellular", K::picker, &StatusBar::cellularMode, nullptr, {}, listOf(StatusBar::cellularModes)},
        {"Cellular bars", K::stepper, nullptr, &StatusBar::cellularBars, {}, {}, 0, 4, 1},
        {"Carrier", K::text, &StatusBar::operatorName, nullptr, "Empty hides it", {}, 0, 0, 1, true},
        {"Battery", K::picker, &StatusBar::batteryState, nullptr, {}, listOf(StatusBar::batteryStates)},
        {"Battery %", K::stepper, nullptr, &StatusBar::batteryLevel, {}, {}, 0, 100, 5},
    };
    return rows;
}

ProfileEditorModel::ProfileEditorModel(FilesStore& files, RunsStore& runs, std::string profileName, QObject* parent)
    : QObject(parent), files_(files), runs_(runs), profileName_(std::move(profileName)) {
    connect(&files_.events(), &FilesEvents::workingChanged, this, &ProfileEditorModel::changed);
    // The clock note decides whether clockBanners has anything to show, so its change counts as a
    // change here too.
    connect(&runs_.events(), &RunsEvents::clockNoteChanged, this, &ProfileEditorModel::changed);
}

// ---- Reading

Profile ProfileEditorModel::profile() const {
    // A missing project or profile reads as a default Profile, so the readers need no case of
    // their own for it.
    if (const auto& project = files_.project())
        if (const auto found = project->profiles.find(profileName_); found != project->profiles.end())
            return found->second;
    return {};
}

// An unset status bar reads as one with default fields. The setters start from it, so the first
// edit of a field also creates the profile's status bar.
StatusBar ProfileEditorModel::bar() const { return profile().statusBar.value_or(StatusBar{}); }

QString ProfileEditorModel::text(const StatusBarRow& row) const {
    const auto value = bar().*row.text;
    return value ? QString::fromStdString(*value) : QString();
}

// Position 0 is "Leave as is" and the listed values follow from 1, so the third value gives 3. A
// stored value that is not in the list gives -1.
int ProfileEditorModel::pickerIndex(const StatusBarRow& row) const {
    const auto value = bar().*row.text;
    if (!value) return 0;
    const auto found = std::find(row.values.begin(), row.values.end(), *value);
    return found == row.values.end() ? -1 : static_cast<int>(found - row.values.begin()) + 1;
}

QString ProfileEditorModel::stepperLabel(const StatusBarRow& row) const {
    const auto value = bar().*row.number;
    return row.title + ": " + (value ? QString::number(*value) : QStringLiteral("as is"));
}

ProfileEditorModel::Clock ProfileEditorModel::clock() const {
    const auto clock = profile().appClock;
    if (!clock) return Clock::realTime;
    return *clock == matchStatusBar ? Clock::statusBar : Clock::custom;
}

// Counts as the picker rows do: 0 for the simulator's own size, then allContentSizes from 1.
int ProfileEditorModel::contentSizeIndex() const {
    const auto size = profile().contentSize;
    if (!size) return 0;
    return static_cast<int>(std::find(allContentSizes.begin(), allContentSizes.end(), *size) -
                            allContentSizes.begin()) +
           1;
}

std::vector<std::string> ProfileEditorModel::problems() const { return PlainProblem::texts(bar().check(profileName_)); }

std::vector<ProjectBanner> ProfileEditorModel::clockBanners() const {
    const auto& note = runs_.clockNote();
    const auto& project = files_.project();
    // The note must concern this project's app, and the profile must set a clock at all; otherwise
    // there is nothing to report.
    if (!profile().appClock || !note || !project || note->bundleId != project->app.bundleID) return {};
    ProjectBanner banner;
    banner.id = "clock-off";
    banner.symbol = "clock.badge.xmark";
    banner.ink = PaletteColor::statusUnsettled;
    banner.title = QString::fromStdString("App clock turned off for " + note->bundleId);
    banner.detail = QString::fromStdString("It signed out on " + note->simulator + " with the clock set · " +
                                           Formats::dateTime(note->signedOutAt));
    // The action captures the store and not this model, so it can outlive the model but must not
    // outlive the store.
    RunsStore* runs = &runs_;
    banner.actions.push_back(
        {"Try Clock Again", QStringLiteral("arrow.clockwise"), false, true, {}, [runs] { runs->tryClockAgain(); }});
    const QUrl recipe(QString::fromUtf8(ClockNote::recipe.data(), static_cast<qsizetype>(ClockNote::recipe.size())),
                      QUrl::StrictMode);
    // Text without a scheme can still be a valid relative URL, so the scheme is checked as well
    // before the button is offered.
    if (recipe.isValid() && !recipe.scheme().isEmpty())
        banner.actions.push_back({"How to Fix…", std::nullopt, false, true, recipe.toString(),
                                  [recipe] { Desktop::shared().openUrl(recipe); }});
    return {banner};
}

// The extra first entry is what shifts the values by one in pickerIndex and choose; the three must
// agree.
QStringList ProfileEditorModel::pickerOptions(const StatusBarRow& row) {
    QStringList options{"Leave as is"};
    for (std::string_view value : row.values)
        options << QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    return options;
}

QStringList ProfileEditorModel::clockOptions() { return {"Real time", "Match the status bar", "Custom"}; }

QStringList ProfileEditorModel::contentSizeOptions() {
    QStringList options{"Simulator's own"};
    for (ContentSize size : allContentSizes) {
        const std::string_view raw = rawValue(size);
        options << QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    return options;
}

// ---- Writing

void ProfileEditorModel::write(const Profile& profile) {
    const auto& project = files_.project();
    if (!project) return;
    const auto found = project->profiles.find(profileName_);
    // An equal profile is not written again, so setting a field to the value it has does not touch
    // the store. A profile missing from the project is added even when it equals the default.
    if (found != project->profiles.end() && found->second == profile) return;
    Project changed = *project;
    changed.profiles[profileName_] = profile;
    files_.setProject(std::move(changed));
}

void ProfileEditorModel::writeBar(const StatusBar& bar) {
    Profile changed = profile();
    changed.statusBar = bar;
    write(changed);
}

void ProfileEditorModel::setText(const StatusBarRow& row, const QString& text) {
    StatusBar changed = bar();
    // Clearing the text unsets the field, except in a keepsEmpty row, where the empty string is
    // itself a value and is stored.
    if (text.isEmpty() && !row.keepsEmpty)
        (changed.*row.text).reset();
    else
        changed.*row.text = text.toStdString();
    writeBar(changed);
}

void ProfileEditorModel::choose(const StatusBarRow& row, int index) {
    // This also drops the -1 that pickerIndex gives for an unlisted value, which therefore stays
    // as stored.
    if (index < 0 || index > static_cast<int>(row.values.size())) return;
    StatusBar changed = bar();
    if (index == 0)
        (changed.*row.text).reset();
    else
        changed.*row.text = std::string(row.values[static_cast<std::size_t>(index - 1)]);
    writeBar(changed);
}

// None unsets the field, and stepperLabel then shows it "as is".
void ProfileEditorModel::setNumber(const StatusBarRow& row, std::optional<int> value) {
    StatusBar changed = bar();
    changed.*row.number = value;
    writeBar(changed);
}

void ProfileEditorModel::chooseClock(Clock clock) {
    Profile changed = profile();
    switch (clock) {
    case Clock::realTime: changed.appClock.reset(); break;
    case Clock::statusBar: changed.appClock = matchStatusBar; break;
    case Clock::custom:
        // Choosing custom again keeps the time already entered; only a switch from another choice
        // puts in the starting time. `this->` is needed because the parameter hides the method.
        if (this->clock() != Clock::custom) changed.appClock = customClockStart;
        break;
    }
    write(changed);
}

// Empty text is stored as well, so clock() still answers custom and does not fall back to real
// time.
void ProfileEditorModel::setCustomClock(const QString& text) {
    Profile changed = profile();
    changed.appClock = text.toStdString();
    write(changed);
}

// The inverse of contentSizeIndex: 0 unsets the size, 1 takes the first entry of allContentSizes,
// and an index outside the options is ignored.
void ProfileEditorModel::chooseContentSize(int index) {
    if (index < 0 || index > static_cast<int>(allContentSizes.size())) return;
    Profile changed = profile();
    if (index == 0)
        changed.contentSize.reset();
    else
        changed.contentSize = allContentSizes[static_cast<std::size_t>(index - 1)];
    write(changed);
}

}  // namespace veltrix::ui
