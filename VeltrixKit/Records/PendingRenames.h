#pragma once
// Renames made in the editors and not yet saved: each map goes from the
// current name to the saved name, the one the captures still carry on disk.

#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RenameJournal.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltrix {

struct PendingRenames {
    using NameMap = std::map<std::string, std::string>;  // current name to saved name
    // Per set (by current name): frame name to frame name.
    using FrameNames = std::map<std::string, NameMap>;

    NameMap sets{};
    FrameNames frames{};
    NameMap states{};
    NameMap profiles{};
    NameMap flows{};

    bool isEmpty() const;
    std::string savedName(const std::string& set) const;
    // Set and frame renames move captures; state, profile and flow renames do not.
    bool movesCaptures(const std::string& set) const;
    // A record read under the saved names, as it reads under the current ones;
    // its file paths stay as they are on disk.
    CellRecord presenting(CellRecord record, const std::string& set) const;

    // Carries every rename out under the output root: straight to the new
    // names, or, where a new name is another entry's old one, in two passes
    // through hidden names, so swaps and chains never meet each other. `sets` names
    // the sets whose records may carry renamed state, profile or flow names.
    // Answers, per set with frame renames, each current frame name with the
    // name its earlier captures were displaced to. Throws at the first failed
    // step and never rolls back: the caller rolls the journal back.
    FrameNames apply(const std::filesystem::path& outputRoot, const std::vector<std::string>& sets,
                     RenameJournal& journal) const;

    bool operator==(const PendingRenames&) const = default;
};

}  // namespace veltrix
