#include "VeltrixApp/CommandLine.h"

#include "Commands/CommandEnvironment.h"
#include "Commands/Veltrix.h"
#include "VeltrixKit/Core/Sentence.h"
#include "VeltrixPlatform/UsageSetup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>

namespace veltrix {

namespace {

// A closed standard stream would hand its number to the next file opened, and
// the report would land in a manifest or lock file. Holding it on /dev/null
// read-only keeps the number taken and makes every write fail, so the failure
// is reported instead.
void holdClosedStandardStreams() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

QtMessageHandler qtHandler = nullptr;

// Without XDG_RUNTIME_DIR (CI, containers) the GUI application says so on
// standard error and uses a folder of its own; the command's output stays its own.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (qtHandler) {
        qtHandler(type, context, message);
    } else {
        std::cerr << qFormatLogMessage(type, context, message).toStdString() << std::endl;
    }
}

}  // namespace

int runCommandLine(int argc, char** argv, const std::vector<std::string>& arguments) {
    holdClosedStandardStreams();
    // A reader that went (`veltrix run … | head`) must not end the work mid-capture,
    // leaving its lease and an "interrupted" record: a write there fails instead,
    // and a failed report on standard output fails the command at its end.
    // Child programs start with the default again (ChildProcess).
    ::signal(SIGPIPE, SIG_IGN);
    // Drawing text needs a GUI application; the offscreen one needs no display.
    const bool draws = std::find(arguments.begin(), arguments.end(), "render") != arguments.end() ||
                       std::find(arguments.begin(), arguments.end(), "pose") != arguments.end();
    if (draws) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
    }
    std::unique_ptr<QCoreApplication> application =
        draws ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    keepLibraryTextEnglish();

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
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    command.join();
    return status;
}

}  // namespace veltrix
