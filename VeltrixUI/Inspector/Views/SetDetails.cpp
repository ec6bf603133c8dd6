/*
 * Builds the form for one capture set once, then keeps it in step with the project by rebuild().
 * The facts come from details_, and the user's edits go back to it through the controls' signals;
 * rebuild() is also the callback given to WindowWatch. shown_ holds the facts last drawn in full,
 * so equal facts refresh only the frame rows. Devices, locales and frames vary in number, and
 * place() matches their row widgets to the new lists by key, reusing what it can. showSet() points
 * the same form at another set and forces a full redraw.
 */
#include "VeltrixUI/Inspector/Views/SetDetails.h"

#include "VeltrixUI/Inspector/FrameRowModel.h"
#include "VeltrixUI/Inspector/Views/FrameEditorRow.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/Inspector/Views/InspectorSection.h"
#include "VeltrixUI/Inspector/Views/PickerEntries.h"
#include "VeltrixUI/Inspector/Views/ProblemLines.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Shell/WindowWatch.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedCheckBox.h"
#include "VeltrixUI/Support/Views/ElidedComboBox.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <map>

namespace veltrix::ui {

namespace setdetailsview {

QString text(const std::string& value) { return QString::fromStdString(value); }

// A heading like a foldable section's, for the two sections that do not fold;
// a long set name is cut in the middle.
QLabel* heading(const QString& title, const QString& objectName) {
    auto* label = ElidedLabel::line(objectName, Qt::ElideMiddle, QFont::Bold);
    label->setText(title);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    label->setPalette(palette);
    return label;
}

// buildSetSection() and buildReviewSection() cast this widget's layout back to QVBoxLayout, so it
// must stay one.
QWidget* group(const QString& objectName) {
    auto* widget = new QWidget;
    widget->setObjectName(objectName);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    return widget;
}

// A container of rows in the section, its layout for the rows.
QVBoxLayout* addRows(InspectorSection* section, const QString& objectName) {
    // The container is for rows alone: place() compares the layout's count and positions with its
    // keys, so a stretch or any other item in it would upset the order check.
    auto* container = new QWidget;
    container->setObjectName(objectName);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    section->addWidget(container);
    return layout;
}

ProblemLines* addProblems(InspectorSection* section, const QString& objectName) {
    auto* lines = new ProblemLines;
    lines->setObjectName(objectName);
    section->addWidget(lines);
    return lines;
}

// Keys for a list that may repeat itself: the second "en-US" is "en-US\n2".
std::vector<std::string> occurrenceKeys(const std::vector<std::string>& values) {
    // place() needs distinct keys, as its map holds one row for each. With "en-US" listed twice,
    // taking one away leaves the plain key, so the first row stays and the row under "en-US\n2"
    // goes.
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    for (const std::string& value : values) {
        const int n = ++seen[value];
        keys.push_back(n == 1 ? value : value + "\n" + std::to_string(n));
    }
    return keys;
}

// The rows for `keys`, in their order: a row keeps its widget under its key;
// a key no row had takes the row left at its place (so a renamed frame keeps
// its field); rows left over go, committing nothing.
template <class Row, class Make, class Update>
void place(QVBoxLayout* layout, std::vector<std::pair<std::string, Row*>>& rows, const std::vector<std::string>& keys,
           Make make, Update update) {
    std::map<std::string, std::size_t> before;
    // Maps each old key to its row's index; emplace() keeps the first if a key repeats.
    for (std::size_t j = 0; j < rows.size(); ++j) before.emplace(rows[j].first, j);
    std::vector<Row*> placed(keys.size(), nullptr);
    std::vector<bool> used(rows.size(), false);
    // First pass: a key that had a row gets it back, wherever it stood before.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto found = before.find(keys[i]);
        if (found == before.end()) continue;
        placed[i] = rows[found->second].second;
        used[found->second] = true;
    }
    // Second pass, for renames: from A, B, C to A, X, C the key X is new and B is no longer
    // wanted, so X takes the row at index 1. From A, B to A, X, B the row at index 1 already went
    // to B in the first pass, so X gets a new row below.
    for (std::size_t i = 0; i < keys.size() && i < rows.size(); ++i)
        if (!placed[i] && !used[i] && !before.contains(keys[i]) && !std::ranges::count(keys, rows[i].first)) {
            placed[i] = rows[i].second;
            used[i] = true;
        }
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (used[j]) continue;
        // retire() is called only on row types that have it, and before the row leaves the layout.
        // deleteLater() lets a handler of the row's own that led here finish first; until then the
        // row is hidden.
        Row* gone = rows[j].second;
        if constexpr (requires { gone->retire(); }) gone->retire();
        layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // Only reused rows are in the layout now, so its count equals the number of keys just when no
    // row has to be made.
    bool inOrder = layout->count() == static_cast<int>(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!placed[i]) placed[i] = make(i);
        // Once inOrder is false the lookup is skipped, which keeps itemAt() from being asked for a
        // place the layout does not have.
        inOrder = inOrder && layout->itemAt(static_cast<int>(i))->widget() == placed[i];
    }
    if (!inOrder) {
        // The rows are all taken out before they are added again, so they end up in the order of
        // keys. When the order already holds, the layout is left alone.
        for (Row* row : placed) layout->removeWidget(row);
        for (Row* row : placed) layout->addWidget(row);
    }
    // The list is written anew under the new keys, so the next call finds a renamed row by its new
    // name. New and reused rows alike go through update().
    rows.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rows.emplace_back(keys[i], placed[i]);
        update(placed[i], i);
        placed[i]->show();
    }
}

}  // namespace setdetailsview

