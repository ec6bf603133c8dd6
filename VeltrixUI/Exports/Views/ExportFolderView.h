#pragma once
// The export folder browser: a scroll area of locale headings and one grid
// of tiles per device group, the tile size bar under it, a spinner while
// the folder is read and an empty state for an empty folder. Each grid's
// layout asks only its first tile for a size. The keys (arrows, Return,
// Space) and the pinch (Ctrl with the wheel for a mouse) are the scroll
// area's; the selection, height and Quick Look are the window model's.

#include "VeltrixUI/Support/Views/ItemListLayout.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QStackedLayout;

namespace veltrix::ui {

class EmptyState;
class ExportBrowserModel;
class ExportFileTile;
class ExportBrowsing;
class QuickLookControl;
class WindowState;
class TileSizeBar;

// Equal cells in rows, as wide as the layout is offered; only the first item is measured.
class FlowRowsLayout : public ItemListLayout {
public:
    explicit FlowRowsLayout(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QSizeF cell() const;
};

class ExportFolderView : public QWidget {
    Q_OBJECT
public:
    ExportFolderView(WindowState& state, ExportBrowsing& browsing, QuickLookControl& quickLook, const std::string& name,
                     QWidget* parent = nullptr);
    ~ExportFolderView() override;

    ExportBrowserModel& browser() const { return *browser_; }
    QScrollArea* scrollArea() const { return scroll_; }
    TileSizeBar& tileSizeBar() const { return *bar_; }
    ExportFileTile* tile(const std::filesystem::path& file) const;
    std::vector<ExportFileTile*> tiles() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showFolder();
    void showHeight();
    void showSelection(bool scroll);
    bool key(QKeyEvent* event);
    void measureWidth();

    QPointer<WindowState> state_;
    std::unique_ptr<ExportBrowserModel> browser_;
    QStackedLayout* stack_;
    QWidget* spinner_;
    EmptyState* empty_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    TileSizeBar* bar_;
    std::map<std::filesystem::path, ExportFileTile*> tiles_;
    std::vector<std::pair<ExportFileTile*, double>> aspects_;
    double pinchMagnification_ = 1;
    bool gesturing_ = false;
    int wheelRest_ = 0;
};

}  // namespace veltrix::ui
