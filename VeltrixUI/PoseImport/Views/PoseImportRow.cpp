/*
 * Shows one scanned pose as a row, with a corner check under it when opened. Both widgets hold the
 * pose's id and look its row up in the model on each refresh(), so the model has to outlive them.
 * Edits go the other way: edit() and commit() copy the row, change the copy and pass it to
 * setRow(), which signals only real changes. The id must be in the model when either widget is
 * built; once an import has removed the row, refresh(), edit() and commit() simply return.
 */
#include "VeltrixUI/PoseImport/Views/PoseImportRow.h"

#include "VeltrixUI/PoseImport/PoseImportTexts.h"
#include "VeltrixUI/PoseImport/Views/PoseLabels.h"
#include "VeltrixUI/PoseImport/Views/PosePicture.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace T = PoseImportTexts;

using PoseLabels::q;

namespace {
WrappedLabel* secondaryText(const std::string& text, QWidget* parent) {
    auto* label = new WrappedLabel(q(text), parent);
    PoseLabels::secondary(label);
    return label;
}

QFont nameFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// A symbol before a sentence, in one colour.
QWidget* note(const char* symbol, const std::string& text, const QColor& ink, QLabel** sentence, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(box);
    icon->setPixmap(SymbolIcons::icon(symbol, ink, 14).pixmap(14, 14));
    auto* label = new WrappedLabel(q(text), box);
    PoseLabels::ink(label, ink);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    // Hands the label back for a caller that changes the sentence later; it still belongs to the
    // box.
    if (sentence) *sentence = label;
    return box;
}
}  // namespace

// ---- The corner check

PoseCheck::PoseCheck(PoseImportModel& model, const std::string& id, QWidget* parent)
    : QWidget(parent), model_(model), id_(id) {
    setObjectName("poseCheck");
    // Dereferenced without a check, so the id must be one of the model's rows at this point.
    const PoseImportModel::Row& row = *model_.row(id_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    picture_ = new PosePicture(900, {220, 300}, model_.staging(), this);
    picture_->setObjectName("checkPicture");
    layout->addWidget(picture_, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    if (const auto& detection = row.candidate.detection) {
        for (const std::string& doubt : detection->doubts) side->addWidget(new WrappedLabel(q(doubt), this));
        for (const std::string& each : detection->notes) side->addWidget(secondaryText(each, this));
    }
    side->addWidget(secondaryText(T::explanation, this));
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(8);
    table->setVerticalSpacing(4);
    const char* headers[] = {"Corner", "x", "y"};
    for (int column = 0; column < 3; ++column) {
        QLabel* header = secondaryText(headers[column], this);
        header->setFont(TextStyles::subheadline());
        table->addWidget(header, 0, column);
    }
    // A row without corners gets no fields. Four is the limit because cornerLabel() has no name
    // for a fifth.
    for (std::size_t corner = 0; corner < std::min<std::size_t>(4, row.corners.size()); ++corner) {
        table->addWidget(new QLabel(q(T::cornerLabel(corner)), this), int(corner) + 1, 0);
        auto field = [&](bool x) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString("corner%1%2").arg(corner).arg(x ? "x" : "y"));
            edit->setAccessibleName(q(T::cornerLabel(corner)) + (x ? " x" : " y"));
            edit->setFixedWidth(80);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Reads the field on Return or when it loses focus, not at each key, so a half-typed
            // number never reaches the model. The values are captured by copy, as this handler
            // outlives the loop.
            connect(edit, &QLineEdit::editingFinished, this, [this, corner, x, edit] { commit(corner, x, edit); });
            table->addWidget(edit, int(corner) + 1, x ? 1 : 2);
            return edit;
        };
        // x is made before y because Qt's default tab order follows creation, which leads from x
        // to y and on to the next corner.
        QLineEdit* x = field(true);
        fields_.push_back({x, field(false)});
    }
    side->addLayout(table);
    reset_ = new QPushButton(T::useCornersFound, this);
    reset_->setObjectName("useCornersFound");
    connect(reset_, &QPushButton::clicked, this, [this] {
        PoseImportModel::Row row = *model_.row(id_);
        if (!row.candidate.detection) return;
        // Makes corrected() none again, which hides this button at the next refresh().
        row.corners = row.detected();
        model_.setRow(row);
    });
    side->addWidget(reset_, 0, Qt::AlignLeft);
    side->addStretch(1);
    layout->addLayout(side, 1);
    refresh();
}

