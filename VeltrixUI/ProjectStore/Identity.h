#pragma once
// Stable identities of a working copy's items. project.json knows items by
// name only; these random identifiers follow an item through renames until
// the save carries the renames out on disk. Kept in memory only.

#include <QUuid>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace veltrix::ui {

// Every edit searches these maps thousands of times; QUuid's own ordering
// compares variants first, out of line, and has no std::hash.
struct IdOrder {
    bool operator()(const QUuid& a, const QUuid& b) const noexcept {
        if (a.data1 != b.data1) return a.data1 < b.data1;
        if (a.data2 != b.data2) return a.data2 < b.data2;
        if (a.data3 != b.data3) return a.data3 < b.data3;
        return std::memcmp(a.data4, b.data4, sizeof a.data4) < 0;
    }
};
struct IdHash {
    std::size_t operator()(const QUuid& id) const noexcept {
        // Random identifiers: the first and last eight bytes mixed are hash enough.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::memcpy(&head, &id.data1, sizeof head);
        std::memcpy(&tail, id.data4, sizeof tail);
        return static_cast<std::size_t>(head ^ (tail * 0x9E3779B97F4A7C15ull));
    }
};
template <class T>
using IdMap = std::map<QUuid, T, IdOrder>;

struct Identity {
    using Names = std::map<std::string, QUuid>;

    Names sets{};
    IdMap<Names> frames{};  // per set identity, so frames keep theirs when the set is renamed
    Names states{};
    Names profiles{};
    Names flows{};
    // Capture states duplicated since the last save: the folder the save copies from.
    IdMap<std::string> stateCopies{};

    bool operator==(const Identity&) const = default;
};

}  // namespace veltrix::ui
