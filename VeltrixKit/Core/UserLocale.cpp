#include "VeltrixKit/Core/UserLocale.h"

namespace veltrix {

QLocale userLocale() {
    const QLocale locale;
    if (locale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

}  // namespace veltrix
