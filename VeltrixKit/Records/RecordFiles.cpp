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
#include <algorithm>
#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

std::unique_ptr<QFile> openRecordFile(const fs::path& file) {
    const auto refused = [&](const std::string& reason, int code = 0) {
        return RecordFileError("Could not read " + file.string() + ": " + reason,
                               code ? std::error_code(code, std::generic_category()) : std::error_code());
    };
    ReadableFile opened(file, ReadableFile::Links::refuse);
    if (!opened.isOpen()) {
        const int code = opened.error();
        if (code == ELOOP || code == EINVAL || code == EISDIR)
            throw refused(ReadableFile::reason(code == EISDIR ? EINVAL : code) + ".");
        throw refused(std::generic_category().message(code), code);
    }
    std::string why;
    std::unique_ptr<QFile> in = opened.intoFile(&why);
    if (!in) throw refused(why);
    return in;
}

QByteArray readWholeFile(const fs::path& file) {
    const std::unique_ptr<QFile> in = openRecordFile(file);
    // Sized to the file: readAll's rounding up would hold a large manifest
    // half as much again. Whatever was added since is read after it.
    const qint64 size = in->size();
    QByteArray bytes(static_cast<qsizetype>(std::max<qint64>(size, 0)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 read = in->read(bytes.data() + got, size - got);
        if (read <= 0) break;
        got += read;
    }
    bytes.truncate(static_cast<qsizetype>(got));
    if (in->error() == QFileDevice::NoError) bytes.append(in->readAll());
    if (in->error() != QFileDevice::NoError) {
        throw RecordFileError("Could not read " + file.string() + ": " + in->errorString().toStdString());
    }
    return bytes;
}

void writeAtomically(const fs::path& file, const QByteArray& bytes, bool createsFolders) {
    std::error_code ec;
    if (createsFolders && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw RecordFileError("Could not create the folder " + file.parent_path().string() + ": " + ec.message(), ec);
    QSaveFile out(QString::fromStdString(file.string()));
    out.setDirectWriteFallback(false);
    // flush() before commit(): commit renames even when the last buffered
    // bytes failed to reach the file (a full disk, the file-size limit).
    // The system's reason is its errno, taken from the failing step alone:
    // after a failed write or flush the file says only "Unknown error", and
    // Qt leaves stale numbers behind on the way.
    const auto clear = [] {
        errno = 0;
        return true;
    };
    if (!(clear() && out.open(QIODevice::WriteOnly)) || !(clear() && out.write(bytes) == bytes.size()) ||
        !(clear() && out.flush()) || !(clear() && out.commit())) {
        const int code = errno;
        const std::string reason = code != 0 ? std::generic_category().message(code) : out.errorString().toStdString();
        throw RecordFileError("Could not write " + file.string() + ": " + reason,
                              code != 0 ? std::error_code(code, std::generic_category()) : std::error_code());
    }
}

}  // namespace veltrix
