// The accessibility tool: reads the screen, touches it and streams it.

#include "StandIns/Tool/Commands.h"
#include "StandIns/Tool/DeviceSet.h"
#include "StandIns/Tool/System.h"
#include "StandIns/Tool/SystemScreen.h"

#include <QProcessEnvironment>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace standin {

namespace {

constexpr int usageStatus = 64;

// "--name value" options; numbers are read in the C locale whatever the
// user's locale says.
class Options {
public:
    Options(const QStringList& args, const QStringList& flags, const QStringList& valued) {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (flags.contains(a)) {
                values_[a] = QString();
            } else if (valued.contains(a)) {
                if (i + 1 == args.size()) fail(QStringLiteral("Error: Missing value for '%1'.").arg(a), usageStatus);
                values_[a] = args[++i];
            } else {
                fail(QStringLiteral("Error: Unknown option '%1'.").arg(a), usageStatus);
            }
        }
    }

    bool has(const char* name) const { return values_.count(QLatin1String(name)) > 0; }

    QString text(const char* name) const {
        const auto it = values_.find(QLatin1String(name));
        if (it == values_.end())
            fail(QStringLiteral("Error: Missing expected argument '%1 <value>'.").arg(QLatin1String(name)),
                 usageStatus);
        return it->second;
    }

    double number(const char* name) const {
        const QByteArray bytes = text(name).toLatin1();
        double value = 0;
        const auto [end, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
        if (bytes.isEmpty() || ec != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
            fail(QStringLiteral("Error: The value '%1' is invalid for '%2'.").arg(text(name), QLatin1String(name)),
                 usageStatus);
        return value;
    }

    double number(const char* name, double fallback) const { return has(name) ? number(name) : fallback; }

private:
    std::map<QString, QString> values_;
};

Device bootedDevice(const Options& o) { return findDevice(o.text("--udid")); }

int onScreen(const Options& o, const std::function<void(const Device&, DeviceState&)>& fn) {
    const Device d = bootedDevice(o);
    withBootedDevice(d, screen::axeNotBooted(d), 1, fn);
    return 0;
}

int describeUi(const QStringList& args) {
    const Options o(args, {}, {QStringLiteral("--udid")});
    return onScreen(o, [](const Device& d, DeviceState& s) { writeOut(describeScreen(d, s)); });
}

int touch(const QStringList& args) {
    const Options o(args, {QStringLiteral("--down"), QStringLiteral("--up")},
                    {QStringLiteral("-x"), QStringLiteral("-y"), QStringLiteral("--udid")});
    const double x = o.number("-x"), y = o.number("-y");
    bool down = o.has("--down"), up = o.has("--up");
    if (!down && !up) down = up = true;  // a plain touch is a tap
    return onScreen(o, [&](const Device& d, DeviceState& s) {
        touchScreen(d, s, x, y, down, up, QProcessEnvironment::systemEnvironment());
    });
}

int swipe(const QStringList& args) {
    const Options o(args, {},
                    {QStringLiteral("--start-x"), QStringLiteral("--start-y"), QStringLiteral("--end-x"),
                     QStringLiteral("--end-y"), QStringLiteral("--duration"), QStringLiteral("--udid")});
    const double sx = o.number("--start-x"), sy = o.number("--start-y"), ex = o.number("--end-x"),
                 ey = o.number("--end-y"), duration = o.number("--duration", 0.5);
    if (duration < 0 || duration > 60)
        fail(QStringLiteral("Error: --duration must lie between 0 and 60 seconds."), usageStatus);
    return onScreen(o, [&](const Device& d, DeviceState& s) { swipeScreen(d, s, sx, sy, ex, ey, duration); });
}

int streamVideoCommand(const QStringList& args) {
    const Options o(args, {},
                    {QStringLiteral("--udid"), QStringLiteral("--format"), QStringLiteral("--fps"),
                     QStringLiteral("--quality"), QStringLiteral("--scale")});
    const QString format = o.has("--format") ? o.text("--format") : QStringLiteral("mjpeg");
    if (format != QLatin1String("mjpeg"))
        fail(QStringLiteral("Error: Unsupported format '%1': only mjpeg is streamed.").arg(format), usageStatus);
    const double fps = o.number("--fps", 10), quality = o.number("--quality", 80), scale = o.number("--scale", 1);
    if (fps <= 0 || fps > 60 || quality < 0 || quality > 100 || scale <= 0 || scale > 1)
        fail(QStringLiteral("Error: --fps must lie in (0, 60], --quality in [0, 100] and --scale in (0, 1]."),
             usageStatus);
    return streamVideo(bootedDevice(o), fps, quality, scale);
}

const char* usageText =
    "usage: axe <command> [options]\n"
    "\tdescribe-ui --udid <udid>\n"
    "\ttouch -x <x> -y <y> [--down] [--up] --udid <udid>\n"
    "\tswipe --start-x <x> --start-y <y> --end-x <x> --end-y <y> [--duration <s>] --udid <udid>\n"
    "\tstream-video --udid <udid> [--format mjpeg] [--fps <n>] [--quality <q>] [--scale <s>]\n";

}  // namespace

int axe(const QStringList& all) {
    const QString command = all.value(0);
    const QStringList args = all.mid(1);
    if (command == QLatin1String("describe-ui")) return describeUi(args);
    if (command == QLatin1String("touch")) return touch(args);
    if (command == QLatin1String("swipe")) return swipe(args);
    if (command == QLatin1String("stream-video")) return streamVideoCommand(args);
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        writeOut(QByteArray(usageText));
        return 0;
    }
    writeErr(QByteArray(usageText));
    fail(QStringLiteral("Error: Unknown command '%1'.").arg(command), usageStatus);
}

}  // namespace standin
