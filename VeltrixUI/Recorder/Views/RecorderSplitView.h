#pragma once
// The flow editor's steps beside the live mirror: the mirror side collapses
// while the flow is not recorded, the steps side takes resizes first, and the
// divider is kept in the settings under the project's own name. Showing and
// hiding the mirror animate unless motion is reduced.

#include <QSplitter>
#include <QVariantAnimation>

namespace veltrix::ui {

class RecorderSplitView : public QSplitter {
    Q_OBJECT
public:
    RecorderSplitView(QWidget* steps, QWidget* mirror, const QString& autosaveName, QWidget* parent = nullptr);
    ~RecorderSplitView() override;

    void setMirrorShown(bool shown);
    bool mirrorShown() const { return shown_; }
    QString settingsKey() const { return key_; }

private:
    void save();

    QString key_;
    bool shown_ = false;
    int mirrorWidth_ = 360;
    QVariantAnimation animation_;
};

}  // namespace veltrix::ui
