#pragma once
// The template editor a project window shows for a routed template: a
// spinner while the document opens, its read error, or the listing on the
// zoomable stage with the navigator and zoom control floating over its
// bottom ("Can't Render" and why in its place while the preview fails). It asks the
// model to render when what it shows changes, follows new captures, turns
// clicks and keys into the selection and shows Render Listing's outcome.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;
class QScrollArea;

namespace veltrix {
struct Template;
}

namespace veltrix::ui {

class CaptureWatcher;
class EmptyState;
class ListingNavigator;
class ListingScene;
class RenderProblemsView;
class StageView;
class TemplateEditorModel;
class ZoomControl;

class TemplateEditorView : public QWidget {
    Q_OBJECT
public:
    explicit TemplateEditorView(TemplateEditorModel& model, QWidget* parent = nullptr);
    ~TemplateEditorView() override;

    TemplateEditorModel& model() const { return model_; }
    StageView* stage() const { return stage_; }
    ListingScene* listing() const { return listing_; }
    ListingNavigator* navigator() const { return navigator_; }
    ZoomControl* zoomControl() const { return zoom_; }
    RenderProblemsView* renderProblems() const { return renderError_; }
    QWidget* controls() const { return controls_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showState();
    void loaded();
    void showFrames();
    void placeControls();
    void showAlert();

    TemplateEditorModel& model_;
    QStackedLayout* states_ = nullptr;
    EmptyState* loadError_ = nullptr;
    QWidget* editor_ = nullptr;
    QStackedLayout* canvas_ = nullptr;
    RenderProblemsView* renderError_ = nullptr;
    StageView* stage_ = nullptr;
    ListingScene* listing_ = nullptr;
    QWidget* controls_ = nullptr;
    QWidget* balance_ = nullptr;
    QScrollArea* strip_ = nullptr;
    ListingNavigator* navigator_ = nullptr;
    ZoomControl* zoom_ = nullptr;
    std::unique_ptr<CaptureWatcher> watcher_;
    std::unique_ptr<Template> shownTemplate_;
    bool wired_ = false;
};

// The strip of thumbnails under the stage; a click goes to that frame. Each
// thumbnail tells "01  today" as its tooltip and is an element of its own
// for assistive technology, "01 today", selected or not, pressed to go there.
class ListingNavigator : public QWidget {
    Q_OBJECT
public:
    explicit ListingNavigator(TemplateEditorModel& model, QWidget* parent = nullptr);
    void refresh();
    // The thumbnail rectangles, in the strip's coordinates.
    const std::vector<QRect>& thumbnails() const { return rects_; }
    QSize sizeHint() const override;
    TemplateEditorModel& model() const { return model_; }

signals:
    void selectedMoved(QRect thumbnail);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TemplateEditorModel& model_;
    std::vector<QRect> rects_;
};

}  // namespace veltrix::ui
