/*
 * Lets the user pick the capture set a template takes its screenshots from: in a sheet for a new
 * template, or in a pop-up opened from a settings row for the one being edited. In all three a
 * refresh rebuilds the controls from the model, and the models' signals run it. The sheet writes
 * name and source into its model as they are edited and hands them to create_ at the end. The
 * pop-up keeps its pick in source_ and tells the model when Use Source is pressed. The boxes
 * report through textEdited and activated, which Qt sends for the user's actions alone, so a
 * refresh does not set off another edit.
 */
#include "VeltrixUI/TemplateDesign/Views/TemplateSources.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/TemplateDesign/SourceChoice.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

namespace {

// Sizes on the application's text scale.
QLabel* line(const QString& text, double points, QFont::Weight weight, std::optional<PaletteColor> ink) {
    return TextStyles::label(text, TextStyles::sized(points, weight), ink);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- New Template

NewTemplateSheet::NewTemplateSheet(std::shared_ptr<NewTemplateModel> model, Create create, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), create_(std::move(create)) {
    setObjectName("newTemplateSheet");
    setAutoFillBackground(true);
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(line("Create Template", 17, QFont::DemiBold, std::nullopt));
    auto* form = new QFormLayout;
    form->setVerticalSpacing(12);
    name_ = new QLineEdit;
    name_->setObjectName("newTemplateName");
    form->addRow("Name", name_);
    sets_ = new QComboBox;
    sets_->setObjectName("newTemplateSource");
    form->addRow("Screenshots from", sets_);
    column->addLayout(form);
    column->addWidget(
        line("Start a listing using this capture set\u2019s screens. Device, language and appearance can be "
             "changed while designing.",
             12, QFont::Normal, PaletteColor::secondary));
    problem_ = line("", 12, QFont::Normal, PaletteColor::statusFailed);
    problem_->setObjectName("newTemplateProblem");
    column->addWidget(problem_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("newTemplateCancel");
    create_button_ = new QPushButton("Create Template");
    create_button_->setObjectName("newTemplateCreate");
    create_button_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create_button_);
    column->addLayout(buttons);

    // With textChanged the setText in refresh would come back here as if the user had typed it.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->setName(t.toStdString()); });
    connect(sets_, &QComboBox::activated, this,
            [this](int index) { model_->setSource(sets_->itemData(index).toString().toStdString()); });
    connect(cancel, &QPushButton::clicked, this, &NewTemplateSheet::finish);
    connect(create_button_, &QPushButton::clicked, this, [this] {
        // Asks the model again, as the button's state is just as fresh as the last refresh. finish
        // comes last because it may take the sheet away.
        if (model_->problem()) return;
        if (create_) create_(model_->name(), model_->source());
        finish();
    });
    for (auto signal :
         {&NewTemplateModel::nameChanged, &NewTemplateModel::sourceChanged, &NewTemplateModel::setsChanged})
        connect(model_.get(), signal, this, &NewTemplateSheet::refresh);
    refresh();
}

void NewTemplateSheet::refresh() {
    // Setting the text moves the cursor to its end, so it is left alone when it already matches;
    // otherwise typing in the middle of a name would throw the cursor to the end at each letter.
    if (name_->text().toStdString() != model_->name()) name_->setText(text(model_->name()));
    sets_->clear();
    for (const std::string& set : model_->sets()) sets_->addItem(text(set), text(set));
    // A source that is not among the sets gives index -1, which leaves the box with nothing
    // chosen.
    sets_->setCurrentIndex(sets_->findData(text(model_->source())));
    const auto problem = model_->problem();
    problem_->setText(problem ? text(*problem) : QString());
    problem_->setVisible(problem.has_value());
    create_button_->setEnabled(!problem);
}

// Does nothing when the sheet's parent is not a SheetHost, as there is then no host to dismiss it.
void NewTemplateSheet::finish() {
    if (auto* host = qobject_cast<SheetHost*>(parentWidget())) host->dismiss();
}

namespace {

// Return and Enter press the default button when it is enabled and go no further.
bool pressesDefault(QKeyEvent* event, QPushButton* button) {
    // Qt presses a default button by itself just inside a QDialog, which neither of the users of
    // this is.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // A disabled button still uses up the key, so Return cannot reach anything behind the sheet or
    // pop-up.
    if (button->isEnabled()) button->click();
    event->accept();
    return true;
}

}  // namespace

// Reached when the focused child leaves the key unhandled.
void NewTemplateSheet::keyPressEvent(QKeyEvent* event) {
    if (!pressesDefault(event, create_button_)) QWidget::keyPressEvent(event);
}

// ---- The chooser

namespace {

// The panel alone; with the shadow's room on both sides the widget is 380 + 2 * 14 = 408 wide.
constexpr int panelWidth = 380;
// Room around the panel for its shadow, and above it for the arrow.
constexpr int shadowSide = 14;
// More than at the sides because the shadow is drawn 4 lower: its widest step reaches 12 + 4 = 16
// below the panel and 12 beside it.
constexpr int shadowBottom = 20;
constexpr int arrowHeight = 9;
constexpr double cornerRadius = 10;

// The panel and its arrow as one outline. The arrow's base dips half a unit into the panel so that
// the two overlap and united leaves no line between them. Its height is also half its base: 9
// tall, 18 wide.
QPainterPath popoverShape(const QRectF& panel, double arrowX) {
    QPainterPath shape;
    shape.addRoundedRect(panel, cornerRadius, cornerRadius);
    QPainterPath arrow;
    arrow.moveTo(arrowX - arrowHeight, panel.top() + 0.5);
    arrow.lineTo(arrowX, panel.top() - arrowHeight);
    arrow.lineTo(arrowX + arrowHeight, panel.top() + 0.5);
    arrow.closeSubpath();
    return shape.united(arrow);
}

}  // namespace

TemplateSourceChooser::TemplateSourceChooser(TemplateEditorModel& model, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), model_(model) {
    setObjectName("templateSourceChooser");
    setFixedWidth(panelWidth + 2 * shadowSide);
    auto* column = new QVBoxLayout(this);
    // The room for shadow and arrow plus 16 of padding, so the contents start 30 from the left and
    // 25 from the top of the widget.
    column->setContentsMargins(shadowSide + 16, arrowHeight + 16, shadowSide + 16, shadowBottom + 16);
    column->setSpacing(12);
    column->addWidget(line("Change Screenshot Source", 13, QFont::DemiBold, std::nullopt));
    auto* picker = new QFormLayout;
    sets_ = new QComboBox;
    sets_->setObjectName("sourceChooserSets");
    picker->addRow("Capture set", sets_);
    column->addLayout(picker);
    verdict_ = line("", 12, QFont::Normal, PaletteColor::secondary);
    verdict_->setObjectName("sourceChooserVerdict");
    column->addWidget(verdict_);
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(180);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    problems_ = new QWidget;
    problemRows_ = new QVBoxLayout(problems_);
    problemRows_->setSpacing(4);
    // This stretch keeps the rows at the top and has to stay the layout's last item; refresh
    // clears the rows until just one item is left and takes that to be it.
    problemRows_->addStretch(1);
    scroll->setWidget(problems_);
    scroll->setObjectName("sourceChooserProblems");
    column->addWidget(scroll);
    note_ = line("", 11, QFont::Normal, PaletteColor::secondary);
    column->addWidget(note_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    use_ = new QPushButton("Use Source");
    use_->setObjectName("sourceChooserUse");
    use_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(use_);
    column->addLayout(buttons);
    // Closing just hides the pop-up; TemplateSourceSettings keeps it and opens it again.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(use_, &QPushButton::clicked, this, [this] {
        // Stays open when the model does not take the change.
        if (model_.changeSource(source_)) close();
    });
    // The pick is kept here and judged by refresh; the model's own source is unchanged until Use
    // Source.
    connect(sets_, &QComboBox::activated, this, [this](int index) {
        source_ = sets_->itemData(index).toString().toStdString();
        refresh();
    });
    connect(&model_, &TemplateEditorModel::isWritingAllChanged, this, &TemplateSourceChooser::refresh);
    connect(&model_.files().events(), &FilesEvents::workingChanged, this, &TemplateSourceChooser::refresh);
}

// Starts from the template's present set, so a pick that was cancelled earlier is forgotten.
// refresh goes first because it settles the height that takeBackdrop needs.
void TemplateSourceChooser::open(QWidget* anchor) {
    source_ = model_.setName();
    refresh();
    // Under the button, the panel's right edge at the button's, inside the screen.
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 2));
    // The shadow's room is taken off too, so that the panel and not the widget lines up: for a
    // button ending at 1000 the widget starts at 606 and the panel covers 620 to 1000.
    QPoint at(anchor->mapToGlobal(QPoint(anchor->width(), 0)).x() - panelWidth - shadowSide, below.y());
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // The inner max matters when the screen is narrower than the widget: std::clamp needs a
        // lower bound no greater than the upper, and the left edge then wins.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
    }
    // Points at the button's middle but stays off the rounded corners: from 14 + 10 + 9 = 33 to 14
    // + 380 - 10 - 9 = 375, in the widget's coordinates.
    arrowX_ = std::clamp(below.x() - at.x(), shadowSide + int(cornerRadius) + arrowHeight,
                         shadowSide + panelWidth - int(cornerRadius) - arrowHeight);
    anchor_ = anchor;
    move(at);
    // After the move and the anchor, as it reads both, and before show, so the backdrop is ready
    // for the first paint.
    takeBackdrop();
    show();
}

