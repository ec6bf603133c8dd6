#pragma once
// The form of the New Template sheet: a proposed free name derived from the
// set it starts from, the set to take screenshots from, and why the sheet
// cannot create yet.

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class TemplatesStore;

class NewTemplateModel : public QObject {
    Q_OBJECT
public:
    NewTemplateModel(FilesStore& files, TemplatesStore& templates, std::optional<std::string> current,
                     QObject* parent = nullptr);

    // The set the new template is first made for, when the window showed one.
    const std::optional<std::string>& current() const { return current_; }

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& source() const { return source_; }
    void setSource(std::string source);
    // The working project's sets in plain string order.
    std::vector<std::string> sets() const;
    // None when Create Template can go ahead.
    std::optional<std::string> problem() const;

signals:
    void nameChanged();
    void sourceChanged();
    // The working project changed: the sets and the problem may have.
    void setsChanged();

private:
    FilesStore& files_;
    TemplatesStore& templates_;
    std::optional<std::string> current_;
    std::string name_;
    std::string source_;
};

}  // namespace veltrix::ui
