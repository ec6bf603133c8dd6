#include "StandIns/DeviceAgent/DeviceAgent.h"

#include "StandIns/DeviceAgent/AgentProtocol.h"
#include "StandIns/DeviceAgent/AgentServer.h"
#include "StandIns/DeviceAgent/ElementTree.h"
#include "StandIns/DeviceAgent/LaunchSettings.h"
#include "StandIns/DeviceAgent/StatusBar.h"
#include "VeltrixKit/Png/PngWriter.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QXmlStreamReader>

#include <sys/resource.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Hands a mouse event to the window system layer as a platform plugin would;
// QtGui exports it for input synthesis.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

namespace standin {

namespace {

QStringList& launchArguments() {
    static QStringList arguments;
    return arguments;
}
bool prepared = false;
DeviceAgent* theAgent = nullptr;

void note(const QString& sentence) { std::fprintf(stderr, "device agent: %s\n", sentence.toLocal8Bit().constData()); }

double parseScale(const QString& text) {
    bool ok = false;
    const double scale = text.toDouble(&ok);
    return ok && scale >= 1 && scale <= 4 ? scale : 3.0;
}

// No style animation, no delayed password masking: the same screen must
// render to the same pixels whenever it is taken.
class StillStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_Widget_Animation_Duration:
        case SH_LineEdit_PasswordMaskDelay: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }
};

// The platform's system colours, light and dark, per palette role.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb light;
    QRgb dark;
};
constexpr RoleColours paletteColours[] = {
    {QPalette::Window, 0xFFFFFFFF, 0xFF000000},
    {QPalette::WindowText, 0xFF000000, 0xFFFFFFFF},
    {QPalette::Base, 0xFFFFFFFF, 0xFF1C1C1E},
    {QPalette::AlternateBase, 0xFFF2F2F7, 0xFF2C2C2E},
    {QPalette::Text, 0xFF000000, 0xFFFFFFFF},
    {QPalette::Button, 0xFFF2F2F7, 0xFF1C1C1E},
    {QPalette::ButtonText, 0xFF000000, 0xFFFFFFFF},
    {QPalette::PlaceholderText, 0x4D3C3C43, 0x4DEBEBF5},
    {QPalette::Light, 0xFFFFFFFF, 0xFF48484A},
    {QPalette::Midlight, 0xFFE5E5EA, 0xFF3A3A3C},
    {QPalette::Mid, 0xFFC7C7CC, 0xFF2C2C2E},
    {QPalette::Dark, 0xFF8E8E93, 0xFF141416},
    {QPalette::Shadow, 0x3C000000, 0xFF000000},
    {QPalette::ToolTipBase, 0xFFFFFFFF, 0xFF2C2C2E},
    {QPalette::ToolTipText, 0xFF000000, 0xFFFFFFFF},
    {QPalette::Highlight, 0xFF007AFF, 0xFF0A84FF},
    {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFFFFFFF},
    {QPalette::Link, 0xFF007AFF, 0xFF0A84FF},
    {QPalette::LinkVisited, 0xFF007AFF, 0xFF0A84FF},
    {QPalette::BrightText, 0xFFFF3B30, 0xFFFF453A},
};

QPalette paletteFor(bool dark) {
    QPalette p;
    for (const RoleColours& c : paletteColours) {
        const QColor colour = QColor::fromRgba(dark ? c.dark : c.light);
        p.setColor(QPalette::All, c.role, colour);
        QColor off = colour;
        off.setAlphaF(colour.alphaF() * 0.45f);
        p.setColor(QPalette::Disabled, c.role, off);
    }
    return p;
}

// Inter from the Debian package, so text renders alike on every machine.
bool registerFonts() {
    const QDir dir(QStringLiteral("/usr/share/fonts/opentype/inter"));
    const QStringList files = dir.entryList({QStringLiteral("Inter-*.otf")}, QDir::Files, QDir::Name);
    bool any = false;
    for (const QString& file : files) any = QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0 || any;
    return any;
}

QString plistString(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    bool wanted = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("key")) {
            wanted = xml.readElementText() == key;
        } else if (wanted) {
            return xml.name() == QLatin1String("string") ? xml.readElementText() : QString();
        }
    }
    return {};
}

