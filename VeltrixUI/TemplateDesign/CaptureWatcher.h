#pragma once
// Follows the captures an editor shows: on every records revision of the
// shown set's run, and when the shown set changes, it compares the editor's
// capture dates with the last ones and asks for a render 0.15 s later when
// they differ. Nothing on the first look.

#include <QDateTime>
#include <QMetaObject>
#include <QObject>

#include <optional>
#include <vector>

namespace veltrix::ui {

class TemplateEditorModel;

class CaptureWatcher : public QObject {
    Q_OBJECT
public:
    explicit CaptureWatcher(TemplateEditorModel& model, QObject* parent = nullptr);

private:
    void watchSet();
    void look();

    TemplateEditorModel& model_;
    std::vector<std::optional<QDateTime>> last_;
    QMetaObject::Connection revision_;
};

}  // namespace veltrix::ui
