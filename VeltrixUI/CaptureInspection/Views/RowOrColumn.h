#pragma once
// Buttons side by side while the row fits its width, else one above the
// other at the leading edge, 8 points apart either way.

#include "VeltrixUI/Support/Views/ItemListLayout.h"

#include <QLayout>

#include <vector>

namespace veltrix::ui {

class RowOrColumn : public ItemListLayout {
public:
    explicit RowOrColumn(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // Whether the items stand in a row at that width.
    bool fitsRow(int width) const;

private:
    QSize rowSize() const;
    QSize columnSize() const;
};

}  // namespace veltrix::ui