// Nothing ever shows the window's own surface: screenshots render the widgets
// afresh. Keeping the window unexposed spares painting every change into a
// full-resolution surface that no one reads.
class NoExposure : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Expose || QObject::eventFilter(watched, event);
    }
};

// LUMENO_STANDIN_ANIMATE: a square that never stops changing colour, so the
// screen never settles.
class Pulse : public QWidget {
public:
    explicit Pulse(QWidget* parent) : QWidget(parent) {
        setProperty(hiddenProperty, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++tick_;
            update();
        });
        timer->start(100);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromHsv((tick_ * 37) % 360, 200, 230));
    }

private:
    int tick_ = 0;
};

[[noreturn]] void crashNow() {
    // A crash, not a core file in the app's data folder.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

bool finite(const QJsonValue& v) { return v.isDouble() && std::isfinite(v.toDouble()); }

}  // namespace

struct DeviceAgent::Impl {
    LaunchSettings launch;
    QString udid;
    QString deviceDir;
    QString bundleId;
    QString family;
    QSize points{440, 956};
    double scale = 3;
    QPointer<QWidget> window;
    QPointer<QWidget> pulse;
    bool animate = false;
    bool dark = false;
    QString contentSize = QStringLiteral("large");
    AgentServer* server = nullptr;
    QString socketName;
    QString recordPath;
    QString displayName;
    // The last screenshot, so an unchanged screen is not encoded again.
    mutable QImage lastShot;
    mutable QByteArray lastShotPng;

    QJsonObject readState() const;
    void applyLook() const;
    bool readAppearance();  // true when something changed
    AgentAnswer handle(DeviceAgent& agent, const QJsonObject& request);
    AgentAnswer screenshot() const;
    AgentAnswer touch(const QJsonObject& request) const;
    AgentAnswer swipe(const QJsonObject& request) const;
    void serve(DeviceAgent& agent);
    void writeRecord() const;
    void removeRecord() const;
};

DeviceAgent::DeviceAgent(QObject* parent) : QObject(parent), d(new Impl) {}

DeviceAgent::~DeviceAgent() {
    d->removeRecord();
    if (theAgent == this) theAgent = nullptr;
    delete d;
}

void DeviceAgent::prepare(int& argc, char** argv) {
    QStringList& arguments = launchArguments();
    arguments.clear();
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    // Launch arguments are the app's user defaults, not options for Qt:
    // "-platformpluginpath" or "-style" from a flow must not reach Qt's parser.
    argc = argc > 0 ? 1 : 0;
    if (argv && argc == 1) argv[1] = nullptr;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const double scale = parseScale(qEnvironmentVariable("STANDIN_SCALE"));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    prepared = true;
}

DeviceAgent& DeviceAgent::start(QApplication& app) {
    if (theAgent) return *theAgent;
    theAgent = new DeviceAgent(&app);
    Impl& d = *theAgent->d;

    const QStringList arguments = prepared ? launchArguments() : app.arguments().mid(1);
    d.launch = parseLaunchArguments(arguments);
    QLocale::setDefault(d.launch.locale());

    d.udid = qEnvironmentVariable("STANDIN_UDID");
    d.deviceDir = qEnvironmentVariable("STANDIN_DEVICE_DIR");
    d.bundleId = qEnvironmentVariable("STANDIN_BUNDLE_ID");
    d.family = qEnvironmentVariable("STANDIN_FAMILY", QStringLiteral("iPhone"));
    const QSize points = parsePointSize(qEnvironmentVariable("STANDIN_POINT_SIZE"));
    if (points.isValid()) d.points = points;
    d.scale = parseScale(qEnvironmentVariable("STANDIN_SCALE"));
    d.displayName =
        plistString(app.applicationDirPath() + QStringLiteral("/Info.plist"), QStringLiteral("CFBundleDisplayName"));
    if (d.displayName.isEmpty()) d.displayName = QGuiApplication::applicationDisplayName();

    if (!registerFonts())
        note(QStringLiteral("Inter is not installed (Debian package fonts-inter); text uses the default font."));
    app.setStyle(new StillStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QApplication::setCursorFlashTime(0);
    for (Qt::UIEffect effect : {Qt::UI_General, Qt::UI_AnimateMenu, Qt::UI_FadeMenu, Qt::UI_AnimateCombo,
                                Qt::UI_AnimateTooltip, Qt::UI_FadeTooltip, Qt::UI_AnimateToolBox})
        QApplication::setEffectEnabled(effect, false);
    d.readAppearance();
    d.applyLook();

    if (qEnvironmentVariable("LUMENO_STANDIN_CRASH_AT_LAUNCH") == QLatin1String("1"))
        QTimer::singleShot(0, &app, [] { crashNow(); });
    const QString quitAfter = qEnvironmentVariable("LUMENO_STANDIN_QUIT_AFTER");
    if (!quitAfter.isEmpty()) {
        bool ok = false;
        const double seconds = quitAfter.toDouble(&ok);
        if (ok && seconds >= 0 && seconds < 86400)
            QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
        else
            note(QStringLiteral("LUMENO_STANDIN_QUIT_AFTER is not a number of seconds: %1").arg(quitAfter));
    }
    d.animate = qEnvironmentVariable("LUMENO_STANDIN_ANIMATE") == QLatin1String("1");

    d.serve(*theAgent);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, theAgent, [] {
        if (theAgent) theAgent->d->removeRecord();
    });
    return *theAgent;
}

