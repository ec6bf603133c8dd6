/*
 * Builds the header's texts from the inputs at each call and keeps nothing else, so changed inputs
 * show the next time a text is asked for. Device names are put in after translation, so one
 * translated sentence serves every device.
 */
#include "VeltrixUI/Inspector/FrameHeader.h"

#include <QCoreApplication>

namespace veltrix::ui {

namespace {
QString headerText(const char* text) { return QCoreApplication::translate("FrameHeader", text); }
}  // namespace

QString FrameHeader::title() const {
    const QString name = QString::fromStdString(inputs.frame);
    if (!inputs.position) return name;
    // The name goes in with the second arg call, so a percent sign in it is not taken for a place
    // marker.
    return QStringLiteral("%1  %2").arg(*inputs.position, 2, 10, QLatin1Char('0')).arg(name);
}

QString FrameHeader::allDevices() { return headerText("All Devices"); }

QString FrameHeader::thisDeviceOnly() const { return headerText("%1 Only").arg(QString::fromStdString(inputs.device)); }

QString FrameHeader::scopeSentence() const {
    if (inputs.thisDeviceOnly)
        return headerText("Changes go to %1's override.").arg(QString::fromStdString(inputs.device));
    return headerText("Changes go to every device.");
}

QString FrameHeader::scopeTooltip() const {
    return headerText("Where edits go: every device, or %1's override").arg(QString::fromStdString(inputs.device));
}

std::optional<ProjectBanner> FrameHeader::banner() const {
    if (!inputs.panorama) return std::nullopt;
    ProjectBanner banner;
    banner.id = QStringLiteral("panorama");
    banner.symbol = QStringLiteral("rectangle.split.3x1");
    banner.ink = PaletteColor::statusRunning;
    banner.title = headerText("Part of a panorama");
    // The panorama's own text leads, and only the rest of the sentence is translated.
    banner.detail = QString::fromStdString(*inputs.panorama) + headerText(" render as one image, then cut.");
    return banner;
}

}  // namespace veltrix::ui
