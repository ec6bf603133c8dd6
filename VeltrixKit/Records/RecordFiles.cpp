#include "VeltrixKit/Records/RecordFiles.h"

#include "VeltrixKit/Core/ReadableFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace veltrix {

namespace fs = std::filesystem;

std::unique_ptr<QFile> openRecordFile(const fs::path& file) {
    const auto refused = [&](const std::string& reason) { return RecordFileError("Could not read " + file.string() + ": " + reason); };
    ReadableFile opened(file, ReadableFile::Links::refuse);
    if (!opened.isOpen()) {
        const int code = opened.error();
        if (code == ELOOP || code == EINVAL || code == EISDIR) throw refused(ReadableFile::reason(code == EISDIR ? EINVAL : code) + ".");
        throw refused(std::generic_category().message(code));
    }
    const int fd = opened.release();
    auto in = std::make_unique<QFile>();
    if (!in->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw refused(in->errorString().toStdString());
    }
    return in;
}

QByteArray readWholeFile(const fs::path& file) {
    const std::unique_ptr<QFile> in = openRecordFile(file);
    QByteArray bytes = in->readAll();
    if (in->error() != QFileDevice::NoError) {
        throw RecordFileError("Could not read " + file.string() + ": " + in->errorString().toStdString());
    }
    return bytes;
}

void writeAtomically(const fs::path& file, const QByteArray& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) throw RecordFileError("Could not create the folder " + file.parent_path().string() + ": " + ec.message());
    QSaveFile out(QString::fromStdString(file.string()));
    out.setDirectWriteFallback(false);
    // flush() before commit(): commit renames even when the last buffered
    // bytes failed to reach the file (a full disk, the file-size limit).
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit()) {
        throw RecordFileError("Could not write " + file.string() + ": " + out.errorString().toStdString());
    }
}

std::optional<fs::path> confinedPath(const fs::path& outputRoot, std::string_view relative) {
    const fs::path rel{std::string(relative)};
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    fs::path walked = outputRoot;
    for (const fs::path& part : rel) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        walked /= part;
        // A link inside the output folder could lead anywhere; refuse it.
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(walked, ec))) return std::nullopt;
    }
    return outputRoot / rel;
}

int openLockFile(const fs::path& file, int mode) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

int flockRetrying(int descriptor, int operation) {
    int result = 0;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

void unlockAndClose(int descriptor) {
    if (descriptor < 0) return;
    flockRetrying(descriptor, LOCK_UN);
    ::close(descriptor);
}

}  // namespace veltrix
