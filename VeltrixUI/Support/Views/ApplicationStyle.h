#pragma once
// The application's style: Fusion, with the place of the keys drawn as the
// desktops draw it, a ring two points wide in the accent colour (FocusRing)
// where Fusion draws a faint rectangle, or nothing (around a text area).

#include <QProxyStyle>

namespace veltrix::ui {

class ApplicationStyle final : public QProxyStyle {
    Q_OBJECT
public:
    ApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The style a proxy of the application's own is made over: Fusion's
    // name under this one, else the application style's name.
    static QString baseName();
};

}  // namespace veltrix::ui
