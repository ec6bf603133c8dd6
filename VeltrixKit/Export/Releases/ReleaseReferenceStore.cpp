/*
 * Saves a set's captures as a release reference, compares a later state with it and remembers
 * which differences were reviewed. A save checks and copies each image into a staging folder, then
 * moves the folder into place under its id. A comparison reloads the reference, pairs its entries
 * with the set's cells by key id and gives each row a token over all it was judged on. A review is
 * stored with that token and lapses when the token changes. Saving, listing, comparing and
 * reviewing run under the store lock, and reading current captures also holds the set's snapshot
 * lock.
 */
#include "VeltrixKit/Export/Releases/ReleaseReferenceStore.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/ForEachIndex.h"
#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Sentence.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Export/ExportWriter.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/CaptureSnapshotLock.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <sys/file.h>
#include <algorithm>
#include <set>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

// Strips white space at both ends only: "  1.2 beta " becomes "1.2 beta".
std::string trimmedReleaseName(const std::string& given) {
    return QString::fromStdString(given).trimmed().toStdString();
}

namespace {

constexpr std::string_view linkSentence = "Release review does not follow symbolic links: ";
// What a save copies into before it puts the reference in place.
constexpr std::string_view savingPrefix = ".saving-";

// Every store operation holds the store lock, so a staging folder seen under
// it is one a killed save left; none is ever finished, so it goes.
void sweepAbandonedSaves(const fs::path& directory) {
    // Collected first and removed after, because deleting entries during a directory walk may
    // upset the walk. Errors are passed over, so a folder that can't be removed waits for the next
    // sweep.
    std::vector<fs::path> abandoned;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(savingPrefix)) abandoned.push_back(it->path());
    }
    // A link is removed itself, never what it points at.
    for (const fs::path& folder : abandoned) fs::remove_all(folder, error);
}

constexpr std::string_view activeRun =
    "A capture run is active. Wait for it to finish before saving or comparing a release.";
constexpr std::string_view duplicateScreens =
    "The capture set contains duplicate screens or variants. Fix its configuration first.";
constexpr std::string_view cannotReview =
    "This capture changed or cannot be reviewed. Refresh the comparison and inspect it again.";

// Many end with the path they are about; they still end as sentences.
[[noreturn]] void refuse(const std::string& message) { throw ReleaseReviewError(sentence(message)); }

// For messages only; screens are matched by the key's id.
std::string keyText(const ReleaseCaptureKey& key) {
    return key.frame + " \u00B7 " + key.device + " \u00B7 " + key.locale + " \u00B7 " +
           std::string(rawValue(key.appearance));
}

// Released however the work ends.
class SnapshotHold {
public:
    // Exclusive and without waiting: a set whose captures are in use elsewhere isn't queued for.
    SnapshotHold(std::string_view set, const fs::path& outputRoot)
        : descriptor_(
              CaptureSnapshotAccess::acquire(CaptureSnapshotAccess::lockFile(set, outputRoot), LOCK_EX | LOCK_NB)) {}
    ~SnapshotHold() { CaptureSnapshotAccess::release(descriptor_); }
    // A copy would release the same descriptor a second time.
    SnapshotHold(const SnapshotHold&) = delete;
    SnapshotHold& operator=(const SnapshotHold&) = delete;

private:
    int descriptor_;
};

std::vector<Cell> distinctCells(const Project& project, const std::string& set) {
    std::vector<Cell> cells = project.cells(set, {});
    std::set<std::string> ids;
    for (const Cell& cell : cells) {
        // Two cells with one key would fall on the same map entry in a comparison and hide each
        // other, so the whole set is refused.
        if (!ids.insert(ReleaseCaptureKey::of(cell).id()).second) refuse(std::string(duplicateScreens));
    }
    return cells;
}

std::string metadataFailure(const fs::path& file, const std::exception& error) {
    return "Couldn't read release metadata at " + file.string() + ": " + sentence(error.what()) +
           " Restore the file and refresh the comparison.";
}

