/*
 * Turns a set's records into the list of pictures to export. items settles the appearance, loads
 * the run manifest and lists either the captures or a template's framed pictures, then gives the
 * items their layout and, where the layout has them, device folders. Pictures that can't be
 * exported become messages that are thrown together, so one attempt can report several. The
 * ExportInputs functions read the manifests and the template, and tie a framed picture back to the
 * captures it was made from.
 */
#include "VeltrixKit/Export/ExportListing.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Export/Writer/ExportInputs.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <map>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// framedItems finds render records by this text, so its order and separators must match the ids in
// the render manifest.
std::string cellID(const std::string& set, const std::string& locale, const std::string& device, Appearance appearance,
                   const std::string& frame) {
    return set + "/" + locale + "/" + device + "/" + std::string(rawValue(appearance)) + "/" + frame;
}

}  // namespace

std::string ExportItem::relativePath() const { return exportLayoutForm(layout).relativePath(*this); }

// The text is built from missing_ because the parameter has been moved from; this needs missing_
// to be declared before description_.
ExportListing::RenderIncomplete::RenderIncomplete(std::vector<std::string> missing)
    : missing_(std::move(missing)),
      description_("Render again first: " + text::joined(missing_, ", ") + " hasn't been rendered.") {}

ExportListing::ExportListing(ProjectBundle bundle, ExportLayout layout) : bundle_(std::move(bundle)), layout_(layout) {}

