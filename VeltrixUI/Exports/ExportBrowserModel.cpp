#include "VeltrixUI/Exports/ExportBrowserModel.h"

#include "VeltrixUI/Shell/WindowServices.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

ExportBrowserModel::ExportBrowserModel(WindowServices& model, std::string name, QObject* parent)
    : QObject(parent), model_(&model), name_(std::move(name)) {
    connect(&model, &WindowServices::tileHeightChanged, this, &ExportBrowserModel::heightChanged);
    connect(&model, &WindowServices::exportSelectionChanged, this, &ExportBrowserModel::selectionChanged);
}

void ExportBrowserModel::read() {
    if (!model_) return;
    const std::filesystem::path folder = model_->exportFolder(name_);
    reading_.start([folder](const Cancellation&) { return ExportFolder::read(folder); },
                   [this](ExportFolder read) {
                       folder_ = std::move(read);
                       emit folderChanged();
                   });
}

double ExportBrowserModel::height() const {
    if (pinching_) return *pinching_;
    if (!model_) return standardHeight;
    const auto& heights = model_->tileHeight();
    const auto stored = heights.find(tileKey());
    return stored == heights.end() ? standardHeight : stored->second;
}

void ExportBrowserModel::setSize(double points) {
    if (!model_) return;
    auto heights = model_->tileHeight();
    heights[tileKey()] = points;
    model_->setTileHeight(std::move(heights));
}

std::optional<QUrl> ExportBrowserModel::selection() const {
    if (!model_) return std::nullopt;
    const auto& selected = model_->exportSelection();
    const auto found = selected.find(name_);
    if (found == selected.end()) return std::nullopt;
    return found->second;
}

void ExportBrowserModel::select(const std::optional<std::filesystem::path>& file) {
    if (file && model_) model_->selectExportFile(name_, ExportFolder::url(*file));
}

void ExportBrowserModel::pick(const QUrl& file, int count) {
    if (!model_) return;
    model_->selectExportFile(name_, file);
    if (count == 2) return model_->openExportFile(file);
    if (focusGrid) focusGrid();
}

void ExportBrowserModel::move(MoveDirection direction) {
    if (!folder_) return;
    const auto current = selection();
    if (!current) {
        const auto all = folder_->files();
        if (!all.empty()) select(all.front());
        return;
    }
    const auto from = ExportFolder::path(*current);
    if (direction == MoveDirection::up || direction == MoveDirection::down)
        select(folder_->fileInGrid(from, direction == MoveDirection::up, gridWidth_, height()));
    else
        select(folder_->file(from, direction));
}

bool ExportBrowserModel::openSelection() {
    const auto current = selection();
    if (!current || !model_) return false;
    model_->openExportFile(*current);
    return true;
}

void ExportBrowserModel::toggleQuickLook() {
    if (!model_) return;
    if (model_->quickLook()) return model_->setQuickLook(std::nullopt);
    const auto current = selection();
    model_->setQuickLook(current ? std::optional(ExportFolder::path(*current)) : std::nullopt);
}

void ExportBrowserModel::pinchChanged(double magnification) {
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
    pinching_.reset();
    pinchStart_.reset();
    if (ended) setSize(*ended);
}

}  // namespace veltrix::ui
