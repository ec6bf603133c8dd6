#include "StandIns/Tool/System.h"

#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/Tool/Apps.h"
#include "StandIns/Tool/Commands.h"

#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace standin {

namespace {

constexpr int agentTimeoutMs = 10000;

const QString springboardId = QString::fromLatin1(protocol::springboard);
const QString safariId = QString::fromLatin1(safariBundleId);

// The "Open in" prompt, in points, centred on the screen.
struct PromptLayout {
    QRectF sheet, title, cancel, open;
};

PromptLayout promptLayout(const Device& d) {
    const QSizeF screen = d.type->points;
    const QRectF sheet((screen.width() - 270) / 2, (screen.height() - 122) / 2, 270, 122);
    return {sheet, QRectF(sheet.x(), sheet.y(), 270, 78), QRectF(sheet.x(), sheet.y() + 78, 135, 44),
            QRectF(sheet.x() + 135, sheet.y() + 78, 135, 44)};
}

QJsonObject frame(const QRectF& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

QJsonObject node(const char* type, const QString& label, const QRectF& r, const QJsonArray& children = {}) {
    QJsonObject n{{"type", type}, {"AXLabel", label}, {"frame", frame(r)}, {"children", children}};
    return n;
}

QRectF screenRect(const Device& d) { return QRectF(QPointF(0, 0), QSizeF(d.type->points)); }

QJsonObject promptState(const DeviceState& state) { return state.json().value(QLatin1String("prompt")).toObject(); }

QString promptTitle(const Device& device, const QJsonObject& prompt) {
    const auto app = findApp(device, prompt.value(QLatin1String("bundleId")).toString());
    return QStringLiteral("Open in \u201C%1\u201D?").arg(app ? app->displayName : QString());
}

QJsonArray homeIcons(const Device& device) {
    QJsonArray icons;
    int i = 0;
    const double w = device.type->points.width();
    const auto add = [&](const QString& name) {
        const double cell = w / 4;
        icons.append(node("Icon", name, QRectF((i % 4) * cell + cell * 0.2, 80 + (i / 4) * 100, cell * 0.6, cell * 0.6)));
        ++i;
    };
    for (const AppInfo& app : userApps(device))
        add(app.displayName);
    add(QStringLiteral("Safari"));
    add(QStringLiteral("Settings"));
    return icons;
}

QJsonArray systemTree(const Device& device, DeviceState& state, const QString& front) {
    const QRectF screen = screenRect(device);
    if (front == safariId) {
        const QString url = state.json().value(QLatin1String("safari")).toObject().value(QLatin1String("url")).toString();
        QJsonObject address = node("TextField", QStringLiteral("Address"), QRectF(16, screen.height() - 90, screen.width() - 32, 40));
        address.insert(QStringLiteral("AXValue"), url);
        address.insert(QStringLiteral("AXUniqueId"), QStringLiteral("URL"));
        QJsonObject app = node("Application", QStringLiteral("Safari"), screen,
                               {node("WebView", QUrl(url).host(), QRectF(0, 54, screen.width(), screen.height() - 150)), address});
        app.insert(QStringLiteral("pid"), safariPid);
        return {app};
    }
    QJsonArray children;
    const QJsonObject prompt = promptState(state);
    const QString alert = state.string("alert");
    if (!prompt.isEmpty()) {
        const PromptLayout l = promptLayout(device);
        const QString title = promptTitle(device, prompt);
        children.append(node("Sheet", title, l.sheet,
                             {node("StaticText", title, l.title), node("Button", QStringLiteral("Cancel"), l.cancel),
                              node("Button", QStringLiteral("Open"), l.open)}));
    } else if (!alert.isEmpty()) {
        const PromptLayout l = promptLayout(device);
        children.append(node("Alert", alert, l.sheet,
                             {node("StaticText", alert, l.title),
                              node("Button", QStringLiteral("OK"), l.cancel.united(l.open))}));
    } else {
        children = homeIcons(device);
    }
    QJsonObject app = node("Application", QStringLiteral("SpringBoard"), screen, children);
    app.insert(QStringLiteral("pid"), springBoardPid);
    return {app};
}

AgentRecord requireAgent(const Device& device, DeviceState& state, const QString& bundleId) {
    AgentClient client(device.dir, agentTimeoutMs);
    if (auto agent = client.agent(bundleId))
        return *agent;
    if (!runningPid(state, bundleId))
        fail(QStringLiteral("%1 is not running.").arg(bundleId));
    fail(QStringLiteral("%1 is running but does not answer.").arg(bundleId));
}

QByteArray askAgent(const Device& device, const AgentRecord& agent, const QJsonObject& request) {
    AgentClient client(device.dir, agentTimeoutMs);
    const AgentReply reply = client.request(agent, request);
    if (!reply.ok)
        fail(QStringLiteral("%1 could not answer \"%2\": %3")
                 .arg(agent.bundleId, request.value(QLatin1String("op")).toString(), reply.error));
    return reply.payload;
}

QString statusTime(const DeviceState& state) {
    const QString raw = state.json().value(QLatin1String("statusBar")).toObject().value(QLatin1String("time")).toString();
    if (raw.isEmpty())
        return QDateTime::currentDateTime().toString(QStringLiteral("H:mm"));
    const QDateTime instant = QDateTime::fromString(raw, Qt::ISODateWithMs);
    return instant.isValid() ? instant.toLocalTime().toString(QStringLiteral("H:mm")) : raw;
}

QImage blank(const Device& d) {
    needGui();
    QImage image(d.type->pixels(), QImage::Format_RGB32);
    image.setDotsPerMeterX(2835);  // 72 dpi, so points stay points
    image.setDotsPerMeterY(2835);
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
        const QString url = state.json().value(QLatin1String("safari")).toObject().value(QLatin1String("url")).toString();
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

void deliverLink(const Device& device, DeviceState& state, const AppInfo& app, const QString& url,
                 const QProcessEnvironment& env) {
    if (!runningPid(state, app.bundleId)) {
        LaunchRequest request;
        request.callerEnvironment = env;
        launchApp(device, state, app, request);
    }
    state.set("front", app.bundleId);
    state.remove("alert");
    askAgent(device, requireAgent(device, state, app.bundleId), {{"op", "openurl"}, {"url", url}});
}

void showInSafari(DeviceState& state, const QString& url) {
    state.set("safari", QJsonObject{{"url", url}});
    state.set("front", safariId);
}

}  // namespace

bool safariOpen(const DeviceState& state) {
    return state.json().value(QLatin1String("safari")).isObject();
}

void closeSafari(DeviceState& state) {
    state.remove("safari");
    if (state.front() == safariId)
        state.set("front", springboardId);
}

QString frontmost(const Device& device, DeviceState& state) {
    (void)device;
    QString front = state.front();
    if (front.isEmpty())
        front = springboardId;
    if (front != springboardId && front != safariId && !runningPid(state, front))
        front = springboardId;
    if (front == safariId && !safariOpen(state))
        front = springboardId;
    state.set("front", front);
    return front;
}

QByteArray describeScreen(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    if (front == springboardId || front == safariId)
        return QJsonDocument(systemTree(device, state, front)).toJson(QJsonDocument::Compact);
    return askAgent(device, requireAgent(device, state, front), {{"op", "describe"}});
}

QImage screenImage(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    const QJsonObject prompt = promptState(state);
    QImage image;
    QString behind = front;
    if (front == springboardId && !prompt.isEmpty())
        behind = prompt.value(QLatin1String("behind")).toString();
    if (behind != springboardId && behind != safariId && runningPid(state, behind))
        image = QImage::fromData(askAgent(device, requireAgent(device, state, behind), {{"op", "screenshot"}}), "PNG");
    if (image.isNull()) {
        image = blank(device);
        QPainter p(&image);
        p.scale(device.type->scale, device.type->scale);
        drawSystemScreen(p, device, state, behind == safariId ? safariId : springboardId);
    }
    if (front == springboardId && (!prompt.isEmpty() || !state.string("alert").isEmpty())) {
        needGui();
        image = image.convertToFormat(QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(device.type->scale, device.type->scale);
        if (!prompt.isEmpty())
            drawDialog(p, device, promptTitle(device, prompt), {QStringLiteral("Cancel"), QStringLiteral("Open")});
        else
            drawDialog(p, device, state.string("alert"), {QStringLiteral("OK")});
    }
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

QByteArray screenshotPng(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    // The app's own picture is passed on as it came, without a re-encode.
    if (front != springboardId && front != safariId)
        return askAgent(device, requireAgent(device, state, front), {{"op", "screenshot"}});
    return encodePng(screenImage(device, state));
}

void touchScreen(const Device& device, DeviceState& state, double x, double y, bool down, bool up,
                 const QProcessEnvironment& env) {
    const QString front = frontmost(device, state);
    const QJsonObject prompt = promptState(state);
    if (front == springboardId && !prompt.isEmpty()) {
        if (!up)
            return;
        const PromptLayout l = promptLayout(device);
        const QPointF at(x, y);
        if (l.cancel.contains(at)) {
            state.remove("prompt");
            state.set("front", prompt.value(QLatin1String("behind")).toString());
            frontmost(device, state);
        } else if (l.open.contains(at)) {
            state.remove("prompt");
            if (auto app = findApp(device, prompt.value(QLatin1String("bundleId")).toString()))
                deliverLink(device, state, *app, prompt.value(QLatin1String("url")).toString(), env);
        }
        return;
    }
    if (front == springboardId || front == safariId)
        return;  // nothing on the system's plain screens reacts
    const AgentRecord agent = requireAgent(device, state, front);
    if (down)
        askAgent(device, agent, {{"op", "touch"}, {"x", x}, {"y", y}, {"phase", "down"}});
    if (up)
        askAgent(device, agent, {{"op", "touch"}, {"x", x}, {"y", y}, {"phase", "up"}});
}

void swipeScreen(const Device& device, DeviceState& state, double startX, double startY, double endX,
                 double endY, double duration) {
    const QString front = frontmost(device, state);
    if (front == springboardId || front == safariId)
        return;
    askAgent(device, requireAgent(device, state, front),
             {{"op", "swipe"}, {"startX", startX}, {"startY", startY}, {"endX", endX}, {"endY", endY},
              {"duration", duration}});
}

void openUrl(const Device& device, DeviceState& state, const QString& url, const QProcessEnvironment& env) {
    const QUrl link(url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || scheme.isEmpty())
        fail(QStringLiteral("The URL \"%1\" is not valid.").arg(url));
    const bool steals = env.value(QStringLiteral("LUMENO_STANDIN_BROWSER_STEALS")) == QLatin1String("1");
    const std::vector<AppInfo> apps = userApps(device);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = link.host().toLower();
        for (const AppInfo& app : apps) {
            if (steals || host.isEmpty())
                break;
            for (const QString& domain : app.linkDomains)
                if (domain.toLower() == host)
                    return deliverLink(device, state, app, url, env);
        }
        return showInSafari(state, url);
    }
    for (const AppInfo& app : apps) {
        if (!app.urlSchemes.contains(scheme, Qt::CaseInsensitive))
            continue;
        if (steals)
            return showInSafari(state, url);
        // An app opened from outside asks first; the prompt belongs to the
        // home screen, which stands in front until it is answered.
        const QString behind = frontmost(device, state);
        state.set("prompt", QJsonObject{{"bundleId", app.bundleId}, {"url", url}, {"behind", behind}});
        state.set("front", springboardId);
        return;
    }
    fail(QStringLiteral("No app on this device opens \"%1:\" links, so %2 cannot be opened.").arg(scheme, url));
}

void refreshAgents(const Device& device) {
    AgentClient client(device.dir, 3000);
    for (const AgentRecord& agent : client.agents())
        client.refresh(agent);
}

}  // namespace standin
