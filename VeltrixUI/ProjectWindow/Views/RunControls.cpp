/*
 * Draws the run controls: a button that acts on the run, a pill with its status line, and a
 * popover with details. Each view owns a RunControlsWatch, which folds the many signals of the
 * window, stores, run and recorder into one callback per turn of the event loop. The callback is
 * the view's refresh(), which derives everything shown afresh from the current state, so no view
 * keeps run state beyond its last drawing. Presses on the button and on Stop leave through
 * RunButton::press, and the results come back through the watch.
 */
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/FocusRing.h"
#include "VeltrixUI/Support/Views/Spinner.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

namespace {

// The pill's measuring and its painting both use these figures; a change to one side alone would
// cut the text or leave a gap.
constexpr int horizontalInset = 12;
constexpr int verticalInset = 4;
constexpr int indicatorSide = 16;
constexpr int indicatorGap = 8;
constexpr int lineGap = 2;
constexpr int barHeight = 3;
constexpr int partsGap = 4;

// Counts drawn in figures of one width, so "9 of 24" and "10 of 24" do not
// shift what follows: every digit takes the widest digit's advance.
int digitAdvance(const QFontMetrics& metrics) {
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}
// Adds up advances exactly as drawTabular() spends them, so the measured width is the drawn width;
// the two must change together.
int tabularWidth(const QFontMetrics& metrics, const QString& text) {
    const int digit = digitAdvance(metrics);
    int width = 0;
    for (const QChar c : text) width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}
// Centres each digit in the widest digit's cell: if that is 7 wide and "1" is 5, the "1" is drawn
// 1 to the right and the next character still starts 7 on.
void drawTabular(QPainter& painter, int x, int baseline, const QString& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int digit = digitAdvance(metrics);
    for (const QChar c : text) {
        const int advance = c.isDigit() ? digit : metrics.horizontalAdvance(c);
        const int offset = c.isDigit() ? (digit - metrics.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(x + offset, baseline, QString(c));
        x += advance;
    }
}

QFont bold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

QString capturingPrefix(const RunPill::Message&) { return QStringLiteral("Capturing "); }
QString capturingSuffix(const RunPill::Message& message) {
    return " on " + message.device.value_or(QString()) + " \u00B7";
}

// The message line as words.
QString wordsOf(const RunPill::Message& message) {
    // The capture's words are used only together with counts, as in paintEvent(): frame "Home",
    // device "Tablet" and counts "9 of 24" read "Capturing Home on Tablet · 9 of 24". Without
    // counts the plain text stands alone.
    QString words;
    if (message.frame) words = capturingPrefix(message) + *message.frame + capturingSuffix(message) + " ";
    if (message.counts) return words + *message.counts;
    return message.text;
}

// A translucent tint of the text colour over the toolbar, deeper under the pointer and when pressed.
QColor capsuleFill(const QPalette& palette, bool down, bool hovered) {
    // Starting from the text colour keeps the tint in contrast with the toolbar in light and dark
    // palettes alike. Pressed wins over hovered.
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(down ? 0.16f : hovered ? 0.11f : 0.07f);
    return fill;
}

}  // namespace

// ---- The watch

RunControlsWatch::RunControlsWatch(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                                   std::function<void()> changed, QObject* parent)
    : QObject(parent), state_(state), runStore_(runStore), runs_(runs), changed_(std::move(changed)) {
    // A single shot at zero delay: signals that arrive in one burst restart the same timer, so ten
    // of them cost one refresh.
    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, [this] {
        // Connections are renewed before the callback, so a run or recorder that has just appeared
        // is already watched when the view reads it.
        watchRunAndRecorder();
        changed_();
    });
    const auto later = [this] { due_.start(); };
    for (auto signal : {&FilesEvents::workingChanged, &FilesEvents::loadErrorChanged, &FilesEvents::folderGoneChanged})
        connect(&files.events(), signal, this, later);
    for (auto signal : {&RunsEvents::recorderChanged, &RunsEvents::isAnyRunActiveChanged})
        connect(&runStore.events(), signal, this, later);
    // Not the detail path: nothing here reads it, and each viewer step changes it,
    // where counting a wide set's results again would cost the step its frame.
    for (auto signal :
         {&WindowState::routeChanged, &WindowState::runLogShownChanged, &WindowState::sidebarVisibilityChanged})
        connect(&state, signal, this, later);
    // Makes the first connections without calling `changed_`; the owning view does its own first
    // refresh.
    watchRunAndRecorder();
}

