/*
 * Takes a name, saves a release reference through the model and then shows the outcome in the same
 * panel. Two bodies, one for editing and one for the saved state, share the column, and refresh
 * shows one of them depending on whether the model holds a saved result. Typing and buttons call
 * the model; its four signals all lead to refresh, which rereads everything, so no handler updates
 * a widget on its own.
 */
#include "VeltrixUI/Exports/Views/SaveReleaseReferenceSheet.h"

#include "VeltrixUI/Exports/ReleaseReviewModel.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/SentenceLabel.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

SaveReleaseReferenceSheet::SaveReleaseReferenceSheet(std::unique_ptr<SaveReleaseReferenceModel> model,
                                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)) {
    setObjectName("saveReleaseReferenceSheet");
    setAutoFillBackground(true);
    setFixedWidth(510);
    build();
    // The list works because the four signals share one member pointer type; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&SaveReleaseReferenceModel::errorChanged, &SaveReleaseReferenceModel::isSavingChanged,
                        &SaveReleaseReferenceModel::savedChanged, &SaveReleaseReferenceModel::nameChanged})
        connect(model_.get(), signal, this, &SaveReleaseReferenceSheet::refresh);
    // Signals report changes only, so the first state is drawn by hand, after build has made the
    // widgets.
    refresh();
}

SaveReleaseReferenceSheet::~SaveReleaseReferenceSheet() = default;

// Makes both bodies up front; refresh hides the one not in use, so a finished save only switches
// them.
void SaveReleaseReferenceSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    title_ = TextStyles::label({}, TextStyles::body(true), std::nullopt, false);
    title_->setObjectName("releaseSaveTitle");
    column->addWidget(title_);

    editing_ = new QWidget;
    auto* form = TextStyles::column(editing_, 16);
    name_ = new QLineEdit;
    name_->setObjectName("release-reference-name");
    name_->setPlaceholderText("For example, 1.0 approved");
    name_->setAccessibleName("Release name");
    // textEdited fires for the user's typing but not for setText, so the text refresh writes isn't
    // sent back to the model.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { model_->setName(typed.toStdString()); });
    form->addWidget(name_);
    form->addWidget(
        TextStyles::label(TextStyles::of(model_->explanation()), TextStyles::callout(), PaletteColor::secondary));
    form->addWidget(
        TextStyles::label("Use Capture \u203A Compare Release\u2026 to inspect later captures beside this "
                          "reference. Saving a reference does not approve the next release.",
                          TextStyles::callout(), PaletteColor::secondary));
    error_ = TextStyles::label({}, font(), PaletteColor::statusFailed);
    error_->setObjectName("releaseSaveError");
    TextStyles::selectable(error_);
    form->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    spinner_ = new SpinnerView(16);
    buttons->addWidget(spinner_);
    progress_ = TextStyles::label("Saving captures\u2026", TextStyles::callout(), std::nullopt, false);
    buttons->addWidget(progress_);
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("releaseSaveCancel");
    connect(cancel, &QPushButton::clicked, this, &SaveReleaseReferenceSheet::cancel);
    buttons->addWidget(cancel);
    save_ = new QPushButton("Save Reference");
    save_->setObjectName("releaseSaveSave");
    save_->setDefault(true);
    ProminentButton::apply(*save_);
    connect(save_, &QPushButton::clicked, this, [this] { model_->save(); });
    buttons->addWidget(save_);
    form->addLayout(buttons);
    column->addWidget(editing_);

    saved_ = new QWidget;
    auto* done = TextStyles::column(saved_, 16);
    summary_ = new WrappedLabel;
    summary_->setObjectName("releaseSaveSummary");
    done->addWidget(summary_);
    auto* doneButtons = new QHBoxLayout;
    auto* reveal = new QPushButton("Show in Finder");
    reveal->setObjectName("releaseSaveShowInFinder");
    // The folder is asked for at the click, not when the button is built, as nothing has been
    // saved by then.
    connect(reveal, &QPushButton::clicked, this,
            [this] { Desktop::shared().reveal(QString::fromStdString(model_->savedFolder().string())); });
    doneButtons->addWidget(reveal);
    doneButtons->addStretch(1);
    done_ = new QPushButton("Done");
    done_->setObjectName("releaseSaveDone");
    done_->setDefault(true);
    ProminentButton::apply(*done_);
    connect(done_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    doneButtons->addWidget(done_);
    done->addLayout(doneButtons);
    column->addWidget(saved_);

    // The host focuses the sheet; typing goes to the name.
    setFocusProxy(name_);
}

// Wrapped text makes the height depend on the width, so it is asked for at the fixed 510 rather
// than at the layout's own preferred width. Without such a dependence the natural height serves.
QSize SaveReleaseReferenceSheet::sizeHint() const {
    const QSize natural = QWidget::sizeHint();
    return {width(), layout()->hasHeightForWidth() ? layout()->heightForWidth(width()) : natural.height()};
}

// Safe to call at any time and in any order of signals, since it keeps no state of its own.
void SaveReleaseReferenceSheet::refresh() {
    const bool saved = model_->saved().has_value();
    title_->setText(saved ? "Release Reference Saved" : "Save Release Reference");
    editing_->setVisible(!saved);
    saved_->setVisible(saved);
    // The name field is hidden by now, so both the proxy and the focus move to Done; otherwise
    // keys would go to a hidden field. The return leaves the hidden form as it was.
    if (saved) {
        summary_->setText(TextStyles::of(model_->summary()));
        setFocusProxy(done_);
        done_->setFocus();
        return;
    }
    // setText moves the cursor to the end. While the user types, the model's name matches the
    // field, so skipping equal text keeps the cursor in place.
    if (name_->text() != TextStyles::of(model_->name())) name_->setText(TextStyles::of(model_->name()));
    const auto& error = model_->error();
    error_->setText(error ? TextStyles::of(*error) : QString());
    SentenceLabel::follow(error_);
    error_->setVisible(error.has_value());
    spinner_->setVisible(model_->isSaving());
    progress_->setVisible(model_->isSaving());
    save_->setEnabled(model_->canSave());
}

// The model decides: if its cancel returns false, the sheet stays open. It is asked first, so the
// cancel takes effect even without a `close`.
void SaveReleaseReferenceSheet::cancel() {
    if (model_->cancel() && close_) close_();
}

void SaveReleaseReferenceSheet::keyPressEvent(QKeyEvent* event) {
    // The host closes on any Escape that reaches it: while saving, Escape cancels instead.
    if (event->key() == Qt::Key_Escape && model_->isSaving()) {
        cancel();
        event->accept();
        return;
    }
    // Return and the keypad's Enter press the button of the body on show. If Save is disabled the
    // key is still accepted, so it does nothing and goes no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPushButton* target = model_->saved() ? done_ : save_;
        if (target->isEnabled()) target->click();
        event->accept();
        return;
    }
    // Other keys, including Escape when no save is running, get QWidget's handling, which ignores
    // them and so lets them pass to the parent.
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
