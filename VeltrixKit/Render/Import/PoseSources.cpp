// Reading what a user drops: walking folders, naming finds, and staging
// pictures and frame folders as pose folders.

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"

#include <QJsonObject>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

using poseimport::refuse;

bool holds(const fs::path& folder, const char* file) { return entryExists(folder / file); }

// Explicit ranges keep this independent of the locale, and cleanedName relies on a match being
// ASCII when it narrows the character to one byte.
bool isASCIIAlphanumeric(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a template.json may say. The two file names fall back to these defaults when the key is
// missing; an empty screen leaves the detector to find one by itself, and an empty frameSize skips
// the size comparison in stageRepo.
struct FrameTemplate {
    std::string frame = "frame.png";
    std::string mask = "mask.png";
    std::optional<QRectF> screen;
    std::optional<PixelSize> frameSize;
};

FrameTemplate readTemplate(const fs::path& folder, const std::string& label) {
    // Read outside the try, so a refusal from smallFile keeps its own message instead of becoming
    // "can't be read".
    const QByteArray bytes = PoseImporter::smallFile(folder / "template.json", label);
    FrameTemplate out;
    try {
        const json::Value root = json::Value::parse(bytes);
        if (!root.isObject()) throw std::runtime_error("not an object");
        if (auto v = root.optional("frame")) out.frame = v->string();
        if (auto v = root.optional("mask")) out.mask = v->string();
        if (auto v = root.optional("screen")) {
            out.screen = QRectF(v->required("x").number(), v->required("y").number(), v->required("width").number(),
                                v->required("height").number());
        }
        if (auto v = root.optional("frameSize")) {
            out.frameSize = PixelSize{static_cast<int>(v->required("width").integer()),
                                      static_cast<int>(v->required("height").integer())};
        }
    } catch (const std::exception&) {
        refuse(label + "'s template.json can't be read.");
    }
    return out;
}

}  // namespace

// Builds an ASCII name: each character outside letters, digits, "-", "_" and "." becomes a dash,
// then runs of dashes shrink to one and the ends are trimmed. "My Pose (1)!" turns into
// "My-Pose--1--", then "My-Pose-1-", then "My-Pose-1".
std::string PoseImporter::cleanedName(std::string_view name) {
    std::string out;
    for (char32_t c : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUcs4()) {
        out += isASCIIAlphanumeric(c) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '-';
    }
    // Each pass shortens the string by one, so the loop ends: "a---b", "a--b", "a-b".
    for (std::size_t at; (at = out.find("--")) != std::string::npos;) out.replace(at, 2, "-");
    // By now each character is one byte, so a cut at 100 bytes can't split one.
    out = std::string(text::trimmedOf(out, "-.").substr(0, 100));
    return out.empty() ? "pose" : out;
}

// Letters, digits and marks of every script stay, as a pose's name may hold
// them; the cut counts characters, never bytes of one.
std::string PoseImporter::slug(std::string_view text) {
    // Composing first makes an accented letter and the same letter followed by a combining accent
    // give one slug.
    const QString lower = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                              .normalized(QString::NormalizationForm_C)
                              .toLower();
    std::u32string out;
    for (char32_t c : lower.toUcs4()) {
        // A mark stays only when it follows a kept character; at the start or after a dash it has
        // nothing to sit on and counts as a separator.
        if (QChar::isLetterOrNumber(c) || (QChar::isMark(c) && !out.empty() && out.back() != U'-'))
            out += c;
        else if (out.empty() || out.back() != U'-')
            out += U'-';
    }
    const auto trimmed = [](std::u32string s) {
        const auto first = s.find_first_not_of(U'-');
        // A string of dashes alone must leave here, since substr throws when its start is npos.
        if (first == std::u32string::npos) return std::u32string();
        return s.substr(first, s.find_last_not_of(U'-') - first + 1);
    };
    out = trimmed(out);
    if (out.empty()) return "pose";
    // The cut can expose a dash: 99 letters, a dash and more text are cut to 100 characters, then
    // trimmed to 99. The first trim left a non-dash in front, so this one can't empty the string.
    out = trimmed(out.substr(0, 100));
    return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size())).toStdString();
}

