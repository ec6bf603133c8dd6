/*
 * Turns clicks, arrows and pinches into changes of the window's state, and reads that state back
 * for the browser. The selection and the stored height live in WindowState, whose signals are
 * passed on as this model's own. What is kept here is the folder last read and a pinch under way,
 * which height() puts before the stored value.
 */
#include "VeltrixUI/Exports/ExportBrowserModel.h"

#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/WindowState.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

ExportBrowserModel::ExportBrowserModel(WindowState& state, ExportBrowsing& browsing, QuickLookControl& quickLook,
                                       std::string name, QObject* parent)
    : QObject(parent), state_(&state), browsing_(browsing), quickLook_(quickLook), name_(std::move(name)) {
    // Passed on without asking which tile or export changed, so a listener has to read height() or
    // selection() again.
    connect(&state, &WindowState::tileHeightChanged, this, &ExportBrowserModel::heightChanged);
    connect(&state, &WindowState::exportSelectionChanged, this, &ExportBrowserModel::selectionChanged);
}

void ExportBrowserModel::read() {
    if (!state_) return;
    const std::filesystem::path folder = browsing_.exportFolder(name_);
    reading_.start([folder](const Cancellation&) { return ExportFolder::read(folder); },
                   [this](ExportFolder read) {
                       folder_ = std::move(read);
                       emit folderChanged();
                   });
}

double ExportBrowserModel::height() const {
    if (pinching_) return *pinching_;
    if (!state_) return standardHeight;
    const auto& heights = state_->tileHeight();
    const auto stored = heights.find(tileKey());
    return stored == heights.end() ? standardHeight : stored->second;
}

void ExportBrowserModel::setSize(double points) {
    if (!state_) return;
    // The whole map is copied and written back with one entry changed, so the other tiles keep
    // their heights.
    auto heights = state_->tileHeight();
    heights[tileKey()] = points;
    state_->setTileHeight(std::move(heights));
}

std::optional<QUrl> ExportBrowserModel::selection() const {
    if (!state_) return std::nullopt;
    const auto& selected = state_->exportSelection();
    const auto found = selected.find(name_);
    if (found == selected.end()) return std::nullopt;
    return found->second;
}

void ExportBrowserModel::select(const std::optional<std::filesystem::path>& file) {
    if (file && state_) browsing_.selectExportFile(name_, ExportFolder::url(*file));
}

void ExportBrowserModel::pick(const QUrl& file, int count) {
    if (!state_) return;
    browsing_.selectExportFile(name_, file);
    // The file is selected before it opens, and a double click leaves the focus where it is.
    if (count == 2) return browsing_.openExportFile(file);
    if (focusGrid) focusGrid();
}

void ExportBrowserModel::move(MoveDirection direction) {
    if (!folder_) return;
    const auto current = selection();
    // With nothing selected, an arrow in any direction picks the first file.
    if (!current) {
        const auto all = folder_->files();
        if (!all.empty()) select(all.front());
        return;
    }
    const auto from = ExportFolder::path(*current);
    // Up and down depend on how many tiles fit in a row, hence the grid's width and the height.
    // Where there is no file that way, select() gets nothing and the selection stays.
    if (direction == MoveDirection::up || direction == MoveDirection::down)
        select(folder_->fileInGrid(from, direction == MoveDirection::up, gridWidth_, height()));
    else
        select(folder_->file(from, direction));
}

bool ExportBrowserModel::openSelection() {
    const auto current = selection();
    if (!current || !state_) return false;
    browsing_.openExportFile(*current);
    return true;
}

void ExportBrowserModel::toggleQuickLook() {
    if (!state_) return;
    if (quickLook_.quickLook()) return quickLook_.setQuickLook(std::nullopt);
    const auto current = selection();
    quickLook_.setQuickLook(current ? std::optional(ExportFolder::path(*current)) : std::nullopt);
}

void ExportBrowserModel::pinchChanged(double magnification) {
    // Taken once per pinch, because magnification counts from the start. From 260, a value of 1.5
    // shows 390 and a following 2.0 gives 520, held to 480; multiplying the shown height instead
    // would compound.
    if (!pinchStart_) pinchStart_ = height();
    const double product = *pinchStart_ * magnification;
    // A broken gesture value leaves the height alone.
    if (!std::isfinite(product)) return;
    const double shown = std::clamp(product, smallest, largest);
    if (pinching_ == shown) return;
    pinching_ = shown;
    emit heightChanged();
}

void ExportBrowserModel::pinchEnded() {
    const auto ended = pinching_;
    // Cleared before storing, so whoever hears of the stored height reads it from height() and not
    // the pinch's.
    pinching_.reset();
    pinchStart_.reset();
    if (ended) setSize(*ended);
}

}  // namespace veltrix::ui
