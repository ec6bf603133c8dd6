#include "VeltrixKit/Records/RunLease.h"

#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QString>

#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <string>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

fs::path RunLease::leaseFile(std::string_view set, const fs::path& outputRoot) {
    return outputRoot / ".lumeno" / ("run-" + std::string(set) + ".lease");
}

RunLease RunLease::take(std::string_view set, const fs::path& outputRoot) {
    const fs::path lock = CaptureSnapshotAccess::lockFile(set, outputRoot);
    const int descriptor = CaptureSnapshotAccess::acquire(lock, LOCK_SH);
    const fs::path file = leaseFile(set, outputRoot);
    try {
        writeAtomically(file, QByteArray::number(static_cast<qint64>(::getpid())));
    } catch (...) {
        CaptureSnapshotAccess::release(descriptor);
        throw;
    }
    return RunLease(file, descriptor);
}

bool RunLease::isHeld(std::string_view set, const fs::path& outputRoot) { return holder(set, outputRoot).has_value(); }

std::optional<pid_t> RunLease::holder(std::string_view set, const fs::path& outputRoot) {
    QByteArray bytes;
    try {
        bytes = readWholeFile(leaseFile(set, outputRoot));
    } catch (const RecordFileError&) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return std::nullopt;  // not UTF-8
    std::string trimmed = text.trimmed().toStdString();
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.front() == '+') trimmed.erase(0, 1);
    std::int32_t pid = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, ec] = std::from_chars(trimmed.data(), end, pid);
    if (ec != std::errc() || stop != end || trimmed.empty() || trimmed.front() == '+') return std::nullopt;
    // Zero and negative numbers name process groups to kill(); no run has them.
    if (pid <= 0) return std::nullopt;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return std::nullopt;
    // The number may belong to a process that took it over after the run died:
    // a run holds the snapshot lock shared, so a free lock means no run.
    try {
        const int probe =
            CaptureSnapshotAccess::acquire(CaptureSnapshotAccess::lockFile(set, outputRoot), LOCK_EX | LOCK_NB);
        CaptureSnapshotAccess::release(probe);
        return std::nullopt;
    } catch (const std::exception&) {
        return static_cast<pid_t>(pid);
    }
}

RunLease::RunLease(RunLease&& other) noexcept : url_(std::move(other.url_)), descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
}

RunLease& RunLease::operator=(RunLease&& other) noexcept {
    if (this != &other) {
        release();
        url_ = std::move(other.url_);
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

RunLease::~RunLease() { release(); }

void RunLease::release() {
    if (descriptor_ < 0) return;
    // Another run of the set may have written its own number over ours since;
    // its lease is not ours to end.
    try {
        if (readWholeFile(url_) == QByteArray::number(static_cast<qint64>(::getpid()))) {
            std::error_code ignored;
            fs::remove(url_, ignored);
        }
    } catch (const RecordFileError&) {}
    CaptureSnapshotAccess::release(descriptor_);
    descriptor_ = -1;
}

}  // namespace veltrix
