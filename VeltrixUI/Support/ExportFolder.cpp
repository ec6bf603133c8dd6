/*
 * Reads a folder of locale folders into device groups of PNG files and answers stepping questions
 * on the result. Reading lists the folder, then groups each locale's pictures while tracking how
 * deep they lie; that depth picks the layout, which later decides how up and down match between
 * locales. Stepping works on the stored lists, without the disk, and finds the current file by its
 * exact path. Grid stepping and cell placing share one column rule, so a change to it moves both.
 */
#include "VeltrixUI/Support/ExportFolder.h"

#include "VeltrixKit/Png/Images.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

constexpr double gridSpacing = 12;
// Pieces of a picture's path below the export folder: "<locale>/<file>" and "<locale>/<folder>/<file>".
constexpr std::size_t loosePieces = 2;
constexpr std::size_t inFolderPieces = 3;

// The platform's matcher: \d is any decimal digit, not only ASCII.
const QRegularExpression& positionMark() {
    // The closing dash is looked at but not consumed, so it can open the next mark: in "a-1-2-b"
    // both "-1" and "-2" match.
    static const QRegularExpression pattern("-\\d+(?=-)", QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}
const QRegularExpression& trailingDigits() {
    static const QRegularExpression pattern("-(\\d+)$", QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString stem(const fs::path& file) { return QString::fromStdString(file.stem().string()); }

bool isPNG(const ExportFolder::Entry& entry) {
    if (entry.isFolder) return false;
    std::string extension = entry.path.extension().string();
    // Lower-cased so that ".PNG" counts too. The detour through unsigned char matters, since
    // tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".png";
}

std::vector<fs::path> pictures(const std::vector<ExportFolder::Entry>& entries) {
    std::vector<fs::path> found;
    for (const auto& entry : entries)
        if (isPNG(entry)) found.push_back(entry.path);
    return found;
}

double aspectOf(const fs::path& file) {
    const auto size = ImagePixels::size(file);
    // An unreadable size or a zero height falls back to the default, so nothing is divided by
    // zero; 1290 by 2796 gives about 0.461.
    return size && size->height() > 0 ? size->width() / size->height() : ExportFolder::defaultAspect;
}

// The groups of one candidate locale; `deepest` raised to the pieces of the deepest picture's path.
std::vector<ExportFolder::Device> groups(const fs::path& locale, std::size_t& deepest) {
    std::vector<ExportFolder::Device> devices;
    const auto entries = ExportFolder::listing(locale);
    // Loose pictures arrive in name order from the listing, so the files of one device normally
    // stand side by side and can be grouped in one pass.
    std::vector<fs::path> loose = pictures(entries);
    if (!loose.empty()) deepest = std::max(deepest, loosePieces);
    for (fs::path& file : loose) {
        std::string device = ExportFolder::device(file);
        // Only the last group: a device whose files are apart in name order forms two.
        if (!devices.empty() && devices.back().name == device)
            devices.back().files.push_back(std::move(file));
        else
            devices.push_back({std::move(device), {std::move(file)}, ExportFolder::defaultAspect});
    }
    for (const auto& entry : entries) {
        if (!entry.isFolder) continue;
        std::vector<fs::path> files = pictures(ExportFolder::listing(entry.path));
        if (files.empty()) continue;
        // Numeric order puts "shot-2" before "shot-10", which name order would not. Files without
        // a number sort last, and the stable sort keeps equal numbers in name order.
        std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return ExportFolder::trailingNumber(a) < ExportFolder::trailingNumber(b);
        });
        deepest = std::max(deepest, inFolderPieces);
        devices.push_back({entry.path.filename().string(), std::move(files), ExportFolder::defaultAspect});
    }
    // front() needs a file in each group: loose groups start with one, and folders without
    // pictures were skipped above.
    for (auto& device : devices) device.aspect = aspectOf(device.files.front());
    return devices;
}

template <class T>
std::optional<size_t> indexOf(const std::vector<T>& list, const T& value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found == list.end()) return std::nullopt;
    return size_t(found - list.begin());
}

}  // namespace

std::vector<ExportFolder::Entry> ExportFolder::listing(const fs::path& folder) {
    std::vector<std::pair<std::string, Entry>> named;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return {};
    for (const fs::directory_entry& entry : it) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // is_directory follows links, so is_symlink has to be asked as well. With the error code,
        // a failed query reads as false instead of throwing.
        std::error_code statusError;
        // A link to a folder is no folder here.
        const bool folderItself = entry.is_directory(statusError) && !entry.is_symlink(statusError);
        named.emplace_back(std::move(name), Entry{entry.path(), folderItself});
    }
    // Byte order of UTF-8 names is their code-point order; each name is taken once.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> entries;
    entries.reserve(named.size());
    for (auto& [name, entry] : named) entries.push_back(std::move(entry));
    return entries;
}

