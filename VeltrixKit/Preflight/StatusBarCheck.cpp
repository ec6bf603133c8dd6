/*
 * Cuts the status-bar strip from the top of a screenshot, reduces it to a one-bit foreground mask,
 * and finds the masks in a group that stray from the usual one. For a file, identity() names its
 * state, strip() decodes the top rows, stripMask() sets the bits, and a cache reuses the result
 * while the identity stays the same. outliers() drops masks that are too full, lets compare() vote
 * on a consensus, and keeps results by key in a second cache. difference() works apart from the
 * masks and words how two status-bar overrides disagree.
 */
#include "VeltrixKit/Preflight/StatusBarCheck.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngReader.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QColorSpace>
#include <QPainter>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace veltrix {

namespace {

constexpr int blockWidth = 64;
constexpr int foregroundThreshold = 96;            // summed channel difference from the block's background
constexpr double referenceDateOffset = 978307200;  // 2001-01-01 00:00:00 UTC in Unix seconds

// Both caches are shared by every preflight run of the process; each lock is
// held only for a lookup or a store, never while decoding or comparing.
struct MaskCache {
    std::mutex mutex;
    std::map<std::string, std::pair<std::string, StatusBarCheck::Mask>> masks;  // path to (identity, mask)
    std::deque<std::string> order;                                              // paths in the order first stored
};

MaskCache& maskCache() {
    static MaskCache cache;
    return cache;
}

struct OutlierCache {
    std::mutex mutex;
    std::map<std::string, StatusBarCheck::Outliers> maps;
};

OutlierCache& outlierCache() {
    static OutlierCache cache;
    return cache;
}

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
    // A whole number prints without a point, so 12 becomes "12.0"; the other letters searched for
    // leave exponents, nan and inf as they are.
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

double density(const StatusBarCheck::Mask& mask) {
    // An empty mask has area 0; dividing by 1 instead gives it density 0. The area includes the
    // middle band, whose bits stay 0, so even a full strip reaches only about 0.7.
    const double area = static_cast<double>(mask.width) * mask.height;
    return static_cast<double>(mask.ones()) / (area < 2 ? 1 : area);
}

}  // namespace

StatusBarCheck::Mask::Mask(int w, int h, const std::vector<bool>& bits) : width(w), height(h) {
    // Rounds up to whole words: 65 bits take two words, and bit 64 becomes the lowest bit of the
    // second.
    words.assign((bits.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) words[i / 64] |= std::uint64_t{1} << (i % 64);
}

double StatusBarCheck::Mask::distance(const Mask& other) const {
    if (width != other.width || height != other.height || words.size() != other.words.size()) return 1;
    std::size_t united = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Bits clear in both masks count for nothing, so a large empty background does not hide a
        // change. With 1100 against 1010 the union has 3 bits and 2 differ, giving 0.67.
        united += static_cast<std::size_t>(std::popcount(words[i] | other.words[i]));
        differing += static_cast<std::size_t>(std::popcount(words[i] ^ other.words[i]));
    }
    return united == 0 ? 0 : static_cast<double>(differing) / static_cast<double>(united);
}

std::size_t StatusBarCheck::Mask::ones() const {
    std::size_t count = 0;
    for (std::uint64_t word : words) count += static_cast<std::size_t>(std::popcount(word));
    return count;
}

std::uint64_t StatusBarCheck::Mask::hash() const {
    std::uint64_t hash = 14695981039346656037ULL;
    // Each step takes in a whole 64-bit word, and unsigned overflow wraps as the hash needs. Width
    // and height do not enter the result.
    for (std::uint64_t word : words) {
        hash ^= word;
        hash *= 1099511628211ULL;
    }
    return hash;
}

int StatusBarCheck::stripHeight(int width, int height) {
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    const double aspect = longer / shorter;
    // The share is taken of the image's own height, not its longer side, so turning a picture
    // changes the strip: 1179 × 2556 has aspect 2.17 and gives 143 rows, 2556 × 1179 gives 66, and
    // 2048 × 2732 at aspect 1.33 gives 51.
    const double factor = aspect > 1.8 ? 0.056 : 0.0185;
    return static_cast<int>(std::lround(factor * height));
}

std::optional<StatusBarCheck::Mask> StatusBarCheck::mask(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const int h = stripHeight(image.width(), image.height());
    // The same limit of more than four rows holds in both paths of strip(), so a picture gets or
    // lacks a strip whichever way it is read.
    if (h <= 4) return std::nullopt;
    return stripMask(image.copy(0, 0, image.width(), h));
}

