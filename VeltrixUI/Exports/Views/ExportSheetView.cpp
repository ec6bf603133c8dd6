/*
 * Shows the export sheet for one capture set: a form with settings, check rows and buttons, and a
 * summary that takes its place once the export is done. The widgets are built once; after that the
 * model's signals drive two refreshes, one for the choices and one for the phase, the check rows
 * and the enabled states. User input goes the other way, into the model's setters and actions, and
 * comes back as signals. Much of the care goes into the keyboard focus, which must stay inside the
 * sheet while parts are hidden, disabled or rebuilt. Closing is left to a callback that may delete
 * the sheet.
 */
#include "VeltrixUI/Exports/Views/ExportSheetView.h"

#include "VeltrixKit/Project/CaptureSet.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
QString path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The checks panel's rounded background. While a phase's spinner row stands
// in for the rows it never gets shorter than it has been, so the buttons
// under it stay put through a check or a render; at rest its height follows
// its rows, so rows that went leave no empty band.
class ChecksPanel : public QWidget {
public:
    ChecksPanel() { setObjectName("exportChecks"); }

    void holdHeight(bool hold) {
        // The floor is set once, on entering the hold, from the height on screen. A panel that is
        // not visible yet has no such height, so it gets its floor from the first resize while
        // held.
        if (hold && !holding_ && isVisible()) setMinimumHeight(height());
        if (!hold) setMinimumHeight(0);
        holding_ = hold;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Growth during the hold raises the floor. A panel held at 120 stays 120 when one 40 high
        // row replaces the list, moves its floor to 150 if it grows to 150, and drops the floor to
        // 0 on release.
        if (holding_ && height() > minimumHeight()) setMinimumHeight(height());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, color(PaletteColor::tileEmpty));
    }

private:
    bool holding_ = false;
};

QLabel* symbol(const std::string& name, const QColor& ink) {
    auto* label = new QLabel;
    label->setPixmap(SymbolIcons::icon(text(name), ink).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

// A status row: spinner or symbol, then the title over its detail, then the row's button.
QWidget* statusRow(const ExportCheckRow& row, const std::function<void()>& pressed) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The spinner or symbol sits on the title's first line, centred in it, however many lines follow.
    const int firstLine = QFontMetrics(TextStyles::body()).height();
    // A spinner wins over a symbol, and a row with neither has no mark column, so its title starts
    // at the leading edge.
    QWidget* mark = nullptr;
    if (row.spinner)
        mark = new SpinnerView(16);
    else if (!row.symbol.empty())
        mark = symbol(row.symbol, color(row.ink));
    if (mark) {
        auto* markColumn = new QVBoxLayout;
        markColumn->setContentsMargins(0, std::max(0, (firstLine - 16) / 2), 0, 0);
        markColumn->addWidget(mark);
        markColumn->addStretch(1);
        line->addLayout(markColumn);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = TextStyles::label(text(row.title), TextStyles::body());
    title->setObjectName("exportRowTitle");
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (row.kind != ExportCheckRow::Kind::render) TextStyles::selectable(title);
    texts->addWidget(title);
    if (row.detail) {
        auto* detail = TextStyles::label(text(*row.detail), TextStyles::callout(), PaletteColor::secondary);
        detail->setObjectName("exportRowDetail");
        detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        texts->addWidget(detail);
    }
    texts->addStretch(1);
    line->addLayout(texts, 1);
    if (row.button) {
        auto* button = new QPushButton(text(*row.button));
        // The name follows the button's text without its spaces, so "Try Again" gives
        // "exportTryAgain"; changing the text changes the name that lookups must use.
        button->setObjectName(QString("export%1").arg(text(*row.button)).remove(' '));
        // The row is the context, so the connection ends when the row is deleted. A row with a
        // button needs a callable here, since calling an empty std::function throws.
        QObject::connect(button, &QPushButton::clicked, holder, pressed);
        line->addSpacing(8);
        line->addWidget(button, 0, Qt::AlignTop);
    }
    return holder;
}

// A scroll area at most 160 high and no higher than its content at the width it is given:
// wrapped sentences are measured where they wrap, not at the width they were made at.
class ProblemScroll : public QScrollArea {
public:
    ProblemScroll() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The fixed vertical policy makes the hinted height the one the layout gives, and that
        // hint depends on the width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QWidget* content = widget();
        if (!content) return 0;
        // Content that needs 90 at this width gets 90; content that needs 400 gets 160 and
        // scrolls.
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        return std::min(160, needed);
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), heightForWidth(width())}; }
    // Lets a layout make the area as narrow as it likes. The height is not squeezed by this,
    // because a fixed vertical policy holds it to the size hint.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // A scroll bar only when the sentences overflow at the whole width: one shown
    // while the area was briefly shorter would wrap them onto more lines than it has.
    void resizeEvent(QResizeEvent* event) override {
        const QWidget* content = widget();
        const bool overflows = content && content->heightForWidth(width()) > height();
        setVerticalScrollBarPolicy(overflows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        QScrollArea::resizeEvent(event);
    }
};