ExportFolder ExportFolder::read(const fs::path& folder) {
    ExportFolder read;
    // One depth serves all locales: a single picture in a device folder raises it to 3, however
    // many others lie loose. It stays 0 when no picture is found.
    std::size_t deepest = 0;
    for (const auto& entry : listing(folder)) {
        if (!entry.isFolder) continue;
        auto devices = groups(entry.path, deepest);
        // A locale without pictures is left out, which keeps the rule that a locale's device list
        // is never empty.
        if (!devices.empty()) read.locales.push_back({entry.path.filename().string(), std::move(devices)});
    }
    read.layout = ExportLayouts::readBack(deepest);
    return read;
}

std::vector<fs::path> ExportFolder::files() const {
    std::vector<fs::path> all;
    for (const auto& locale : locales)
        for (const auto& device : locale.devices) all.insert(all.end(), device.files.begin(), device.files.end());
    return all;
}

std::optional<fs::path> ExportFolder::file(const fs::path& from, MoveDirection direction) const {
    if (direction == MoveDirection::left || direction == MoveDirection::right) {
        // Left and right run through the flat reading order, so they cross from one device or
        // locale into the next, but do not wrap around at the ends.
        const auto all = files();
        const auto index = indexOf(all, from);
        if (!index) return std::nullopt;
        if (direction == MoveDirection::left) {
            if (*index == 0) return std::nullopt;
            return all[*index - 1];
        }
        if (*index + 1 >= all.size()) return std::nullopt;
        return all[*index + 1];
    }
    for (size_t l = 0; l < locales.size(); ++l) {
        const auto holding =
            std::find_if(locales[l].devices.begin(), locales[l].devices.end(),
                         [&](const Device& device) { return indexOf(device.files, from).has_value(); });
        if (holding == locales[l].devices.end()) continue;
        const bool up = direction == MoveDirection::up;
        // The ends are turned away before the neighbour's index is worked out: l is unsigned, and
        // l - 1 at 0 would wrap to a huge index.
        if ((up && l == 0) || (!up && l + 1 >= locales.size())) return std::nullopt;
        const Locale& next = locales[up ? l - 1 : l + 1];
        // Names in device folders hold no device: only the same device folder counts.
        const bool inDeviceFolders = exportLayoutKind(layout).deviceFolders;
        for (const auto& device : next.devices) {
            if (inDeviceFolders && device.name != holding->name) continue;
            for (const auto& file : device.files)
                if (file.filename() == from.filename()) return file;
        }
        // Just the adjacent locale is tried. When it lacks the picture the step ends here and does
        // not skip on to a locale further away.
        return std::nullopt;
    }
    return std::nullopt;
}

int ExportFolder::columns(double width, double tileWidth) {
    return std::max(1, FlowRows::columns(width, tileWidth, gridSpacing));
}

std::optional<fs::path> ExportFolder::fileInGrid(const fs::path& from, bool up, double width, double height) const {
    // Groups are lined up across locales, so a step down from the last group of one locale enters
    // the first group of the next.
    std::vector<const Device*> flat;
    for (const auto& locale : locales)
        for (const auto& device : locale.devices) flat.push_back(&device);
    for (size_t g = 0; g < flat.size(); ++g) {
        const auto found = indexOf(flat[g]->files, from);
        if (!found) continue;
        const auto& files = flat[g]->files;
        const int count = int(files.size());
        const int i = int(*found);
        // Tiles share a height but not a width, so the columns differ by group: 500 wide and 200
        // high, an aspect of 0.46 makes tiles 92 wide and floor(512 / 104) = 4 columns.
        const int c = columns(width, height * flat[g]->aspect);
        // With 6 files in 4 columns, down from 1 gives 5. Down from 3 gives 7, past the end, but a
        // second row exists, so the last file is taken; down from 5 leaves the group.
        const int target = up ? i - c : i + c;
        if (target >= 0 && target < count) return files[size_t(target)];
        // The row below is shorter: its last file.
        if (!up && i / c < (count - 1) / c) return files.back();
        if ((up && g == 0) || (!up && g + 1 >= flat.size())) return std::nullopt;
        const Device& next = *flat[up ? g - 1 : g + 1];
        const int nextCount = int(next.files.size());
        const int nextColumns = columns(width, height * next.aspect);
        // The column is kept where the neighbouring group has it, otherwise its last column is
        // used.
        const int k = std::min(std::max(nextColumns - 1, 0), i % c);
        if (!up) return next.files[size_t(std::min(k, nextCount - 1))];
        // Going up enters the bottom row. With 7 files in 3 columns that is row 2, and column 1
        // asks for index 7, which is cut back to 6, the last file.
        const int lastRow = (nextCount - 1) / nextColumns;
        return next.files[size_t(std::min(lastRow * nextColumns + k, nextCount - 1))];
    }
    return std::nullopt;
}

