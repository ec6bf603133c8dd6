#pragma once
// The capture grid's geometry from a tile height and the columns' aspect
// ratios: x positions, widths, the rows and columns a rectangle meets, and
// whether a device name has to wrap. A plain value, built for every query.

#include <QRectF>

#include <set>
#include <utility>
#include <vector>

namespace veltrix::ui {

struct GridMetrics {
    // In points, shared with the matrix layout.
    static constexpr double gap = 12;        // between columns of one device, and between rows
    static constexpr double deviceGap = 24;  // before the first column of a later device
    static constexpr double rowHeaderWidth = 138;
    static constexpr double trailingMargin = 16;
    static constexpr double headerBand = 64;
    static constexpr double firstRowY = 76;
    static constexpr double contentExtra = 86;
    static constexpr double nameRoom = 26;
    // The aspect of a column whose captures tell none.
    static constexpr double unknownAspect = 0.46;

    // A usable aspect is a positive finite number; anything else (a damaged
    // record's height of 0 gives infinity) is none.
    static bool isUsableAspect(double aspect);

    // Half-open, first ..< last.
    struct RowRange {
        int first = 0;
        int last = 0;
        bool empty() const { return first >= last; }
        bool operator==(const RowRange&) const = default;
    };

    double tileHeight = 0;
    std::vector<double> aspects{};  // width ÷ height, one per column
    std::set<int> deviceStarts{};   // the first group excluded
    int rows = 0;
    double available = 0;
    std::vector<std::pair<int, int>> groups{};  // first and last column of each device, inclusive
    std::vector<double> deviceNameWidths{};     // one per group

    double columnsWidth() const;
    // x and width in content coordinates; `column` lies in 0 ..< aspects.size().
    std::pair<double, double> columnFrame(int column) const;
    // Every column's frame in one walk, the same values as `columnFrame`.
    void columnFrames(std::vector<std::pair<double, double>>& frames) const;
    bool deviceNameWraps() const;
    RowRange rowsIn(const QRectF& rect) const;
    // Ascending; a column that only touches the rectangle's edge is left out.
    std::vector<int> columnsIn(const QRectF& rect) const;

    bool operator==(const GridMetrics&) const = default;

private:
    double gapBefore(int column) const { return deviceStarts.contains(column) ? deviceGap : gap; }
};

}  // namespace veltrix::ui
