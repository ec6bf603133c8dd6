/*
 * Holds the plain values that saving and comparing releases pass around. A ReleaseReference
 * carries one entry for each captured screen, ReleaseCaptureKey pairs those entries with the
 * screens a set has now, and each pairing ends up as one ReleaseComparison row. The functions at
 * the end give the JSON form and the text of a change.
 */
#pragma once
// A saved release reference (reference.json), the identity of one screen
// across releases, and the outcome of comparing one screen with it.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

// Declared only, since the key takes a cell by reference and the header needn't pull in the
// capture matrix.
struct Cell;

// Two screens are the same across releases when all four fields are equal; renaming a frame
// therefore shows as one screen removed and one added.
struct ReleaseCaptureKey {
    std::string frame{};
    std::string device{};
    std::string locale{};
    Appearance appearance = Appearance::light;

    static ReleaseCaptureKey of(const Cell& cell);
    static ReleaseCaptureKey of(const CellRecord& record);
    // SHA-256 of the length-prefixed fields: "4:home10:iphone-6.95:en-US4:dark".
    std::string id() const;
    bool operator==(const ReleaseCaptureKey&) const = default;
};

struct ReleaseReference {
    struct Entry {
        CellRecord record{};
        std::string file{};  // "images/<n>.png"
        // Digest of the saved PNG's bytes. It both proves the saved file unchanged and decides
        // whether a current capture is identical.
        std::string sha256{};
        bool operator==(const Entry&) const = default;
    };

    std::int64_t schemaVersion = 1;
    // Also the name of the reference's folder; load refuses a reference whose id and folder
    // differ.
    std::string id{};
    std::string name{};
    std::string set{};
    std::string bundleID{};
    QDateTime createdAt{};
    // Never empty in a reference that load accepts, and no two entries share a key.
    std::vector<Entry> entries{};

    bool operator==(const ReleaseReference&) const = default;
};

struct ReleaseComparison {
    enum class Change { identical, changed, added, removed, unavailable };

    ReleaseCaptureKey key{};
    // Starts as unavailable, so a row that was never weighed can't be reviewed.
    Change change = Change::unavailable;
    // Set when the reference has this screen, so an added row has none.
    std::optional<std::filesystem::path> referenceImage = std::nullopt;
    std::optional<std::filesystem::path> currentImage = std::nullopt;
    std::optional<CellRecord::App> referenceApp = std::nullopt;
    std::optional<CellRecord::App> currentApp = std::nullopt;
    // Why the current capture couldn't be used; set together with the unavailable change.
    std::optional<std::string> problem = std::nullopt;
    // Set only while the stored decision's token still equals this row's token.
    std::optional<QDateTime> reviewedAt = std::nullopt;
    // Digest of everything the row was judged on; a reviewer hands it back to show which state was
    // inspected.
    std::string token{};

    std::string id() const { return key.id(); }
    // Removed screens can be reviewed too, although they have no current image.
    bool canReview() const { return change != Change::unavailable; }
    bool operator==(const ReleaseComparison&) const = default;
};

// Rows must stay in the order of the enum, which a static_assert in the source file checks.
inline constexpr std::array<std::pair<ReleaseComparison::Change, std::string_view>, 5> releaseChangeRawValues{{
    {ReleaseComparison::Change::identical, "identical"},
    {ReleaseComparison::Change::changed, "changed"},
    {ReleaseComparison::Change::added, "added"},
    {ReleaseComparison::Change::removed, "removed"},
    {ReleaseComparison::Change::unavailable, "unavailable"},
}};

std::string_view rawValue(ReleaseComparison::Change change);
std::optional<ReleaseComparison::Change> releaseChangeFromRawValue(std::string_view raw);

void decode(const json::Value& value, ReleaseCaptureKey& key);
json::Node encode(const ReleaseCaptureKey& key);
void decode(const json::Value& value, ReleaseReference::Entry& entry);
json::Node encode(const ReleaseReference::Entry& entry);
// Every listed key required with its type; other keys ignored.
void decode(const json::Value& value, ReleaseReference& reference);
json::Node encode(const ReleaseReference& reference);

}  // namespace veltrix
