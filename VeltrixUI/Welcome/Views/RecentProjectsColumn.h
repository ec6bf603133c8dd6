#pragma once
// The welcome window's right column while there are recent projects: the
// heading, one row per folder (name, path, standing, thumbnails) that opens
// on a double-click or Return, the sample project's row when the
// application carries the sample, and the drop hint. The summaries are read
// off the main thread each time the window becomes active and whenever the
// list changes while it is active; a folder that is gone shows as missing.

#include "VeltrixUI/Support/EditCommands.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace veltrix::ui {

class ElidedLabel;
class OpenProjects;
class ProjectPreviewStrip;
class RecentProjects;
class RecentRows;
struct RecentProject;

class RecentProjectRowView : public QWidget {
    Q_OBJECT
public:
    RecentProjectRowView(const std::filesystem::path& folder, std::function<void()> remove, QWidget* parent = nullptr);

    void display(const RecentProject& project);
    ProjectPreviewStrip* strip() const { return strip_; }
    QLabel* name() const { return name_; }
    ElidedLabel* path() const { return path_; }
    QLabel* standing() const { return standing_; }
    QLabel* glyph() const { return glyph_; }
    QPushButton* removeButton() const { return remove_; }

private:
    ProjectPreviewStrip* strip_;
    QLabel* name_;
    ElidedLabel* path_;
    QLabel* glyph_;
    QLabel* standing_;
    QPushButton* remove_;
};

// The sample: its thumbnails (its fan pictures until it has captures), its name and what it offers.
class SampleProjectRow : public QPushButton {
    Q_OBJECT
public:
    explicit SampleProjectRow(std::function<void()> open, QWidget* parent = nullptr);
    void display(const RecentProject& project);
    ProjectPreviewStrip* strip() const { return strip_; }

protected:
    // Flat, its content over the style's focus frame: its own ring round it.
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectPreviewStrip* strip_;
};

// Return and Delete (the key or the Edit menu's) for the column; double-clicks
// and the menu come as the list's own signals.
class RecentList : public QListWidget, public EditCommandTarget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // Whether the column has a folder selected, which Delete removes.
    std::function<bool()> hasSelection;

    bool canPerform(EditCommand command) override {
        return command == EditCommand::remove && hasSelection && hasSelection();
    }
    void perform(EditCommand command) override {
        if (canPerform(command)) emit removeRequested();
    }

signals:
    // Return: `handled` tells whether it opened something.
    void openRequested(bool* handled);
    void removeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class RecentProjectsColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* hint = "Drop a project folder anywhere on this window to open it.";

    // `openSample`: none when the application carries no sample; `recent`: none, the application's list.
    RecentProjectsColumn(std::vector<std::filesystem::path> recents, OpenProjects& projects,
                         std::function<void()> openSample, RecentProjects* recent = nullptr, QWidget* parent = nullptr);
    ~RecentProjectsColumn() override;

    void setRecents(std::vector<std::filesystem::path> recents);
    const std::vector<std::filesystem::path>& recents() const { return recents_; }
    RecentRows& rows() const { return *rows_; }
    RecentList* list() const { return list_; }
    const std::optional<std::filesystem::path>& selected() const { return selected_; }
    RecentProjectRowView* row(int index) const;
    // The row menu of the folder: Show in Finder, Remove from List.
    QMenu* menuFor(const std::filesystem::path& folder);

    // Opens the selected folder when it still holds a project; true when it did.
    bool openSelection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void reload();
    void refreshRows();
    void remove(const std::filesystem::path& folder);
    std::filesystem::path folderOf(const QListWidgetItem* item) const;

    std::vector<std::filesystem::path> recents_;
    OpenProjects& projects_;
    std::function<void()> openSample_;
    RecentProjects& recent_;
    RecentRows* rows_;
    RecentList* list_;
    SampleProjectRow* sampleRow_ = nullptr;
    std::optional<std::filesystem::path> selected_;
    QPointer<QWidget> watched_;
    QPointer<QMenu> menu_;
};

}  // namespace veltrix::ui
