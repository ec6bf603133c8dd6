#pragma once
// One trim loop for typed text; each caller names the characters its field
// means as padding, as those differ (a unit's marks, a folder name's dots).

#include <QString>

namespace veltrix::ui {

// `text` without the characters at either end for which `trims` holds.
template <class Trims>
QString trimmedWhere(const QString& text, Trims trims) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trims(text[start])) ++start;
    while (end > start && trims(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace veltrix::ui
