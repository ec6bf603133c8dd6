/*
 * Writes a notification's target into a map of texts and reads it back, refusing a map without its
 * two required texts but letting a missing cell pass.
 */
#include "VeltrixUI/RunControl/NotificationTarget.h"

#include <QVariantMap>

namespace veltrix::ui {
namespace {

std::optional<QString> text(const QVariantMap& map, const char* key) {
    const auto found = map.constFind(QLatin1String(key));
    // The exact type is checked because toString() would also turn a number into text: a set
    // stored as the integer 7 gives nothing.
    if (found == map.constEnd() || found->typeId() != QMetaType::QString) return std::nullopt;
    return found->toString();
}

}  // namespace

QVariantMap NotificationTarget::userInfo() const {
    QVariantMap info{{"folder", QString::fromStdString(folder.string())}, {"set", QString::fromStdString(set)}};
    if (cell) info.insert("cell", QString::fromStdString(*cell));
    return info;
}

std::optional<NotificationTarget> NotificationTarget::from(const QVariantMap& userInfo) {
    const auto folder = text(userInfo, "folder");
    const auto set = text(userInfo, "set");
    if (!folder || !set) return std::nullopt;
    NotificationTarget target{folder->toStdString(), set->toStdString(), std::nullopt};
    if (const auto cell = text(userInfo, "cell")) target.cell = cell->toStdString();
    return target;
}

}  // namespace veltrix::ui
