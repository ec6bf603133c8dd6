// The writer's default file operations and its looks at a folder.

#include "VeltrixKit/Export/ExportWriter.h"

#include "VeltrixKit/Core/ReadableFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int code) {
    throw fs::filesystem_error(what, from, to, std::error_code(code, std::generic_category()));
}

// Owns one descriptor and closes it at the end of the scope, also when fail throws halfway through
// a copy. A negative number means there is nothing to close.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

void ExportWriter::copyFile(const fs::path& from, const fs::path& to) {
    // A FIFO put in a picture's place must not hang the export.
    ReadableFile source(from, ReadableFile::Links::refuse);
    if (!source.isOpen()) fail("cannot copy", from, to, source.error() == EISDIR ? EINVAL : source.error());
    Descriptor in(source.release());
    // O_NOFOLLOW makes the open fail when the last part of the path is a link, rather than write
    // through it. An existing file is emptied and keeps its mode.
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) fail("cannot copy", from, to, errno);

    bool inKernel = true;
    for (;;) {
        if (inKernel) {
            // Null offsets make the call advance both descriptors' own positions, so the next
            // round, or the read loop below, carries on where this one stopped. A return of 0 is
            // the end of the source.
            const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, std::size_t{1} << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                fail("cannot copy", from, to, errno);
            }
            inKernel = false;  // nothing was copied yet by this call; go on by hand from the offsets
            continue;
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot copy", from, to, errno);
        }
        // write may take less than it was offered: if 40000 of 65536 bytes go out, the next round
        // offers the other 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                fail("cannot copy", from, to, errno);
            }
            done += w;
        }
    }
    // Closed by hand because a write error may show up only at close. release leaves -1 behind, so
    // the destructor doesn't close the same number again.
    if (::close(out.release()) != 0) fail("cannot copy", from, to, errno);
}

void ExportWriter::moveItem(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail("cannot move", from, to, errno);
    // A file system without the no-replace flag: look first.
    struct stat info {};
    // lstat looks at a link itself, so a dangling link also counts as an item in the way.
    if (::lstat(to.c_str(), &info) == 0) fail("cannot move", from, to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot move", from, to, errno);
}

void ExportWriter::removeFile(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) {
        throw fs::filesystem_error("cannot remove", file, std::error_code(errno, std::generic_category()));
    }
}

std::vector<std::string> ExportWriter::files(const fs::path& under) {
    std::vector<std::string> out;
    std::error_code error;
    const fs::path root = fs::canonical(under, error);
    if (error) return out;
    const std::string prefix = root.string() + "/";
    fs::recursive_directory_iterator it(under, fs::directory_options::none, error);
    if (error) return out;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status)) continue;
        const fs::path resolved = fs::canonical(it->path(), statusError);
        if (statusError) continue;
        const std::string path = resolved.string();
        if (path.rfind(prefix, 0) == 0) out.push_back(path.substr(prefix.size()));
    }
    return out;
}

// Doubt counts as yes: a missing or unreadable folder gives true. Nested empty folders and
// .DS_Store entries count as nothing.
bool ExportWriter::holdsAnything(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return true;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return true;
        if (it->path().filename() == ".DS_Store") continue;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || fs::is_symlink(status) || !fs::is_directory(status)) return true;
    }
    // A failed increment makes the iterator equal to end, so the loop stops on its condition and
    // the error has to be read here.
    return !!error;
}

}  // namespace veltrix
