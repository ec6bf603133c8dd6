#pragma once
// What an end-of-run notification opens: a project folder, one of its sets
// and, when the run had a problem, its first problem cell. The notification
// carries it as user info, a map of texts.

#include <QtCore/qcontainerfwd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ui {

struct NotificationTarget {
    std::filesystem::path folder;
    std::string set;
    std::optional<std::string> cell;

    // "folder" (the path), "set" and, only with a cell, "cell".
    QVariantMap userInfo() const;
    // Nothing unless "folder" and "set" are texts; "cell" only when it is one.
    static std::optional<NotificationTarget> from(const QVariantMap& userInfo);

    bool operator==(const NotificationTarget&) const = default;
};

}  // namespace veltrix::ui
