#pragma once
// One frame row of the set's inspector without its widgets: the name draft
// that reaches the project on Return or focus loss (and through the typing
// registry while the field has focus), the two pickers' writes and the
// row's menu: Move Up, Move Down and Delete Frame, each one named undo step.
// Only typing makes a draft: a name that changes elsewhere (an undo, a redo)
// replaces a draft with nothing typed since, focused or not, and such a
// draft commits nothing.

#include "VeltrixKit/Project/Frame.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>

namespace veltrix::ui {

class EditorModels;
class FilesStore;

class FrameRowModel : public QObject {
    Q_OBJECT
public:
    FrameRowModel(EditorModels& editors, FilesStore& files, std::string setName, int index, int count, Frame frame,
                  QObject* parent = nullptr);
    // A row that goes commits nothing.
    ~FrameRowModel() override;

    // The set was read again: the row's place and frame now. A new name
    // reaches the draft unless the field has focus and was typed in.
    void update(int index, int count, Frame frame);

    const std::string& setName() const { return setName_; }
    int index() const { return index_; }
    int count() const { return count_; }
    const Frame& frame() const { return frame_; }
    // The 1-based position, at least two digits.
    QString position() const;
    // "Name of frame " and the position.
    QString nameLabel() const;

    const std::string& draft() const { return draft_; }
    // As typed; no signal.
    void setDraft(std::string typed) {
        draft_ = std::move(typed);
        typed_ = true;
    }
    bool naming() const { return naming_; }
    // Focus gained holds the draft in the typing registry; focus lost drops it and commits.
    void setNaming(bool focused);
    // The typed draft as the frame's new name; the draft then shows the name the frame has.
    void commit();

    bool canMoveUp() const { return index_ > 0; }
    bool canMoveDown() const { return index_ + 1 != count_; }
    bool canDelete() const { return count_ != 1; }
    // One "Move Frame" step; a place outside the set does nothing.
    void move(int step);
    // One "Delete Frame" step, without a question.
    void remove();

    void chooseFlow(const std::string& flow);
    // None: "None".
    void chooseState(const std::optional<std::string>& state);

signals:
    // The draft changed other than by typing.
    void draftChanged();

private:
    void assignDraft(std::string draft);
    // The frame at the row's place in the working set, changed.
    void write(const std::function<void(Frame&)>& change);

    EditorModels& editors_;
    FilesStore& files_;
    const std::string setName_;
    int index_;
    int count_;
    Frame frame_;
    std::string draft_;
    const QUuid draftID_ = QUuid::createUuid();
    bool naming_ = false;
    // Typed since the draft last took the frame's name.
    bool typed_ = false;
};

}  // namespace veltrix::ui
