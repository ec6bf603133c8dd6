/*
 * Turns the open template document into sections of setting rows and writes the user's edits back
 * to it. refresh works out FrameSettings from the document, the inputs and the poses, then matches
 * the sections by title with those on screen: the same shape takes new values in place, another
 * shape gets new rows. A control's signal runs the row's change function on the document's current
 * content, and write stores the result. The document's contentChanged signal leads to refresh
 * again, so the rows follow the document and not their own edits.
 */
#include "VeltrixUI/Inspector/Views/FrameInspector.h"

#include "VeltrixUI/Inspector/Views/FrameHeaderView.h"
#include "VeltrixUI/Inspector/Views/InspectorColumn.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/Inspector/Views/InspectorForm.h"
#include "VeltrixUI/Inspector/Views/InspectorSection.h"
#include "VeltrixUI/Inspector/Views/PickerEntries.h"
#include "VeltrixUI/Inspector/Views/SegmentedChoice.h"
#include "VeltrixUI/Inspector/Views/SettingRow.h"
#include "VeltrixUI/Inspector/Views/SliderField.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedComboBox.h"
#include "VeltrixUI/Support/Views/FocusPlace.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace veltrix::ui {

using Control = FrameRow::Control;

// One row on screen: the values it last took and pointers into its widgets. Which control pointers
// are set depends on row.control, and the others stay null, which is how update knows what to
// fill. Qt's parents own the widgets. Signal handlers keep the Row's address, so it lives on the
// heap and is not moved.
struct FrameInspector::Row {
    // change and reset are called from this copy, so it has to be the latest one.
    FrameRow row;
    // The outermost widget, the one that is put in the section and deleted with the row.
    QWidget* widget = nullptr;
    // Null for a plain row, which has no reset.
    SettingRow* setting = nullptr;
    SegmentedChoice* choice = nullptr;
    QComboBox* menu = nullptr;
    QLabel* note = nullptr;
    QPlainTextEdit* headline = nullptr;
    QLineEdit* line = nullptr;
    SliderField* slider = nullptr;
    // Set together with well: the text and the swatch show the same colour.
    QLabel* colourText = nullptr;
    QToolButton* well = nullptr;
    QCheckBox* toggle = nullptr;
    Stepper* stepper = nullptr;
    // Set while the rows take new values, so a field's own signal writes nothing.
    bool updating = false;
};

// A section on screen, with its rows in the order of section.rows; refresh pairs the two by index.
struct FrameInspector::Shown {
    FrameSection section;
    InspectorSection* widget = nullptr;
    std::vector<std::unique_ptr<Row>> rows;
};