void TemplateSourceChooser::keyPressEvent(QKeyEvent* event) {
    // A pop-up has no default button of its own: Return is Use Source's,
    // wherever the focus is; Escape closes it as Cancel does.
    if (!pressesDefault(event, use_)) QWidget::keyPressEvent(event);
}

// Takes a picture of the part of the anchor's window that the pop-up covers, for paintEvent to lay
// under the shadow and beside the arrow. Without an anchor it is empty and a plain fill stands in.
void TemplateSourceChooser::takeBackdrop() {
    QWidget* under = anchor_ ? anchor_->window() : nullptr;
    backdrop_ = under ? under->grab(QRect(under->mapFromGlobal(pos()), size())) : QPixmap();
}

// refresh may change the height while the pop-up is open, as problems come and go, and the old
// picture would no longer fit. Before showing, open takes it itself.
void TemplateSourceChooser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) takeBackdrop();
}

QRect TemplateSourceChooser::panel() const {
    return rect().adjusted(shadowSide, arrowHeight, -shadowSide, -shadowBottom);
}

void TemplateSourceChooser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!backdrop_.isNull())
        painter.drawPixmap(0, 0, backdrop_);
    else
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the outline's pen of width 1 falls on whole pixels; the arrow is shifted
    // by the same half below.
    const QRectF body = QRectF(panel()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = popoverShape(body, arrowX_ + 0.5);
    // A soft shadow: the shape grown outwards in faint steps, a little lower.
    painter.setPen(Qt::NoPen);
    // Six layers, from step 12 with alpha 6 to step 2 with alpha 26. They lie over one another, so
    // the shade deepens towards the panel.
    for (int step = shadowSide - 2; step > 0; step -= 2) {
        QColor shade(0, 0, 0, std::clamp(30 - step * 2, 2, 30));
        painter.setBrush(shade);
        painter.drawRoundedRect(body.adjusted(-step, -step / 2.0 + 4, step, step + 4), cornerRadius + step,
                                cornerRadius + step);
    }
    painter.setPen(QPen(color(PaletteColor::separatorStrong), 1));
    painter.setBrush(palette().color(QPalette::Window));
    // Painted last, so that it covers the inner part of the shadow.
    painter.drawPath(shape);
}