DeviceAgent& DeviceAgent::instance() {
    if (!theAgent) {
        note(QStringLiteral("DeviceAgent::instance() was called before DeviceAgent::start()."));
        std::abort();
    }
    return *theAgent;
}

void DeviceAgent::setWindow(QWidget* window) {
    d->window = window;
    if (!window) return;
    window->setFixedSize(d->points);
    window->move(0, 0);
    window->winId();  // the platform window, so the filter sees the first exposure
    if (QWindow* handle = window->windowHandle(); handle && !handle->findChild<NoExposure*>())
        handle->installEventFilter(new NoExposure(handle));
    if (d->animate && !d->pulse) {
        d->pulse = new Pulse(window);
        d->pulse->setGeometry(d->points.width() / 2 - 20, d->points.height() / 2 - 20, 40, 40);
        d->pulse->show();
        d->pulse->raise();
    }
    if (!window->isVisible()) window->show();
}

QWidget* DeviceAgent::window() const { return d->window; }
QLocale DeviceAgent::locale() const { return d->launch.locale(); }
QVariant DeviceAgent::userDefault(const QString& key) const { return d->launch.defaults.value(key); }
bool DeviceAgent::isDark() const { return d->dark; }
QString DeviceAgent::contentSize() const { return d->contentSize; }
double DeviceAgent::textScale() const { return textScaleFor(d->contentSize); }
QSize DeviceAgent::pointSize() const { return d->points; }
double DeviceAgent::scale() const { return d->scale; }
bool DeviceAgent::isPad() const { return d->family == QLatin1String("iPad"); }

void DeviceAgent::mark(QWidget* widget, Element element) {
    static constexpr const char* names[] = {"heading", "navBar", "tabBar", "tabButton", "toolbar", "sheet", "link"};
    if (widget) widget->setProperty(elementProperty, QByteArray(names[static_cast<int>(element)]));
}

// ---- state and look --------------------------------------------------------

QJsonObject DeviceAgent::Impl::readState() const {
    if (deviceDir.isEmpty()) return {};
    QFile file(protocol::stateFile(deviceDir));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(1024 * 1024));
    return doc.object();
}

bool DeviceAgent::Impl::readAppearance() {
    const QJsonObject state = readState();
    const bool newDark = state.value(QStringLiteral("appearance")).toString() == QLatin1String("dark");
    QString newSize = state.value(QStringLiteral("contentSize")).toString();
    if (!isContentSize(newSize)) newSize = QStringLiteral("large");
    const bool changed = newDark != dark || newSize != contentSize;
    dark = newDark;
    contentSize = newSize;
    return changed;
}

void DeviceAgent::Impl::applyLook() const {
    QApplication::setPalette(paletteFor(dark));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(17 * textScaleFor(contentSize)))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    QApplication::setFont(font);
}