// The problem list: at most 160 high, no higher than its sentences.
QWidget* problemList(const ExportCheckRow& row) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Each sentence becomes the title of a status row with the problem's symbol and ink. These
    // rows have no button, which is why they can be given an empty callback.
    for (const auto& sentence : row.sentences)
        column->addWidget(statusRow({ExportCheckRow::Kind::status, false, row.symbol, row.ink, sentence}, {}));
    auto* scroll = new ProblemScroll;
    scroll->setObjectName("exportProblemList");
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so long sentences wrap instead of running past the
    // edge, where no horizontal scroll bar could reach them.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

ExportSheetView::ExportSheetView(std::unique_ptr<ExportSheetModel> model, std::function<void()> close,
                                 CaptureShowing* showing, WindowState* state, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), close_(std::move(close)), showing_(showing), state_(state) {
    setObjectName("exportSheet");
    setAutoFillBackground(true);
    setFixedWidth(560);
    // The order matters: both refreshes write to widgets that build() makes, so neither may run,
    // directly or through a signal, before it.
    build();
    ExportSheetModel* m = model_.get();
    // These signals change the phase, the rows or what may be exported, so they share the full
    // refresh. The next group touches only the settings, which spares the check rows a rebuild
    // when, say, the layout changes.
    for (auto signal :
         {&ExportSheetModel::phaseChanged, &ExportSheetModel::itemsChanged, &ExportSheetModel::problemsChanged,
          &ExportSheetModel::preflightChanged, &ExportSheetModel::renderStateChanged,
          &ExportSheetModel::writeErrorChanged, &ExportSheetModel::renderErrorChanged, &ExportSheetModel::checkApplied})
        connect(m, signal, this, &ExportSheetView::refresh);
    for (auto signal : {&ExportSheetModel::templateNameChanged, &ExportSheetModel::templateChoicesChanged,
                        &ExportSheetModel::layoutChanged, &ExportSheetModel::appearanceChanged,
                        &ExportSheetModel::destinationChanged})
        connect(m, signal, this, &ExportSheetView::refreshChoices);
    // Signals sent before the connections stood are lost, so both halves are filled once from the
    // model as it is now.
    refreshChoices();
    refresh();
}

// Defaulted here, where ExportSheetModel is a complete type, as the unique_ptr needs to delete it.
ExportSheetView::~ExportSheetView() = default;

// The height at the sheet's fixed width: the layout's own hint is as wide as
// its widest line (a long folder path, say), where wrapped rows take fewer
// lines than they do in the sheet.
QSize ExportSheetView::sizeHint() const {
    // The fixed width set in the constructor is also the minimum width, so this is 560.
    const int fixed = minimumWidth();
    return {fixed, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fixed) : QWidget::sizeHint().height()};
}

