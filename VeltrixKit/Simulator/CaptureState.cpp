#include "VeltrixKit/Simulator/CaptureState.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ReadableFile.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

int renameOrError(const fs::path& from, const fs::path& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error ? error : EIO, std::generic_category(), what);
}

// Identifiers read from state.json or the simulator tool become folder names only when safe.
void requireFolderName(const fs::path& stateFolder, const std::string& identifier) {
    if (!isPathSafe(identifier))
        throw VeltrixError::invalidProject(
            {"Capture state " + stateFolder.string() + ": \"" + identifier + "\" can't be used as a folder name."});
}

// A save replaces the folder whole: only a state, an empty folder or nothing may be there.
void requireReplaceable(const fs::path& stateFolder) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(stateFolder, error))) return;
    if (fs::is_directory(fs::status(stateFolder, error))) {
        if (fs::exists(fs::symlink_status(stateFolder / CaptureStateStore::metadataFileName, error))) return;
        if (fs::is_empty(stateFolder, error) && !error) return;
    }
    throw NotACaptureState(stateFolder);
}

// A folder held without waiting and without following a link; unheld when
// it isn't there, isn't a folder or another holds it.
FolderLock tryHoldFolder(const fs::path& folder, FolderLock::Mode mode) {
    return FolderLock(folder, mode, FolderLock::Link::refuse);
}

// In a staging folder that holds the previous state after a failed swap.
constexpr const char* keptMark = ".lumeno-kept";

// What a save of `state` stages in: ".<state>.saving-<UUID>" beside it.
std::string stagingPrefix(const fs::path& stateFolder) { return "." + stateFolder.filename().string() + ".saving-"; }

// A save holds its staging folder for as long as it lives, so one that no
// process holds was left by a save that was killed: it goes. Only while
// nothing else works in the states folder (no save is between making its
// staging folder and holding it, no restore reads), else the next save sweeps.
void sweepDeadStaging(const fs::path& stateFolder) {
    const fs::path parent = stateFolder.parent_path();
    const FolderLock alone = tryHoldFolder(parent, FolderLock::Mode::exclusive);
    if (!alone.held()) return;
    const std::string prefix = stagingPrefix(stateFolder);
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        const FolderLock dead = tryHoldFolder(it->path(), FolderLock::Mode::exclusive);
        std::error_code unmarked;
        if (dead.held() && !fs::exists(fs::symlink_status(it->path() / keptMark, unmarked))) removeQuietly(it->path());
    }
}

QDateTime wholeSeconds(const QDateTime& time) {
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), QTimeZone::utc());
}

}  // namespace

void decode(const json::Value& value, CaptureStateMetadata& metadata) {
    metadata.bundleId = value.required("bundleId").string();
    auto created = value.required("createdAt");
    QDateTime date = QDateTime::fromString(created.qstring(), Qt::ISODate);
    if (!date.isValid())
        created.fail(json::DecodingError::Kind::DataCorrupted, "Expected date string to be ISO8601-formatted.");
    metadata.createdAt = date.toUTC();
    metadata.simulator = value.required("simulator").string();
    metadata.runtime = value.required("runtime").string();
    metadata.appVersion.reset();
    metadata.appBuild.reset();
    if (auto v = value.optional("appVersion")) metadata.appVersion = v->string();
    if (auto v = value.optional("appBuild")) metadata.appBuild = v->string();
    metadata.groups.clear();
    for (const auto& group : value.required("groups").array()) metadata.groups.push_back(group.string());
}

json::Node encode(const CaptureStateMetadata& metadata) {
    json::Node node = json::Node::object();
    node.set("bundleId", metadata.bundleId);
    node.set("createdAt", metadata.createdAt.toUTC().toString(Qt::ISODate));
    node.set("simulator", metadata.simulator);
    node.set("runtime", metadata.runtime);
    if (metadata.appVersion) node.set("appVersion", *metadata.appVersion);
    if (metadata.appBuild) node.set("appBuild", *metadata.appBuild);
    json::Node groups = json::Node::array();
    for (const auto& group : metadata.groups) groups.push(group);
    node.set("groups", groups);
    return node;
}

QByteArray encodedStateFile(const CaptureStateMetadata& metadata) {
    return json::write(
        encode(metadata),
        json::WriteOptions{.pretty = true, .sortKeys = true, .escapeSlashes = true, .trailingNewline = false});
}

