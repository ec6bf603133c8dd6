#pragma once
// A choice shown as a row of exclusive toggle buttons at their size hint
// while the offered width holds them, and as a menu (acting on `activated`)
// when it does not; the swap is decided on resize. Setting the choice
// writes nothing: only a click or an activation emits `chosen`.

#include <QString>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QComboBox;
class QToolButton;

namespace veltrix::ui {

class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString label;
        QString value;
        // A symbol name: the button shows the icon, the label is its accessible name.
        QString symbol{};
    };

    explicit SegmentedChoice(std::vector<Option> options, QWidget* parent = nullptr);

    // Segments only, never a menu (the Align symbols).
    void setAlwaysSegmented(bool always);
    // Stretch the menu over the full width (the header's scope).
    void setMenuFillsWidth(bool fills) { menuFills_ = fills; }
    void setOptions(std::vector<Option> options);
    void setCurrent(const QString& value);
    QString current() const { return current_; }
    bool isSegmented() const;

    QComboBox* menu() const { return menu_; }
    std::vector<QToolButton*> buttons() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void place();
    QSize segmentsHint() const;

    std::vector<Option> options_;
    QString current_;
    bool always_ = false;
    bool menuFills_ = false;
    QWidget* segments_;
    QButtonGroup* group_;
    std::vector<QToolButton*> buttons_;
    QComboBox* menu_;
};

}  // namespace veltrix::ui
