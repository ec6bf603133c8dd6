#pragma once
// The capture matrix's geometry for one visible rectangle: where every tile
// and pinned header goes and in which stacking order, which header lies under
// a point, zooming about an anchor, revealing a tile and the tile height that
// fits the width. Rectangles and points are in content coordinates. The view
// hands it its visible rectangle on every scroll and resize, and scrolls to
// the origins that zooming and revealing answer.
//
// The column frames, the centring offset and the device-name wrapping are
// worked out again whenever an input or the visible width changes, so that a
// query walks only the rows and columns it meets.

#include "VeltrixUI/CaptureGrid/GridMetrics.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix::ui {

class MatrixLayout {
public:
    // The five pinned header kinds, by the names the view's elements go by.
    enum class Kind { band, corner, column, device, row };
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kind(std::string_view raw);
    static int zIndex(Kind kind);
    static constexpr int tileZ = 0;

    struct HeaderHit {
        enum class Kind { row, column, device };
        Kind kind = Kind::row;
        int index = 0;  // row, column or device group
        bool operator==(const HeaderHit&) const = default;
    };

    // A tile's place: the row is the frame, the column the variant.
    struct TilePath {
        int row = 0;
        int column = 0;
        auto operator<=>(const TilePath&) const = default;
    };

    // A tile (no kind) or a header; `row` is a tile's or row header's row,
    // `item` a tile's or column header's column or a device header's group.
    struct Element {
        std::optional<Kind> kind;
        int row = 0;
        int item = 0;
        QRectF frame;
        int z = 0;
        bool operator==(const Element&) const = default;
    };

    // The drawn width of a device name on one line in the headline font.
    using Measure = std::function<double(const std::string&)>;
    using Groups = std::vector<std::pair<int, int>>;

    explicit MatrixLayout(Measure measure = {});

    // Measures the names (rounded up to whole points) and stores all five
    // inputs when any of them differs; true then. Aspects that are not
    // positive finite numbers count as unknown.
    bool update(std::vector<double> aspects, std::set<int> deviceStarts, Groups groups,
                const std::vector<std::string>& deviceNames, int rows);

    // Until the first one there is no viewport: zooming only stores the height
    // and revealing does nothing. Its width is the width there is for the grid.
    bool setVisible(const QRectF& visible);
    bool hasViewport() const { return hasViewport_; }
    QRectF visible() const { return visible_; }
    // Moves the visible rectangle to the origin nearest `origin` inside the
    // content and answers that origin.
    QPointF scrollTo(QPointF origin);
    QPointF constrained(QPointF origin) const;

    double tileHeight() const { return metrics_.tileHeight; }
    // Stores the height, not clamped. With a viewport and a new height, the
    // content under `anchor` (the visible centre without one) stays where it
    // is, up to the content's edges; answers the origin scrolled to.
    std::optional<QPointF> setTileHeight(double height, std::optional<QPointF> anchor = std::nullopt);
    // Centres the tile in the area the pinned panes leave free, as far as the
    // content allows; none without a viewport or such a tile.
    std::optional<QPointF> reveal(TilePath path);
    // The least scroll that shows the whole tile clear of the pinned panes
    // (its top left where it cannot show whole); none without a viewport or
    // such a tile. Keyboard moves use it.
    std::optional<QPointF> ensureVisible(TilePath path);
    // The tile height at which the columns, the row headers and the margin
    // fill `width`, never more.
    double heightFitting(double width) const;
    // The height of the rows at that tile height, with the band and margins.
    double contentHeight(double tileHeight) const;

    bool isOverPanes(QPointF point) const;
    std::optional<HeaderHit> header(QPointF point) const;
    // The tile whose frame holds the point; none over the panes or a gap.
    std::optional<TilePath> tile(QPointF point) const;

    QSizeF contentSize() const;
    std::optional<QRectF> tileFrame(TilePath path) const;
    // `index`: the column of a column header, the group of a device header,
    // the row of a row header; unused by the band and corner.
    QRectF headerFrame(Kind kind, int index) const;
    QRectF headerFrame(HeaderHit hit) const;
    // Tiles meeting `rect`, then row headers, band, corner, column and device
    // headers of the visible rectangle; appended to `out`.
    void elements(const QRectF& rect, std::vector<Element>& out) const;
    std::vector<Element> elements(const QRectF& rect) const;

    GridMetrics::RowRange rowsIn(const QRectF& rect) const { return metrics_.rowsIn(rect); }
    // Half-open, first ..< last: the columns whose extent meets `rect`.
    std::pair<int, int> columnsIn(const QRectF& rect) const;
    bool deviceNameWraps() const { return wraps_; }
    // The x of the pinned row-header pane.
    double paneX() const;

    const GridMetrics& metrics() const { return metrics_; }
    const std::vector<double>& aspects() const { return metrics_.aspects; }
    const std::set<int>& deviceStarts() const { return metrics_.deviceStarts; }
    const Groups& groups() const { return metrics_.groups; }
    const std::vector<double>& deviceNameWidths() const { return metrics_.deviceNameWidths; }
    int rows() const { return metrics_.rows; }

private:
    void refresh();
    double pitch() const { return metrics_.tileHeight + GridMetrics::gap; }

    Measure measure_;
    GridMetrics metrics_;
    QRectF visible_;
    bool hasViewport_ = false;
    // Worked out from the inputs by `refresh`.
    std::vector<std::pair<double, double>> columns_;
    double columnsWidth_ = 0;
    double left_ = 0;
    bool wraps_ = false;
};

}  // namespace veltrix::ui
