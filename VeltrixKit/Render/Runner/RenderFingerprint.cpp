/*
 * Reduces everything a render of one set depends on, as read here, to a SHA-256 text, so that
 * equal inputs give equal fingerprints. The template's encoded JSON is walked for the pictures,
 * poses and fonts it names, and each becomes one or more text lines with its size and modification
 * time; file contents are not hashed. Those lines follow the set's frame and device lines, and the
 * whole is hashed behind the template's bytes. Order matters throughout: lists whose order carries
 * no meaning are sorted by a normalised key first, while the frames keep theirs. The ids of a
 * set's outputs are worked out separately, from the project's cells.
 */
#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Sorted by the UTF-8 bytes of the canonical (NFC) form.
std::string sortKey(const std::string& text) {
    // An "é" stored as one code point and one stored as "e" plus a combining accent get the same
    // key, so the order doesn't depend on how a name was typed or stored.
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

void sortTexts(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return sortKey(a) < sortKey(b); });
}

// Takes the list whole: array() is a copy each time it is asked.
bool allTexts(const std::vector<json::Value>& items) {
    return std::all_of(items.begin(), items.end(), [](const json::Value& v) { return v.isString(); });
}

// Keys are matched by name at any depth, so a picture inside a nested style is found like one at
// the top. A member with one of these names but another shape, such as an "image" that is an
// object, falls to the last branch and is walked itself. The set folds a path named twice into
// one.
void walk(const json::Value& value, const fs::path& folder, const ProjectBundle& bundle, std::set<fs::path>& out) {
    if (value.isArray()) {
        for (const json::Value& item : value.array()) walk(item, folder, bundle, out);
        return;
    }
    if (!value.isObject()) return;
    for (const auto& [key, member] : value.members()) {
        if ((key == "image" || key == "screen") && member.isString()) {
            out.insert(resolvedAgainst(folder, member.string()));
        } else if (key == "pose" && member.isString()) {
            const std::string name = member.string();
            // With a slash the pose is a path relative to the template's folder; a bare name is
            // looked up by the pose library instead.
            if (name.find('/') != std::string::npos) {
                out.insert(resolvedAgainst(folder, name));
            } else {
                out.insert(PoseLibrary::folder(name, bundle.root, PoseLibrary::userFolder()));
            }
        } else if (key == "fontFiles" && member.isArray() && allTexts(member.array())) {
            for (const json::Value& entry : member.array()) out.insert(resolvedAgainst(folder, entry.string()));
        } else {
            walk(member, folder, bundle, out);
        }
    }
}

// `root` must be normalised and end in "/", as `stamps` makes it: with "/a/app/", the file
// "/a/app/img/x.png" becomes "project:img/x.png", while "/a/app2/x.png" keeps its full path.
// Labels inside the project therefore don't change with the place the project lies in.
std::string stampLine(const fs::path& item, const std::string& root) {
    const std::string path = item.lexically_normal().string();
    const std::string label = path.rfind(root, 0) == 0 ? "project:" + path.substr(root.size()) : path;
    struct stat info {};
    // A file that can't be read still gives a line, so its appearing later changes the
    // fingerprint.
    if (::stat(item.c_str(), &info) != 0) return label + " -1 0.0";
    // A folder has no size of its own here: it gets -1, and its modification time tells it from a
    // missing item.
    const long long size = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
    const double time = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
    return label + " " + std::to_string(size) + " " + decimalText(time);
}

}  // namespace

// Searches the template's encoded JSON, not its typed fields, and resolves relative paths against
// the folder of `templateFile`. A failure while parsing or walking gives an empty list, not the
// files found so far.
std::vector<fs::path> RenderRunner::filesNamed(const Template& tmpl, const ProjectBundle& bundle,
                                               const fs::path& templateFile) {
    std::set<fs::path> found;
    try {
        walk(json::Value::parse(tmpl.encoded()), templateFile.parent_path(), bundle, found);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<fs::path> out(found.begin(), found.end());
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return sortKey(a.string()) < sortKey(b.string()); });
    return out;
}

