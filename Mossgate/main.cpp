// Mossgate on the stand-in simulator: the device agent supplies the device's
// settings and delivers links; the window does the rest.

#include "Mossgate/MossgateApp/Garden.h"
#include "Mossgate/MossgateApp/MossgateWindow.h"
#include "Mossgate/MossgateApp/Theme.h"
#include "StandIns/DeviceAgent/DeviceAgent.h"

#include <QApplication>

#ifndef MOSSGATE_PLANTED_DEFECTS
#define MOSSGATE_PLANTED_DEFECTS ""
#endif

namespace {

mossgate::Environment environmentOf(const standin::DeviceAgent& agent) {
    mossgate::Environment env;
    env.locale = agent.locale();
    // The POSIX locale is no device region; a new device's is US English.
    if (env.locale.language() == QLocale::C) env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    env.zone = QTimeZone::systemTimeZone();
    env.dark = agent.isDark();
    env.contentSize = agent.contentSize();
    env.textScale = agent.textScale();
    env.pad = agent.isPad();
    if (agent.pointSize().isValid()) env.points = agent.pointSize();
    return env;
}

}  // namespace

int main(int argc, char** argv) {
    standin::DeviceAgent::prepare(argc, argv);
    QApplication app(argc, argv);
    standin::DeviceAgent& agent = standin::DeviceAgent::start(app);

    // Fixed when the app was built; nothing at run time changes it.
    const mossgate::Planted planted = mossgate::Planted::parse(MOSSGATE_PLANTED_DEFECTS);
    mossgate::MossgateWindow window(environmentOf(agent), planted);
    agent.setWindow(&window);
    window.show();
    window.openLink(agent.userDefault(QStringLiteral("link")).toString());

    QObject::connect(&agent, &standin::DeviceAgent::appearanceChanged, &window,
                     [&] { window.setEnvironment(environmentOf(agent)); });
    QObject::connect(&agent, &standin::DeviceAgent::contentSizeChanged, &window,
                     [&] { window.setEnvironment(environmentOf(agent)); });
    QObject::connect(&agent, &standin::DeviceAgent::linkOpened, &window,
                     [&](const QString& link) { window.openLink(link); });
    return app.exec();
}
