#pragma once
// Which inspector fills the inspector column: one for the window's route,
// and inside a capture set one for the capture shown or selected, the
// selected captures or the set itself. Worked out afresh on every change.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class TemplatesStore;
class CaptureShowing;
class WindowState;

struct ProjectInspectorRoute {
    // `empty` is a blank column, never the placeholder.
    enum class Kind { empty, set, templateFile, exportFolder, device, state, flowStep };

    Kind kind = Kind::empty;
    // The set, export folder, device slot, capture state or flow.
    std::string name;
    // The store's file of that exact name, for `templateFile` only.
    std::optional<TemplateFile> templateFile;

    static ProjectInspectorRoute of(const std::optional<ContentRoute>& route, const TemplatesStore& store);
    bool operator==(const ProjectInspectorRoute&) const = default;
};

struct SetInspectorRoute {
    enum class Kind { details, capture, many };

    Kind kind = Kind::details;
    // `capture`: the one cell; `many`: the selected cells in the set's order.
    std::vector<Cell> cells;

    // The viewed or single selected capture wins, then two or more selected.
    static SetInspectorRoute of(const std::optional<Cell>& current, std::vector<Cell> selected);
    static SetInspectorRoute of(const WindowState& state, const CaptureShowing& captures);
    bool operator==(const SetInspectorRoute&) const = default;
};

}  // namespace veltrix::ui