void ExportSheetView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    // The form and the summary share one column, and refresh() shows one of them at a time.
    form_ = new QWidget;
    auto* form = TextStyles::column(form_, 16);
    column->addWidget(form_);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(symbol("square.and.arrow.up", palette().color(QPalette::WindowText)));
    auto* heading = TextStyles::label("Export " + text(model_->setName()), TextStyles::body(true), std::nullopt, false);
    heading->setObjectName("exportTitle");
    header->addWidget(heading, 1);
    form->addLayout(header);

    settings_ = new QWidget;
    auto* grid = new QGridLayout(settings_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    const auto rowLabel = [&](const QString& name, int row) {
        auto* label = TextStyles::label(name, font(), PaletteColor::secondary, false);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        return label;
    };
    rowLabel("Images", 0);
    images_ = new QComboBox;
    images_->setObjectName("exportImages");
    grid->addWidget(images_, 0, 1, Qt::AlignLeft);
    // QComboBox sends activated only for a choice the user makes, not when code sets the index.
    // That lets refreshChoices() clear and refill these boxes without writing anything back into
    // the model.
    connect(images_, &QComboBox::activated, this, [this](int index) {
        // The first item carries no data and so means no template; the others carry the bare
        // template name, without the "Framed with" of their text.
        const QVariant choice = images_->itemData(index);
        model_->setTemplateName(choice.isNull() ? std::nullopt : std::optional(choice.toString().toStdString()));
    });
    rowLabel("Layout", 1);
    layout_ = new QComboBox;
    layout_->setObjectName("exportLayout");
    // Items are added in the order of allExportLayouts, because the handler below uses the item's
    // index to look up the layout there.
    for (ExportLayout layout : allExportLayouts) layout_->addItem(text(std::string(veltrix::title(layout))));
    grid->addWidget(layout_, 1, 1, Qt::AlignLeft);
    connect(layout_, &QComboBox::activated, this,
            [this](int index) { model_->setLayout(allExportLayouts.at(static_cast<std::size_t>(index))); });
    appearanceLabel_ = rowLabel("Appearance", 2);
    appearance_ = new QComboBox;
    appearance_->setObjectName("exportAppearance");
    grid->addWidget(appearance_, 2, 1, Qt::AlignLeft);
    connect(appearance_, &QComboBox::activated, this, [this](int index) {
        // The item's text is read back as the raw value of the appearance, so refreshChoices()
        // must fill the box with raw values and not with display names.
        const auto raw = appearance_->itemText(index).toStdString();
        model_->setAppearance(appearanceFromRawValue(raw));
    });
    rowLabel("Folder", 3);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folder_ = new ElidedLabel(Qt::ElideMiddle);
    folder_->setObjectName("exportFolder");
    folder_->setFont(TextStyles::monospaced(TextStyles::callout()));
    folderRow->addWidget(folder_, 1);
    auto* choose = new QPushButton("Choose\u2026");
    choose->setObjectName("exportChoose");
    connect(choose, &QPushButton::clicked, this, &ExportSheetView::chooseFolder);
    folderRow->addWidget(choose);
    grid->addLayout(folderRow, 3, 1);
    form->addWidget(settings_);

    checks_ = new ChecksPanel;
    checkRows_ = new QVBoxLayout(checks_);
    checkRows_->setContentsMargins(12, 12, 12, 12);
    checkRows_->setSpacing(8);
    form->addWidget(checks_);

    auto* buttons = new QHBoxLayout;
    // The note gives way to the buttons: two lines, cut at the end only when
    // they do not hold it, the whole of it in its tooltip.
    note_ = new ElidedLabel(Qt::ElideRight);
    note_->setMaximumLines(2);
    note_->setFont(TextStyles::caption());
    note_->setSecondary();
    note_->setObjectName("exportLayoutNote");
    buttons->addWidget(note_, 1);
    buttons->addSpacing(8);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("exportCancel");
    connect(cancel, &QPushButton::clicked, this, [this] {
        // cancel() returns true when it had work to stop, and the sheet then stays open. The sheet
        // closes only when there was nothing to stop, so during work it takes two presses to
        // leave.
        if (!model_->cancel() && close_) close_();
    });
    buttons->addWidget(cancel);
    export_ = new QPushButton("Export");
    export_->setObjectName("exportExport");
    export_->setDefault(true);
    ProminentButton::apply(*export_);
    connect(export_, &QPushButton::clicked, this, [this] {
        // Asked again at the press, since the button's enabled state is only as recent as the last
        // refresh.
        if (model_->canExport()) model_->exportImages();
    });
    buttons->addWidget(export_);
    form->addLayout(buttons);

    summary_ = new QWidget;
    auto* summary = TextStyles::column(summary_, 16);
    auto* doneHeader = new QHBoxLayout;
    doneHeader->setSpacing(6);
    doneHeader->addWidget(symbol("checkmark.circle.fill", color(PaletteColor::statusCaptured)));
    doneTitle_ = TextStyles::label({}, TextStyles::body(true), PaletteColor::statusCaptured, false);
    doneTitle_->setObjectName("exportDoneTitle");
    doneHeader->addWidget(doneTitle_, 1);
    summary->addLayout(doneHeader);
    donePath_ = new ElidedLabel(Qt::ElideMiddle);
    donePath_->setObjectName("exportDonePath");
    donePath_->setFont(TextStyles::monospaced(TextStyles::callout()));
    donePath_->setMaximumLines(2);
    donePath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary->addWidget(donePath_);
    auto* doneButtons = new QHBoxLayout;
    auto* copy = new QPushButton("Copy Path");
    copy->setObjectName("exportCopyPath");
    // The folder is read at the press, as it is not known yet when the button is built.
    connect(copy, &QPushButton::clicked, this, [this] { Desktop::shared().copyText(path(model_->doneFolder())); });
    auto* reveal = new QPushButton("Show in Finder");
    reveal->setObjectName("exportShowInFinder");
    connect(reveal, &QPushButton::clicked, this, [this] { Desktop::shared().reveal(path(model_->doneFolder())); });
    auto* done = new QPushButton("Done");
    done->setObjectName("exportDone");
    done->setDefault(true);
    ProminentButton::apply(*done);
    connect(done, &QPushButton::clicked, this, [this] {
        // The callback may delete the sheet, so nothing of it may be used after this call.
        if (close_) close_();
    });
    doneButtons->addWidget(copy);
    doneButtons->addWidget(reveal);
    doneButtons->addStretch(1);
    doneButtons->addWidget(done);
    summary->addLayout(doneButtons);
    column->addWidget(summary_);
}

void ExportSheetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times, for instance after its window was hidden; the model hears
    // only of the first.
    if (shown_) return;
    shown_ = true;
    model_->shown();
}

void ExportSheetView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus given to the sheet as a whole goes on to its default button.
    if (QWidget* target = defaultFocus(); target != this) {
        // Remembered so that keepFocus() knows the focus was put on this button by the sheet and
        // may move it on. Focus the user moves to another control is left alone.
        focusedDefault_ = target;
        target->setFocus(event->reason());
    }
}

void ExportSheetView::refreshChoices() {
    images_->clear();
    images_->addItem("Plain captures");
    for (const auto& file : model_->templateChoices())
        images_->addItem("Framed with " + text(file.name), text(file.name));
    const auto& chosen = model_->templateName();
    // Item 0 is the plain choice, so with templates A and B the name B is found at 2. A name that
    // is not in the list gives -1, which the next line turns into 0.
    const int at = chosen ? images_->findData(text(*chosen)) : 0;
    images_->setCurrentIndex(std::max(at, 0));

    // Selecting by text works because the items were made with the same title function.
    layout_->setCurrentText(text(std::string(veltrix::title(model_->layout()))));
    note_->setText(text(ExportSheetModel::layoutNote(model_->layout())));
    note_->setToolTip(note_->text());

    const CaptureSet* set = model_->set();
    // A set with one appearance, or no set, leaves nothing to choose, so the row is hidden along
    // with its label.
    const bool many = set && set->appearances.size() > 1;
    appearanceLabel_->setVisible(many);
    appearance_->setVisible(many);
    appearance_->clear();
    if (set)
        for (veltrix::Appearance look : set->appearances) appearance_->addItem(text(std::string(rawValue(look))));
    if (const auto look = model_->appearance()) appearance_->setCurrentText(text(std::string(rawValue(*look))));

    const auto& destination = model_->destination();
    folder_->setText(destination ? path(*destination) : QString("None chosen"));
    folder_->setToolTip(destination ? path(*destination) : QString());
}

