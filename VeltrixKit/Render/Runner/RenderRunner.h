#pragma once
// A render of one project through one template: framed pictures of a capture
// set written into "<output>/<set>.<template>" with that folder's manifest,
// or one variant rendered in memory for a preview.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

class PictureCache;
class RenderContext;
struct PhaseTimes;

// How a preview wants its listing drawn.
struct ListingOptions {
    // Of the full size, above 0 and at most 1; each frame's picture is that
    // fraction of its pixels across and down.
    double scale = 1;
    // Kept by the caller across renders, so an edit redraws without decoding.
    std::shared_ptr<PictureCache> pictures{};
};

struct RenderRunner {
    ProjectBundle bundle;
    Template tmpl;
    std::filesystem::path templateFile;
    std::function<void(const std::string&)> log;
    int threads = 0;  // frame groups drawn at once; 0: every core
    Cancellation cancellation{};
    // Called at "write <output>" (on the drawing threads), "interim", "move
    // <output>" and "final" before each of those writes; a test stands a
    // failure in there.
    std::function<void(std::string_view)> checkpoint{};
    // Given, the render's steps add their time to it: the render bench's
    // breakdown of a picture's time.
    std::shared_ptr<PhaseTimes> phaseTimes{};

    // A name under "templates/", or a path (it holds "/" or ends ".json").
    // Throws VeltrixError::invalidTemplate, or the file system's error.
    static std::pair<Template, std::filesystem::path> loadTemplate(const std::string& nameOrPath,
                                                                   const ProjectBundle& bundle);
    static std::string framedFolder(std::string_view set, const std::filesystem::path& templateFile);
    std::string framedFolder(std::string_view set) const { return framedFolder(set, templateFile); }

    // Renders, writes the pictures and the manifest. Throws VeltrixError,
    // Cancelled, RecordFileError or the file system's error.
    RenderSummary run(const std::string& set, const MatrixFilter& filter) const;
    // One variant in memory, its groups drawn on `threads`; no lock, no
    // files. Stops between groups once `cancellation` is cancelled.
    std::vector<RenderedFrame> renderListing(const std::string& set, const std::string& locale,
                                             const std::string& device, Appearance appearance,
                                             const ListingOptions& options = {}) const;

    // The set's capture frame names and a fresh context.
    std::pair<std::vector<std::string>, std::unique_ptr<RenderContext>> prepare(const std::string& set) const;

    // Fingerprints of what a framed picture depends on besides its captures.
    static std::string fingerprint(const Template& tmpl, const std::string& set, const ProjectBundle& bundle,
                                   const std::filesystem::path& templateFile);
    static std::vector<std::filesystem::path> filesNamed(const Template& tmpl, const ProjectBundle& bundle,
                                                         const std::filesystem::path& templateFile);
    static std::vector<std::string> stamps(const std::filesystem::path& item, const std::filesystem::path& projectRoot);
    static std::set<std::string> outputIDs(const Template& tmpl, const std::string& set, const Project& project);
};

}  // namespace veltrix
