#pragma once
// Saving one template before work that reads it from the disk, and the
// question whether to write over a file another program changed. The window
// model implements it.

#include "VeltrixUI/ProjectStore/StoreFiles.h"

#include <functional>
#include <string>

namespace veltrix::ui {

class TemplateSaving {
public:
    virtual ~TemplateSaving() = default;

    virtual bool templateIsEdited(const std::string& templateName) const = 0;
    // Throws PlainMessage, ProjectFileChanged when another program wrote the
    // template (unless told to replace it), or the write's error.
    virtual void saveTemplateIfEdited(const std::string& templateName, ChangedFile changed = ChangedFile::refuse) = 0;
    // Asks the question; Save Anyway then does `anyway`, or without one saves all.
    virtual void askOverChangedFile(std::string question, std::function<void()> anyway = {}) = 0;
};

}  // namespace veltrix::ui