void ExportSheetView::refresh() {
    const bool done = model_->phase() == ExportPhase::done;
    // The part that stays shows first: Qt hands the focus of a hidden part to
    // the next widget of the window, which is the sidebar behind the shade.
    summary_->setVisible(done);
    // The focus has to move before the lines below hide the form or disable the button, because Qt
    // takes the focus from a widget that is hidden or disabled. It counts as moved when the phase
    // differs from the one the focus was last placed in, or when Export has the focus and is about
    // to be disabled.
    keepFocus(focusedPhase_ != model_->phase() || (export_->hasFocus() && !model_->canExport()));
    form_->setVisible(!done);
    settings_->setEnabled(!model_->isWorking());
    export_->setEnabled(model_->canExport());
    doneTitle_->setText(text(model_->doneTitle()));
    donePath_->setText(path(model_->doneFolder()));
    refreshChecks();
}

// Return presses the phase's default button; without one the sheet itself
// takes the keys, so Return and Escape never reach the window behind.
QWidget* ExportSheetView::defaultFocus() const {
    // The Done button is not kept as a member, so it is found by the object name that build()
    // gives it; the two must stay the same.
    if (model_->phase() == ExportPhase::done) return findChild<QPushButton*>("exportDone");
    if (model_->canExport()) return export_;
    return const_cast<ExportSheetView*>(this);
}

void ExportSheetView::keepFocus(bool moved) {
    QWidget* focused = QApplication::focusWidget();
    // The application has no focus widget while another one is in front; the window still
    // remembers which of its widgets would get the focus.
    if (!focused) focused = window()->focusWidget();
    // Focus in another window, such as the folder chooser, is not taken away. Returning here
    // leaves focusedPhase_ as it was, so a phase change met meanwhile still counts as a move at
    // the next refresh.
    if (focused && focused->window() != window()) return;
    // True when nothing has the focus or when it is on a widget of the window behind the sheet.
    const bool outside = !focused || (focused != this && !isAncestorOf(focused));
    // The focus follows the default button unless the user put it elsewhere in the sheet.
    QWidget* target = defaultFocus();
    const bool idle = focused == this || focused == focusedDefault_;
    // With the focus in the Images box and the phase unchanged, nothing was moved, the focus is
    // inside and it is not idle, so it stays. With the focus on the sheet itself and a default
    // button to go to, it is idle and off target, so the lines below run. A phase change moves it
    // even from a control the user chose.
    if (!moved && !outside && (!idle || focused == target)) return;
    focusedPhase_ = model_->phase();
    focusedDefault_ = target;
    target->setFocus(Qt::OtherFocusReason);
}

