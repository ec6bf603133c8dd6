#pragma once
// One open template file: the content as edited, the content as last read or
// written, snapshot undo of the edits and an atomic save. A document reads
// its file again only to revert to another program's version; the project's
// save points it at a moved file. What it read or last wrote is remembered
// by its bytes, so a save never writes over what another program wrote
// unless told to.

#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixUI/ProjectStore/DiskMarks.h"
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veltrix::ui {

class TemplateDocument : public QObject {
    Q_OBJECT
public:
    using WillSave = std::function<void(const Template&)>;

    // Reads and decodes the file; throws the read's or the decoding's error.
    // A file whose bytes change later counts as another program's.
    explicit TemplateDocument(std::filesystem::path url, UndoRecorder::Clock clock = {},
                              UndoRecorder::MouseHeld mouseHeld = {});
    // A template without a file yet: clean, with `content` as both values;
    // a file that appears at `url` counts as another program's.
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
    // The file as the project names it: "templates/<name>.json".
    std::string shownName() const;

    // Another program wrote the file (or made or removed it) since it was
    // read or last written, or the content is an undone step from before a
    // revert took another program's version: older than the file, it would
    // write over what that program wrote.
    bool changedOnDisk() const;
    // Throws ProjectFileChanged when it did.
    void refuseIfChanged() const;
    // Encodes and writes atomically; on a failure neither the file nor
    // `saved` changes. The folder is not created. Over another program's
    // change it refuses (ProjectFileChanged) unless told to replace it.
    void save(DiskMarks::ChangedFile changed = DiskMarks::ChangedFile::refuse);
    // The project's save wrote the content into the file.
    void markWritten();
    // Back to `saved` as an undoable edit, or to another program's version
    // of the file when there is one that reads: that becomes the saved one.
    void revert();

signals:
    void contentChanged();
    void savedChanged();

private:
    // A content and the version of the file it was edited from: a revert
    // that takes another program's file starts a new one.
    struct Version {
        Template content;
        unsigned lineage = 0;
    };

    TemplateDocument(std::filesystem::path url, const QByteArray& bytes, UndoRecorder::Clock clock,
                     UndoRecorder::MouseHeld mouseHeld);
    void change(Template content, unsigned lineage);
    void wrote(const Template& written, const QByteArray& bytes);

    std::filesystem::path url_;
    Template template_;
    Template saved_;
    // The digest of the bytes read or last written; none when there was no file.
    std::optional<std::string> mark_;
    unsigned lineage_ = 0;  // the version the content was edited from
    unsigned current_ = 0;  // the oldest version the file holds nothing newer than
    unsigned versions_ = 0;
    UndoSnapshots<Version> undo_;
};

}  // namespace veltrix::ui
