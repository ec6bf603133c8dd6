/*
 * Turns each CaptureGrid snapshot into columns, a row-by-column table and a layout, and carries
 * the view's input back to the window state. update is the entry for new data and goes from
 * variants to aspects, layout, table, zoom, scrolling, selection and reveal, in that order. The
 * view reports its viewport through setVisible and its input through methods such as syncSelection
 * and pinch, which write to WindowState. The lookup tables hold indexes into grid_->cells, so they
 * belong to the snapshot they were built from.
 */
#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/CaptureGrid/GridMenus.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/Inspector/CaptureAgain.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace veltrix::ui {

namespace {

// The shortest text that reads back as the same number.
std::string exactText(double value) {
    // The shortest round-trip form of a double takes at most 24 characters, so the buffer is large
    // enough and the error code needs no look.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return {digits, end};
}

std::optional<double> usable(double aspect) {
    if (GridMetrics::isUsableAspect(aspect)) return aspect;
    return std::nullopt;
}

}  // namespace

CaptureGridCoordinator::CaptureGridCoordinator(MatrixLayout::Measure measure, QObject* parent)
    : QObject(parent), layout_(std::move(measure)) {}

CaptureGridCoordinator::~CaptureGridCoordinator() = default;

void CaptureGridCoordinator::attach(QObject* view) { view_ = view; }

void CaptureGridCoordinator::installCallbacks(WindowState& state) {
    // The window state keeps these callbacks and may outlive the coordinator; the weak pointer
    // then turns them into no-ops.
    QPointer<CaptureGridCoordinator> self = this;
    state.fitColumns = [self] {
        if (self) self->fitColumns();
    };
    state.focusGrid = [self] {
        if (self && self->view_) emit self->focusRequested();
    };
}

