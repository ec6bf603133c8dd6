/*
 * Builds the fact rows and error text of a capture under a disclosure button, and a footer that
 * acts on its picture. Whether the section is open is kept in WindowState: a click writes it
 * there, and the arrow and content follow its change signal. Rows are built late: setCell marks
 * them stale, show takes the record and builds if the section is open, and otherwise opening it
 * does. The footer keeps no path but asks CaptureShowing for the image file at each refresh and
 * click.
 */
#include "VeltrixUI/CaptureInspection/Views/CaptureDetails.h"

#include "VeltrixUI/CaptureInspection/CaptureFacts.h"
#include "VeltrixUI/CaptureInspection/Views/RowOrColumn.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

CaptureDetails::CaptureDetails(WindowState& state, CaptureShowing& captures, FilesStore& files, Cell cell,
                               QWidget* parent)
    : QWidget(parent), state_(state), files_(files), captures_(captures), cell_(std::move(cell)) {
    setObjectName("captureDetails");
    disclosure_ = new QToolButton;
    disclosure_->setObjectName("detailsDisclosure");
    disclosure_->setText("Details");
    disclosure_->setFont(TextStyles::callout());
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setAutoRaise(true);
    disclosure_->setCheckable(true);
    content_ = new QWidget;
    content_->setObjectName("detailsContent");
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    error_ = new QLabel;
    error_->setObjectName("detailsError");
    QFont mono = TextStyles::caption();
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), mono.family()});
    error_->setFont(mono);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = error_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    error_->setPalette(secondary);
    column->addWidget(error_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(disclosure_, 0, Qt::AlignLeft);
    layout->addWidget(content_);
    // The clicked signal comes from the user and not from setChecked, so showOpen can set the
    // button without writing the state back.
    connect(disclosure_, &QToolButton::clicked, this, [this](bool open) { state_.setCaptureDetailsOpen(open); });
    connect(&state_, &WindowState::captureDetailsOpenChanged, this, &CaptureDetails::showOpen);
    // The Profile row falls back on the set's, which an edit changes.
    connect(&files_.events(), &FilesEvents::workingChanged, this, [this] {
        // built_ stays true after the section closes, so hidden rows are rebuilt too; rows not yet
        // built will read the project when they are.
        if (built_) build();
    });
    // The state may already be open, in which case the rows are built here without a record.
    showOpen();
}

void CaptureDetails::showOpen() {
    const bool open = state_.captureDetailsOpen();
    disclosure_->setChecked(open);
    disclosure_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(open);
    if (open && !built_) build();
}

// The old grid stays in place until the next build. Clearing built_ lets show build even when the
// new cell has no record, where comparing none with none would otherwise return early.
void CaptureDetails::setCell(const Cell& cell) {
    cell_ = cell;
    record_.reset();
    built_ = false;
}

void CaptureDetails::show(const std::optional<CellRecord>& record) {
    // An unchanged record keeps the existing widgets, and with them any text the user has
    // selected.
    if (built_ && record == record_) return;
    record_ = record;
    built_ = false;
    if (state_.captureDetailsOpen()) build();
}

void CaptureDetails::build() {
    built_ = true;
    // The first time grid_ is null, which delete accepts; later the old grid's destruction takes
    // its labels and its place in the layout with it.
    delete grid_;
    grid_ = new QWidget;
    grid_->setObjectName("detailsGrid");
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // Points into record_, so it must not outlive this call; null tells CaptureFacts there is no
    // record.
    const CellRecord* record = record_ ? &*record_ : nullptr;
    int at = 0;
    for (const CaptureFacts::Row& row : CaptureFacts::rows(cell_, record, files_.project())) {
        auto* label = new QLabel(QString::fromStdString(row.label));
        label->setFont(TextStyles::callout());
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        label->setPalette(secondary);
        QWidget* value;
        if (row.label == "Flow") {
            auto* flow = new QPushButton(QString::fromStdString(row.value));
            flow->setFlat(true);
            flow->setCursor(Qt::PointingHandCursor);
            flow->setFont(TextStyles::callout());
            flow->setStyleSheet(
                "QPushButton { text-align: left; padding: 0; border: none; color: palette(highlight); }");
            // The click comes after the loop's rows are gone, so the lambda holds its own copy of
            // the name.
            const std::string name = row.value;
            connect(flow, &QPushButton::clicked, this, [this, name] { captures_.openFlow(name); });
            value = flow;
        } else {
            auto* text = new ElidedLabel(Qt::ElideMiddle);
            text->setFont(row.monospaced ? InspectorFonts::monospaced() : TextStyles::callout());
            text->setMaximumLines(2);
            text->setSelectable();
            text->setText(QString::fromStdString(row.value));
            text->setToolTip(text->text());
            value = text;
        }
        // value() finds the widget by this name, so the prefix must match there: a row labelled
        // Flow becomes "detail Flow".
        value->setObjectName("detail " + QString::fromStdString(row.label));
        value->setAccessibleName(QString::fromStdString(row.label));
        grid->addWidget(label, at, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(value, at, 1);
        ++at;
    }
    // Index 0 puts the grid above the error label, which the constructor added first. The cast
    // holds because content_ was given a QVBoxLayout there.
    static_cast<QVBoxLayout*>(content_->layout())->insertWidget(0, grid_);
    const bool hasError = record && record->error;
    error_->setVisible(hasError);
    if (hasError) error_->setText(QString::fromStdString(*record->error));
}

// Null before the first build as well as for a label without a row.
QWidget* CaptureDetails::value(const QString& label) const {
    return grid_ ? grid_->findChild<QWidget*>("detail " + label) : nullptr;
}

CaptureFooter::CaptureFooter(CaptureShowing& captures, Cell cell, QWidget* parent)
    : QWidget(parent), captures_(captures), cell_(std::move(cell)) {
    setObjectName("captureFooter");
    const auto button = [](const QString& name, const QString& title, const QString& symbol) {
        auto* made = new QPushButton(title);
        made->setObjectName(name);
        SymbolButton::set(*made, symbol, made->palette().color(QPalette::ButtonText));
        made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return made;
    };
    reveal_ = button("showInFinder", "Show in Finder", "folder");
    copy_ = button("copyImage", "Copy Image", "doc.on.doc");
    auto* row = new RowOrColumn(this);
    row->addWidget(reveal_);
    row->addWidget(copy_);
    connect(reveal_, &QPushButton::clicked, this, [this] {
        // Asked again at the click: the file may have gone since the last refresh.
        if (const auto url = captures_.imageFile(cell_))
            Desktop::shared().reveal(QString::fromStdString(url->string()));
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        const auto url = captures_.imageFile(cell_);
        if (!url) return;
        const QImage image = CaptureFacts::fullPicture(*url);
        // A file that gives no picture leaves the clipboard as it was.
        if (image.isNull()) return;
        auto data = std::make_unique<QMimeData>();
        data->setImageData(image);
        Desktop::shared().copyData(std::move(data));
    });
    refresh();
}

void CaptureFooter::setCell(const Cell& cell) {
    cell_ = cell;
    refresh();
}

// Disabling the footer disables both child buttons with it.
void CaptureFooter::refresh() { setEnabled(captures_.imageFile(cell_).has_value()); }

}  // namespace veltrix::ui
