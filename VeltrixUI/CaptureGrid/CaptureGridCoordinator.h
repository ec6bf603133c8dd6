#pragma once
// The long-lived side of one capture grid view. It turns each `CaptureGrid`
// value into the layout's inputs and, when rows or columns changed, into a
// new table of cells (rows are frames, columns variants), keeps the selection
// in step with the window model both ways, remembers a scroll origin per set,
// carries reveal requests out once the view has a size, zooms on pinch and
// fits the columns. The view shows what it says and tells it what the user
// did; nothing here touches a widget. Main thread only.

#include "VeltrixUI/CaptureGrid/CaptureGrid.h"
#include "VeltrixUI/CaptureGrid/GridHeaders.h"
#include "VeltrixUI/CaptureGrid/ImageHeaderSizes.h"
#include "VeltrixUI/CaptureGrid/MatrixLayout.h"
#include "VeltrixUI/Values/Variant.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUuid>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrix::ui {

class CaptureGridCoordinator : public QObject {
    Q_OBJECT
public:
    using TilePath = MatrixLayout::TilePath;
    using HeaderHit = MatrixLayout::HeaderHit;
    enum class PinchPhase { began, changed, ended, cancelled };

    struct DeviceGroup {
        std::string device;
        std::pair<int, int> columns;  // first and last, both included
        bool operator==(const DeviceGroup&) const = default;
    };

    static constexpr double smallestTile = 120;
    static constexpr double largestTile = 480;

    // `measure`: a device name's width in the headline font, from the view.
    explicit CaptureGridCoordinator(MatrixLayout::Measure measure = {}, QObject* parent = nullptr);
    ~CaptureGridCoordinator() override;

    // The view that shows the grid; until one is attached (and after it is
    // gone) an update only keeps its value.
    void attach(QObject* view);
    void update(CaptureGrid grid);
    // The view's visible rectangle, on every scroll and resize; a waiting reveal may follow.
    void setVisible(const QRectF& visible);
    // The viewport's size with no scroll bar and the width a bar takes, so
    // that a fit leaves room for the bar it brings.
    void setBareViewport(QSizeF size, double barExtent);

    const MatrixLayout& layout() const { return layout_; }
    const std::optional<CaptureGrid>& grid() const { return grid_; }
    const std::vector<Variant>& variants() const { return variants_; }
    const std::vector<DeviceGroup>& groups() const { return groups_; }
    // The frames, cell ids and column aspects the table was last built from.
    const std::vector<std::string>& appliedStructure() const { return appliedStructure_; }
    const std::map<std::string, QPointF>& scrollOrigins() const { return scrollOrigins_; }
    const std::optional<std::string>& shownSet() const { return shownSet_; }
    const std::optional<std::string>& pendingReveal() const { return pendingReveal_; }
    bool isPinching() const { return pinching_; }
    // Some column takes its aspect from the records, having no expected size:
    // a new record may change it.
    bool readsRecordedAspects() const { return readsRecordedAspects_; }
    // True while the coordinator itself hands the view a selection.
    bool isApplyingSelection() const { return applyingSelection_; }

    // ---- The table
    int rowCount() const { return rowCount_; }
    int columnCount() const { return int(variants_.size()); }
    // None where no cell has the row's frame and the column's variant.
    const Cell* cellAt(TilePath path) const;
    std::optional<TilePath> path(const std::string& cellID) const;
    const Cell* cell(const std::string& cellID) const;

    // ---- Selection
    const std::set<TilePath>& selectedPaths() const { return selected_; }
    // The window's selection into the view: cells the grid does not show are dropped.
    void applySelection(const std::set<std::string>& cellIDs);
    // The user's selection in the view into the window model.
    void syncSelection(const std::set<TilePath>& paths);
    std::set<TilePath> paths(HeaderHit hit) const;
    void select(HeaderHit hit, bool adding);

    // ---- Zoom, reveal, opening
    void revealIfLaidOut();
    void fitColumns();
    // `at` in content coordinates; each event scales the height the last one left.
    void pinch(double magnification, QPointF at, PinchPhase phase);
    // One whole pinch, as a Ctrl+wheel notch makes (±0.1).
    void pinchOnce(double magnification, QPointF at);
    void open(TilePath path);
    void openSelection();
    // A tile's Capture Again: a run of that one cell of the routed set, when the window lets a run start.
    void captureAgain(const Cell& cell);

    // ---- Headers; none for an index outside the columns, groups or frames
    std::optional<VariantHeader> columnHeader(int column) const;
    std::optional<DeviceHeader> deviceHeader(int group) const;
    std::optional<RowHeader> rowHeader(int row) const;
    // The tooltip of the header hit, made now; none where it names no header.
    std::optional<std::string> toolTip(HeaderHit hit) const;

    // The device group a column stands in; -1 outside the columns.
    int group(int column) const;
    // Consecutive columns of one device form a group.
    static std::vector<DeviceGroup> deviceGroups(const std::vector<Variant>& variants);
    // Width ÷ height of the variant's first recorded capture, else of the
    // first failure screenshot a record names.
    std::optional<double> recordedAspect(const Variant& variant, const CaptureGrid& grid);

signals:
    // The layout's inputs, tile height or viewport changed.
    void layoutChanged();
    // Rows, columns or cells changed: the table is new.
    void structureChanged();
    // Scroll the view to this origin (content coordinates); the layout is there already.
    void scrollRequested(QPointF origin);
    void headersChanged();
    // The view's selection is now `selectedPaths()`.
    void selectionChanged();
    void focusRequested();

private:
    // Over those of the grid's cells; `ids` are the ids of all its cells.
    std::optional<double> recordedAspect(const std::vector<int>& cellIndexes, const std::vector<std::string>& ids,
                                         const CaptureGrid& grid);
    static std::optional<double> expectedAspect(const Variant& variant, const CaptureGrid& grid);
    double columnAspect(const Variant& variant, const std::vector<int>& cellIndexes,
                        const std::vector<std::string>& ids, const CaptureGrid& grid);
    void installCallbacks(WindowState& state);
    void rebuildTable(const std::vector<std::string>& ids);
    void zoom(double height, std::optional<QPointF> anchor);
    void storeTileHeight(double height);
    void showSelection(std::set<TilePath> paths);

    MatrixLayout layout_;
    std::optional<CaptureGrid> grid_;
    QPointer<QObject> view_;
    std::vector<std::string> appliedStructure_;
    bool applyingSelection_ = false;
    bool pinching_ = false;
    bool readsRecordedAspects_ = true;
    std::vector<Variant> variants_;
    std::vector<DeviceGroup> groups_;
    std::unordered_map<std::string, int> cellByID_;  // index into the grid's cells
    std::map<std::string, QPointF> scrollOrigins_;
    std::optional<std::string> shownSet_;
    std::optional<QUuid> revealed_;
    std::optional<std::string> pendingReveal_;
    std::optional<std::pair<QSizeF, double>> bareViewport_;
    // The table: row × column → index into the grid's cells, -1 for none.
    int rowCount_ = 0;
    std::vector<int> table_;
    std::unordered_map<std::string, TilePath> paths_;
    std::set<TilePath> selected_;
    ImageHeaderSizes headerSizes_;
};

}  // namespace veltrix::ui
