#pragma once
// File helper shared by the benchmarks that build projects on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <filesystem>

namespace bench {

// Writes the bytes, making the folders; a benchmark that cannot write stops.
inline void put(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(bytes);
}

}  // namespace bench
