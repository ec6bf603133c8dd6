/*
 * Builds the read-only forms for an export folder and for a device slot. A refill clears the form
 * and runs the fill function given at construction, which asks a rows type for plain text and
 * turns that into labelled sections; optional values that are absent get no row. Signals from the
 * window state, the stores and the application lead to that same refill, so widgets are replaced
 * rather than updated, and a pointer to one must not be kept across a refill. The state, browsing
 * and store objects are captured by reference and must outlive the last refill.
 */
#include "VeltrixUI/Exports/Views/ExportInspectors.h"

#include "VeltrixUI/Exports/DeviceRows.h"
#include "VeltrixUI/Exports/ExportFolderRows.h"
#include "VeltrixUI/Inspector/Views/InspectorForm.h"
#include "VeltrixUI/Inspector/Views/InspectorSection.h"
#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/ExportBrowsing.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

// The value takes the width the title leaves over, and the title stays level with the first line
// when the value has several. The value is named after its row, replacing any name it had: the row
// "exportSize" holds "exportSizeValue".
QWidget* labelled(const QString& label, QWidget* value, const QString& objectName) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label);
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    title->setPalette(secondary);
    line->addWidget(title, 0, Qt::AlignTop);
    line->addWidget(value, 1);
    value->setObjectName(objectName + "Value");
    return row;
}

// Puts plain text in a label cut in the middle, so that both ends of a long value stay readable,
// and leaves the row and its names to the overload above.
QWidget* labelled(const QString& label, const std::string& value, const QString& objectName) {
    auto* text = new ElidedLabel(Qt::ElideMiddle);
    text->setText(QString::fromStdString(value));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return labelled(label, text, objectName);
}

QPushButton* finderButton(const std::string& path, const QString& objectName) {
    auto* button = new QPushButton("Show in Finder");
    button->setObjectName(objectName);
    // At its own width at the leading edge, as a form's button stands.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Captured by value, because the rows the path came from are gone by the time the button is
    // pressed. The button is also the connection's context, so the connection ends with it.
    const QString shown = QString::fromStdString(path);
    QObject::connect(button, &QPushButton::clicked, button, [shown] { Desktop::shared().reveal(shown); });
    return button;
}

}  // namespace

namespace {

void fillExportFolder(InspectorForm& form, const WindowState& state, const ExportBrowsing& browsing,
                      const std::string& name) {
    // The path, the selection and the folder name together decide which file is current; the rows
    // are then worked out from that file and from the folder as browsing has it.
    const auto rows = ExportFolderRows::of(ExportFolderRows::currentFile(state.path(), state.exportSelection(), name),
                                           name, browsing.exportFolder(name));
    // Without a current file the form starts at the folder section.
    if (rows.file) {
        auto* section = new InspectorSection(QString::fromStdString(rows.file->title));
        section->setObjectName("exportFileSection");
        section->addWidget(labelled("Locale", rows.file->locale, "exportLocale"));
        section->addWidget(labelled("Device", rows.file->device, "exportDevice"));
        if (rows.file->size) section->addWidget(labelled("Size", *rows.file->size, "exportSize"));
        section->addWidget(finderButton(rows.file->file.string(), "showFileInFinder"));
        form.addWidget(section);
    }
    auto* folder = new InspectorSection(QString::fromStdString(rows.title));
    folder->setObjectName("exportFolderSection");
    auto* path = new ElidedLabel(Qt::ElideMiddle);
    path->setMaximumLines(3);
    path->setText(QString::fromStdString(rows.folder));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // At the trailing edge, as every value of the form is.
    path->setAlignment(Qt::AlignRight | Qt::AlignTop);
    folder->addWidget(labelled("Folder", path, "exportFolderPath"));
    folder->addWidget(labelled("Layout", rows.layout, "exportLayout"));
    if (rows.revealsFolder) folder->addWidget(finderButton(rows.folder, "showFolderInFinder"));
    form.addWidget(folder);
}

void fillDevice(InspectorForm& form, const FilesStore& files, const std::string& name) {
    const auto& project = files.project();
    // An absent project is passed on as null; the title, simulator and size are still read from
    // the rows in that case.
    const auto rows = DeviceInspectorRows::of(project ? &*project : nullptr, name);
    auto* slot = new InspectorSection(QString::fromStdString(rows.title));
    slot->setObjectName("deviceSection");
    slot->addWidget(labelled("Simulator", rows.simulator, "deviceSimulator"));
    if (rows.udid) slot->addWidget(labelled("UDID", *rows.udid, "deviceUDID"));
    if (rows.runtime) slot->addWidget(labelled("Runtime", *rows.runtime, "deviceRuntime"));
    slot->addWidget(labelled("Size", rows.size, "deviceSize"));
    form.addWidget(slot);
    auto* used = new InspectorSection("Used By");
    used->setObjectName("deviceUsedBy");
    // An empty list still gets a line, so the section does not stand as a bare heading.
    if (rows.usedBy.empty()) {
        auto* none = new QLabel("No sets");
        QPalette secondary = none->palette();
        secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        none->setPalette(secondary);
        used->addWidget(none);
    }
    for (const auto& set : rows.usedBy) used->addWidget(new QLabel(QString::fromStdString(set)));
    form.addWidget(used);
}

}  // namespace

// Leaves the form empty: the derived constructors make the first refill themselves, after their
// connections stand.
RefilledInspector::RefilledInspector(Fill fill, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), form_(new InspectorForm) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form_);
}

// The fill functions only append, so without the clearing first each refill would add a second
// copy of the sections.
void RefilledInspector::refill() {
    form_->clear();
    fill_(*form_);
}

ExportFolderInspector::ExportFolderInspector(WindowState& state, ExportBrowsing& browsing, ExportsStore& exports,
                                             std::string name, QWidget* parent)
    : RefilledInspector(
          [&state, &browsing, name](InspectorForm& form) { fillExportFolder(form, state, browsing, name); }, parent) {
    setObjectName("exportFolderInspector");
    connect(&state, &WindowState::pathChanged, this, &ExportFolderInspector::refill);
    connect(&state, &WindowState::exportSelectionChanged, this, &ExportFolderInspector::refill);
    // What is on disk may have changed while another application was in front.
    connect(&exports.events(), &ExportsEvents::exportFoldersChanged, this, &ExportFolderInspector::refill);
    // Coming back to the front refills even when the store has announced nothing; the other
    // application states are ignored. The application outlives the inspector, so the connection
    // needs this as its context to end in time.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refill();
    });
    // The first fill, as the signals above cover only later changes.
    refill();
}

// The name is fixed at construction and looked up in the project again at each refill, so no
// pointer into the project is held between changes.
DeviceInspector::DeviceInspector(FilesStore& files, std::string name, QWidget* parent)
    : RefilledInspector([&files, name](InspectorForm& form) { fillDevice(form, files, name); }, parent) {
    setObjectName("deviceInspector");
    connect(&files.events(), &FilesEvents::workingChanged, this, &DeviceInspector::refill);
    refill();
}

}  // namespace veltrix::ui
