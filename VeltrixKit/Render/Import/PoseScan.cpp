// A whole drop scanned into uniquely named candidates and skipped items,
// staged in parallel within a budget of pixels in flight.

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Runner/OrderedRunner.h"

#include <QString>

#include <sched.h>

#include <exception>
#include <set>
#include <variant>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

using poseimport::refuse;

// Rethrows the stored failure so that its type picks the wording. ImportError has to be caught
// before std::exception, its base, and the filesystem clause adds the path that failed.
std::string textOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PoseImporter::ImportError& e) {
        return e.description();
    } catch (const VeltrixError& e) {
        return e.description();
    } catch (const fs::filesystem_error& e) {
        return e.code().message() + ": " + e.path1().string();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "unknown failure";
}

std::string limitSentence() {
    return "One import takes at most " + std::to_string(PoseImporter::maximumCandidates) + " poses.";
}

// Names are compared without regard to case, and the first holder keeps its name. `all` holds each
// name as first proposed, so a number never takes a later candidate's name: "Desk", "desk",
// "desk-2" become "Desk", "desk-3", "desk-2".
void makeUnique(std::vector<PoseCandidate>& candidates) {
    std::set<std::string> all;
    for (const PoseCandidate& c : candidates) all.insert(text::lowered(c.name));
    std::set<std::string> taken;
    for (PoseCandidate& c : candidates) {
        if (taken.insert(text::lowered(c.name)).second) continue;
        // Cutting the base to 94 leaves room for the number: with "-12" the name has at most 97
        // characters.
        const QString base = QString::fromStdString(c.name).left(94);
        for (int k = 2;; ++k) {
            const std::string tried = (base + "-" + QString::number(k)).toStdString();
            const std::string key = text::lowered(tried);
            if (!taken.count(key) && !all.count(key)) {
                c.name = tried;
                taken.insert(key);
                break;
            }
        }
    }
}

}  // namespace

// Whole-number halves: 2 and 3 processors give 1 worker, 7 give 3, and 8 or more give 4. The first
// test keeps a single processor from giving 0.
int PoseImporter::workers(int processors) {
    if (processors <= 1) return 1;
    if (processors < 8) return processors / 2;
    return 4;
}

