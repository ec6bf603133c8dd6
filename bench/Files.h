#pragma once
// File helper shared by the benchmarks that build projects on disk.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// Writes the bytes, making the folders; a benchmark that cannot write stops.
inline void put(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(bytes);
}

// The picture as the bytes of a PNG file.
inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A generated project's names: "phone-3", "frame-12".
inline std::string numbered(const char* stem, int n) { return stem + std::to_string(n); }

}  // namespace bench
