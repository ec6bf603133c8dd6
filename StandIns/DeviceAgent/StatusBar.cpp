#include "StandIns/DeviceAgent/StatusBar.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// The overrides keep the raw texts the tool was given; a number arrives as
// text or as a JSON number depending on who wrote the file.
int intValue(const QJsonValue& value, int fallback, int low, int high) {
    bool ok = value.isDouble();
    int n = value.toInt(fallback);
    if (value.isString()) n = value.toString().trimmed().toInt(&ok);
    return ok ? std::clamp(n, low, high) : fallback;
}

QString stringValue(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble());
    return {};
}

QString shownTime(const QString& raw) {
    QDateTime moment = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(raw, Qt::ISODate);
    if (moment.isValid() && raw.contains(u'T')) return moment.toLocalTime().toString(QStringLiteral("H:mm"));
    return raw;
}

}  // namespace

StatusBarContent statusBarContent(const QJsonObject& overrides, const QDateTime& now) {
    StatusBarContent c;
    const QString time = stringValue(overrides.value(QStringLiteral("time")));
    c.time = time.isEmpty() ? now.toString(QStringLiteral("H:mm")) : shownTime(time);
    const QString cellularMode = stringValue(overrides.value(QStringLiteral("cellularMode")));
    c.cellular = cellularMode != QLatin1String("notSupported");
    c.cellularBars = intValue(overrides.value(QStringLiteral("cellularBars")), 4, 0, 4);
    if (cellularMode == QLatin1String("searching") || cellularMode == QLatin1String("failed")) c.cellularBars = 0;
    c.dataNetwork = stringValue(overrides.value(QStringLiteral("dataNetwork")));
    const QString wifiMode = stringValue(overrides.value(QStringLiteral("wifiMode")));
    c.wifiActive = wifiMode.isEmpty() || wifiMode == QLatin1String("active");
    c.wifiBars = intValue(overrides.value(QStringLiteral("wifiBars")), 3, 0, 3);
    c.operatorName = stringValue(overrides.value(QStringLiteral("operatorName")));
    c.batteryState = stringValue(overrides.value(QStringLiteral("batteryState")));
    c.batteryLevel = intValue(overrides.value(QStringLiteral("batteryLevel")), 100, 0, 100);
    return c;
}

double statusBarHeight(QSizeF screen) {
    const double longer = std::max(screen.width(), screen.height());
    const double shorter = std::max(1.0, std::min(screen.width(), screen.height()));
    return std::round(screen.height() * (longer / shorter > 1.8 ? 0.056 : 0.0185) * 2) / 2;
}

void paintStatusBar(QPainter& painter, QSizeF screen, const StatusBarContent& c, bool dark) {
    const double h = statusBarHeight(screen);
    const double w = screen.width();
    const QColor ink = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    QColor faint = ink;
    faint.setAlphaF(0.3f);
    const double mid = h * 0.55;
    const double glyph = std::clamp(h * 0.24, 8.0, 14.0);  // icon height

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRectF(0, 0, w, h));

    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(static_cast<int>(std::round(glyph * 1.35)));
    font.setWeight(QFont::DemiBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(ink);

    // Left ear: the time, centred in the left third.
    const QRectF left(0, 0, w * 0.32, h);
    painter.drawText(QRectF(left.x(), mid - glyph, left.width(), glyph * 2), Qt::AlignCenter, c.time);

    // Right ear, laid out from the right edge inwards.
    double x = w - w * 0.06;
    const double top = mid - glyph / 2;

    // Battery.
    const double bw = glyph * 2.1;
    const QRectF body(x - bw, top, bw, glyph);
    x = body.left() - glyph * 0.5;
    QColor fill = ink;
    if (c.batteryState == QLatin1String("charging") || c.batteryState == QLatin1String("charged"))
        fill = QColor(52, 199, 89);
    else if (c.batteryLevel <= 20)
        fill = QColor(255, 59, 48);
    painter.setPen(QPen(faint, glyph * 0.09));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, glyph * 0.28, glyph * 0.28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(QRectF(body.right() + glyph * 0.08, top + glyph * 0.32, glyph * 0.12, glyph * 0.36), 1, 1);
    const QRectF inner = body.adjusted(glyph * 0.14, glyph * 0.14, -glyph * 0.14, -glyph * 0.14);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(inner.left(), inner.top(), inner.width() * c.batteryLevel / 100.0, inner.height()),
                            glyph * 0.16, glyph * 0.16);
    if (c.batteryState == QLatin1String("charging")) {
        QPainterPath bolt;
        const QPointF m = body.center();
        const double s = glyph * 0.42;
        bolt.moveTo(m.x() + s * 0.2, m.y() - s);
        bolt.lineTo(m.x() - s * 0.5, m.y() + s * 0.15);
        bolt.lineTo(m.x(), m.y() + s * 0.15);
        bolt.lineTo(m.x() - s * 0.2, m.y() + s);
        bolt.lineTo(m.x() + s * 0.5, m.y() - s * 0.15);
        bolt.lineTo(m.x(), m.y() - s * 0.15);
        bolt.closeSubpath();
        painter.setBrush(ink);
        painter.drawPath(bolt);
    }

    // Wi-Fi arcs, or the data network's name.
    if (c.dataNetwork.isEmpty() || c.dataNetwork == QLatin1String("wifi")) {
        const double r = glyph * 1.1;
        const QPointF apex(x - r, top + glyph);
        for (int arc = 0; arc < 3; ++arc) {
            const double radius = r * (arc + 1) / 3.0;
            const bool lit = c.wifiActive && arc < c.wifiBars;
            painter.setPen(QPen(lit ? ink : faint, glyph * 0.2, Qt::SolidLine, Qt::FlatCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(QRectF(apex.x() - radius, apex.y() - radius, radius * 2, radius * 2), 45 * 16, 90 * 16);
        }
        x -= r * 2 + glyph * 0.5;
    } else if (c.dataNetwork != QLatin1String("hide")) {
        painter.setPen(ink);
        const QString name = c.dataNetwork.toUpper();
        const double tw = painter.fontMetrics().horizontalAdvance(name);
        painter.drawText(QRectF(x - tw, mid - glyph, tw, glyph * 2), Qt::AlignCenter, name);
        x -= tw + glyph * 0.4;
    }

    // Cellular bars, then the carrier's name.
    if (c.cellular) {
        const double bar = glyph * 0.3;
        const double gap = glyph * 0.15;
        for (int i = 3; i >= 0; --i) {
            const double bh = glyph * (i + 1) / 4.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(i < c.cellularBars ? ink : faint);
            painter.drawRoundedRect(QRectF(x - bar, top + glyph - bh, bar, bh), bar * 0.3, bar * 0.3);
            x -= bar + gap;
        }
        x -= glyph * 0.3;
    }
    if (!c.operatorName.isEmpty()) {
        const double limit = w * 0.62;
        const double room = std::max(0.0, x - limit);
        painter.setPen(ink);
        painter.drawText(QRectF(limit, mid - glyph, room, glyph * 2), Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(c.operatorName, Qt::ElideRight, static_cast<int>(room)));
    }
    painter.restore();
}

}  // namespace standin
