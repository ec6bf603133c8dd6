#pragma once
// Whether an inspector section is open: one flag per title in the user
// defaults, shared by every section of that title in every window and kept
// across launches. Open when nothing (or something other than a Boolean) is
// stored.

#include <QObject>
#include <QPointer>
#include <QString>

namespace veltrix::ui {

class UserDefaults;

class InspectorSectionState : public QObject {
    Q_OBJECT
public:
    // "InspectorSection " followed by the title.
    static QString key(const QString& title);

    explicit InspectorSectionState(QString title, QObject* parent = nullptr);
    InspectorSectionState(QString title, UserDefaults& defaults, QObject* parent = nullptr);

    const QString& title() const { return title_; }
    bool isExpanded() const { return expanded_; }
    // Writes the default at once; every state of this title follows.
    void setExpanded(bool expanded);

signals:
    void expandedChanged();

private:
    void follow();

    QString title_;
    // Tests replace the standard defaults; a section outliving them keeps its flag.
    QPointer<UserDefaults> defaults_;
    bool expanded_;
};

}  // namespace veltrix::ui
