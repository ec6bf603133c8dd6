#include "VeltrixUI/Support/Views/ApplicationStyle.h"

#include "VeltrixUI/Support/Views/FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace veltrix::ui {

namespace {
bool keyboardFocus(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}
// A ring over an accent fill (a selected row, a prominent button) in the window's text colour.
QColor ringOver(const QStyleOption& option) {
    const QColor accent = option.palette.color(QPalette::Highlight);
    const bool overAccent = (option.state & QStyle::State_Selected) || option.palette.color(QPalette::Button) == accent;
    return overAccent ? FocusRing::overAccent(option.palette) : FocusRing::plain(option.palette);
}
}  // namespace

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QString ApplicationStyle::baseName() {
    QStyle* style = QApplication::style();
    while (auto* proxy = qobject_cast<QProxyStyle*>(style)) style = proxy->baseStyle();
    return style ? style->name() : QString();
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    switch (element) {
    case PE_FrameFocusRect:
        // Fusion draws it only for a focus moved by the keyboard, and faintly.
        if (!(option->state & State_KeyboardFocusChange)) return;
        FocusRing::paint(*painter, QRectF(option->rect), ringOver(*option), 3);
        return;
    case PE_Frame:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A text area's frame looks the same with the keys in it or not.
        if (keyboardFocus(*option) &&
            (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)))
            FocusRing::paint(*painter, QRectF(option->rect), FocusRing::plain(option->palette), 3);
        return;
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

}  // namespace veltrix::ui
