/*
 * Hands back the trimmed text itself, not a form rebuilt by QUrl, and only if strict parsing
 * succeeds and finds a scheme.
 */
#include "VeltrixUI/Recorder/RecordingLink.h"

#include "VeltrixKit/Core/Text.h"

#include <QUrl>

namespace veltrix::ui::RecordingLink {

std::optional<std::string> openable(const QString& typed) {
    const QString link = QString::fromUtf8(text::trimmedOfTypedSpaces(typed.toStdString()));
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return link.toStdString();
}

}  // namespace veltrix::ui::RecordingLink
