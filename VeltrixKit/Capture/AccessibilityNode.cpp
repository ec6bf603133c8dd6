#include "VeltrixKit/Capture/AccessibilityNode.h"

#include "VeltrixKit/Records/AccessibilityText.h"

#include <QLocale>
#include <QString>

namespace veltrix {

bool AccessibilityNode::isLabelled() const {
    return (label && !label->empty()) || (identifier && !identifier->empty());
}

std::string AccessibilityNode::line() const { return AccessibilityText::line(type, label, value, identifier); }

bool AccessibilityNode::contains(const std::string& text) const {
    if (text.empty()) return false;
    // Both sides folded by the user's locale, so the search reads as the user expects.
    const QLocale locale;
    const QString needle = locale.toLower(QString::fromStdString(text));
    for (const auto* field : {&type, &label, &value, &identifier}) {
        if (*field && locale.toLower(QString::fromStdString(**field)).contains(needle)) return true;
    }
    return false;
}

}  // namespace veltrix
