#pragma once
// What the states list and the state inspector read of the capture states:
// a row per state of the working project, read from its state.json each
// time (nothing is cached; off the main thread, as record files are read,
// so a state.json that is a FIFO or a link reads as never saved and blocks
// nothing), the texts of a state's metadata, and the inspector's enabling
// rules.

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/CaptureState.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;
class StatesModel;

struct StateRow {
    std::string name;
    std::string saved;
    std::string from;
    std::string app;

    bool operator==(const StateRow&) const = default;
};

namespace StateRows {

// "Jan 13, 2026, 9:41 AM" in the user's locale.
std::string savedText(const CaptureStateMetadata& metadata);
// "iPhone 16 Pro Max, iOS 18.2".
std::string fromText(const CaptureStateMetadata& metadata);
// "2.1 (77)", "?" for a missing version or build.
std::string appText(const CaptureStateMetadata& metadata);

// A state's folder as the project names it.
struct Folder {
    std::string name;
    std::filesystem::path folder;
};
// Every state by name in plain string order ("Alpha", "alpha", "beta"); a
// state whose folder cannot be resolved is left out. Reads nothing.
std::vector<Folder> folders(const std::optional<ProjectBundle>& bundle);
// The state's folder; none for no bundle or a name the project lacks.
std::optional<std::filesystem::path> folder(const std::optional<ProjectBundle>& bundle, const std::string& name);

// The saved metadata in a folder; none without a readable state.json. Reads
// the file: off the main thread.
std::optional<CaptureStateMetadata> metadata(const std::filesystem::path& folder);
// A row per folder, one never saved reading "Not saved yet". Reads the files.
std::vector<StateRow> read(const std::vector<Folder>& folders);
// The rows before their files are read: the names alone.
std::vector<StateRow> unread(const std::vector<Folder>& folders);

}  // namespace StateRows

// What the state inspector enables, read live from the model, the store and the register.
struct StateActions {
    std::optional<std::string> busy;  // the holder of the chosen simulator
    std::optional<CaptureStateMetadata> metadata;
    bool canSave = false;              // "Save from Simulator…"
    bool canRestore = false;           // "Restore onto Simulator"
    bool canConfirmSave = false;       // the sheet's "Save"
    std::vector<std::string> devices;  // the slots to choose from, in plain string order

    // The buttons' help: the holder, or nothing.
    QString help() const { return QString::fromStdString(busy.value_or("")); }

    // `metadata`: the inspected state's, as read off the main thread.
    static StateActions of(const StatesModel& states, const FilesStore& files, const RunsStore& runs,
                           std::optional<CaptureStateMetadata> metadata = std::nullopt);
};

}  // namespace veltrix::ui