std::string ExportFolder::device(const fs::path& file) {
    const QString name = stem(file);
    // The last mark wins, so "Phone-6-01-home" gives "Phone-6". Without a mark the whole stem is
    // the device; a mark at the very start leaves an empty name.
    qsizetype cut = -1;
    auto matches = positionMark().globalMatch(name);
    while (matches.hasNext()) cut = matches.next().capturedStart();
    return cut < 0 ? name.toStdString() : name.left(cut).toStdString();
}

std::int64_t ExportFolder::trailingNumber(const fs::path& file) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const auto match = trailingDigits().match(stem(file));
    if (!match.hasMatch()) return largest;
    const QString digits = match.captured(1);
    // Digits of other scripts match the pattern but read as no number.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return largest;
    // Too many digits for 64 bits fail to convert and sort last, like a name without a number.
    // Leading zeros do not count: "-007" reads as 7.
    bool fits = false;
    const qlonglong number = digits.toLongLong(&fits);
    return fits ? number : largest;
}

bool ExportFolder::isLoose(const fs::path& file, const fs::path& folder) {
    const auto normal = [](const fs::path& path) {
        // Works on the text of the path, so links are not resolved. A closing slash survives
        // lexically_normal; taking the parent then turns "/x/out/" into "/x/out", and both
        // spellings compare equal.
        fs::path tidy = path.lexically_normal();
        return tidy.has_filename() || !tidy.has_parent_path() ? tidy : tidy.parent_path();
    };
    return normal(file.parent_path().parent_path()) == normal(folder);
}

ExportFolder::Place ExportFolder::place(const fs::path& file, const fs::path& folder) {
    const fs::path parent = file.parent_path();
    if (isLoose(file, folder)) return {parent.filename().string(), device(file)};
    return {parent.parent_path().filename().string(), parent.filename().string()};
}

QUrl ExportFolder::url(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

fs::path ExportFolder::path(const QUrl& url) { return fs::path(url.toLocalFile().toStdString()); }

std::optional<QSizeF> ImagePixels::size(const fs::path& file) {
    const auto pixels = Images::pixelSize(file);
    if (!pixels) return std::nullopt;
    return QSizeF(pixels->width, pixels->height);
}

int FlowRows::columns(std::optional<double> width, double cellWidth, double spacing) {
    if (!width || !std::isfinite(*width)) return std::numeric_limits<int>::max();
    // n cells need n widths but n - 1 gaps, so one gap is added to the width to make it a plain
    // division: (320 + 10) / (100 + 10) = 3.
    const double fit = std::floor((*width + spacing) / (cellWidth + spacing));
    // Checked before the cast, because converting a double outside int's range is undefined. A
    // zero divisor yields infinity or NaN and ends here too.
    if (!std::isfinite(fit) || fit >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return std::max(1, int(fit));
}

QSizeF FlowRows::size(int count, const QSizeF& cell, std::optional<double> width, double spacing) {
    if (count <= 0) return {0, 0};
    // Capping at the count keeps an unbounded width from measuring more cells than there are, and
    // keeps the int sum on the next line small.
    const int used = std::min(count, columns(width, cell.width(), spacing));
    const int rows = (count + used - 1) / used;
    // A bounded width is reported whole even when the cells fill less of it; unbounded, the cells
    // and the gaps between them set the width.
    const double across = width && std::isfinite(*width) ? *width : used * (cell.width() + spacing) - spacing;
    return {across, rows * (cell.height() + spacing) - spacing};
}

QPointF FlowRows::place(int index, const QSizeF& cell, const QRectF& bounds, double spacing) {
    // Uses the same column rule as the measuring, so cells stay within the measured rows. With 3
    // across, index 4 lands in column 1 of row 1, both counted from zero.
    const int across = columns(bounds.width(), cell.width(), spacing);
    return {bounds.left() + (cell.width() + spacing) * (index % across),
            bounds.top() + (cell.height() + spacing) * (index / across)};
}

}  // namespace veltrix::ui