namespace {

// What a colour well shows: black for a text that is no colour.
QColor colourOf(const QString& text) {
    // A text that does not parse still needs a colour here, for the swatch and for the dialog's
    // starting point.
    const auto parsed = HexColor::parse(text.toStdString());
    if (!parsed) return Qt::black;
    return QColor::fromRgbF(float(parsed->red), float(parsed->green), float(parsed->blue), float(parsed->alpha));
}

// Painted from the bottom up: white, grey squares, the colour, then a faint outline. An opaque
// colour hides the squares.
QIcon swatch(const QString& text) {
    const QColor colour = colourOf(text);
    QPixmap pixmap(28, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A checkerboard under a see-through colour, as colour wells show one.
    painter.fillRect(pixmap.rect(), Qt::white);
    // Squares of 4 make 7 columns and 4 rows. At x 4, y 0 the sum is 1, odd, so grey; at x 4, y 4
    // it is 2, even, so it stays white.
    for (int x = 0; x < 28; x += 4)
        for (int y = 0; y < 16; y += 4)
            if ((x + y) / 4 % 2) painter.fillRect(x, y, 4, 4, QColor(0xCC, 0xCC, 0xCC));
    painter.fillRect(pixmap.rect(), colour);
    painter.setPen(QColor(0, 0, 0, 60));
    // An outline reaches one pixel past its rectangle's width and height, so the rectangle is one
    // smaller to keep the right and bottom edges on the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

std::vector<SegmentedChoice::Option> optionsOf(const FrameRow& row) {
    std::vector<SegmentedChoice::Option> options;
    for (const auto& item : row.items) options.push_back({item.label, item.value, item.symbol});
    return options;
}

// Fills the entries and chooses the one for row.shown. Used both for a new row and for each
// update, so it must be harmless to repeat.
void fillMenu(QComboBox* menu, const FrameRow& row) {
    QStringList labels;
    for (const auto& item : row.items)
        labels << (item.heading ? QStringLiteral("— ") + item.label + QStringLiteral(" —") : item.label);
    setPickerEntries(menu, labels);
    auto* model = qobject_cast<QStandardItemModel*>(menu->model());
    for (int i = 0; i < int(row.items.size()) && i < menu->count(); ++i) {
        const auto& item = row.items[std::size_t(i)];
        // The handler of the menu reads the value back from here by index, so labels are free to
        // repeat or carry decoration.
        menu->setItemData(i, item.value);
        if (item.heading && model) {
            QStandardItem* entry = model->item(i);
            // A heading is neither selectable nor enabled, so it cannot be chosen as a value.
            entry->setFlags(entry->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            QFont bold = menu->font();
            bold.setBold(true);
            entry->setFont(bold);
        }
    }
    // Headings are passed over even if their value matches. With a heading and then "a" and "b", a
    // shown "b" gives 2; a value found nowhere gives -1, no chosen entry.
    int index = -1;
    for (int i = 0; i < int(row.items.size()); ++i)
        if (!row.items[std::size_t(i)].heading && row.items[std::size_t(i)].value == row.shown) index = i;
    if (menu->currentIndex() != index) menu->setCurrentIndex(index);
}

// A headline field as tall as its text wraps at the width the layout gives
// it, one to four lines, worked out in the same pass as that width: a field
// made anew for the same text comes out as tall as the one it replaces.
class HeadlineField : public QPlainTextEdit {
public:
    HeadlineField() {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The height depends on the text, so each change asks the layout to measure again.
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }
    bool hasHeightForWidth() const override { return true; }
    // The frame comes off the width here, and heightOf adds it to the height again.
    int heightForWidth(int width) const override { return heightOf(width - 2 * frameWidth()); }
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override {
        // At this width nothing wraps, so the smallest height counts only the text's own line
        // breaks: one line for a text without any.
        return {QPlainTextEdit::minimumSizeHint().width(), heightOf(std::numeric_limits<int>::max() / 2)};
    }

protected:
    // Return ends the edit, as in a one-line field: every edit is already
    // written, and a headline only wraps, it takes no line break.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Accepted, so the key does not travel on to a parent widget.
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    // Laid out as the field lays its text out, four lines at most.
    int heightOf(int viewportWidth) const {
        const QTextDocument* text = document();
        const qreal margin = text->documentMargin();
        // A viewport of 208 with a margin of 4 leaves 200 for the text. A field not yet given any
        // room still gets a width of 1.
        const qreal width = std::max<qreal>(1, viewportWidth - 2 * margin);
        qreal height = 0;
        int lines = 0;
        // The line count runs across blocks: if the first wraps to three lines, the second gets
        // one. An empty text has one empty block, which still counts as a line.
        for (QTextBlock block = text->begin(); block.isValid() && lines < 4; block = block.next()) {
            QTextLayout layout(block.text(), text->defaultFont());
            layout.setTextOption(text->defaultTextOption());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid() && lines < 4; line = layout.createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width);
                height += line.height();
                ++lines;
            }
            layout.endLayout();
        }
        // Two points more: the field scrolls a line away unless its last line
        // clears the bottom margin by one.
        return int(std::ceil(height + 2 * margin)) + 2 * frameWidth() + 2;
    }
};

}  // namespace

FrameInspector::FrameInspector(TemplateEditorModel& model, TemplateInspectorInputs inputs, QWidget* parent)
    : QWidget(parent),
      model_(model),
      inputs_(std::move(inputs)),
      header_(new FrameHeaderView(model, FrameHeader{inputs_.header})),
      notice_(new QWidget),
      noticeText_(new QLabel) {
    setObjectName("frameInspector");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* form = new InspectorForm;
    form->setObjectName("frameInspectorForm");
    outer->addWidget(form);
    auto* content = new InspectorColumn;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The header is item 0 of the column and the notice item 1; refresh relies on this when it
    // places sections.
    column_->addWidget(header_);

    notice_->setObjectName("frameOverrideNotice");
    auto* noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(16, 4, 16, 4);
    auto* icon = new QLabel;
    icon->setPixmap(
        SymbolIcons::icon(QStringLiteral("info.circle"), palette().color(QPalette::WindowText)).pixmap(16, 16));
    icon->setAlignment(Qt::AlignTop);
    noticeText_->setWordWrap(true);
    noticeText_->setFont(TextStyles::callout());
    noticeText_->setObjectName("frameOverrideNoticeText");
    noticeRow->addWidget(icon);
    noticeRow->addWidget(noticeText_, 1);
    column_->addWidget(notice_);
    form->addWidget(content);

    // Follows the model's present document, or none. The old connection is dropped first, or a
    // document no longer shown would still cause refreshes.
    const auto watch = [this] {
        disconnect(document_);
        if (TemplateDocument* document = model_.document())
            document_ = connect(document, &TemplateDocument::contentChanged, this, &FrameInspector::refresh);
    };
    watch();
    // A document opened again is read from then on.
    connect(&model_, &TemplateEditorModel::documentChanged, this, [this, watch] {
        watch();
        refresh();
    });
    // The poses are an input of the settings too, and can change while the document does not.
    connect(&model_.poses().events(), &PosesEvents::posesChanged, this, &FrameInspector::refresh);
    refresh();
    // The count covers what happens after construction, not the first fill.
    rebuilt_ = 0;
}

// Defined here because Row and Shown are complete types only in this file, and destroying the
// pointers to them needs that.
FrameInspector::~FrameInspector() = default;

// Compares only frame, device and preview device. Inputs that differ in other fields still belong
// to this inspector and can go to setInputs.
bool FrameInspector::shows(const TemplateInspectorInputs& inputs) const {
    return inputs.frameSettings.frame == inputs_.frameSettings.frame &&
           inputs.frameSettings.device == inputs_.frameSettings.device &&
           inputs.frameSettings.previewDevice == inputs_.frameSettings.previewDevice;
}

void FrameInspector::setInputs(TemplateInspectorInputs inputs) {
    // Compared before inputs_ is replaced. The header takes every new input, but the rows are
    // worked out again only for new set frames; other changed settings are stored and used at the
    // next refresh.
    const bool frames = inputs.frameSettings.setFrames != inputs_.frameSettings.setFrames;
    inputs_ = std::move(inputs);
    header_->setHeader(FrameHeader{inputs_.header});
    if (frames) refresh();
}

InspectorSection* FrameInspector::section(const QString& title) const {
    // Null if no section on screen has this title. The pointer is good until a refresh drops the
    // section.
    for (const auto& shown : sections_)
        if (shown->section.title == title) return shown->widget;
    return nullptr;
}

FrameSettingsInputs FrameInspector::settingsInputs() const {
    const PosesStore& store = model_.poses();
    FrameSettingsInputs in;
    in.settings = inputs_.frameSettings;
    in.poses = store.poses();
    in.libraryPoses = store.libraryPoses();
    in.builtInPoses = store.builtInPoses();
    // Asks the store at the time of the call and holds it by reference, so the inputs must not
    // outlive the store.
    in.poseSource = [&store](const std::string& name) { return store.poseSource(name); };
    return in;
}

// Builds the new list of sections by moving over those that stay, so their widgets, and the focus
// in them, survive. What is left in the old list afterwards has gone from the settings.
void FrameInspector::refresh() {
    TemplateDocument* document = model_.document();
    // Without a document the rows stay as they were; documentChanged calls again when that
    // changes.
    if (!document) return;
    const FrameSettings settings = FrameSettings::of(document->content(), settingsInputs());
    notice_->setVisible(settings.notice.has_value());
    if (settings.notice && noticeText_->text() != *settings.notice) noticeText_->setText(*settings.notice);

    std::vector<std::unique_ptr<Shown>> next;
    const int rebuiltBefore = rebuilt_;
    bool made = false;
    for (std::size_t i = 0; i < settings.sections.size(); ++i) {
        const FrameSection& fresh = settings.sections[i];
        // Sections already taken over are null in the old list, so the check for null has to come
        // before the title is read.
        auto found = std::find_if(sections_.begin(), sections_.end(),
                                  [&](const auto& s) { return s && s->section.title == fresh.title; });
        std::unique_ptr<Shown> shown;
        if (found != sections_.end()) shown = std::move(*found);
        if (!shown) {
            shown = std::make_unique<Shown>();
            shown->widget = new InspectorSection(fresh.title);
            shown->widget->setObjectName(QStringLiteral("frameSection") + fresh.title);
            // Section 0 goes in at 2, behind the header and the notice. In a change from A, B to
            // A, C, the new C lands at 3, ahead of B, which is removed below.
            column_->insertWidget(int(2 + i), shown->widget);
            build(*shown, fresh);
            made = true;
        } else if (!shown->section.sameShape(fresh)) {
            // Only a section already on screen counts as rebuilt, not a new one.
            ++rebuilt_;
            build(*shown, fresh);
        } else {
            // Rows are paired by index, so sameShape has to guarantee the same rows in the same
            // order.
            for (std::size_t r = 0; r < fresh.rows.size(); ++r) update(*shown->rows[r], fresh.rows[r]);
            shown->section = fresh;
        }
        next.push_back(std::move(shown));
    }
    // The entries not moved away are sections without a counterpart. They are hidden at once but
    // deleted later, because the signal that led here may come from a widget inside them.
    for (auto& gone : sections_) {
        if (!gone) continue;
        ++rebuilt_;
        gone->widget->hide();
        gone->widget->deleteLater();
    }
    sections_ = std::move(next);
    // New rows and sections come last in the window's chain: Tab takes them in their place.
    if (rebuilt_ != rebuiltBefore || made) {
        // The chain is set only after something was made, rebuilt or removed; plain value updates
        // leave the order as it is. Each section gives its header first and then its rows from top
        // to bottom.
        std::vector<QWidget*> parts;
        for (const auto& shown : sections_) {
            parts.push_back(shown->widget->header());
            for (const auto& row : shown->rows) parts.push_back(row->widget);
        }
        followInTabOrder(*header_, parts);
    }
}

// Replaces a section's rows with new ones; a section just made simply has none to remove. The
// focus is noted before the old rows go and restored once the new ones are in place.
void FrameInspector::build(Shown& shown, const FrameSection& section) {
    // The keys in a row that goes come back to its place among the new rows.
    const std::optional<FocusPlace> keys = FocusPlace::take(*shown.widget, *shown.widget);
    // A row may be what asked for the rebuild: its widgets go later.
    for (auto& row : shown.rows) {
        shown.widget->contentLayout()->removeWidget(row->widget);
        row->widget->hide();
        row->widget->deleteLater();
    }
    // Frees the Row records now, while their widgets wait for the event loop.
    shown.rows.clear();
    shown.section = section;
    for (const FrameRow& row : section.rows) {
        shown.rows.push_back(makeRow(row));
        shown.widget->addWidget(shown.rows.back()->widget);
    }
    if (keys) keys->restore(*shown.widget);
}

// Stores the contents one after another, so the last one stands. The document is asked for on each
// turn, as setting a content can set off handlers that change what the model has open.
void FrameInspector::write(const TemplateWrites& writes) {
    for (const Template& content : writes) {
        TemplateDocument* document = model_.document();
        if (!document) return;
        document->setContent(content);
    }
}

// Makes the control for one row, wraps it with its title and connects it to the document. The
// control's signals all end in the change function below, which takes the input in whatever type
// the control reports.
std::unique_ptr<FrameInspector::Row> FrameInspector::makeRow(const FrameRow& fresh) {
    auto row = std::make_unique<Row>();
    row->row = fresh;
    Row* r = row.get();
    const auto change = [this, r](const RowInput& input) {
        // Set while update fills the controls, so values that came from the document are not
        // written back to it.
        if (r->updating) return;
        TemplateDocument* document = model_.document();
        if (!document) return;
        // The change is applied to the content the document has now, not to the one the row was
        // made from, so edits made elsewhere in the meantime are kept.
        write(r->row.change(document->content(), input));
    };
    QWidget* control = nullptr;
    switch (fresh.control) {
    case Control::choice:
    case Control::symbols: {
        r->choice = new SegmentedChoice(optionsOf(fresh));
        // Both kinds share one widget; symbols stay segments, while a plain choice may take
        // another form.
        r->choice->setAlwaysSegmented(fresh.control == Control::symbols);
        r->choice->setCurrent(fresh.shown);
        r->choice->setAccessibleName(fresh.title);
        connect(r->choice, &SegmentedChoice::chosen, this, [change](const QString& value) { change(value); });
        control = r->choice;
        break;
    }
    case Control::menu: {
        auto* stack = new QWidget;
        auto* column = new QVBoxLayout(stack);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* menu = new ElidedComboBox;
        // Whole where the row has room, else cut with an ellipsis.
        menu->setAsksForChosenEntry(true);
        menu->setMinimumContentsLength(8);
        r->menu = menu;
        r->menu->setAccessibleName(fresh.title);
        fillMenu(r->menu, fresh);
        // activated reports only what the user picks, so the index set in fillMenu causes no
        // write.
        connect(r->menu, &QComboBox::activated, this,
                [r, change](int index) { change(r->menu->itemData(index).toString()); });
        column->addWidget(r->menu);
        r->note = new QLabel(fresh.note);
        r->note->setWordWrap(true);
        r->note->setFont(TextStyles::caption());
        r->note->setForegroundRole(QPalette::PlaceholderText);
        r->note->setVisible(!fresh.note.isEmpty());
        column->addWidget(r->note);
        control = stack;
        break;
    }
    case Control::headline: {
        r->headline = new HeadlineField;
        r->headline->setAccessibleName(tr("Headline"));
        // Tab moves to the next control, where a text field would otherwise insert a tab
        // character.
        r->headline->setTabChangesFocus(true);
        // Four lines at most, then it scrolls.
        r->headline->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        r->headline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        r->headline->setFont(TextStyles::callout());
        r->updating = true;
        r->headline->setPlainText(fresh.shown);
        r->updating = false;
        InspectorFonts::raise(r->headline);
        // textChanged also fires for setPlainText, unlike the signals of the line field and the
        // menu, so the updating flag matters most here.
        connect(r->headline, &QPlainTextEdit::textChanged, this, [r, change] { change(r->headline->toPlainText()); });
        control = r->headline;
        break;
    }
    case Control::line: {
        r->line = new QLineEdit(fresh.shown);
        r->line->setAccessibleName(fresh.title);
        r->line->setFont(InspectorFonts::monospaced());
        r->line->setAlignment(Qt::AlignRight);
        InspectorFonts::raise(r->line);
        connect(r->line, &QLineEdit::textEdited, this, [change](const QString& text) { change(text); });
        control = r->line;
        break;
    }
    case Control::slider: {
        // The field calls back with the new value instead of being connected to a signal. A row
        // that brings no format is shown in percent.
        r->slider = new SliderField(fresh.number, fresh.range, fresh.step,
                                    fresh.format.value_or(UnitFormat(UnitFormat::Unit::percent, 0)), fresh.title,
                                    [change](double value) { change(value); });
        control = r->slider;
        break;
    }
    case Control::colour: {
        auto* pair = new QWidget;
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        r->colourText = new QLabel(fresh.shown);
        QFont mono = InspectorFonts::monospaced();
        r->colourText->setFont(mono);
        r->colourText->setForegroundRole(QPalette::PlaceholderText);
        r->well = new QToolButton;
        r->well->setAccessibleName(fresh.title);
        r->well->setIcon(swatch(fresh.shown));
        r->well->setIconSize(QSize(28, 16));
        connect(r->well, &QToolButton::clicked, this, [this, r, change] {
            // Starts from r->row, which update keeps current, and not from the values the row was
            // made with.
            auto* dialog = new QColorDialog(colourOf(r->row.shown), this);
            dialog->setOption(QColorDialog::ShowAlphaChannel);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &QColorDialog::colorSelected, this, [change](const QColor& picked) { change(picked); });
            dialog->open();
        });
        line->addStretch(1);
        line->addWidget(r->colourText);
        line->addWidget(r->well);
        control = pair;
        break;
    }
    case Control::toggle: {
        r->toggle = new QCheckBox;
        r->toggle->setAccessibleName(fresh.title);
        r->toggle->setChecked(fresh.on);
        InspectorFonts::raise(r->toggle);
        // clicked is not emitted by setChecked, so only the user's own click writes.
        connect(r->toggle, &QCheckBox::clicked, this, [change](bool on) { change(on); });
        control = r->toggle;
        break;
    }
    case Control::stepper: {
        auto* pair = new QWidget;
        auto* line = new QHBoxLayout(pair);
        line->setContentsMargins(0, 0, 0, 0);
        // Shown as a whole number: 2.6 reads 3. The stepper itself keeps the exact value.
        auto* label = new QLabel(QString::number(std::llround(fresh.number)));
        // update finds the label again by this name, since Row has no pointer to it.
        label->setObjectName(QStringLiteral("layerValue"));
        label->setFont(InspectorFonts::monospaced());
        r->stepper = new Stepper(fresh.range.lower, fresh.range.upper, fresh.step);
        r->stepper->setAccessibleName(fresh.title);
        r->stepper->setValue(fresh.number);
        connect(r->stepper, &Stepper::stepped, this, [change](double value) { change(value); });
        line->addStretch(1);
        line->addWidget(label);
        line->addWidget(r->stepper);
        control = pair;
        break;
    }
    }
    control->setObjectName(QStringLiteral("frameControl:") + fresh.key);
    // A setting gets a row with help and a reset; the rest get a plain line with the title on the
    // left and the control on the right.
    if (fresh.setting) {
        r->setting = new SettingRow(
            fresh.title, fresh.isSet, fresh.help, fresh.stacked,
            [this, r] {
                TemplateDocument* document = model_.document();
                // reset can be empty, and calling an empty function would throw, so it is tested
                // first. Like a change, it works on the document's current content.
                if (document && r->row.reset) write(r->row.reset(document->content()));
            },
            control);
        r->widget = r->setting;
    } else {
        auto* plain = new QWidget;
        auto* line = new QHBoxLayout(plain);
        line->setContentsMargins(16, 2, 16, 2);
        auto* title = new QLabel(fresh.title);
        title->setFont(TextStyles::callout());
        line->addWidget(title);
        line->addStretch(1);
        line->addWidget(control);
        r->widget = plain;
    }
    r->widget->setObjectName(QStringLiteral("frameRow:") + fresh.key);
    return row;
}

