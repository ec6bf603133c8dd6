#pragma once
// Undo with named groups. An action registered while undoing becomes the redo
// step of that group (and one registered while redoing its undo step), so an
// undo that restores a snapshot registers the snapshot it replaces.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace veltrix::ui {

class UndoManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);

    // Outside a group each registration is a step of its own.
    void registerUndo(Action action);
    void beginGroup();
    void endGroup();
    // Names the open group, or the newest step when none is open.
    void setActionName(const QString& name);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    QString undoActionName() const;
    QString redoActionName() const;
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    void undo();
    void redo();
    void removeAll();

signals:
    void changed();

private:
    struct Group {
        QString name;
        std::vector<Action> actions;
    };
    void replay(std::vector<Group>& from, std::vector<Group>& to, bool& flag);

    std::vector<Group> undo_;
    std::vector<Group> redo_;
    Group open_;
    Group* replaying_ = nullptr;  // the group being filled while undoing or redoing
    int level_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
};

}  // namespace veltrix::ui
