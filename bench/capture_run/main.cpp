// The capture run's costs, one part after the other.

#include "Bench.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::settleComparison();
    bench::sampleRun();
    return 0;
}