void CaptureGridCoordinator::update(CaptureGrid value) {
    grid_ = std::move(value);
    if (!view_ || !grid_->state) return;
    const CaptureGrid& grid = *grid_;
    installCallbacks(*grid.state);

    bool setChanged = false;
    if (shownSet_ && *shownSet_ != grid.setName) {
        // Saved before layout_.update below, while the layout still describes the set being left.
        if (layout_.hasViewport()) scrollOrigins_[*shownSet_] = layout_.visible().topLeft();
        setChanged = true;
    }

    variants_ = Variant::ordered(grid.cells);
    groups_ = deviceGroups(variants_);
    std::vector<std::string> ids;
    ids.reserve(grid.cells.size());
    cellByID_.clear();
    std::unordered_map<Variant, int, Variant::Hash> columnOf;
    for (int i = 0; i < int(variants_.size()); ++i) columnOf.emplace(variants_[size_t(i)], i);
    std::vector<std::vector<int>> cellsOfColumn(variants_.size());
    for (int i = 0; i < int(grid.cells.size()); ++i) {
        const Cell& cell = grid.cells[size_t(i)];
        ids.push_back(cell.id());
        // emplace keeps the first index when an id occurs twice.
        cellByID_.emplace(ids.back(), i);
        // at throws for an unknown variant, so this relies on Variant::ordered covering the
        // variant of each cell.
        cellsOfColumn[size_t(columnOf.at(Variant::of(cell)))].push_back(i);
    }

    std::vector<double> aspects;
    aspects.reserve(variants_.size());
    readsRecordedAspects_ = false;
    for (size_t column = 0; column < variants_.size(); ++column) {
        aspects.push_back(columnAspect(variants_[column], cellsOfColumn[column], ids, grid));
        // One column without a usable expected aspect is enough: its width then rests on run
        // records or the fallback.
        if (!expectedAspect(variants_[column], grid)) readsRecordedAspects_ = true;
    }

    std::set<int> starts;
    MatrixLayout::Groups ranges;
    std::vector<std::string> names;
    for (size_t g = 0; g < groups_.size(); ++g) {
        // The first group is no start, as nothing comes before it: groups over columns 0–1, 2 and
        // 3–4 give starts 2 and 3.
        if (g > 0) starts.insert(groups_[g].columns.first);
        ranges.push_back(groups_[g].columns);
        names.push_back(groups_[g].device);
    }

    // One flat list to compare with the last applied one: frame names, then cell ids, then
    // aspects. Two frames, four cells and two columns make eight entries. A changed, added or
    // moved entry makes the lists differ and the table is rebuilt, which it needs because it
    // stores positions in grid.cells. Other changes, such as the selection, leave it alone.
    std::vector<std::string> structure;
    structure.reserve(grid.frames.size() + ids.size() + aspects.size());
    for (const Frame& frame : grid.frames) structure.push_back(frame.name);
    structure.insert(structure.end(), ids.begin(), ids.end());
    for (double aspect : aspects) structure.push_back(exactText(aspect));

    const bool laidOut =
        layout_.update(std::move(aspects), std::move(starts), std::move(ranges), names, int(grid.frames.size()));
    // The table before the layout is told: a view laying out the new columns reads their cells.
    const bool restructured = structure != appliedStructure_;
    if (restructured) {
        appliedStructure_ = std::move(structure);
        rebuildTable(ids);
    }
    if (laidOut) emit layoutChanged();

    if (restructured) {
        zoom(grid.tileHeight, std::nullopt);
        emit structureChanged();
    } else if (!pinching_ && layout_.tileHeight() != grid.tileHeight) {
        // During a pinch the layout runs ahead of the stored height, which pinch writes only at
        // the end; applying the stored one here would make the tiles jump back.
        zoom(grid.tileHeight, std::nullopt);
    }

    if (!shownSet_ || *shownSet_ != grid.setName) shownSet_ = grid.setName;
    // Scrolls only after the new columns and tile height are in place, so the position is worked
    // out on the new set's content. A set with no saved origin starts at the top left.
    if (setChanged && layout_.hasViewport()) {
        const auto stored = scrollOrigins_.find(grid.setName);
        emit scrollRequested(layout_.scrollTo(stored == scrollOrigins_.end() ? QPointF() : stored->second));
    }

    emit headersChanged();
    applySelection(grid.selection);

    // Each request is taken up once, by its id, and reported done at once. The cell itself waits
    // in pendingReveal_, since its tile or the viewport may not exist yet.
    if (grid.reveal && grid.reveal->id != revealed_) {
        revealed_ = grid.reveal->id;
        pendingReveal_ = grid.reveal->cell;
        grid.captures->setRevealDone(grid.reveal->id);
    }
    revealIfLaidOut();
}

void CaptureGridCoordinator::setVisible(const QRectF& visible) {
    layout_.setVisible(visible);
    // A reveal that came before the view had a size gets its chance here.
    revealIfLaidOut();
}

std::optional<double> CaptureGridCoordinator::expectedAspect(const Variant& variant, const CaptureGrid& grid) {
    const auto size = grid.expectedSizes.find(variant.device);
    // Heights below 1 are refused before the division; a size of 1000 by 2000 gives 0.5.
    if (size == grid.expectedSizes.end() || size->second.height < 1) return std::nullopt;
    return usable(double(size->second.width) / double(size->second.height));
}

double CaptureGridCoordinator::columnAspect(const Variant& variant, const std::vector<int>& cellIndexes,
                                            const std::vector<std::string>& ids, const CaptureGrid& grid) {
    // The declared size wins, then what runs recorded, then a fixed fallback, so a column has an
    // aspect even before its first capture.
    if (const auto aspect = expectedAspect(variant, grid)) return *aspect;
    return recordedAspect(cellIndexes, ids, grid).value_or(GridMetrics::unknownAspect);
}

