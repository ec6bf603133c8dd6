/*
 * Fills in and evaluates the form for a new capture set. The constructor takes its starting values
 * from a set of the project, and the setters then change the form's own fields and announce it by
 * signal. set() combines those fields with the project as it is at that moment, and problem() puts
 * the result into a trial project to see what the check says. Neither keeps its result, so a
 * caller can read them in any order.
 */
#include "VeltrixUI/ProjectWindow/NewSetModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/ProjectStore/ItemEditing.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

template <class Map>
std::vector<std::string> keys(const Map& map) {
    std::vector<std::string> out;
    for (const auto& entry : map) out.push_back(entry.first);  // std::map: ascending by character code
    return out;
}

bool has(const std::vector<veltrix::Appearance>& list, veltrix::Appearance appearance) {
    return std::find(list.begin(), list.end(), appearance) != list.end();
}

// The check's problems about the set itself, not those of a set whose name
// merely starts with this one ("a" and "a.b", "a-2").
bool isAbout(const Problem& problem, const std::string& set) {
    return std::any_of(PlainProblem::setFields.begin(), PlainProblem::setFields.end(),
                       [&](std::string_view field) { return PlainProblem::isAbout(problem, set, field); });
}

}  // namespace

// Devices, locales and appearances start from the current set, or from the first set by name when
// current is absent or not found. In a project without sets, all devices are chosen, the locale is
// en-US, and light and dark keep their member defaults.
NewSetModel::NewSetModel(EditingStore& store, const std::optional<std::string>& current, QObject* parent)
    : QObject(parent), store_(store) {
    const std::optional<Project>& project = store.working().project;
    const CaptureSet* source = nullptr;
    if (project) {
        if (current)
            if (auto found = project->sets.find(*current); found != project->sets.end()) source = &found->second;
        if (!source && !project->sets.empty()) source = &project->sets.begin()->second;
    }
    name_ = ItemEditing::freeName(store, EditableKinds::untitled(EditableKind::set), EditableKind::set);
    if (source) {
        devices_ = {source->devices.begin(), source->devices.end()};
        locales_ = text::joined(source->locales, ", ");
        light_ = has(source->appearances, veltrix::Appearance::light);
        dark_ = has(source->appearances, veltrix::Appearance::dark);
    } else {
        const auto all = allDevices();
        devices_ = {all.begin(), all.end()};
        locales_ = "en-US";
    }
    // The name is kept as given; set() looks it up on each read and copes with a set that isn't
    // there.
    if (current)
        framesFrom_ = current;
    else if (const auto names = sets(); !names.empty())
        framesFrom_ = names.front();
}

void NewSetModel::setName(std::string name) { assign(this, name_, std::move(name), &NewSetModel::nameChanged); }
void NewSetModel::setDevices(std::set<std::string> devices) {
    assign(this, devices_, std::move(devices), &NewSetModel::devicesChanged);
}
void NewSetModel::setDevice(const std::string& device, bool chosen) {
    // Changes a copy and hands it to setDevices, so single and whole choices go through the same
    // assignment and signal.
    auto devices = devices_;
    if (chosen)
        devices.insert(device);
    else
        devices.erase(device);
    setDevices(std::move(devices));
}
void NewSetModel::setLocales(std::string locales) {
    assign(this, locales_, std::move(locales), &NewSetModel::localesChanged);
}
void NewSetModel::setLight(bool light) { assign(this, light_, light, &NewSetModel::lightChanged); }
void NewSetModel::setDark(bool dark) { assign(this, dark_, dark, &NewSetModel::darkChanged); }
void NewSetModel::setFramesFrom(std::optional<std::string> framesFrom) {
    assign(this, framesFrom_, std::move(framesFrom), &NewSetModel::framesFromChanged);
}

std::vector<std::string> NewSetModel::allDevices() const {
    const auto& project = store_.working().project;
    return project ? keys(project->devices) : std::vector<std::string>{};
}

std::vector<std::string> NewSetModel::sets() const {
    const auto& project = store_.working().project;
    return project ? keys(project->sets) : std::vector<std::string>{};
}

std::vector<std::string> NewSetModel::splitLocales(const std::string& text) {
    std::vector<std::string> out;
    std::string piece;
    // An empty piece is skipped, so a run of separators acts as one: "en-US, de" has a comma and a
    // space between its codes and gives exactly two. The exchange also empties piece for the next
    // code. Repeated codes are kept.
    const auto cut = [&] {
        if (!piece.empty()) out.push_back(std::exchange(piece, {}));
    };
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            cut();
        else
            piece += c;
    }
    // The last code has no separator after it and would be lost without this cut.
    cut();
    return out;
}

CaptureSet NewSetModel::set() const {
    const auto& project = store_.working().project;
    const CaptureSet* source = nullptr;
    if (project && framesFrom_)
        if (auto found = project->sets.find(*framesFrom_); found != project->sets.end()) source = &found->second;

    CaptureSet out;
    out.profile = source ? source->profile : std::nullopt;
    out.package = source ? source->package : std::nullopt;
    out.locales = splitLocales(locales_);
    // Walks the project's devices rather than devices_, which gives ascending order and leaves out
    // a chosen device that the project no longer has. devices_ still holds it, so it counts again
    // if the device comes back.
    for (const auto& device : allDevices())
        if (devices_.contains(device)) out.devices.push_back(device);
    // The two switches alone decide the list, whatever a new CaptureSet starts with; with both off
    // it is empty.
    out.appearances.clear();
    if (light_) out.appearances.push_back(veltrix::Appearance::light);
    if (dark_) out.appearances.push_back(veltrix::Appearance::dark);
    // Without a source, the set gets one frame on the first flow, with the flow's name in both of
    // the frame's leading fields.
    if (source)
        out.frames = source->frames;
    else if (project && !project->flows.empty())
        out.frames.push_back(
            Frame{project->flows.begin()->first, project->flows.begin()->first, std::nullopt, std::nullopt});
    return out;
}

std::optional<std::string> NewSetModel::problem() const {
    if (auto refused = ItemEditing::nameProblem(store_, EditableKind::set, name_)) return refused;
    const auto& project = store_.working().project;
    if (!project) return std::nullopt;
    // The check runs on a copy with the new set entered under the typed name, so the working
    // project stays untouched. Problems about other items don't stop the new set; the first one
    // about this set is returned as text.
    Project trial = *project;
    trial.sets[name_] = set();
    for (const Problem& problem : trial.check(ItemEditing::names(store_, EditableKind::templateFile)))
        if (isAbout(problem, name_)) return PlainProblem::text(problem);
    return std::nullopt;
}

}  // namespace veltrix::ui
