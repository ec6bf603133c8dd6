#pragma once
// One open template file: the content as edited, the content as last read or
// written, snapshot undo of the edits and an atomic save. A document never
// reads its file again after it is made; the project's save points it at a
// moved file.

#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>

namespace veltrix::ui {

class TemplateDocument : public QObject {
    Q_OBJECT
public:
    using WillSave = std::function<void(const Template&)>;

    // Reads and decodes the file; throws the read's or the decoding's error.
    explicit TemplateDocument(std::filesystem::path url, UndoRecorder::Clock clock = {},
                              UndoRecorder::MouseHeld mouseHeld = {});
    // A template without a file yet: clean, with `content` as both values.
    TemplateDocument(std::filesystem::path url, Template content, UndoRecorder::Clock clock = {},
                     UndoRecorder::MouseHeld mouseHeld = {});

    const std::filesystem::path& url() const { return url_; }
    void setUrl(std::filesystem::path url);
    const Template& content() const { return template_; }
    // A real change records one "Edit Template" step.
    void setContent(Template content);
    const Template& saved() const { return saved_; }
    void setSaved(Template saved);

    UndoManager* undoManager() const { return undo_.manager(); }
    void setUndoManager(UndoManager* manager) { undo_.setManager(manager); }
    // The next edit starts an undo step of its own.
    void breakMerge() { undo_.breakMerge(); }
    // Run before anything is written; a throw stops the save.
    WillSave willSave;

    bool isDirty() const { return !(template_ == saved_); }
    // The file name without its extension.
    std::string name() const { return url_.stem().string(); }

    // Encodes and writes atomically; on a failure neither the file nor
    // `saved` changes. The folder is not created.
    void save();
    // Back to `saved`, as an undoable edit.
    void revert() { setContent(saved_); }

signals:
    void urlChanged();
    void contentChanged();
    void savedChanged();

private:
    std::filesystem::path url_;
    Template template_;
    Template saved_;
    UndoSnapshots<Template> undo_;
};

}  // namespace veltrix::ui