void ExportSheetView::refreshChecks() {
    // The rows are made anew; a focused button among them would leave the focus nowhere.
    if (QWidget* focused = QApplication::focusWidget(); focused && checks_->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // The click that led here may come from a button in one of these rows, whose handler is still
    // running, so the widgets are deleted later and not at once. The trailing stretch is an item
    // without a widget.
    while (QLayoutItem* item = checkRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // Called before the new rows are laid out, while the panel still has the height of the old
    // ones, which is the height to hold. The cast relies on build() putting a ChecksPanel in
    // checks_.
    static_cast<ChecksPanel*>(checks_)->holdHeight(model_->phase() != ExportPhase::ready);
    for (const auto& row : model_->checkRows()) {
        if (row.kind == ExportCheckRow::Kind::problems) {
            checkRows_->addWidget(problemList(row));
            continue;
        }
        if (row.kind == ExportCheckRow::Kind::problemHeader) {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            auto* label = TextStyles::label(text(row.title), TextStyles::callout(), PaletteColor::secondary, false);
            label->setObjectName("exportProblemHeader");
            line->addWidget(label, 1);
            if (row.button) {
                auto* again = new QPushButton(text(*row.button));
                again->setObjectName("exportRenderAgain");
                connect(again, &QPushButton::clicked, this, [this] { model_->render(); });
                line->addSpacing(8);
                line->addWidget(again);
            }
            checkRows_->addWidget(holder);
            continue;
        }
        // The kind is copied because the row belongs to the list being looped over and is gone
        // when the button is pressed. A button on any other kind of row does nothing.
        const auto pressed = [this, kind = row.kind] {
            if (kind == ExportCheckRow::Kind::render)
                model_->render();
            else if (kind == ExportCheckRow::Kind::preflight)
                showProblems();
        };
        checkRows_->addWidget(statusRow(row, pressed));
    }
    // Takes up the spare height while the panel is held taller than its rows, so they stay at the
    // top.
    checkRows_->addStretch(1);
}

void ExportSheetView::chooseFolder() {
    // A second press while a chooser is up opens no other.
    if (chooser_) return;
    auto* chooser = new QFileDialog(window(), "Choose a Folder");
    chooser->setObjectName("exportFolderChooser");
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(Qt::WindowModal);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setLabelText(QFileDialog::Accept, "Export Here");
    // Starts one level above the destination, so that the destination is itself among the folders
    // listed: for /tmp/out/Home it opens /tmp/out.
    if (const auto& destination = model_->destination()) chooser->setDirectory(path(destination->parent_path()));
    // The chooser belongs to the window and not to the sheet, so it can still be open when the
    // sheet is deleted.
    QPointer<ExportSheetView> self(this);
    connect(chooser, &QFileDialog::fileSelected, this, [self](const QString& chosen) {
        if (self && !chosen.isEmpty()) self->model_->setDestination(std::filesystem::path(chosen.toStdString()));
    });
    chooser_ = chooser;
    // Returns at once; the chosen folder arrives later through fileSelected, and dismissing the
    // chooser leaves the destination unchanged.
    chooser->open();
}

void ExportSheetView::showProblems() {
    const auto& preflight = model_->preflight();
    // Everything needed after closing is copied into locals first, the two strings included, as
    // the preflight list goes with the model that this sheet owns.
    CaptureShowing* showing = showing_;
    WindowState* state = state_;
    if (!preflight || preflight->empty()) return;
    const std::string set = model_->setName();
    const std::string capture = preflight->front().capture;
    // Closing deletes this sheet: nothing of it is read after.
    if (close_) close_();
    // Reveals the capture of the first problem in the list, in the window that the sheet has just
    // uncovered. Either pointer may be null, and its step is then skipped.
    if (showing) showing->reveal(set, capture);
    if (state) state->setInspectorShown(true);
}

void ExportSheetView::keyPressEvent(QKeyEvent* event) {
    // The host closes on any Escape that reaches it: while work runs it stops the work instead.
    if (event->key() == Qt::Key_Escape && model_->cancel()) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Presses the button of the part on screen even when the focus is on the sheet itself. The
        // key is accepted also when that button is disabled, or Return would travel on to the
        // window behind.
        QPushButton* target = model_->phase() == ExportPhase::done ? findChild<QPushButton*>("exportDone") : export_;
        if (target && target->isEnabled() && target->isVisible()) target->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
