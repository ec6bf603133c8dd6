#pragma once
// A compile-time check for the tables that give each value of an enumeration
// its text: a static_assert beside the table holds it to the enumeration.

#include <cstddef>
#include <utility>

namespace veltrix {

// Whether the rows name the values 0, 1, 2 … in turn and end at `last`, so
// no value up to it lacks its row and none has two. `of` gives a row's value.
template <class Table, class E, class Of>
constexpr bool rowsCoverInOrder(const Table& table, E last, Of of) {
    if (table.size() != static_cast<std::size_t>(last) + 1) return false;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(of(table[i])) != i) return false;
    return true;
}

// The same for rows of (value, text) pairs.
template <class Table, class E>
constexpr bool rowsCoverInOrder(const Table& table, E last) {
    return rowsCoverInOrder(table, last, [](const auto& row) { return row.first; });
}

}  // namespace veltrix
