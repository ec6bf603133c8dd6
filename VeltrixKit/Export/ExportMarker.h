#pragma once
// The records an export folder keeps: the marker of the last completed
// export, and the journal of a swap in progress in its staging folder.

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// What the last completed export wrote.
struct ExportMarker {
    static constexpr std::string_view fileName = ".lumeno-export.json";

    std::vector<std::string> files{};
    std::optional<std::string> id = std::nullopt;

    QByteArray encoded() const;
    // Nothing for bytes that aren't a marker.
    static std::optional<ExportMarker> decoded(const QByteArray& bytes);
    // Marker and journal entries of the layouts' shape only.
    static bool isUsablePath(std::string_view relative);
    bool operator==(const ExportMarker&) const = default;
};

// The swap in progress, kept in a staging folder beside the pictures.
struct ExportJournal {
    static constexpr std::string_view stagingPrefix = ".lumeno-export-";

    std::string id{};
    std::vector<std::string> files{};

    QByteArray encoded() const;
    static std::optional<ExportJournal> decoded(const QByteArray& bytes);
    // The prefix and a UUID: a staging folder an export made.
    static bool isStagingName(std::string_view name);
    bool operator==(const ExportJournal&) const = default;
};

}  // namespace veltrix
