/*
 * Draws a random QUuid and drops the braces Qt adds.
 */
#include "VeltrixKit/Core/FreshUUID.h"

#include <QUuid>

namespace veltrix {

std::string freshUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace veltrix