StrandedContainers::StrandedContainers(std::vector<std::string> paths)
    : paths_(std::move(paths)), what_("Data was kept in: " + text::joined(paths_, ", ")) {}

FolderMoves FolderMoves::system() {
    return FolderMoves{
        [](const fs::path& a, const fs::path& b) {
            return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
        },
        renameOrError,
    };
}

CaptureStateStore::CaptureStateStore(Simctl simctl)
    : simctl(std::move(simctl)), exchange([](const fs::path& a, const fs::path& b) { exchangeFolders(a, b); }) {}

void CaptureStateStore::exchangeFolders(const fs::path& a, const fs::path& b, const FolderMoves& moves) {
    int error = moves.exchange(a, b);
    if (error == 0) return;
    if (error != ENOTSUP && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        throwErrno(error, "Couldn't exchange " + a.string() + " and " + b.string());

    // No atomic exchange here: three moves through a hidden sibling.
    fs::path temporary = a.parent_path() / (".lumeno-swap-" + freshUUID());
    if (int first = moves.move(b, temporary)) throwErrno(first, "Couldn't move " + b.string());
    if (int second = moves.move(a, b)) {
        if (moves.move(temporary, b) != 0) throw StrandedContainers({temporary.string()});
        throwErrno(second, "Couldn't move " + a.string());
    }
    if (int third = moves.move(temporary, a)) {
        moves.move(b, a);
        // B's own contents are only under the hidden name now; say where rather than report them put back.
        if (moves.move(temporary, b) != 0) throw StrandedContainers({temporary.string()});
        throwErrno(third, "Couldn't move " + temporary.string());
    }
}

FolderLock CaptureStateStore::hold(const fs::path& folder, FolderLock::Mode mode, const Cancellation& cancellation,
                                   const std::function<void()>& waiting) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw VeltrixError::stateNotFound(folder.string());
    // Any refusal but another's hold lets the save or restore go on unheld.
    return FolderLock::waited(fd, mode, cancellation, waiting);
}

void CaptureStateStore::swap(const std::vector<std::pair<fs::path, fs::path>>& pairs) const {
    struct Done {
        const std::pair<fs::path, fs::path>* pair;
        bool exchanged;
    };
    std::vector<Done> done;
    std::exception_ptr failure;
    std::vector<std::string> stranded;
    for (const auto& pair : pairs) {
        try {
            std::error_code ignored;
            if (fs::exists(fs::symlink_status(pair.second, ignored))) {
                exchange(pair.first, pair.second);
                done.push_back({&pair, true});
            } else {
                if (int error = renameOrError(pair.first, pair.second))
                    throwErrno(error, "Couldn't move " + pair.first.string());
                done.push_back({&pair, false});
            }
        } catch (const StrandedContainers& error) {
            stranded = error.paths();
            failure = std::current_exception();
            break;
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (!failure) {
        for (const auto& d : done)
            if (d.exchanged) removeQuietly(d.pair->first);
        return;
    }
    std::vector<std::string> kept;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const auto& [staged, live] = *it->pair;
        try {
            if (it->exchanged) {
                exchange(staged, live);
            } else if (int error = renameOrError(live, staged)) {
                throwErrno(error, "Couldn't move " + live.string());
            }
        } catch (...) {
            fs::path aside = staged.parent_path() / (".lumeno-kept-" + freshUUID());
            kept.push_back(renameOrError(staged, aside) == 0 ? aside.string() : staged.string());
        }
    }
    kept.insert(kept.end(), stranded.begin(), stranded.end());
    if (!kept.empty()) throw StrandedContainers(kept);
    std::rethrow_exception(failure);
}

void CaptureStateStore::copy(const std::string& from, const std::string& to, const Cancellation& cancellation) const {
    simctl.runner().checked("/usr/bin/ditto", {from, to}, {}, cancellation);
}

CaptureStateMetadata CaptureStateStore::metadata(const fs::path& stateFolder) {
    fs::path file = stateFolder / metadataFileName;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) throw VeltrixError::stateNotFound(stateFolder.string());
    // Read as record files are: a link, a FIFO or a device is refused, never waited on.
    ReadableFile in(file, ReadableFile::Links::refuse);
    QByteArray bytes;
    if (!in.isOpen() || !in.readAll(bytes))
        throw std::runtime_error("Couldn't read " + file.string() + ": " + ReadableFile::reason(in.error()) + ".");
    CaptureStateMetadata metadata;
    decode(json::Value::parse(bytes), metadata);
    return metadata;
}

