#include "VeltrixKit/Core/TextOrder.h"

#include <QString>

namespace veltrix {

std::string composed(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

int compareText(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order.
    return composed(a).compare(composed(b));
}

}  // namespace veltrix
