#pragma once
// Where a template takes its screens from: the New Template sheet (a panel
// for the window's SheetHost) and the inspector's "Screenshots from" row
// with its chooser, a popup that checks a set against the template before
// Use Source makes it the source.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace veltrix::ui {

class NewTemplateModel;
class TemplateEditorModel;

class NewTemplateSheet : public QWidget {
    Q_OBJECT
public:
    using Create = std::function<void(const std::string& name, const std::string& source)>;
    NewTemplateSheet(std::shared_ptr<NewTemplateModel> model, Create create, QWidget* parent = nullptr);
    NewTemplateModel& model() const { return *model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void finish();

    std::shared_ptr<NewTemplateModel> model_;
    Create create_;
    QLineEdit* name_;
    QComboBox* sets_;
    QLabel* problem_;
    QPushButton* create_button_;
};

// A popover: a bordered panel with a shadow, its arrow pointing up at the
// button that opened it, below that button. The window under its margins is
// painted from a picture of it taken as the popover opens or grows, so the
// shadow looks the same with or without a compositing desktop.
class TemplateSourceChooser : public QWidget {
    Q_OBJECT
public:
    explicit TemplateSourceChooser(TemplateEditorModel& model, QWidget* parent = nullptr);
    // Starts again from the shown set, below `anchor`, its arrow at the anchor's middle.
    void open(QWidget* anchor);
    // The panel inside the shadow's margins, in the chooser's coordinates.
    QRect panel() const;
    // Where the arrow's tip is, in the chooser's coordinates.
    QPoint arrowTip() const { return {arrowX_, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void takeBackdrop();

    TemplateEditorModel& model_;
    std::string source_;
    QComboBox* sets_;
    QLabel* verdict_;
    QWidget* problems_;
    QVBoxLayout* problemRows_;
    QLabel* note_;
    QPushButton* use_;
    int arrowX_ = 0;
    QPointer<QWidget> anchor_;
    QPixmap backdrop_;
};

class TemplateSourceSettings : public QWidget {
    Q_OBJECT
public:
    explicit TemplateSourceSettings(TemplateEditorModel& model, QWidget* parent = nullptr);
    TemplateSourceChooser* chooser() const { return chooser_; }

private:
    void refresh();

    TemplateEditorModel& model_;
    QPushButton* change_;
    QLabel* setName_;
    QLabel* problem_;
    TemplateSourceChooser* chooser_;
};

}  // namespace veltrix::ui