SetDetails::SetDetails(WindowState& state, EditorModels& editors, RunRequests& runs, FilesStore& files,
                       RunsStore& runStore, TemplatesStore& templates, QString setName, QString addLocaleDraft,
                       QWidget* parent)
    : InspectorForm(parent), editors_(editors), files_(files), details_(files, runStore, setName.toStdString()) {
    setObjectName("setDetails");
    setFont(TextStyles::callout());
    // The build calls set the order of the sections and must come before rebuild(), which writes
    // to the widgets they make. The draft can go in only once buildLocales() has made its field.
    buildSetSection();
    buildReviewSection();
    buildDevices();
    buildLocales();
    buildAppearances();
    buildFrames();
    addLocale_->setText(addLocaleDraft);
    new WindowWatch(
        state, files_, templates, runStore, editors, runs, [this] { rebuild(); }, this);
    rebuild();
}

SetDetails::~SetDetails() {
    // The rows are child widgets, destroyed by the base class after this class's members are gone.
    // They are retired here while details_ and the other members still exist.
    for (const auto& [key, row] : frameRows_.rows) row->retire();
}

void SetDetails::showSet(const QString& setName) {
    if (setName.toStdString() == details_.setName()) return;
    // Comes first, because the rows' showSet() and rebuild() below read the set's name from
    // details_.
    details_.setSetName(setName.toStdString());
    title_->setText(setName);
    title_->setToolTip(setName);
    addLocale_->clear();
    // A row being typed in goes with its draft, which is the other set's.
    std::erase_if(frameRows_.rows, [&](const std::pair<std::string, FrameEditorRow*>& entry) {
        FrameEditorRow* row = entry.second;
        if (!row->row().naming()) {
            // A kept row still has its old key. rebuild() then matches it by name or by place:
            // going from a set with frames Home and Search to one with Home and Detail, Home keeps
            // its row and Detail takes over Search's.
            row->showSet(editors_, files_, details_.setName());
            return false;
        }
        row->retire();
        frameRows_.layout->removeWidget(row);
        row->hide();
        row->deleteLater();
        return true;
    });
    // Without this, a set whose facts compare equal to the last ones would take the short way
    // through rebuild(), and the full redraw would be skipped.
    shown_.reset();
    rebuild();
}

std::vector<FrameEditorRow*> SetDetails::frameRows() const {
    std::vector<FrameEditorRow*> rows;
    for (const auto& [key, row] : frameRows_.rows) rows.push_back(row);
    return rows;
}

// ---- Building the parts once