std::optional<double> CaptureGridCoordinator::recordedAspect(const Variant& variant, const CaptureGrid& grid) {
    // Builds the inputs of the overload below for one variant. ids must cover all cells, not just
    // the matching ones, because cellIndexes are positions in it.
    std::vector<int> cellIndexes;
    std::vector<std::string> ids;
    for (int i = 0; i < int(grid.cells.size()); ++i) {
        ids.push_back(grid.cells[size_t(i)].id());
        if (Variant::of(grid.cells[size_t(i)]) == variant) cellIndexes.push_back(i);
    }
    return recordedAspect(cellIndexes, ids, grid);
}

std::optional<double> CaptureGridCoordinator::recordedAspect(const std::vector<int>& cellIndexes,
                                                             const std::vector<std::string>& ids,
                                                             const CaptureGrid& grid) {
    if (!grid.state || cellIndexes.empty()) return std::nullopt;
    RunController& run = grid.runStore->runController(grid.setName);
    std::vector<const CellRecord*> records;
    for (int index : cellIndexes) {
        const auto& record = run.box(ids[size_t(index)]).state().record;
        if (record) records.push_back(&*record);
    }
    // A damaged record (a height of 0, a negative width) tells no aspect.
    for (const CellRecord* record : records) {
        // The first record whose first output gives a usable aspect decides; later records are not
        // compared with it.
        if (record->outputs.empty() || record->outputs.front().height <= 0) continue;
        const auto& output = record->outputs.front();
        if (const auto aspect = usable(double(output.width) / double(output.height))) return aspect;
    }
    // Reached only when no output told an aspect. Just the first record with a failure screenshot
    // is tried, and a missing bundle, path or size ends the search, leaving the caller its
    // fallback.
    const auto failed = std::find_if(records.begin(), records.end(),
                                     [](const CellRecord* record) { return record->failureScreenshot.has_value(); });
    if (failed == records.end()) return std::nullopt;
    const auto bundle = grid.files->bundle();
    if (!bundle) return std::nullopt;
    // A stored path leaving the output folder is never read.
    const auto file = pathBelow(bundle->outputRoot(), *(*failed)->failureScreenshot);
    if (!file) return std::nullopt;
    const auto size = headerSizes_.size(*file);
    if (!size || size->height() <= 0) return std::nullopt;
    return usable(double(size->width()) / double(size->height()));
}

std::vector<CaptureGridCoordinator::DeviceGroup> CaptureGridCoordinator::deviceGroups(
    const std::vector<Variant>& variants) {
    std::vector<DeviceGroup> groups;
    for (int i = 0; i < int(variants.size()); ++i) {
        const std::string& device = variants[size_t(i)].device;
        // Only neighbouring columns join: devices A, A, B give A over 0–1 and B over 2–2. Both
        // ends are inclusive, and a device that returned after another would open a second group.
        if (!groups.empty() && groups.back().device == device)
            groups.back().columns.second = i;
        else
            groups.push_back({device, {i, i}});
    }
    return groups;
}

void CaptureGridCoordinator::rebuildTable(const std::vector<std::string>& ids) {
    const CaptureGrid& grid = *grid_;
    const int columns = columnCount();
    rowCount_ = int(grid.frames.size());
    // Stored row by row with -1 for a slot without a cell: with three columns, row 1 and column 2
    // sit at 1 * 3 + 2 = 5.
    table_.assign(size_t(rowCount_) * size_t(columns), -1);
    paths_.clear();
    std::unordered_map<std::string, int> rowOf;
    for (int row = 0; row < rowCount_; ++row) rowOf.emplace(grid.frames[size_t(row)].name, row);
    std::unordered_map<Variant, int, Variant::Hash> columnOf;
    for (int column = 0; column < columns; ++column) columnOf.emplace(variants_[size_t(column)], column);
    for (int i = 0; i < int(grid.cells.size()); ++i) {
        const Cell& cell = grid.cells[size_t(i)];
        const auto row = rowOf.find(cell.frame.name);
        // A cell whose frame is not in the set gets no tile, so path finds nothing for it, though
        // cell still finds it by id.
        if (row == rowOf.end()) continue;
        const int column = columnOf.at(Variant::of(cell));
        int& slot = table_[size_t(row->second) * size_t(columns) + size_t(column)];
        // The first cell to claim a slot keeps it, and an id gets one tile at most, so paths_ and
        // table_ agree in both directions.
        if (slot >= 0 || paths_.contains(ids[size_t(i)])) continue;
        slot = i;
        paths_.emplace(ids[size_t(i)], TilePath{row->second, column});
    }
}

