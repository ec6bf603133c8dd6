#pragma once
// What the states list and the state inspector read of the capture states:
// a row per state of the working project, read from its state.json each
// time (nothing is cached), the texts of a state's metadata, and the
// inspector's enabling rules.

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/CaptureState.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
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

// The state's saved metadata; none for no bundle, a name the project lacks, or no readable state.json.
std::optional<CaptureStateMetadata> metadata(const std::optional<ProjectBundle>& bundle, const std::string& name);
// Every state by name in plain string order ("Alpha", "alpha", "beta"); a
// state whose folder cannot be resolved has no row, one never saved reads
// "Not saved yet".
std::vector<StateRow> of(const std::optional<ProjectBundle>& bundle);

}  // namespace StateRows

// What the state inspector enables, read live from the model, the store and the register.
struct StateActions {
    std::optional<std::string> busy;  // the holder of the chosen simulator
    std::optional<CaptureStateMetadata> metadata;
    bool canSave = false;         // "Save from Simulator…"
    bool canRestore = false;      // "Restore onto Simulator"
    bool canConfirmSave = false;  // the sheet's "Save"
    std::vector<std::string> devices;  // the slots to choose from, in plain string order

    // The buttons' help: the holder, or nothing.
    QString help() const { return QString::fromStdString(busy.value_or("")); }

    static StateActions of(const StatesModel& states, const ProjectStore& store, const std::string& name);
};

}  // namespace veltrix::ui
