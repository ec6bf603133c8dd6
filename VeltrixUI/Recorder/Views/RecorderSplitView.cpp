/*
 * Puts two widgets side by side and moves the second between no width and a remembered one. The
 * constructor reads that width from the settings, save writes it back after a drag, and
 * setMirrorShown aims for it, either at once or through an animation whose values go to setSizes.
 * The second pane starts hidden.
 */
#include "VeltrixUI/Recorder/Views/RecorderSplitView.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/SettingsKey.h"

#include <QSettings>

namespace veltrix::ui {

RecorderSplitView::RecorderSplitView(QWidget* steps, QWidget* mirror, const QString& autosaveName, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), key_(SettingsKey::escaped(autosaveName)) {
    setObjectName("recorderSplitView");
    setHandleWidth(1);
    addWidget(steps);
    addWidget(mirror);
    steps->setMinimumWidth(80);
    mirror->setMinimumWidth(160);
    setCollapsible(0, false);
    setCollapsible(1, true);
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    const QVariant saved = QSettings().value(key_);
    // A saved width below 160 is raised to it, so 90 reads as 160; so does text that is no number,
    // which toInt turns into 0.
    if (saved.isValid()) mirrorWidth_ = std::max(160, saved.toInt());
    setSizes({width(), 0});
    connect(this, &QSplitter::splitterMoved, this, &RecorderSplitView::save);
    animation_.setDuration(Motion::standard().milliseconds);
    animation_.setEasingCurve(Motion::standard().curve);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int mirror = value.toInt();
        setSizes({std::max(0, width() - mirror), mirror});
    });
}

RecorderSplitView::~RecorderSplitView() = default;

void RecorderSplitView::save() {
    // Widths met while the pane is hidden or moving are passing ones and must not replace the
    // remembered width.
    if (!shown_ || animation_.state() == QAbstractAnimation::Running) return;
    if (sizes().value(1) >= 160) {
        mirrorWidth_ = sizes().value(1);
        QSettings().setValue(key_, mirrorWidth_);
    }
}

void RecorderSplitView::setMirrorShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // Read before the running animation stops, so a toggle halfway turns back from where the pane
    // stands.
    const int from = sizes().value(1);
    // The steps keep 80 points where they can: at a width of 500 with 600 remembered, the target
    // is min(600, 420) = 420.
    const int to = shown ? std::min(mirrorWidth_, std::max(160, width() - 80)) : 0;
    widget(1)->setMinimumWidth(shown ? 160 : 0);
    if (ReduceMotion::isOn() || !isVisible()) {
        setSizes({std::max(0, width() - to), to});
        return;
    }
    animation_.stop();
    animation_.setStartValue(from);
    animation_.setEndValue(to);
    animation_.start();
}

}  // namespace veltrix::ui
