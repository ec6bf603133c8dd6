#include "VeltrixUI/Recorder/RecordingLink.h"

#include <QUrl>

namespace veltrix::ui::RecordingLink {
namespace {

bool trims(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

}  // namespace

std::optional<std::string> openable(const QString& typed) {
    qsizetype first = 0, last = typed.size();
    while (first < last && trims(typed[first])) ++first;
    while (last > first && trims(typed[last - 1])) --last;
    const QString link = typed.mid(first, last - first);
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return link.toStdString();
}

}  // namespace veltrix::ui::RecordingLink
