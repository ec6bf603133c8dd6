#pragma once
// The one tile under the pointer, shared by all tiles of a grid so that a
// hover change repaints two tiles, not every tile. Main thread only.

#include <QObject>

#include <optional>
#include <string>

namespace veltrix::ui {

class TileHover : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The hovered cell's id.
    const std::optional<std::string>& cell() const { return cell_; }
    // Leaving clears only its own claim: when the next tile's enter came
    // first, that tile stays hovered.
    void update(const std::string& cellID, bool isInside);

signals:
    void cellChanged();

private:
    std::optional<std::string> cell_;
};

}  // namespace veltrix::ui
