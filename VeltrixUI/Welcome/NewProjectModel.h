#pragma once
// One new-project flow: what the machine has (its simulators and the apps on
// them), what the user picks (folder, app, devices with their slot keys,
// locales), what still keeps Create disabled, and the project.json that
// Create writes through the engine's plan. Main thread only; the discovery
// runs on the task pool and lands once.

#include "VeltrixKit/Simulator/NewProjectPlanner.h"
#include "VeltrixUI/Support/Task.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

class UserDefaults;

class NewProjectModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { looking, ready, failed };
        Kind kind = Kind::looking;
        std::string message;  // the sentence of a failed discovery

        static Phase looking() { return {}; }
        static Phase ready() { return {Kind::ready, {}}; }
        static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
        bool operator==(const Phase&) const = default;
    };

    struct FolderContents {
        // newFolder: nothing there yet, or not a folder.
        enum class Kind { newFolder, empty, project, items };
        Kind kind = Kind::newFolder;
        int count = 0;  // visible entries, for items

        static FolderContents newFolder() { return {}; }
        static FolderContents empty() { return {Kind::empty, 0}; }
        static FolderContents project() { return {Kind::project, 0}; }
        static FolderContents items(int count) { return {Kind::items, count}; }
        bool operator==(const FolderContents&) const = default;
    };

    // An installed app by its bundle ID, or none: the typed bundle ID.
    struct AppPick {
        std::optional<std::string> installed;

        static AppPick other() { return {}; }
        static AppPick app(std::string bundleID) { return {std::move(bundleID)}; }
        bool isOther() const { return !installed; }
        bool operator==(const AppPick&) const = default;
    };

    static constexpr const char* noToolsText = "Xcode isn't set up, so there are no simulators to list.";
    static constexpr const char* notListedText = "The simulators couldn't be listed.";

    // `defaults`: where the settle options of new projects are read; none: the standard defaults.
    NewProjectModel(std::optional<std::filesystem::path> folder, ProjectDiscovery discovery,
                    std::filesystem::path documents, const QLocale& locale, UserDefaults* defaults = nullptr,
                    QObject* parent = nullptr);
    ~NewProjectModel() override;

    const QUuid& id() const { return id_; }
    const Phase& phase() const { return phase_; }
    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    bool folderIsSuggested() const { return folderIsSuggested_; }
    const std::optional<FolderContents>& folderContents() const { return folderContents_; }
    const std::vector<AppChoice>& apps() const { return apps_; }
    const AppPick& appPick() const { return appPick_; }
    const std::string& typedBundleID() const { return typedBundleID_; }
    const std::vector<SimulatorChoice>& simulators() const { return simulators_; }
    const std::set<std::string>& chosen() const { return chosen_; }
    const std::map<std::string, std::string>& keys() const { return keys_; }
    const std::vector<std::string>& locales() const { return locales_; }
    const std::optional<std::filesystem::path>& created() const { return created_; }
    const std::optional<std::string>& createError() const { return createError_; }
    const std::filesystem::path& documents() const { return documents_; }

    // Every write classifies the folder again, also when it is the same.
    void setFolder(std::optional<std::filesystem::path> folder);
    void setAppPick(AppPick pick);
    void setTypedBundleID(std::string text);
    void setChosen(const std::string& udid, bool chosen);
    // Stored under the simulator's UDID, empty text too; never removed.
    void setKey(const std::string& udid, std::string key);
    void setLocales(std::vector<std::string> locales);

    // Derived on every read.
    std::string bundleID() const;
    std::string appName() const;
    NewProjectPlan plan() const;
    std::vector<std::string> problems() const;
    bool canCreate() const;
    std::optional<std::string> footerProblem() const;

    // Lists the simulators and their apps once; a finished discovery is never repeated.
    void load();
    // The sheet went away before the discovery landed: it lands nothing, and a later load starts again.
    void cancelLoading();
    bool isLoading() const { return loading_.isRunning(); }
    void take(std::vector<SimulatorChoice> simulators, std::vector<AppChoice> apps);
    // Renames the folder after the app while the folder is still the model's suggestion.
    void suggestFolder();
    // The folder the user picked: from now on the folder never changes by itself.
    void choose(const std::filesystem::path& folder);
    // The project's folder once project.json is written; nothing otherwise.
    std::optional<std::filesystem::path> create();

    static FolderContents contents(const std::filesystem::path& folder);

signals:
    void phaseChanged();
    void folderChanged();
    void folderContentsChanged();
    void appsChanged();
    void appPickChanged();
    void typedBundleIDChanged();
    void simulatorsChanged();
    void chosenChanged();
    void keysChanged();
    void localesChanged();
    void createdChanged();
    void createErrorChanged();

private:
    void writeFolder(std::optional<std::filesystem::path> folder);
    // Keys are numbered among the chosen slots: an unticked simulator whose key
    // the user left alone is offered the key it would take if ticked now.
    std::map<std::string, std::string> withProposedKeys(std::map<std::string, std::string> keys) const;

    QUuid id_ = QUuid::createUuid();
    Phase phase_;
    std::optional<std::filesystem::path> folder_;
    bool folderIsSuggested_ = false;
    std::optional<FolderContents> folderContents_;
    std::vector<AppChoice> apps_;
    AppPick appPick_;
    std::string typedBundleID_;
    std::vector<SimulatorChoice> simulators_;
    std::set<std::string> chosen_;
    std::map<std::string, std::string> keys_;
    std::set<std::string> editedKeys_;
    std::vector<std::string> locales_;
    std::optional<std::filesystem::path> created_;
    std::optional<std::string> createError_;
    ProjectDiscovery discovery_;
    std::filesystem::path documents_;
    UserDefaults* defaults_;
    TaskSlot loading_{this};
};

// The sheet's sentences, worked out from the model.
namespace NewProjectText {

inline constexpr const char* hint = "Creates one set with a clean 9:41 status bar. Add screens next.";

// "None", or the path with "~" for the home folder.
QString folderText(const std::optional<std::filesystem::path>& folder);
QString folderNote(const NewProjectModel::FolderContents& contents);

// The footer's status: its text and whether it tells of a failed Create.
struct Status {
    QString text;
    bool failed = false;
    bool operator==(const Status&) const = default;
};
Status status(const NewProjectModel& model);

// A simulator's screen size beside its row: "1320 × 2868 · 6.9" and the App
// Store checkmark, "… · not an App Store size", or "Size unknown".
struct SizeMark {
    enum class Kind { unknown, appStore, other };
    Kind kind = Kind::unknown;
    QString text;
    QString help;  // the category's full name
    bool operator==(const SizeMark&) const = default;
};
SizeMark sizeMark(const SimulatorChoice& choice);

}  // namespace NewProjectText

}  // namespace veltrix::ui
