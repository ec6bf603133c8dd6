#include "VeltrixKit/Capture/Images.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Png/PngReader.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QColorSpace>
#include <QImageReader>
#include <QPainter>

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace veltrix::Images {

namespace fs = std::filesystem;

namespace {

constexpr int allocationLimitMB = 2048;

// The file opened as every record file is (a FIFO or link in the output
// folder must not hang or redirect a read); none when it can't be.
std::unique_ptr<QFile> opened(const fs::path& path) {
    try {
        return openRecordFile(path);
    } catch (const RecordFileError&) {
        return nullptr;
    }
}

QImageReader reader(QFile& file) {
    // Device screenshots and framed pictures pass Qt's default 128 MB limit.
    QImageReader::setAllocationLimit(allocationLimitMB);
    return QImageReader(&file);
}

// A PNG decoded by our own reader, whose libpng keeps quiet: Qt's lets libpng
// print "libpng error: ..." on standard error before the caller can say in
// its own words that the picture is unreadable. A layout our reader leaves
// to Qt is handed on only once the file is known to read whole.
std::optional<QImage> quietPNG(QFile& file, const fs::path& path) {
    if (file.peek(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
    const int descriptor = ::dup(file.handle());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr,
                                                                 &std::fclose);
    if (!stream) {
        if (descriptor >= 0) ::close(descriptor);
        return std::nullopt;
    }
    if (std::fseek(stream.get(), 0, SEEK_SET) == 0) {
        if (auto whole = PngReader::top(stream.get(), [](int, int height) { return height; }); whole && !whole->rows.isNull())
            return std::move(whole->rows);
    }
    if (!PngReader::isWhole(stream.get())) throw VeltrixError::imageUnreadable(path.string());
    if (!file.seek(0)) throw VeltrixError::imageUnreadable(path.string());
    return std::nullopt;
}

}  // namespace

QImage load(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) throw VeltrixError::imageUnreadable(path.string());
    if (std::optional<QImage> png = quietPNG(*file, path)) return std::move(*png);
    QImageReader r = reader(*file);
    QImage image = r.read();
    if (image.isNull()) throw VeltrixError::imageUnreadable(path.string());
    return image;
}

QImage forDrawing(QImage image) {
    if (image.isNull()) return image;
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        const bool deep = image.depth() > 32;
        image = image.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

QImage loadForDrawing(const fs::path& path) {
    QImage image = forDrawing(load(path));
    if (image.isNull()) throw VeltrixError::imageUnreadable(path.string());
    return image;
}

QImage makeBitmap(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return {};
    const double bytes = static_cast<double>(width) * height * 4;
    if (bytes > static_cast<double>(allocationLimitMB) * 1024 * 1024) return {};
    return QImage(width, height, format);
}

PixelSize size(const QImage& image) { return {image.width(), image.height()}; }

PixelBuffer thumbnail(const QImage& image, int divisor) {
    divisor = std::max(divisor, 1);
    PixelBuffer out;
    out.width = std::max(image.width() / divisor, 1);
    out.height = std::max(image.height() / divisor, 1);
    out.bytes.assign(static_cast<std::size_t>(4) * out.width * out.height, 0);
    QImage surface(out.bytes.data(), out.width, out.height, 4 * out.width, QImage::Format_RGBA8888_Premultiplied);
    if (surface.isNull() || image.isNull()) return out;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, out.width, out.height), image);
    painter.end();
    return out;
}

namespace {

bool writeRGBPNG(const QImage& rgb, const fs::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return false;
    return PngWriter::write(rgb, out.get()) && std::fflush(out.get()) == 0 && std::fclose(out.release()) == 0;
}

}  // namespace

std::string writeOpaquePNG(const QImage& image, const fs::path& destination) {
    const std::string where = destination.string();
    // An opaque screenshot is already what gets written; only one with an
    // alpha channel is flattened onto black first.
    QImage surface;
    if (image.hasAlphaChannel()) {
        surface = QImage(image.size(), QImage::Format_RGB32);
        if (surface.isNull()) throw VeltrixError::imageUnreadable(where);
        surface.fill(Qt::black);
        QPainter painter(&surface);
        painter.drawImage(0, 0, image);
    } else {
        surface = image.convertToFormat(QImage::Format_RGB32);
        if (surface.isNull()) throw VeltrixError::imageUnreadable(where);
    }
    surface.setDotsPerMeterX(PngWriter::dotsPerMeterAt72);
    surface.setDotsPerMeterY(PngWriter::dotsPerMeterAt72);

    const fs::path temporary =
        destination.parent_path() /
        ("." + destination.filename().string() + "." +
         freshUUID());
    // Whatever happens from here, no temporary file stays behind.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } cleanup{temporary};

    if (!writeRGBPNG(surface, temporary)) throw VeltrixError::imageUnreadable(where);
    const std::optional<std::string> digest = sha256(temporary);
    if (!digest) throw VeltrixError::imageUnreadable(where);
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        throw std::system_error(error, std::generic_category(), "rename " + where);
    }
    return *digest;
}

std::optional<PixelSize> pixelSize(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) return std::nullopt;
    QImageReader r = reader(*file);
    if (!r.canRead()) return std::nullopt;
    const QSize s = r.size();
    if (!s.isValid()) return std::nullopt;
    return PixelSize{s.width(), s.height()};
}

std::optional<std::string> sha256(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const qint64 n = file->read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (n <= 0) break;  // the end, or a failed read: the input ends here
        EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace veltrix::Images
