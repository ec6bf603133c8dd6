#pragma once
// What the inspector's evidence cards share: the frame (the window's colour
// in a rounded rectangle, outlined by a separator line, its items 8 points
// apart inside a 12-point margin), the small upper-case heading, and the
// note label with its information symbol.

#include <QFrame>
#include <QLabel>
#include <QString>

#include <optional>

class QVBoxLayout;

namespace veltrix::ui {

enum class PaletteColor;

class EvidenceFrame : public QFrame {
    Q_OBJECT
public:
    explicit EvidenceFrame(QWidget* parent = nullptr);
    QVBoxLayout* items() const { return items_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* items_;
};

class EvidenceLabel : public QWidget {
    Q_OBJECT
public:
    // `ink` colours the symbol only; none: the secondary colour.
    EvidenceLabel(const QString& title, const std::optional<QString>& symbol, std::optional<PaletteColor> ink,
                  QWidget* parent = nullptr);
    QString title() const;

private:
    QLabel* title_;
};

// A label with the "info.circle" symbol and callout text over as many lines as it needs.
QWidget* noteLabel(const QString& objectName, const QString& text);
// Secondary callout text over as many lines as it needs.
QLabel* secondaryText(const QString& objectName, const QString& text);

}  // namespace veltrix::ui
