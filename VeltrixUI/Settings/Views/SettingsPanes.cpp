/*
 * Builds the General, Capture and Tools panes of the settings. The first two write to UserDefaults
 * when the user clicks, steps or finishes editing, and their follow methods copy the stored values
 * back into the controls whenever the defaults change. Qt's clicked and editingFinished don't fire
 * for values set from code, so this copying back doesn't cause another write. The Tools pane
 * instead owns a ToolsModel and redraws its rows from it. All three share a RunAttention, the one
 * passed in or the shared one, for permission and run state.
 */
#include "VeltrixUI/Settings/Views/SettingsPanes.h"

#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixPlatform/UsageSharing.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/Settings/CaptureSettings.h"
#include "VeltrixUI/Settings/PermissionRow.h"
#include "VeltrixUI/Settings/ToolsModel.h"
#include "VeltrixUI/Settings/Views/CheckRow.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/SystemApps.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/GroupedForm.h"
#include "VeltrixUI/Support/Views/Stepper.h"

#include <QButtonGroup>
#include <QLocale>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A switch whose title has an explanatory line beneath; writes on clicks only.
QCheckBox* addSwitch(FormSection* section, const QString& title, const QString& detail, const char* name) {
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setAccessibleName(title);
    section->addRow(title, detail, box);
    return box;
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 4) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The layout makes the holder the parent of these widgets, so deleting the holder deletes them
    // too.
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    return holder;
}

QWidget* lines(std::initializer_list<QWidget*> widgets) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return holder;
}

QLineEdit* numberField(const QString& name, int width, const char* objectName) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight);
    field->setAccessibleName(name);
    return field;
}

QString tilde(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home) return "~";
    // The slash in the test keeps a sibling folder out: with the home /home/me, /home/me/cache
    // becomes ~/cache, while /home/me2/cache stays as it is.
    if (path.startsWith(home + "/")) return "~" + path.mid(home.size());
    return path;
}

}  // namespace