// The name as saved, or nothing when it breaks the naming rule.
std::optional<std::string> releaseName(const std::string& given) {
    const QString name = QString::fromStdString(trimmedReleaseName(given));
    // Goes by code points, so a character outside the basic plane isn't seen as two surrogates.
    // Format characters include the zero-width joiner, so an emoji joined from several is refused.
    // Trimming came first, so a line break at the end does no harm while one in the middle does.
    for (const char32_t code : name.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format) return std::nullopt;
    }
    // Counts what a reader sees as characters: an "e" followed by a combining accent is one,
    // though it is two code points. An empty name has no boundary to move to, counts 0 and is
    // refused.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) ++count;
    if (count < 1 || count > 100) return std::nullopt;
    return name.toStdString();
}

json::Node encodeReviews(const ReleaseReferenceStore::Reviews& reviews) {
    json::Node node = json::Node::object();
    node.set("schemaVersion", reviews.schemaVersion);
    node.set("referenceID", reviews.referenceID);
    json::Node entries = json::Node::object();
    // The map's key is the screen key's id, so a decision is found again without storing the four
    // fields.
    for (const auto& [key, decision] : reviews.entries) {
        json::Node d = json::Node::object();
        d.set("token", decision.token);
        d.set("date", ManifestDates::encodeDate(decision.date));
        entries.set(key, d);
    }
    node.set("entries", entries);
    return node;
}

}  // namespace

void decode(const json::Value& value, ReleaseReferenceStore::Reviews::Decision& decision) {
    decision.token = value.required("token").string();
    decision.date = ManifestDates::decodeDate(value.required("date"));
}

ReleaseStoreLock::ReleaseStoreLock(const fs::path& directory) {
    // Checked before the folder is made and locked; otherwise the lock file would be created
    // wherever a link leads.
    ReleaseReferenceStore::rejectLink(directory);
    // Taking the lock creates the store, which is why references looks for the folder before it
    // locks.
    fs::create_directories(directory);
    descriptor_ = CaptureSnapshotAccess::acquire(directory / ".lock", LOCK_EX | LOCK_NB);
}

ReleaseStoreLock::~ReleaseStoreLock() { CaptureSnapshotAccess::release(descriptor_); }

ReleaseReferenceStore::ReleaseReferenceStore(ProjectBundle bundle_) : bundle(std::move(bundle_)) {}

fs::path ReleaseReferenceStore::directory() const { return bundle.root / "releases"; }

bool ReleaseReferenceStore::validID(std::string_view text) {
    // Comparing with the text written back allows one spelling only: lower case, with dashes and
    // without braces. An id therefore has no slash or dot and can serve as a folder name, and the
    // null UUID is refused.
    const QString given = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QUuid uuid = QUuid::fromString(given);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == given;
}

// Comparison tokens include a digest of a record written this way, so write options that give
// other bytes would make stored reviews lapse.
QByteArray ReleaseReferenceStore::encode(const json::Node& node) { return json::write(node, recordWriteOptions); }

std::string ReleaseReferenceStore::digest(const QByteArray& bytes) { return sha256Hex(bytes); }

void ReleaseReferenceStore::rejectLink(const fs::path& url) {
    std::error_code error;
    // Looks at the entry itself. A path that is missing or can't be read passes here and is left
    // to the caller's next step.
    const fs::file_status status = fs::symlink_status(url, error);
    if (!error && fs::is_symlink(status)) refuse(std::string(linkSentence) + url.string());
}

