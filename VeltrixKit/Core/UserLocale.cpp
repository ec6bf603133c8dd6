#include "VeltrixKit/Core/UserLocale.h"

#include <QStringList>

namespace veltrix {

QLocale userLocale() {
    const QLocale locale;
    if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

std::string listedInUserLocale(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return userLocale().createSeparatedList(list).toStdString();
}

}  // namespace veltrix