// The defaults and the attention object are used by reference and must outlive the pane. A null
// attention selects the shared one.
GeneralPane::GeneralPane(UserDefaults& defaults, std::string usageSuite, RunAttention* attention, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      attention_(attention ? *attention : RunAttention::shared()),
      reopen_(new QPushButton("Reopen Projects")),
      welcome_(new QPushButton("Show Welcome")) {
    auto* form = new GroupedForm(this);
    addLaunchRows(form->addSection());
    addRunRows(form->addSection());

    auto* usage = form->addSection();
    auto* share = addSwitch(usage, qs(UsageSharingCopy::title), qs(UsageSharingCopy::detail), "shareBasicUsage");
    share->setChecked(UsageSharing(usageSuite).isOn());
    // This switch has a store of its own, opened by suite name on each click, so it isn't among
    // the controls that follow refreshes.
    connect(share, &QCheckBox::clicked, this, [usageSuite](bool on) { UsageSharing(usageSuite).set(on); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    // Needs the rows built above: follow writes to the segments, the notification switch and the
    // badge switch.
    follow();
    connect(&defaults_, &UserDefaults::changed, this, &GeneralPane::follow);
}

// At launch: reopen the projects or show the welcome window, as two segments.
void GeneralPane::addLaunchRows(FormSection* launch) {
    // A button group is exclusive by default, so checking one segment unchecks the other, and a
    // click on the checked one leaves it checked.
    auto* group = new QButtonGroup(this);
    for (QPushButton* segment : {reopen_, welcome_}) {
        segment->setCheckable(true);
        group->addButton(segment);
    }
    // The style sheet below picks the rounded outer corners by these two names; renaming one here
    // alone would leave its segment square.
    reopen_->setObjectName("atLaunchReopen");
    welcome_->setObjectName("atLaunchWelcome");
    // A segmented control: the chosen segment in the accent, in both appearances.
    const QString segments =
        "QPushButton { padding: 3px 12px; border: 1px solid rgba(128, 128, 128, 140); background: palette(button); }"
        "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }"
        "QPushButton#atLaunchReopen { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }"
        "QPushButton#atLaunchWelcome { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }";
    reopen_->setStyleSheet(segments);
    welcome_->setStyleSheet(segments);
    launch->addRow("At launch", {}, row({reopen_, welcome_}, 0));
    // Connected to clicked, not toggled: follow checks the segments from code, and toggled would
    // write that back to the defaults.
    connect(reopen_, &QPushButton::clicked, this, [this] {
        defaults_.set(AppSettings::atLaunchKey,
                      std::string(AppSettings::rawValue(AppSettings::AtLaunch::reopenProjects)));
    });
    connect(welcome_, &QPushButton::clicked, this, [this] {
        defaults_.set(AppSettings::atLaunchKey, std::string(AppSettings::rawValue(AppSettings::AtLaunch::showWelcome)));
    });
}

// A run's end: the notification, its permission and the launcher's badge.
void GeneralPane::addRunRows(FormSection* runs) {
    notify_ = addSwitch(runs, "Notify when a run finishes", {}, "notifyWhenRunsFinish");
    // Until the permission is read, the row shows that it is still reading.
    permissionBusy_ = new QProgressBar;
    permissionBusy_->setObjectName("permissionProgress");
    permissionBusy_->setRange(0, 0);
    permissionBusy_->setTextVisible(false);
    permissionBusy_->setFixedSize(24, 6);
    // The cast relies on secondaryLabel building a QLabel; it is not checked at run time.
    permissionText_ = static_cast<QLabel*>(secondaryLabel({}));
    permissionText_->setObjectName("permissionText");
    // One line: the row has the room, and a wrapped state reads as two.
    permissionText_->setWordWrap(false);
    allow_ = new QPushButton("Allow\u2026");
    allow_->setObjectName("allowNotifications");
    openSettings_ = new QPushButton("Open System Settings");
    openSettings_->setObjectName("openNotificationSettings");
    permissionHelp_ = static_cast<QLabel*>(secondaryLabel({}));
    permissionHelp_->setObjectName("permissionHelp");
    // One line, as the state above it: the row has the room.
    permissionHelp_->setWordWrap(false);
    runs->addRow("Notifications", {},
                 lines({row({permissionBusy_, permissionText_, allow_, openSettings_}, 8), permissionHelp_}));
    // Shows the permission as known now; the connection below takes care of later changes.
    showPermission();
    connect(&attention_, &RunAttention::permissionChanged, this, &GeneralPane::showPermission);
    connect(allow_, &QPushButton::clicked, this, [this] {
        attention_.answerOffer();
        attention_.turnOnNotifications();
    });
    // A permission changed in the desktop's settings shows when the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden pane skips this, as showEvent refreshes the permission when it comes into view.
        if (state == Qt::ApplicationActive && isVisible()) attention_.refreshPermission();
    });
    connect(openSettings_, &QPushButton::clicked, this, [this] {
        const auto command = SystemApps::notificationSettingsCommand();
        // Leaves when there is nothing to start or the start succeeded, so the lines below handle
        // just a failed start.
        if (!command || SystemApps::start(*command)) return;
        // A program that is gone, or does not start, says so instead of doing nothing.
        permissionHelp_->setText(PermissionRow::notStarted(QFileInfo(command->program).fileName()));
        permissionHelp_->show();
    });
    // The count shows on the application's icon in the desktop's launcher; there is no Dock here.
    badge_ = addSwitch(runs, "Show unreviewed failures on the launcher icon", {}, "showDockBadge");
    connect(notify_, &QCheckBox::clicked, this, [this](bool on) {
        // Stored before settingsChanged is called, so a reader of the defaults in that call finds
        // the new value.
        defaults_.set(AppSettings::notifyKey, on);
        attention_.settingsChanged();
    });
    connect(badge_, &QCheckBox::clicked, this, [this](bool on) {
        defaults_.set(AppSettings::dockBadgeKey, on);
        attention_.settingsChanged();
    });
}

void GeneralPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The permission may have changed while the pane was hidden, so it is read again on each show.
    attention_.refreshPermission();
}

// Sets the text and visibility of the whole row from one PermissionRow, so nothing of the former
// state lingers, a failed-start line included. A denied permission, for example, shows the
// settings button and no help when a settings command exists, and the help line without a button
// when none does.
void GeneralPane::showPermission() {
    const PermissionRow shown =
        PermissionRow::of(attention_.permission(), SystemApps::notificationSettingsCommand().has_value());
    permissionBusy_->setVisible(shown.busy);
    permissionText_->setText(shown.text);
    permissionText_->setVisible(!shown.text.isEmpty());
    allow_->setVisible(shown.button == PermissionRow::Button::allow);
    openSettings_->setVisible(shown.button == PermissionRow::Button::openSettings);
    permissionHelp_->setText(shown.help);
    permissionHelp_->setVisible(!shown.help.isEmpty());
}

