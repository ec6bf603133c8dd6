#pragma once
// A file opened for reading only when it is a regular file: a FIFO or a
// device that carries the name can neither block the open nor be read as if
// it were the file.

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace veltrix {

class ReadableFile {
public:
    enum class Links { follow, refuse };

    // On failure isOpen() is false and error() is the errno: ELOOP for a
    // refused symbolic link, EISDIR for a folder, EINVAL for anything else
    // that isn't a regular file, or open(2)'s own.
    ReadableFile(const std::filesystem::path& file, Links links);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    int error() const { return error_; }
    // The size when it was opened.
    std::int64_t size() const { return size_; }
    // The rest of the file; false with error() set when a read fails.
    bool readAll(QByteArray& bytes);
    // Hands the descriptor over; this object then closes nothing.
    int release();
    // Hands the descriptor to a QFile open for reading, which closes it. None
    // when this is not open, or when Qt refuses the descriptor (then closed),
    // with Qt's reason in `why`.
    std::unique_ptr<QFile> intoFile(std::string* why = nullptr);

    // The reason for error() as a sentence's end: "it is a symbolic link", "it
    // isn't a regular file", "it is a folder", or the system's text in lower case.
    static std::string reason(int error);

private:
    int descriptor_ = -1;
    int error_ = 0;
    std::int64_t size_ = 0;
};

}  // namespace veltrix