// ---- serving ---------------------------------------------------------------

void DeviceAgent::Impl::serve(DeviceAgent& agent) {
    if (udid.isEmpty() || deviceDir.isEmpty() || bundleId.isEmpty())
        return;  // not launched by the stand-in simulator: nothing to serve
    if (!protocol::isSafeBundleId(bundleId)) {
        note(QStringLiteral("STANDIN_BUNDLE_ID \"%1\" is not a bundle identifier; not serving.").arg(bundleId));
        return;
    }
    server = new AgentServer([this, &agent](const QJsonObject& r) { return handle(agent, r); }, &agent);
    socketName = protocol::socketName(udid, QCoreApplication::applicationPid());
    if (!server->listen(socketName)) {
        note(QStringLiteral("cannot listen on %1: %2").arg(socketName, server->errorString()));
        return;
    }
    recordPath = protocol::agentRecordFile(deviceDir, bundleId);
    writeRecord();
}

void DeviceAgent::Impl::writeRecord() const {
    if (!QDir().mkpath(protocol::agentsDir(deviceDir))) {
        note(QStringLiteral("cannot create %1").arg(protocol::agentsDir(deviceDir)));
        return;
    }
    const QJsonObject record{{QStringLiteral("pid"), QCoreApplication::applicationPid()},
                             {QStringLiteral("socket"), socketName},
                             {QStringLiteral("bundleId"), bundleId}};
    QSaveFile file(recordPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson(QJsonDocument::Compact)) < 0 ||
        !file.commit())
        note(QStringLiteral("cannot write %1: %2").arg(recordPath, file.errorString()));
}

void DeviceAgent::Impl::removeRecord() const {
    if (recordPath.isEmpty()) return;
    // A newer launch of the same app may have recorded itself since.
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (record.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid())
        QFile::remove(recordPath);
}

AgentAnswer DeviceAgent::Impl::handle(DeviceAgent& agent, const QJsonObject& request) {
    const QString op = request.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("ping")) return AgentAnswer::with({});
    if (op == QLatin1String("screenshot")) return screenshot();
    if (op == QLatin1String("describe"))
        return AgentAnswer::with(
            describeWindowJson(window, QCoreApplication::applicationPid(), displayName, QSizeF(points)));
    if (op == QLatin1String("touch")) return touch(request);
    if (op == QLatin1String("swipe")) return swipe(request);
    if (op == QLatin1String("openurl")) {
        const QString text = request.value(QStringLiteral("url")).toString();
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
            return AgentAnswer::fail(QStringLiteral("\"%1\" is not a link the app can open.").arg(text));
        emit agent.linkOpened(text);
        return AgentAnswer::with({});
    }
    if (op == QLatin1String("refresh")) {
        const bool wasDark = dark;
        const QString wasSize = contentSize;
        if (readAppearance()) {
            applyLook();
            if (wasDark != dark) emit agent.appearanceChanged(dark);
            if (wasSize != contentSize) emit agent.contentSizeChanged(contentSize);
        }
        return AgentAnswer::with({});
    }
    return AgentAnswer::fail(op.isEmpty() ? QStringLiteral("The request names no operation.")
                                          : QStringLiteral("The agent does not know the operation \"%1\".").arg(op));
}

