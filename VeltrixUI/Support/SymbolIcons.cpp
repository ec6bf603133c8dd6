#include "VeltrixUI/Support/SymbolIcons.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <tuple>

namespace veltrix::ui::SymbolIcons {
namespace {

const QString themeFolder = QStringLiteral("/usr/share/icons/Adwaita/scalable/");

const std::map<QString, QString>& table() {
    static const std::map<QString, QString> symbols{
        {"gearshape", "emblems/emblem-system-symbolic.svg"},
        {"square.grid.3x3.square", "actions/view-app-grid-symbolic.svg"},
        {"hammer", "categories/applications-engineering-symbolic.svg"},
        // The theme's software-update badge is drawn as a cog, like "gearshape".
        {"arrow.down.circle", "places/folder-download-symbolic.svg"},
        {"checkmark.circle", "emblems/emblem-ok-symbolic.svg"},
        {"checkmark.circle.fill", "emblems/emblem-ok-symbolic.svg"},
        {"xmark.circle", "status/dialog-error-symbolic.svg"},
        {"xmark.circle.fill", "status/dialog-error-symbolic.svg"},
        {"xmark.octagon.fill", "status/dialog-error-symbolic.svg"},
        {"shippingbox", "mimetypes/package-x-generic-symbolic.svg"},
        {"doc.on.doc", "actions/edit-copy-symbolic.svg"},
        {"circle.dashed", "ui/radio-symbolic.svg"},
        {"clock", "status/appointment-missed-symbolic.svg"},
        {"circle.dotted", "status/content-loading-symbolic.svg"},
        {"waveform.path.ecg", "status/network-wireless-signal-none-symbolic.svg"},
        {"person.crop.circle.badge.xmark", "status/user-offline-symbolic.svg"},
        {"clock.arrow.circlepath", "actions/view-refresh-symbolic.svg"},
        {"arrow.triangle.2.circlepath", "actions/view-refresh-symbolic.svg"},
        {"pencil.circle.fill", "actions/document-edit-symbolic.svg"},
        {"square.and.arrow.up", "actions/document-send-symbolic.svg"},
        {"photo.stack", "emblems/emblem-photos-symbolic.svg"},
        {"text.alignleft", "actions/format-justify-left-symbolic.svg"},
        // The frame inspector's Align choice and panorama banner.
        {"text.aligncenter", "actions/format-justify-center-symbolic.svg"},
        {"text.alignright", "actions/format-justify-right-symbolic.svg"},
        {"rectangle.split.3x1", "actions/view-continuous-symbolic.svg"},
        {"sidebar.trailing", "actions/sidebar-show-right-symbolic.svg"},
        {"xmark", "ui/window-close-symbolic.svg"},
        {"exclamationmark.triangle.fill", "status/dialog-warning-symbolic.svg"},
        {"folder", "places/folder-symbolic.svg"},
        // The sidebar's sections and its "+".
        {"square.grid.3x3", "actions/view-grid-symbolic.svg"},
        {"rectangle.on.rectangle", "actions/view-dual-symbolic.svg"},
        {"iphone.gen3", "devices/phone-symbolic.svg"},
        {"slider.horizontal.3", "categories/preferences-other-symbolic.svg"},
        {"externaldrive", "devices/drive-harddisk-symbolic.svg"},
        {"arrow.triangle.turn.up.right.diamond", "actions/go-jump-symbolic.svg"},
        {"plus", "actions/list-add-symbolic.svg"},
        // The set inspector's Remove of a locale.
        {"minus.circle", "actions/list-remove-symbolic.svg"},
        // The project window's empty and load-error screens.
        {"exclamationmark.triangle", "status/dialog-warning-symbolic.svg"},
        {"sidebar.left", "actions/sidebar-show-symbolic.svg"},
        // The capture grid's tablet glyph, appearance headers and Capture Again.
        {"ipad", "devices/computer-apple-ipad-symbolic.svg"},
        {"moon", "status/weather-clear-night-symbolic.svg"},
        {"sun.max", "status/weather-clear-symbolic.svg"},
        {"arrow.clockwise", "actions/view-refresh-symbolic.svg"},
        // The setup checklist's fix failures and the sample's notice.
        {"exclamationmark.circle", "emblems/emblem-important-symbolic.svg"},
        {"info.circle.fill", "status/dialog-information-symbolic.svg"},
        // The inspector rows' Reset to Inherited.
        {"arrow.uturn.backward", "actions/edit-undo-symbolic.svg"},
        // Alerts that tell rather than warn.
        {"info.circle", "status/dialog-information-symbolic.svg"},
        // The profile editor's status bar preview and clock banner, the state save sheet.
        {"battery.100percent", "status/battery-level-100-symbolic.svg"},
        {"battery.100percent.bolt", "status/battery-level-100-charged-symbolic.svg"},
        {"clock.badge.xmark", "status/appointment-missed-symbolic.svg"},
        {"externaldrive.badge.plus", "devices/drive-harddisk-symbolic.svg"},
        // The run button and the recording capsule.
        {"play.fill", "actions/media-playback-start-symbolic.svg"},
        {"stop.fill", "actions/media-playback-stop-symbolic.svg"},
        {"record.circle", "actions/media-record-symbolic.svg"},
        // The new-project sheet's App Store size mark and the welcome window's first step.
        {"checkmark", "actions/object-select-symbolic.svg"},
        {"point.topleft.down.to.point.bottomright.curvepath", "actions/find-location-symbolic.svg"},
        // The set banners' Open Simulator and notification offer, the tile size bar.
        {"macbook.and.iphone", "devices/phone-apple-iphone-symbolic.svg"},
        {"bell.badge", "legacy/preferences-system-notifications-symbolic.svg"},
        {"photo", "mimetypes/image-x-generic-symbolic.svg"},
        // The capture inspector's buttons, cards and step rows, and the stage's zoom control.
        {"pencil", "actions/document-edit-symbolic.svg"},
        {"wrench.and.screwdriver", "categories/applications-engineering-symbolic.svg"},
        {"magnifyingglass", "actions/system-search-symbolic.svg"},
        {"lock", "status/system-lock-screen-symbolic.svg"},
        {"minus.circle.fill", "actions/list-remove-symbolic.svg"},
        {"plus.circle.fill", "actions/list-add-symbolic.svg"},
        {"minus", "actions/zoom-out-symbolic.svg"},
        {"play", "actions/media-playback-start-symbolic.svg"},
        // The theme's insert-link draws a funnel-like mark; a globe reads as a web address.
        {"link", "legacy/web-browser-symbolic.svg"},
        {"eye", "actions/view-reveal-symbolic.svg"},
        {"hand.tap", "devices/auth-fingerprint-symbolic.svg"},
        {"hourglass", "actions/document-open-recent-symbolic.svg"},
        {"arrow.up.and.down", "actions/object-flip-vertical-symbolic.svg"},
        // The Compare Release sheet's empty states and review line.
        {"photo.on.rectangle", "actions/insert-image-symbolic.svg"},
        {"circle", "ui/radio-symbolic.svg"},
        // The Add Step menu's arrow.
        {"chevron.down", "ui/pan-down-symbolic.svg"},
    };
    return symbols;
}

}  // namespace

QStringList names() {
    QStringList all;
    for (const auto& [name, path] : table()) all << name;
    return all;
}

std::optional<QString> file(const QString& symbol) {
    const auto found = table().find(symbol);
    if (found == table().end()) return std::nullopt;
    return themeFolder + found->second;
}

namespace {

QIcon draw(const QString& symbol, const QColor& tint, int pixels) {
    const auto path = file(symbol);
    if (!path || !QFileInfo::exists(*path)) return {};
    QSvgRenderer renderer(*path);
    if (!renderer.isValid()) return {};
    QIcon result;
    for (int scale : {1, 2}) {
        QImage image(pixels * scale, pixels * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
        painter.end();
        image.setDevicePixelRatio(scale);
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

}  // namespace

QIcon icon(const QString& symbol, const QColor& tint, int pixels) {
    // Pixmaps live on the main thread, and so does this cache: delegates ask
    // for the same few icons on every paint, and drawing an SVG is slow.
    // Kept to the end: a pixmap must not outlive the application at exit.
    static auto* drawn = new std::map<std::tuple<QString, QRgb, int>, QIcon>;
    const std::tuple<QString, QRgb, int> key{symbol, tint.rgba(), pixels};
    if (const auto found = drawn->find(key); found != drawn->end()) return found->second;
    QIcon made = draw(symbol, tint, pixels);
    drawn->emplace(key, made);
    return made;
}

}  // namespace veltrix::ui::SymbolIcons
