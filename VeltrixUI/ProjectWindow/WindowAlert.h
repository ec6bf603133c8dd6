#pragma once
// The project window's alerts as values. Each shows while its field of the
// window model is set; its button clears it. The delete question is shown by
// the sidebar, beside the rows it deletes.

#include "VeltrixUI/Support/AlertContent.h"

#include <string>

namespace veltrix::ui {

struct PendingDeletion;

namespace WindowAlert {

// That the last save was interrupted and was undone or finished, or why its journal is kept.
AlertContent interruptedSave(const std::string& text);
AlertContent outsideChange(const std::string& text);
AlertContent saveError(const std::string& text);
// Cancel, or Save Anyway over another program's project.json.
AlertContent changedFile(const std::string& text);
// Save Log…'s, naming the file and why it could not be written.
AlertContent logSaveError(const std::string& text);
AlertContent renameProblem(const std::string& text);
AlertContent simulatorError(const std::string& text);
// "Delete <Kind>" and Cancel when the item can go, else one OK.
AlertContent deletion(const PendingDeletion& pending);

}  // namespace WindowAlert
}  // namespace veltrix::ui
