#include "VeltrixKit/Records/RecordFiles.h"

#include "VeltrixKit/Core/ReadableFile.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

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

}  // namespace veltrix