std::vector<std::string> CaptureStateStore::warnings(const CaptureStateMetadata& metadata,
                                                     const SimulatorDevice& device, const QDateTime& now) {
    std::vector<std::string> out;
    if (metadata.runtime != device.runtime)
        out.push_back("state was saved on " + metadata.runtime + ", restoring onto " + device.runtime +
                      "; containers don't always carry across iOS versions");
    qint64 days = metadata.createdAt.msecsTo(now) / 1000 / 86400;
    if (days > staleAfterDays)
        out.push_back("state is " + std::to_string(days) +
                      " days old; relative dates in it (\"tomorrow\", \"in 2 hours\") may be stale");
    return out;
}

CaptureStateMetadata CaptureStateStore::save(const std::string& bundleID, const SimulatorDevice& device,
                                             const fs::path& stateFolder, bool confirmedDemoData,
                                             const Cancellation& cancellation) const {
    if (!confirmedDemoData) throw VeltrixError::demoDataNotConfirmed();
    requireReplaceable(stateFolder);
    simctl.stop(device.udid, bundleID, cancellation);
    std::string data = simctl.appContainer(device.udid, bundleID, "data", cancellation);
    auto groups = simctl.groupContainers(device.udid, bundleID, cancellation);
    InstalledApp installed = simctl.installedVersion(device.udid, bundleID, cancellation);
    for (const auto& [group, path] : groups) requireFolderName(stateFolder, group);

    fs::path parent = stateFolder.parent_path();
    fs::path staging = parent / (stagingPrefix(stateFolder) + freshUUID());
    fs::create_directories(parent);
    sweepDeadStaging(stateFolder);
    // Made and held while the states folder is held shared, so no sweep sees it unheld.
    FolderLock ownStaging;
    {
        const FolderLock making = hold(parent, FolderLock::Mode::shared, cancellation, waitingForHold);
        fs::create_directory(staging);
        ownStaging = tryHoldFolder(staging, FolderLock::Mode::exclusive);
    }
    try {
        copy(data, (staging / "data").string(), cancellation);
        if (!groups.empty()) fs::create_directory(staging / "groups");
        CaptureStateMetadata metadata{bundleID,
                                      wholeSeconds(QDateTime::currentDateTimeUtc()),
                                      device.name,
                                      device.runtime,
                                      installed.version,
                                      installed.build,
                                      {}};
        for (const auto& [group, path] : groups) {
            copy(path, (staging / "groups" / group).string(), cancellation);
            metadata.groups.push_back(group);
        }
        QByteArray bytes = encodedStateFile(metadata);
        {
            std::ofstream out(staging / metadataFileName, std::ios::binary | std::ios::trunc);
            out.write(bytes.constData(), bytes.size());
            out.close();
            if (!out) throwErrno(EIO, "Couldn't write " + (staging / metadataFileName).string());
        }
        const FolderLock held = hold(parent, FolderLock::Mode::exclusive, cancellation, waitingForHold);
        cancellation.check();
        requireReplaceable(stateFolder);  // it may have changed while the copies were made
        swap({{staging, stateFolder}});
        return metadata;
    } catch (const StrandedContainers& stranded) {
        // The previous state is under the staging name then; keep it, marked
        // so that no later save sweeps it as a dead staging folder.
        const auto& kept = stranded.paths();
        if (std::find(kept.begin(), kept.end(), staging.string()) == kept.end())
            removeQuietly(staging);
        else
            std::ofstream(staging / keptMark);
        throw;
    } catch (...) {
        removeQuietly(staging);
        throw;
    }
}

