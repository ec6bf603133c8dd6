#pragma once
// The project window's alerts as values. Each shows while its field of the
// window model is set; its button clears it. The delete question is shown by
// the sidebar, beside the rows it deletes.

#include "VeltrixUI/Support/AlertSpec.h"

#include <string>

namespace veltrix::ui {

struct PendingDeletion;

namespace WindowAlert {

// That the last save was interrupted and was undone or finished, or why its journal is kept.
AlertSpec interruptedSave(const std::string& text);
AlertSpec saveError(const std::string& text);
// Cancel, or Save Anyway over another program's project.json.
AlertSpec changedFile(const std::string& text);
// Save Log…'s, naming the file and why it could not be written.
AlertSpec logSaveError(const std::string& text);
AlertSpec renameProblem(const std::string& text);
AlertSpec simulatorError(const std::string& text);
// "Delete <Kind>" and Cancel when the item can go, else one OK.
AlertSpec deletion(const PendingDeletion& pending);

}  // namespace WindowAlert
}  // namespace veltrix::ui