void SetDetails::buildSetSection() {
    QWidget* section = setdetailsview::group("setSection");
    auto* layout = static_cast<QVBoxLayout*>(section->layout());
    title_ = setdetailsview::heading(setdetailsview::text(details_.setName()), "setTitle");
    // Keeps a set name that looks like markup from being shown as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setToolTip(title_->text());
    layout->addWidget(title_);
    auto* form = new QFormLayout;
    form->setContentsMargins(8, 0, 0, 0);
    form->setHorizontalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    captures_ = new QLabel;
    captures_->setObjectName("setCaptures");
    form->addRow("Captures", captures_);
    profile_ = new ElidedComboBox;
    profile_->setObjectName("setProfile");
    profile_->setAccessibleName("Profile");
    form->addRow("Profile", profile_);
    layout->addLayout(form);
    setProblems_ = new ProblemLines;
    setProblems_->setObjectName("setProblems");
    layout->addWidget(setProblems_);
    addWidget(section);

    // activated is for the user's choice only, so rebuild() can set the index without writing a
    // profile back. Entry 0 is "None" and the profiles start at 1: entry 2 is profiles[1]. The
    // index is looked up in shown_, the facts the menu was filled from, and before the first full
    // redraw there are none.
    connect(profile_, &QComboBox::activated, this, [this](int chosen) {
        if (!shown_) return;
        if (chosen == 0)
            details_.chooseProfile(std::nullopt);
        else if (chosen > 0 && chosen <= static_cast<int>(shown_->profiles.size()))
            details_.chooseProfile(shown_->profiles[static_cast<std::size_t>(chosen - 1)]);
    });
}

void SetDetails::buildReviewSection() {
    QWidget* section = setdetailsview::group("reviewSection");
    auto* layout = static_cast<QVBoxLayout*>(section->layout());
    layout->addWidget(setdetailsview::heading("Release Review", "reviewTitle"));
    saveReference_ = new QPushButton("Save Release Reference\u2026");
    saveReference_->setObjectName("saveReleaseReference");
    compare_ = new QPushButton("Compare Release\u2026");
    compare_->setObjectName("compareRelease");
    // A line with a stretch for each button, so the buttons keep their own width and stay at the
    // leading edge.
    for (QPushButton* button : {saveReference_, compare_}) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(8, 0, 0, 0);
        line->addWidget(button);
        line->addStretch(1);
        layout->addLayout(line);
    }
    auto* note = new QLabel("Keep raw captures from one release to review beside the next.");
    note->setObjectName("reviewNote");
    note->setWordWrap(true);
    note->setFont(TextStyles::caption());
    note->setContentsMargins(8, 0, 0, 0);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    note->setPalette(palette);
    layout->addWidget(note);
    addWidget(section);

    connect(saveReference_, &QPushButton::clicked, this, [this] { details_.saveReleaseReference(); });
    connect(compare_, &QPushButton::clicked, this, [this] { details_.compareRelease(); });
}

void SetDetails::buildDevices() {
    auto* section = new InspectorSection("Devices");
    section->setObjectName("devicesSection");
    // The section starts without switches; showDevices() fills this layout through place(). The
    // problem lines are added after it and so stay below the rows.
    deviceSwitches_.layout = setdetailsview::addRows(section, "deviceSwitches");
    deviceProblems_ = setdetailsview::addProblems(section, "deviceProblems");
    addWidget(section);
}

void SetDetails::buildLocales() {
    auto* section = new InspectorSection("Locales");
    section->setObjectName("localesSection");
    localeRows_.layout = setdetailsview::addRows(section, "localeRows");
    auto* field = new QWidget;
    auto* line = new QHBoxLayout(field);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new QLabel("Add"));
    addLocale_ = new QLineEdit;
    addLocale_->setObjectName("addLocale");
    addLocale_->setPlaceholderText("de-DE");
    addLocale_->setAccessibleName("Add");
    InspectorFonts::raise(addLocale_);
    line->addWidget(addLocale_, 1);
    section->addWidget(field);
    localeProblems_ = setdetailsview::addProblems(section, "localeProblems");
    addWidget(section);
    // Only Return adds the locale; leaving the field keeps the typed text as a draft.
    connect(addLocale_, &QLineEdit::returnPressed, this, &SetDetails::addTypedLocale);
}

