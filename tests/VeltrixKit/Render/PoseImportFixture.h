#pragma once
// Files for pose-import tests, made in a temporary folder: device pictures,
// pose folders, frame folders and zips; the user's data folder (Trash, pose
// library) points into the same temporary folder.

#include "FramePictures.h"
#include "RenderFixture.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::rendertest {

struct ZipEntry {
    std::string name;
    std::string data;
    std::optional<unsigned> mode = std::nullopt;  // Unix mode in the external attributes
};

// Writes a zip with stored (uncompressed) entries.
inline void writeZip(const fs::path& file, const std::vector<ZipEntry>& entries) {
    fs::create_directories(file.parent_path());
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open");
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("zip_file_add " + e.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (e.mode) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(*e.mode) << 16);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
}

// Every header of the zip declares `size` bytes for each entry's content.
inline void declareSizes(const fs::path& file, std::uint32_t size) {
    QByteArray data = bytes(file);
    auto patch = [&](const char* signature, int offset) {
        for (qsizetype at = data.indexOf(signature); at >= 0; at = data.indexOf(signature, at + 4)) {
            for (int k = 0; k < 4; ++k) data[at + offset + k] = static_cast<char>((size >> (8 * k)) & 0xff);
        }
    };
    patch("PK\x03\x04", 22);  // local headers: uncompressed size
    patch("PK\x01\x02", 24);  // central directory
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("declareSizes");
    out.write(data);
}

struct ImportFixture {
    // Restored when the fixture goes, so later tests in the process see the user's own.
    const std::vector<std::pair<const char*, QByteArray>> saved{
        {"XDG_DATA_HOME", qEnvironmentVariableIsSet("XDG_DATA_HOME") ? qgetenv("XDG_DATA_HOME") : QByteArray()},
        {"LUMENO_POSE_LIBRARY",
         qEnvironmentVariableIsSet("LUMENO_POSE_LIBRARY") ? qgetenv("LUMENO_POSE_LIBRARY") : QByteArray()}};
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    fs::path poses = root / "project" / "poses";

    // The data folder isn't made here: the Trash must cope with a missing one.
    ImportFixture() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
        qputenv("LUMENO_POSE_LIBRARY", QByteArray::fromStdString((root / "library").string()));
    }
    ~ImportFixture() {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ImportFixture(const ImportFixture&) = delete;
    ImportFixture& operator=(const ImportFixture&) = delete;

    PoseImporter importer() const { return PoseImporter(poses); }

    // A device picture with a clear 40 × 80 screen.
    fs::path picture(const fs::path& file, bool doubtful = false) const {
        fs::create_directories(file.parent_path());
        FramePicture f(60, 110);
        f.clear(QRect(10, 10, 40, 80));
        if (doubtful) f.clear(QRect(6, 93, 48, 10));  // a second area of 15 %
        f.save(file.string());
        return file;
    }

    fs::path poseFolder(const fs::path& folder) const {
        put(folder / "pose.json", smallPose);
        return folder;
    }

    QByteArray pictureBytes() const {
        const fs::path file = root / "scratch" / "frame.png";
        picture(file);
        return bytes(file);
    }

    fs::path trash() const { return root / "data" / "Trash" / "files"; }

    // Names of entries of a folder, hidden ones included.
    static std::vector<std::string> entries(const fs::path& folder) {
        std::vector<std::string> out;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            out.push_back(it->path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

inline std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const PoseImporter::ImportError& e) {
        return e.description();
    } catch (const VeltrixError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace veltrix::rendertest
