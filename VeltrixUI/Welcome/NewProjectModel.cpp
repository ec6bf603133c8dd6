/*
 * Holds the state of the new project form and turns it into a plan that is written to disk. load
 * looks for simulators and apps, and take fills in the defaults: app first, then ticked
 * simulators, then their slot keys. Setters store through assign, which reports a change, and then
 * update what depends on the value, such as the suggested folder or the proposed keys. The plan is
 * built afresh from that state whenever problems, the footer or create need it. The text functions
 * at the end only read the model.
 */
#include "VeltrixUI/Welcome/NewProjectModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Values/TrimmedWhere.h"
#include "VeltrixUI/Welcome/RecentRows.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <system_error>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// A folder name from an app's name: no slash or colon, nothing at either end
// that a folder name should not start or end with.
QString folderName(const std::string& appName) {
    // "/My:App. " becomes "-My-App": the separators are replaced first, then spaces and dots are
    // trimmed from both ends. A name of only dots trims to nothing and falls back to "New
    // Project".
    QString name = QString::fromStdString(appName);
    name.replace('/', '-').replace(':', '-');
    name = trimmedWhere(name, [](QChar c) { return c.isSpace() || c == '.'; });
    return name.isEmpty() ? QStringLiteral("New Project") : name;
}

// Works on the text alone, without touching the disk. Normalizing "/a/./b/" leaves "/a/b/", so the
// trailing slash is cut off here; the size check keeps the root "/" whole.
fs::path standardized(const fs::path& folder) {
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

NewProjectModel::NewProjectModel(std::optional<fs::path> folder, ProjectDiscovery discovery, fs::path documents,
                                 const QLocale& locale, UserDefaults* defaults, QObject* parent)
    : QObject(parent),
      folderIsSuggested_(!folder),
      locales_{NewProjectPlan::defaultLocale(locale)},
      discovery_(std::move(discovery)),
      documents_(std::move(documents)),
      defaults_(defaults) {
    // With no folder passed in, this stores none and the next call puts the suggestion in its
    // place; with one, the next call does nothing.
    writeFolder(std::move(folder));
    suggestFolder();
}

NewProjectModel::~NewProjectModel() = default;

void NewProjectModel::writeFolder(std::optional<fs::path> folder) {
    // An error about the folder before is no longer this one's.
    if (assign(this, folder_, std::move(folder), &NewProjectModel::folderChanged))
        assign(this, createError_, std::optional<std::string>(), &NewProjectModel::createErrorChanged);
    // Read from the disk again even when the path is the same, so choosing a folder again brings
    // its note up to date.
    std::optional<FolderContents> contents;
    if (folder_) contents = NewProjectModel::contents(*folder_);
    assign(this, folderContents_, contents, &NewProjectModel::folderContentsChanged);
}

// Leaves folderIsSuggested_ as it is, unlike choose: a folder set this way over a suggested one
// can still be replaced by the next suggestion.
void NewProjectModel::setFolder(std::optional<fs::path> folder) { writeFolder(std::move(folder)); }

void NewProjectModel::setAppPick(AppPick pick) {
    if (assign(this, appPick_, std::move(pick), &NewProjectModel::appPickChanged)) suggestFolder();
}

void NewProjectModel::setTypedBundleID(std::string text) {
    // The assignment stands first in the condition so that the text is stored even while an
    // installed app is picked; it then just has no effect on the folder.
    if (assign(this, typedBundleID_, std::move(text), &NewProjectModel::typedBundleIDChanged) && appPick_.isOther())
        suggestFolder();
}

// Changes a copy, so that assign can compare old and new and a repeated tick signals nothing. The
// keys follow only after chosen_ is stored, because withProposedKeys reads it.
void NewProjectModel::setChosen(const std::string& udid, bool chosen) {
    std::set<std::string> next = chosen_;
    if (chosen)
        next.insert(udid);
    else
        next.erase(udid);
    if (assign(this, chosen_, std::move(next), &NewProjectModel::chosenChanged))
        assign(this, keys_, withProposedKeys(keys_), &NewProjectModel::keysChanged);
}

void NewProjectModel::setKey(const std::string& udid, std::string key) {
    // Marked before the keys are recomputed; otherwise the key typed for an unticked simulator
    // would be replaced by a proposal at once.
    editedKeys_.insert(udid);
    std::map<std::string, std::string> next = keys_;
    next[udid] = std::move(key);
    assign(this, keys_, withProposedKeys(std::move(next)), &NewProjectModel::keysChanged);
}

// Keeps the keys of ticked and edited simulators and proposes one for each of the others that no
// ticked simulator uses. Proposals are not checked against each other, so two unticked simulators
// may show the same key; once one is ticked, its key counts as taken and the other gets a new one.
std::map<std::string, std::string> NewProjectModel::withProposedKeys(std::map<std::string, std::string> keys) const {
    std::set<std::string> taken;
    for (const std::string& udid : chosen_)
        if (const auto key = keys.find(udid); key != keys.end()) taken.insert(key->second);
    for (const SimulatorChoice& choice : simulators_) {
        if (chosen_.contains(choice.id()) || editedKeys_.contains(choice.id())) continue;
        const std::string base = NewProjectPlan::slotKeys({choice}).front();
        std::string key = base;
        // With "phone" and "phone-2" taken, a base of "phone" ends up as "phone-3".
        for (int n = 2; taken.contains(key); ++n) key = base + "-" + std::to_string(n);
        keys[choice.id()] = std::move(key);
    }
    return keys;
}

void NewProjectModel::setLocales(std::vector<std::string> locales) {
    assign(this, locales_, std::move(locales), &NewProjectModel::localesChanged);
}

// An installed pick wins over the typed text. Blanks are trimmed only here, so the field keeps
// exactly what was typed.
std::string NewProjectModel::bundleID() const {
    return appPick_.installed ? *appPick_.installed : std::string(text::trimmedOfBlanks(typedBundleID_));
}

// A picked app that is not in the list, as before loading has finished, gets its name from the
// bundle ID, just like a typed one.
std::string NewProjectModel::appName() const {
    if (appPick_.installed)
        for (const AppChoice& app : apps_)
            if (app.bundleID == *appPick_.installed) return app.name;
    return AppTarget{bundleID()}.displayName();
}

NewProjectPlan NewProjectModel::plan() const {
    std::vector<SimulatorDevice> devices;
    // Holds every listed simulator, not only the ticked ones, because slot is given the full list
    // for each choice.
    for (const SimulatorChoice& choice : simulators_) devices.push_back(choice.device);
    NewProjectPlan plan;
    plan.bundleID = bundleID();
    // Walks the list and not chosen_, whose order is that of the identifiers, so the plan's
    // devices follow the order of the list.
    for (const SimulatorChoice& choice : simulators_) {
        if (!chosen_.contains(choice.id())) continue;
        const auto key = keys_.find(choice.id());
        plan.devices.push_back(
            {key == keys_.end() ? std::string() : key->second, NewProjectPlan::slot(choice, devices)});
    }
    plan.locales = locales_;
    // Without settings of its own, the model reads the standard ones.
    const SettleDefaults settle = AppSettings(defaults_ ? *defaults_ : UserDefaults::standard()).newProjectSettle();
    plan.settle =
        SettleOptions{settle.timeout, settle.minimumWait, settle.stableFrames, settle.threshold, settle.pollInterval};
    return plan;
}

std::vector<std::string> NewProjectModel::problems() const {
    std::vector<std::string> all;
    if (!folder_) all.push_back("Choose a folder for the project.");
    if (folderContents_ == FolderContents::project()) all.push_back("That folder already has a project.");
    for (std::string& problem : plan().problems()) all.push_back(std::move(problem));
    return all;
}

// Once created_ is set this stays false, so the same form cannot create a second time.
bool NewProjectModel::canCreate() const { return !created_ && problems().empty(); }

std::optional<std::string> NewProjectModel::footerProblem() const {
    // The missing folder is the first entry problems adds, so front is that message. An existing
    // project is left out of the footer, as folderNote already tells it, though it still blocks
    // Create.
    if (!folder_) return problems().front();
    const auto planned = plan().problems();
    if (planned.empty()) return std::nullopt;
    return planned.front();
}

void NewProjectModel::load() {
    // Only the looking phase starts a search; after a result or a failure the call does nothing.
    if (phase_ != Phase::looking()) return;
    struct Found {
        std::optional<Phase> failed;
        std::vector<SimulatorChoice> simulators;
        std::vector<AppChoice> apps;
    };
    // The search works on its own copy of discovery_ and returns everything in Found; only the
    // second function touches the model.
    loading_.start(
        [discovery = discovery_](const Cancellation& cancellation) {
            Found found;
            if (!discovery.simctl.hasDeveloperTools(cancellation)) {
                // A cancelled check for the tools may also end up here, and must not be reported
                // as missing tools.
                cancellation.check();
                found.failed = Phase::failed(noToolsText);
                return found;
            }
            try {
                found.simulators = discovery.simulators(cancellation);
            } catch (const Cancelled&) {
                // Passed on, so that a cancelled search does not show up as a failure to list the
                // simulators.
                throw;
            } catch (const std::exception&) {
                found.failed = Phase::failed(notListedText);
                return found;
            }
            // The apps are read from the simulators' folders: disk work, so here too.
            std::vector<SimulatorDevice> devices;
            for (const SimulatorChoice& choice : found.simulators) devices.push_back(choice.device);
            found.apps = discovery.installedApps(devices);
            cancellation.check();
            return found;
        },
        [this](Found found) {
            // Asked again because the phase may have changed while the search ran; a late result
            // is then dropped.
            if (phase_ != Phase::looking()) return;
            if (found.failed) {
                assign(this, phase_, *found.failed, &NewProjectModel::phaseChanged);
                return;
            }
            take(std::move(found.simulators), std::move(found.apps));
        });
}

void NewProjectModel::cancelLoading() { loading_.cancel(); }

void NewProjectModel::take(std::vector<SimulatorChoice> simulators, std::vector<AppChoice> apps) {
    // The lists are stored first because the steps below read them: the app pick sets bundleID,
    // which decides holding and with it the default simulators.
    assign(this, simulators_, std::move(simulators), &NewProjectModel::simulatorsChanged);
    assign(this, apps_, std::move(apps), &NewProjectModel::appsChanged);
    // Picks the first app only while nothing is picked or typed, so that input made during the
    // search survives.
    if (appPick_.isOther() && typedBundleID_.empty() && !apps_.empty())
        setAppPick(AppPick::app(apps_.front().bundleID));
    // The simulators that already hold the picked app come first among alike ones.
    std::set<std::string> holding;
    for (const AppChoice& app : apps_)
        if (app.bundleID == bundleID()) holding = app.simulators;
    std::set<std::string> chosen;
    for (const SimulatorChoice& choice : NewProjectPlan::defaultDevices(simulators_, holding))
        chosen.insert(choice.id());
    // Numbered among the ticked ones, in the list's order as the plan takes them.
    std::vector<SimulatorChoice> ticked;
    for (const SimulatorChoice& choice : simulators_)
        if (chosen.contains(choice.id())) ticked.push_back(choice);
    const std::vector<std::string> slotKeys = NewProjectPlan::slotKeys(ticked);
    std::map<std::string, std::string> keys;
    for (std::size_t i = 0; i < ticked.size(); ++i) keys[ticked[i].id()] = slotKeys[i];
    // The defaults replace all keys, so earlier edits no longer protect theirs.
    editedKeys_.clear();
    // chosen_ is stored without a signal because withProposedKeys needs it. Its signal waits until
    // the keys are in place, so listeners find a key for each ticked simulator.
    const bool chosenMoved = chosen != chosen_;
    chosen_ = std::move(chosen);
    assign(this, keys_, withProposedKeys(std::move(keys)), &NewProjectModel::keysChanged);
    if (chosenMoved) emit chosenChanged();
    // Set last, so whoever reacts to the ready phase finds lists, ticks and keys already filled
    // in.
    assign(this, phase_, Phase::ready(), &NewProjectModel::phaseChanged);
}

void NewProjectModel::suggestFolder() {
    // Once the user has chosen a folder, a change of app no longer moves it.
    if (!folderIsSuggested_) return;
    const QString name = bundleID().empty() ? QStringLiteral("New Project") : folderName(appName());
    writeFolder(documents_ / "Veltrix" / name.toStdString());
}

void NewProjectModel::choose(const fs::path& folder) {
    folderIsSuggested_ = false;
    writeFolder(standardized(folder));
}

std::optional<fs::path> NewProjectModel::create() {
    if (!canCreate()) return std::nullopt;
    // Copied before writing, so the write, the check after a failure and the result all use the
    // same path.
    const fs::path folder = *folder_;
    try {
        plan().write(folder);
    } catch (const std::exception& error) {
        assign(this, createError_, std::optional(plainText(error)), &NewProjectModel::createErrorChanged);
        // A failed write may have left something behind, so the folder is looked at again.
        assign(this, folderContents_, std::optional(contents(folder)), &NewProjectModel::folderContentsChanged);
        return std::nullopt;
    }
    assign(this, created_, std::optional(folder), &NewProjectModel::createdChanged);
    return folder;
}

// Uses the error code forms, so a path that cannot be read does not throw. The project file is
// looked for before counting, as it decides the answer whatever else is there.
NewProjectModel::FolderContents NewProjectModel::contents(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return FolderContents::newFolder();
    if (fs::exists(folder / ProjectBundle::fileName, error)) return FolderContents::project();
    int visible = 0;
    // Hidden names do not count: a folder with only ".git" is empty, one with ".git" and two files
    // has 2 items. An error ends the walk with the count so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->path().filename().string().starts_with('.')) ++visible;
    return visible == 0 ? FolderContents::empty() : FolderContents::items(visible);
}

namespace NewProjectText {

QString folderText(const std::optional<fs::path>& folder) { return folder ? HomePath::shortened(*folder) : "None"; }

QString folderNote(const NewProjectModel::FolderContents& contents) {
    using Kind = NewProjectModel::FolderContents::Kind;
    switch (contents.kind) {
    case Kind::newFolder: return "A new folder, made when you click Create.";
    case Kind::empty: return "An empty folder.";
    case Kind::project: return "This folder already has a project.";
    case Kind::items:
        return QString("Has %1 %2 already. Create only adds project.json.")
            .arg(contents.count)
            .arg(contents.count == 1 ? "item" : "items");
    }
    return {};
}

// An error from creating comes first and is the only one flagged true. Other problems are held
// back while the search runs, when the lists are still empty and would only cause passing
// complaints.
Status status(const NewProjectModel& model) {
    if (model.createError()) return {QString::fromStdString(*model.createError()), true};
    const auto problem = model.footerProblem();
    if (problem && model.phase().kind != NewProjectModel::Phase::Kind::looking)
        return {QString::fromStdString(*problem), false};
    return {hint, false};
}

// Without a screen there is nothing to measure, so that case leaves first. With a category, its
// display text is preferred in the label, while the last field always carries its name.
SizeMark sizeMark(const SimulatorChoice& choice) {
    if (!choice.screen) return {SizeMark::Kind::unknown, "Size unknown", {}};
    const QString size = QString::fromStdString(choice.screen->description());
    if (const auto category = choice.category()) {
        const std::string& label = category->display ? *category->display : category->name;
        return {SizeMark::Kind::appStore, size + " · " + QString::fromStdString(label),
                QString::fromStdString(category->name)};
    }
    return {SizeMark::Kind::other, size + " · not an App Store size", {}};
}

}  // namespace NewProjectText

}  // namespace veltrix::ui
