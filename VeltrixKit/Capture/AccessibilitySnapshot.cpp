#include "VeltrixKit/Capture/AccessibilitySnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace veltrix {

AccessibilitySnapshot AccessibilitySnapshot::parse(const QByteArray& raw) {
    return {parseAccessibilityElements(raw), raw};
}

std::optional<FrontmostApp> AccessibilitySnapshot::frontmostApp() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray nodes = document.array();
    for (const QJsonValue& node : nodes)
        if (!node.isObject()) return std::nullopt;
    if (nodes.isEmpty()) return std::nullopt;
    const QJsonObject first = nodes.first().toObject();
    if (first.value("type") != QJsonValue("Application")) return std::nullopt;
    const QJsonValue pid = first.value("pid");
    if (!pid.isDouble()) return std::nullopt;
    const double number = pid.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    FrontmostApp app{static_cast<std::int32_t>(number)};
    if (const QJsonValue label = first.value("AXLabel"); label.isString()) app.name = label.toString().toStdString();
    return app;
}

std::optional<AccessibilityElement> secureField(const std::vector<AccessibilityElement>& elements) {
    for (const AccessibilityElement& element : elements)
        if (element.subrole == "AXSecureTextField") return element;
    return std::nullopt;
}

bool showsSignIn(const std::vector<AccessibilityElement>& elements) { return secureField(elements).has_value(); }

}  // namespace veltrix
