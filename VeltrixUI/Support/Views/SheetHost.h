#pragma once
// Sheets as panels inside a window: one at a time, over a shade that blocks
// the content; Escape closes any; a sheet larger than the window grows it,
// and a sheet keeps the size its content asks for as that changes.
// The menus stay live and read FrontSheet. The keyboard goes back where
// it was when the sheet closes.

#include <QPointer>
#include <QWidget>

namespace veltrix::ui {

class SheetHost : public QWidget {
    Q_OBJECT
public:
    // Covers `window`'s area below its menu bar.
    explicit SheetHost(QWidget* window);

    // False when a sheet is already up.
    bool present(QWidget* sheet);
    void dismiss();
    QWidget* sheet() const { return sheet_; }
    bool isUp() const { return sheet_ != nullptr; }

    static SheetHost* of(const QWidget* window);

signals:
    void sheetChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    int menuBarHeight() const;
    // A sheet's area with the hairline drawn round it.
    static QRect edged(const QRect& sheet);

    QPointer<QWidget> sheet_;
    QPointer<QWidget> before_;
};

}  // namespace veltrix::ui
