/*
 * Writes numbers with their unit and reads typed ones back, with percentages held as fractions on
 * the inside and multiplied by 100 on the outside. Parsing has two routes: simple text with at
 * most one separator is read the same in every locale, and the rest goes to the format's own
 * locale. Formats and strategies also go to JSON and back, where decoding gives none for an
 * unknown unit, a locale that is no string or, for formats, digits that are not whole.
 */
#include "VeltrixUI/Inspector/UnitFormat.h"

#include "VeltrixUI/Values/TrimmedWhere.h"

#include <QJsonValue>

#include <cmath>

namespace veltrix::ui {
namespace unit_format_detail {

bool isTrimmed(QChar c) {
    // The white-space set without line breaks, and the marks a keyboard
    // or a copied number brings along.
    return c == u'\t' || c.category() == QChar::Separator_Space || c == QChar(0x00A0) || c == QChar(0x202F) ||
           c == QChar(0x200F) || c == QChar(0x061C);
}

QString trimmed(const QString& text) { return trimmedWhere(text, isTrimmed); }

bool isStrictCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'+'; }

// An optional leading sign, then digits with at most one point among or
// around them ("5." and ".5" count); at least one digit.
std::optional<double> strictNumber(QString text) {
    // The C locale used below takes only a point as decimal separator, so "1,5" is read as 1.5.
    text.replace(u',', u'.');
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
    int digitsSeen = 0;
    bool pointSeen = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c >= u'0' && c <= u'9')
            ++digitsSeen;
        else if (c == u'.' && !pointSeen)
            pointSeen = true;
        else
            return std::nullopt;
    }
    // Turns away empty text, a lone sign and a lone point.
    if (digitsSeen == 0) return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok) return std::nullopt;
    return number;
}

double roundedToDigits(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

// Shared by both decoders: the caller passes a value with its other fields filled, and unit and
// locale are overwritten here.
template <class Value>
std::optional<Value> unitAndLocale(const QJsonObject& object, Value shape) {
    const auto unit = UnitFormat::unitNamed(object.value("unit").toString());
    const QJsonValue locale = object.value("locale");
    if (!unit || !locale.isString()) return std::nullopt;
    shape.unit = *unit;
    shape.locale = QLocale(locale.toString());
    return shape;
}

}  // namespace unit_format_detail

QString UnitFormat::rawValue(Unit unit) {
    switch (unit) {
    case Unit::percent: return QStringLiteral("percent");
    case Unit::times: return QStringLiteral("times");
    case Unit::degrees: return QStringLiteral("degrees");
    }
    return {};
}

std::optional<UnitFormat::Unit> UnitFormat::unitNamed(const QString& raw) {
    for (Unit unit : {Unit::percent, Unit::times, Unit::degrees})
        if (rawValue(unit) == raw) return unit;
    return std::nullopt;
}

QString UnitFormat::sign(Unit unit) {
    switch (unit) {
    case Unit::percent: return QStringLiteral(" %");
    case Unit::times: return QStringLiteral("\u00D7");
    case Unit::degrees: return QStringLiteral("\u00B0");
    }
    return {};
}

const UnitFormat& UnitFormat::times() {
    static const UnitFormat format(Unit::times, 2);
    return format;
}

const UnitFormat& UnitFormat::degrees() {
    static const UnitFormat format(Unit::degrees, 1);
    return format;
}

QString UnitFormat::format(double value) const {
    // A negative count would otherwise round to tens in the line below.
    const int kept = std::max(digits, 0);
    // Rounding first sends halves away from zero: 0.125 as a percentage without digits is 12.5,
    // then 13, and reads "13 %".
    double shown = unit_format_detail::roundedToDigits(unit == Unit::percent ? value * 100 : value, kept);
    if (shown == 0) shown = 0;  // minus zero is written as zero
    // Works on a copy, so the format's own locale keeps its number options.
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(shown, 'f', kept);
    const QString point = plain.decimalPoint();
    const QString zero = plain.zeroDigit();
    // Drops trailing zeros, then a point left bare: 1.50 becomes "1.5" and 2.00 becomes "2".
    // Without a decimal point nothing may be cut, or 100 would shrink to 1.
    if (kept > 0 && text.contains(point)) {
        while (text.endsWith(zero)) text.chop(zero.size());
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text + sign(unit);
}

std::optional<double> UnitFormat::Strategy::parse(const QString& text) const {
    QString rest = text;
    // The percent sign is written with a space before it but typed with or without one, so only
    // the bare sign is removed. This precedes the trimming, which then takes the space left
    // behind.
    rest.remove(UnitFormat::sign(unit).trimmed());
    rest = unit_format_detail::trimmed(rest);
    const qsizetype separators = rest.count(u'.') + rest.count(u',');
    // A single separator is taken as the decimal one, so "1.234" is 1.234 even where a point
    // groups thousands. "1.234,5" has two and goes to the locale, which in German reads 1234.5.
    const bool strict = separators <= 1 && std::all_of(rest.begin(), rest.end(), unit_format_detail::isStrictCharacter);
    std::optional<double> number;
    if (strict) {
        number = unit_format_detail::strictNumber(rest);
    } else {
        bool ok = false;
        const double read = locale.toDouble(rest, &ok);
        if (ok) number = read;
    }
    // The locale route can also yield infinity or no-number values, which are refused here.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Undoes the factor used in format(): "50 %" becomes 50 and then 0.5.
    return unit == Unit::percent ? *number / 100 : *number;
}

QJsonObject UnitFormat::Strategy::encoded() const { return {{"unit", rawValue(unit)}, {"locale", locale.name()}}; }

std::optional<UnitFormat::Strategy> UnitFormat::Strategy::decoded(const QJsonObject& object) {
    return unit_format_detail::unitAndLocale(object, Strategy{});
}

QJsonObject UnitFormat::encoded() const {
    return {{"unit", rawValue(unit)}, {"digits", digits}, {"locale", locale.name()}};
}

std::optional<UnitFormat> UnitFormat::decoded(const QJsonObject& object) {
    const QJsonValue digits = object.value("digits");
    // A missing count or one such as 2.5 is refused, not rounded.
    if (!digits.isDouble() || digits.toDouble() != std::floor(digits.toDouble())) return std::nullopt;
    // The percent given here is only a start value; the decoded unit replaces it.
    return unit_format_detail::unitAndLocale(object, UnitFormat(Unit::percent, digits.toInt()));
}

}  // namespace veltrix::ui
