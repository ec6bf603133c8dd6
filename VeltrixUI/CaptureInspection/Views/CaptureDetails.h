#pragma once
// The Details section of a capture (its facts as label and value rows, the
// record's error text in full beneath them) and the footer that shows its
// picture in the file manager or copies it.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class WindowState;

class CaptureDetails : public QWidget {
    Q_OBJECT
public:
    CaptureDetails(WindowState& state, CaptureShowing& captures, FilesStore& files, Cell cell,
                   QWidget* parent = nullptr);

    // Another cell's details from now on, built when its record is given.
    void setCell(const Cell& cell);
    // The record as it is now (none: no record).
    void show(const std::optional<CellRecord>& record);
    QWidget* content() const { return content_; }
    QLabel* errorText() const { return error_; }
    // The row's value widget by its label; none when the row is not shown.
    QWidget* value(const QString& label) const;

private:
    void showOpen();
    void build();

    WindowState& state_;
    FilesStore& files_;
    CaptureShowing& captures_;
    Cell cell_;
    std::optional<CellRecord> record_;
    bool built_ = false;
    QToolButton* disclosure_;
    QWidget* content_;
    QWidget* grid_ = nullptr;
    QLabel* error_;
};

class CaptureFooter : public QWidget {
    Q_OBJECT
public:
    CaptureFooter(CaptureShowing& captures, Cell cell, QWidget* parent = nullptr);

    void setCell(const Cell& cell);
    // The picture's file is asked for again: buttons off without one.
    void refresh();
    QPushButton* showInFinder() const { return reveal_; }

private:
    CaptureShowing& captures_;
    Cell cell_;
    QPushButton* reveal_;
    QPushButton* copy_;
};

}  // namespace veltrix::ui
