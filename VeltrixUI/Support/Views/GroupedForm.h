#pragma once
// The grouped form the Settings panes and the profile and state editors are
// built from: 640 points wide, sections of rows with an optional header and
// footer, titles with an explanatory line beneath.

#include <QFrame>
#include <QString>

class QVBoxLayout;
class QGridLayout;

namespace veltrix::ui {

class FormSection : public QFrame {
    Q_OBJECT
public:
    explicit FormSection(QWidget* parent = nullptr);
    // A title (with an optional second line) on the left, `value` on the right.
    void addRow(const QString& title, const QString& detail, QWidget* value);
    // A widget across the whole row.
    void addWide(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* rows_;
    int count_ = 0;
};

class GroupedForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 640;
    explicit GroupedForm(QWidget* parent = nullptr);
    FormSection* addSection(const QString& header = {}, const QString& footer = {});

private:
    QVBoxLayout* layout_;
};

// A label in the secondary colour; `mono` sets it in monospaced letters.
QWidget* secondaryLabel(const QString& text, bool mono = false, bool selectable = false);

}  // namespace veltrix::ui
