#pragma once
// The template editor's two toolbar pieces: the showing menu, whose label
// says which device, locale and appearance the editor shows and whose three
// submenus switch them, and the Render button, which writes the whole
// listing (a small spinner while it does).

#include <QPointer>
#include <QToolButton>

class QActionGroup;
class QMenu;

namespace veltrix::ui {

class TemplateEditorModel;
class SpinnerView;

class ShowingMenu : public QToolButton {
    Q_OBJECT
public:
    explicit ShowingMenu(TemplateEditorModel* model, QWidget* parent = nullptr);
    void setModel(TemplateEditorModel* model);
    // The language submenu, rebuilt when the menu is about to show.
    QMenu* languageMenu() const { return languages_; }

private:
    void showTexts();
    void fillMenus();

    QPointer<TemplateEditorModel> model_;
    QMetaObject::Connection connections_[5];
    QMenu* menu_;
    QMenu* devices_;
    QMenu* languages_;
    QMenu* appearances_;
};

class RenderListingButton : public QToolButton {
    Q_OBJECT
public:
    explicit RenderListingButton(TemplateEditorModel* model, QWidget* parent = nullptr);
    void setModel(TemplateEditorModel* model);
    SpinnerView* spinner() const { return spinner_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showWriting();

    QPointer<TemplateEditorModel> model_;
    QMetaObject::Connection writing_;
    SpinnerView* spinner_;
};

}  // namespace veltrix::ui