AgentAnswer DeviceAgent::Impl::screenshot() const {
    if (!window) return AgentAnswer::fail(QStringLiteral("The app has no window to show yet."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize pixels(static_cast<int>(std::lround(points.width() * scale)),
                       static_cast<int>(std::lround(points.height() * scale)));
    // Opaque from the start, so no conversion is needed before encoding.
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(window->palette().color(QPalette::Window));
    window->render(&image);
    {
        QPainter painter(&image);
        const auto overrides = readState().value(QStringLiteral("statusBar")).toObject();
        paintStatusBar(painter, QSizeF(points), statusBarContent(overrides, QDateTime::currentDateTime()), dark);
    }
    // Screens are taken back to back while the engine waits for them to settle,
    // and a settled screen comes out the same twice: encoding is most of a
    // screenshot's cost, so identical pixels get the same file again.
    if (image.size() == lastShot.size() && image.format() == lastShot.format() &&
        std::memcmp(image.constBits(), lastShot.constBits(), static_cast<size_t>(image.sizeInBytes())) == 0)
        return AgentAnswer::with(lastShotPng);
    // The fast writer; the file carries 72 dpi and the sRGB mark.
    const QByteArray png = veltrix::PngWriter::encode(image, {.sRGB = true});
    if (png.isEmpty()) return AgentAnswer::fail(QStringLiteral("The screenshot could not be encoded as PNG."));
    lastShot = image;
    lastShotPng = png;
    return AgentAnswer::with(png);
}

AgentAnswer DeviceAgent::Impl::touch(const QJsonObject& request) const {
    const QJsonValue x = request.value(QStringLiteral("x"));
    const QJsonValue y = request.value(QStringLiteral("y"));
    const QString phase = request.value(QStringLiteral("phase")).toString();
    if (!finite(x) || !finite(y)) return AgentAnswer::fail(QStringLiteral("A touch needs the numbers x and y."));
    if (phase != QLatin1String("down") && phase != QLatin1String("up"))
        return AgentAnswer::fail(QStringLiteral("A touch's phase is \"down\" or \"up\", not \"%1\".").arg(phase));
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle) return AgentAnswer::fail(QStringLiteral("The app has no window to touch yet."));
    const QPointF point(x.toDouble(), y.toDouble());
    if (!QRectF(QPointF(0, 0), QSizeF(points)).contains(point))
        return AgentAnswer::fail(
            QStringLiteral("The point (%1, %2) is outside the screen.").arg(point.x()).arg(point.y()));
    // Through the window, as the platform delivers input: the press lands on
    // the widget under the point (inside scroll areas too) and the release
    // goes to the widget that took the press.
    // Separate taps are never a double click: the clock jumps after a release.
    static int clock = 0;
    const bool down = phase == QLatin1String("down");
    clock += down ? 1 : 2;
    qt_handleMouseEvent(handle, point, handle->mapToGlobal(point), down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                        down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier, clock);
    if (!down) clock += 1000;
    return AgentAnswer::with({});
}

AgentAnswer DeviceAgent::Impl::swipe(const QJsonObject& request) const {
    for (const char* key : {"startX", "startY", "endX", "endY"}) {
        if (!finite(request.value(QLatin1String(key))))
            return AgentAnswer::fail(QStringLiteral("A swipe needs the numbers startX, startY, endX and endY."));
    }
    const QJsonValue duration = request.value(QStringLiteral("duration"));
    if (!duration.isUndefined() && (!finite(duration) || duration.toDouble() < 0))
        return AgentAnswer::fail(QStringLiteral("A swipe's duration is a number of seconds."));
    if (!window) return AgentAnswer::fail(QStringLiteral("The app has no window to swipe on yet."));
    const QPointF start(request.value(QStringLiteral("startX")).toDouble(),
                        request.value(QStringLiteral("startY")).toDouble());
    const QPointF end(request.value(QStringLiteral("endX")).toDouble(),
                      request.value(QStringLiteral("endY")).toDouble());
    if (!QRectF(QPointF(0, 0), QSizeF(points)).contains(start))
        return AgentAnswer::fail(
            QStringLiteral("The point (%1, %2) is outside the screen.").arg(start.x()).arg(start.y()));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPointF delta = end - start;
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    QWidget* under = window->childAt(start.toPoint());
    // The innermost scroll area under the finger that can move that way.
    for (QWidget* w = under ? under : window.data(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area) continue;
        QScrollBar* bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
        if (!bar || bar->maximum() <= bar->minimum()) continue;
        // Scroll-bar units are pixels, or rows for views that scroll by item.
        const int extent = vertical ? area->viewport()->height() : area->viewport()->width();
        const double unitsPerPoint = extent > 0 ? static_cast<double>(bar->pageStep()) / extent : 1.0;
        const double moved = vertical ? delta.y() : delta.x();
        // Content follows the finger: dragging up shows what lies below.
        bar->setValue(bar->value() - static_cast<int>(std::lround(moved * unitsPerPoint)));
        break;
    }
    return AgentAnswer::with({});
}

}  // namespace standin
