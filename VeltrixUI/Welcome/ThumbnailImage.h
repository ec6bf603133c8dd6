#pragma once
// One picture file's thumbnail at a bounded size, through the shared
// thumbnail cache, which decodes off the main thread. Until it has loaded,
// and when the file gives no picture, the image is null; after a change of
// file the old picture stays until the new one arrives. A load still in
// flight when the file changes or the thumbnail goes is withdrawn.

#include <QImage>
#include <QObject>

#include <filesystem>
#include <optional>
#include <vector>

namespace veltrix::ui {

class ThumbnailCache;

class ThumbnailImage : public QObject {
    Q_OBJECT
public:
    // `cache`: none, the application's.
    explicit ThumbnailImage(int maxPixels, ThumbnailCache* cache = nullptr, QObject* parent = nullptr);
    ~ThumbnailImage() override;

    const std::optional<std::filesystem::path>& url() const { return url_; }
    void setUrl(std::optional<std::filesystem::path> url);
    int maxPixels() const { return maxPixels_; }
    const QImage& image() const { return image_; }
    bool isLoading() const { return ticket_ != 0; }

signals:
    void imageChanged();

private:
    void withdraw();

    int maxPixels_;
    ThumbnailCache& cache_;
    std::optional<std::filesystem::path> url_;
    QImage image_;
    quint64 ticket_ = 0;
};

// How a fan lays out its cards: up to three, the k-th from the middle
// (k = i - (n - 1) / 2) turned k x angle degrees about the middle of its
// bottom edge and moved k x step points across; the middle card on top.
struct FanCard {
    int index = 0;
    double turn = 0;    // degrees, clockwise
    double offset = 0;  // points to the right
    bool raised = false;
    bool operator==(const FanCard&) const = default;
};

namespace FanCards {
inline constexpr int most = 3;
std::vector<FanCard> of(int pictures, double angle, double step);
// Twice the card's height, in pixels.
int maxPixels(double cardHeight);
}  // namespace FanCards

}  // namespace veltrix::ui
