/*
 * Gives tests of editing operations a store that lives in memory. Each setter of TestStore swaps
 * in the new value and hands the old one to an UndoSnapshots, whose action calls the same setter
 * again, so edits, undo and redo take one path. The project and the template list have a recorder
 * each but share one UndoManager and one FakeClock, so their steps form a single history and time
 * moves only by hand. load() has to come before project(), which dereferences an optional; Edits
 * does that and spaces its changes out.
 */
#pragma once
// The least project store the editing operations need: a working copy whose
// setter records snapshot undo, the on-disk names, a template list, load,
// save and revert, over a fake clock and mouse.

#include "VeltrixUI/ProjectStore/EditingStore.h"
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <set>

namespace veltrix {
// Readable failures: each map as {current: on disk}.
inline void PrintTo(const PendingRenames& renames, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
    // PendingRenames. A set a renamed to c prints as sets{c:a }.
    const auto names = [&](const char* title, const PendingRenames::NameMap& map) {
        *out << title << "{";
        for (const auto& [current, onDisk] : map) *out << current << ":" << onDisk << " ";
        *out << "} ";
    };
    names("sets", renames.sets);
    // The joined title is a temporary that lives until the call ends, so its c_str() stays valid
    // while names prints it.
    for (const auto& [set, frames] : renames.frames) names(("frames of " + set).c_str(), frames);
    names("states", renames.states);
    names("profiles", renames.profiles);
    names("flows", renames.flows);
}
}  // namespace veltrix

namespace veltrix::ui::testing {

// clock() and mouse() return lambdas that hold this object's address, so it must outlive whatever
// uses them and stay where it is.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    bool mouseHeld = false;
    void advance(double seconds) {
        // Seconds as a double don't convert to the clock's ticks implicitly. Rounding to the
        // nearest tick keeps a gap such as 0.6 s from landing one tick short, which would matter
        // right at the merge limit.
        now += std::chrono::round<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    UndoRecorder::Clock clock() {
        return [this] { return now; };
    }
    UndoRecorder::MouseHeld mouse() {
        return [this] { return mouseHeld; };
    }
};

inline Frame frame(std::string name, std::string flow = "main", std::optional<std::string> state = std::nullopt) {
    return Frame{std::move(name), std::move(flow), std::move(state), std::nullopt};
}

// The device phone, like the default flow main of frame(), is one that sampleProject defines, so
// the sets' references resolve.
inline CaptureSet setOf(std::vector<Frame> frames, std::optional<std::string> profile = std::nullopt) {
    CaptureSet set;
    set.profile = std::move(profile);
    set.locales = {"en-US"};
    set.devices = {"phone"};
    set.frames = std::move(frames);
    return set;
}

// Sets a (home, list) and b (home), flow main, profile clean, state cart.
inline Project sampleProject() {
    // No frame uses the state cart, and b has no profile; a test about such references has to add
    // them itself.
    Project p;
    p.app.bundleID = "org.example.app";
    p.devices["phone"].simulator = "iPhone";
    p.flows["main"] = {FlowStep::launch()};
    p.profiles["clean"] = Profile{};
    p.states["cart"] = StateReference{"states/cart"};
    p.sets["a"] = setOf({frame("home"), frame("list")}, "clean");
    p.sets["b"] = setOf({frame("home")});
    return p;
}

// The clock and undo manager are declared before the two recorders, whose initializers take
// lambdas from the clock, and so are also destroyed after them.
class TestStore : public EditingStore {
public:
    FakeClock time;
    UndoManager undo;
    UndoSnapshots<Working> projectUndo{time.clock(), time.mouse()};
    UndoSnapshots<std::vector<TemplateEntry>> templateUndo{time.clock(), time.mouse()};
    std::filesystem::path root = "/nonexistent-project";
    // Stands for the project file on disk: load() and save() set it, while edits change only
    // current.
    std::optional<Project> savedProject;
    DiskNames diskNames;
    Working current;
    std::vector<TemplateEntry> entries;
    // Where each template was at the last load or save, by id. After renaming Home to Start,
    // templateFile still gives templates/Home.json until save().
    std::map<QUuid, std::filesystem::path> templateDisk;
    // Contents passed to addTemplate, by id, so a rename doesn't lose them. Undoing the addition
    // leaves the seed here, and a redo finds it again.
    std::map<QUuid, Template> seeds;
    std::vector<std::string> projectPoses;
    // The library's and the built-in poses, after the project's.
    std::vector<PoseScreen::Candidate> otherPoses;
    bool runActive = false;
    std::optional<std::string> activeSet;
    std::map<std::string, int> captured;

    TestStore() {
        projectUndo.setManager(&undo);
        templateUndo.setManager(&undo);
    }

