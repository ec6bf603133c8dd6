#pragma once
// The fields of a frame's caption and device styles, one row each: the key
// in the template's JSON and the member it fills, the value drawn where no
// level of the cascade sets it (and whether the cascade's bottom holds it),
// the values a template may hold, and the inspector's control over it. The
// file's decoding and encoding, the cascade, the checks, the renderer and
// the inspector read these rows.

#include "VeltrixKit/Render/Templates/FrameLayout.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace veltrix {

// What the checks accept, and how they say it.
struct FieldRange {
    double low = 0;
    double high = 0;
    std::string_view expected;  // "0.005...0.3"
};

// The inspector's slider or stepper: its own range, which may be narrower
// than what the checks accept, its step and what its number means.
struct FieldControl {
    enum class Unit { percent, times, degrees, count };
    double low = 0;
    double high = 0;
    double step = 0;
    Unit unit = Unit::count;
    int digits = 0;  // the most fraction digits a percentage shows
};

template <class Style, class T>
struct StyleField {
    using Value = T;
    std::string_view key;
    std::optional<T> Style::*member;
    std::optional<T> drawn = std::nullopt;
    bool builtIn = false;  // the cascade's bottom holds `drawn`
    std::optional<FieldRange> accepted = std::nullopt;
    std::optional<FieldControl> control = std::nullopt;
};

namespace StyleFields {

// In the order a style is read from its JSON.
inline const auto& caption() {
    using C = CaptionStyle;
    using U = FieldControl::Unit;
    static const auto fields = std::make_tuple(
        StyleField<C, LocalizedText>{"headline", &C::headline}, StyleField<C, LocalizedText>{"subtitle", &C::subtitle},
        StyleField<C, CaptionPosition>{"position", &C::position, CaptionPosition::top, true},
        StyleField<C, std::string>{"font", &C::font, "system-bold", true},
        StyleField<C, std::string>{"subtitleFont", &C::subtitleFont, "system", true},
        StyleField<C, double>{"headlineSize", &C::headlineSize, 0.075, true, FieldRange{0.005, 0.3, "0.005...0.3"},
                              FieldControl{0.02, 0.12, 0.001, U::percent, 1}},
        StyleField<C, double>{"subtitleSize", &C::subtitleSize, 0.04, true, FieldRange{0.005, 0.3, "0.005...0.3"}},
        StyleField<C, std::string>{"color", &C::color, "#000000", true},
        StyleField<C, std::string>{"subtitleColor", &C::subtitleColor},
        StyleField<C, TextAlignment>{"align", &C::align, TextAlignment::center},
        StyleField<C, double>{"width", &C::width, 0.86, false, FieldRange{0.1, 1, "0.1...1"},
                              FieldControl{0.3, 1.0, 0.01, U::percent, 0}},
        StyleField<C, double>{"inset", &C::inset, FrameLayout::edgeMargin, false, std::nullopt,
                              FieldControl{0, 0.25, 0.001, U::percent, 1}},
        StyleField<C, double>{"margin", &C::margin, FrameLayout::sideMargin, false, FieldRange{0, 0.5, "0...0.5"}},
        StyleField<C, double>{"lineHeight", &C::lineHeight, 0.95, false, std::nullopt,
                              FieldControl{0.8, 1.5, 0.01, U::times, 2}},
        StyleField<C, bool>{"balance", &C::balance, true}, StyleField<C, LogoStyle>{"logo", &C::logo});
    return fields;
}

inline const auto& device() {
    using D = DeviceStyle;
    using U = FieldControl::Unit;
    static const auto fields = std::make_tuple(
        StyleField<D, std::string>{"pose", &D::pose},
        StyleField<D, double>{"scale", &D::scale, 1.0, true, std::nullopt, FieldControl{0.3, 2.0, 0.01, U::percent, 0}},
        // The control moves one axis.
        StyleField<D, std::vector<double>>{"offset", &D::offset, std::vector<double>{0, 0}, true, std::nullopt,
                                           FieldControl{-0.8, 0.8, 0.001, U::percent, 1}},
        StyleField<D, double>{"rotation", &D::rotation, 0.0, false, std::nullopt,
                              FieldControl{-45, 45, 0.5, U::degrees, 1}},
        StyleField<D, bool>{"mirror", &D::mirror, false},
        StyleField<D, std::int64_t>{"layer", &D::layer, std::int64_t{0}, false, std::nullopt,
                                    FieldControl{-5, 5, 1, U::count, 0}});
    return fields;
}

template <class Style>
const auto& of() {
    if constexpr (std::is_same_v<Style, CaptionStyle>)
        return caption();
    else
        return device();
}

// `visit` with every row of the style's table, in order.
template <class Style, class Visit>
void forEach(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, of<Style>());
}

// The row of a member; every member has one.
template <class Style, class T>
const StyleField<Style, T>& row(std::optional<T> Style::*member) {
    const StyleField<Style, T>* found = nullptr;
    forEach<Style>([&](const auto& field) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Value, T>)
            if (field.member == member) found = &field;
    });
    return *found;
}

// The member's value in `style`, else the one drawn where no level sets it.
template <class Style, class T>
T drawn(const Style& style, std::optional<T> Style::*member) {
    return (style.*member).value_or(*row(member).drawn);
}

}  // namespace StyleFields
}  // namespace veltrix
