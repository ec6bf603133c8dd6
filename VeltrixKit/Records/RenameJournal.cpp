#include "VeltrixKit/Records/RenameJournal.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failMove(const fs::path& from, const fs::path& to, int error) {
    throw RecordFileError("Could not move " + from.string() + " to " + to.string() + ": " + std::strerror(error));
}

}  // namespace

std::string uniqueName(std::string_view prefix) {
    return std::string(prefix) + freshUUID();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    if (::lstat(a.c_str(), &first) != 0 || ::lstat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void RenameFileSystem::rename(const fs::path& from, const fs::path& to) {
    // A plain rename(2) would silently replace a file, or an empty folder,
    // that another set or frame owns.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) failMove(from, to, errno);
    // A file system without the flag: test first, then move.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) failMove(from, to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) failMove(from, to, errno);
}

void RenameFileSystem::createFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw RecordFileError("Could not create the folder " + folder.string() + ": " + ec.message());
}

void RenameFileSystem::write(const fs::path& file, const QByteArray& bytes) { writeAtomically(file, bytes); }

void RenameFileSystem::remove(const fs::path& item) {
    std::error_code ec;
    fs::remove_all(item, ec);
    if (ec) throw RecordFileError("Could not delete " + item.string() + ": " + ec.message());
}

void RenameFileSystem::copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) failMove(from, to, EEXIST);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) return;
    std::error_code ignored;
    fs::remove_all(to, ignored);
    throw RecordFileError("Could not copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

std::optional<fs::path> RenameFileSystem::trash(const fs::path& item) {
    // Qt's Trash lands in the working folder when the user's data folder is
    // missing, so it is made first.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString inTrash;
    if (data.isEmpty() || !QDir().mkpath(data) || !QFile::moveToTrash(QString::fromStdString(item.string()), &inTrash))
        throw RecordFileError("Could not move " + item.string() + " to the Trash");
    if (inTrash.isEmpty()) return std::nullopt;
    return fs::path(inTrash.toStdString());
}

void RenameFileSystem::move(const fs::path& from, const fs::path& to) {
    if (from == to || !sameFile(from, to)) {
        rename(from, to);
        return;
    }
    const fs::path step = from.parent_path() / uniqueName(".lumeno-rename-");
    rename(from, step);
    try {
        rename(step, to);
    } catch (...) {
        // Under the hidden name neither spelling would find the item.
        try {
            rename(step, from);
        } catch (...) {
        }
        throw;
    }
}

RenameJournal::RenameJournal(std::shared_ptr<RenameFileSystem> files) : files_(std::move(files)) {}

void RenameJournal::moved(const fs::path& source, const fs::path& target) {
    undo_.push_back([files = files_, source, target] { files->move(target, source); });
}

void RenameJournal::wrote(const QByteArray& contents, const fs::path& file) {
    std::optional<QByteArray> former;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) former = readWholeFile(file);
    files_->createFolders(file.parent_path());
    files_->write(file, contents);
    undo_.push_back([files = files_, file, former] {
        if (former) {
            files->write(file, *former);
        } else {
            files->remove(file);
        }
    });
}

void RenameJournal::setAside(const fs::path& item) {
    const fs::path aside = item.parent_path() / (uniqueName(".lumeno-aside-") + "-" + item.filename().string());
    files_->rename(item, aside);
    asides_.push_back(aside);
    undo_.push_back([files = files_, aside, item] { files->rename(aside, item); });
}

void RenameJournal::record(Undo undo) { undo_.push_back(std::move(undo)); }

void RenameJournal::rollBack() {
    // Newest first: a newcomer leaves a name before the item set aside from it returns.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
    undo_.clear();
    asides_.clear();
}

void RenameJournal::commit() {
    for (const fs::path& aside : asides_) {
        try {
            files_->remove(aside);
        } catch (...) {
        }
    }
    undo_.clear();
    asides_.clear();
}

}  // namespace veltrix
