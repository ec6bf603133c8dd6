#include "VeltrixKit/Png/Images.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/ReadableFile.h"
#include "VeltrixKit/Png/BitmapRecycler.h"
#include "VeltrixKit/Png/PngReader.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace veltrix::Images {

namespace fs = std::filesystem;

namespace {

constexpr int allocationLimitMB = 2048;

// The file opened as every record file is (a FIFO or link in the output
// folder must not hang or redirect a read); none when it can't be.
std::unique_ptr<QFile> opened(const fs::path& path) {
    ReadableFile file(path, ReadableFile::Links::refuse);
    return file.intoFile();
}

QImageReader reader(QIODevice& device) {
    // Device screenshots and framed pictures pass Qt's default 128 MB limit.
    QImageReader::setAllocationLimit(allocationLimitMB);
    return QImageReader(&device);
}

QImage readWhole(QIODevice& device, const fs::path& path) {
    QImageReader r = reader(device);
    QImage image = r.read();
    if (image.isNull()) throw VeltrixError::imageUnreadable(path.string());
    return image;
}

// A PNG decoded by our own reader, whose libpng keeps quiet: Qt's lets libpng
// print "libpng error: ..." on standard error before the caller can say in
// its own words that the picture is unreadable. A layout our reader leaves
// to Qt is handed on only once the file is known to read whole.
std::optional<QImage> quietPNG(std::FILE* stream, const fs::path& path, const PngReader::RowReader::Options& options) {
    if (std::fseek(stream, 0, SEEK_SET) == 0) {
        if (auto whole = PngReader::top(
                stream, [](int, int height) { return height; }, options);
            whole && !whole->rows.isNull())
            return std::move(whole->rows);
    }
    if (!PngReader::isWhole(stream)) throw VeltrixError::imageUnreadable(path.string());
    return std::nullopt;
}

std::optional<QImage> quietPNG(QFile& file, const fs::path& path, const PngReader::RowReader::Options& options) {
    if (file.peek(8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
    const int descriptor = ::dup(file.handle());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(descriptor >= 0 ? ::fdopen(descriptor, "rb") : nullptr,
                                                                 &std::fclose);
    if (!stream) {
        if (descriptor >= 0) ::close(descriptor);
        return std::nullopt;
    }
    std::optional<QImage> png = quietPNG(stream.get(), path, options);
    if (!png && !file.seek(0)) throw VeltrixError::imageUnreadable(path.string());
    return png;
}

// The bytes as a stream, for the PNG reader reads through stdio.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> memoryStream(const QByteArray& bytes) {
    return {::fmemopen(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()), "rb"),
            &std::fclose};
}

std::optional<QImage> quietPNG(const QByteArray& bytes, const fs::path& path,
                               const PngReader::RowReader::Options& options = {}) {
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream = memoryStream(bytes);
    if (!stream) return std::nullopt;
    return quietPNG(stream.get(), path, options);
}

}  // namespace

namespace {

std::optional<PixelSize> pixelSize(QIODevice& device) {
    QImageReader r = reader(device);
    if (!r.canRead()) return std::nullopt;
    const QSize s = r.size();
    if (!s.isValid()) return std::nullopt;
    return PixelSize{s.width(), s.height()};
}

// A PNG's size from its first chunk, which must be the header; any other
// format's through Qt's reader, which reads no more than the header.
std::optional<PixelSize> headerSize(QIODevice& device) {
    const QByteArray head = device.peek(24);
    if (!head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return pixelSize(device);
    if (head.size() < 24 || head.mid(12, 4) != "IHDR") return std::nullopt;
    const auto side = [&](int at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(head[at + i]);
        return static_cast<int>(std::min<std::uint32_t>(value, std::numeric_limits<int>::max()));
    };
    return PixelSize{side(16), side(20)};
}

void refuseOversized(QIODevice& device, const fs::path& path) {
    if (std::optional<VeltrixError> refused = oversized(device, path)) throw std::move(*refused);
}

}  // namespace

std::optional<VeltrixError> oversized(QIODevice& device, const fs::path& path) {
    const qint64 at = device.pos();
    const std::optional<PixelSize> size = headerSize(device);
    if (device.pos() != at && !device.seek(at)) throw VeltrixError::imageUnreadable(path.string());
    if (!size || size->isDrawable()) return std::nullopt;
    return VeltrixError::imageTooLarge(path.string(), *size);
}

std::optional<VeltrixError> oversized(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) return std::nullopt;
    return oversized(*file, path);
}

namespace {

QImage load(const fs::path& path, const PngReader::RowReader::Options& options) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) throw VeltrixError::imageUnreadable(path.string());
    refuseOversized(*file, path);
    if (std::optional<QImage> png = quietPNG(*file, path, options)) return std::move(*png);
    return readWhole(*file, path);
}

}  // namespace

QImage load(const fs::path& path) { return load(path, {}); }

QImage decode(const QByteArray& bytes, const fs::path& path) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) throw VeltrixError::imageUnreadable(path.string());
    refuseOversized(buffer, path);
    if (std::optional<QImage> png = quietPNG(bytes, path)) return std::move(*png);
    return readWhole(buffer, path);
}

// The image data's Adler-32 sums what the chunks' CRCs already cover: a
// screenshot just taken is read without it.
QImage loadScreenshot(const fs::path& path) { return load(path, {.checksums = false}); }