void SetDetails::buildAppearances() {
    auto* section = new InspectorSection("Appearances");
    section->setObjectName("appearancesSection");
    // The index ties three things together: the label, the entry of allAppearances, and
    // facts.appearances[i] in rebuild(). Their orders must agree, with the light one first.
    for (std::size_t i = 0; i < allAppearances.size(); ++i) {
        const veltrix::Appearance appearance = allAppearances[i];
        auto* toggle = new QCheckBox(i == 0 ? "Light" : "Dark");
        toggle->setObjectName(i == 0 ? "appearanceLight" : "appearanceDark");
        InspectorFonts::raise(toggle);
        // clicked, not toggled: setChecked() in rebuild() emits toggled as well, and would send
        // the project's own state back as an edit.
        connect(toggle, &QCheckBox::clicked, this,
                [this, appearance](bool on) { details_.switchAppearance(appearance, on); });
        appearanceSwitches_.push_back(toggle);
        section->addWidget(toggle);
    }
    appearanceProblems_ = setdetailsview::addProblems(section, "appearanceProblems");
    addWidget(section);
}

void SetDetails::buildFrames() {
    auto* section = new InspectorSection("Frames");
    section->setObjectName("framesSection");
    frameRows_.layout = setdetailsview::addRows(section, "frameRows");
    // Overrides the spacing of 2 that addRows() gives, for more room between frames than between
    // switches.
    frameRows_.layout->setSpacing(8);
    addFrame_ = new QPushButton("Add Frame");
    addFrame_->setObjectName("addFrame");
    addFrame_->setIcon(SymbolIcons::icon("plus", palette().color(QPalette::ButtonText)));
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(addFrame_);
    line->addStretch(1);
    section->addWidget(holder);
    frameProblems_ = setdetailsview::addProblems(section, "frameProblems");
    addWidget(section);
    connect(addFrame_, &QPushButton::clicked, this, [this] { details_.addFrame(); });
}

// ---- Showing the project

// Everything is handed on each time, equal or not: a row's commit changes its
// own model between rebuilds, and the setters skip what is unchanged.
void SetDetails::rebuild() {
    // Fetched afresh on every call. rebuilds_ counts the calls, redraws_ only those that go past
    // the comparison below.
    SetDetailsModel::Facts facts = details_.facts();
    ++rebuilds_;
    if (shown_ && facts == *shown_) {
        // Nothing the form shows changed but what the frame rows' own models hold.
        showFrames(facts);
        return;
    }
    ++redraws_;
    captures_->setText(QString::number(facts.captures));
    QStringList profiles{"None"};
    for (const std::string& name : facts.profiles) profiles << setdetailsview::text(name);
    setPickerEntries(profile_, profiles);
    // Set after the entries, since the index refers to the new list, where 0 is "None". With no
    // choice to show, -1 leaves the box without a selected entry.
    profile_->setCurrentIndex(facts.profileChoice.value_or(-1));
    // Two lists share these lines, the profile's sentences first. They are joined in a copy, so
    // facts stays as it was for the comparison at the next rebuild.
    setProblems_->setLines([&] {
        std::vector<std::string> lines = facts.problemsOf("profile");
        const auto& whole = facts.problemsOf("");
        lines.insert(lines.end(), whole.begin(), whole.end());
        return lines;
    }());
    saveReference_->setEnabled(facts.canReview);
    compare_->setEnabled(facts.canReview);

    showDevices(facts);
    deviceProblems_->setLines(facts.problemsOf("devices"));
    showLocales(facts);
    localeProblems_->setLines(facts.problemsOf("locales"));
    for (std::size_t i = 0; i < appearanceSwitches_.size(); ++i)
        appearanceSwitches_[i]->setChecked(facts.appearances[i].on);
    appearanceProblems_->setLines(facts.problemsOf("appearances"));
    showFrames(facts);
    addFrame_->setEnabled(facts.canAddFrame);
    frameProblems_->setLines(facts.problemsOf("frames"));
    // Last, because the move empties facts, which the steps above still read.
    shown_ = std::move(facts);
}

