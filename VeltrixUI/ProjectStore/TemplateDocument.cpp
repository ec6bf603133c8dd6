#include "VeltrixUI/ProjectStore/TemplateDocument.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace veltrix::ui {

namespace {

Template readTemplate(const std::filesystem::path& url) {
    QFile file(QString::fromStdString(url.string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Could not read " + url.string() + ": " + file.errorString().toStdString());
    return Template::decoded(file.readAll());
}

}  // namespace

TemplateDocument::TemplateDocument(std::filesystem::path url, UndoRecorder::Clock clock,
                                   UndoRecorder::MouseHeld mouseHeld)
    : TemplateDocument(url, readTemplate(url), std::move(clock), std::move(mouseHeld)) {}

TemplateDocument::TemplateDocument(std::filesystem::path url, Template content, UndoRecorder::Clock clock,
                                   UndoRecorder::MouseHeld mouseHeld)
    : url_(std::move(url)), template_(content), saved_(std::move(content)),
      undo_(std::move(clock), std::move(mouseHeld)) {}

void TemplateDocument::setUrl(std::filesystem::path url) {
    if (url == url_) return;
    url_ = std::move(url);
    emit urlChanged();
}

void TemplateDocument::setContent(Template content) {
    if (content == template_) return;
    Template previous = std::exchange(template_, std::move(content));
    undo_.record(std::move(previous), "Edit Template", [self = QPointer<TemplateDocument>(this)](const Template& t) {
        if (self) self->setContent(t);
    });
    emit contentChanged();
}

void TemplateDocument::setSaved(Template saved) {
    if (saved == saved_) return;
    saved_ = std::move(saved);
    emit savedChanged();
}

void TemplateDocument::save() {
    const Template writing = template_;
    if (willSave) willSave(writing);
    const QByteArray bytes = writing.encoded();
    QSaveFile file(QString::fromStdString(url_.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Could not write " + url_.string() + ": " + file.errorString().toStdString());
    setSaved(writing);
}

}  // namespace veltrix::ui