// Answers the full path only when the relative path stays below the base, no link lies on the way
// and a regular file is at its end. With Base::noLink the base itself may not be a link either;
// the output folder is passed as Base::mayLink, since a project may keep it behind one.
fs::path ReleaseReferenceStore::regularFileBelow(const fs::path& base, std::string_view relative, Base kind) {
    if (!staysBelow(relative)) refuse("Unsafe release/capture path: " + std::string(relative));
    if (kind == Base::noLink) rejectLink(base);
    const PathBelow checked = checkPathBelow(base, relative);
    if (!checked) refuse(std::string(linkSentence) + checked.link.value_or(checked.path).string());
    std::error_code error;
    // The status is that of the entry itself, so a folder, a link or a missing file is refused
    // before anything is read.
    if (!fs::is_regular_file(fs::symlink_status(checked.path, error)) || error) {
        refuse("Missing or unreadable regular image or metadata file: " + checked.path.string() +
               ". Restore the file and refresh the comparison.");
    }
    return checked.path;
}

std::map<std::string, CellRecord> ReleaseReferenceStore::currentRecords(const std::string& set) const {
    // The name becomes one folder below the output root, so it must be a set of the project and
    // hold no slash.
    if (!bundle.project.sets.contains(set) || !staysBelow(set) || set.find('/') != std::string::npos) {
        refuse("Invalid or missing capture set: " + set);
    }
    const fs::path outputRoot = bundle.outputRoot();
    const fs::path file = RunManifest::file(outputRoot, set);
    // Stands in when the set was never captured: the answer is then an empty map, not a refusal.
    RunManifest manifest = RunManifest::make(set, ManifestDates::now());
    if (entryExists(file)) regularFileBelow(outputRoot, set + "/" + std::string(RunManifest::fileName), Base::mayLink);
    // The journal alone is reason enough to load, as the manifest file can be absent while its
    // journal is there.
    if (entryExists(file) || entryExists(RunManifest::journalOf(file))) manifest = RunManifest::load(file, set);
    std::map<std::string, CellRecord> records;
    bool consistent = manifest.schemaVersion == 1 && manifest.set == set;
    // The insertion comes before the "&&" so that it runs for each record; a repeated id isn't
    // inserted and marks the manifest as inconsistent.
    for (const CellRecord& record : manifest.cells)
        consistent = records.emplace(record.id, record).second && consistent;
    if (!consistent) refuse("The capture manifest is inconsistent. Capture this set again before reviewing.");
    return records;
}

ReleaseReferenceStore::Capture ReleaseReferenceStore::image(const CellRecord& record) const {
    const CellRecord::Output* shot = record.screenshot();
    // A record of another app may remain in the output folder after the project's bundle ID
    // changed; its image must not pass as this app's.
    if (record.app.bundleId != bundle.project.app.bundleID || !shot) {
        refuse("The capture has no screenshot for this app. Capture it again.");
    }
    Capture capture{regularFileBelow(bundle.outputRoot(), shot->path, Base::mayLink), {}};
    const fs::path& file = capture.file;
    // Read once: the checks below, the digest and the copy in a reference all use these same
    // bytes, so a file replaced meanwhile can't slip in between.
    capture.bytes = readWholeFile(file);
    if (!capture.bytes.startsWith(QByteArray::fromHex("89504E470D0A1A0A"))) {
        refuse("The capture is not a PNG: " + file.string());
    }
    const QImage decoded = Images::decode(capture.bytes, file);
    // The record and the image must describe the same capture; a size that differs means one of
    // them was replaced without the other.
    if (decoded.width() != shot->width || decoded.height() != shot->height) {
        refuse("The capture's recorded size differs from its image: " + file.string() + ". Capture it again.");
    }
    return capture;
}

