#pragma once
// What the window offers for showing captures: the routed set's cells and
// their pictures, the viewer, reveals in the grid and the flows behind a
// failure, and the signal of a new reveal. The window model implements it.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/Values/CaptureReportInputs.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QObject>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrix::ui {

// A reveal asked for, which the grid carries out.
class CaptureEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void revealRequestChanged();
};

class CaptureShowing {
public:
    virtual ~CaptureShowing() = default;

    CaptureEvents& captureEvents() { return events_; }

    virtual std::optional<std::string> setName() const = 0;
    virtual std::vector<Cell> cells() const = 0;
    virtual std::vector<Cell> selectedCells() const = 0;
    virtual std::optional<Cell> cell(const std::string& cellID) const = 0;
    // The last page's capture, else the one selected cell.
    virtual std::optional<Cell> currentCell() const = 0;
    // The record's picture (or failure screenshot) under the output folder; not checked on disk.
    virtual std::optional<std::filesystem::path> imageFile(const Cell& cell) = 0;
    virtual bool hasPicture(const Cell& cell) = 0;
    // The cell's frame row and the next frame's with each picture's place as
    // `imageFile` gives it, read once: a wide set's strip holds hundreds.
    // `known`: pictures found there by an earlier call, by cell id, which are
    // not looked for again.
    virtual std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> filmstripPictures(
        const Cell& around, const std::unordered_map<std::string, std::filesystem::path>& known = {}) = 0;
    // The pictures of the viewed capture, else of the selected cells, that exist.
    virtual std::vector<std::filesystem::path> selectedPictures() = 0;
    // Copies the paths, a line each; nothing for none.
    virtual void copyPaths(const std::vector<std::filesystem::path>& files) = 0;
    virtual CaptureReportContext reportContext(const Cell& cell) const = 0;

    virtual void openViewer(const Cell& cell) = 0;
    // The next capture with a picture that way in the viewer; no wrapping.
    virtual void stepViewer(MoveDirection direction) = 0;
    virtual void closeViewerIfItsCaptureIsGone() = 0;
    virtual void reveal(const std::string& set, const std::optional<std::string>& cellID = std::nullopt) = 0;
    // The last reveal asked for, carried out or not.
    virtual const std::optional<RevealRequest>& revealRequest() const = 0;
    virtual std::optional<RevealRequest> pendingReveal() const = 0;
    // Written by the grid when it has carried a request out; no signal.
    virtual const std::optional<QUuid>& revealDone() const = 0;
    virtual void setRevealDone(std::optional<QUuid> id) = 0;
    // Shows and selects that capture (a cell id, "set/…").
    virtual void showCapture(const std::string& cellID) = 0;
    virtual void openFlow(const std::string& flow, const std::optional<FailingStep>& failing = std::nullopt) = 0;

private:
    CaptureEvents events_;
};

}  // namespace veltrix::ui