const Cell* CaptureGridCoordinator::cellAt(TilePath path) const {
    // Both coordinates are checked before the index is computed, because a column past the end
    // would otherwise land in the next row. The pointer returned leads into grid_ and lasts only
    // until the next update.
    if (!grid_ || path.row < 0 || path.row >= rowCount_ || path.column < 0 || path.column >= columnCount())
        return nullptr;
    const int index = table_[size_t(path.row) * size_t(columnCount()) + size_t(path.column)];
    return index < 0 ? nullptr : &grid_->cells[size_t(index)];
}

std::optional<CaptureGridCoordinator::TilePath> CaptureGridCoordinator::path(const std::string& cellID) const {
    const auto found = paths_.find(cellID);
    if (found == paths_.end()) return std::nullopt;
    return found->second;
}

const Cell* CaptureGridCoordinator::cell(const std::string& cellID) const {
    const auto found = cellByID_.find(cellID);
    return grid_ && found != cellByID_.end() ? &grid_->cells[size_t(found->second)] : nullptr;
}

// ---- Selection

void CaptureGridCoordinator::showSelection(std::set<TilePath> paths) {
    if (paths == selected_) return;
    selected_ = std::move(paths);
    // While listeners handle the signal, syncSelection returns early, so a view echoing the new
    // selection does not write it back to the window state.
    applyingSelection_ = true;
    emit selectionChanged();
    applyingSelection_ = false;
}

void CaptureGridCoordinator::applySelection(const std::set<std::string>& cellIDs) {
    if (!view_) return;
    std::set<TilePath> paths;
    for (const std::string& id : cellIDs) {
        // Ids without a tile are left out of what is shown; the window's stored selection is not
        // changed by this.
        if (const auto found = path(id)) paths.insert(*found);
    }
    showSelection(std::move(paths));
}

void CaptureGridCoordinator::syncSelection(const std::set<TilePath>& paths) {
    if (applyingSelection_ || !grid_ || !grid_->state) return;
    selected_.clear();
    std::set<std::string> ids;
    for (const TilePath& path : paths) {
        if (const Cell* cell = cellAt(path)) {
            // Paths over empty slots are dropped from both results, so selected_ and the stored
            // ids describe the same tiles.
            selected_.insert(path);
            ids.insert(cell->id());
        }
    }
    // Copies the whole map and replaces one entry, which keeps the selections of the other sets.
    auto selection = grid_->state->selection();
    selection[grid_->setName] = std::move(ids);
    grid_->state->setSelection(std::move(selection));
}

std::set<CaptureGridCoordinator::TilePath> CaptureGridCoordinator::paths(HeaderHit hit) const {
    std::set<TilePath> paths;
    if (!view_) return paths;
    // Starts from the whole table; the kind of header then narrows one axis and leaves the other
    // complete.
    int first = 0;
    int last = columnCount() - 1;
    int firstRow = 0;
    int lastRow = rowCount_ - 1;
    switch (hit.kind) {
    case HeaderHit::Kind::row: firstRow = lastRow = hit.index; break;
    case HeaderHit::Kind::column: first = last = hit.index; break;
    case HeaderHit::Kind::device:
        // The device index needs its own check because it subscripts groups_. A row or column out
        // of range simply finds no cells in the loop below.
        if (hit.index < 0 || hit.index >= int(groups_.size())) return paths;
        std::tie(first, last) = groups_[size_t(hit.index)].columns;
        break;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = first; column <= last; ++column) {
            if (cellAt({row, column})) paths.insert({row, column});
        }
    }
    return paths;
}