ReleaseReference ReleaseReferenceStore::save(const std::string& set, const std::string& name) const {
    const std::optional<std::string> saved = releaseName(name);
    // The name is settled before any lock is taken or folder made, so a bad one leaves nothing
    // behind.
    if (!saved) refuse("Use a release name of 1\u2013100 characters, without control characters.");
    // The releases folder is made on the way: never in a project folder that went.
    ProjectFolderGone::require(bundle.root);
    return locked([&] {
        const fs::path outputRoot = bundle.outputRoot();
        // An active run is refused first with a message of its own; the snapshot lock then stays
        // held until the lambda ends, through the copying and the move.
        if (RunLease::isHeld(set, outputRoot)) refuse(std::string(activeRun));
        const SnapshotHold snapshot(set, outputRoot);
        const std::vector<Cell> cells = distinctCells(bundle.project, set);
        if (cells.empty()) refuse("This capture set has no screens.");
        const std::map<std::string, CellRecord> records = currentRecords(set);

        sweepAbandonedSaves(directory());
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        // Staged in the store folder itself, so the final step is a move between neighbours. The
        // prefix makes the name an invalid id, so a listing passes over it.
        const fs::path staging = directory() / (std::string(savingPrefix) + id);
        fs::create_directories(staging / "images");
        // Removes the staging folder when a refusal, a failed write or a cancellation ends the
        // save. After a successful move nothing is left under that name and this does nothing.
        struct Cleanup {
            fs::path folder;
            ~Cleanup() {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } cleanup{staging};

        ReleaseReference reference{1, id, *saved, set, bundle.project.app.bundleID, {}, {}};
        // Sized up front so each index fills its own slot. The entries keep the order of the cells
        // whatever order the work finishes in, and the vector never grows under it.
        reference.entries.resize(cells.size());
        forEachIndex(cells.size(), cancellation, [&](std::size_t n) {
            const Cell& cell = cells[n];
            const auto found = records.find(cell.id());
            // The record is found by the cell's id but must also agree in the release key, because
            // later comparisons go by that key. One screen without a successful capture refuses
            // the whole save.
            if (found == records.end() || found->second.status != CellRecord::Status::captured ||
                !(ReleaseCaptureKey::of(found->second) == ReleaseCaptureKey::of(cell))) {
                refuse("Capture " + keyText(ReleaseCaptureKey::of(cell)) + " successfully before saving a reference.");
            }
            const QByteArray bytes = image(found->second).bytes;
            // Numbered from 1 by the cell's place: index 0 becomes "images/1.png". Names of frames
            // or devices never reach the file system here.
            const std::string file = "images/" + std::to_string(n + 1) + ".png";
            writeAtomically(staging / file, bytes);
            reference.entries[n] = {found->second, file, digest(bytes)};
        });
        // Set only now, so the date is that of the finished images and not of the start.
        reference.createdAt = ManifestDates::now();
        writeAtomically(staging / "reference.json", encode(veltrix::encode(reference)));
        // The last point at which a cancelled save leaves nothing; the move that follows completes
        // it.
        cancellation.check();
        // The reference appears under its id in one step, with all its images and metadata already
        // written.
        ExportWriter::moveItem(staging, directory() / id);
        return reference;
    });
}

std::vector<ReleaseReference> ReleaseReferenceStore::references(const std::optional<std::string>& set) const {
    // Asking for a list must not create the folder, which taking the lock would do.
    if (!entryExists(directory())) return {};
    return locked([&] {
        sweepAbandonedSaves(directory());
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory())) {
            names.push_back(entry.path().filename().string());
        }
        std::vector<ReleaseReference> out;
        for (const std::string& name : names) {
            // Passes over the lock file, the review files and whatever else isn't named by an id.
            if (!validID(name)) continue;
            // Reads metadata without opening images, which keeps a listing cheap. A reference that
            // load refuses ends the whole listing with its message.
            ReleaseReference reference = load(name, false);
            if (reference.bundleID != bundle.project.app.bundleID || (set && reference.set != *set)) continue;
            out.push_back(std::move(reference));
        }
        // Newest first; references with equal dates stay in the order the directory gave them.
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
        return out;
    });
}

