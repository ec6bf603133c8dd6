#include "VeltrixUI/Support/Views/SheetHost.h"

#include "VeltrixUI/Values/FrontSheet.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>

#include <utility>

namespace veltrix::ui {

SheetHost::SheetHost(QWidget* window) : QWidget(window) {
    setObjectName("sheetHost");
    hide();
    window->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

SheetHost* SheetHost::of(const QWidget* window) {
    return window ? window->findChild<SheetHost*>("sheetHost", Qt::FindDirectChildrenOnly) : nullptr;
}

bool SheetHost::present(QWidget* sheet) {
    if (sheet_) return false;
    // Where the keyboard was, to hand it back when the sheet goes.
    QWidget* focus = QApplication::focusWidget();
    before_ = focus && parentWidget()->isAncestorOf(focus) ? focus : nullptr;
    sheet_ = sheet;
    sheet->setParent(this);
    // A sheet whose content grows or shrinks keeps its size hint's height.
    sheet->installEventFilter(this);
    sheet->adjustSize();
    QWidget* window = parentWidget();
    const QSize needed = sheet->sizeHint().grownBy(QMargins(20, 20 + menuBarHeight(), 20, 20));
    if (needed.width() > window->width() || needed.height() > window->height())
        window->resize(window->size().expandedTo(needed));
    place();
    show();
    raise();
    sheet->show();
    sheet->setFocus();
    emit sheetChanged();
    FrontSheet::shared().refresh();
    return true;
}

void SheetHost::dismiss() {
    if (!sheet_) return;
    QWidget* gone = sheet_;
    sheet_ = nullptr;
    const bool hadKeys = gone->isAncestorOf(QApplication::focusWidget()) || hasFocus();
    gone->hide();
    gone->deleteLater();
    hide();
    // Back where it was before the sheet, unless that went meanwhile or the
    // keys went elsewhere already.
    QWidget* back = std::exchange(before_, nullptr);
    if (hadKeys && back && back->isVisibleTo(parentWidget()) && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
    emit sheetChanged();
    FrontSheet::shared().refresh();
}

int SheetHost::menuBarHeight() const {
    const auto* bar = parentWidget()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
}

void SheetHost::place() {
    // The sheet hangs below the menu bar, which stays clickable.
    setGeometry(parentWidget()->rect().adjusted(0, menuBarHeight(), 0, 0));
    if (sheet_) {
        const QRect before = sheet_->geometry();
        const QSize fitted = sheet_->sizeHint().boundedTo(QWidget::size());
        sheet_->setGeometry((width() - fitted.width()) / 2, 0, fitted.width(), fitted.height());
        // The hairline lies just outside the sheet: a sheet that shrinks
        // uncovers no part of its old one, which would stay drawn.
        if (sheet_->geometry() != before) update(edged(before).united(edged(sheet_->geometry())));
    }
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == sheet_ && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

QRect SheetHost::edged(const QRect& sheet) { return sheet.adjusted(-1, -1, 1, 1); }

void SheetHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 60));
    // A hairline round the sheet, so a dark sheet keeps its edge over a dark window.
    // A point wide just outside the sheet at any scale, so it stays inside
    // what edged() repaints when the sheet changes size.
    if (sheet_) {
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawRect(QRectF(sheet_->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
}

void SheetHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
