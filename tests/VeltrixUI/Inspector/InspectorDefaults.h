#pragma once
// The standard user defaults over a temporary folder for one test, so
// section flags neither leak between tests nor touch the user's own.

#include "VeltrixUI/Support/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace veltrix::testing {

class InspectorDefaults {
public:
    InspectorDefaults() { relaunch(); }
    ~InspectorDefaults() { ui::UserDefaults::setStandard(nullptr); }
    InspectorDefaults(const InspectorDefaults&) = delete;
    InspectorDefaults& operator=(const InspectorDefaults&) = delete;

    // A fresh process's defaults over the same file.
    ui::UserDefaults& relaunch() {
        ui::UserDefaults::setStandard(
            std::make_unique<ui::UserDefaults>(DefaultsStore("inspector.test", folder_.path().toStdString())));
        return ui::UserDefaults::standard();
    }

private:
    QTemporaryDir folder_;
};

}  // namespace veltrix::testing
