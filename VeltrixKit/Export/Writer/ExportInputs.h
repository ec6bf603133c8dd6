#pragma once
// What the listing and the freshness checks read: the render manifest, the
// template, capture records found by their output paths, and sources
// confined to the output folder.

#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ExportInputs {

// The picture at `relative` under the output root when it stays inside and is
// a regular file (or missing); otherwise nothing, with
// "<id>: its picture <path> isn't a plain file inside the output folder" added.
std::optional<std::filesystem::path> confinedSource(const std::filesystem::path& outputRoot,
                                                    const std::string& relative, std::vector<std::string>& messages,
                                                    const std::string& id);
// Nothing with `unreadable` set when the file can't be read; throws
// json::DecodingError when it reads but doesn't decode.
std::optional<RenderManifest> renderManifest(const std::filesystem::path& file, bool& unreadable);
// The render manifest of the set's framed folder for `templateFile`; nothing
// when it can't be read or decoded.
std::optional<RenderManifest> framedManifest(const std::filesystem::path& outputRoot, const std::string& set,
                                             const std::filesystem::path& templateFile);
// Nothing (with the failure's text) when the template can't be read or decoded.
std::optional<Template> templateAt(const std::filesystem::path& templateFile, std::string* failure = nullptr);
// The first capture record, in manifest order, with an output at `path`.
const CellRecord* capturedFrom(const std::string& path, const RunManifest& manifest);
// One message per source capture of a framed image that can't be used.
std::vector<std::string> unusableSources(const RenderManifest::Record& record, const RunManifest& manifest);

}  // namespace veltrix::ExportInputs
