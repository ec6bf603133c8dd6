#include "VeltrixKit/Export/Exporter.h"

#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Render/AppStoreSizes.h"

#include <QFile>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <map>

namespace veltrix {

namespace {

struct Header {
    int width = 0;
    int height = 0;
    bool alpha = false;
};

// Size and alpha from the header alone: the colour type and any
// transparency chunk decide the format the reader reports.
std::optional<Header> header(const std::filesystem::path& source) {
    QFile file(QString::fromStdString(source.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) return std::nullopt;
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid) return std::nullopt;
    const bool alpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    return Header{size.width(), size.height(), alpha};
}

}  // namespace

std::vector<std::string> Exporter::problems(const std::vector<Item>& items, const Cancellation& cancellation) {
    std::vector<std::string> messages;
    for (const Item& item : items) {
        const std::string path = item.relativePath();
        if (!staysInside(path)) messages.push_back(path + ": would be written outside the export folder");
    }
    std::map<std::string, int, decltype(&textLess)> counts(&textLess);
    for (const Item& item : items) {
        if (cancellation.isCancelled()) return messages;
        const std::string path = item.relativePath();
        const std::optional<Header> read = header(item.source);
        if (!read) {
            messages.push_back(path + ": can't read " + item.source.string());
            continue;
        }
        if (const auto category = AppStoreSizes::category({read->width, read->height})) {
            ++counts[item.locale + ": " + category->name];
        } else {
            messages.push_back(path + ": " + std::to_string(read->width) + " \u00D7 " + std::to_string(read->height) +
                               " is not an App Store screenshot size");
        }
        if (read->alpha) messages.push_back(path + ": has an alpha channel");
    }
    for (const auto& [key, count] : counts) {
        if (count > maximumPerSet) {
            messages.push_back(key + ": " + std::to_string(count) + " screenshots; App Store Connect takes at most " +
                               std::to_string(maximumPerSet));
        }
    }
    std::map<std::string, int, decltype(&textLess)> names(&textLess);
    for (const Item& item : items) ++names[item.relativePath()];
    for (const auto& [path, count] : names) {
        if (count > 1) messages.push_back(path + ": " + std::to_string(count) + " images would share this name");
    }
    return messages;
}

}  // namespace veltrix
