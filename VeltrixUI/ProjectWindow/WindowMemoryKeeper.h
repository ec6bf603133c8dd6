#pragma once
// Keeps a project window's memory: restores it once when the window comes
// up, dropping what no longer exists, and writes it again on every change.
// The window hands it the stored JSON and where to put the new one.

#include "VeltrixUI/Values/WindowMemory.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class TemplateEditorModel;
class WindowState;

class WindowMemoryKeeper : public QObject {
    Q_OBJECT
public:
    using Store = std::function<void(std::optional<QByteArray>)>;

    // Restores `saved` when it reads; unreadable memory is left alone until the next write.
    WindowMemoryKeeper(WindowState& state, const FilesStore& files, EditorModels& editors,
                       const std::optional<QByteArray>& saved, Store store, QObject* parent = nullptr);

    // The window's memory now.
    static WindowMemory memory(const WindowState& state, const EditorModels& editors);
    // Brings the window to it, as far as the project still has what it names.
    static void restore(WindowState& state, const FilesStore& files, EditorModels& editors, const WindowMemory& memory);
    // What one editor shows.
    static WindowMemory::TemplateView remembered(const TemplateEditorModel& editor);
    // Brings one editor to a remembered view, as far as its set allows.
    static void apply(TemplateEditorModel& editor, const WindowMemory::TemplateView& view);

    // Compares with the last memory and writes it when it differs.
    void keep();

private:
    void watchEditors();

    WindowState& state_;
    EditorModels& editorModels_;
    Store store_;
    WindowMemory last_;
    std::vector<QMetaObject::Connection> editors_;
};

}  // namespace veltrix::ui
