#pragma once
// The exported file viewer's sums: the stage's size for a picture (one
// screen pixel an image pixel at 100 %, 32 points around it), the short
// text of where the file lies, and when pixels are drawn sharp.

#include <QSize>
#include <QSizeF>

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ui::ExportViewerRules {

inline constexpr double margin = 32;
// The stage while no picture is loaded.
inline const QSizeF emptySize{660, 1434};

QSizeF contentSize(const std::optional<QSize>& pixels, double displayScale);
// `folder`: the routed export folder, when the route is one. A file in a
// device folder gives "<locale> · <device>", a loose file its locale (its
// name holds the device); off an export route the name of its folder.
std::string place(const std::filesystem::path& file, const std::optional<std::filesystem::path>& folder);
// Above 200 %.
bool sharp(double magnification);

}  // namespace veltrix::ui::ExportViewerRules