namespace ExportInputs {

std::optional<fs::path> confinedSource(const fs::path& outputRoot, const std::string& relative,
                                       std::vector<std::string>& messages, const std::string& id) {
    const std::optional<fs::path> source = pathBelow(outputRoot, relative);
    bool refused = !source;
    if (source) {
        std::error_code error;
        // symlink_status looks at the entry itself, so a link is refused even when it points to a
        // regular file.
        const fs::file_status status = fs::symlink_status(*source, error);
        // A missing picture is the App Store check's "can't read"; anything
        // there must be the file itself.
        if (!error && fs::exists(status) && !fs::is_regular_file(status)) refused = true;
    }
    if (refused) {
        messages.push_back(id + ": its picture " + relative + " isn't a plain file inside the output folder");
        return std::nullopt;
    }
    return source;
}

// Keeps two failures apart: a file that can't be read sets the flag, which framedItems reports as
// not rendered, while one that reads but doesn't decode throws with the file's name added.
std::optional<RenderManifest> renderManifest(const fs::path& file, bool& unreadable) {
    QByteArray bytes;
    try {
        bytes = readWholeFile(file);
    } catch (const RecordFileError&) {
        unreadable = true;
        return std::nullopt;
    }
    unreadable = false;
    try {
        return RenderManifest::decoded(bytes);
    } catch (const json::NewerSchemaError& newer) {
        throw newer.inFile(file.string());
    } catch (const json::DecodingError& error) {
        throw json::placed(error, file.string(), bytes);
    }
}

std::optional<RenderManifest> framedManifest(const fs::path& outputRoot, const std::string& set,
                                             const fs::path& templateFile) {
    try {
        // The flag is dropped here, since the caller gets nothing for either failure.
        bool unreadable = false;
        return renderManifest(outputRoot / RenderRunner::framedFolder(set, templateFile) / RenderManifest::fileName,
                              unreadable);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The failure text is written only when something goes wrong; on success the caller's string is
// left as it was.
std::optional<Template> templateAt(const fs::path& templateFile, std::string* failure) {
    try {
        return Template::decoded(readWholeFile(templateFile));
    } catch (const std::exception& error) {
        if (failure) *failure = error.what();
        return std::nullopt;
    }
}

}  // namespace ExportInputs

namespace {

// The appearance an export takes: the one asked for, which the set must be
// captured in, or the set's only one.
Appearance exportedAppearance(const std::string& set, const CaptureSet& captureSet,
                              std::optional<Appearance> appearance) {
    if (appearance) {
        if (std::find(captureSet.appearances.begin(), captureSet.appearances.end(), *appearance) ==
            captureSet.appearances.end()) {
            throw VeltrixError::exportFailed(
                {"set " + set + " isn't captured in " + std::string(rawValue(*appearance))});
        }
        return *appearance;
    }
    // Choosing one here would leave the others out without a word, so the caller has to name it.
    if (captureSet.appearances.size() > 1)
        throw VeltrixError::exportFailed({"set " + set + " has several appearances; pick one with --appearance"});
    // Reached with one appearance or none; a set that lists none counts as light.
    return captureSet.appearances.empty() ? Appearance::light : captureSet.appearances.front();
}

// The captures themselves, in the set's cell order; what can't be exported is a message.
std::vector<ExportItem> capturedItems(const Project& project, const std::string& set, Appearance appearance,
                                      const RunManifest& manifest, const fs::path& outputRoot,
                                      std::vector<std::string>& messages) {
    std::vector<ExportItem> listed;
    std::map<std::string, const CellRecord*> records;
    // The map points into manifest.cells, so the manifest must outlive it. When an id comes twice,
    // the later record wins.
    for (const CellRecord& record : manifest.cells) records[record.id] = &record;
    for (const Cell& cell : project.cells(set, {})) {
        if (cell.appearance != appearance) continue;
        const std::string id = cell.id();
        const auto it = records.find(id);
        if (it == records.end()) {
            messages.push_back(id + " hasn't been captured");
            continue;
        }
        const CellRecord& record = *it->second;
        // Each continue in this switch moves on to the next cell; captured alone breaks out to the
        // code below.
        switch (record.status) {
        case CellRecord::Status::unsettled: messages.push_back(id + " never settled"); continue;
        case CellRecord::Status::failed:
        case CellRecord::Status::skipped:
            messages.push_back(id + " is " + std::string(rawValue(record.status)) +
                               (record.error ? ": " + *record.error : ""));
            continue;
        case CellRecord::Status::captured: break;
        }
        const CellRecord::Output* shot = record.screenshot();
        if (!shot) {
            messages.push_back(id + " has no screenshot");
            continue;
        }
        const auto source = ExportInputs::confinedSource(outputRoot, shot->path, messages, id);
        if (!source) continue;
        // The layout, and a device folder where the layout uses one, are filled in later by items.
        listed.push_back({*source, cell.locale, cell.deviceKey, cell.position, cell.frame.name, record.capturedAt,
                          std::nullopt, shot->sha256});
    }
    return listed;
}

// The framed pictures a template's render made, in each device's output
// order; a picture not rendered at all stops the export as a whole.
std::vector<ExportItem> framedItems(const std::string& set, const CaptureSet& captureSet, const fs::path& templateFile,
                                    Appearance appearance, const RunManifest& manifest, const fs::path& outputRoot,
                                    std::vector<std::string>& messages) {
    const fs::path framed = outputRoot / RenderRunner::framedFolder(set, templateFile);
    bool unreadable = false;
    const auto rendered = ExportInputs::renderManifest(framed / RenderManifest::fileName, unreadable);
    // check turns this into its missing flag. Past this line rendered holds a value, because
    // renderManifest returns nothing only with the flag set.
    if (unreadable) throw VeltrixError::notRendered();
    std::string failure;
    // The template is read from its file, so the outputs and their order follow the template as it
    // is now; a picture it has gained since the last render shows up as missing.
    const auto tmpl = ExportInputs::templateAt(templateFile, &failure);
    if (!tmpl) throw VeltrixError::invalidTemplate({failure});

    std::vector<ExportItem> listed;
    std::map<std::string, const RenderManifest::Record*> records;
    // As with the captures, the map points into the manifest and a later record with the same id
    // wins.
    for (const RenderManifest::Record& record : rendered->frames) records[record.id] = &record;
    const std::vector<std::string> setFrames = captureSet.frameNames();
    std::vector<std::string> missing;
    for (const std::string& locale : captureSet.locales) {
        for (const std::string& device : captureSet.devices) {
            const std::vector<std::string> order = tmpl->outputs(setFrames, device);
            // The position is the place in the template's output order, counted from one: outputs
            // "home" and "search" get 1 and 2. Each device and locale starts again at 1.
            for (std::size_t k = 0; k < order.size(); ++k) {
                const std::string id = cellID(set, locale, device, appearance, order[k]);
                const auto it = records.find(id);
                if (it == records.end()) {
                    missing.push_back(id);
                    continue;
                }
                const RenderManifest::Record& record = *it->second;
                // A record marked as rendered but without an output path counts as failed too,
                // since there is no file to export.
                if (record.status != RenderManifest::Record::Status::rendered || !record.output) {
                    messages.push_back(record.id + " failed to render: " + record.error.value_or("unknown"));
                    continue;
                }
                // A picture can have rendered well and still show a capture that has since failed
                // or gone, so its sources are compared with the current run manifest.
                const std::vector<std::string> unusable = ExportInputs::unusableSources(record, manifest);
                if (!unusable.empty()) {
                    messages.insert(messages.end(), unusable.begin(), unusable.end());
                    continue;
                }
                const auto source = ExportInputs::confinedSource(outputRoot, *record.output, messages, record.id);
                if (!source) continue;
                listed.push_back({*source, locale, device, static_cast<int>(k + 1), order[k], record.renderedAt,
                                  std::nullopt, record.sha256});
            }
        }
    }
    // Comes before the caller looks at the messages, so with one picture missing the other
    // problems go unreported until the set has been rendered again.
    if (!missing.empty()) throw ExportListing::RenderIncomplete(missing);
    return listed;
}

// Each device's folder, for the layouts that sort devices into folders: named
// from its slot's expected size, or else from its first picture's.
void placeInDeviceFolders(std::vector<ExportItem>& listed, const Project& project, const CaptureSet& captureSet,
                          const ExportLayoutForm::DeviceFolders& deviceFolders) {
    // A device without a listed picture is left out, so it doesn't count as a second device of its
    // kind. With two iPhones in the set and pictures for one, Copperleaf's folder is plain
    // "iPhone".
    std::vector<std::string> devices;
    std::map<std::string, PixelSize> sizes;
    for (const std::string& device : captureSet.devices) {
        const auto first =
            std::find_if(listed.begin(), listed.end(), [&](const ExportItem& i) { return i.device == device; });
        if (first == listed.end()) continue;
        devices.push_back(device);
        const auto slot = project.devices.find(device);
        // With neither an expected size nor a picture whose size can be read, the device gets no
        // entry in sizes, and copperleafFolders reports it as having no App Store size.
        if (slot != project.devices.end() && slot->second.expectedSize) {
            sizes[device] = *slot->second.expectedSize;
        } else if (const auto size = Images::pixelSize(first->source)) {
            sizes[device] = *size;
        }
    }
    const std::map<std::string, std::string> folders = deviceFolders(devices, sizes);
    // at throws if the layout's function left a device out, where [] would not even compile on
    // this const map; the function must name each device it is given.
    for (ExportItem& item : listed) item.deviceFolder = folders.at(item.device);
}

}  // namespace

// Gives the finished list or throws, so a caller never gets part of one. An unknown set, an
// appearance that doesn't fit and an incomplete render each stop it before the gathered messages
// are looked at.
std::vector<ExportItem> ExportListing::items(const std::string& set, const std::optional<fs::path>& templateFile,
                                             std::optional<Appearance> appearance) const {
    const auto found = bundle_.project.sets.find(set);
    if (found == bundle_.project.sets.end()) throw VeltrixError::unknownName("set", set);
    const CaptureSet& captureSet = found->second;
    const Appearance exported = exportedAppearance(set, captureSet, appearance);

    const fs::path outputRoot = bundle_.outputRoot();
    std::vector<std::string> messages;
    // Needed with a template as well, because framedItems checks each picture's sources against
    // it.
    const RunManifest manifest = RunManifest::load(RunManifest::file(outputRoot, set), set);
    std::vector<ExportItem> listed =
        templateFile ? framedItems(set, captureSet, *templateFile, exported, manifest, outputRoot, messages)
                     : capturedItems(bundle_.project, set, exported, manifest, outputRoot, messages);
    // Thrown before any folders are named, since a part listing could name them differently: with
    // one of two iPhones gone, the other would be plain "iPhone".
    if (!messages.empty()) throw VeltrixError::exportFailed(messages);

    // An item's relativePath depends on its layout and may use its device folder, so paths should
    // be asked for only after both steps here.
    for (ExportItem& item : listed) item.layout = layout_;
    const ExportLayoutForm::DeviceFolders deviceFolders = exportLayoutForm(layout_).deviceFolders;
    // Some layouts have no such function; their items keep an unset device folder.
    if (deviceFolders) placeInDeviceFolders(listed, bundle_.project, captureSet, deviceFolders);
    return listed;
}

namespace ExportInputs {

// An empty result means each source belongs to a captured record, and a record that lists no
// sources passes too. A picture made from two unusable captures gives two messages.
std::vector<std::string> unusableSources(const RenderManifest::Record& record, const RunManifest& manifest) {
    std::vector<std::string> messages;
    for (const std::string& path : record.sources) {
        const CellRecord* capture = capturedFrom(path, manifest);
        if (!capture) {
            messages.push_back(record.id + " was made from " + path + ", which isn't among the captures any more");
        } else if (capture->status == CellRecord::Status::unsettled) {
            messages.push_back(record.id + " shows " + capture->id + ", which never settled");
        } else if (capture->status != CellRecord::Status::captured) {
            messages.push_back(record.id + " shows " + capture->id + ", which is " +
                               std::string(rawValue(capture->status)));
        }
    }
    return messages;
}

// Paths are compared as plain text, so "a/b.png" and "a/./b.png" don't match. The result points
// into the manifest and lasts only as long as it does.
const CellRecord* capturedFrom(const std::string& path, const RunManifest& manifest) {
    for (const CellRecord& capture : manifest.cells) {
        for (const CellRecord::Output& output : capture.outputs) {
            if (output.path == path) return &capture;
        }
    }
    return nullptr;
}

}  // namespace ExportInputs
}  // namespace veltrix
