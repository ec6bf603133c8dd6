/*
 * Carries run attention out through widgets: announcements become accessibility alerts and
 * attention requests become window alerts, once `installPlatform` has put both in place.
 */
#include "VeltrixUI/RunControl/Views/RunAnnouncer.h"

#include "VeltrixUI/RunControl/RunAttention.h"

#include <QAccessible>
#include <QApplication>

namespace veltrix::ui {

RunAnnouncer::RunAnnouncer(QWidget* parent) : QLabel(parent) {
    setObjectName("runAnnouncer");
    hide();
}

void RunAnnouncer::announce(const QString& text) {
    setText(text);
    // Sent after the text is set, as a reader handling the alert asks the label for it.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void RunAnnouncer::installPlatform() {
    static RunAnnouncer* const announcer = new RunAnnouncer;
    RunAttention::Platform& platform = RunAttention::platform();
    platform.announce = [](const std::string& text) { announcer->announce(QString::fromStdString(text)); };
    platform.requestAttention = &RunAnnouncer::requestAttention;
}

void RunAnnouncer::requestAttention() {
    // Hidden windows, dialogs and popups are passed over.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window) QApplication::alert(window);
}

}  // namespace veltrix::ui