void SetDetails::showDevices(const SetDetailsModel::Facts& facts) {
    // The names are the keys as they are, without occurrenceKeys(), so place() relies on each
    // device name coming once.
    std::vector<std::string> slotNames;
    for (const auto& device : facts.devices) slotNames.push_back(device.name);
    setdetailsview::place(
        deviceSwitches_.layout, deviceSwitches_.rows, slotNames,
        [this](std::size_t) {
            auto* toggle = new ElidedCheckBox;
            toggle->setObjectName("deviceSwitch");
            InspectorFonts::raise(toggle);
            // The name is read from the switch at the click, not captured when it was made,
            // because place() can hand the widget to another device.
            connect(toggle, &QCheckBox::clicked, this,
                    [this, toggle](bool on) { details_.switchDevice(toggle->text().toStdString(), on); });
            return toggle;
        },
        [&](QCheckBox* toggle, std::size_t i) {
            toggle->setText(setdetailsview::text(facts.devices[i].name));
            toggle->setToolTip(toggle->text());
            toggle->setChecked(facts.devices[i].on);
        });
}

QWidget* SetDetails::makeLocaleRow() {
    auto* row = new QWidget;
    row->setObjectName("localeRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new ElidedLabel(Qt::ElideMiddle);
    label->setObjectName("localeName");
    label->setTextFormat(Qt::PlainText);
    label->setFont(InspectorFonts::monospaced());
    line->addWidget(label, 1);
    auto* remove = new QToolButton;
    remove->setObjectName("removeLocale");
    remove->setAutoRaise(true);
    remove->setIcon(SymbolIcons::icon("minus.circle", palette().color(QPalette::ButtonText)));
    line->addWidget(remove);
    // Reads the property when it runs, since showLocales() may have given this row another locale
    // by then. The button and the context menu share it.
    const auto removeIt = [this, row] { details_.removeLocale(row->property("shownLocale").toString().toStdString()); };
    connect(remove, &QToolButton::clicked, this, removeIt);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, removeIt](const QPoint& at) {
        auto* menu = new QMenu(row);
        menu->setObjectName("localeRowMenu");
        // popup() returns at once and the menu stays open, so it cannot live on the stack; it
        // deletes itself on closing, or goes with the row, its parent.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction("Remove " + row->property("shownLocale").toString(), this, removeIt);
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

void SetDetails::showLocales(const SetDetailsModel::Facts& facts) {
    const auto& locales = facts.set.locales;
    setdetailsview::place(
        localeRows_.layout, localeRows_.rows, setdetailsview::occurrenceKeys(locales),
        [this](std::size_t) { return makeLocaleRow(); },
        [&](QWidget* row, std::size_t i) {
            // Runs for reused rows too, so whatever shows or names the locale is set again here:
            // the property the remove action reads, the label and the button's texts.
            const QString locale = setdetailsview::text(locales[i]);
            // Not "locale": that is the widget's own QLocale.
            row->setProperty("shownLocale", locale);
            // Finds the parts by the object names makeLocaleRow() gives them; the two places must
            // use the same names.
            auto* name = row->findChild<QLabel*>("localeName");
            name->setText(locale);
            name->setToolTip(locale);
            auto* remove = row->findChild<QToolButton*>("removeLocale");
            remove->setToolTip("Remove " + locale);
            remove->setAccessibleName("Remove " + locale);
        });
}

void SetDetails::showFrames(const SetDetailsModel::Facts& facts) {
    const auto& frames = facts.set.frames;
    // The names make the keys, so a frame that moves takes its row along, and one renamed in place
    // keeps its row through the second pass of place().
    const std::vector<std::string> names = facts.set.frameNames();
    const int count = static_cast<int>(frames.size());
    setdetailsview::place(
        frameRows_.layout, frameRows_.rows, setdetailsview::occurrenceKeys(names),
        [&](std::size_t i) {
            return new FrameEditorRow(editors_, files_, details_.setName(), static_cast<int>(i), count, frames[i]);
        },
        [&](FrameEditorRow* row, std::size_t i) {
            // A row's index and the count can change though its frame does not: adding a third
            // frame changes the count for the first two. A new row comes through here as well, and
            // gets its flows and states only now.
            row->update(static_cast<int>(i), count, frames[i], facts.flows, facts.states);
        });
}

void SetDetails::addTypedLocale() {
    // The field is cleared only when addLocale() returns true; otherwise the text stays for the
    // user to correct.
    if (details_.addLocale(addLocale_->text().toStdString())) addLocale_->clear();
}

}  // namespace veltrix::ui
