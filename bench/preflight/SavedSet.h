#pragma once
// A capture set as a run leaves it: project.json, the run manifest, and each
// capture's saved tree and screenshot, in a temporary folder.

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace bench {

struct SavedSet {
    static constexpr const char* set = "store";

    // `frames` frames in English and German, light and dark, on one phone:
    // 4 × frames captures. Some German screens keep English texts and some
    // captures show another clock, so both checks have something to find.
    explicit SavedSet(int frames);

    // Gives every screenshot a new modification time, so no cached mask fits.
    void touchScreenshots(int round) const;

    QTemporaryDir dir;
    veltrix::ProjectBundle bundle;
    std::vector<veltrix::CellRecord> records;
};

}  // namespace bench
