/*
 * Builds the tabbed Settings window and keeps its size to what the selected pane asks for. The
 * constructor adds the panes, watches each one's events and restores the stored tab. From then on
 * a tab change writes the pane's key and goes through select(), while a layout request from the
 * shown pane goes straight to fit(). Both routes end in fit(), the one place that sets the size.
 */
#include "VeltrixUI/Settings/Views/SettingsWindow.h"

#include "VeltrixUI/Settings/ToolsModel.h"
#include "VeltrixUI/Settings/Views/SettingsPanes.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace veltrix::ui {

SettingsWindow::SettingsWindow(UserDefaults& defaults, std::string usageSuite, std::function<QWidget*()> updates,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), defaults_(defaults), tabs_(new QTabWidget) {
    setObjectName("settingsWindow");
    setWindowTitle("Settings");
    tabs_->setDocumentMode(true);
    const QColor ink = palette().color(QPalette::WindowText);
    tabs_->addTab(new GeneralPane(defaults, usageSuite), SymbolIcons::icon("gearshape", ink), "General");
    tabs_->addTab(new CapturePane(defaults), SymbolIcons::icon("square.grid.3x3.square", ink), "Capture");
    tabs_->addTab(new ToolsPane(ToolsModel::standard()), SymbolIcons::icon("hammer", ink), "Tools");
    if (updates) tabs_->addTab(updates(), SymbolIcons::icon("arrow.down.circle", ink), "Updates");
    // It carries no menu bar of its own; the window's own close keys still work.
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    // A pane whose rows grow after a check (the Tools pane) makes the window taller.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->widget(i)->installEventFilter(this);
    // The pane's enum value doubles as its tab index, so tabs have to be added in the enum's
    // order. With three tabs, a stored value of 3 is out of range and tab 0 opens instead.
    const int stored = static_cast<int>(AppSettings(defaults_).pane());
    select(stored < tabs_->count() ? stored : 0);
    // Connected last: adding the first tab already emits currentChanged, which would overwrite the
    // stored pane with tab 0.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        defaults_.set(AppSettings::paneKey, std::string(AppSettings::rawValue(static_cast<AppSettings::Pane>(index))));
        select(index);
    });
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // What a control inside does not take (a list's popup takes its own).
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    // A hidden pane that changes is passed over; select() fits the window when that pane is shown.
    if (event->type() == QEvent::LayoutRequest && watched == tabs_->currentWidget()) fit();
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::select(int index) {
    // Without the blocker, setCurrentIndex() would emit currentChanged, which writes the key and
    // calls back into this method.
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(index);
    // The stacked pages take their size hint from all panes, hidden ones too. An ignored vertical
    // policy takes a hidden pane out of the height, so a tall one doesn't hold the window open.
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                        i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    fit();
}

void SettingsWindow::fit() {
    QWidget* pane = tabs_->currentWidget();
    if (!pane) return;
    setFixedWidth(640);
    // A tab bar of 30 and a pane asking for 300 make 30 + 300 + 4 = 334.
    const int height = tabs_->tabBar()->sizeHint().height() + pane->sizeHint().height() + 4;
    if (height != this->height()) setFixedHeight(height);
}

}  // namespace veltrix::ui
