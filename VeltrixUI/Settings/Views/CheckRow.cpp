/*
 * Rebuilds one status row from scratch on each call of set: the old contents are retired, then a
 * mark, a column with title and detail, and the fix are laid out. The row takes over the detail
 * and fix widgets and deletes them at the next set, so callers must pass new ones each time.
 */
#include "VeltrixUI/Settings/Views/CheckRow.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace veltrix::ui {

CheckRow::CheckRow(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->setAlignment(Qt::AlignTop);
}

void CheckRow::set(Glyph glyph, const QString& symbol, const QString& title, QWidget* detail, QWidget* fix) {
    // A button of the old row may be the one whose click got here: it goes
    // later, nameless and hidden, so nothing finds it meanwhile.
    const auto retire = [](QWidget* widget) {
        widget->hide();
        widget->setObjectName({});
        // findChildren searches recursively, so names deep inside a nested detail are cleared as
        // well.
        for (QObject* child : widget->findChildren<QObject*>()) child->setObjectName({});
        widget->deleteLater();
    };
    // takeAt hands the layout item over to the caller, and deleting the item leaves its widget
    // alive; both have to be dealt with here.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        // This is the title column. Its widgets belong to the row, not to the column, so they are
        // retired one by one before the column itself goes as the item.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (child->widget()) retire(child->widget());
                delete child;
            }
        }
        delete item;
    }
    QWidget* mark = nullptr;
    if (glyph == Glyph::checking) {
        auto* busy = new QProgressBar;
        // A range of 0 to 0 makes the bar a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(16, 6);
        mark = busy;
    } else {
        auto* icon = new QLabel;
        const PaletteColor tint = glyph == Glyph::passed   ? PaletteColor::statusCaptured
                                  : glyph == Glyph::failed ? PaletteColor::statusFailed
                                                           : PaletteColor::secondary;
        // Passed and failed have fixed icons; the symbol argument counts for a neutral row alone.
        const QString name = glyph == Glyph::passed   ? "checkmark.circle"
                             : glyph == Glyph::failed ? "xmark.circle"
                                                      : symbol;
        icon->setPixmap(SymbolIcons::icon(name, color(tint), 16).pixmap(16, 16));
        icon->setFixedWidth(16);
        icon->setContentsMargins(0, 1, 0, 0);
        if (glyph == Glyph::passed) icon->setAccessibleName("Found");
        if (glyph == Glyph::failed) icon->setAccessibleName("Not found");
        mark = icon;
    }
    mark->setObjectName("glyph");
    layout_->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new QLabel(title);
    heading->setObjectName("title");
    column->addWidget(heading);
    if (detail) column->addWidget(detail);
    // Adding the column to the row's layout also makes the row the parent of the heading and
    // detail.
    layout_->addLayout(column, 1);
    if (fix) layout_->addWidget(fix, 0, Qt::AlignTop);
}

}  // namespace veltrix::ui
