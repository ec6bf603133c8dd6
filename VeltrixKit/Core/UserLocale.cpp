/*
 * Reads the region from Qt's default locale on each call and pairs it with English, so locale, ICU
 * name and list agree.
 */
#include "VeltrixKit/Core/UserLocale.h"

#include <QStringList>

namespace veltrix {

namespace {

QLocale::Territory userRegion() {
    const QLocale::Territory region = QLocale().territory();
    // Without this, the ICU name would have no region code after "en_".
    return region == QLocale::AnyTerritory ? QLocale::UnitedStates : region;
}

}  // namespace

QLocale userLocale() { return QLocale(QLocale::English, userRegion()); }

std::string userFormatLocale() {
    // A de_DE default gives "en_DE@calendar=gregorian;numbers=latn".
    return "en_" + QLocale::territoryToCode(userRegion()).toStdString() + "@calendar=gregorian;numbers=latn";
}

std::string listedInUserLocale(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return userLocale().createSeparatedList(list).toStdString();
}

}  // namespace veltrix
