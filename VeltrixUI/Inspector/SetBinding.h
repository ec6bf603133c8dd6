#pragma once
// One capture set of the store's working project, read and written whole.
// Every control of the set's inspector goes through it, so an undo, a reload
// or an edit made elsewhere shows at once and nothing keeps a stale copy.

#include "VeltrixKit/Project/CaptureSet.h"

#include <string>

namespace veltrix::ui {

class FilesStore;

struct SetBinding {
    FilesStore& store;
    std::string setName;

    // The working project has the set.
    bool exists() const;
    // The set; without it (or without a project) an empty one: no profile,
    // locales, devices or frames, light only.
    CaptureSet get() const;
    // The project with the set replaced becomes the working copy (one "Edit"
    // step when it differs); dropped when the project lacks the set.
    void set(const CaptureSet& value) const;
};

}  // namespace veltrix::ui
