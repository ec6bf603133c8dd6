#pragma once
// Paints the run log's two rows: a line (its time in the faintest colour,
// its mark's glyph, its text cut to one line) and a capture's group header
// (its time, the symbol of a problem status, its title, and "Didn't finish"
// or, while the capture goes on, a spinner turned by the list's one clock).

#include <QStyledItemDelegate>

#include <functional>

namespace veltrix::ui {

class RunLogRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 20;
    static constexpr int sideInset = 12;

    // `seconds` is the list's clock, which turns the spinners.
    RunLogRowDelegate(std::function<double()> seconds, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The monospaced caption font of times and lines, and the group title's.
    static QFont timeFont(const QFont& base);
    static QFont titleFont(const QFont& base);

private:
    std::function<double()> seconds_;
};

}  // namespace veltrix::ui
