#pragma once
// Where a project window stood and how large it was, kept in its record: the
// window's own area as it is when not maximized, the window manager's frame
// around it and whether it was maximized. Placed again only onto the screens
// there are now.

#include <QJsonObject>
#include <QMargins>
#include <QRect>

#include <optional>
#include <vector>

namespace veltrix::ui {

struct WindowFrame {
    QRect normal;
    QMargins margins;
    bool maximized = false;

    // None for anything unreadable: a missing or non-whole number, an empty
    // size, a negative frame.
    static std::optional<WindowFrame> decoded(const QJsonValue& value);
    QJsonObject encoded() const;

    // Onto the screen area it overlaps most, else the first one, and whole
    // inside it with its frame: moved in and, where larger, made to fit.
    // None when there is no screen.
    std::optional<WindowFrame> placedOn(const std::vector<QRect>& screens) const;

    bool operator==(const WindowFrame&) const = default;
};

}  // namespace veltrix::ui
