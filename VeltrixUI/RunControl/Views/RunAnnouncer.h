#pragma once
// Run attention's widget side: an announcement is the text of a label that is
// never shown, put out to assistive technology as an alert; the attention
// request marks the application's windows as wanting the user until one of
// them is active again.

#include <QLabel>

namespace veltrix::ui {

class RunAnnouncer : public QLabel {
    Q_OBJECT
public:
    explicit RunAnnouncer(QWidget* parent = nullptr);
    void announce(const QString& text);

    // Fills in RunAttention's platform with one announcer, kept for the process.
    static void installPlatform();
    static void requestAttention();
};

}  // namespace veltrix::ui
