// Drawing: the system's screens, the prompt and alert, and the screen
// stream. Only the drawing build of the program holds this file.

#include "StandIns/Tool/Apps.h"
#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/System.h"
#include "StandIns/Tool/SystemScreen.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace standin {

using namespace screen;

namespace {

constexpr int dotsPerMeter72 = 2835;  // 72 dpi, so points stay points

QImage blank(const Device& d) {
    QImage image(d.type->pixels(), QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter72);
    image.setDotsPerMeterY(dotsPerMeter72);
    return image;
}

void drawStatusTime(QPainter& p, const Device& d, const DeviceState& state, const QColor& colour) {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 14, d.type->points.width() * 0.3, 24), Qt::AlignCenter, statusTime(state));
}

void drawSystemScreen(QPainter& p, const Device& device, DeviceState& state, const QString& front) {
    const QRectF screen = screenRect(device);
    QFont font(QStringLiteral("Inter"));
    if (front == safariId) {
        p.fillRect(screen, Qt::white);
        p.fillRect(QRectF(0, screen.height() - 110, screen.width(), 110), QColor(0xf2, 0xf2, 0xf7));
        p.setBrush(QColor(0xe3, 0xe3, 0xe8));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(16, screen.height() - 90, screen.width() - 32, 40), 12, 12);
        font.setPixelSize(15);
        p.setFont(font);
        p.setPen(Qt::black);
        const QString url =
            state.json().value(QLatin1String("safari")).toObject().value(QLatin1String("url")).toString();
        p.drawText(QRectF(28, screen.height() - 90, screen.width() - 56, 40), Qt::AlignCenter,
                   QUrl(url).host().isEmpty() ? url : QUrl(url).host());
        drawStatusTime(p, device, state, Qt::black);
        return;
    }
    QLinearGradient wallpaper(0, 0, 0, screen.height());
    wallpaper.setColorAt(0, QColor(0x3a, 0x5b, 0x8c));
    wallpaper.setColorAt(1, QColor(0x1b, 0x2a, 0x44));
    p.fillRect(screen, wallpaper);
    for (const QJsonValue& icon : homeIcons(device)) {
        const QJsonObject f = icon.toObject().value(QLatin1String("frame")).toObject();
        const QRectF r(f.value(QLatin1String("x")).toDouble(), f.value(QLatin1String("y")).toDouble(),
                       f.value(QLatin1String("width")).toDouble(), f.value(QLatin1String("height")).toDouble());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf5, 0xf5, 0xf5));
        p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(r.x() - 10, r.bottom() + 4, r.width() + 20, 16), Qt::AlignCenter,
                   icon.toObject().value(QLatin1String("AXLabel")).toString());
    }
    drawStatusTime(p, device, state, Qt::white);
}

void drawDialog(QPainter& p, const Device& device, const QString& title, const QStringList& buttons) {
    const PromptLayout l = promptLayout(device);
    p.fillRect(screenRect(device), QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xf0, 0xf2));
    p.drawRoundedRect(l.sheet, 14, 14);
    p.setPen(QColor(0xc6, 0xc6, 0xc8));
    p.drawLine(QPointF(l.sheet.left(), l.cancel.top()), QPointF(l.sheet.right(), l.cancel.top()));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(l.title.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, title);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(0x00, 0x7a, 0xff));
    if (buttons.size() == 2) {
        p.drawText(l.cancel, Qt::AlignCenter, buttons[0]);
        p.drawText(l.open, Qt::AlignCenter, buttons[1]);
        p.setPen(QColor(0xc6, 0xc6, 0xc8));
        p.drawLine(l.cancel.topRight(), l.cancel.bottomRight());
    } else if (!buttons.isEmpty()) {
        p.drawText(l.cancel.united(l.open), Qt::AlignCenter, buttons[0]);
    }
}

QByteArray encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What is in front, as a picture: an app's own screenshot or a drawn system
// screen, with the prompt or an alert over it.
QImage screenImage(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    const QJsonObject prompt = promptState(state);
    QImage image;
    QString behind = front;
    if (front == springboardId && !prompt.isEmpty()) behind = prompt.value(QLatin1String("behind")).toString();
    if (behind != springboardId && behind != safariId && runningPid(state, behind))
        image = QImage::fromData(askAgent(device, requireAgent(device, state, behind), {{"op", "screenshot"}}), "PNG");
    if (image.isNull()) {
        image = blank(device);
        QPainter p(&image);
        p.scale(device.type->scale, device.type->scale);
        drawSystemScreen(p, device, state, behind == safariId ? safariId : springboardId);
    }
    if (front == springboardId && (!prompt.isEmpty() || !state.string("alert").isEmpty())) {
        image = image.convertToFormat(QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(device.type->scale, device.type->scale);
        if (!prompt.isEmpty())
            drawDialog(p, device, promptTitle(device, prompt), {QStringLiteral("Cancel"), QStringLiteral("Open")});
        else
            drawDialog(p, device, state.string("alert"), {QStringLiteral("OK")});
    }
    image.setDotsPerMeterX(dotsPerMeter72);
    image.setDotsPerMeterY(dotsPerMeter72);
    return image;
}

}  // namespace

QByteArray drawnScreenshot(const Device& device, DeviceState& state) { return encodePng(screenImage(device, state)); }

int streamVideo(const Device& d, double fps, double quality, double scale) {
    const qint64 interval = static_cast<qint64>(1000 / fps);
    QElapsedTimer clock;
    clock.start();
    for (qint64 next = 0;; next += interval) {
        QImage frame;
        withBootedDevice(d, axeNotBooted(d), 1, [&](const Device&, DeviceState& s) { frame = screenImage(d, s); });
        if (scale != 1) frame = frame.scaled(frame.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", static_cast<int>(quality));
        const QByteArray header = QByteArrayLiteral("--mjpegstream\r\nContent-Type: image/jpeg\r\nContent-Length: ") +
                                  QByteArray::number(jpeg.size()) + "\r\n\r\n";
        if (std::fwrite(header.constData(), 1, header.size(), stdout) != static_cast<size_t>(header.size()) ||
            std::fwrite(jpeg.constData(), 1, jpeg.size(), stdout) != static_cast<size_t>(jpeg.size()) ||
            std::fwrite("\r\n", 1, 2, stdout) != 2 || std::fflush(stdout) != 0)
            return 0;  // the reader has gone
        // The stream's frame rate is time itself: the pause keeps frames apart, it orders nothing.
        const qint64 wait = next + interval - clock.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        else
            next = clock.elapsed() - interval;  // fell behind: do not race to catch up
    }
}

}  // namespace standin