std::optional<QImage> StatusBarCheck::strip(const std::filesystem::path& file) {
    if (!decodeWholeScreenshots) {
        // Opened as every record file is; anything but a plain file is left
        // to the whole decode, which refuses it the same way.
        std::unique_ptr<QFile> in;
        // A failed open leaves `in` empty and the descriptor at -1, so control falls through to
        // the whole decode below.
        try {
            in = openRecordFile(file);
        } catch (const RecordFileError&) {}
        // Only the strip is decoded, but a header claiming more than Veltrix draws is no capture of its own.
        if (in)
            if (std::optional<VeltrixError> refused = Images::oversized(*in, file)) throw std::move(*refused);
        // The stream needs a descriptor of its own, because fclose closes it while the QFile still
        // closes the first one. Both share one file offset, so the seek below moves it for the two
        // alike.
        const int fd = in ? ::dup(in->handle()) : -1;
        if (fd >= 0) {
            // The header was peeked through the file's buffer: the strip reads from the start.
            ::lseek(fd, 0, SEEK_SET);
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(fd, "rb"), &std::fclose);
            // Without a stream nothing owns the duplicated descriptor, so it has to be closed by
            // hand.
            if (!stream) ::close(fd);
            // The strip ends the read long before the image data's checksum.
            const auto top = PngReader::top(stream.get(),
                                            [](int width, int height) {
                                                const int h = stripHeight(width, height);
                                                // Zero rows stands for a picture too small for a
                                                // strip; a result with null rows is passed on below
                                                // as none, without a second decode of the whole
                                                // file.
                                                return h <= 4 ? 0 : h;
                                            },
                                            {.checksums = false});
            if (top) return top->rows.isNull() ? std::nullopt : std::optional<QImage>(top->rows);
        }
    }
    // Reached when whole decoding is asked for, when the file could not be opened as a record
    // file, or when the PNG reader gave no result.
    const QImage image = Images::load(file);
    const int h = stripHeight(image.width(), image.height());
    if (h <= 4) return std::nullopt;
    return image.copy(0, 0, image.width(), h);
}

std::optional<StatusBarCheck::Mask> StatusBarCheck::stripMask(const QImage& stripIn) {
    QImage strip = stripIn;
    if (strip.isNull()) return std::nullopt;
    // Pixel values are compared in sRGB, whatever profile the file carries.
    strip = Images::forDrawing(std::move(strip));

    const int w = strip.width() < 2 ? 1 : strip.width() / 2;
    const int hh = strip.height() / 2;
    // Opaque 8-bit RGB: the fourth byte carries nothing, so transparency ends up over black.
    QImage bitmap(w, hh, QImage::Format_RGB32);
    // A strip of one row halves to height 0, for which QImage gives a null image.
    if (bitmap.isNull()) return std::nullopt;
    bitmap.fill(Qt::black);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, hh), strip);
    }

    // The middle band (where a clock or notch sits on some devices) keeps bit 0.
    const int left = static_cast<int>(w * 0.32);
    // At w = 589 the band covers columns 188 to 364. Its bits are 0 in each mask of that width, so
    // they add neither to the union nor to the differences in distance().
    const int right = static_cast<int>(w * 0.62);
    std::vector<bool> bits(static_cast<std::size_t>(w) * hh, false);
    std::vector<int> columns;
    std::array<std::vector<int>, 3> channels;
    for (int y = 0; y < hh; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x0 = 0; x0 < w; x0 += blockWidth) {
            columns.clear();
            for (int x = x0; x < std::min(x0 + blockWidth, w); ++x)
                if (x < left || x >= right) columns.push_back(x);
            // A block wholly inside the middle band has no columns, and the median below would
            // have no value to read.
            if (columns.empty()) continue;
            std::array<int, 3> background{};
            // A colour held by more than half the block is each channel's
            // median too; most blocks of a status bar are one colour.
            QRgb candidate = 0;
            // A majority vote in one pass: the lead rises on a match and falls otherwise, and a
            // new candidate is taken at 0. Adding std::size_t(-1) wraps round to subtract 1, and
            // the lead is never 0 at that point, since a fresh candidate always matches itself.
            std::size_t lead = 0;
            for (int x : columns) {
                const QRgb p = row[x] & RGB_MASK;
                if (lead == 0) candidate = p;
                lead += p == candidate ? 1 : std::size_t(-1);
            }
            // The vote only proposes a colour, so its holders are counted again. For A, B, C the
            // candidate is C with one holder, and 1 × 2 is not more than 3, so the medians are
            // used.
            std::size_t holders = 0;
            for (int x : columns) holders += (row[x] & RGB_MASK) == candidate ? 1 : 0;
            if (holders * 2 > columns.size())
                background = {qRed(candidate), qGreen(candidate), qBlue(candidate)};
            else
                for (int c = 0; c < 3; ++c) {
                    auto& values = channels[static_cast<std::size_t>(c)];
                    values.clear();
                    for (int x : columns) {
                        const QRgb p = row[x];
                        values.push_back(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                    }
                    // The value a full sort would put at index count / 2.
                    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
                    // Partial ordering is enough to place the median and leaves the rest unsorted.
                    // For 10, 20, 30, 40 the index is 2 and the background is 30.
                    std::nth_element(values.begin(), middle, values.end());
                    background[static_cast<std::size_t>(c)] = *middle;
                }
            for (int x : columns) {
                const QRgb p = row[x];
                const int difference = std::abs(qRed(p) - background[0]) + std::abs(qGreen(p) - background[1]) +
                                       std::abs(qBlue(p) - background[2]);
                // The distance has no sign, so light text on dark and dark text on light both set
                // bits. Against white, grey 223 differs by 3 × 32 = 96 and stays background, while
                // grey 222 differs by 99 and is set.
                if (difference > foregroundThreshold) bits[static_cast<std::size_t>(y) * w + x] = true;
            }
        }
    }
    return Mask(w, hh, bits);
}