void PoseCheck::refresh() {
    const PoseImportModel::Row* row = model_.row(id_);
    if (!row) return;
    picture_->show(*row);
    for (std::size_t corner = 0; corner < fields_.size() && corner < row->corners.size(); ++corner) {
        const QString x = T::corner(row->corners[corner].x()), y = T::corner(row->corners[corner].y());
        // Written only when it differs, since setText() moves the cursor to the end and clears the
        // undo history.
        if (fields_[corner].first->text() != x) fields_[corner].first->setText(x);
        if (fields_[corner].second->text() != y) fields_[corner].second->setText(y);
    }
    reset_->setVisible(row->corrected().has_value());
}

void PoseCheck::commit(std::size_t corner, bool x, QLineEdit* field) {
    const PoseImportModel::Row* current = model_.row(id_);
    if (!current || corner >= current->corners.size()) return;
    // Changed as a copy, because setRow() compares it with the model's row to tell whether
    // anything is new.
    PoseImportModel::Row row = *current;
    const std::optional<double> value = T::readCorner(field->text());
    // Text that is no number leaves the row alone, and the refresh() below puts the stored value
    // back in the field.
    if (value) {
        // A stored 120.456 is shown as "120.46". Leaving the field with that text keeps 120.456,
        // while typing "120.5" stores 120.5.
        QPointF& point = row.corners[corner];
        // Unchanged text keeps every digit typed before.
        if (T::corner(x ? point.x() : point.y()) != field->text()) (x ? point.rx() : point.ry()) = *value;
        model_.setRow(row);
    }
    // Also evens out what was typed: "120.50" becomes "120.5".
    refresh();
}

// ---- The row

