/*
 * Builds accessibility elements from C strings, so that a test names just the attributes it cares
 * about and the rest stay absent.
 */
#pragma once
// Small builders for screens in recording tests.

#include "VeltrixKit/Project/AccessibilityElement.h"

#include <optional>
#include <string>

namespace veltrix::testing {

inline std::optional<std::string> text(const char* value) {
    // Null means the attribute is absent, while "" gives one that is present and empty.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

inline AccessibilityElement element(const char* type, const char* label, const char* identifier = nullptr,
                                    std::optional<QRectF> frame = std::nullopt, const char* value = nullptr,
                                    const char* subrole = nullptr) {
    // The fields are filled by position, and their order is not that of the parameters: identifier
    // comes first and type fourth.
    return {text(identifier), text(label), text(value), text(type), frame, text(subrole)};
}

inline AccessibilityElement application(QRectF frame = {0, 0, 390, 844}) {
    return element("Application", "App", nullptr, frame);
}

}  // namespace veltrix::testing
