#pragma once
// One exported picture in the browser: its thumbnail from the shared cache
// (never decoded here), the selected tile's ring or the others' thin edge,
// and its name cut in the middle, whole in the tooltip. A single click waits
// out the double-click interval so a double click never also picks once;
// the context menu has Open and Show in Finder. One accessible button.

#include "VeltrixUI/Exports/ExportTileLook.h"
#include "VeltrixUI/Exports/ExportViewerRules.h"

#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace veltrix::ui {

class ExportFileTile : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<void(const QUrl& file, int count)>;
    ExportFileTile(const std::filesystem::path& file, Pick pick, QWidget* parent = nullptr);
    ~ExportFileTile() override;

    const std::filesystem::path& file() const { return file_; }
    // The picture area's size; a new budget starts a new load, the old thumbnail stays meanwhile.
    void setPictureSize(const QSizeF& size);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    const std::optional<ExportTileLook::Load>& asked() const { return asked_; }
    bool hasThumbnail() const { return !loaded_.isNull(); }
    // The word the tile shows in place of a picture it won't load.
    const std::optional<ExportViewerRules::Unshown>& unshown() const { return unshown_; }
    static int captionHeight();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void load();

    std::filesystem::path file_;
    Pick pick_;
    QSizeF picture_;
    bool selected_ = false;
    QImage loaded_;
    std::optional<ExportViewerRules::Unshown> unshown_;
    std::optional<ExportTileLook::Load> asked_;
    quint64 ticket_ = 0;
    QTimer single_;
};

}  // namespace veltrix::ui
