#pragma once
// What a Quick Look preview shows: one picture out of a list, stepped and
// closed through the source, so the preview follows whoever opened it (the
// project window's selection, or a sheet's own pictures).

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class QuickLookSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // None: the preview is closed.
    virtual std::optional<std::filesystem::path> picture() const = 0;
    virtual std::vector<std::filesystem::path> items() const = 0;
    // Shows another of `items()`.
    virtual void show(const std::filesystem::path& item) = 0;
    virtual void close() = 0;
    // What the preview says of the picture in place of its file's name; none: the name.
    virtual std::optional<std::string> caption() const { return std::nullopt; }

signals:
    // The picture or the items changed, a rewritten picture included.
    void changed();
};

// A source that holds its own picture and items.
class QuickLookList : public QuickLookSource {
    Q_OBJECT
public:
    using QuickLookSource::QuickLookSource;

    std::optional<std::filesystem::path> picture() const override { return picture_; }
    std::vector<std::filesystem::path> items() const override { return items_; }
    void show(const std::filesystem::path& item) override;
    void close() override;
    std::optional<std::string> caption() const override;

    // Opens on `picture`, stepping through `items`; `captions`, where given,
    // are what the preview says of each item in place of its file's name.
    void open(std::filesystem::path picture, std::vector<std::filesystem::path> items,
              std::vector<std::string> captions = {});

private:
    std::optional<std::filesystem::path> picture_{};
    std::vector<std::filesystem::path> items_{};
    std::vector<std::string> captions_{};
};

}  // namespace veltrix::ui