// Checks the id, the metadata and, when asked, each image's bytes and size; a reference is
// answered only if all of it holds. It takes no store lock itself, so callers that hold it can use
// it freely.
ReleaseReference ReleaseReferenceStore::load(const std::string& id, bool checksImages) const {
    if (!validID(id)) refuse("Invalid release reference ID.");
    const fs::path file = regularFileBelow(directory(), id + "/reference.json");
    ReleaseReference reference;
    try {
        veltrix::decode(json::Value::parse(readWholeFile(file)), reference);
    } catch (const json::DecodingError& error) {
        refuse(metadataFailure(file, error));
    } catch (const RecordFileError& error) {
        refuse(metadataFailure(file, error));
    }
    std::set<std::string> keys;
    // The id inside must match the folder's name, so a folder copied under another id is refused.
    bool consistent = reference.schemaVersion == 1 && reference.id == id && !reference.entries.empty();
    for (const auto& entry : reference.entries)
        consistent = keys.insert(ReleaseCaptureKey::of(entry.record).id()).second && consistent;
    if (!consistent) refuse("Release reference " + id + " is inconsistent. Its saved files have been kept.");

    const fs::path folder = directory() / id;
    forEachIndex(reference.entries.size(), cancellation, [&](std::size_t n) {
        const auto& entry = reference.entries[n];
        const std::string& path = entry.file;
        // These checks run even for a listing: the file must be a PNG path under "images/" that
        // stays below the reference's folder, such as "images/3.png", since comparison builds a
        // path from it.
        if (entry.record.status != CellRecord::Status::captured || entry.record.app.bundleId != reference.bundleID ||
            path.rfind("images/", 0) != 0 || path.size() < 4 || path.substr(path.size() - 4) != ".png" ||
            !staysBelow(path)) {
            refuse("Invalid reference image metadata.");
        }
        if (!checksImages) return;
        const fs::path saved = regularFileBelow(folder, path);
        const QByteArray bytes = readWholeFile(saved);
        // The digest comes before the size, so a changed file is reported as changed and not as an
        // image of the wrong size.
        if (digest(bytes) != entry.sha256) {
            refuse("The saved reference image changed: " + saved.string() +
                   ". Restore the original reference before reviewing.");
        }
        const CellRecord::Output* shot = entry.record.screenshot();
        const std::optional<PixelSize> size = Images::pixelSizeOf(bytes);
        if (!shot || !size || size->width != shot->width || size->height != shot->height) {
            refuse("Invalid saved reference image size: " + saved.string());
        }
    });
    return reference;
}

std::vector<ReleaseComparison> ReleaseReferenceStore::compare(const std::string& id,
                                                              const std::optional<std::string>& toSet) const {
    // Only adds the lock; setReviewed already holds it and calls comparison directly, as it would
    // otherwise ask for the lock twice.
    return locked([&] { return comparison(id, toSet); });
}

namespace {

// The reference's captures the set no longer has, after the set's own, by
// device, locale, appearance and frame.
std::vector<ReleaseCaptureKey> removedKeys(const ReleaseReference& reference,
                                           const std::map<std::string, const Cell*>& cellsByKey) {
    std::vector<ReleaseCaptureKey> gone;
    for (const auto& entry : reference.entries) {
        const ReleaseCaptureKey key = ReleaseCaptureKey::of(entry.record);
        if (!cellsByKey.contains(key.id())) gone.push_back(key);
    }
    std::stable_sort(gone.begin(), gone.end(), [](const ReleaseCaptureKey& a, const ReleaseCaptureKey& b) {
        // The first field that differs decides: with the same device and locale, the appearance is
        // compared next and the frame last.
        for (const auto& [x, y] : {std::pair{a.device, b.device}, std::pair{a.locale, b.locale},
                                   std::pair{std::string(rawValue(a.appearance)), std::string(rawValue(b.appearance))},
                                   std::pair{a.frame, b.frame}}) {
            if (const int order = compareText(x, y); order != 0) return order < 0;
        }
        return false;
    });
    return gone;
}

}  // namespace

