#pragma once
// A page with an inspector on its trailing side and, optionally, a pane under
// it: two QSplitters, each pane bound both ways to a flag. Setting a flag
// collapses or expands its pane (animated unless motion is reduced); a pane
// dragged shut or open writes its flag back. What a collapsed pane shows is
// hidden, so Tab passes it by. Divider positions are kept in
// QSettings under the autosave name and the same name with " log".

#include <QPointer>
#include <QString>
#include <QWidget>

class QSplitter;
class QVariantAnimation;

namespace veltrix::ui {

class InspectorSplitView : public QWidget {
    Q_OBJECT
public:
    static constexpr int inspectorMinimum = 280;
    static constexpr int inspectorMaximum = 480;
    static constexpr int inspectorInitial = 320;
    static constexpr int bottomMinimum = 120;
    static constexpr int bottomInitial = 200;

    // `bottom` none: no pane under the content, and no " log" entry.
    InspectorSplitView(QWidget* content, QWidget* inspector, QWidget* bottom, QString autosaveName, bool inspectorShown,
                       bool bottomShown, QWidget* parent = nullptr);
    ~InspectorSplitView() override;

    bool inspectorShown() const { return inspectorShown_; }
    bool bottomShown() const { return bottomShown_; }
    // Nothing happens when the pane already agrees.
    void setInspectorShown(bool shown);
    void setBottomShown(bool shown);
    void setAnimated(bool animated) { animated_ = animated; }
    bool isAnimating() const;

    QSplitter* outer() const { return outer_; }
    QSplitter* inner() const { return inner_; }
    QWidget* inspector() const { return inspector_; }
    QWidget* bottom() const { return bottom_; }

    // QSettings keys group at "/": the name with it escaped.
    static QString settingsKey(const QString& autosaveName);

signals:
    void inspectorShownChanged(bool shown);
    void bottomShownChanged(bool shown);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Pane;
    void apply(Pane& pane, bool shown);
    void moved(Pane& pane);
    void settle(Pane& pane);
    void limitBottom();
    void save(const Pane& pane) const;

    QSplitter* outer_;
    QSplitter* inner_ = nullptr;
    QWidget* inspector_;
    QWidget* bottom_;
    QString autosaveName_;
    bool inspectorShown_;
    bool bottomShown_;
    bool animated_;
    bool restored_ = false;
    struct Pane {
        QSplitter* splitter = nullptr;
        QWidget* widget = nullptr;   // in the splitter
        QWidget* content = nullptr;  // what it shows, hidden while collapsed
        int index = 1;
        bool* flag = nullptr;
        QString key;
        int minimum = 0;
        int remembered = 0;
        QPointer<QVariantAnimation> animation;
        void (InspectorSplitView::*changed)(bool) = nullptr;
    };
    Pane inspectorPane_;
    Pane bottomPane_;
};

}  // namespace veltrix::ui
