/*
 * Turns the working project into one snapshot for the inspector and turns each control's change
 * into a write of the whole set. The edits share one path: set() fetches a copy, the method
 * changes it, and setSet() hands it to the binding, which drops it when the set is gone. Lists
 * that follow the project's order are rebuilt, not patched. The release actions change no set and
 * only ask the store to open a sheet.
 */
#include "VeltrixUI/Inspector/SetDetailsModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <algorithm>

namespace veltrix::ui {

namespace setdetails {
template <class Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) keys.push_back(entry.first);  // a std::map keeps code point order
    return keys;
}
}  // namespace setdetails

SetDetailsModel::SetDetailsModel(FilesStore& files, RunsStore& runs, std::string setName)
    : files_(files), runs_(runs), setName_(std::move(setName)) {}

SetBinding SetDetailsModel::binding() const { return SetBinding{files_, setName_}; }

const std::vector<std::string>& SetDetailsModel::Facts::problemsOf(const std::string& field) const {
    // Returned by reference for a field without problems, so it has to outlive the call.
    static const std::vector<std::string> none;
    const auto found = problems.find(field);
    return found == problems.end() ? none : found->second;
}

std::vector<std::string> SetDetailsModel::problemsAmong(const std::vector<Problem>& problems, const std::string& set,
                                                        std::string_view field) {
    return PlainProblem::ofSet(problems, set, field);
}

std::vector<std::string> SetDetailsModel::problems(const std::string& field) const {
    const auto& project = files_.project();
    if (!project) return {};
    return problemsAmong(files_.foundProblems(), setName_, field);
}

SetDetailsModel::Facts SetDetailsModel::facts() const {
    Facts facts;
    const auto& project = files_.project();
    // Without the project or the set this is an empty set, so the count below comes to 0. Five
    // frames in two locales, three devices and two appearances make 60; one empty list makes it 0.
    facts.set = set();
    // The count of the set's cells, without making them: every frame in every
    // locale, device and appearance.
    facts.captures = static_cast<int>(facts.set.frames.size() * facts.set.locales.size() * facts.set.devices.size() *
                                      facts.set.appearances.size());
    // A release reference is saved into the project folder, which must still be there.
    facts.canReview = runs_.isIdle() && !files_.folderGone();
    // The loop below pairs these labels with allAppearances by index, so both must keep the same
    // order and length.
    facts.appearances = {{"Light", false}, {"Dark", false}};
    for (std::size_t i = 0; i < allAppearances.size(); ++i)
        facts.appearances[i].on =
            std::ranges::find(facts.set.appearances, allAppearances[i]) != facts.set.appearances.end();
    // What follows reads the project; the appearances above are filled even without one.
    if (!project) return facts;

    facts.exists = project->sets.contains(setName_);
    facts.profiles = setdetails::keysOf(project->profiles);
    // The choice counts "None" as 0, so a profile's index moves up by one: with profiles A and B,
    // a set naming B gives 2. A set naming C matches neither branch and the choice stays empty.
    if (!facts.set.profile) {
        facts.profileChoice = 0;
    } else if (const auto found = std::ranges::find(facts.profiles, *facts.set.profile);
               found != facts.profiles.end()) {
        facts.profileChoice = static_cast<int>(found - facts.profiles.begin()) + 1;
    }
    for (const auto& [slot, device] : project->devices)
        facts.devices.push_back({slot, std::ranges::find(facts.set.devices, slot) != facts.set.devices.end()});
    facts.flows = setdetails::keysOf(project->flows);
    facts.states = setdetails::keysOf(project->states);
    facts.canAddFrame = !facts.flows.empty();
    // The problems are fetched once and then filtered per field; calling problems() for each field
    // would fetch them again each time.
    const std::vector<Problem> found = files_.foundProblems();
    for (std::string_view field : fields) {
        auto lines = problemsAmong(found, setName_, field);
        // Fields without lines get no entry, and problemsOf answers for them with its empty list.
        if (!lines.empty()) facts.problems[std::string(field)] = std::move(lines);
    }
    return facts;
}

void SetDetailsModel::chooseProfile(const std::optional<std::string>& profile) const {
    CaptureSet changed = set();
    changed.profile = profile;
    setSet(changed);
}

void SetDetailsModel::switchDevice(const std::string& slot, bool on) const {
    const auto& project = files_.project();
    if (!project) return;
    CaptureSet changed = set();
    // With slots a, b and c and a set listing b, x, a, switching c on collects a, b, c, x here.
    // The walk over the project's slots then writes a, b, c: x is no slot and falls out, and
    // duplicates are gone too.
    std::set<std::string> chosen(changed.devices.begin(), changed.devices.end());
    if (on)
        chosen.insert(slot);
    else
        chosen.erase(slot);
    changed.devices.clear();
    for (const auto& entry : project->devices)
        if (chosen.contains(entry.first)) changed.devices.push_back(entry.first);
    setSet(changed);
}

void SetDetailsModel::switchAppearance(veltrix::Appearance appearance, bool on) const {
    CaptureSet changed = set();
    // Answers with the new state for the switched appearance and with the present list for the
    // others.
    const auto has = [&](veltrix::Appearance a) {
        if (a == appearance) return on;
        return std::ranges::find(changed.appearances, a) != changed.appearances.end();
    };
    std::vector<veltrix::Appearance> chosen;
    // Walking allAppearances fixes the order, whichever was switched first. Switching the last one
    // off leaves an empty list.
    for (veltrix::Appearance a : allAppearances)
        if (has(a)) chosen.push_back(a);
    changed.appearances = std::move(chosen);
    setSet(changed);
}

bool SetDetailsModel::addLocale(const std::string& typed) const {
    const std::string locale(text::trimmedOfTypedSpaces(typed));
    // False leaves the typed text in the field, here for blank input and below for a locale
    // already listed. The match is exact, so a different letter case counts as another locale.
    if (locale.empty()) return false;
    CaptureSet changed = set();
    if (std::ranges::find(changed.locales, locale) != changed.locales.end()) return false;
    changed.locales.push_back(locale);
    // For a set that is gone the list above was empty and this write is dropped, yet the answer is
    // still true.
    setSet(changed);
    return true;
}

void SetDetailsModel::removeLocale(const std::string& locale) const {
    CaptureSet changed = set();
    std::erase(changed.locales, locale);
    setSet(changed);
}

void SetDetailsModel::addFrame() const {
    const auto& project = files_.project();
    // The new frame takes the first flow's name, so there must be one.
    if (!project || project->flows.empty()) return;
    CaptureSet changed = set();
    const std::vector<std::string> taken = changed.frameNames();
    changed.frames.push_back(
        Frame{ItemNames::unique("untitled-frame", taken), project->flows.begin()->first, std::nullopt, std::nullopt});
    // Writing inside edit() names the step "Add Frame"; setSet alone would make it a plain "Edit".
    files_.edit("Add Frame", [&] { setSet(changed); });
}

void SetDetailsModel::saveReleaseReference() const {
    // Asked again at the click, because the facts that enabled the button may be older than the
    // folder's present state.
    if (files_.folderRefusal()) return;
    files_.setSheet(ProjectSheet{ProjectSheet::SaveReleaseReference{setName_}});
}

void SetDetailsModel::compareRelease() const { files_.setSheet(ProjectSheet{ProjectSheet::CompareRelease{setName_}}); }

}  // namespace veltrix::ui
