/*
 * Shows a NewProjectModel as a form and turns the user's input into calls on it. build() makes the
 * fixed widgets once; after that the model's signals lead to refresh(), which rewrites the widgets
 * from the model's current state, so no handler has to update the display itself. The sheet's
 * handlers listen to signals that programmatic updates do not raise, which keeps refresh() from
 * echoing into the model. Loading starts with the first showEvent() and is cancelled in the
 * destructor. Cancelling, creating and opening an existing project are left to the callbacks
 * passed in.
 */
#include "VeltrixUI/Welcome/Views/NewProjectSheet.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"

#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/Views/DeviceChoiceRow.h"
#include "VeltrixUI/Welcome/Views/LocaleTokenField.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <system_error>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// One group of the form: rows on the control background, in a rounded box.
class FormSection : public QWidget {
public:
    explicit FormSection(QWidget* parent = nullptr) : QWidget(parent) {
        form = new QFormLayout(this);
        form->setContentsMargins(12, 8, 12, 8);
        form->setHorizontalSpacing(12);
        form->setVerticalSpacing(8);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QFormLayout* form;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(box, palette().color(QPalette::Base));
        painter.setPen(QPen(color(PaletteColor::tileEdge), 1));
        painter.drawPath(box);
    }
};

// Adding a widget gives it the holder as parent, so callers pass fresh widgets and own only the
// holder. The holder's layout is always a QHBoxLayout, which the callers' static_casts rely on.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, int spacing = 8) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* widget : widgets) row->addWidget(widget);
    return holder;
}

QLabel* warningIcon() {
    auto* icon = new QLabel;
    icon->setPixmap(
        SymbolIcons::icon("exclamationmark.triangle.fill", color(PaletteColor::statusUnsettled), 14).pixmap(14, 14));
    return icon;
}

}  // namespace

NewProjectSheet::NewProjectSheet(std::shared_ptr<NewProjectModel> model, Action cancel, Action create,
                                 OpenExisting openExisting, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      cancel_(std::move(cancel)),
      create_(std::move(create)),
      openExisting_(std::move(openExisting)) {
    setObjectName("newProjectSheet");
    setAutoFillBackground(true);
    setFixedSize(sheetWidth, sheetHeight);
    // Comes before the connections and the first refresh(): both use widgets that it creates,
    // locales_ among them.
    build();
    // One slot serves all of them: refresh() reads the whole state, so it does not matter which
    // signal came or in what order. The braced list compiles only while these signals share one
    // signature.
    for (auto signal :
         {&NewProjectModel::phaseChanged, &NewProjectModel::folderChanged, &NewProjectModel::folderContentsChanged,
          &NewProjectModel::appsChanged, &NewProjectModel::appPickChanged, &NewProjectModel::typedBundleIDChanged,
          &NewProjectModel::simulatorsChanged, &NewProjectModel::chosenChanged, &NewProjectModel::keysChanged,
          &NewProjectModel::localesChanged, &NewProjectModel::createdChanged, &NewProjectModel::createErrorChanged})
        connect(model_.get(), signal, this, &NewProjectSheet::refresh);
    connect(model_.get(), &NewProjectModel::localesChanged, locales_, &LocaleTokenField::update);
    refresh();
}

// The model is held by shared_ptr and can live on after the sheet, so the sheet's end alone would
// not stop a load.
NewProjectSheet::~NewProjectSheet() {
    // The discovery belongs to the sheet: one still under way lands nothing.
    model_->cancelLoading();
}

void NewProjectSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = TextStyles::label("New Project", TextStyles::title2(), std::nullopt, false);
    title->setObjectName("newProjectTitle");
    title->setContentsMargins(20, 20, 20, 0);
    column->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("newProjectForm");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    form->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 12, 20, 12);
    sections->setSpacing(12);
    sections->addWidget(folderSection());
    sections->addWidget(appSection());
    QFont header = TextStyles::callout();
    header.setWeight(QFont::DemiBold);
    auto* devicesHeader = TextStyles::label("Devices", header, PaletteColor::secondary, false);
    devicesHeader->setContentsMargins(4, 0, 0, -6);
    sections->addWidget(devicesHeader);
    sections->addWidget(devicesSection());
    auto* localesBox = new FormSection;
    locales_ =
        new LocaleTokenField([this] { return model_->locales(); },
                             [this](std::vector<std::string> locales) { model_->setLocales(std::move(locales)); });
    localesBox->form->addRow("Locales", locales_);
    sections->addWidget(localesBox);
    sections->addStretch(1);
    scroll->setWidget(form);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(footer());
}