void PoseImportRow::loadFonts() {
    // A name and a summary as a row shows them: the font engines and their
    // fallbacks load on a font's first layout, most of the first rows' time.
    for (const QFont& font : {nameFont(), QFont()}) {
        // Laying out one line is enough to load the fonts; nothing is drawn. The middle dot and
        // multiplication sign are there because summaries contain them.
        QTextLayout layout(QStringLiteral("iPhone 16 Pro - Black Titanium \u00B7 screen 1206 \u00D7 2622"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}

PoseImportRow::PoseImportRow(PoseImportModel& model, const std::string& id, QWidget* parent)
    : QWidget(parent), model_(model), id_(id) {
    setObjectName("poseRow");
    // As in PoseCheck, the row must exist when the widget is built.
    const PoseImportModel::Row& row = *model_.row(id_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    picture_ = new PosePicture(300, {72, 96}, model_.staging(), this);
    picture_->setObjectName("rowPicture");
    top->addWidget(picture_, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(4);
    name_ = new QLineEdit(q(row.name), this);
    name_->setObjectName("poseName");
    name_->setAccessibleName("Name");
    name_->setFont(nameFont());
    // textEdited comes only from the user's typing, so the setText() in refresh() doesn't lead
    // back into edit().
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](PoseImportModel::Row& r) { r.name = text.toStdString(); }); });
    facts->addWidget(name_);
    facts->addWidget(secondaryText(T::summary(row.candidate), this));
    // Starts without a sentence; refresh() fills it in and decides whether it shows.
    replaceNote_ = note("arrow.triangle.2.circlepath", "", color(PaletteColor::secondary), &replaceText_, this);
    replaceNote_->setObjectName("replaceNote");
    facts->addWidget(replaceNote_);
    // Decided once, as setRow() never changes a row's candidate and so the detection stays as
    // scanned.
    if (row.candidate.detection && !row.candidate.detection->isConfident()) {
        QWidget* doubt =
            note("exclamationmark.triangle.fill", T::doubtNote, color(PaletteColor::statusUnsettled), nullptr, this);
        doubt->setObjectName("doubtNote");
        facts->addWidget(doubt);
    }
    top->addLayout(facts, 1);
    included_ = new QCheckBox(this);
    included_->setObjectName("poseIncluded");
    // clicked, unlike toggled, isn't emitted by the setChecked() in refresh(), so showing the
    // model's state doesn't edit it.
    connect(included_, &QCheckBox::clicked, this,
            [this](bool on) { edit([&](PoseImportModel::Row& r) { r.included = on; }); });
    top->addWidget(included_, 0, Qt::AlignTop);
    outer->addLayout(top);

    // Only a row with a detection gets a group_, which is why refresh() may read the detection
    // wherever group_ is set.
    if (row.candidate.detection) {
        const bool confident = row.candidate.detection->isConfident();
        group_ = new QToolButton(this);
        group_->setObjectName("checkGroup");
        group_->setText(q(T::checkLabel(confident)));
        group_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        group_->setAutoRaise(true);
        // Not checkable: a checked tool button draws sunken, which reads as a pressed button, not an open group.
        connect(group_, &QToolButton::clicked, this, [this] {
            // Opens a closed check and asks to close an open one. isVisibleTo() looks at the
            // check's state within this row, so the answer holds even while the row itself isn't
            // on screen.
            looking_ = !(check_ && check_->isVisibleTo(this));
            refresh();
        });
        outer->addWidget(group_, 0, Qt::AlignLeft);
    }
    refresh();
}

void PoseImportRow::edit(const std::function<void(PoseImportModel::Row&)>& change) {
    const PoseImportModel::Row* current = model_.row(id_);
    if (!current) return;
    // `change` works on a copy; the model's row changes only through setRow(), which emits
    // rowChanged for it.
    PoseImportModel::Row row = *current;
    change(row);
    model_.setRow(row);
}

void PoseImportRow::refresh() {
    const PoseImportModel::Row* row = model_.row(id_);
    if (!row) return;
    picture_->show(*row);
    // Skipped while the user types, when the model already has this text; setting it again would
    // throw the cursor to the end.
    if (name_->text() != q(row->name)) name_->setText(q(row->name));
    included_->setChecked(row->included);
    included_->setAccessibleName("Import " + q(row->name));
    // A pose of the name at the destination is replaced; one elsewhere is stood in for.
    const bool taken = model_.isTaken(row->name);
    // A replaced pose is the nearer fact, so the other folders are searched only if the
    // destination has no pose of this name. Both answers come from the disk at each refresh.
    const auto standsIn = taken ? std::nullopt : model_.takesPlaceOf(row->name);
    replaceText_->setText(q(taken      ? T::replaceNote(model_.destination())
                            : standsIn ? T::takesPlaceNote(model_.destination(), *standsIn)
                                       : std::string()));
    replaceNote_->setVisible(taken || standsIn);
    if (group_) {
        // A doubtful detection is open without a click, so its check is already made by the
        // refresh() at the end of the constructor.
        const bool open = looking_ || !row->candidate.detection->isConfident();
        group_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // Made when first opened: a closed check would otherwise draw its large picture for nothing.
        if (open && !check_) {
            check_ = new PoseCheck(model_, id_, this);
            layout()->addWidget(check_);
        }
        if (check_) {
            check_->setVisible(open);
            // A closed check is left out of date; opening it passes through here and brings it up
            // to the model's row.
            if (open) check_->refresh();
        }
    }
}

}  // namespace veltrix::ui
