#pragma once
// The pictures a render can produce (output frames) and the "manifest.json"
// of a framed set's folder, which keeps one record per output across renders.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/Problem.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

// One name of a device's output list, for one locale and appearance.
struct OutputFrame {
    std::string set{};
    std::string folder{};  // "<set>.<template>"
    std::string name{};
    int position = 1;  // from 1, in the device's output list
    std::string locale{};
    std::string deviceKey{};
    Appearance appearance = Appearance::light;

    // "<set>/<locale>/<device>/<light|dark>/<name>"
    std::string id() const;
    // "<folder>/<locale>/<device>/<light|dark>/<NN>-<name>.png", NN at least two digits.
    std::string relativePath() const;

    bool operator==(const OutputFrame&) const = default;
};

struct RenderManifest {
    static constexpr std::string_view fileName = "manifest.json";
    static constexpr std::int64_t currentSchemaVersion = 1;

    struct Record {
        enum class Status { rendered, failed };

        std::string id{};
        std::string frame{};
        std::string locale{};
        std::string device{};
        Appearance appearance = Appearance::light;
        Status status = Status::failed;
        std::optional<std::string> output = std::nullopt;  // only on rendered records
        std::optional<int> width = std::nullopt;
        std::optional<int> height = std::nullopt;
        std::vector<std::string> sources{};  // capture paths as their records hold them
        std::optional<std::string> error = std::nullopt;
        QDateTime renderedAt{};
        // Stored under "template": the render fingerprint, not a template name.
        std::optional<std::string> fingerprint = std::nullopt;
        // The SHA-256 of the picture as the render wrote it, so a reader that
        // finds the same bytes knows the picture whole without decoding it.
        // Absent in manifests of renders before it was kept.
        std::optional<std::string> sha256 = std::nullopt;
        // On a failed record: the last good picture of this output, which
        // stays on disk until the output renders again or leaves the listing.
        // Absent in manifests of renders before it was kept.
        std::optional<std::string> keptOutput = std::nullopt;

        bool operator==(const Record&) const = default;
    };

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string set{};
    std::string templatePath{};  // stored under "template"
    QDateTime updatedAt{};
    std::vector<Record> frames{};

    // Replaces records by id in place, appends new ones, then sets updatedAt.
    void merge(const std::vector<Record>& records, const QDateTime& at = QDateTime::currentDateTimeUtc());
    // Drops records whose id is not current and answers the pictures no record
    // points to any more (by `output` or `keptOutput`), in the order of
    // `keeping` (the records held before this render merged). The last good
    // picture of a failed output is kept.
    std::vector<std::string> reconcile(const std::set<std::string>& current, const std::vector<Record>& keeping);

    // Written with the record files' options: pretty, sorted keys, plain slashes.
    static QByteArray encoded(const RenderManifest& manifest);
    // Throws json::DecodingError.
    static RenderManifest decoded(const QByteArray& bytes);

    bool operator==(const RenderManifest&) const = default;
};

inline constexpr std::array<std::pair<RenderManifest::Record::Status, std::string_view>, 2> renderStatusRawValues{{
    {RenderManifest::Record::Status::rendered, "rendered"},
    {RenderManifest::Record::Status::failed, "failed"},
}};

std::string_view rawValue(RenderManifest::Record::Status status);

// One output frame rendered in memory, for previews.
struct RenderedFrame {
    std::string name{};
    int position = 1;
    std::optional<QImage> image = std::nullopt;  // absent when the output failed
    std::optional<std::string> error = std::nullopt;
    std::vector<Problem> problems{};  // the error's, when the template is at fault
    std::vector<std::string> sources{};
    double scale = 1;  // the picture's fraction of the full frame's pixels

    bool operator==(const RenderedFrame&) const = default;
};

// What a render that wrote files hands back: this render's records only.
struct RenderSummary {
    std::vector<RenderManifest::Record> records{};
    std::filesystem::path manifest{};
    // Outputs whose new picture could not be put in place, so their earlier
    // pictures and records stay as they were; not among `records`.
    int kept = 0;

    int rendered() const;
    int failed() const;

    bool operator==(const RenderSummary&) const = default;
};

void decode(const json::Value& value, RenderManifest::Record::Status& status);
json::Node encode(RenderManifest::Record::Status status);
// Strict on the keys always written; others may be missing; unknown keys are ignored.
void decode(const json::Value& value, RenderManifest::Record& record);
json::Node encode(const RenderManifest::Record& record);
void decode(const json::Value& value, RenderManifest& manifest);
json::Node encode(const RenderManifest& manifest);

}  // namespace veltrix