QWidget* NewProjectSheet::folderSection() {
    auto* section = new FormSection;
    folderText_ = new ElidedLabel(Qt::ElideMiddle);
    folderText_->setObjectName("newProjectFolder");
    folderText_->setFont(TextStyles::monospaced(TextStyles::callout()));
    auto* choose = new QPushButton("Choose…");
    choose->setObjectName("newProjectChooseFolder");
    connect(choose, &QPushButton::clicked, this, &NewProjectSheet::chooseFolder);
    auto* folderRow = rowOf({folderText_, choose});
    static_cast<QHBoxLayout*>(folderRow->layout())->setStretch(0, 1);
    section->form->addRow("Folder", folderRow);

    folderNote_ = TextStyles::label({}, TextStyles::callout(), PaletteColor::secondary);
    folderNote_->setObjectName("newProjectFolderNote");
    auto* warningText =
        TextStyles::label("This folder already has a project.", TextStyles::callout(), PaletteColor::statusUnsettled);
    warningText->setObjectName("newProjectFolderWarning");
    openIt_ = new QPushButton("Open It");
    openIt_->setObjectName("newProjectOpenIt");
    connect(openIt_, &QPushButton::clicked, this, [this] {
        if (model_->folder() && openExisting_) openExisting_(*model_->folder());
    });
    folderWarning_ = rowOf({warningIcon(), warningText});
    auto* warningRow = static_cast<QHBoxLayout*>(folderWarning_->layout());
    warningRow->setSpacing(6);
    warningRow->setStretch(1, 1);
    warningRow->addWidget(openIt_);
    // The note and the warning share one row without a label; refresh() shows at most one of the
    // two.
    auto* notes = new QWidget;
    auto* noteColumn = TextStyles::column(notes, 0);
    noteColumn->addWidget(folderNote_);
    noteColumn->addWidget(folderWarning_);
    section->form->addRow(notes);
    return section;
}

QWidget* NewProjectSheet::appSection() {
    auto* holder = new QWidget;
    auto* column = TextStyles::column(holder, 6);
    auto* section = new FormSection;
    app_ = new QComboBox;
    app_->setObjectName("newProjectApp");
    app_->setAccessibleName("App");
    // activated comes only from the user's choice, unlike currentIndexChanged, so refreshApps()
    // can set the index without changing the pick. The last item carries a null QVariant, which is
    // how it is told from an app.
    connect(app_, &QComboBox::activated, this, [this](int index) {
        const QVariant id = app_->itemData(index);
        model_->setAppPick(id.isNull() ? NewProjectModel::AppPick::other()
                                       : NewProjectModel::AppPick::app(id.toString().toStdString()));
    });
    section->form->addRow("App", app_);
    bundleID_ = new QLineEdit;
    bundleID_->setObjectName("newProjectBundleID");
    bundleID_->setAccessibleName("Bundle ID");
    bundleID_->setPlaceholderText("com.example.app");
    bundleID_->setFont(TextStyles::monospaced(TextStyles::body()));
    connect(bundleID_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { model_->setTypedBundleID(typed.toStdString()); });
    section->form->addRow("Bundle ID", bundleID_);
    // The field stands for its whole form row: refreshApps() hides it together with its label
    // through setRowVisible().
    bundleRow_ = bundleID_;
    column->addWidget(section);
    appFooter_ = TextStyles::label(noAppsText, TextStyles::callout(), PaletteColor::secondary);
    appFooter_->setObjectName("newProjectNoApps");
    appFooter_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(appFooter_);
    return holder;
}

