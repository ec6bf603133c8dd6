#pragma once
// What the Compare Release sheet says about its references, rows and the
// selected row's pane, as values the views show and the tests read.

#include "VeltrixKit/Export/Releases/ReleaseReference.h"
#include "VeltrixUI/Support/Palette.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::ReleaseReviewTexts {

std::string changeLabel(ReleaseComparison::Change change);
// Name, set and date joined by " · "; `locale` empty: the process's own.
std::string referenceTitle(const ReleaseReference& reference, const std::string& locale = {});
// "1.2 (34)"; none without an app record.
std::optional<std::string> versionLine(const std::optional<CellRecord::App>& app);
std::string footer(int reviewed, int total);

struct Row {
    std::string frame;
    std::string detail;
    std::string label;
    bool reviewed = false;
    bool operator==(const Row&) const = default;
};
Row row(const ReleaseComparison& comparison);

struct Side {
    std::string title;
    std::optional<std::filesystem::path> image;
    std::optional<std::string> version;
    std::string missing;
    bool operator==(const Side&) const = default;
};

struct Pane {
    Side reference;
    Side current;
    std::string explanation;
    PaletteColor explanationInk = PaletteColor::secondary;
    std::string status;
    std::string statusSymbol;
    PaletteColor statusInk = PaletteColor::secondary;
    std::string toggle;
    // What the toggle sends.
    bool marks = true;
    bool toggleEnabled = true;
    // The preview's items: reference, then current, those present; and the
    // capture each shows, as the preview's title says it.
    std::vector<std::filesystem::path> quickLookItems;
    std::vector<std::string> quickLookCaptions;
    bool operator==(const Pane&) const = default;
};
Pane pane(const ReleaseComparison& comparison, bool isLoading);

inline constexpr const char* note =
    "Current means the saved captures. Review does not verify the installed build or replace preflight; it never "
    "blocks export.";

}  // namespace veltrix::ui::ReleaseReviewTexts
