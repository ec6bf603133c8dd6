#include "VeltrixApp/CommandLine.h"

#include "Commands/CommandEnvironment.h"
#include "Commands/Veltrix.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>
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

}  // namespace

int runCommandLine(int argc, char** argv, const std::vector<std::string>& arguments) {
    holdClosedStandardStreams();
    QCoreApplication app(argc, argv);

    // No bundle on this platform names a usage-event service, so nothing is
    // sent; the defaults domain is the application's own.
    CommandEnvironment environment{std::make_shared<NoProductEvents>(), std::string(applicationDefaultsDomain)};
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