// Builds the looking, failed and empty messages and the holder for the rows in one box.
// refreshDevices() picks the message by phase and fills the holder, so all of them must exist
// before the first refresh().
QWidget* NewProjectSheet::devicesSection() {
    auto* section = new QWidget;
    auto* box = new FormSection;
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    box->form->addRow(column);

    auto* spinner = new SpinnerView(14);
    looking_ = rowOf({spinner, TextStyles::label(lookingText, TextStyles::body(), PaletteColor::secondary, false)});
    looking_->setObjectName("newProjectLooking");
    static_cast<QHBoxLayout*>(looking_->layout())->addStretch(1);
    column->addWidget(looking_);

    failedText_ = TextStyles::label({}, TextStyles::body(), PaletteColor::statusUnsettled);
    failedText_->setObjectName("newProjectDevicesFailed");
    failed_ = rowOf({warningIcon(), failedText_}, 6);
    static_cast<QHBoxLayout*>(failed_->layout())->setStretch(1, 1);
    column->addWidget(failed_);

    noSimulators_ = TextStyles::label(noSimulatorsText, TextStyles::body(), PaletteColor::secondary);
    noSimulators_->setObjectName("newProjectNoSimulators");
    column->addWidget(noSimulators_);

    rowsHolder_ = new QWidget;
    rowsLayout_ = TextStyles::column(rowsHolder_, 2);
    column->addWidget(rowsHolder_);

    auto* outer = TextStyles::column(section, 0);
    outer->addWidget(box);
    return section;
}

QWidget* NewProjectSheet::footer() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 20, 20);
    row->setSpacing(8);
    status_ = TextStyles::label({}, TextStyles::callout());
    status_->setObjectName("newProjectStatus");
    status_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Room for two lines and 2 to spare: a line spacing of 16 gives 34. A longer message cannot
    // push the footer up into the form.
    status_->setMaximumHeight(QFontMetrics(TextStyles::callout()).lineSpacing() * 2 + 2);
    row->addWidget(status_, 1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("newProjectCancel");
    createButton_ = new QPushButton("Create");
    createButton_->setObjectName("newProjectCreate");
    createButton_->setDefault(true);
    ProminentButton::apply(*createButton_);
    row->addWidget(cancel);
    row->addWidget(createButton_);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (cancel_) cancel_();
    });
    connect(createButton_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the button's enabled state is only as fresh as the
        // last refresh().
        if (model_->canCreate() && create_) create_();
    });
    return bar;
}

// Puts the model's whole state on screen. It can run as often as on each keystroke, so the parts
// below leave matching text, lists and rows in place where replacing them would disturb the user.
void NewProjectSheet::refresh() {
    const NewProjectModel& model = *model_;
    folderText_->setText(NewProjectText::folderText(model.folder()));
    folderText_->setToolTip(model.folder() ? text(model.folder()->string()) : QString());
    // No contents means neither note nor warning; a project shows the warning, and other contents
    // show the note.
    const auto& contents = model.folderContents();
    const bool holdsProject = contents && contents->kind == NewProjectModel::FolderContents::Kind::project;
    folderNote_->setVisible(contents && !holdsProject);
    folderNote_->setText(contents ? NewProjectText::folderNote(*contents) : QString());
    folderWarning_->setVisible(holdsProject);
    openIt_->setVisible(holdsProject && model.folder().has_value());

    refreshApps();
    refreshDevices();
    locales_->update();

    const NewProjectText::Status status = NewProjectText::status(model);
    status_->setText(status.text);
    TextStyles::tint(status_, status.failed ? PaletteColor::statusFailed : PaletteColor::secondary);
    createButton_->setEnabled(model.canCreate());
}

