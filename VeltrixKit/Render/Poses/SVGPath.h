#pragma once
// The path texts of pose files: absolute M, L, H, V, C and Z only.

#include <QPainterPath>
#include <QPointF>

#include <functional>
#include <string_view>
#include <vector>

namespace veltrix::SVGPath {

struct Parsed {
    QPainterPath path;
    std::vector<QPointF> anchors;  // the end point of every segment, in order
};

// Every point read passes through `transform`. Throws VeltrixError::poseInvalid
// named "path".
Parsed parse(std::string_view text, const std::function<QPointF(QPointF)>& transform = {});

}  // namespace veltrix::SVGPath