    void load(const Project& project, const std::vector<std::string>& templates = {}) {
        savedProject = project;
        diskNames = {};
        // Loading isn't an edit, so nothing is recorded, and identities are worked out from the
        // DiskNames just reset, not from those of an earlier project.
        projectUndo.withoutRecording([&] { setWorking({project, diskNames.normalize({}, project, project)}); });
        std::vector<TemplateEntry> list;
        templateDisk.clear();
        for (const auto& name : templates) {
            list.push_back({QUuid::createUuid(), name});
            templateDisk[list.back().id] = root / "templates" / (name + ".json");
        }
        templateUndo.withoutRecording([&] { setTemplateEntries(list); });
        // Drops steps from before the load, which would otherwise bring back the previous project.
        undo.removeAll();
    }

    void save() {
        savedProject = current.project;
        // Runs while current still has its stateCopies; they are emptied below, unrecorded, so
        // that a save adds no undo step.
        diskNames.saved(current);
        for (const auto& entry : entries) templateDisk[entry.id] = root / "templates" / (entry.name + ".json");
        projectUndo.withoutRecording([&] {
            Working cleared = current;
            cleared.identity.stateCopies.clear();
            setWorking(cleared);
        });
    }

    // One named step, as the store's edit(_:_:) makes it.
    template <class Body>
    void edit(const QString& name, Body body) {
        // Breaking the merge before the body keeps its first change out of the preceding step, and
        // breaking it afterwards keeps the next edit out of this one. The group joins project and
        // template changes into one step, and the name is set after the body so that it replaces
        // the recorders' "Edit".
        projectUndo.breakMerge();
        templateUndo.breakMerge();
        undo.beginGroup();
        body();
        undo.setActionName(name);
        undo.endGroup();
        projectUndo.breakMerge();
        templateUndo.breakMerge();
    }

    const Identity& identity() const { return current.identity; }
    const Project& project() const { return *current.project; }
    PendingRenames pending() const { return diskNames.pending(current); }

    const Working& working() const override { return current; }
    void setWorking(Working working) override {
        // An assignment that changes nothing leaves no step behind.
        if (working == current) return;
        Working previous = std::exchange(current, std::move(working));
        // During an undo this action calls setWorking, which records the value being left, and
        // that becomes the redo.
        projectUndo.record(std::move(previous), "Edit", [this](const Working& w) { setWorking(w); });
    }
    const DiskNames& disk() const override { return diskNames; }
    Identity deriveIdentity(const Identity& identity, const std::optional<Project>& project) override {
        return diskNames.normalize(identity, project, savedProject);
    }
    const std::vector<TemplateEntry>& templateEntries() const override { return entries; }
    void setTemplateEntries(std::vector<TemplateEntry> list) override {
        if (list == entries) return;
        auto previous = std::exchange(entries, std::move(list));
        templateUndo.record(std::move(previous), "Edit",
                            [this](const std::vector<TemplateEntry>& e) { setTemplateEntries(e); });
    }
    std::optional<std::filesystem::path> templateFile(const QUuid& id) const override {
        auto found = templateDisk.find(id);
        if (found == templateDisk.end()) return std::nullopt;
        return found->second;
    }
    void addTemplate(const std::string& name, Template content) override {
        auto list = entries;
        list.push_back({QUuid::createUuid(), name});
        // The seed must be stored before the sort, since only until then is back() the new entry.
        seeds[list.back().id] = std::move(content);
        std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
        setTemplateEntries(std::move(list));
    }
    std::optional<Template> templateContent(const std::string& name) const override {
        // Looks up by current name. An entry that came from load() has no seed and gives nullopt.
        for (const auto& entry : entries)
            if (entry.name == name)
                if (auto seed = seeds.find(entry.id); seed != seeds.end()) return seed->second;
        return std::nullopt;
    }
    std::filesystem::path folder() const override { return root; }
    std::optional<std::filesystem::path> outputRoot() const override {
        if (!savedProject || !current.project) return std::nullopt;
        return root / current.project->output;
    }
    std::vector<std::string> poses() const override { return projectPoses; }
    std::vector<PoseScreen::Candidate> poseCandidates() const override {
        std::vector<PoseScreen::Candidate> all;
        for (const std::string& name : projectPoses) all.push_back({name, root / "poses" / name});
        all.insert(all.end(), otherPoses.begin(), otherPoses.end());
        return all;
    }
    bool isAnyRunActive() const override { return runActive; }
    // An empty activeSet equals no name. It is independent of runActive, so a test sets whichever
    // it needs.
    bool isActiveRun(const std::string& set) const override { return activeSet == set; }
    // A set without a count is entered with 0 by the map's operator[].
    int capturedCount(const std::string& set) override { return captured[set]; }
};

// A loaded sample project and edits one second apart, so each is a step.
struct Edits {
    TestStore store;
    Edits() { store.load(sampleProject()); }
    // Changes a copy, because the setter has to compare the new project with the old one. The
    // second that passes afterwards is beyond the 0.6 s merge limit, so the next edit is a step of
    // its own.
    void edit(const std::function<void(Project&)>& change) {
        Project p = store.project();
        change(p);
        store.setProject(p);
        store.time.advance(1);
    }
    // The same spacing for changes made through other store operations.
    void step(const std::function<void()>& change) {
        change();
        store.time.advance(1);
    }
};

}  // namespace veltrix::ui::testing
