#pragma once
// Pictures of one colour in any format, and pictures larger than Veltrix
// draws, cheap to make: a few hundred bytes of
// PNG whose header claims any size (the rest of it holds 4 × 4 pixels), and
// a real, whole PNG only a few rows tall but wider than the bound.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace veltrix::testing {

// A picture of one colour, encoded as `format` ("PNG", "JPEG", "BMP").
inline QByteArray encodedPicture(int width, int height, QColor color = Qt::darkGreen, const char* format = "PNG") {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A 4 × 4 PNG whose header, its checksum made right, says width × height.
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = encodedPicture(4, 4);
    // The header follows the signature: length, type, width, height, then five bytes and the checksum.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const auto crc = static_cast<quint32>(::crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

inline void writeBytes(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
}

// A whole picture that decodes, `width` wide and `height` tall.
inline void writeWidePng(const std::filesystem::path& file, int width, int height = 2) {
    std::filesystem::create_directories(file.parent_path());
    QImage wide(width, height, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    wide.save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace veltrix::testing
