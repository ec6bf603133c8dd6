#include "VeltrixKit/Core/ManifestDates.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace veltrix::ManifestDates {

std::string format(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
}

std::optional<QDateTime> parse(std::string_view text) {
    // Strict on purpose: the system writes one form, and a date alone or a
    // local time must not slip in.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?Z$"));
    const QRegularExpressionMatch m = form.match(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

QDateTime decodeDate(const json::Value& value) {
    const std::string text = value.string();
    if (std::optional<QDateTime> date = parse(text)) return *date;
    value.fail(json::DecodingError::Kind::DataCorrupted,
               "\"" + text + "\" is not a date of the form 2026-01-13T09:41:00.000Z.");
}

json::Node encodeDate(const QDateTime& date) { return json::Node(format(date)); }

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

}  // namespace veltrix::ManifestDates