void NewProjectSheet::refreshApps() {
    const NewProjectModel& model = *model_;
    const auto& apps = model.apps();
    // Three apps make five items: the apps at 0 to 2, the separator at 3, Other Bundle ID at 4.
    // With no apps there is no separator, so the count is 1.
    bool same = app_->count() == static_cast<int>(apps.size()) + (apps.empty() ? 1 : 2);
    // The count alone would miss a renamed or reordered app, so ID and text are compared too. The
    // list is cleared only on a difference, as clearing would disturb one that is open.
    for (std::size_t i = 0; same && i < apps.size(); ++i)
        same = app_->itemData(static_cast<int>(i)).toString() == text(apps[i].bundleID) &&
               app_->itemText(static_cast<int>(i)) == text(apps[i].name + "  " + apps[i].bundleID);
    if (!same) {
        app_->clear();
        for (const AppChoice& app : apps) app_->addItem(text(app.name + "  " + app.bundleID), text(app.bundleID));
        if (!apps.empty()) app_->insertSeparator(app_->count());
        app_->addItem("Other Bundle ID", QVariant());
    }
    const auto& pick = model.appPick();
    // findData() gives -1 for an app that is not listed, which leaves the box with nothing
    // selected. Other Bundle ID is the last item whatever the count.
    app_->setCurrentIndex(pick.installed ? app_->findData(text(*pick.installed)) : app_->count() - 1);
    if (auto* form = qobject_cast<QFormLayout*>(bundleRow_->parentWidget()->layout()))
        form->setRowVisible(bundleRow_, pick.isOther());
    // Setting equal text would throw the cursor to the end during typing.
    if (bundleID_->text() != text(model.typedBundleID())) bundleID_->setText(text(model.typedBundleID()));
    // Waits for ready: an empty list while looking or after a failure does not mean that no app
    // was found.
    appFooter_->setVisible(model.phase().kind == NewProjectModel::Phase::Kind::ready && apps.empty());
}

void NewProjectSheet::refreshDevices() {
    const NewProjectModel& model = *model_;
    using Kind = NewProjectModel::Phase::Kind;
    const Kind phase = model.phase().kind;
    looking_->setVisible(phase == Kind::looking);
    failed_->setVisible(phase == Kind::failed);
    failedText_->setText(text(model.phase().message));
    noSimulators_->setVisible(phase == Kind::ready && model.simulators().empty());

    // Outside ready the list counts as empty, which also removes rows left from an earlier load.
    // The conditional yields a temporary vector, kept alive by the reference for the rest of the
    // method.
    const auto& simulators = phase == Kind::ready ? model.simulators() : std::vector<SimulatorChoice>{};
    bool same = rows_.size() == simulators.size();
    for (std::size_t i = 0; same && i < simulators.size(); ++i) same = rows_[i]->choice() == simulators[i];
    // Matching rows are kept because a tick or a key edit can come back here through the model
    // while the row's own signal is still being delivered; deleting that row at once would destroy
    // the sender. It also keeps the focus in the key field.
    if (!same) {
        for (DeviceChoiceRow* row : rows_) delete row;
        rows_.clear();
        for (const SimulatorChoice& choice : simulators) {
            auto* row = new DeviceChoiceRow(*model_, choice, rowsHolder_);
            rowsLayout_->addWidget(row);
            rows_.push_back(row);
        }
    }
    for (DeviceChoiceRow* row : rows_) row->refresh();
}

void NewProjectSheet::chooseFolder() {
    QWidget* key = QApplication::activeWindow();
    auto* panel = new QFileDialog(key, folderMessage);
    panel->setObjectName("newProjectFolderPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, "Choose");
    if (const auto& folder = model_->folder()) {
        // The folder when it is there, else the nearest folder above it that is.
        std::error_code error;
        // With /a/b/c stored and only /a present, the walk goes to /a/b and stops at /a. It also
        // ends at the root, which is its own parent, and at an empty path; the error_code form of
        // exists() returns false instead of throwing.
        fs::path start = *folder;
        while (!start.empty() && !fs::exists(start, error) && start != start.parent_path()) start = start.parent_path();
        panel->setDirectory(text(start.string()));
    }
    if (key) panel->setWindowModality(Qt::WindowModal);
    // The panel's parent is the active window rather than the sheet, so it can outlast the sheet,
    // and the handler checks a guarded pointer.
    QPointer<NewProjectSheet> sheet = this;
    connect(panel, &QFileDialog::fileSelected, this, [sheet](const QString& folder) {
        if (sheet && !folder.isEmpty()) sheet->model_->choose(folder.toStdString());
    });
    panel_ = panel;
    panel->open();
}

QFileDialog* NewProjectSheet::folderPanel() const { return panel_; }

void NewProjectSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A sheet hidden and shown again keeps its results; only the first showing loads.
    if (started_) return;
    started_ = true;
    model_->load();
}

// A key gets here when the focused child has not used it. Return in a line edit finishes that edit
// first, so a half-typed locale is already a token when Create is clicked.
void NewProjectSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs the same handler as the mouse. The key is accepted even while Create is
        // disabled, so it goes no further up.
        if (createButton_->isEnabled()) createButton_->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (cancel_) cancel_();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
