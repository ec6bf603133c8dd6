// The marker and journal formats and the default file operations of an export.

#include "VeltrixKit/Export/Exporter.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// The platform encoder's defaults: compact, keys as written, "\/".
constexpr json::WriteOptions compactOptions{false, false, true, false};

// The code arrives as an argument, so errno is read before the exception unwinds and a
// Descriptor's close can overwrite it.
[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int code) {
    throw fs::filesystem_error(what, from, to, std::error_code(code, std::generic_category()));
}

// Owns one file descriptor and closes it on every way out, including a throw from fail. A negative
// value means it holds nothing.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so the destructor won't close the number a second time.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// True for an empty text as well, so the caller has to fix the length first. The cast is needed
// because isxdigit is undefined for negative char values.
bool isHexGroup(std::string_view text) {
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

QByteArray Exporter::Marker::encoded() const {
    json::Node node = json::Node::object();
    node.set("files", stringArray(files));
    if (id) node.set("id", *id);
    return json::write(node, compactOptions);
}

// "files" is required and "id" may be absent, mirroring encoded(), which leaves out an unset id.
// Only a decoding error becomes nullopt; other exceptions pass through.
std::optional<Exporter::Marker> Exporter::Marker::decoded(const QByteArray& bytes) {
    try {
        const json::Value value = json::Value::parse(bytes);
        return Marker{strings(value.required("files")), optionalString(value, "id")};
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

QByteArray Exporter::Journal::encoded() const {
    json::Node node = json::Node::object();
    node.set("id", id);
    node.set("files", stringArray(files));
    return json::write(node, compactOptions);
}

// Unlike a marker, a journal without an id is refused.
std::optional<Exporter::Journal> Exporter::Journal::decoded(const QByteArray& bytes) {
    try {
        const json::Value value = json::Value::parse(bytes);
        return Journal{value.required("id").string(), strings(value.required("files"))};
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

// Overwrites an existing regular file at `to`, and a failure part way leaves the partial copy
// there for the caller to deal with. A link as the last component of either path is refused.
void Exporter::copyFile(const fs::path& from, const fs::path& to) {
    // O_NONBLOCK: a FIFO put in a picture's place must not hang the export.
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) fail("cannot copy", from, to, errno);
    struct stat info {};
    // The check is made on the open descriptor, so the file examined is the very one that gets
    // copied.
    if (::fstat(in.get(), &info) != 0) fail("cannot copy", from, to, errno);
    if (!S_ISREG(info.st_mode)) fail("cannot copy", from, to, EINVAL);
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) fail("cannot copy", from, to, errno);

    bool inKernel = true;
    for (;;) {
        if (inKernel) {
            // Null offsets make the kernel advance both descriptors' own positions. If a later
            // call reports an unsupported case, the read and write loop continues exactly where
            // the last chunk ended.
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
        // A write may take less than it was given: with 65536 bytes read and 40000 written, the
        // next pass writes the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                fail("cannot copy", from, to, errno);
            }
            done += w;
        }
    }
    // Closed by hand because a delayed write error may surface only here, and the destructor would
    // drop it.
    if (::close(out.release()) != 0) fail("cannot copy", from, to, errno);
}

// Never replaces an existing target knowingly: the flag makes the kernel refuse with EEXIST.
void Exporter::moveItem(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail("cannot move", from, to, errno);
    // A file system without the no-replace flag: look first.
    struct stat info {};
    // lstat doesn't follow links, so even a dangling link counts as a taken name.
    if (::lstat(to.c_str(), &info) == 0) fail("cannot move", from, to, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot move", from, to, errno);
}

void Exporter::removeFile(const fs::path& file) {
    if (::unlink(file.c_str()) != 0) {
        throw fs::filesystem_error("cannot remove", file, std::error_code(errno, std::generic_category()));
    }
}

// Takes two or three components ending in lower-case ".png": "en/01.png" has one slash, so two
// pieces, and passes, while "01.png" has one piece and fails. The size test keeps substr from
// throwing on shorter text.
bool Exporter::isUsablePath(std::string_view relative) {
    if (!staysInside(relative)) return false;
    const auto pieces = static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
    return (pieces == 2 || pieces == 3) && relative.size() >= 4 && relative.substr(relative.size() - 4) == ".png";
}

// The prefix must be followed by 8-4-4-4-12 hex digits in either case, which with four dashes
// makes 36 characters. That length is checked first because the indexing and slices below rely on
// it.
bool Exporter::isStagingName(std::string_view name) {
    if (name.rfind(stagingPrefix, 0) != 0) return false;
    const std::string_view uuid = name.substr(stagingPrefix.size());
    if (uuid.size() != 36) return false;
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (uuid[dash] != '-') return false;
    }
    return isHexGroup(uuid.substr(0, 8)) && isHexGroup(uuid.substr(9, 4)) && isHexGroup(uuid.substr(14, 4)) &&
           isHexGroup(uuid.substr(19, 4)) && isHexGroup(uuid.substr(24, 12));
}

}  // namespace veltrix