std::string PoseImporter::pictureName(const fs::path& file) {
    std::string name = slug(file.stem().string());
    // "Apple iPhone 15.png" becomes "apple-iphone-15", then "iphone-15". The length test keeps the
    // result from being empty, and the prefix is ASCII, so cutting six bytes splits no character.
    if (name.size() > 6 && name.rfind("apple-", 0) == 0) name = name.substr(6);
    return name;
}

// Names a frame folder by its parent and itself, with the device taken from the grandparent when
// the name doesn't start with it: "iPhone/16 Pro/Black" gives "16-pro-black", then
// "iphone-16-pro-black".
std::string PoseImporter::repoName(const fs::path& folder) {
    const fs::path parent = folder.parent_path();
    std::string name = slug(parent.filename().string() + " " + folder.filename().string());
    const std::string grandparent = text::lowered(parent.parent_path().filename().string());
    for (const std::string device : {"iphone", "ipad"}) {
        if (grandparent.find(device) != std::string::npos && name.rfind(device, 0) != 0) name = device + "-" + name;
    }
    return name;
}

// Lists up to three parents, nearest first, ending with `below` or the root once one is reached.
// For /d/a/b/c below /d/a the result is /d/a/b, /d/a.
std::vector<fs::path> PoseImporter::ancestors(const fs::path& folder, const fs::path& below) {
    std::vector<fs::path> out;
    const fs::path stop = below.lexically_normal();
    fs::path current = folder.lexically_normal();
    // A trailing slash leaves an empty last component; dropping it here keeps the folder itself
    // from being listed as its own parent.
    if (!current.has_filename()) current = current.parent_path();
    while (out.size() < 3) {
        const fs::path parent = current.parent_path();
        if (parent == current) break;
        out.push_back(parent);
        if (parent == stop || parent == parent.root_path()) break;
        current = parent;
    }
    return out;
}

// Sorts what lies under `folder` into jobs, skips with a reason, and zips for the caller to open.
// A folder with pose.json or template.json is taken whole and not entered, so its pictures don't
// turn up again as single frames; pose.json wins when both are there.
void PoseImporter::walk(const fs::path& folder, const fs::path& source, int depth, std::vector<Job>& jobs,
                        std::vector<PoseSkip>& skipped, std::vector<fs::path>& archives, bool firstOnly) {
    const std::string folderName = folder.filename().string();
    if (holds(folder, "pose.json")) {
        jobs.push_back({PoseCandidate::Kind::bundle, source, folder, folderName, cleanedName(folderName)});
        return;
    }
    if (holds(folder, "template.json")) {
        const std::string label = folder.parent_path().filename().string() + " — " + folderName;
        // The folder's own name and those above it are all tested, because the platform may be
        // named at a higher level than the frame folder.
        std::vector<fs::path> named{folder};
        for (const fs::path& above : ancestors(folder, source)) named.push_back(above);
        for (const fs::path& each : named) {
            const std::string name = each.filename().string();
            if (text::lowered(name).find("android") != std::string::npos) {
                skipped.push_back({label, name + " frames aren't for Veltrix, which captures iPhone and iPad."});
                return;
            }
        }
        jobs.push_back({PoseCandidate::Kind::frameRepo, source, folder, label, repoName(folder)});
        return;
    }
    struct Entry {
        std::string name;
        fs::path path;
        bool folder = false;
        bool link = false;
    };
    std::vector<Entry> entries;
    std::error_code error;
    // A read error ends the listing without a refusal; the entries gathered so far are still used.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        // lstat describes a link itself, not its target, so links can be left out below and can't
        // lead the walk in a circle. When it fails, both flags stay false and the entry is judged
        // by its extension.
        struct stat info {};
        const bool readable = ::lstat(it->path().c_str(), &info) == 0;
        entries.push_back({name, it->path(), readable && S_ISDIR(info.st_mode), readable && S_ISLNK(info.st_mode)});
    }
    // The order names a scan's jobs; whether anything is there is the same answer in any order.
    if (!firstOnly)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return PoseLibrary::browserOrder(a.name, b.name) < 0; });
    for (const Entry& entry : entries) {
        if (entry.name == "__MACOSX" || entry.link) continue;
        if (entry.folder) {
            // The dropped folder has depth 0, so folders up to four levels below it are looked
            // into.
            if (depth <= 3) walk(entry.path, source, depth + 1, jobs, skipped, archives, firstOnly);
            // Only a job or a zip ends a firstOnly walk; a skipped folder is no find, and its
            // neighbours are still searched.
            if (firstOnly && (!jobs.empty() || !archives.empty())) return;
            continue;
        }
        const std::string extension = text::lowered(entry.path.extension().string());
        if (extension == ".png") {
            jobs.push_back({PoseCandidate::Kind::frame, source, entry.path, entry.name, pictureName(entry.path)});
        } else if (extension == ".zip") {
            archives.push_back(entry.path);
        }
        if (firstOnly && (!jobs.empty() || !archives.empty())) return;
    }
}

