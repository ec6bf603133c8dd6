/*
 * Converts a window's record to compact JSON text and back. The route, sections and memory are
 * encoded values of their own, carried as strings inside the outer object. decoded() does not look
 * into them; storedRoute() and expanded() parse theirs when asked, so one damaged field does not
 * cost the others.
 */
#include "VeltrixUI/ProjectWindow/SceneStorage.h"

#include "VeltrixKit/Core/Json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace veltrix::ui {

namespace {
std::optional<QByteArray> data(const QJsonObject& object, const char* key) {
    // A missing key gives an undefined value, which is not a string, so absent and mistyped fields
    // both come back as none.
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString().toUtf8();
}
}  // namespace

SceneStorage SceneStorage::decoded(const std::optional<std::string>& record) {
    SceneStorage storage;
    if (!record) return storage;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*record));
    if (!document.isObject()) return storage;
    const QJsonObject object = document.object();
    storage.route = data(object, "route");
    storage.sections = data(object, "sections");
    // The type is checked first because toBool() turns a mistyped value into false, while the
    // inspector starts out shown.
    if (object.value("inspector").isBool()) storage.inspector = object.value("inspector").toBool();
    if (object.value("runLog").isBool()) storage.runLog = object.value("runLog").toBool();
    storage.memory = data(object, "memory");
    storage.frame = WindowFrame::decoded(object.value("frame"));
    return storage;
}

std::string SceneStorage::encoded() const {
    QJsonObject object{{"inspector", inspector}, {"runLog", runLog}};
    // The bytes must be UTF-8 text to survive the trip through a JSON string. Fields without a
    // value are left out rather than written as null.
    if (route) object.insert("route", QString::fromUtf8(*route));
    if (sections) object.insert("sections", QString::fromUtf8(*sections));
    if (memory) object.insert("memory", QString::fromUtf8(*memory));
    if (frame) object.insert("frame", frame->encoded());
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<ContentRoute> SceneStorage::storedRoute() const {
    if (!route) return std::nullopt;
    try {
        const json::Value value = json::Value::parse(*route);
        // storeRoute() writes "null" for a window that shows nothing, so this is a normal record
        // and not a damaged one.
        if (value.raw().isNull()) return std::nullopt;
        return ContentRoute::decode(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SceneStorage::storeRoute(const std::optional<ContentRoute>& shown) {
    route = shown ? shown->encoded() : QByteArray("null");
}

std::set<SidebarSection> SceneStorage::expanded() const {
    if (!sections) return SidebarSections::expandedByDefault();
    try {
        // A set that decodes is returned as it is; the defaults step in only when nothing is
        // stored or decoding throws.
        return SidebarSections::decoded(*sections);
    } catch (const std::exception&) {
        return SidebarSections::expandedByDefault();
    }
}

void SceneStorage::storeExpanded(const std::set<SidebarSection>& open) { sections = SidebarSections::encoded(open); }

}  // namespace veltrix::ui
