/*
 * Opens a path and keeps its descriptor only once the open file has proved to be a regular one.
 * The constructor ends either with a descriptor and a size, or with -1 and an errno value in
 * error_. From there the content leaves one way: readAll copies it from the current offset, while
 * release and intoFile give the descriptor away, after which readAll returns false.
 */
#include "VeltrixKit/Core/ReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>

namespace veltrix {

ReadableFile::ReadableFile(const std::filesystem::path& file, Links links) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(file.c_str(), flags);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    // The open descriptor is examined, not the path, so the file judged is the one read later even
    // if the name is replaced meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    if (error_ != 0) {
        ::close(fd);
        return;
    }
    descriptor_ = fd;
    size_ = static_cast<std::int64_t>(info.st_size);
}

ReadableFile::~ReadableFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool ReadableFile::readAll(QByteArray& bytes) {
    if (descriptor_ < 0) return false;
    // The size is a hint: the file may grow or shrink meanwhile.
    bytes.reserve(static_cast<qsizetype>(size_) + 1);
    char chunk[65536];
    // Only a read of 0 bytes ends the loop, whatever size_ said. After a failed read, bytes keeps
    // what was appended before it.
    for (;;) {
        const ssize_t n = ::read(descriptor_, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
}

int ReadableFile::release() {
    const int fd = descriptor_;
    descriptor_ = -1;
    return fd;
}

std::unique_ptr<QFile> ReadableFile::intoFile(std::string* why) {
    if (descriptor_ < 0) return nullptr;
    // Given up before Qt sees it, so the destructor can't close a descriptor the QFile owns; a
    // refusal must therefore close fd here.
    const int fd = release();
    auto in = std::make_unique<QFile>();
    if (!in->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why) *why = in->errorString().toStdString();
        return nullptr;
    }
    return in;
}

std::string ReadableFile::reason(int error) {
    if (error == ELOOP) return "it is a symbolic link";
    if (error == EISDIR) return "it is a folder";
    if (error == EINVAL) return "it isn't a regular file";
    std::string text = std::generic_category().message(error);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    if (!text.empty()) text.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
    return text;
}

}  // namespace veltrix
