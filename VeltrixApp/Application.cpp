#include "VeltrixApp/Application.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace veltrix {
namespace {

// Without a display Qt would abort; say what to do instead.
bool hasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

int VeltrixApplication::main(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Veltrix needs a display to open its windows. For the command line, run it as veltrix.\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Veltrix");
    QMainWindow window;
    window.setWindowTitle("Veltrix");
    window.resize(900, 600);
    window.show();
    app.exec();
    return 0;
}

}  // namespace veltrix
