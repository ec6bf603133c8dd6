#pragma once
// Inspector numbers that mean something else on screen: a fraction shown as
// a percentage, a factor with a times sign, an angle in degrees. Formatting
// uses the format's own locale; parsing forgives spaces, direction marks,
// the unit's sign and the user's choice of decimal separator.

#include "VeltrixKit/Core/UserLocale.h"

#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <optional>

namespace veltrix::ui {

class UnitFormat {
public:
    enum class Unit { percent, times, degrees };

    static QString rawValue(Unit unit);
    static std::optional<Unit> unitNamed(const QString& raw);
    // What follows a formatted number: " %", "×" or "°".
    static QString sign(Unit unit);

    // How typed text becomes a value; the digits play no part in it.
    struct Strategy {
        Unit unit = Unit::percent;
        QLocale locale;

        // No number for text that does not read as a finite one.
        std::optional<double> parse(const QString& text) const;

        QJsonObject encoded() const;
        static std::optional<Strategy> decoded(const QJsonObject& object);
        bool operator==(const Strategy&) const = default;
    };

    Unit unit = Unit::percent;
    int digits = 0;  // the most fraction digits shown; fewer than 0 counts as 0
    QLocale locale;

    UnitFormat(Unit unit, int digits, QLocale locale = userLocale()) : unit(unit), digits(digits), locale(locale) {}

    // Two digits and one, in the user's locale when first asked for.
    static const UnitFormat& times();
    static const UnitFormat& degrees();

    QString format(double value) const;
    Strategy parseStrategy() const { return {unit, locale}; }

    QJsonObject encoded() const;
    static std::optional<UnitFormat> decoded(const QJsonObject& object);
    bool operator==(const UnitFormat&) const = default;
};

}  // namespace veltrix::ui