int PoseImporter::activeProcessors() {
    // Counts the processors this process may run on, which can be fewer than the machine has. When
    // the system can't say, 1 is assumed.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// Adds the jobs one dropped item holds, and throws when the item gives none. Problems with zips
// inside a folder become skips, while those of a directly dropped zip reach the caller.
void PoseImporter::collect(const fs::path& item, std::vector<Job>& jobs, std::vector<PoseSkip>& skipped,
                           const std::shared_ptr<PoseStaging>& staging) const {
    const std::string name = item.filename().string();
    std::error_code error;
    const fs::file_status status = fs::status(item, error);
    if (!fs::exists(status)) refuse(name + " isn't there any more.");
    if (fs::is_directory(status)) {
        // Both lists already hold what earlier items added, so only growth shows whether this
        // folder held anything. A skip counts too: its reason is already listed.
        const std::size_t jobCount = jobs.size();
        const std::size_t skipCount = skipped.size();
        std::vector<fs::path> archives;
        walk(item, item, 0, jobs, skipped, archives);
        for (const fs::path& archive : archives) {
            cancellation.check();
            // Once the limit is reached, further zips aren't unpacked. One zip can still carry the
            // list past it, so scan cuts the list again.
            if (jobs.size() < static_cast<std::size_t>(maximumCandidates)) {
                try {
                    collectZip(archive, jobs, *staging);
                } catch (const ImportError& e) {
                    skipped.push_back({archive.filename().string(), e.description()});
                } catch (const std::exception&) {
                    skipped.push_back({archive.filename().string(), textOf(std::current_exception())});
                }
            } else {
                skipped.push_back({archive.filename().string(), limitSentence()});
            }
        }
        if (jobs.size() == jobCount && skipped.size() == skipCount) {
            refuse(name + " has no pose in it: no pose.json, no frame with a template.json, no zip and no PNG.");
        }
        return;
    }
    const std::string extension = text::lowered(item.extension().string());
    if (extension == ".png") {
        jobs.push_back({PoseCandidate::Kind::frame, item, item, name, pictureName(item)});
        return;
    }
    if (extension == ".zip") {
        collectZip(item, jobs, *staging);
        return;
    }
    refuse(name +
           " isn't a pose: drop a zip of a pose, a pose folder, a PNG device frame or a "
           "folder of them.");
}

PoseScan PoseImporter::scan(const std::vector<fs::path>& items, bool previews) const {
    PoseScan result;
    // The candidates' staged files live in this folder, so the result carries it along with them.
    result.staging = PoseStaging::make();
    std::vector<Job> jobs;
    for (const fs::path& item : items) {
        cancellation.check();
        try {
            collect(item, jobs, result.skipped, result.staging);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            result.skipped.push_back({item.filename().string(), textOf(std::current_exception())});
        }
    }
    if (jobs.size() > static_cast<std::size_t>(maximumCandidates)) {
        // With 312 jobs this reports "12 more" and drops the last 12.
        result.skipped.push_back({std::to_string(jobs.size() - maximumCandidates) + " more", limitSentence()});
        jobs.resize(maximumCandidates);
    }
    cancellation.check();

    // A job weighs as many pixels as its frame picture: 4000 by 3000 is 12,000,000, so eight such
    // pictures fit the budget of 100,000,000. Bundles, and pictures whose size can't be read,
    // weigh 0.
    std::vector<double> weights(jobs.size(), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        std::optional<PixelSize> size;
        if (jobs[i].kind == PoseCandidate::Kind::frame) size = Images::pixelSize(jobs[i].location);
        if (jobs[i].kind == PoseCandidate::Kind::frameRepo) size = Images::pixelSize(jobs[i].location / "frame.png");
        if (size) weights[i] = static_cast<double>(size->width) * static_cast<double>(size->height);
    }
    // Each job writes only its own slot, so the workers need no lock here. A slot left empty
    // belongs to a job that never ran.
    std::vector<std::variant<std::monostate, PoseCandidate, std::exception_ptr>> outcomes(jobs.size());
    OrderedRunner runner;
    runner.threads = workers(activeProcessors());
    // The budget is in pixels here, the same unit as the weights.
    runner.budgetBytes = pixelBudget;
    runner.run(
        jobs.size(), [&](std::size_t i) { return weights[i]; },
        [&](std::size_t i) {
            try {
                cancellation.check();
                outcomes[i] = stage(jobs[i], *result.staging, previews);
            } catch (...) {
                outcomes[i] = std::current_exception();
            }
        },
        [](std::size_t) {}, [&] { return cancellation.isCancelled(); });
    // A cancelled job has stored its exception like any failure. Checking again here throws before
    // that could be listed as a skip.
    cancellation.check();

    // Going by job number keeps the order of the drop, so the numbers makeUnique adds don't depend
    // on which worker finished first.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (auto* candidate = std::get_if<PoseCandidate>(&outcomes[i])) {
            result.candidates.push_back(std::move(*candidate));
        } else if (auto* failure = std::get_if<std::exception_ptr>(&outcomes[i])) {
            result.skipped.push_back({jobs[i].label, textOf(*failure)});
        }
    }
    makeUnique(result.candidates);
    return result;
}

// Wants exactly one pose. With none, the first skip's reason becomes the error; with one, any
// skips beside it aren't reported.
std::pair<PoseCandidate, std::shared_ptr<PoseStaging>> PoseImporter::single(const fs::path& item) const {
    PoseScan found = scan({item}, false);
    const std::string name = item.filename().string();
    if (found.candidates.size() >= 2) {
        refuse(name + " holds " + std::to_string(found.candidates.size()) +
               " poses. Import the folder to take them all.");
    }
    if (found.candidates.empty()) {
        if (!found.skipped.empty()) refuse(found.skipped.front().reason);
        refuse(name + " has no pose in it.");
    }
    return {std::move(found.candidates.front()), found.staging};
}

std::string PoseImporter::proposedName(const fs::path& item) const { return single(item).first.name; }

std::string PoseImporter::importPose(const fs::path& item, const std::optional<std::string>& name, bool replace,
                                     bool acceptDoubts) const {
    // `staging` looks idle but has to be held until install returns: letting go of the last holder
    // removes the folder install copies from.
    const auto [candidate, staging] = single(item);
    // Doubts are settled before install touches the destination. A candidate without a detection
    // has none to settle.
    if (!acceptDoubts && candidate.detection && !candidate.detection->isConfident()) {
        throw ImportError::unsure(candidate.label, candidate.detection->doubts);
    }
    return install(candidate, name, std::nullopt, replace);
}

}  // namespace veltrix