// The run and the recorder can be replaced or absent while the window lives, so their connections
// are kept apart from the fixed ones above. Dropping the old set first matters: this runs on every
// due turn, and connections would otherwise pile up and keep a former run driving this view.
void RunControlsWatch::watchRunAndRecorder() {
    for (const auto& connection : passing_) disconnect(connection);
    passing_.clear();
    const auto later = [this] { due_.start(); };
    if (RunController* run = runs_.run())
        for (auto signal :
             {&RunController::isRunningChanged, &RunController::phaseChanged, &RunController::finishedCountChanged,
              &RunController::targetCountChanged, &RunController::currentCellChanged,
              &RunController::currentDeviceChanged, &RunController::currentActivityChanged,
              &RunController::runErrorChanged, &RunController::runProblemChanged,
              &RunController::recordsRevisionChanged, &RunController::standingChanged, &RunController::runLogChanged,
              &RunController::preflightChanged, &RunController::capturedElsewhereChanged})
            passing_.push_back(connect(run, signal, this, later));
    if (const auto& recorder = runStore_.recorder())
        for (auto signal : {&RecorderModel::phaseChanged, &RecorderModel::statusChanged})
            passing_.push_back(connect(recorder.get(), signal, this, later));
}

// ---- The button

RunButtonView::RunButtonView(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                             WindowCommands& commands, QWidget* parent)
    : QToolButton(parent), state_(state), runStore_(runStore), runs_(runs), commands_(commands) {
    // The style sheet below selects by this name; renaming it here alone would lose the accent
    // fill.
    setObjectName("runButton");
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);
    // The toolbar's prominent button: filled with the accent colour.
    const QColor accent = palette().color(QPalette::Highlight);
    // The alpha reaches the style sheet only through the HexArgb form of the name; the default
    // form would write an opaque colour.
    QColor faded = accent;
    faded.setAlphaF(0.45f);
    setStyleSheet(QString("QToolButton#runButton { background: %1; color: %2; border: none; border-radius: 6px;"
                          " padding: 3px 12px 3px 8px; }"
                          "QToolButton#runButton:pressed { background: %3; }"
                          "QToolButton#runButton:disabled { background: %4; color: %2; }")
                      .arg(accent.name(), palette().color(QPalette::HighlightedText).name(), accent.darker(115).name(),
                           faded.name(QColor::HexArgb)) +
                  FocusRing::styleRule("QToolButton#runButton", FocusRing::overAccent(palette()), "1px 10px 1px 6px"));
    // Tab can reach the button, but a click does not take the focus from the content.
    setFocusPolicy(Qt::TabFocus);
    // A press acts in the mode of the last drawing.
    connect(this, &QToolButton::clicked, this, [this] {
        RunButton::press(commands_, shown_.mode);
        // Shows the effect of the press at once instead of waiting for the watch's next turn.
        refresh();
    });
    // The watch is a child of the button, so it goes with it and its callback cannot outlive the
    // captured `this`.
    new RunControlsWatch(
        state, files, runStore, runs, [this] { refresh(); }, this);
    refresh();
}

void RunButtonView::refresh() {
    const RunButton next = RunButton::of(RunButton::facts(runStore_, runs_));
    // The empty text marks the first call, when the mode may equal the default in `shown_` and the
    // icon would otherwise never be set. Later the icon is built again only when the mode changes.
    const bool modeChanged = next.mode != shown_.mode || text().isEmpty();
    shown_ = next;
    setText(next.title);
    // The title and its symbol swap in place.
    if (modeChanged) setIcon(SymbolIcons::icon(next.symbol, palette().color(QPalette::HighlightedText)));
    setEnabled(next.enabled);
    setToolTip(next.help);
    setAccessibleName(next.title);
}

// ---- The popover

