/*
 * Percent-encodes three characters, "%" first so later escapes stay intact: "a/b%" becomes
 * "a%2Fb%25".
 */
#include "VeltrixUI/Support/SettingsKey.h"

namespace veltrix::ui::SettingsKey {

QString escaped(const QString& name) {
    QString key = name;
    key.replace('%', "%25").replace('/', "%2F").replace('\\', "%5C");
    return key;
}

}  // namespace veltrix::ui::SettingsKey
