/*
 * Translates between the names captures carry on disk and the names now shown in the editors, and
 * carries the pending renames out. Until they are applied, presenting rewrites a record in memory
 * so that it reads under the current names. Applying moves sets first, then frames inside the
 * already renamed sets, and last the state, profile and flow names kept within records. The maps
 * are keyed by current name, so going from a saved name means searching the values or inverting
 * the map.
 */
#include "VeltrixKit/Records/PendingRenames.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Records/RenameCaptures.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QString>

#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Saved name to current name.
PendingRenames::NameMap inverted(const PendingRenames::NameMap& map) {
    PendingRenames::NameMap out;
    // If two current names share a saved name, emplace keeps the first in key order, the same one
    // currentOf finds.
    for (const auto& [current, saved] : map) out.emplace(saved, current);
    return out;
}

// The entry whose saved name is `saved`, as its current name.
std::optional<std::string> currentOf(const PendingRenames::NameMap& map, const std::string& saved) {
    for (const auto& [current, name] : map) {
        if (name == saved) return current;
    }
    return std::nullopt;
}

// Whether some entry's new name is another entry's old one (a swap, a cycle
// or a chain; letter case aside, as a disk may ignore it), so that the
// renames must pass through hidden names.
bool crosses(const PendingRenames::NameMap& map) {
    std::map<std::string, std::string> savedBy;  // lower-cased saved name to current name
    for (const auto& [current, saved] : map) savedBy.emplace(text::lowered(saved), current);
    for (const auto& [current, saved] : map) {
        // For a swap of A and B, current A finds saved A, which belongs to current B, so the names
        // cross. A rename from "home" to "Home" finds only its own entry and can go straight.
        auto found = savedBy.find(text::lowered(current));
        if (found != savedBy.end() && found->second != current) return true;
    }
    return false;
}

void toCurrentName(std::optional<std::string>& name, const PendingRenames::NameMap& map) {
    if (!name) return;
    if (std::optional<std::string> current = currentOf(map, *name)) name = std::move(current);
}

}  // namespace

bool PendingRenames::isEmpty() const {
    if (!sets.empty() || !states.empty() || !profiles.empty() || !flows.empty()) return false;
    // A set may have an entry here with no frame renames in it, and that alone is not a pending
    // rename.
    for (const auto& [set, names] : frames) {
        if (!names.empty()) return false;
    }
    return true;
}

std::string PendingRenames::savedName(const std::string& set) const {
    auto found = sets.find(set);
    return found == sets.end() ? set : found->second;
}

bool PendingRenames::movesCaptures(const std::string& set) const {
    if (sets.contains(set)) return true;
    auto found = frames.find(set);
    return found != frames.end() && !found->second.empty();
}

CellRecord PendingRenames::presenting(CellRecord record, const std::string& set) const {
    const std::string saved = savedName(set);
    if (saved != set) {
        const auto moveId = [&](std::string& id) {
            // The slash keeps set "home" from matching an id that begins "homepage/". With saved
            // "old" and current "new", "old/x" becomes "new/x".
            if (id.starts_with(saved + "/")) id = set + id.substr(saved.size());
        };
        moveId(record.id);
        if (record.signedOut) moveId(record.signedOut->foundBy);
    }
    const auto frameMap = frames.find(set);
    if (frameMap != frames.end()) {
        if (record.signedOut) {
            // The finder's last id piece is its frame name.
            std::string& foundBy = record.signedOut->foundBy;
            // Trailing slashes are passed over: in "a/home/" the piece runs from 2 to 5, so "home"
            // is looked up. A text that is empty or all slashes has no piece to rename.
            if (const std::size_t last = foundBy.find_last_not_of('/'); last != std::string::npos) {
                const std::size_t slash = foundBy.rfind('/', last);
                const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
                if (auto current = currentOf(frameMap->second, foundBy.substr(from, last + 1 - from))) {
                    foundBy.replace(from, last + 1 - from, *current);
                }
            }
        }
        if (auto current = currentOf(frameMap->second, record.frame)) {
            if (record.id.ends_with("/" + record.frame)) {
                // The id is cut by the length of the old frame name, so this must come before
                // record.frame is replaced.
                record.id = record.id.substr(0, record.id.size() - record.frame.size()) + *current;
            }
            record.frame = *current;
        }
    }
    toCurrentName(record.state, states);
    toCurrentName(record.profile, profiles);
    if (record.failure) {
        if (auto* wait = std::get_if<FailureReason::ElementWait>(&record.failure->value))
            toCurrentName(wait->failure.flow, flows);
    }
    return record;
}

PendingRenames::FrameNames PendingRenames::apply(const fs::path& outputRoot, const std::vector<std::string>& setNames,
                                                 RenameJournal& journal) const {
    if (!crosses(sets)) {
        for (const auto& [current, saved] : sets) CaptureRenames::renameSet(saved, current, outputRoot, journal);
    } else {
        // Every set first leaves for a hidden name, so a swap or a chain never
        // finds a set still standing in the name it moves to.
        std::map<std::string, std::string> hidden;
        for (const auto& [current, saved] : sets) hidden.emplace(current, uniqueName(".lumeno-rename-"));
        // Once two names cross, the whole map takes both passes, including entries that cross
        // nothing.
        for (const auto& [current, saved] : sets)
            CaptureRenames::renameSet(saved, hidden.at(current), outputRoot, journal);
        for (const auto& [current, saved] : sets)
            CaptureRenames::renameSet(hidden.at(current), current, outputRoot, journal);
        for (const auto& [current, name] : hidden) {
            std::error_code ignored;
            // No set keeps a hidden name after the second pass, so its lock file can go. Failing
            // to remove it does not fail the renames.
            fs::remove(ManifestLock::lockFile(outputRoot, name), ignored);
        }
    }

    FrameNames result;
    for (const auto& [set, names] : frames) {
        std::vector<CaptureRenames::FrameRename> steps;
        if (!crosses(names)) {
            for (const auto& [current, saved] : names) {
                steps.push_back({saved, current, uniqueName("veltrix-gone-")});
                result[set][current] = steps.back().displacing;
            }
        } else {
            std::map<std::string, std::string> temporary;
            for (const auto& [current, saved] : names) temporary.emplace(current, uniqueName("veltrix-rename-"));
            // Swapping A and B gives four steps: B and A each to a temporary name, then each
            // temporary name to its current one. All the leaving steps must come before the
            // arriving ones.
            for (const auto& [current, saved] : names)
                steps.push_back({saved, temporary.at(current), uniqueName("veltrix-gone-")});
            for (const auto& [current, saved] : names) {
                steps.push_back({temporary.at(current), current, uniqueName("veltrix-gone-")});
                // Only the second step lands on a real frame name, so its displacing name is the
                // one reported.
                result[set][current] = steps.back().displacing;
            }
        }
        CaptureRenames::renameFrames(set, steps, outputRoot, journal);
    }

    if (states.empty() && profiles.empty() && flows.empty()) return result;
    // The maps are inverted because the records still hold saved names, which must be the keys to
    // look up.
    CaptureRenames::renameRecordNames(inverted(states), inverted(profiles), inverted(flows), setNames, outputRoot,
                                      journal);
    return result;
}

}  // namespace veltrix