RunPopoverView::RunPopoverView(WindowState& state, FilesStore& files, RunsStore& runStore, RunRequests& runs,
                               WindowCommands& commands, QWidget* parent)
    : QFrame(parent, Qt::Popup), state_(state), runs_(runs), commands_(commands) {
    setObjectName("runPopover");
    // Closing also deletes the popover, so whoever opened it needs a pointer that notices.
    setAttribute(Qt::WA_DeleteOnClose);
    // A press on the pill that closes the popover is not also a click on it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(preferredWidth);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    // Each call adds the next row, so the order of the calls below is the order on screen. Plain
    // text keeps names with markup characters literal.
    const auto label = [&](const char* name) {
        auto* made = new QLabel;
        made->setObjectName(name);
        made->setTextFormat(Qt::PlainText);
        rows->addWidget(made);
        return made;
    };
    note_ = label("runPopoverNote");
    note_->setText("No run yet in this window");
    device_ = label("runPopoverDevice");
    device_->setFont(bold(device_->font()));
    frame_ = label("runPopoverFrame");
    activity_ = label("runPopoverActivity");
    for (QLabel* secondary : {note_, activity_}) {
        QPalette faint = secondary->palette();
        faint.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        secondary->setPalette(faint);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    log_ = new QPushButton(SymbolIcons::icon("text.alignleft", palette().color(QPalette::ButtonText)), "Show Log");
    log_->setObjectName("runPopoverLog");
    stop_ = new QPushButton(SymbolIcons::icon("stop.fill", palette().color(QPalette::ButtonText)), "Stop");
    stop_->setObjectName("runPopoverStop");
    buttons->addWidget(log_);
    buttons->addWidget(stop_);
    rows->addLayout(buttons);
    // Only flips the window's state; the button's title follows when the watch sees that state
    // change and refreshes.
    connect(log_, &QPushButton::clicked, this, [this] { state_.setRunLogShown(!state_.runLogShown()); });
    connect(stop_, &QPushButton::clicked, this, [this] { RunButton::press(commands_, RunButton::Mode::stop); });
    new RunControlsWatch(
        state, files, runStore, runs, [this] { refresh(); }, this);
    refresh();
}

void RunPopoverView::refresh() {
    RunController* run = runs_.run();
    // With the run gone there is nothing left to describe, and closing disposes of the popover
    // too.
    if (!run) {
        close();
        return;
    }
    const RunPopover rows = RunPopover::of(state_, *run);
    note_->setVisible(rows.noRunYet);
    // A row without text is hidden and not merely emptied, so the layout leaves no gap for it.
    const auto show = [](QLabel* label, const std::optional<QString>& text) {
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
    };
    show(device_, rows.device);
    show(frame_, rows.frame);
    show(activity_, rows.activity);
    log_->setText(rows.logTitle);
    log_->setEnabled(rows.logEnabled);
    stop_->setVisible(rows.showsStop);
    stop_->setEnabled(rows.stopEnabled);
    // Rows come and go, so the height is fitted again; the width stays fixed.
    adjustSize();
}

// ---- The pill

RunPillView::RunPillView(WindowState& state, FilesStore& files, RunsStore& runStore, CaptureShowing& captures,
                         RunRequests& runs, WindowCommands& commands, QWidget* parent)
    : QAbstractButton(parent),
      state_(state),
      files_(files),
      runStore_(runStore),
      captures_(captures),
      runs_(runs),
      commands_(commands),
      spinner_(new SpinnerView(indicatorSide, this)) {
    setObjectName("runPill");
    setFocusPolicy(Qt::TabFocus);
    // Makes the pill repaint when the pointer enters or leaves, which the fill in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    spinner_->hide();
    connect(this, &QAbstractButton::clicked, this, &RunPillView::togglePopover);
    new RunControlsWatch(
        state, files, runStore, runs, [this] { refresh(); }, this);
    refresh();
}

RunPillView::~RunPillView() {
    // The popover is a child and would go in the base destructor anyway; deleting it here ends it
    // while the pill's own members still exist.
    if (popover_) delete popover_.data();
}

void RunPillView::refresh() {
    std::optional<RunPill::Line> next;
    bool recording = false;
    // A recording in this window takes the pill over from whatever the run would say.
    if (RecorderModel* recorder = runs_.recordingHere()) {
        next = RunPill::recording(*recorder);
        recording = true;
    } else {
        next = RunPill::of(runs_, captures_, files_);
    }
    // Measured before `line_` is replaced, so the old and new widths can be compared below.
    const int before = naturalWidth();
    const bool changed = next != line_ || recording != recording_;
    line_ = std::move(next);
    recording_ = recording;
    // Nothing to show: no capsule, no popover. In a tool bar only the
    // widget's action shows or hides it.
    bool placed = false;
    if (auto* bar = qobject_cast<QToolBar*>(parentWidget()))
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == this) {
                action->setVisible(line_.has_value());
                placed = true;
            }
    if (!placed) setVisible(line_.has_value());
    // The popover describes a run, so it cannot stay open over an empty pill or a recording.
    if ((!line_ || recording_) && popover_) popover_->close();
    spinner_->setVisible(line_ && line_->indicator.kind == RunPill::Indicator::Kind::spinner);
    setAccessibleName(spokenText());
    if (changed) {
        // The toolbar is laid out again only when the width changes. From "10 of 24" to "11 of 24"
        // it stays, as digits share one width; from "9 of 24" to "10 of 24" it grows by a digit.
        if (naturalWidth() != before) updateGeometry();
        placeSpinner();
        update();
        if (isVisible()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Gives the whole line even where the drawn one is cut short.
QString RunPillView::spokenText() const { return line_ ? wordsOf(line_->message) : QString(); }

void RunPillView::togglePopover() {
    // hitButton() already turns the mouse away during a recording, but a key press can still click
    // the button, so the check is needed here too.
    if (!line_ || recording_) return;
    if (popover_) {
        popover_->close();
        return;
    }
    popover_ = new RunPopoverView(state_, files_, runStore_, runs_, commands_, this);
    // Anchored to the capsule: below it, centred on it, on the screen.
    const QPoint below = mapToGlobal(QPoint(width() / 2 - RunPopoverView::preferredWidth / 2, height() + 4));
    popover_->move(below);
    popover_->show();
}

// Must add up the same parts that paintEvent() draws, with the frame's name in bold and the counts
// in even figures. Zero means there is no line.
int RunPillView::naturalWidth() const {
    if (!line_) return 0;
    const QFontMetrics metrics = fontMetrics();
    const RunPill::Message& message = line_->message;
    int text = 0;
    if (message.frame)
        text += metrics.horizontalAdvance(capturingPrefix(message) + capturingSuffix(message)) +
                QFontMetrics(bold(font())).horizontalAdvance(*message.frame) + partsGap;
    text += message.counts ? tabularWidth(metrics, *message.counts) : metrics.horizontalAdvance(message.text);
    const bool indicator = line_->indicator.kind != RunPill::Indicator::Kind::none;
    // The final 2 makes up for QRect::right() being one short of the true edge. A text 100 wide
    // beside an indicator gives 24 + 24 + 100 + 2 = 150; painting then has 137 - 36 = 101 to fill.
    // Without the 2 it would have 99 and cut the text.
    return 2 * horizontalInset + (indicator ? indicatorSide + indicatorGap : 0) + text + 2;
}

QSize RunPillView::sizeHint() const {
    // Room for the progress bar is counted even when there is none, so the pill keeps its height
    // as progress comes and goes. A font 16 high gives 16 + 2 + 3 = 21, plus 8 of inset.
    const int content = fontMetrics().height() + lineGap + barHeight;
    return {std::clamp(naturalWidth(), narrowest, widest), std::max(lowest, content + 2 * verticalInset)};
}

// A crowded toolbar may squeeze the pill to this width; the text is then shortened to fit.
QSize RunPillView::minimumSizeHint() const { return {narrowest, sizeHint().height()}; }

bool RunPillView::hitButton(const QPoint& pos) const { return !recording_ && rect().contains(pos); }

QRect RunPillView::contentRect() const {
    return rect().adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
}

void RunPillView::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

// The spinner is a child widget and not painted, so it has to be moved by hand on each resize. It
// takes the same spot as the painted symbol, so nothing jumps when one replaces the other.
void RunPillView::placeSpinner() {
    const QRect content = contentRect();
    spinner_->move(content.left(), content.center().y() - indicatorSide / 2 + 1);
}

void RunPillView::paintEvent(QPaintEvent*) {
    if (!line_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the outline within the widget; a radius of half the
    // height makes the ends round.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // A recording cannot be clicked, so it shows neither press nor hover.
    painter.fillPath(shape, capsuleFill(palette(), isDown() && !recording_, underMouse() && !recording_));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(shape);
    }

    const QRect content = contentRect();
    int x = content.left();
    const RunPill::Indicator& indicator = line_->indicator;
    if (indicator.kind != RunPill::Indicator::Kind::none) {
        // A spinner draws itself as a child widget; here it only takes its place, and the text
        // starts after it just as with a symbol.
        if (indicator.kind == RunPill::Indicator::Kind::symbol) {
            const QIcon icon = SymbolIcons::icon(indicator.symbol, color(indicator.ink), indicatorSide);
            icon.paint(&painter, QRect(x, content.center().y() - indicatorSide / 2 + 1, indicatorSide, indicatorSide));
        }
        x += indicatorSide + indicatorGap;
    }

    const RunPill::Message& message = line_->message;
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    // Text and bar are centred as one block: in 22 of height, a line of 16 with its bar takes 21
    // and starts at the top, while a line alone starts 3 down.
    const int columnHeight = lineHeight + (message.progress ? lineGap + barHeight : 0);
    const int top = content.top() + (content.height() - columnHeight) / 2;
    const int baseline = top + metrics.ascent();
    const int right = content.right();
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(message.secondary ? color(PaletteColor::secondary) : ink);

    if (message.counts) {
        // The counts stay whole; the capture's words give way first.
        const int counts = tabularWidth(metrics, *message.counts);
        // Without a frame the counts start where the text would; with one they move behind the
        // words.
        int countsX = x;
        if (message.frame) {
            const QString prefix = capturingPrefix(message), suffix = capturingSuffix(message);
            const QFontMetrics strong(bold(font()));
            // What the words may take once the counts and the gap are set aside: of 200, with
            // counts of 60, that is 136. It stops at zero in a very narrow pill.
            const int room = std::max(0, right - x - counts - partsGap);
            const int plain = metrics.horizontalAdvance(prefix) + metrics.horizontalAdvance(suffix);
            if (plain + strong.horizontalAdvance(*message.frame) <= room) {
                painter.drawText(x, baseline, prefix);
                int at = x + metrics.horizontalAdvance(prefix);
                painter.setFont(bold(font()));
                painter.drawText(at, baseline, *message.frame);
                at += strong.horizontalAdvance(*message.frame);
                // The normal font must be back before the suffix and the counts: drawTabular()
                // measures with the painter's font, and the counts were sized in the normal one.
                painter.setFont(font());
                painter.drawText(at, baseline, suffix);
                countsX = at + metrics.horizontalAdvance(suffix) + partsGap;
            } else {
                // Words too long for the room are cut as one string in normal weight. With a room
                // of 136 the counts then start at most 140 along and their 60 still end within the
                // 200.
                const QString cut = metrics.elidedText(prefix + *message.frame + suffix, Qt::ElideRight, room);
                painter.drawText(x, baseline, cut);
                countsX = x + metrics.horizontalAdvance(cut) + partsGap;
            }
        }
        drawTabular(painter, countsX, baseline, *message.counts);
    } else if (recording_) {
        // The recording's counts keep their places too.
        drawTabular(painter, x, baseline, metrics.elidedText(message.text, Qt::ElideRight, right - x));
    } else {
        painter.drawText(x, baseline, metrics.elidedText(message.text, Qt::ElideRight, right - x));
    }

    if (message.progress) {
        const QRectF track(x, top + lineHeight + lineGap, right - x, barHeight);
        QColor groove = ink;
        groove.setAlphaF(0.12f);
        // The text's pen is still set and would outline the bar.
        painter.setPen(Qt::NoPen);
        painter.setBrush(groove);
        painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        const auto [value, total] = *message.progress;
        // A total of zero is divided as one, and the clamp keeps the bar inside its track. 9 of 24
        // gives 0.375, so 75 of a track 200 wide.
        const double share = std::clamp(double(value) / double(std::max(total, 1)), 0.0, 1.0);
        if (share > 0) {
            painter.setBrush(palette().color(QPalette::Highlight));
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share, barHeight),
                                    barHeight / 2.0, barHeight / 2.0);
        }
    }
}

}  // namespace veltrix::ui
