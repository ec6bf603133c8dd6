#include "VeltrixApp/Application.h"

#include <QApplication>
#include <QMainWindow>

namespace veltrix {

int VeltrixApplication::main(int argc, char** argv) {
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
