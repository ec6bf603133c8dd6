/*
 * Builds the icon on first use from one PNG resource per listed size, then hands out copies of it.
 */
#include "VeltrixUI/Support/AppIcon.h"

#include <QString>

namespace veltrix::ui::AppIcon {

QIcon icon() {
    static const QIcon made = [] {
        QIcon icon;
        for (int size : sizes)
            icon.addFile(QStringLiteral(":/veltrix/app-icon/veltrix-%1.png").arg(size), QSize(size, size));
        return icon;
    }();
    return made;
}

}  // namespace veltrix::ui::AppIcon
