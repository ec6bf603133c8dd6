#pragma once
// The recording sections' link field: the typed text, trimmed of spaces and
// tabs at both ends (line breaks kept), when it reads as a link with a scheme.

#include <QString>

#include <optional>
#include <string>

namespace veltrix::ui::RecordingLink {

std::optional<std::string> openable(const QString& typed);

}  // namespace veltrix::ui::RecordingLink