// Rebuilds the pop-up around source_, the pick, and not around the model's own set. Runs at
// opening, after a pick, and when the model or the files report a change.
void TemplateSourceChooser::refresh() {
    sets_->clear();
    for (const SourceChoice::Row& row : SourceChoice::rows(source_, model_.files().project()))
        sets_->addItem(row.text, text(row.set));
    // Looked up by the set's name kept as data, since a row's text need not be the bare name.
    sets_->setCurrentIndex(sets_->findData(text(source_)));
    const SourceChoice choice = SourceChoice::of(model_, source_);
    QFont verdict = verdict_->font();
    verdict.setWeight(choice.problems.empty() ? QFont::Normal : QFont::DemiBold);
    verdict_->setFont(verdict);
    verdict_->setText(SourceChoice::verdictTitle(choice));
    while (problemRows_->count() > 1) delete problemRows_->takeAt(0)->widget();
    // The rows go in ahead of the stretch: three problems take places 0 to 2 and push it to 3.
    for (std::size_t i = 0; i < choice.problems.size(); ++i)
        problemRows_->insertWidget(static_cast<int>(i),
                                   line(text(choice.problems[i]), 12, QFont::Normal, PaletteColor::secondary));
    // A scroll area puts its widget inside a viewport, so the area itself is two parents up. It is
    // hidden whole when there are no problems.
    problems_->parentWidget()->parentWidget()->setVisible(!choice.problems.empty());
    note_->setText(SourceChoice::verdictNote(choice));
    note_->setVisible(!choice.problems.empty());
    use_->setEnabled(choice.useEnabled);
    // Shrinks or grows the pop-up to the parts now shown; if it is open, resizeEvent then renews
    // the backdrop.
    adjustSize();
}

