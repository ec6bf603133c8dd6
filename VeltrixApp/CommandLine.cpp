#include "VeltrixApp/CommandLine.h"

#include "Commands/CommandEnvironment.h"
#include "Commands/Veltrix.h"
#include "VeltrixPlatform/UsageSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <algorithm>
#include <iostream>
#include <memory>
#include <thread>

namespace veltrix {

int runCommandLine(int argc, char** argv, const std::vector<std::string>& arguments) {
    // Drawing text needs a GUI application; the offscreen one needs no display.
    const bool draws = std::find(arguments.begin(), arguments.end(), "render") != arguments.end();
    if (draws) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        draws ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;

    // The build's usage reporter and the application's own defaults domain.
    const UsageSetup& usage = UsageSetup::shared();
    CommandEnvironment environment{usage.events, usage.defaultsSuite};
    const std::vector<std::string> commandArguments(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());

    int status = exitStatus::failure;
    std::thread command([&] {
        CommandIO io(std::cout, std::cerr);
        try {
            status = Veltrix::main(commandArguments, environment, io);
        } catch (...) {
            // Whatever escapes still ends the process through the event loop.
            io.log("Error: The command failed for an unknown reason.");
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    command.join();
    return status;
}

}  // namespace veltrix