QImage forDrawing(QImage image) {
    if (image.isNull()) return image;
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        const bool deep = image.depth() > 32;
        image = std::move(image).convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    // Converted in place where the layouts allow, not beside a copy.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

QImage loadForDrawing(const fs::path& path) {
    QImage image = forDrawing(load(path, {.premultiplied = true}));
    if (image.isNull()) throw VeltrixError::imageUnreadable(path.string());
    return image;
}

namespace {

bool withinLimit(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const double bytes = static_cast<double>(width) * height * 4;
    return bytes <= static_cast<double>(allocationLimitMB) * 1024 * 1024;
}

}  // namespace

QImage makeBitmap(int width, int height, QImage::Format format) {
    return withinLimit(width, height) ? newBitmap(width, height, format) : QImage();
}

QImage makeClearBitmap(int width, int height, QImage::Format format) {
    return withinLimit(width, height) ? newClearBitmap(width, height, format) : QImage();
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

using Digest = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

std::optional<std::string> hexDigest(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

// What writing a picture's file came to: its SHA-256, taken from the bytes
// on their way out so the file is not read back for it, or why it failed.
struct WrittenPNG {
    std::optional<std::string> digest;
    int error = 0;  // the system's errno when a write failed; 0 when the encoder or digest did
};

WrittenPNG writeRGBPNG(const QImage& picture, const fs::path& file, const PngWriter::Options& options) {
    const Digest context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return {std::nullopt, errno != 0 ? errno : EIO};
    int failed = 0;
    const bool written = PngWriter::write(
        picture,
        [&](const unsigned char* data, std::size_t size) {
            if (std::fwrite(data, 1, size, out.get()) != size) {
                failed = errno != 0 ? errno : EIO;
                return false;
            }
            return EVP_DigestUpdate(context.get(), data, size) == 1;
        },
        options);
    if (!written) return {std::nullopt, failed};
    if (std::fflush(out.get()) != 0) return {std::nullopt, errno != 0 ? errno : EIO};
#ifdef SYNC_FILE_RANGE_WRITE
    // Its writing out starts here, on the thread that made it: the rename
    // over an older picture would otherwise do it on the thread that moves
    // every picture into place, one after another. A hint, so not checked.
    (void)::sync_file_range(::fileno(out.get()), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (std::fclose(out.release()) != 0) return {std::nullopt, errno != 0 ? errno : EIO};
    return {hexDigest(context.get()), 0};
}

}  // namespace

DecodedScreenshot decodeScreenshot(const QByteArray& bytes, const fs::path& path, int divisor) {
    divisor = std::max(divisor, 1);
    {
        QBuffer header;
        header.setData(bytes);
        if (header.open(QIODevice::ReadOnly)) refuseOversized(header, path);
    }
    // The one-pass reader decodes a screenshot whole faster than rows handed
    // out a band at a time, and the thumbnail of the whole is the same.
    QImage picture;
    if (std::optional<QImage> png = quietPNG(bytes, path, {.checksums = false}))
        picture = std::move(*png);
    else
        picture = decode(bytes, path);
    PixelBuffer reduced = thumbnail(picture, divisor);
    return {std::move(picture), std::move(reduced)};
}

std::string writeOpaquePNG(QImage image, const fs::path& destination, const std::function<void()>& beforeReplacing) {
    const std::string where = destination.string();
    // An opaque screenshot is already what gets written; only one with an
    // alpha channel is flattened onto black first.
    QImage surface;
    PngWriter::Options options;
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        // Premultiplied colour over black is the colour itself made opaque:
        // the writer takes it as it is, without a second bitmap or a pass.
        options.overBlack = true;
        surface = std::move(image);
    } else if (image.hasAlphaChannel()) {
        surface = QImage(image.size(), QImage::Format_RGB32);
        if (surface.isNull()) throw VeltrixError::imageUnreadable(where);
        surface.fill(Qt::black);
        QPainter painter(&surface);
        painter.drawImage(0, 0, image);
    } else {
        surface = image.convertToFormat(QImage::Format_RGB32);
        if (surface.isNull()) throw VeltrixError::imageUnreadable(where);
    }
    // The writer marks 72 dpi itself; setting it here would copy the picture.

    const fs::path temporary = destination.parent_path() / ("." + destination.filename().string() + "." + freshUUID());
    // Whatever happens from here, no temporary file stays behind.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } cleanup{temporary};

    const WrittenPNG written = writeRGBPNG(surface, temporary, options);
    // The system's reason, a full disk say, names the picture it was for.
    if (written.error != 0) throw FileWriteError(destination, written.error);
    if (!written.digest) throw VeltrixError::imageUnreadable(where);
    if (beforeReplacing) beforeReplacing();
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        throw std::system_error(error, std::generic_category(), "rename " + where);
    }
    return *written.digest;
}

std::optional<PixelSize> pixelSize(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) return std::nullopt;
    return pixelSize(*file);
}

std::optional<PixelSize> pixelSizeOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    return pixelSize(buffer);
}

std::optional<std::string> sha256(const fs::path& path) {
    const std::unique_ptr<QFile> file = opened(path);
    if (!file) return std::nullopt;
    return sha256Hex(*file);
}

}  // namespace veltrix::Images
