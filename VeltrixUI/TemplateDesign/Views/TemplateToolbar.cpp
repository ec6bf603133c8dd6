/*
 * Two toolbar buttons that follow a template editor model and act on it. Each holds the model
 * weakly and takes a new one through setModel, which drops the old connections, makes new ones and
 * redraws from the model's present state. From then on the model's signals lead to showTexts or
 * showWriting, while the user's choices go the other way, into the model's setters or writeAll.
 * The showing menu's rows are built only as the menu opens, from the set the model names at that
 * moment.
 */
#include "VeltrixUI/TemplateDesign/Views/TemplateToolbar.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/TemplateDesign/ShowingMenuTexts.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QAccessible>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>

namespace veltrix::ui {

namespace {

// Null when no project is loaded or the project has no set of that name. The pointer leads into
// the project's sets, so callers read it at once and do not keep it.
const CaptureSet* shownSet(const TemplateEditorModel& model) {
    const auto& project = model.files().project();
    if (!project) return nullptr;
    const auto set = project->sets.find(model.setName());
    return set == project->sets.end() ? nullptr : &set->second;
}

// One exclusive group of choices, the current one checked.
template <class T, class Write>
void fill(QMenu* menu, const std::vector<T>& options, const T& current, const std::function<QString(const T&)>& text,
          Write write) {
    // The rows of the previous opening are deleted here, and their connections go with them.
    menu->clear();
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const T& option : options) {
        QAction* action = menu->addAction(text(option));
        action->setCheckable(true);
        // When the current value is not among the options, no row is checked.
        action->setChecked(option == current);
        group->addAction(action);
        // The option is captured by value because the list may be a temporary that is gone before
        // the click. The signal is triggered, not toggled, since toggled would also fire for the
        // row that loses its check.
        QObject::connect(action, &QAction::triggered, menu, [write, option] { write(option); });
    }
}

}  // namespace

ShowingMenu::ShowingMenu(TemplateEditorModel* model, QWidget* parent) : QToolButton(parent) {
    setObjectName("showingMenu");
    setAccessibleName("Showing");
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    menu_ = new QMenu(this);
    devices_ = menu_->addMenu("Device");
    languages_ = menu_->addMenu("Language");
    appearances_ = menu_->addMenu("Appearance");
    setMenu(menu_);
    // The parent menu's signal fills all three submenus, so their rows are ready before one of
    // them can be opened.
    connect(menu_, &QMenu::aboutToShow, this, &ShowingMenu::fillMenus);
    setModel(model);
}

void ShowingMenu::setModel(TemplateEditorModel* model) {
    // Null is let through even when the model is already null: the weak pointer clears itself when
    // a model dies, and the constructor may pass null too.
    if (model_ == model && model) return;
    // Slots that were never connected are harmless here, as disconnecting an empty connection does
    // nothing.
    for (auto& connection : connections_) disconnect(connection);
    model_ = model;
    if (model_) {
        int i = 0;
        // These four take slots 0 to 3 and leave i at 4 for the files' signal below. Another
        // signal needs a larger connections_ array.
        for (auto signal : {&TemplateEditorModel::setNameChanged, &TemplateEditorModel::deviceChanged,
                            &TemplateEditorModel::localeChanged, &TemplateEditorModel::appearanceChanged})
            connections_[i++] = connect(model_, signal, this, &ShowingMenu::showTexts);
        // The texts also depend on what the set holds, which can change while its name and the
        // three choices stay the same.
        connections_[i] =
            connect(&model_->files().events(), &FilesEvents::workingChanged, this, &ShowingMenu::showTexts);
    }
    showTexts();
}

void ShowingMenu::showTexts() {
    if (!model_) return;
    const auto texts = ShowingMenuTexts::of(model_->setName(), shownSet(*model_), model_->device(), model_->locale(),
                                            model_->appearance());
    setText(texts.title);
    setToolTip(texts.help);
    setAccessibleDescription(texts.accessibleValue);
    // The Fixed size policy ties the button's width to its size hint, and that follows the title.
    updateGeometry();
}

void ShowingMenu::fillMenus() {
    if (!model_) return;
    const CaptureSet* set = shownSet(*model_);
    const auto plain = [](const std::string& name) { return QString::fromStdString(name); };
    // The rows last until the next opening and may outlive the model. This copy keeps them tied to
    // the model they were built from, and makes a late click do nothing once it is gone.
    QPointer<TemplateEditorModel> model = model_;
    fill<std::string>(devices_, set ? set->devices : std::vector<std::string>{}, model_->device(), plain,
                      [model](const std::string& device) {
                          if (model) model->setDevice(device);
                      });
    fill<std::string>(languages_, set ? set->locales : std::vector<std::string>{}, model_->locale(), plain,
                      [model](const std::string& locale) {
                          if (model) model->setLocale(locale);
                      });
    // A single appearance offers no choice: with one, the submenu is hidden and left empty; with
    // two, it shows both.
    const bool both = set && set->appearances.size() > 1;
    appearances_->menuAction()->setVisible(both);
    fill<veltrix::Appearance>(
        appearances_, both ? set->appearances : std::vector<veltrix::Appearance>{}, model_->appearance(),
        [](const veltrix::Appearance& look) { return QString(look == veltrix::Appearance::dark ? "dark" : "light"); },
        [model](veltrix::Appearance look) {
            if (model) model->setAppearance(look);
        });
}

RenderListingButton::RenderListingButton(TemplateEditorModel* model, QWidget* parent) : QToolButton(parent) {
    setObjectName("renderListingButton");
    setAccessibleName("Render Listing");
    setToolTip("Write every locale and device of this listing to the output folder");
    setText("Render");
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(SymbolIcons::icon("photo.stack", palette().color(QPalette::ButtonText)));
    spinner_ = new SpinnerView(16, this);
    spinner_->setObjectName("renderListingSpinner");
    spinner_->hide();
    // Measured while the label and icon are in place, and before setModel, which can blank both at
    // once if the model is already writing.
    setMinimumWidth(sizeHint().width());
    connect(this, &QToolButton::clicked, this, [this] {
        if (model_) model_->writeAll();
    });
    setModel(model);
}

void RenderListingButton::setModel(TemplateEditorModel* model) {
    if (model_ == model && model) return;
    disconnect(writing_);
    model_ = model;
    if (model_)
        writing_ = connect(model_, &TemplateEditorModel::isWritingAllChanged, this, &RenderListingButton::showWriting);
    showWriting();
}

void RenderListingButton::showWriting() {
    const bool writing = model_ && model_->isWritingAll();
    // Disabled without a model, and during a write so that this button cannot start a second one.
    setEnabled(model_ && !writing);
    // The spinner stands in for the label; the button keeps its width.
    setText(writing ? QString() : QString("Render"));
    setIcon(writing ? QIcon() : SymbolIcons::icon("photo.stack", palette().color(QPalette::ButtonText)));
    spinner_->setVisible(writing);
}

void RenderListingButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    // Centred again on each resize, as no layout places the spinner: 16 wide in a button 90 wide,
    // it sits at x = 37.
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void RenderListingButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon is drawn in a fixed colour, so a new palette needs a new icon. Going through
    // showWriting keeps it blank during a write.
    if (event->type() == QEvent::PaletteChange) showWriting();
}

}  // namespace veltrix::ui