std::vector<std::string> CaptureStateStore::restore(const std::string& bundleID, const SimulatorDevice& device,
                                                    const fs::path& stateFolder, const QDateTime& now,
                                                    const Cancellation& cancellation) const {
    const FolderLock stateHold =
        hold(stateFolder.parent_path(), FolderLock::Mode::shared, cancellation, waitingForHold);
    CaptureStateMetadata state = metadata(stateFolder);
    if (state.bundleId != bundleID)
        throw VeltrixError::invalidProject(
            {"state at " + stateFolder.string() + " is for " + state.bundleId + ", not " + bundleID});
    requireFolderName(stateFolder, bundleID);
    for (const auto& group : state.groups) requireFolderName(stateFolder, group);

    std::vector<std::string> missing;
    std::error_code error;
    if (!fs::is_directory(stateFolder / "data", error)) missing.push_back("data");
    for (const auto& group : state.groups)
        if (!fs::is_directory(stateFolder / "groups" / group, error)) missing.push_back("app group " + group);
    if (!missing.empty())
        throw VeltrixError::invalidProject(
            {"state at " + stateFolder.string() + " is incomplete: no " + text::joined(missing, ", ")});

    std::vector<std::string> warned = warnings(state, device, now);
    simctl.stop(device.udid, bundleID, cancellation);
    std::string dataContainer = simctl.appContainer(device.udid, bundleID, "data", cancellation);
    auto groupContainers = simctl.groupContainers(device.udid, bundleID, cancellation);

    std::vector<std::pair<fs::path, std::string>> sources{{stateFolder / "data", dataContainer}};
    for (const auto& group : state.groups) {
        auto found = groupContainers.find(group);
        if (found == groupContainers.end()) {
            warned.push_back("app group " + group + " is in the state but not in the installed app; skipped");
            continue;
        }
        sources.push_back({stateFolder / "groups" / group, found->second});
    }

    std::vector<fs::path> parents;
    for (const auto& [source, live] : sources) {
        fs::path parent = fs::path(live).parent_path();
        if (!parent.empty() && std::find(parents.begin(), parents.end(), parent) == parents.end())
            parents.push_back(parent);
    }
    std::vector<FolderLock> containerLocks;
    for (const auto& parent : parents) {
        FolderLock lock(parent);
        if (lock.busy()) {
            throw VeltrixError::invalidProject(
                {"Another restore is running on " + device.name + "; try again when it's finished."});
        }
        containerLocks.push_back(std::move(lock));
    }

    // A copy is made under the copying name and takes the other only once
    // every copy is whole, just before the swap; after the swap that name
    // holds the app's own data. Restores onto these containers hold their
    // locks, so a copying folder seen now is a dead restore's part-copy.
    const std::string leftoverPrefix = ".lumeno-restore-" + bundleID + "-";
    const std::string copyingPrefix = ".lumeno-restoring-" + bundleID + "-";
    for (const auto& parent : parents) {
        std::vector<std::string> names;
        for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (name.starts_with(copyingPrefix)) {
                removeQuietly(parent / name);
            } else if (name.starts_with(leftoverPrefix)) {
                warned.push_back("An interrupted restore left " + (parent / name).string() +
                                 "; it's kept in case it holds the app's own data.");
            }
        }
    }

    std::vector<std::pair<fs::path, fs::path>> staged;
    try {
        for (const auto& [source, live] : sources) {
            if (live.empty()) throw VeltrixError::invalidProject({bundleID + " has no container to restore into"});
            const std::string uuid = freshUUID();
            const fs::path parent = fs::path(live).parent_path();
            staged.push_back({parent / (copyingPrefix + uuid), fs::path(live)});
            copy(source.string(), staged.back().first.string(), cancellation);
        }
        cancellation.check();
        for (auto& [copyPath, live] : staged) {
            const fs::path ready =
                copyPath.parent_path() / (leftoverPrefix + copyPath.filename().string().substr(copyingPrefix.size()));
            if (const int failed = renameOrError(copyPath, ready))
                throwErrno(failed, "Couldn't move " + copyPath.string());
            copyPath = ready;
        }
        try {
            swap(staged);
        } catch (const StrandedContainers& stranded) {
            for (const auto& path : stranded.paths())
                std::erase_if(staged, [&](const auto& pair) { return pair.first == fs::path(path); });
            throw VeltrixError::invalidProject(
                {"Restoring failed, and the app's own data couldn't be put back. It's safe in: " +
                 text::joined(stranded.paths(), ", ")});
        }
    } catch (...) {
        for (const auto& pair : staged) removeQuietly(pair.first);
        throw;
    }
    for (const auto& pair : staged) removeQuietly(pair.first);
    return warned;
}

}  // namespace veltrix
