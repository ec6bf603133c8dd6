#include "StandIns/Tool/System.h"

#include "StandIns/DeviceAgent/AgentClient.h"
#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/Tool/Apps.h"
#include "StandIns/Tool/SystemScreen.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace standin {

namespace screen {

namespace {
constexpr int agentTimeoutMs = 10000;
}  // namespace

const QString springboardId = QString::fromLatin1(protocol::springboard);
const QString safariId = QString::fromLatin1(safariBundleId);

PromptLayout promptLayout(const Device& d) {
    const QSizeF screen = d.type->points;
    const QRectF sheet((screen.width() - 270) / 2, (screen.height() - 122) / 2, 270, 122);
    return {sheet, QRectF(sheet.x(), sheet.y(), 270, 78), QRectF(sheet.x(), sheet.y() + 78, 135, 44),
            QRectF(sheet.x() + 135, sheet.y() + 78, 135, 44)};
}

QJsonObject frame(const QRectF& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

QJsonObject node(const char* type, const QString& label, const QRectF& r, const QJsonArray& children) {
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
        icons.append(
            node("Icon", name, QRectF((i % 4) * cell + cell * 0.2, 80 + (i / 4) * 100, cell * 0.6, cell * 0.6)));
        ++i;
    };
    for (const AppInfo& app : userApps(device)) add(app.displayName);
    add(QStringLiteral("Safari"));
    add(QStringLiteral("Settings"));
    return icons;
}

QJsonArray systemTree(const Device& device, DeviceState& state, const QString& front) {
    const QRectF screen = screenRect(device);
    if (front == safariId) {
        const QString url =
            state.json().value(QLatin1String("safari")).toObject().value(QLatin1String("url")).toString();
        QJsonObject address =
            node("TextField", QStringLiteral("Address"), QRectF(16, screen.height() - 90, screen.width() - 32, 40));
        address.insert(QStringLiteral("AXValue"), url);
        address.insert(QStringLiteral("AXUniqueId"), QStringLiteral("URL"));
        QJsonObject app =
            node("Application", QStringLiteral("Safari"), screen,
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
        children.append(
            node("Alert", alert, l.sheet,
                 {node("StaticText", alert, l.title), node("Button", QStringLiteral("OK"), l.cancel.united(l.open))}));
    } else {
        children = homeIcons(device);
    }
    QJsonObject app = node("Application", QStringLiteral("SpringBoard"), screen, children);
    app.insert(QStringLiteral("pid"), springBoardPid);
    return {app};
}

AgentRecord requireAgent(const Device& device, DeviceState& state, const QString& bundleId) {
    AgentClient client(device.dir, agentTimeoutMs);
    if (auto agent = client.agent(bundleId)) return *agent;
    if (!runningPid(state, bundleId)) fail(QStringLiteral("%1 is not running.").arg(bundleId));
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
    const QString raw =
        state.json().value(QLatin1String("statusBar")).toObject().value(QLatin1String("time")).toString();
    if (raw.isEmpty()) return QDateTime::currentDateTime().toString(QStringLiteral("H:mm"));
    const QDateTime instant = QDateTime::fromString(raw, Qt::ISODateWithMs);
    return instant.isValid() ? instant.toLocalTime().toString(QStringLiteral("H:mm")) : raw;
}

}  // namespace screen

namespace {

using namespace screen;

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

using namespace screen;

bool safariOpen(const DeviceState& state) { return state.json().value(QLatin1String("safari")).isObject(); }

void closeSafari(DeviceState& state) {
    state.remove("safari");
    if (state.front() == safariId) state.set("front", springboardId);
}

QString frontmost(const Device& device, DeviceState& state) {
    (void)device;
    QString front = state.front();
    if (front.isEmpty()) front = springboardId;
    if (front != springboardId && front != safariId && !runningPid(state, front)) front = springboardId;
    if (front == safariId && !safariOpen(state)) front = springboardId;
    state.set("front", front);
    return front;
}

QByteArray describeScreen(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    if (front == springboardId || front == safariId)
        return QJsonDocument(systemTree(device, state, front)).toJson(QJsonDocument::Compact);
    return askAgent(device, requireAgent(device, state, front), {{"op", "describe"}});
}

QByteArray screenshotPng(const Device& device, DeviceState& state) {
    const QString front = frontmost(device, state);
    // The app's own picture is passed on as it came, without a re-encode.
    if (front != screen::springboardId && front != screen::safariId)
        return screen::askAgent(device, screen::requireAgent(device, state, front), {{"op", "screenshot"}});
    return drawnScreenshot(device, state);
}

void touchScreen(const Device& device, DeviceState& state, double x, double y, bool down, bool up,
                 const QProcessEnvironment& env) {
    const QString front = frontmost(device, state);
    const QJsonObject prompt = promptState(state);
    if (front == springboardId && !prompt.isEmpty()) {
        if (!up) return;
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
    if (front == springboardId || front == safariId) return;  // nothing on the system's plain screens reacts
    const AgentRecord agent = requireAgent(device, state, front);
    if (down) askAgent(device, agent, {{"op", "touch"}, {"x", x}, {"y", y}, {"phase", "down"}});
    if (up) askAgent(device, agent, {{"op", "touch"}, {"x", x}, {"y", y}, {"phase", "up"}});
}

void swipeScreen(const Device& device, DeviceState& state, double startX, double startY, double endX, double endY,
                 double duration) {
    const QString front = frontmost(device, state);
    if (front == springboardId || front == safariId) return;
    askAgent(device, requireAgent(device, state, front),
             {{"op", "swipe"},
              {"startX", startX},
              {"startY", startY},
              {"endX", endX},
              {"endY", endY},
              {"duration", duration}});
}

void openUrl(const Device& device, DeviceState& state, const QString& url, const QProcessEnvironment& env) {
    const QUrl link(url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || scheme.isEmpty()) fail(QStringLiteral("The URL \"%1\" is not valid.").arg(url));
    const bool steals = env.value(QStringLiteral("LUMENO_STANDIN_BROWSER_STEALS")) == QLatin1String("1");
    const std::vector<AppInfo> apps = userApps(device);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = link.host().toLower();
        for (const AppInfo& app : apps) {
            if (steals || host.isEmpty()) break;
            for (const QString& domain : app.linkDomains)
                if (domain.toLower() == host) return deliverLink(device, state, app, url, env);
        }
        return showInSafari(state, url);
    }
    for (const AppInfo& app : apps) {
        if (!app.urlSchemes.contains(scheme, Qt::CaseInsensitive)) continue;
        if (steals) return showInSafari(state, url);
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
    for (const AgentRecord& agent : client.agents()) client.refresh(agent);
}

}  // namespace standin