// ---- The row

TemplateSourceSettings::TemplateSourceSettings(TemplateEditorModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("templateSourceSettings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->addWidget(line("Screenshots from", 12, QFont::Normal, PaletteColor::secondary));
    top->addStretch(1);
    change_ = new QPushButton("Change\u2026");
    change_->setObjectName("templateSourceChange");
    top->addWidget(change_);
    column->addLayout(top);
    setName_ = line("", 12, QFont::Medium, std::nullopt);
    setName_->setObjectName("templateSourceSet");
    setName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(setName_);
    problem_ = line("", 11, QFont::Normal, PaletteColor::statusFailed);
    column->addWidget(problem_);
    // Made once as the row's child and opened anew at each click, with the button as its anchor.
    chooser_ = new TemplateSourceChooser(model_, this);
    connect(change_, &QPushButton::clicked, this, [this] { chooser_->open(change_); });
    for (auto signal : {&TemplateEditorModel::setNameChanged, &TemplateEditorModel::isWritingAllChanged,
                        &TemplateEditorModel::documentChanged})
        connect(&model_, signal, this, &TemplateSourceSettings::refresh);
    connect(&model_.files().events(), &FilesEvents::workingChanged, this, &TemplateSourceSettings::refresh);
    refresh();
}

// Runs on documentChanged too, because the row may be built before the document is there; the
// button stays off until then.
void TemplateSourceSettings::refresh() {
    // Without a document there is no source to change.
    change_->setEnabled(!model_.isWritingAll() && model_.document());
    setName_->setText(SourceChoice::rowSetName(model_));
    const auto problem = SourceChoice::rowProblem(model_);
    problem_->setText(problem.value_or(QString()));
    // Hidden when there is nothing to say, as an empty label would still take up room in the
    // column.
    problem_->setVisible(problem.has_value());
}

}  // namespace veltrix::ui