void CaptureGridCoordinator::select(HeaderHit hit, bool adding) {
    if (!view_) return;
    auto chosen = paths(hit);
    if (adding) chosen.insert(selected_.begin(), selected_.end());
    // showSelection holds off syncSelection while it signals, so the window state has to be
    // written by a call of its own afterwards.
    showSelection(chosen);
    syncSelection(chosen);
    emit focusRequested();
}

// ---- Zoom, reveal, opening

void CaptureGridCoordinator::zoom(double height, std::optional<QPointF> anchor) {
    const auto origin = layout_.setTileHeight(height, anchor);
    // Told before the scroll request, so the view can take the new content size before it moves to
    // an origin computed for it.
    emit layoutChanged();
    if (origin) emit scrollRequested(*origin);
}

void CaptureGridCoordinator::storeTileHeight(double height) {
    if (!grid_ || !grid_->state) return;
    auto heights = grid_->state->tileHeight();
    heights[grid_->setName] = height;
    grid_->state->setTileHeight(std::move(heights));
}

void CaptureGridCoordinator::revealIfLaidOut() {
    // Called from both update and setVisible, as either may bring the missing part. The request
    // stays pending until the cell has a tile and the viewport an area.
    if (!pendingReveal_ || !view_) return;
    const auto target = path(*pendingReveal_);
    if (!target) return;
    const QRectF visible = layout_.visible();
    if (!layout_.hasViewport() || visible.width() <= 0 || visible.height() <= 0) return;
    // Cleared before the signal, so a setVisible call caused by the scroll does not reveal again.
    pendingReveal_.reset();
    if (const auto origin = layout_.reveal(*target)) emit scrollRequested(*origin);
}

void CaptureGridCoordinator::setBareViewport(QSizeF size, double barExtent) { bareViewport_ = {size, barExtent}; }

void CaptureGridCoordinator::fitColumns() {
    if (!grid_) return;
    const auto fitting = [this](double width) {
        return std::clamp(layout_.heightFitting(width), smallestTile, largestTile);
    };
    // Without a reported bare viewport the visible width has to do. In both cases the height is
    // only stored; the layout takes it from a later snapshot.
    if (!bareViewport_) return storeTileHeight(fitting(layout_.visible().width()));
    const auto& [bare, bar] = *bareViewport_;
    // Tries the full width first and gives up the bar's width only if the rows then overflow: a
    // 1000 wide viewport with a 15 wide bar is fitted again at 985. Starting from the bare size
    // keeps the result the same whether or not the bar shows now.
    double height = fitting(bare.width());
    // Rows taller than the viewport bring the vertical bar, which takes its width.
    if (layout_.contentHeight(height) > bare.height()) height = fitting(bare.width() - bar);
    storeTileHeight(height);
}

void CaptureGridCoordinator::pinch(double magnification, QPointF at, PinchPhase phase) {
    if (!grid_) return;
    if (phase == PinchPhase::began) pinching_ = true;
    // magnification is the step since the last call, not the total, because it applies to the
    // current height: 0.1 twice from 200 gives 220 and then 242, within the limits.
    const double height = (1 + magnification) * layout_.tileHeight();
    // A broken gesture value leaves the height alone.
    if (std::isfinite(height)) zoom(std::clamp(height, smallestTile, largestTile), at);
    // A cancelled pinch keeps the height it reached and stores it, just like a finished one.
    if (phase == PinchPhase::ended || phase == PinchPhase::cancelled) {
        pinching_ = false;
        storeTileHeight(layout_.tileHeight());
    }
}

void CaptureGridCoordinator::pinchOnce(double magnification, QPointF at) {
    // Runs a whole gesture for input that has no phases: the first call applies the change, the
    // second multiplies by 1 and stores the height.
    pinch(magnification, at, PinchPhase::began);
    pinch(0, at, PinchPhase::ended);
}