std::optional<std::string> StatusBarCheck::identity(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    // The whole seconds are subtracted as integers before the fraction is added as a double. A
    // file of 5 bytes modified 12 seconds after the reference date gives "12.0/5".
    const double seconds = static_cast<double>(info.st_mtim.tv_sec - static_cast<time_t>(referenceDateOffset)) +
                           static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return shortest(seconds) + "/" + std::to_string(static_cast<long long>(info.st_size));
}

std::optional<std::pair<StatusBarCheck::Mask, std::string>> StatusBarCheck::mask(const std::filesystem::path& file,
                                                                                 bool* undecodable) {
    // Taken before decoding: if the file is rewritten in between, the mask is stored under the
    // earlier identity, and a later call that sees another identity decodes again.
    const auto id = identity(file);
    if (!id) return std::nullopt;
    const std::string path = file.string();
    MaskCache& cache = maskCache();
    {
        std::lock_guard lock(cache.mutex);
        // A path whose identity has changed counts as a miss, and its entry is overwritten after
        // the new decode.
        if (auto it = cache.masks.find(path); it != cache.masks.end() && it->second.first == *id)
            return std::pair{it->second.second, *id};
    }

    std::optional<Mask> made;
    try {
        if (const std::optional<QImage> top = strip(file)) made = stripMask(*top);
    } catch (const std::exception&) {
        // Set only here and never cleared, so the caller must start it at false. A missing file
        // and a strip that is too small both return none without touching it.
        if (undecodable) *undecodable = true;
        return std::nullopt;  // unreadable or undecodable: the capture takes no part in the comparison
    }
    if (!made) return std::nullopt;

    std::lock_guard lock(cache.mutex);
    // Another thread may have stored the same path while this one was decoding. The path goes into
    // the order only once, so the queue and the map keep the same paths.
    const bool known = cache.masks.contains(path);
    cache.masks.insert_or_assign(path, std::pair{*id, *made});
    if (!known) cache.order.push_back(path);
    // The path first stored goes first, however recently it was used; replacing a mask does not
    // move its path back in the queue.
    while (cache.order.size() > static_cast<std::size_t>(maskCacheLimit)) {
        cache.masks.erase(cache.order.front());
        cache.order.pop_front();
    }
    return std::pair{std::move(*made), *id};
}

StatusBarCheck::Outliers StatusBarCheck::outliers(const Masks& masks, const std::optional<std::string>& key) {
    MaskViews views;
    views.reserve(masks.size());
    // The views point into the caller's masks and are used only within this call. The result holds
    // ids alone, so nothing points at a mask afterwards.
    for (const auto& [id, mask] : masks) views.emplace_back(id, &mask);
    return outliers(views, key);
}

StatusBarCheck::Outliers StatusBarCheck::outliers(const MaskViews& masks, const std::optional<std::string>& key) {
    OutlierCache& cache = outlierCache();
    if (key) {
        std::lock_guard lock(cache.mutex);
        // A hit returns without looking at the masks, so the key must change whenever the masks or
        // their ids do. Without a key the cache is neither read nor written.
        if (auto it = cache.maps.find(*key); it != cache.maps.end()) return it->second;
    }
    MaskViews kept;
    // A dropped mask is neither reported nor used as a reference, and it does not count towards
    // the majority in compare().
    for (const auto& entry : masks)
        if (density(*entry.second) < densityLimit) kept.push_back(entry);
    Outliers result = compare(kept);
    if (key) {
        std::lock_guard lock(cache.mutex);
        // The whole map is emptied rather than one entry evicted; that costs only a fresh
        // comparison for keys that come up again.
        if (cache.maps.size() > outlierCacheLimit) cache.maps.clear();
        cache.maps.insert_or_assign(*key, result);
    }
    return result;
}

