#pragma once
// A name made safe as one QSettings key: no slash starts a group, no
// backslash escapes.

#include <QString>

namespace veltrix::ui::SettingsKey {

QString escaped(const QString& name);

}  // namespace veltrix::ui::SettingsKey