void CaptureGridCoordinator::open(TilePath path) {
    const Cell* cell = cellAt(path);
    // A cell was found, so grid_ is set; only the weakly held window state still needs a check.
    if (cell && grid_->state) grid_->captures->openViewer(*cell);
}

void CaptureGridCoordinator::openSelection() {
    if (!grid_ || !grid_->state) return;
    const auto cells = grid_->captures->selectedCells();
    if (!cells.empty()) grid_->captures->openViewer(cells.front());
}

void CaptureGridCoordinator::captureAgain(const Cell& cell) {
    // The ui:: prefix is needed because this method's name hides the free function.
    if (grid_ && grid_->state) ui::captureAgain(*grid_->runs, *grid_->state, *grid_->runStore, {cell});
}

// ---- Headers

int CaptureGridCoordinator::group(int column) const {
    for (int g = 0; g < int(groups_.size()); ++g) {
        const auto [first, last] = groups_[size_t(g)].columns;
        if (first <= column && column <= last) return g;
    }
    return -1;
}

std::optional<VariantHeader> CaptureGridCoordinator::columnHeader(int column) const {
    if (column < 0 || column >= columnCount()) return std::nullopt;
    // front is valid here, as the range check above passed and so at least one column exists.
    const auto first = variants_.front().appearance;
    // Looks over all columns and not just this one, so each header gets the same answer: true as
    // soon as two appearances occur anywhere in the set.
    const bool several = std::any_of(variants_.begin(), variants_.end(),
                                     [first](const Variant& variant) { return variant.appearance != first; });
    return VariantHeader{variants_[size_t(column)], several};
}

std::optional<DeviceHeader> CaptureGridCoordinator::deviceHeader(int group) const {
    if (!grid_ || !grid_->state || group < 0 || group >= int(groups_.size())) return std::nullopt;
    const DeviceGroup& device = groups_[size_t(group)];
    const auto& aspects = layout_.aspects();
    const int first = device.columns.first;
    // The group's first column speaks for the device; the aspect is left out if the layout holds
    // no such column.
    const auto aspect = first < int(aspects.size()) ? std::optional(aspects[size_t(first)]) : std::nullopt;
    std::optional<std::string> simulator;
    if (const auto& project = grid_->files->project()) {
        if (const auto slot = project->devices.find(device.device); slot != project->devices.end())
            simulator = slot->second.simulator;
    }
    // Collects the device's cells over all frames and appearances, since the header stands for the
    // whole group of columns.
    std::vector<Cell> cells;
    for (const Cell& cell : grid_->cells) {
        if (cell.deviceKey == device.device) cells.push_back(cell);
    }
    return DeviceHeader::of(device.device, aspect, std::move(simulator), grid_->runStore->runController(grid_->setName),
                            cells);
}

std::optional<RowHeader> CaptureGridCoordinator::rowHeader(int row) const {
    if (!grid_ || row < 0 || row >= int(grid_->frames.size())) return std::nullopt;
    // Rows count from 0 here and from 1 in the header.
    return RowHeader{row + 1, grid_->frames[size_t(row)]};
}

std::optional<std::string> CaptureGridCoordinator::toolTip(HeaderHit hit) const {
    // Generic because the three header types differ; a header that does not exist gives no tip.
    const auto tipOf = [](const auto& header) -> std::optional<std::string> {
        if (!header) return std::nullopt;
        return header->toolTip();
    };
    switch (hit.kind) {
    case HeaderHit::Kind::column: return tipOf(columnHeader(hit.index));
    case HeaderHit::Kind::device: return tipOf(deviceHeader(hit.index));
    case HeaderHit::Kind::row: return tipOf(rowHeader(hit.index));
    }
    return std::nullopt;
}

}  // namespace veltrix::ui
