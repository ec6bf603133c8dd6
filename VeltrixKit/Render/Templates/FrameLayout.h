#pragma once
// The geometry of one framed picture: where the caption box and each device
// go on the canvas, in canvas pixels from the top-left.

#include "VeltrixKit/Render/Templates/Template.h"

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct FrameLayout {
    static constexpr double sideMargin = 0.07;
    static constexpr double edgeMargin = 0.055;

    struct CaptionBox {
        double height = 0;
        double width = 0;
        CaptionPosition position = CaptionPosition::top;
        TextAlignment align = TextAlignment::center;
        double inset = edgeMargin;   // of the canvas height
        double margin = sideMargin;  // of the canvas width
        bool cut = false;            // laid out only until it was taller than the canvas
        bool operator==(const CaptionBox&) const = default;
    };

    std::optional<QRectF> caption;
    std::vector<QRectF> devices;  // drawing order; for two devices the second device first

    static double captionWidth(double canvasWidth, std::optional<double> fraction);
    static double fittedCaptionWidth(double width, double canvasWidth, TextAlignment align, double margin);
    // The tail of a sentence saying why the caption does not fit, or nothing.
    static std::optional<std::string> overflow(const CaptionBox& box, QSizeF canvas, Layout layout);
    static FrameLayout compute(QSizeF canvas, Layout layout, const std::optional<CaptionBox>& caption,
                               const std::vector<double>& aspects, double scale, QPointF offset);

    bool operator==(const FrameLayout&) const = default;
};

}  // namespace veltrix