// A quick yes or no: .zip and .png are accepted by extension without being opened, and a folder
// holding project.json is turned down before any walk.
bool PoseImporter::mayHoldPoses(const fs::path& item) {
    const std::string extension = text::lowered(item.extension().string());
    if (extension == ".zip" || extension == ".png") return true;
    std::error_code error;
    if (!fs::is_directory(item, error) || holds(item, "project.json")) return false;
    std::vector<Job> jobs;
    std::vector<PoseSkip> skipped;
    std::vector<fs::path> archives;
    // The first find answers, so a large folder dropped on a window costs little.
    walk(item, item, 0, jobs, skipped, archives, true);
    return !jobs.empty() || !archives.empty();
}

// Returns the path unchanged once it passes. Both callers run this before loadForDrawing, so a
// file too large in bytes or pixels is refused before it is loaded. The steps depend on refuse not
// returning: `size` is read right after its check.
fs::path PoseImporter::checkedPicture(const fs::path& picture, const std::string& label) {
    struct stat info {};
    if (::lstat(picture.c_str(), &info) != 0) refuse(label + " isn't a file.");
    // Must precede the regular-file test, which a link would also fail, with a less helpful
    // message.
    if (S_ISLNK(info.st_mode)) refuse(label + " is a link, not a file.");
    if (!S_ISREG(info.st_mode)) refuse(label + " isn't a file.");
    if (info.st_size > maximumSize) refuse(label + " is too big to be a device frame.");
    const auto size = Images::pixelSize(picture);
    if (!size) refuse(label + " isn't a picture.");
    if (std::max(size->width, size->height) > maximumSide) refuse(label + " is bigger than 8192 pixels a side.");
    return picture;
}

// Tries the frame picture first, with the template's screen as a hint, and turns to the mask only
// when that fails and a screen was given.
FrameDetection PoseImporter::stageRepo(const fs::path& folder, const std::string& label, const fs::path& into) {
    const FrameTemplate spec = readTemplate(folder, label);
    auto inside = [&](const std::string& name) {
        // Any separator is refused, so the name stays a single component. A bare ".." has none,
        // but checkedPicture then refuses it as not a regular file.
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            refuse(label + "'s template.json names " + name + ", outside its folder.");
        }
        return folder / name;
    };
    const fs::path framePath = inside(spec.frame);
    if (!entryExists(framePath)) refuse(label + " has no frame picture.");
    checkedPicture(framePath, label);
    const QImage frame = Images::loadForDrawing(framePath);
    std::optional<QRectF> screen = spec.screen;
    // Stated as what must hold and then negated, so a NaN, which fails every comparison, is
    // refused too. QRectF's right() is x plus width: x 10 and width 100 need a frame at least 110
    // wide.
    if (screen && !(screen->width() >= 16 && screen->height() >= 16 && screen->x() >= 0 && screen->y() >= 0 &&
                    screen->right() <= frame.width() && screen->bottom() <= frame.height())) {
        refuse(label + "'s screen in template.json isn't a screen inside its frame (at least 16 px a side).");
    }

    FrameDetection detection;
    std::optional<QImage> overlay;
    try {
        detection = FrameDetector::detect(frame, screen);
    } catch (const FrameDetector::DetectionError& first) {
        if (!screen) refuse(first.description());
        const fs::path maskPath = inside(spec.mask);
        // With no mask to try, the first failure is the one worth reporting.
        if (!entryExists(maskPath)) refuse(first.description());
        checkedPicture(maskPath, label);
        const QImage mask = Images::loadForDrawing(maskPath);
        try {
            detection = FrameDetector::detect(mask, *screen, {frame.width(), frame.height()});
            if (detection.hasOverlay) overlay = FrameDetector::maskOverlay(frame, mask, *screen);
        } catch (const FrameDetector::DetectionError& second) {
            refuse(second.description());
        }
    }
    // A wrong size is a doubt, not a refusal, as the detection was given the picture's real size.
    if (spec.frameSize && (spec.frameSize->width != frame.width() || spec.frameSize->height != frame.height())) {
        detection.doubts.push_back("Its template.json says the frame is " + std::to_string(spec.frameSize->width) +
                                   " × " + std::to_string(spec.frameSize->height) + " px; the picture is " +
                                   std::to_string(frame.width()) + " × " + std::to_string(frame.height()) + ".");
    }
    FrameDetector::writePose(framePath, detection, std::nullopt, overlay, label, into);
    return detection;
}

