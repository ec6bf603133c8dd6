/*
 * Lets a test play the import engine by hand. scan and install store what they were given together
 * with the done callback, and nothing is reported until the test calls scanDone, succeed or fail.
 * Installs are kept in the order they arrive, and a running index picks the one that ends next.
 * The free functions build the candidates and scan results to hand back.
 */
#pragma once
// A pose importer whose scans and installs end when the test says, and
// candidates made by hand.

#include "VeltrixUI/PoseImport/PoseImportEngine.h"

#include <functional>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

struct FakePoseEngine : PoseImportEngine {
    struct Install {
        PoseCandidate candidate;
        std::string name;
        std::optional<Points> corners;
        bool replace = false;
        Target target;
        std::function<void(Installed)> done;
    };

    void scan(std::vector<std::filesystem::path> sources, Target target,
              std::function<void(ScanResult)> done) override {
        scanned = std::move(sources);
        scanTarget = std::move(target);
        scanDone = std::move(done);
    }
    // Counts the call and leaves scanDone in place, so a test can still deliver a late result.
    void cancelScan() override { ++scanCancels; }
    void install(PoseCandidate candidate, std::string name, std::optional<Points> corners, bool replace, Target target,
                 std::function<void(Installed)> done) override {
        installs.push_back(
            {std::move(candidate), std::move(name), std::move(corners), replace, std::move(target), std::move(done)});
    }

    // Ends the oldest install that has not ended.
    void succeed(const std::string& as) { next().done({as, {}}); }
    void fail(const std::string& error) { next().done({std::nullopt, error}); }
    // at() throws when no install is waiting, so ending one too many does not pass unnoticed.
    // Ended installs stay in the list for later checks.
    Install& next() { return installs.at(ended++); }

    std::vector<std::filesystem::path> scanned;
    Target scanTarget;
    std::function<void(ScanResult)> scanDone;
    int scanCancels = 0;
    std::vector<Install> installs;
    std::size_t ended = 0;
};

// Goes from the top left by the top right and bottom right to the bottom left, with y growing
// downwards: 40 by 80 gives (10, 10), (50, 10), (50, 90), (10, 90).
inline Points cornersOf(double width, double height, double x = 10, double y = 10) {
    return {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
}

// A detected frame; with doubts when `doubts` is not empty.
inline PoseCandidate frameCandidate(const std::string& id, const std::string& name,
                                    std::vector<std::string> doubts = {}) {
    PoseCandidate c;
    c.id = id;
    c.label = name + ".png";
    c.name = name;
    c.kind = PoseCandidate::Kind::frame;
    FrameDetection detection;
    // The model's tests compare rows with cornersOf(40, 80), so the size must change in both
    // places.
    detection.corners = cornersOf(40, 80);
    detection.doubts = std::move(doubts);
    c.detection = detection;
    return c;
}

// Has no detection, so its row starts without corners.
inline PoseCandidate bundleCandidate(const std::string& id, const std::string& name) {
    PoseCandidate c;
    c.id = id;
    c.label = name;
    c.name = name;
    c.kind = PoseCandidate::Kind::bundle;
    return c;
}

inline PoseScan scanOf(std::vector<PoseCandidate> candidates, std::vector<PoseSkip> skipped = {}) {
    return PoseScan{std::move(candidates), std::move(skipped), nullptr};
}

}  // namespace veltrix::ui::testing
