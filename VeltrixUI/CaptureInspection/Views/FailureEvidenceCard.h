#pragma once
// The evidence a failed capture left: the step that waited in vain with the
// elements that came closest (a click marks one in the saved tree and
// reveals it, again on every click), the sign-in screen that stopped it
// with its secure field, or the screen it stopped on. The card keeps its
// mark while it shows the same capture; a new capture starts on its own
// closest element.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixUI/CaptureInspection/Views/EvidenceCard.h"

#include <QAbstractButton>

#include <optional>
#include <vector>

class QLabel;

namespace veltrix::ui {

class AccessibilityTreeView;
class FilesStore;
class WindowState;

// One element of the screen that nearly matched: its line and how it differs.
class ClosestMatchRow : public QAbstractButton {
    Q_OBJECT
public:
    ClosestMatchRow(const QString& line, const QString& explanation, QWidget* parent = nullptr);
    // Padded and tinted while the copy-as-step tip points at it.
    void setTinted(bool tinted);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    bool tinted_ = false;
};

class FailureEvidenceCard : public EvidenceFrame {
    Q_OBJECT
public:
    FailureEvidenceCard(WindowState& model, FilesStore& files, Cell cell, QWidget* parent = nullptr);

    // The record as it is now; a different one builds the card again.
    void show(const CellRecord& record);
    // Nothing to show: the inspector leaves the card out.
    bool isEmpty() const { return empty_; }

    AccessibilityTreeView* tree() const { return tree_; }
    const std::vector<ClosestMatchRow*>& closestRows() const { return rows_; }
    const std::optional<int>& highlight() const { return highlight_; }
    int revealRequest() const { return revealRequest_; }

private:
    void clear();
    void buildWait(const ElementWaitFailure& failure);
    void buildSignIn();
    void buildOnScreen();
    void select(int treeIndex);
    void showTree();
    void dismissTip();

    WindowState& model_;
    FilesStore& files_;
    const Cell cell_;
    std::optional<CellRecord> record_;
    bool empty_ = true;
    std::optional<int> highlight_;
    int revealRequest_ = 0;
    std::string initialSearch_;
    AccessibilityTreeView* tree_ = nullptr;
    std::vector<ClosestMatchRow*> rows_;
    QWidget* tip_ = nullptr;
};

}  // namespace veltrix::ui