// Turns a job into a pose folder and a candidate. Each job works in a freshly named folder, so
// jobs with equal names don't collide.
PoseCandidate PoseImporter::stage(const Job& job, const PoseStaging& staging, bool previews) {
    const fs::path jobFolder = staging.folder() / freshUUID();
    fs::create_directories(jobFolder);
    const fs::path staged = jobFolder / "pose";
    std::optional<FrameDetection> detection;
    switch (job.kind) {
    // A bundle brings its own pose, so `detection` stays empty for it.
    case PoseCandidate::Kind::bundle: stageBundle(job.location, job.label, staged); break;
    case PoseCandidate::Kind::frame: {
        checkedPicture(job.location, job.label);
        const QImage picture = Images::loadForDrawing(job.location);
        try {
            detection = FrameDetector::detect(picture);
        } catch (const FrameDetector::DetectionError& e) {
            refuse(e.description());
        }
        FrameDetector::writePose(job.location, *detection, std::nullopt, std::nullopt, job.label, staged);
        break;
    }
    case PoseCandidate::Kind::frameRepo: detection = stageRepo(job.location, job.label, staged); break;
    }
    try {
        // The staged folder is loaded back whatever its kind, so bundles and poses written here
        // pass the same check.
        checkedNumbers(Pose::load(staged), job.label);
    } catch (const ImportError&) {
        throw;
    } catch (const VeltrixError& e) {
        refuse(job.label + " isn't a pose Veltrix can use: " + e.description());
    } catch (const std::exception& e) {
        refuse(job.label + " isn't a pose Veltrix can use: " + e.what());
    }

    PoseCandidate candidate{freshUUID(), job.source, job.label,    job.name,    job.kind,
                            detection,   staged,     std::nullopt, std::nullopt};
    if (previews) {
        try {
            if (auto picture = previewPicture(staged, detection, std::nullopt, previewSide)) {
                candidate.preview = jobFolder / "preview.png";
                // One file serves both uses unless the picture's longer side exceeds
                // rowPreviewSide.
                candidate.rowPreview = candidate.preview;
                try {
                    FrameDetector::writePNG(*picture, *candidate.preview);
                    if (std::max(picture->width(), picture->height()) > rowPreviewSide) {
                        candidate.rowPreview = jobFolder / "row-preview.png";
                        FrameDetector::writePNG(picture->scaled(rowPreviewSide, rowPreviewSide, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation),
                                                *candidate.rowPreview);
                    }
                } catch (const std::exception&) {
                    // The previews are a nicety; the candidate still names them.
                }
            }
        } catch (const std::exception&) {
            // Failing to make the picture leaves the candidate without previews but still
            // importable.
            candidate.preview.reset();
            candidate.rowPreview.reset();
        }
    }
    return candidate;
}

}  // namespace veltrix
