#pragma once
// The selected frame's header: its position and name, what its device
// shows, the panorama it belongs to and where edits go, as texts the view
// shows. Built from the template inspector's inputs, whose `shows` is the
// template design's one line.

#include "VeltrixUI/Inspector/TemplateInspectorInputs.h"
#include "VeltrixUI/Support/ProjectBanner.h"

#include <QString>

#include <optional>

namespace veltrix::ui {

struct FrameHeader {
    TemplateInspectorInputs::Header inputs;

    // "03  home" with a rendered position, else the name alone.
    QString title() const;
    QString shows() const { return QString::fromStdString(inputs.shows); }
    static QString allDevices();
    QString thisDeviceOnly() const;
    QString scopeSentence() const;
    QString scopeTooltip() const;
    // The "panorama" banner, only for a frame in one.
    std::optional<ProjectBanner> banner() const;
};

}  // namespace veltrix::ui
