#pragma once
// One read of a simulator's screen: its elements in walk order and the
// describe-ui document exactly as the tool printed it (saved as the tree file).

#include "VeltrixKit/Project/AccessibilityElement.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct FrontmostApp {
    std::int32_t pid = 0;
    std::optional<std::string> name = std::nullopt;
    bool operator==(const FrontmostApp&) const = default;
};

struct AccessibilitySnapshot {
    std::vector<AccessibilityElement> elements{};
    QByteArray raw{};

    // Throws json::DecodingError when the document is unreadable.
    static AccessibilitySnapshot parse(const QByteArray& raw);

    // One element or none means the screen is not readable yet.
    bool isReadable() const { return elements.size() > 1; }
    // The first node of `raw` when it is an "Application" with a 32-bit pid; never throws.
    std::optional<FrontmostApp> frontmostApp() const;
    bool operator==(const AccessibilitySnapshot&) const = default;
};

// The first password field in walk order.
std::optional<AccessibilityElement> secureField(const std::vector<AccessibilityElement>& elements);
bool showsSignIn(const std::vector<AccessibilityElement>& elements);

}  // namespace veltrix
