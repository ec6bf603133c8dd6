/*
 * Answers for one selection of cells by asking the runs store afresh on each call; the selection
 * itself does not change after construction. Counts and refusals are looked up by set name, while
 * both actions work on the whole cell list.
 */
#include "VeltrixUI/Inspector/ManyCapturesModel.h"

#include "VeltrixUI/Inspector/CaptureAgain.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Support/DesktopSeams.h"

namespace veltrix::ui {

// The five stores and controllers are kept as references and must outlive the model.
ManyCapturesModel::ManyCapturesModel(WindowState& state, CaptureShowing& captures, RunRequests& runs, FilesStore& files,
                                     RunsStore& runStore, std::string setName, std::vector<Cell> cells)
    : state_(state),
      captures_(captures),
      runs_(runs),
      files_(files),
      runStore_(runStore),
      setName_(std::move(setName)),
      cells_(std::move(cells)) {}

ManyCapturesModel::Lines ManyCapturesModel::lines() const {
    const CaptureCounts counts = runStore_.runController(setName_).counts(cells_);
    Lines lines;
    lines.headline = std::to_string(cells_.size()) + " captures selected";
    if (counts.failed >= 1) lines.failed = std::to_string(counts.failed) + " failed";
    if (counts.signedOut >= 1) lines.signedOut = std::to_string(counts.signedOut) + " signed out";
    return lines;
}

// A store that is busy turns this off without giving captureHelp a text, since the help carries
// the refusal alone.
bool ManyCapturesModel::canCaptureAgain() const { return runStore_.isIdle() && !runStore_.runRefusal(setName_); }

std::optional<std::string> ManyCapturesModel::captureHelp() const { return runStore_.runRefusal(setName_); }

// The ui:: prefix is needed: the bare name would find this method and not the free function.
void ManyCapturesModel::captureAgain() { ui::captureAgain(runs_, state_, runStore_, cells_); }

void ManyCapturesModel::showInFinder() {
    QStringList files;
    // Cells without a picture file are skipped, so three cells with two pictures reveal two files.
    for (const Cell& cell : cells_)
        if (const auto picture = captures_.imageFile(cell)) files << QString::fromStdString(picture->string());
    // With no picture yet the file manager still opens, on the project folder.
    if (files.isEmpty()) {
        Desktop::shared().openUrl(QUrl::fromLocalFile(QString::fromStdString(files_.folder().string())));
        return;
    }
    Desktop::shared().revealAll(files);
}

}  // namespace veltrix::ui
