/*
 * Builds a capture record with fixed field values, sends records through JSON text and back, and
 * reads or writes whole files by path, so a test can start from known data and change only the
 * field it is about.
 */
#pragma once
// Small records and helpers shared by the record, manifest and summary tests.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <string>

namespace recordfixtures {

inline veltrix::CellRecord record(std::string id,
                                  veltrix::CellRecord::Status status = veltrix::CellRecord::Status::captured) {
    veltrix::CellRecord r;
    r.id = std::move(id);
    r.frame = "home";
    r.position = 1;
    r.locale = "en-US";
    r.device = "iphone";
    r.app.bundleId = "com.example.app";
    r.status = status;
    // The literal has a form the parser accepts, so the result can be dereferenced. Its 123 ms let
    // a round trip show whether the fraction is kept.
    r.capturedAt = *veltrix::ManifestDates::parse("2026-01-13T09:41:00.123Z");
    return r;
}

inline veltrix::CellRecord roundTrip(const veltrix::CellRecord& r) {
    veltrix::CellRecord out;
    decode(veltrix::json::Value::parse(veltrix::json::write(encode(r))), out);
    return out;
}

inline void writeFile(const std::filesystem::path& file, const QByteArray& bytes) {
    // QFile doesn't create folders, so the parents come first.
    std::filesystem::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
}

inline QByteArray readFile(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

inline std::filesystem::path path(const QString& folder) { return std::filesystem::path(folder.toStdString()); }

}  // namespace recordfixtures