std::vector<ReleaseComparison> ReleaseReferenceStore::comparison(const std::string& id,
                                                                 const std::optional<std::string>& toSet) const {
    // Images are checked in full, because an identical verdict rests on the saved digests alone.
    const ReleaseReference reference = load(id, true);
    if (reference.bundleID != bundle.project.app.bundleID) refuse("This reference belongs to another app.");
    // Without a set, the one the reference was saved from is used; naming another compares that
    // set's captures with the same reference.
    const std::string set = toSet.value_or(reference.set);
    const std::vector<Cell> cells = distinctCells(bundle.project, set);
    const fs::path outputRoot = bundle.outputRoot();
    if (RunLease::isHeld(set, outputRoot)) refuse(std::string(activeRun));
    const SnapshotHold snapshot(set, outputRoot);
    const std::map<std::string, CellRecord> records = currentRecords(set);
    const Reviews decisions = reviews(id);

    // Both maps point into reference.entries and cells, so neither vector may change until the
    // rows are done.
    std::map<std::string, const ReleaseReference::Entry*> entries;
    for (const auto& entry : reference.entries) entries[ReleaseCaptureKey::of(entry.record).id()] = &entry;
    std::map<std::string, const Cell*> cellsByKey;
    std::vector<ReleaseCaptureKey> keys;
    for (const Cell& cell : cells) {
        keys.push_back(ReleaseCaptureKey::of(cell));
        cellsByKey[keys.back().id()] = &cell;
    }
    // The set's own screens come first in their order, followed by those found only in the
    // reference.
    for (const ReleaseCaptureKey& key : removedKeys(reference, cellsByKey)) keys.push_back(key);

    // Part of each row's token, so a change to the encoded project makes all reviews of this
    // reference lapse, even where no image changed.
    const std::string projectDigest = digest(bundle.project.encoded());
    std::vector<ReleaseComparison> out(keys.size());
    forEachIndex(keys.size(), cancellation, [&](std::size_t n) {
        const ReleaseCaptureKey& key = keys[n];
        // Each index writes only its own row, and the maps are only read, so the rows need no lock
        // among them.
        ReleaseComparison& row = out[n];
        row.key = key;
        const auto entry = entries.find(key.id());
        const ReleaseReference::Entry* saved = entry == entries.end() ? nullptr : entry->second;
        if (saved) {
            row.referenceImage = directory() / id / saved->file;
            row.referenceApp = saved->record.app;
        }
        const auto cell = cellsByKey.find(key.id());
        const CellRecord* record = nullptr;
        std::string current;
        // No cell has this key any more, so the capture isn't looked at and the fixed word takes
        // the place of an image digest in the token.
        if (cell == cellsByKey.end()) {
            row.change = ReleaseComparison::Change::removed;
            current = "removed";
        } else {
            // Stays null when the screen was never captured; weighCurrent turns that into a
            // problem on the row.
            if (const auto found = records.find(cell->second->id()); found != records.end()) record = &found->second;
            if (record) row.currentApp = record->app;
            current = weighCurrent(row, record, key, saved);
        }
        const std::string recordDigest = record ? digest(encode(veltrix::encode(*record))) : "none";
        // Each part is something a reviewer relied on. A new capture with the same pixels but a
        // different record changes recordDigest and so the token; a screen new to the set has
        // "none" for the saved digest.
        const std::string text = id + "\n" + set + "\n" + key.id() + "\n" + (saved ? saved->sha256 : "none") + "\n" +
                                 current + "\n" + recordDigest + "\n" + projectDigest;
        row.token = digest(QByteArray::fromStdString(text));
        // A decision with an older token stays in the file but doesn't count, so the row shows as
        // not reviewed.
        if (const auto decision = decisions.entries.find(key.id());
            decision != decisions.entries.end() && decision->second.token == row.token) {
            row.reviewedAt = decision->second.date;
        }
    });
    return out;
}

