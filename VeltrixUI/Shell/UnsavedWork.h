#pragma once
// Whether the window holds changes not yet on disk, and what keeps them from
// being saved now. The window model implements it.

#include <string>
#include <vector>

namespace veltrix::ui {

class UnsavedWork {
public:
    virtual ~UnsavedWork() = default;

    // The project or an open template document is edited.
    virtual bool hasUnsavedChanges() const = 0;
    // Why Save would be refused now, a sentence each; none while nothing is unsaved.
    virtual std::vector<std::string> saveProblems() const = 0;
};

}  // namespace veltrix::ui
