#pragma once
// What the Tools pane shows: the selected Xcode, where AXe is and its version,
// and the size of the app-clock library cache, with a way to clear it. The
// two outside programs run off the main thread, at the same time.

#include "VeltrixKit/Simulator/SetupChecker.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix::ui {

class ToolsModel : public QObject {
    Q_OBJECT
public:
    struct Reader {
        std::string path;
        std::optional<std::string> version;
        bool operator==(const Reader&) const = default;
    };

    ToolsModel(std::shared_ptr<const SetupChecker> checker, std::filesystem::path cache, QObject* parent = nullptr);

    // The pane's own: the system's runner, the user's simulators and the
    // cache from LUMENO_CACHE, else the default.
    static std::unique_ptr<ToolsModel> standard(QObject* parent = nullptr);

    const std::optional<SetupCheck>& xcode() const { return xcode_; }
    const std::optional<Reader>& reader() const { return reader_; }
    std::optional<qint64> cacheBytes() const { return cacheBytes_; }
    bool checked() const { return checked_; }
    const std::optional<QString>& clearError() const { return clearError_; }
    const std::filesystem::path& cache() const { return cache_; }

    // Refreshes reader, xcode and cacheBytes, then sets checked.
    void check();
    void measureCache();
    void clearCache();

    // The first non-empty line, trimmed of spaces and tabs.
    static std::optional<std::string> firstLine(std::string_view text);

signals:
    void xcodeChanged();
    void readerChanged();
    void cacheBytesChanged();
    void checkedChanged();
    void clearErrorChanged();
    // For tests: a check of the tools ended, passed or not.
    void checkFinished();

private:
    std::shared_ptr<const SetupChecker> checker_;
    std::filesystem::path cache_;
    std::optional<SetupCheck> xcode_;
    std::optional<Reader> reader_;
    std::optional<qint64> cacheBytes_;
    bool checked_ = false;
    std::optional<QString> clearError_;
};

}  // namespace veltrix::ui
