#pragma once
// A compile-time check for the tables that give each value of an enumeration
// its text: a static_assert beside the table holds it to the enumeration.

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veltrix {

namespace EnumRowsDetail {

// Whether V is one of its enumeration's named values. The language has no
// way to count an enumeration's values, but GCC and Clang spell a template's
// value argument in its signature by name when it has one and as a cast,
// "(E)2", when it has none.
template <auto V>
constexpr bool named() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t from = signature.rfind("V = ") + 4;
    constexpr std::string_view value = signature.substr(from, signature.find_first_of("];", from) - from);
    constexpr std::size_t cast = value.rfind(')');
    if (cast == std::string_view::npos) return true;
    // "(anonymous namespace)::E::x" is a name; "(E)2" is not.
    constexpr std::string_view after = value.substr(cast + 1);
    return after.empty() || after.find_first_not_of("-0123456789") != std::string_view::npos;
}

template <class E, std::size_t... I>
constexpr std::size_t namedFromZero(std::index_sequence<I...>) {
    std::size_t count = 0;
    bool gap = false;
    ((named<static_cast<E>(I)>() && !gap ? ++count : (gap = true, count)), ...);
    return count;
}

inline constexpr std::size_t largest = 64;

}  // namespace EnumRowsDetail

// How many values E has, counting 0, 1, 2 … up to the first without a name.
template <class E>
inline constexpr std::size_t enumerationSize =
    EnumRowsDetail::namedFromZero<E>(std::make_index_sequence<EnumRowsDetail::largest>{});

// Whether the rows name the values 0, 1, 2 … in turn and every value of the
// enumeration, so none lacks its row and none has two. `of` gives a row's value.
template <class Table, class Of>
constexpr bool rowsCoverInOrder(const Table& table, Of of) {
    using E = std::remove_cvref_t<decltype(of(table[0]))>;
    static_assert(enumerationSize<E> < EnumRowsDetail::largest, "an enumeration this large is not counted");
    if (table.size() != enumerationSize<E>) return false;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(of(table[i])) != i) return false;
    return true;
}

// The same for rows of (value, text) pairs.
template <class Table>
constexpr bool rowsCoverInOrder(const Table& table) {
    return rowsCoverInOrder(table, [](const auto& row) { return row.first; });
}

// Whether a list of E's values names each of them once, in order.
template <class Table>
constexpr bool listsEveryValueInOrder(const Table& values) {
    return rowsCoverInOrder(values, [](auto value) { return value; });
}

// Whether a table read by position, its row i for the value i, has a row for
// every value of E and no more.
template <class E, class Table>
constexpr bool rowsCoverByPosition(const Table& table) {
    static_assert(enumerationSize<E> < EnumRowsDetail::largest, "an enumeration this large is not counted");
    return table.size() == enumerationSize<E>;
}

}  // namespace veltrix
