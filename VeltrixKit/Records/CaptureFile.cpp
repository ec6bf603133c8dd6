#include "VeltrixKit/Records/CaptureFile.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Png/PngHead.h"
#include "VeltrixKit/Png/PngReader.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QDateTime>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

struct Stat {
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0;  // the manifest keeps milliseconds
    // The rest only tells the cache a file was rewritten.
    std::tuple<dev_t, ino_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t> identity{};
};

std::optional<Stat> statOf(const fs::path& file, bool* plain) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    *plain = S_ISREG(st.st_mode);
    Stat out;
    out.size = st.st_size;
    out.modifiedMs = std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    out.identity = {st.st_dev,          st.st_ino,
                    st.st_size,         st.st_mtim.tv_sec,
                    st.st_mtim.tv_nsec, std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    return out;
}

// What a file's bytes are, learned once for each version of a file: the
// window asks again on every refresh, and a file whose time moved (a copied
// folder) would otherwise be read each time.
struct Content {
    std::optional<std::string> sha256;  // none when it could not be read
    PngHead::Format format = PngHead::Format::other;
    std::optional<bool> whole;  // read only when the digest doesn't vouch for it
    std::optional<std::pair<int, int>> size;
};

struct ContentCache {
    std::mutex mutex;
    std::map<std::string, std::pair<decltype(Stat::identity), Content>> entries;
};

ContentCache& contentCache() {
    static ContentCache cache;
    return cache;
}

constexpr std::size_t contentCacheLimit = 4096;

Content readContent(const fs::path& file) {
    Content content;
    std::unique_ptr<QFile> in;
    try {
        in = openRecordFile(file);
    } catch (const RecordFileError&) {
        return content;
    }
    content.format = PngHead::formatOf(in->peek(16));
    content.sha256 = sha256Hex(*in);
    return content;
}

// Whether the file is a whole PNG, and its size from its header.
void readPicture(const fs::path& file, Content& content) {
    content.whole = false;
    std::unique_ptr<QFile> in;
    try {
        in = openRecordFile(file);
    } catch (const RecordFileError&) {
        return;
    }
    // The width and height stand right after the signature and IHDR's length and type.
    const QByteArray head = in->peek(24);
    if (head.size() == 24 && head.mid(12, 4) == "IHDR") {
        const auto word = [&](int at) {
            return int((quint32(uchar(head[at])) << 24) | (quint32(uchar(head[at + 1])) << 16) |
                       (quint32(uchar(head[at + 2])) << 8) | quint32(uchar(head[at + 3])));
        };
        content.size = std::pair{word(16), word(20)};
    }
    // The reader starts from the file's start itself.
    const int fd = ::dup(in->handle());
    if (fd < 0) return;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(fd, "rb"), &std::fclose);
    if (!stream) {
        ::close(fd);
        return;
    }
    content.whole = PngReader::isWhole(stream.get());
}

std::string damage(const Content& content) {
    if (!content.sha256) return "it can't be read";
    if (content.format != PngHead::Format::png)
        return "it holds " + std::string(PngHead::description(content.format)) + ", not a PNG";
    return "it's cut short or its data doesn't match its checksums";
}

}  // namespace

CaptureFile::Verdict CaptureFile::check(const CellRecord& record, const CellRecord::Output& output,
                                        const fs::path& outputRoot) {
    const std::optional<fs::path> file = pathBelow(outputRoot, output.path);
    if (!file) return {Standing::missing};
    bool plain = false;
    const std::optional<Stat> stat = statOf(*file, &plain);
    if (!stat) return {Standing::missing};
    if (!plain) return {Standing::damaged, "it isn't a plain file"};
    if (output.fileSize && output.modifiedAt) {
        if (stat->size == *output.fileSize && stat->modifiedMs == output.modifiedAt->toMSecsSinceEpoch())
            return {Standing::asRecorded};
    } else if (record.capturedAt.isValid() && stat->modifiedMs <= record.capturedAt.toMSecsSinceEpoch()) {
        // The capture writes its file before it makes its record.
        return {Standing::asRecorded};
    }

    const std::string key = file->string();
    ContentCache& cache = contentCache();
    std::optional<Content> known;
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.entries.find(key); found != cache.entries.end() && found->second.first == stat->identity)
            known = found->second.second;
    }
    Content content = known ? *known : readContent(*file);
    const bool vouched = content.sha256 && output.sha256 && *content.sha256 == *output.sha256;
    if (!vouched && !content.whole && content.sha256 && content.format == PngHead::Format::png)
        readPicture(*file, content);
    {
        std::lock_guard lock(cache.mutex);
        if (cache.entries.size() >= contentCacheLimit) cache.entries.clear();
        cache.entries.insert_or_assign(key, std::pair{stat->identity, content});
    }

    if (vouched) return {Standing::asRecorded};
    if (!content.whole.value_or(false)) return {Standing::damaged, damage(content)};
    if (output.sha256) return {Standing::changed};
    // A record without a digest can only be held to its picture's size.
    if (content.size != std::pair{output.width, output.height}) return {Standing::changed};
    return {Standing::asRecorded};
}

void CaptureFile::stamp(CellRecord::Output& output, const fs::path& file) {
    bool plain = false;
    const std::optional<Stat> stat = statOf(file, &plain);
    if (!stat || !plain) return;
    output.fileSize = stat->size;
    output.modifiedAt = QDateTime::fromMSecsSinceEpoch(stat->modifiedMs, Qt::UTC);
}

}  // namespace veltrix