StatusBarCheck::Outliers StatusBarCheck::compare(const MaskViews& masks) {
    Outliers result;
    if (masks.size() < 2) return result;
    // Two masks have no majority to side with, so if they differ enough each is reported with the
    // other as its counterpart.
    if (masks.size() == 2) {
        if (masks[0].second->distance(*masks[1].second) > outlierDistance) {
            result[masks[0].first] = masks[1].first;
            result[masks[1].first] = masks[0].first;
        }
        return result;
    }

    // Consensus of the size most masks have (the first of equally common
    // sizes): one odd picture first in its group must not make the rest odd.
    // Masks of other sizes count among the voters' number but cannot vote.
    std::map<std::pair<int, int>, std::size_t> sizes;
    for (const auto& entry : masks) ++sizes[{entry.second->width, entry.second->height}];
    const Mask* common = masks.front().second;
    for (const auto& entry : masks)
        if (sizes[{entry.second->width, entry.second->height}] > sizes[{common->width, common->height}])
            common = entry.second;
    const std::size_t pixels = static_cast<std::size_t>(common->width) * common->height;
    std::vector<int> votes(pixels, 0);
    // Each distinct mask is counted once with its number of holders.
    std::map<const Mask*, int> holders;
    for (const auto& [id, mask] : masks)
        if (mask->width == common->width && mask->height == common->height) ++holders[mask];
    for (const auto& [mask, count] : holders)
        for (std::size_t w = 0; w < mask->words.size(); ++w)
            for (std::uint64_t word = mask->words[w]; word != 0; word &= word - 1) {
                // Each round handles the lowest set bit and the loop step clears it, so the word
                // 10100 visits bits 2 and 4 and skips the zeros.
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(word));
                // The bound keeps a bit beyond the picture, in the last word's padding, from
                // indexing past the votes.
                if (i < pixels) votes[i] += count;
            }
    std::vector<bool> bits(pixels, false);
    // A strict majority of the whole group, other sizes included: among 5 masks a pixel needs 3
    // votes, and among 4 it also needs 3, since 2 × 2 is not more than 4.
    for (std::size_t i = 0; i < pixels; ++i) bits[i] = static_cast<std::size_t>(votes[i]) * 2 > masks.size();
    const Mask consensus(common->width, common->height, bits);

    std::map<const Mask*, double> distanceOf;
    std::vector<double> distances;
    for (const auto& entry : masks) {
        // Captures that share a mask by pointer have it measured once, while the distances still
        // get one entry per capture, in the order of masks.
        const auto [at, added] = distanceOf.try_emplace(entry.second, 0.0);
        if (added) at->second = entry.second->distance(consensus);
        distances.push_back(at->second);
    }
    const auto reference = static_cast<std::size_t>(std::min_element(distances.begin(), distances.end()) -
                                                    distances.begin());  // first of equals
    // A mask of another size is at distance 1 from the consensus, so it is always reported.
    for (std::size_t i = 0; i < masks.size(); ++i)
        if (distances[i] > outlierDistance) result[masks[i].first] = masks[reference].first;
    return result;
}

std::string StatusBarCheck::difference(const StatusBar& capture, const StatusBar& reference) {
    using Text = std::optional<std::string>;
    const auto number = [](const std::optional<int>& value) -> Text {
        return value ? Text(std::to_string(*value)) : std::nullopt;
    };
    const auto fields = [&](const StatusBar& s) {
        // The order must match the labels below, since the two arrays are paired by index. Numbers
        // become text so that one loop can compare all ten fields.
        return std::array<Text, 10>{s.time,
                                    s.date,
                                    s.dataNetwork,
                                    s.wifiMode,
                                    number(s.wifiBars),
                                    s.cellularMode,
                                    number(s.cellularBars),
                                    s.operatorName,
                                    s.batteryState,
                                    number(s.batteryLevel)};
    };
    static constexpr std::array<std::string_view, 10> labels{"time",       "date",         "network",       "Wi-Fi",
                                                             "Wi-Fi bars", "cellular",     "cellular bars", "carrier",
                                                             "battery",    "battery level"};
    const auto a = fields(capture);
    const auto b = fields(reference);
    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Two unset fields are equal and are skipped; a field set on one side only reads like
        // "carrier unset, not Veltrix".
        if (a[i] == b[i]) continue;
        if (!out.empty()) out += "; ";
        out += std::string(labels[i]) + " " + a[i].value_or("unset") + ", not " + b[i].value_or("unset");
    }
    return out;
}

}  // namespace veltrix