// Gives one line for a file, and for a folder one for itself, its visible entries and the pictures
// its pose.json names. The item is in the set from the start, so a missing one is stamped too. The
// error-code overloads keep a folder that can't be listed from throwing.
std::vector<std::string> RenderRunner::stamps(const fs::path& item, const fs::path& projectRoot) {
    std::string root = projectRoot.lexically_normal().string();
    if (root.empty() || root.back() != '/') root += "/";
    std::set<fs::path> items{item};
    std::error_code error;
    if (fs::is_directory(item, error)) {
        // Its own entries only: a pose folder holds its files side by side
        // (and names any others in pose.json), and a template that names a
        // folder like /usr must not walk a whole tree at every fingerprint.
        for (fs::directory_iterator it(item, error), end; !error && it != end; it.increment(error)) {
            // Hidden entries are left out, so a file the system drops into the folder doesn't add
            // a line.
            if (it->path().filename().string().front() != '.') items.insert(it->path());
        }
        try {
            const json::Value pose = json::Value::parse(readWholeFile(item / "pose.json"));
            if (pose.isObject()) {
                for (const char* key : {"body", "overlay"}) {
                    // The picture may lie outside the folder: "../shared/body.png" in "/p/poses/a"
                    // is stamped as "/p/poses/shared/body.png". One inside it was usually found
                    // above already, and the normalised path lets the set keep it once.
                    if (auto v = pose.optional(key); v && v->isString()) {
                        items.insert((item / v->string()).lexically_normal());
                    }
                }
            }
        } catch (const std::exception&) {
            // An unreadable pose.json names no further pictures.
        }
    }
    std::vector<fs::path> sorted(items.begin(), items.end());
    std::sort(sorted.begin(), sorted.end(), [](const fs::path& a, const fs::path& b) {
        return sortKey(a.lexically_normal().string()) < sortKey(b.lexically_normal().string());
    });
    std::vector<std::string> lines;
    for (const fs::path& p : sorted) lines.push_back(stampLine(p, root));
    return lines;
}

// An unknown set adds no frame or device lines; the template and its files still count.
std::string RenderRunner::fingerprint(const Template& tmpl, const std::string& set, const ProjectBundle& bundle,
                                      const fs::path& templateFile) {
    QByteArray input = tmpl.encoded();
    std::vector<std::string> lines;
    if (auto it = bundle.project.sets.find(set); it != bundle.project.sets.end()) {
        // Frames stay in the set's order, so reordering them changes the fingerprint; reordering
        // the devices, sorted below, does not.
        for (const Frame& f : it->second.frames) lines.push_back("frame " + f.name);
        std::vector<std::string> devices = it->second.devices;
        sortTexts(devices);
        for (const std::string& key : devices) {
            // "-" stands for a device without a slot or an expected size, so setting a size later
            // changes its line.
            std::string size = "-";
            if (auto slot = bundle.project.devices.find(key);
                slot != bundle.project.devices.end() && slot->second.expectedSize) {
                size = std::to_string(slot->second.expectedSize->width) + " × " +
                       std::to_string(slot->second.expectedSize->height);
            }
            lines.push_back("device " + key + " " + size);
        }
    }
    std::vector<std::string> stampLines;
    for (const fs::path& file : filesNamed(tmpl, bundle, templateFile)) {
        for (std::string& line : stamps(file, bundle.root)) stampLines.push_back(std::move(line));
    }
    // The lines of all files are sorted together, so the result doesn't depend on which file
    // brought them. A picture shared by two pose folders appears twice, in the same way each time.
    sortTexts(stampLines);
    lines.insert(lines.end(), stampLines.begin(), stampLines.end());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    input.append(joined.data(), static_cast<qsizetype>(joined.size()));
    return sha256Hex(input);
}

// An id reads set/locale/device/appearance/name. The template is asked for each cell because its
// outputs can depend on the device, and cells that differ in none of these parts give the same
// ids, which the set keeps once.
std::set<std::string> RenderRunner::outputIDs(const Template& tmpl, const std::string& set, const Project& project) {
    std::vector<std::string> frames;
    if (auto it = project.sets.find(set); it != project.sets.end()) frames = it->second.frameNames();
    std::set<std::string> ids;
    for (const Cell& cell : project.cells(set, MatrixFilter{})) {
        for (const std::string& name : tmpl.outputs(frames, cell.deviceKey)) {
            ids.insert(set + "/" + cell.locale + "/" + cell.deviceKey + "/" + std::string(rawValue(cell.appearance)) +
                       "/" + name);
        }
    }
    return ids;
}

}  // namespace veltrix
