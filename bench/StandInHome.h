#pragma once
// A HOME of the benchmark's own for the stand-in simulator. The apps the
// stand-in launches lead sessions of their own and would outlive the
// benchmark, so they are ended and the folder removed however it ends: a
// return, a call of exit, an uncaught exception.

#include "tests/support/StrayProcesses.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <exception>

namespace bench {

class StandInHome {
public:
    StandInHome() {
        current() = this;
        std::atexit([] {
            if (current()) current()->clear();
        });
        std::set_terminate([] {
            if (current()) current()->clear();
            std::abort();
        });
    }
    ~StandInHome() {
        clear();
        current() = nullptr;
    }
    StandInHome(const StandInHome&) = delete;
    StandInHome& operator=(const StandInHome&) = delete;

    QString path() const { return dir_.path(); }

private:
    void clear() {
        if (cleared_) return;
        cleared_ = true;
        veltrix::testing::endProcesses(veltrix::testing::processesIn({dir_.path().toStdString()}));
        veltrix::testing::removeFolder(dir_.path().toStdString());
    }
    static StandInHome*& current() {
        static StandInHome* home = nullptr;
        return home;
    }

    QTemporaryDir dir_;
    bool cleared_ = false;
};

}  // namespace bench
