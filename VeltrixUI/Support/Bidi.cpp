/*
 * Wraps a name in isolate characters when one of its characters could affect the direction of the
 * text around it, and otherwise returns it unchanged. Both overloads share the same test.
 */
#include "VeltrixUI/Support/Bidi.h"

#include <algorithm>

namespace veltrix::ui::Bidi {
namespace {

// A letter or digit of a right-to-left script, or a control that changes direction.
bool turnsDirection(char32_t c) {
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: return false;
    }
}

bool needsIsolating(const QString& name) {
    // Whole code points are needed here: a letter beyond U+FFFF is two UTF-16 units, and neither
    // half has the letter's direction.
    const auto points = name.toUcs4();
    return std::any_of(points.begin(), points.end(), turnsDirection);
}

}  // namespace

std::string isolated(std::string_view name) {
    // In UTF-8 a byte below 0x80 is an ASCII character, and none of those is right-to-left, so
    // plain names skip the conversion to QString.
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !needsIsolating(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
        return std::string(name);
    return "\u2068" + std::string(name) + "\u2069";
}

QString isolated(const QString& name) {
    if (!needsIsolating(name)) return name;
    return QChar(0x2068) + name + QChar(0x2069);
}

}  // namespace veltrix::ui::Bidi
