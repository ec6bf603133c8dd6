#pragma once
// The Updates tab of the Settings window, over the application's updater.

#include <QWidget>

namespace veltrix {

class AppUpdater;

class UpdateSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit UpdateSettingsView(AppUpdater& updates, QWidget* parent = nullptr);
};

}  // namespace veltrix
