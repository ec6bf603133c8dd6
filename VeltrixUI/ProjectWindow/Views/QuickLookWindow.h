#pragma once
// A small preview window of a Quick Look source (the window's
// `QuickLookControl`, its `quickLook` and `quickLookItems`, or a sheet's own): the picture it names,
// scaled to fit, with its file name. It opens while the source has a picture
// and closes when it has none; the arrow keys step through its items, Space
// (not its auto-repeat) and Escape close it. The picture is decoded off the
// main thread through the thumbnail cache, at the window's size; the sources
// hand it only pictures inside the project's folders.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>

class QLabel;

namespace veltrix::ui {

class QuickLookControl;
class QuickLookSource;

class QuickLookWindow : public QWidget {
    Q_OBJECT
public:
    // A tool window over `parent`, following the window's Quick Look.
    QuickLookWindow(QuickLookControl& quickLook, QWidget* parent);
    // A tool window over `parent`, following `source`.
    QuickLookWindow(QuickLookSource& source, QWidget* parent);
    ~QuickLookWindow() override;

    // The picture on show; none while it loads or when the file gives none.
    const QImage* picture() const;
    // The file gave no picture; the window says so.
    bool unreadable() const { return unreadable_; }
    QLabel* nameLabel() const { return name_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void load();
    void withdraw();
    void step(int by);
    void dismiss();
    QRect pictureArea() const;
    // The decoded size for the picture area, in steps so a resize rarely decodes again.
    int pixelsWanted() const;

    QPointer<QuickLookSource> source_;
    QLabel* name_ = nullptr;
    std::optional<std::filesystem::path> shown_;
    // The cache key of the picture asked for: path, modification time and size.
    QString shownKey_;
    QImage image_;
    bool unreadable_ = false;
    quint64 ticket_ = 0;
    bool placed_ = false;
};

}  // namespace veltrix::ui