// Judges one screen's current capture and answers the digest of its bytes, or "unavailable".
// Failures end up on the row instead of being thrown, so one damaged capture doesn't cost the user
// the rest of the comparison.
std::string ReleaseReferenceStore::weighCurrent(ReleaseComparison& row, const CellRecord* record,
                                                const ReleaseCaptureKey& key,
                                                const ReleaseReference::Entry* saved) const {
    std::string current;
    try {
        if (!record || record->status != CellRecord::Status::captured || !(ReleaseCaptureKey::of(*record) == key)) {
            // Thrown inside the try on purpose: the handler below turns it into the row's problem.
            // The capture's own error is preferred to the general sentence.
            refuse(record && record->error ? *record->error
                                           : "No successful current capture. Capture this screen again.");
        }
        const Capture capture = image(*record);
        current = digest(capture.bytes);
        row.currentImage = capture.file;
        // Without a saved entry the screen is added; otherwise equal digests mean identical and
        // different ones changed. Bytes are compared, not pixels, so the same picture encoded
        // differently counts as changed.
        row.change = !saved                     ? ReleaseComparison::Change::added
                     : saved->sha256 == current ? ReleaseComparison::Change::identical
                                                : ReleaseComparison::Change::changed;
    } catch (const Cancelled&) {
        // Must come before the general handlers, or a cancelled comparison could end as a row with
        // a problem.
        throw;
    } catch (const ReleaseReviewError& error) {
        row.problem = error.message();
    } catch (const VeltrixError&) {
        // A fixed sentence stands in for this error's own text.
        row.problem = "The operation couldn\u2019t be completed.";
    } catch (const std::exception& error) {
        row.problem = error.what();
    }
    if (row.problem) {
        // Overrides whatever was set before the failure, so a row with a problem has no current
        // image and can't be reviewed.
        row.change = ReleaseComparison::Change::unavailable;
        row.currentImage.reset();
        current = "unavailable";
    }
    return current;
}

ReleaseReferenceStore::Reviews ReleaseReferenceStore::reviews(const std::string& id) const {
    // No review file is the normal state before the first decision, so it gives an empty set of
    // entries and not a refusal.
    Reviews reviews{1, id, {}};
    if (!entryExists(directory() / (id + ".review.json"))) return reviews;
    const fs::path file = regularFileBelow(directory(), id + ".review.json");
    try {
        const json::Value value = json::Value::parse(readWholeFile(file));
        reviews.schemaVersion = value.required("schemaVersion").integer();
        reviews.referenceID = value.required("referenceID").string();
        reviews.entries = json::decodeMap<Reviews::Decision>(value.required("entries"));
    } catch (const json::DecodingError& error) {
        refuse(metadataFailure(file, error));
    } catch (const RecordFileError& error) {
        refuse(metadataFailure(file, error));
    }
    // The reference's id is stored inside as well, so a review file renamed to fit another
    // reference is refused.
    if (reviews.schemaVersion != 1 || reviews.referenceID != id)
        refuse("Unsupported or mismatched release review file.");
    return reviews;
}

void ReleaseReferenceStore::setReviewed(bool reviewed, const std::string& referenceID, const std::string& keyID,
                                        const std::string& token, const std::optional<std::string>& set) const {
    locked([&] {
        // The comparison is made again under the store lock, so the caller's token is held against
        // the captures as they are now and not as they were when shown.
        const std::vector<ReleaseComparison> rows = comparison(referenceID, set);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == keyID; });
        // Refused when the screen is gone from the rows, when something in its token changed since
        // it was inspected, or when its capture is unavailable. Taking a review back needs a
        // current token too.
        if (row == rows.end() || row->token != token || !row->canReview()) refuse(std::string(cannotReview));
        // Starts from the stored decisions, so those of the other screens are kept when the file
        // is written again.
        Reviews decisions = reviews(referenceID);
        if (reviewed) {
            // Replaces an earlier decision on this screen, including one whose token had lapsed.
            decisions.entries[keyID] = {token, ManifestDates::now()};
        } else {
            // Erasing a decision that was never made changes nothing, and the file is still
            // written.
            decisions.entries.erase(keyID);
        }
        // The whole file is replaced in one write, next to the reference's folder and not in it,
        // so the saved reference itself stays untouched.
        writeAtomically(directory() / (referenceID + ".review.json"), encode(encodeReviews(decisions)));
    });
}

}  // namespace veltrix