void GeneralPane::follow() {
    const AppSettings settings(defaults_);
    const bool welcome = settings.atLaunch() == AppSettings::AtLaunch::showWelcome;
    // An exclusive group ignores unchecking its checked button, so when the choice moves to
    // welcome this line has no effect and the next one flips both. In the other direction this
    // line does it.
    reopen_->setChecked(!welcome);
    welcome_->setChecked(welcome);
    notify_->setChecked(settings.notifiesWhenRunsFinish());
    badge_->setChecked(settings.showsDockBadge());
}

CapturePane::CapturePane(UserDefaults& defaults, RunAttention* attention, QWidget* parent)
    : QWidget(parent), defaults_(defaults), attention_(attention ? *attention : RunAttention::shared()) {
    auto* form = new GroupedForm(this);
    auto* switches = form->addSection();
    booted_ = addSwitch(switches, "Keep simulators booted after a run",
                        "Leaves devices ready for another run. Uses more memory.", "keepSimulatorsBooted");
    awake_ = addSwitch(switches, "Keep the Mac awake during a run", "Prevent sleep until the capture run finishes.",
                       "keepMacAwake");
    connect(booted_, &QCheckBox::clicked, this, [this](bool on) { defaults_.set(AppSettings::keepBootedKey, on); });
    connect(awake_, &QCheckBox::clicked, this, [this](bool on) {
        // Keeping awake is also announced to RunAttention; the booted switch above is just stored.
        defaults_.set(AppSettings::keepAwakeKey, on);
        attention_.settingsChanged();
    });

    auto* settle = form->addSection("Wait for a still screen",
                                    "Defaults for new projects. Existing projects keep their own settings.");
    timeout_ = numberField("Timeout", 56, "settleTimeout");
    // These limits go to the stepper alone. A typed 500 is stored as 500, since correctedTimeout
    // sets no upper limit.
    timeoutStepper_ = new Stepper(1, 300, 1);
    timeoutStepper_->setAccessibleName("Timeout");
    auto* unit = secondaryLabel("s");
    settle->addRow("Timeout", "Maximum time to wait for the screen to stop changing.",
                   row({timeout_, unit, timeoutStepper_}));
    frames_ = numberField("Stable frames", 56, "settleStableFrames");
    framesStepper_ = new Stepper(1, 20, 1);
    framesStepper_->setAccessibleName("Stable frames");
    settle->addRow("Stable frames", "How many checks in a row must show a still screen.",
                   row({frames_, framesStepper_}));
    threshold_ = numberField("Threshold", 72, "settleThreshold");
    settle->addRow("Threshold", "How much of the image may change between checks. Lower is stricter.",
                   row({threshold_, secondaryLabel("%")}));

    // editingFinished comes on Return and again when the field loses focus. The commit methods
    // check the field's modified flag, so the second signal writes nothing.
    connect(timeout_, &QLineEdit::editingFinished, this, &CapturePane::commitTimeout);
    connect(frames_, &QLineEdit::editingFinished, this, &CapturePane::commitFrames);
    connect(threshold_, &QLineEdit::editingFinished, this, &CapturePane::commitThreshold);
    connect(timeoutStepper_, &Stepper::stepped, this, [this](double value) {
        defaults_.set(AppSettings::settleTimeoutKey, CaptureSettings::correctedTimeout(value));
    });
    // Frames are stored as a double, like the other two settle values, because follow reads them
    // back with number().
    connect(framesStepper_, &Stepper::stepped, this, [this](double value) {
        defaults_.set(AppSettings::settleFramesKey,
                      static_cast<double>(CaptureSettings::correctedStableFrames(static_cast<int>(value))));
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    follow();
    connect(&defaults_, &UserDefaults::changed, this, &CapturePane::follow);
}

// Text that is no number becomes 0, which correctedTimeout turns into 15, the same as for "-3". A
// typed 2.5 is stored as it is.
void CapturePane::commitTimeout() {
    if (!timeout_->isModified()) return;
    // Cleared before the write: a change signal from the defaults runs follow, which leaves
    // modified fields alone.
    timeout_->setModified(false);
    const auto typed = CaptureSettings::parseNumber(timeout_->text());
    defaults_.set(AppSettings::settleTimeoutKey, CaptureSettings::correctedTimeout(typed.value_or(0)));
    // Called directly so that the field is rewritten even if the stored value stays the same:
    // "15.0" typed over 15 goes back to "15".
    follow();
}

void CapturePane::commitFrames() {
    if (!frames_->isModified()) return;
    frames_->setModified(false);
    const auto typed = CaptureSettings::parseNumber(frames_->text());
    // Converting a double beyond the range of int is undefined, so the value is first limited to a
    // billion either way. The cast drops the fraction: 2.9 gives 2, while 0.4 gives 0, which the
    // correction raises to 1. Infinity and unreadable text also end as 1.
    const int frames = typed && std::isfinite(*typed) ? static_cast<int>(std::clamp(*typed, -1e9, 1e9)) : 0;
    defaults_.set(AppSettings::settleFramesKey, static_cast<double>(CaptureSettings::correctedStableFrames(frames)));
    follow();
}

void CapturePane::commitThreshold() {
    if (!threshold_->isModified()) return;
    threshold_->setModified(false);
    const auto typed = CaptureSettings::parsePercent(threshold_->text());
    // Unreadable text is passed on as NaN, not as 0, because 0 is a valid threshold and would be
    // kept; NaN becomes 0.0002. A typed 0.05 is stored as 0.0005, and 250 becomes 2.5 and is
    // limited to 1.
    defaults_.set(AppSettings::settleThresholdKey, CaptureSettings::correctedThreshold(typed.value_or(std::nan(""))));
    follow();
}

void CapturePane::follow() {
    const AppSettings settings(defaults_);
    booted_->setChecked(settings.keepsSimulatorsBooted());
    awake_->setChecked(settings.keepsMacAwake());
    // What the user typed stays as stored: read the stored value, not the new project's.
    const double timeout =
        defaults_.number(AppSettings::settleTimeoutKey).value_or(settings.newProjectSettle().timeout);
    const double frames =
        defaults_.number(AppSettings::settleFramesKey).value_or(settings.newProjectSettle().stableFrames);
    const double threshold =
        defaults_.number(AppSettings::settleThresholdKey).value_or(settings.newProjectSettle().threshold);
    // A modified field holds typing that is not committed yet. Without this test, a click on a
    // switch above would change the defaults and wipe a half-typed number.
    if (!timeout_->isModified()) timeout_->setText(CaptureSettings::timeoutText(timeout));
    if (!frames_->isModified()) frames_->setText(CaptureSettings::framesText(static_cast<int>(frames)));
    if (!threshold_->isModified()) threshold_->setText(CaptureSettings::thresholdText(threshold));
    // The steppers take the stored values even while a field keeps its uncommitted text.
    timeoutStepper_->setValue(timeout);
    framesStepper_->setValue(frames);
}

ToolsPane::ToolsPane(std::unique_ptr<ToolsModel> model, RunAttention* attention, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      attention_(attention ? *attention : RunAttention::shared()),
      xcodeRow_(new CheckRow),
      readerRow_(new CheckRow),
      cacheRow_(new CheckRow) {
    xcodeRow_->setObjectName("xcodeRow");
    readerRow_->setObjectName("readerRow");
    cacheRow_->setObjectName("cacheRow");
    auto* form = new GroupedForm(this);
    auto* section = form->addSection();
    for (QWidget* line : {xcodeRow_, readerRow_, cacheRow_}) section->addWide(line);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    // Each of these signals redraws the whole pane, so one check can run follow several times in a
    // row.
    for (auto signal : {&ToolsModel::xcodeChanged, &ToolsModel::readerChanged, &ToolsModel::cacheBytesChanged,
                        &ToolsModel::checkedChanged, &ToolsModel::clearErrorChanged})
        connect(model_.get(), signal, this, &ToolsPane::follow);
    // A run may build the library, and uses it while it goes.
    connect(&attention_, &RunAttention::runsGoingChanged, this, [this] {
        // The size may come out unchanged, yet the Clear button also depends on whether runs are
        // going, which the model doesn't report. Hence the direct follow.
        model_->measureCache();
        follow();
    });
    connect(&attention_, &RunAttention::runsEndedChanged, model_.get(), &ToolsModel::measureCache);
    follow();
}

// Defined here, where ToolsModel is a complete type, as the unique_ptr needs that to delete it.
ToolsPane::~ToolsPane() = default;

void ToolsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model keeps its results and its checked flag between checks, so a later show refreshes
    // the rows without going back to "Checking…".
    model_->check();
}

// Rebuilds the three rows with new widgets from the model's state. Buttons and labels don't
// survive a redraw, so what must last, such as copied_ and xcodeFailure_, is kept in the pane.
void ToolsPane::follow() {
    auto* xcode = static_cast<CheckRow*>(xcodeRow_);
    const auto& check = model_->xcode();
    const QString select = qs(SetupChecker::selectXcodeCommand);
    if (!check) {
        xcode->set(CheckRow::Glyph::checking, {}, "Xcode", secondaryLabel("Checking…"), nullptr);
    } else if (check->result == SetupCheck::Result::passed) {
        xcode->set(CheckRow::Glyph::passed, {}, QString::fromStdString(check->title()),
                   lines({secondaryLabel(QString::fromStdString(check->detail()), true, true),
                          secondaryLabel("To use another: " + select, false, true)}),
                   nullptr);
    } else {
        auto* get = new QPushButton("Get Xcode");
        get->setObjectName("getXcode");
        connect(get, &QPushButton::clicked, this, [this] {
            xcodeFailure_ = SystemApps::openXcodeDownload();
            // This redraw replaces the very button whose click is being handled; it works because
            // CheckRow deletes old widgets later, not at once.
            if (xcodeFailure_) follow();
        });
        QWidget* detail = secondaryLabel(select, true, true);
        // No browser opened the page: the row says so, and where to go.
        if (xcodeFailure_) {
            QWidget* failure = secondaryLabel(*xcodeFailure_, false, true);
            failure->setObjectName("getXcodeFailure");
            detail = lines({detail, failure});
        }
        xcode->set(CheckRow::Glyph::failed, {}, QString::fromStdString(check->title()), detail, get);
    }

    auto* reader = static_cast<CheckRow*>(readerRow_);
    // An empty reader alone can't tell "not looked yet" from "not found", so the checked flag
    // decides first.
    if (!model_->checked()) {
        reader->set(CheckRow::Glyph::checking, {}, "AXe", secondaryLabel("Checking…"), nullptr);
    } else if (!model_->reader()) {
        auto* copy = new QPushButton(SymbolIcons::icon("doc.on.doc", palette().color(QPalette::ButtonText)),
                                     copied_ ? "Copied" : "Copy");
        copy->setObjectName("copyInstall");
        connect(copy, &QPushButton::clicked, this, [this, copy] {
            Desktop::shared().copyText(qs(SetupChecker::installReaderCommand));
            copied_ = true;
            // Changes the label in place, without a redraw; copied_ keeps the wording for buttons
            // built later.
            copy->setText("Copied");
        });
        reader->set(CheckRow::Glyph::failed, {}, "AXe not found",
                    lines({secondaryLabel("Needed for Wait For and Tap steps."),
                           secondaryLabel(qs(SetupChecker::installReaderCommand), true, true)}),
                    copy);
    } else {
        const auto& found = *model_->reader();
        auto* path = static_cast<QLabel*>(secondaryLabel({}, true, true));
        // The label is created empty first because its own font decides how much of the path fits
        // into 520 pixels. The tooltip keeps the full path.
        path->setText(path->fontMetrics().elidedText(tilde(QString::fromStdString(found.path)), Qt::ElideMiddle, 520));
        path->setToolTip(QString::fromStdString(found.path));
        reader->set(CheckRow::Glyph::passed, {},
                    found.version ? "AXe " + QString::fromStdString(*found.version) : QString("AXe"), path, nullptr);
    }

    auto* cache = static_cast<CheckRow*>(cacheRow_);
    QString size = "Checking…";
    // Three cases: not measured yet, measured as 0, and a size in decimal units with the folder.
    // In an English locale 12,345,678 bytes read as "12.3 MB in" and the path.
    if (const auto bytes = model_->cacheBytes()) {
        size = *bytes == 0 ? QString("Not built yet")
                           : userLocale().formattedDataSize(*bytes, 1, QLocale::DataSizeSIFormat) + " in " +
                                 tilde(QString::fromStdString(model_->cache().string()));
    }
    QWidget* detail = secondaryLabel("Built with your Xcode on first use · " + size);
    detail->setObjectName("cacheSize");
    if (const auto& error = model_->clearError()) {
        auto* failure = new QLabel(*error);
        QPalette palette = failure->palette();
        palette.setColor(QPalette::WindowText, color(PaletteColor::statusFailed));
        failure->setPalette(palette);
        detail = lines({detail, failure});
    }
    auto* clear = new QPushButton("Clear");
    clear->setObjectName("clearCache");
    // A size not measured yet counts as 0, so the button stays off until there is something to
    // remove and no run is going.
    clear->setEnabled(model_->cacheBytes().value_or(0) > 0 && !attention_.runsGoing());
    if (attention_.runsGoing()) clear->setToolTip("A run is using it");
    connect(clear, &QPushButton::clicked, this, [this] { model_->clearCache(); });
    cache->set(CheckRow::Glyph::neutral, "shippingbox", "App clock library", detail, clear);
}

}  // namespace veltrix::ui
