/*
 * Prepares the files a drag out of the grid carries. draggedCaptures pairs each cell's picture
 * with a long name, DragFolders::files turns those pairs into paths, and dragData wraps the paths
 * as URLs. For several captures each drag gets its own numbered folder under one temporary root,
 * filled with links or copies. A step that fails gives fewer files or none, and dragData answers
 * null for none.
 */
#include "VeltrixUI/CaptureGrid/CaptureDrag.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/Shell/CaptureShowing.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace veltrix::ui {
namespace {

constexpr std::size_t longestName = 255;  // bytes, as file systems allow

// Cuts to `limit` bytes without splitting a UTF-8 sequence.
std::string cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte to go. While it continues a sequence, the cut moves back to that
    // sequence's start: a two-byte letter cut at 1 goes entirely.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The name with " 2", " 3" … before its extension until no earlier file of the drag has it.
std::string unused(const std::string& name, std::set<std::string>& taken) {
    std::string candidate = name;
    // Each try starts from the original name, so a third "a.png" becomes "a 3.png" and not "a 2
    // 3.png".
    const fs::path path(name);
    for (int n = 2; taken.contains(candidate); ++n)
        candidate = safeFileName(path.stem().string() + " " + std::to_string(n) + path.extension().string());
    taken.insert(candidate);
    return candidate;
}

bool linkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // A hard link needs both paths on one file system, so a copy stands in when linking fails.
    // Neither way replaces a file already at the target.
    fs::create_hard_link(from, to, error);
    if (!error) return true;
    error.clear();
    return fs::copy_file(from, to, fs::copy_options::none, error) && !error;
}

}  // namespace

std::string safeFileName(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (const char c : text) {
        // Compared as unsigned, since a signed char would make the bytes of non-ASCII letters
        // negative and turn them into dashes.
        const auto byte = static_cast<unsigned char>(c);
        name += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '-' : c;
    }
    // Leading dots go, so "..a.png" becomes "a.png"; ".." leaves nothing and takes the fallback
    // name.
    const auto visible = name.find_first_not_of('.');
    name = visible == std::string::npos ? std::string() : name.substr(visible);
    if (name.empty()) return "capture.png";
    if (name.size() <= longestName) return name;
    const std::string extension = fs::path(name).extension().string();
    // An extension of 127 bytes or more is cut like ordinary text. A shorter one is kept whole and
    // the rest shrinks: ".png" leaves 251 bytes.
    if (extension.size() >= longestName / 2) return cut(std::move(name), longestName);
    return cut(name.substr(0, name.size() - extension.size()), longestName - extension.size()) + extension;
}

std::string dragName(const fs::path& picture, const Cell& cell, int selectedCount) {
    const std::string own = picture.filename().string();
    if (selectedCount < 2) return own;
    return safeFileName(cell.locale + "-" + cell.deviceKey + "-" + std::string(rawValue(cell.appearance)) + "-" + own);
}

std::vector<DraggedCapture> draggedCaptures(CaptureShowing& model, const std::vector<Cell>& cells) {
    std::vector<DraggedCapture> captures;
    for (const Cell& cell : cells) {
        auto picture = model.imageFile(cell);
        std::error_code error;
        if (!picture || !fs::is_regular_file(*picture, error)) continue;
        // The 2 asks for the long form even for a single cell; files later chooses between picture
        // and long name by its own count.
        std::string name = dragName(*picture, cell, 2);
        captures.push_back({std::move(*picture), std::move(name)});
    }
    return captures;
}

DragFolders::DragFolders(const fs::path& parent)
    : parent_(parent.empty() ? fs::path(QDir::tempPath().toStdString()) : parent) {}

DragFolders::~DragFolders() = default;

std::vector<fs::path> DragFolders::files(const std::vector<DraggedCapture>& captures, int selectedCount) {
    std::vector<fs::path> files;
    if (captures.empty()) return files;
    if (selectedCount < 2) {
        for (const auto& capture : captures) files.push_back(capture.picture);
        return files;
    }
    if (!root_) {
        auto root = std::make_unique<QTemporaryDir>(QString::fromStdString((parent_ / "veltrix-drag-XXXXXX").string()));
        // root_ is set only once the folder exists, so a failed attempt is made again on the next
        // drag.
        if (!root->isValid()) return files;
        root_ = std::move(root);
    }
    // The number rises with each drag, so names need to differ only within one drag and earlier
    // folders stay untouched.
    const fs::path folder = fs::path(root_->path().toStdString()) / std::to_string(++drags_);
    std::error_code error;
    if (!fs::create_directory(folder, error)) return files;
    std::set<std::string> taken;
    for (const auto& capture : captures) {
        const fs::path file = folder / unused(capture.longName, taken);
        if (linkOrCopy(capture.picture, file)) files.push_back(file);
    }
    return files;
}

DragFolders& DragFolders::shared() {
    // Destroyed at normal exit, unlike a heap object left alone, so QTemporaryDir gets to remove
    // the folders.
    static DragFolders folders;
    return folders;
}

std::unique_ptr<QMimeData> dragData(const std::vector<fs::path>& files) {
    if (files.empty()) return nullptr;
    QList<QUrl> urls;
    for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

}  // namespace veltrix::ui
