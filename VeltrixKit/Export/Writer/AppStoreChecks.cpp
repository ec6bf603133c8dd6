#include "VeltrixKit/Export/ExportListing.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngHead.h"
#include "VeltrixKit/Png/PngReader.h"
#include "VeltrixKit/Project/AppStoreSizes.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"

#include <QFile>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace veltrix {

namespace {

// App Store Connect's limit for one locale and screenshot size.
constexpr int maximumPerSet = 10;

struct Header {
    int width = 0;
    int height = 0;
    bool alpha = false;
    // Why the picture was refused unread: its header claims more than Veltrix
    // draws, or its bytes are not a still PNG.
    std::optional<std::string> refusal = std::nullopt;
};

// Whether every pixel of the PNG reads, inflated row by row.
bool readsWhole(const std::filesystem::path& source) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(source.c_str(), "rbe"), &std::fclose);
    return PngReader::isWhole(stream.get());
}

// Size and alpha from the header: the colour type and any transparency
// chunk decide the format the reader reports. The picture counts as readable
// only when all of it reads: a header over a cut-off or short picture is not
// a screenshot App Store Connect will take. A file whose bytes are the ones
// its record's digest names is the picture the engine wrote whole, and
// hashing costs a fraction of inflating; any other is decoded.
std::optional<Header> header(const ExportItem& item) {
    const std::filesystem::path& source = item.source;
    const bool vouched = item.sha256 && Images::sha256(source) == item.sha256;
    QFile file(QString::fromStdString(source.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (const std::optional<VeltrixError> refused = Images::oversized(file, source))
        return Header{.refusal = refused->description()};
    // App Store Connect's upload tool refuses a file whose bytes aren't what
    // its name says, and takes still pictures only.
    if (!file.seek(0)) return std::nullopt;
    const PngHead::Format format = PngHead::formatOf(file.read(16));
    if (format != PngHead::Format::png)
        return Header{.refusal =
                          source.string() + " holds " + std::string(PngHead::description(format)) + ", not a PNG"};
    const std::optional<PngHead::Chunks> chunks = PngHead::chunks(file);
    if (!chunks) return std::nullopt;
    if (chunks->animated)
        return Header{.refusal = source.string() + " is an animated PNG; App Store Connect takes still pictures"};
    if (!file.seek(0)) return std::nullopt;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) return std::nullopt;
    const QImage::Format pixels = reader.imageFormat();
    if (pixels == QImage::Format_Invalid) return std::nullopt;
    const bool alpha = QImage::toPixelFormat(pixels).alphaUsage() == QPixelFormat::UsesAlpha ||
                       ((pixels == QImage::Format_Indexed8 || pixels == QImage::Format_Mono) && chunks->paletteAlpha);
    if (!vouched && !readsWhole(source)) return std::nullopt;
    return Header{size.width(), size.height(), alpha};
}

// The budget of pictures in flight counts their files: a row at a time is all
// a check holds beside them.
std::uintmax_t fileSize(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

}  // namespace

std::vector<std::string> ExportListing::problems(const std::vector<ExportItem>& items,
                                                 const Cancellation& cancellation) {
    std::vector<std::string> messages;
    for (const ExportItem& item : items) {
        const std::string path = item.relativePath();
        if (!staysBelow(path)) messages.push_back(path + ": would be written outside the export folder");
    }
    // Every picture is hashed or inflated whole, on every core; the messages keep the items' order.
    std::vector<std::optional<Header>> headers(items.size());
    std::size_t checked = 0;
    OrderedRunner{0}.run(
        items.size(), [&](std::size_t i) { return static_cast<double>(fileSize(items[i].source)); },
        [&](std::size_t i) { headers[i] = header(items[i]); }, [&](std::size_t i) { checked = i + 1; },
        [&] { return cancellation.isCancelled(); });
    std::map<std::string, int, decltype(&textLess)> counts(&textLess);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ExportItem& item = items[i];
        if (i >= checked) return messages;
        const std::string path = item.relativePath();
        const std::optional<Header>& read = headers[i];
        if (!read) {
            messages.push_back(path + ": can't read " + item.source.string());
            continue;
        }
        if (read->refusal) {
            messages.push_back(path + ": " + *read->refusal);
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
    for (const ExportItem& item : items) ++names[item.relativePath()];
    for (const auto& [path, count] : names) {
        if (count > 1) messages.push_back(path + ": " + std::to_string(count) + " images would share this name");
    }
    return messages;
}

}  // namespace veltrix
