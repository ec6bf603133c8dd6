/*
 * Holds a template's content beside its last saved value and guards the file with two checks.
 * mark_, the digest of the bytes read or written, shows that the file differs; the lineage numbers
 * show that the content itself predates the version a revert took. Edits, undo and redo all pass
 * through change, which swaps content and lineage together. A completed save ends in wrote, which
 * brings the mark, current_ and the saved value back in step.
 */
#include "VeltrixUI/ProjectStore/TemplateDocument.h"

#include "VeltrixKit/Records/RecordFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace veltrix::ui {

namespace {

QByteArray readBytes(const std::filesystem::path& url) {
    QFile file(QString::fromStdString(url.string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + url.string() + ": " + file.errorString().toStdString());
    return file.readAll();
}

// The file's bytes as reading it finds them, through a link as a read goes;
// none when nothing regular and readable is there (a FIFO is never opened).
std::optional<QByteArray> regularBytes(const std::filesystem::path& url) {
    const QString path = QString::fromStdString(url.string());
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// None for a missing file equals the mark_ of a document that never had one, so a new template
// does not count as changed.
std::optional<std::string> markOf(const std::filesystem::path& url) {
    const auto bytes = regularBytes(url);
    return bytes ? DiskMarks::of(*bytes) : std::nullopt;
}

}  // namespace

// The url is copied, not moved, because readBytes uses it in the same argument list.
TemplateDocument::TemplateDocument(std::filesystem::path url, UndoRecorder::Clock clock,
                                   UndoRecorder::MouseHeld mouseHeld)
    : TemplateDocument(url, readBytes(url), std::move(clock), std::move(mouseHeld)) {}

TemplateDocument::TemplateDocument(std::filesystem::path url, const QByteArray& bytes, UndoRecorder::Clock clock,
                                   UndoRecorder::MouseHeld mouseHeld)
    : TemplateDocument(std::move(url), Template::decoded(bytes), std::move(clock), std::move(mouseHeld)) {
    mark_ = DiskMarks::of(bytes);
}

TemplateDocument::TemplateDocument(std::filesystem::path url, Template content, UndoRecorder::Clock clock,
                                   UndoRecorder::MouseHeld mouseHeld)
    : url_(std::move(url)),
      template_(content),
      saved_(std::move(content)),
      undo_(std::move(clock), std::move(mouseHeld)) {}

void TemplateDocument::setUrl(std::filesystem::path url) { url_ = std::move(url); }

void TemplateDocument::setContent(Template content) { change(std::move(content), lineage_); }

void TemplateDocument::change(Template content, unsigned lineage) {
    // Equal content records no step but still takes the lineage, so a revert to identical content
    // counts as the newer version.
    if (content == template_) {
        lineage_ = lineage;
        return;
    }
    Version previous{std::exchange(template_, std::move(content)), std::exchange(lineage_, lineage)};
    undo_.record(std::move(previous), "Edit Template", [self = QPointer<TemplateDocument>(this)](const Version& v) {
        if (self) self->change(v.content, v.lineage);
    });
    emit contentChanged();
}

void TemplateDocument::setSaved(Template saved) {
    if (saved == saved_) return;
    saved_ = std::move(saved);
    emit savedChanged();
}

std::string TemplateDocument::shownName() const { return (url_.parent_path().filename() / url_.filename()).string(); }

bool TemplateDocument::changedOnDisk() const { return lineage_ < current_ || markOf(url_) != mark_; }

void TemplateDocument::refuseIfChanged() const {
    if (changedOnDisk()) throw ProjectFileChanged(url_, shownName());
}

void TemplateDocument::save(DiskMarks::ChangedFile changed) {
    if (changed == DiskMarks::ChangedFile::refuse) refuseIfChanged();
    // A copy made before willSave runs, so the bytes and the saved value agree even if the hook
    // edits the document.
    const Template writing = template_;
    if (willSave) willSave(writing);
    const QByteArray bytes = writing.encoded();
    writeAtomically(url_, bytes, false);
    wrote(writing, bytes);
}

void TemplateDocument::markWritten() { wrote(template_, template_.encoded()); }

// After an undo past a revert, lineage_ may be 0 and current_ 1. Writing that content brings
// current_ down to 0, so its age no longer makes changedOnDisk true.
void TemplateDocument::wrote(const Template& written, const QByteArray& bytes) {
    mark_ = DiskMarks::of(bytes);
    // Written over, the other program's version is gone from the file: nothing newer is left to lose.
    current_ = std::min(current_, lineage_);
    setSaved(written);
}

void TemplateDocument::revert() {
    if (const auto bytes = regularBytes(url_); bytes && DiskMarks::of(*bytes) != mark_) {
        try {
            // Decoded before anything is assigned: if it throws, mark_ keeps the old digest and
            // the document still counts as changed on disk.
            Template theirs = Template::decoded(*bytes);
            mark_ = DiskMarks::of(*bytes);
            setSaved(theirs);
            // Still undoable, but what Undo brings back is older than the
            // file, so its save asks again.
            current_ = ++versions_;
            change(std::move(theirs), current_);
            return;
        } catch (const std::exception&) {
            // Not a template that reads: the saved one stays.
        }
    }
    // With lineage_ 0 and current_ 1 the saved content gets 1, the version it belongs to, and the
    // next save is not refused for its age.
    change(saved_, std::max(lineage_, current_));
}

}  // namespace veltrix::ui