// Gives an existing row new values without making widgets. It expects fresh to have the same
// control and key as the row, and only the pointers makeRow set are touched.
void FrameInspector::update(Row& r, const FrameRow& fresh) {
    r.updating = true;
    if (r.setting) {
        r.setting->setSet(fresh.isSet);
        r.setting->setHelp(fresh.help);
    }
    if (r.choice) r.choice->setCurrent(fresh.shown);
    if (r.menu) {
        // The entries are filled again along with the choice, so a changed list shows without a
        // rebuild.
        fillMenu(r.menu, fresh);
        if (r.note->text() != fresh.note) r.note->setText(fresh.note);
    }
    // Only a text that differs replaces what the field holds: typing leaves cursor and selection alone.
    if (r.headline && r.headline->toPlainText() != fresh.shown) r.headline->setPlainText(fresh.shown);
    if (r.line && r.line->text() != fresh.shown) r.line->setText(fresh.shown);
    // An equal number leaves the slider alone, such as when the user's own drag comes back from
    // the document.
    if (r.slider && r.slider->value() != fresh.number) r.slider->setValue(fresh.number);
    // The text stands for the colour: if it is the same, the swatch need not be painted again.
    if (r.colourText && r.colourText->text() != fresh.shown) {
        r.colourText->setText(fresh.shown);
        r.well->setIcon(swatch(fresh.shown));
    }
    if (r.toggle) r.toggle->setChecked(fresh.on);
    if (r.stepper) {
        r.stepper->setValue(fresh.number);
        // Searched within this row's widget only, so the labels of other steppers are not found.
        if (auto* label = r.widget->findChild<QLabel*>(QStringLiteral("layerValue")))
            label->setText(QString::number(std::llround(fresh.number)));
    }
    // Taken once the controls are filled, so that the next change, reset or colour dialog starts
    // from these values. The flag is cleared last, when no more values are being set.
    r.row = fresh;
    r.updating = false;
}

}  // namespace veltrix::ui
